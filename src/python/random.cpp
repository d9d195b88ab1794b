#include "python/random.h"

#include <cstdint>
#include <utility>

#include "python/array/py_array.h"
#include "python/submodules.h"

namespace tamsket::python {
namespace {

PyGenerator from_clock() { return {Generator::from_clock()}; }
PyGenerator from_seed(std::uint64_t seed) { return {Generator::from_seed(seed)}; }

NdArray<double> standard_normal(PyGenerator& self, Dims shape) {
  return self.generator.standard_normal(Shape(std::move(shape)));
}

/// A distribution with two parameters.
template <auto kDraw>
NdArray<double> draw(PyGenerator& self, double first, double second, Dims shape) {
  return (self.generator.*kDraw)(first, second, Shape(std::move(shape)));
}

NdArray<double> randint(PyGenerator& self, std::int64_t low, std::int64_t high, Dims shape) {
  return self.generator.randint(low, high, Shape(std::move(shape))).astype<double>();
}

}  // namespace

void PyGenerator::define(ClassBuilder<PyGenerator>& cls) {
  cls.constructor<"Generator()", &from_clock>();
  cls.function<"from_seed(seed)", &from_seed>();
  cls.method<"uniform($self, low, high, shape)", &draw<&Generator::uniform>>();
  cls.method<"standard_normal($self, shape)", &standard_normal>();
  cls.method<"normal($self, mu, sigma, shape)", &draw<&Generator::normal>>();
  cls.method<"randint($self, low, high, shape)", &randint>();
  cls.method<"gamma($self, shape_param, scale, shape)", &draw<&Generator::gamma>>();
  cls.method<"beta($self, alpha, beta_param, shape)", &draw<&Generator::beta>>();
  cls.method<"lognormal($self, mu, sigma, shape)", &draw<&Generator::lognormal>>();
}

void register_random(Module& module) {
  module.add_class<PyGenerator>();
  module.function<"seed(seed)", &from_seed>();
  module.function<"new()", &from_clock>();
}

}  // namespace tamsket::python
