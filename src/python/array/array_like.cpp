#include "python/array/array_like.h"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <type_traits>
#include <utility>
#include <vector>

#include "python/binding/buffer.h"
#include "support/overloaded.h"

namespace tamsket::python {
namespace {

/// Built-in types that cannot have `to_numpy`. Knowing them spares most calls a failed lookup.
bool is_plain(PyObject* object) {
  return PyList_CheckExact(object) || PyTuple_CheckExact(object) || PyFloat_CheckExact(object) ||
         PyLong_CheckExact(object);
}

std::optional<NumpyArray> call_to_numpy(PyObject* object) {
  if (is_plain(object)) return std::nullopt;
  const Ref method = Ref::borrow(object).attr_or_empty("to_numpy");
  if (!method) {
    PyErr_Clear();
    return std::nullopt;
  }
  return NumpyArray::from(method(Ref::import("numpy").attr("float64")).get());
}

template <class T>
std::optional<NdArray<T>> read_numbers(PyObject* object) {
  if (!is_sequence(object)) return std::nullopt;
  return attempt([object] { return NdArray(from_python<std::vector<T>>(object)); });
}

/// The shape of a nested list, whose rows must agree.
Shape validate_vec2d(const Dims& row_lengths) {
  check_value(!row_lengths.empty(), "Cannot create array from empty nested list");
  check_value(std::ranges::adjacent_find(row_lengths, std::not_equal_to{}) == row_lengths.end(),
              "Nested lists must have consistent dimensions");
  return Shape::d2(row_lengths.size(), row_lengths.front());
}

template <Element T>
ArrayData view_own(const PyArray& array) {
  array.check_alive();
  check_type(std::integral<T> || !array.holds<std::int64_t>(),
             "expected float array; got integer array");
  return array.visit([](const auto& contents) -> ArrayData { return contents.alias(); });
}

template <Element T>
ArrayData view_numpy(const NumpyArray& array) {
  using Other = std::conditional_t<std::integral<T>, std::int64_t, float>;
  check_type(array.holds<double>() || array.holds<Other>(), "expected {} or float64 numpy array",
             kDtypeName<Other>);
  check_type(std::same_as<T, double> || array.is_contiguous(), "The given array is not contiguous");
  if (array.holds<double>()) return array.read<double>();
  return array.read<Other>();
}

template <Element T>
ArrayData view_buffer(PyObject* object) {
  if constexpr (!std::same_as<T, double>) {
    if (auto array = read_buffer<T>(object)) return std::move(*array);
  }
  if (auto array = read_buffer<double>(object)) return std::move(*array);
  if constexpr (std::integral<T>) {
    if (auto array = read_numbers<T>(object)) return std::move(*array);
  }
  if (auto array = read_numbers<double>(object)) return std::move(*array);
  fail(ErrorKind::Type, std::same_as<T, double> ? "buffer contents are not compatible with f64"
                        : std::same_as<T, float>
                            ? "buffer not compatible with f32 or f64"
                            : "buffer contents are not compatible with i64 or f64");
}

}  // namespace

ArrayLike ArrayLike::extract(PyObject* object) {
  if (is_instance<PyArray>(object)) return ArrayLike(Own{Ref::borrow(object)});
  if (auto array = NumpyArray::from(object)) return ArrayLike(std::move(*array));
  if (auto array = call_to_numpy(object)) return ArrayLike(std::move(*array));
  // Every class written in Python has this table, whether or not it can fill a request.
  if (Py_TYPE(object)->tp_as_buffer != nullptr) return ArrayLike(Buffer{Ref::borrow(object)});
  if (auto list = read_list(object)) return ArrayLike(std::move(*list));
  if (PyIndex_Check(object) != 0) {
    if (const auto number = try_from_python<std::int64_t>(object)) return ArrayLike(*number);
  }
  if (const auto number = try_from_python<double>(object)) return ArrayLike(*number);
  fail(ErrorKind::Value, "Expected Array, NumPy array, list, or scalar");
}

std::optional<ArrayLike::List> ArrayLike::read_list(PyObject* object) {
  if (!is_sequence(object)) return std::nullopt;
  std::vector<double> values;
  Dims row_lengths;
  const auto append_row = [&](PyObject* row) {
    if (!is_sequence(row)) return false;
    const auto numbers = from_python<std::vector<double>>(row);
    values.insert(values.end(), numbers.begin(), numbers.end());
    row_lengths.push_back(numbers.size());
    return true;
  };
  if (attempt([&] { return for_each_item(object, append_row); }).value_or(false)) {
    return List{.values = NdArray(std::move(values)), .row_lengths = std::move(row_lengths)};
  }
  if (auto flat = read_numbers<double>(object)) {
    return List{.values = std::move(*flat), .row_lengths = std::nullopt};
  }
  return std::nullopt;
}

bool ArrayLike::is_f32() const {
  if (const auto* own = std::get_if<Own>(&form_)) return own->borrow()->holds<float>();
  const auto* array = std::get_if<NumpyArray>(&form_);
  return array != nullptr && array->holds<float>();
}

bool ArrayLike::is_int_array() const {
  const auto* own = std::get_if<Own>(&form_);
  return own != nullptr && own->borrow()->holds<std::int64_t>();
}

std::optional<std::int64_t> ArrayLike::as_int() const {
  if (const auto* number = std::get_if<std::int64_t>(&form_)) return *number;
  return std::nullopt;
}

std::optional<double> ArrayLike::as_number() const {
  if (const auto* number = std::get_if<double>(&form_)) return *number;
  if (const auto number = as_int()) return static_cast<double>(*number);
  return std::nullopt;
}

template <Element T>
ArrayData ArrayLike::view_unconverted() const {
  return std::visit(Overloaded{
                        [](const Own& own) { return view_own<T>(own.borrow()); },
                        [](const NumpyArray& array) { return view_numpy<T>(array); },
                        [](const Buffer& buffer) { return view_buffer<T>(buffer.object.get()); },
                        [](const List& list) -> ArrayData {
                          if (!list.row_lengths) return list.values.alias();
                          return list.values.alias(validate_vec2d(*list.row_lengths));
                        },
                        []<Element Number>(Number number) -> ArrayData {
                          return NdArray<Number>::full(Shape(std::integral<T> ? Dims{1} : Dims{}),
                                                       number);
                        },
                    },
                    form_);
}

template <Element T>
NdArray<T> ArrayLike::view() const {
  ArrayData source = view_unconverted<T>();
  if (auto* same = std::get_if<NdArray<T>>(&source)) return std::move(*same);
  return std::visit([](const auto& array) { return array.template astype<T>(); }, source);
}

template <Element T>
NdArray<T> ArrayLike::into_ndarray() const {
  const bool may_share = std::holds_alternative<Buffer>(form_) ||
                         (std::same_as<T, double> && std::holds_alternative<NumpyArray>(form_));
  return may_share ? view<T>() : view<T>().into_owned();
}

template <std::floating_point T>
NdArray<T> ArrayLike::into_spatial_query_ndarray(std::size_t dim) const {
  NdArray<T> queries = view<T>();
  check_value(queries.ndim() == 1 || queries.ndim() == 2, "queries must be 1D or 2D array");
  check_value(queries.dims().back() == dim,
              "Query dimension {} doesn't match expected dimension {}", queries.dims().back(), dim);
  if (queries.ndim() == 1) return queries.alias(Shape::d2(1, dim));
  return queries;
}

template ArrayData ArrayLike::view_unconverted<double>() const;
template ArrayData ArrayLike::view_unconverted<std::int64_t>() const;
template NdArray<double> ArrayLike::view() const;
template NdArray<float> ArrayLike::view() const;
template NdArray<std::int64_t> ArrayLike::view() const;
template NdArray<double> ArrayLike::into_ndarray() const;
template NdArray<float> ArrayLike::into_ndarray() const;
template NdArray<std::int64_t> ArrayLike::into_ndarray() const;
template NdArray<double> ArrayLike::into_spatial_query_ndarray(std::size_t) const;
template NdArray<float> ArrayLike::into_spatial_query_ndarray(std::size_t) const;

}  // namespace tamsket::python
