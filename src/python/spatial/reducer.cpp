#include "python/spatial/reducer.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "python/array/array_like.h"
#include "python/spatial/options.h"
#include "python/spatial/persistence.h"

namespace tamsket::python {
namespace {

Generator make_generator(std::optional<std::uint64_t> seed) {
  return seed ? Generator::from_seed(*seed) : Generator::from_clock();
}

PyProjectionReducer construct(std::size_t input_dim, std::size_t output_dim,
                              const std::string& projection_type, double density,
                              std::optional<std::uint64_t> seed) {
  const ProjectionType type = parse_projection_type(projection_type, density);
  Generator generator = make_generator(seed);
  return {ProjectionReducer{RandomProjection::draw(input_dim, output_dim, type, generator)}};
}

std::pair<PyProjectionReducer, NdArray<double>> fit_transform(const ArrayLike& data,
                                                              std::size_t output_dim,
                                                              const std::string& projection_type,
                                                              double density,
                                                              std::optional<std::uint64_t> seed) {
  const ProjectionType type = parse_projection_type(projection_type, density);
  Generator generator = make_generator(seed);
  auto [reducer, reduced] =
      ProjectionReducer::fit_transform(data.view(), output_dim, type, generator);
  return {PyProjectionReducer{std::move(reducer)}, std::move(reduced)};
}

NdArray<double> transform(const PyProjectionReducer& self, const ArrayLike& data) {
  return self.visit(
      [&](const ProjectionReducer& reducer) { return reducer.transform(data.view()); });
}

template <std::size_t RandomProjection::* kDimension>
std::size_t dimension(const PyProjectionReducer& self) {
  check_value(self.reducer.has_value(), "Reducer not initialized");
  return self.reducer->projection.*kDimension;
}

}  // namespace

void PyProjectionReducer::define(ClassBuilder<PyProjectionReducer>& cls) {
  cls.constructor<R"(ProjectionReducer(input_dim, output_dim, projection_type="gaussian", )"
                  R"(density=0.1, seed=None))",
                  &construct>();
  cls.function<R"(fit_transform(data, output_dim, projection_type="gaussian", density=0.1, )"
               R"(seed=None))",
               &fit_transform>();
  cls.method<"transform($self, data)", &transform>();
  cls.property<&dimension<&RandomProjection::input_dim>>("input_dim");
  cls.property<&dimension<&RandomProjection::output_dim>>("output_dim");
  define_persistence(cls);
}

}  // namespace tamsket::python
