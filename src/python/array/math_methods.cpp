// The element-wise functions. Each keeps the shape and the precision, and refuses integers.
#include <cmath>
#include <concepts>

#include "python/array/members.h"

namespace tamsket::python {
namespace {

/// `Function` of each element, rounded back to the element's type. A function that takes a `double`
/// is thus computed in double precision for float32 too.
template <SignatureText kText, class Function>
PyArray map_elements(const PyArray& self) {
  return self.visit_floats(kText.name(), []<class T>(const NdArray<T>& array) {
    return PyArray(array.map([](T x) { return static_cast<T>(Function{}(x)); }));
  });
}

template <SignatureText kText, class Function>
void define_map(ArrayClass& cls, Function) {
  cls.method<kText, &map_elements<kText, Function>>();
}

PyArray clip(const PyArray& self, double min, double max) {
  return self.visit_floats("clip", [&]<class T>(const NdArray<T>& array) {
    const auto low = static_cast<T>(min);
    const auto high = static_cast<T>(max);
    // Only float32 is strict about its bounds. For float64, a NaN bound is no bound.
    require(std::same_as<T, double> || array.size() == 0 || low <= high,
            "min > max, or either was NaN. min = {}, max = {}", low, high);
    return PyArray(array.map([=](T x) { return low > x ? low : x > high ? high : x; }));
  });
}

}  // namespace

void define_math_methods(ArrayClass& cls) {
  define_map<"sin($self)">(cls, [](double x) { return std::sin(x); });
  define_map<"cos($self)">(cls, [](double x) { return std::cos(x); });
  define_map<"exp($self)">(cls, [](double x) { return std::exp(x); });
  define_map<"sqrt($self)">(cls, [](double x) { return std::sqrt(x); });
  cls.method<"clip($self, min, max)", &clip>();
  define_map<"tan($self)">(cls, [](double x) { return std::tan(x); });
  define_map<"arcsin($self)">(cls, [](auto x) { return std::asin(x); });
  define_map<"arccos($self)">(cls, [](auto x) { return std::acos(x); });
  define_map<"arctan($self)">(cls, [](auto x) { return std::atan(x); });
  define_map<"log($self)">(cls, [](auto x) { return std::log(x); });
  define_map<"abs($self)">(cls, [](auto x) { return std::abs(x); });
  define_map<"sign($self)">(cls, [](auto x) { return (x > 0) - (x < 0); });
}

}  // namespace tamsket::python
