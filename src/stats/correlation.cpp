#include "stats/correlation.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <span>
#include <utility>
#include <vector>

#include "stats/stats.h"
#include "stats/ties.h"

namespace tamsket::stats {
namespace {

FlatElements<double> vector_elements(const NdArray<double>& a) {
  require_equal(a.ndim(), 1, "Array must be 1d");
  return a.as_contiguous_slice();
}

/// Whether all are one finite value. The mean of such values can be a rounding error away from
/// them, which would pass for a spread.
bool is_constant(std::span<const double> values) {
  return std::ranges::all_of(values, [&](double value) { return value - values.front() == 0.0; });
}

}  // namespace

NdArray<double> ranks(const NdArray<double>& a) {
  const FlatElements<double> values = vector_elements(a);
  std::vector<double> result(values.size());
  for_each_group_of_ties(values, [&](std::size_t smaller, std::span<const Placed<double>> ties) {
    const double rank = static_cast<double>(2 * smaller + ties.size() + 1) * 0.5;
    for (const auto& [value, position] : ties) result[position] = rank;
  });
  return NdArray(std::move(result));
}

double pearson(const NdArray<double>& a, const NdArray<double>& b) {
  require_equal(a.size(), b.size(), "Arrays must have same length");
  const FlatElements<double> x = vector_elements(a);
  const FlatElements<double> y = vector_elements(b);
  if (is_constant(x) || is_constant(y)) return 0.0;

  const double mean_x = mean(x);
  const double mean_y = mean(y);
  double xy = 0.0;
  double xx = 0.0;
  double yy = 0.0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    const double dx = x[i] - mean_x;
    const double dy = y[i] - mean_y;
    xy += dx * dy;
    xx += dx * dx;
    yy += dy * dy;
  }
  return xx == 0.0 || yy == 0.0 ? 0.0 : xy / (std::sqrt(xx) * std::sqrt(yy));
}

double spearman(const NdArray<double>& a, const NdArray<double>& b) {
  const NdArray<double> ranks_of_a = ranks(a);
  return pearson(ranks_of_a, ranks(b));
}

}  // namespace tamsket::stats
