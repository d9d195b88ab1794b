#include "python/spatial/options.h"

#include <cstddef>
#include <initializer_list>
#include <string>
#include <utility>

#include "python/binding/convert.h"

namespace tamsket::python {
namespace {

constexpr std::size_t kVantageSampleSize = 10;

/// The value that `text` names. `refusal` is the pattern of the message if there is none.
template <class Value>
Value parse(std::string_view text,
            std::initializer_list<std::pair<std::string_view, Value>> options,
            std::string_view refusal) {
  const auto lower_case = from_python<std::string>(to_python(text).attr("lower")().get());
  for (const auto& [name, value] : options) {
    if (name == lower_case) return value;
  }
  fail(ErrorKind::Value, refusal, text);
}

}  // namespace

DistanceMetric parse_metric(std::string_view text) {
  return parse<DistanceMetric>(
      text,
      {{"euclidean", DistanceMetric::Euclidean},
       {"manhattan", DistanceMetric::Manhattan},
       {"chebyshev", DistanceMetric::Chebyshev},
       {"cosine", DistanceMetric::Cosine}},
      "Unknown distance metric '{}'. Valid options: 'euclidean', 'manhattan', 'chebyshev'");
}

KernelType parse_kernel(std::string_view text) {
  return parse<KernelType>(text,
                           {{"gaussian", KernelType::Gaussian},
                            {"epanechnikov", KernelType::Epanechnikov},
                            {"uniform", KernelType::Uniform},
                            {"triangular", KernelType::Triangular}},
                           "Unknown kernel type '{}'. Valid options: 'gaussian', 'epanechnikov', "
                           "'uniform', 'triangular'");
}

ProjectionType parse_projection_type(std::string_view text, double density) {
  return parse<ProjectionType>(
      text, {{"gaussian", GaussianProjection{}}, {"sparse", SparseProjection{density}}},
      "Unknown projection type '{}'. Valid options: 'gaussian'");
}

VantagePointSelection parse_vantage_selection(std::string_view text) {
  return parse<VantagePointSelection>(
      text,
      {{"first", FirstVantage{}},
       {"random", RandomVantage{}},
       {"variance", VarianceVantage{kVantageSampleSize}}},
      "Unknown vantage point selection method '{}'. Valid options: 'first', 'random'");
}

}  // namespace tamsket::python
