// Everything that makes an array of an element type that the caller names.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "array/constructors.h"
#include "array/views.h"
#include "python/array/array_like.h"
#include "python/array/members.h"

namespace tamsket::python {
namespace {

using DtypeName = std::optional<std::string>;

/// An element type, told by a value of it.
using Dtype = std::variant<double, float, std::int64_t>;

Dtype parse_dtype(const DtypeName& name) {
  if (!name || name == "float" || name == "float64" || name == "f64") return double{};
  if (name == "float32" || name == "f32") return float{};
  if (name == "int" || name == "int64" || name == "i64") return std::int64_t{};
  fail(ErrorKind::Value, "unsupported dtype '{}'; expected 'float', 'float32', or 'int'", *name);
}

Dtype natural_dtype(const ArrayLike& data) {
  if (data.as_int() || data.is_int_array()) return std::int64_t{};
  if (data.is_f32()) return float{};
  return double{};
}

PyArray make_as(Dtype dtype, auto make) {
  return std::visit([&](auto element) { return PyArray(make(element)); }, dtype);
}

Shape shape_for_data(Dims dims, std::size_t data_length) {
  Shape shape(std::move(dims));
  check_value(data_length == shape.size(), "Data length {} doesn't match shape {} (expected {})",
              data_length, shape.dims(), shape.size());
  return shape;
}

PyArray full(Dims shape, double fill_value, DtypeName dtype) {
  return make_as(parse_dtype(dtype), [&]<class T>(T) {
    return NdArray<T>::full(Shape(std::move(shape)), element_cast<T>(fill_value));
  });
}

PyArray zeros(Dims shape, DtypeName dtype) { return full(std::move(shape), 0.0, std::move(dtype)); }
PyArray ones(Dims shape, DtypeName dtype) { return full(std::move(shape), 1.0, std::move(dtype)); }

PyArray asarray(const ArrayLike& data, std::optional<Dims> shape, DtypeName dtype) {
  return make_as(dtype ? parse_dtype(dtype) : natural_dtype(data), [&]<class T>(T) {
    if (!shape) return data.into_ndarray<T>();
    const NdArray<T> elements = data.view<T>();
    return reshape(elements, shape_for_data(std::move(*shape), elements.size()));
  });
}

PyArray eye(std::size_t n, std::optional<std::size_t> m, std::optional<std::int64_t> k,
            DtypeName dtype) {
  return make_as(parse_dtype(dtype),
                 [&]<class T>(T) { return tamsket::eye<T>(n, m.value_or(n), k.value_or(0)); });
}

PyArray diag(const ArrayLike& v, std::optional<std::int64_t> k) {
  return v.visit_floats(
      [&](const auto& values) { return PyArray(from_diag(values, k.value_or(0))); });
}

template <class Scope>
void define_factories_in(Scope& scope) {
  scope.template function<"zeros(shape, dtype=None)", &zeros>();
  scope.template function<"ones(shape, dtype=None)", &ones>();
  scope.template function<"full(shape, fill_value, dtype=None)", &full>();
  scope.template function<"asarray(data, shape=None, dtype=None)", &asarray>();
  scope.template function<"eye(n, m=None, k=None, dtype=None)", &eye>();
  scope.template function<"diag(v, k=None)", &diag>();
}

}  // namespace

PyArray construct_array(Dims shape, std::vector<double> data, DtypeName dtype) {
  Shape checked = shape_for_data(std::move(shape), data.size());
  const NdArray<double> values(std::move(checked), std::move(data));
  return make_as(parse_dtype(dtype), [&]<class T>(T) { return values.astype<T>(); });
}

PyArray astype(const PyArray& self, std::string dtype) {
  return self.visit([&](const auto& array) {
    return make_as(parse_dtype(dtype), [&]<class T>(T) { return array.template astype<T>(); });
  });
}

void define_factories(ArrayClass& cls) { define_factories_in(cls); }
void define_factories(Module& module) { define_factories_in(module); }

}  // namespace tamsket::python
