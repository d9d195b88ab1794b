#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <variant>

#include "python/array/py_array.h"
#include "python/binding/numpy.h"

namespace tamsket::python {

/// An argument that stands for an array: an `Array`, a NumPy array, an object with `to_numpy`, a
/// buffer, a flat or nested list, or a number. It is recognised when the call is made, and
/// converted when the callee knows which element type it wants. No conversion gives a sliced view.
///
/// What each element type accepts of the arrays that have a type of their own:
///
///     wanted    Array             NumPy array                    buffer
///     float64   float64, float32  float64, float32               float64
///     float32   float64, float32  float64, float32, contiguous   float32, float64
///     int64     any               int64, float64, contiguous     int64, float64
///
/// Any other buffer is read as a flat sequence. A number has the shape [], but [1] as int64.
class ArrayLike {
 public:
  static ArrayLike extract(PyObject* object);

  /// Whether this is an `Array` or a NumPy array of float32.
  bool is_f32() const;
  /// Whether this is an `Array` of int64.
  bool is_int_array() const;
  /// The value, if this is a Python int; and if it is any Python number.
  std::optional<std::int64_t> as_int() const;
  std::optional<double> as_number() const;

  /// The elements as `T`, read-only and sharing the caller's memory wherever the types agree. For
  /// input that is only read during the call.
  template <Element T = double>
  NdArray<T> view() const;

  /// The elements as `T`, for keeping. They are an owned copy, except that a C-contiguous float64
  /// NumPy array and a C-contiguous buffer of `T` stay shared.
  template <Element T = double>
  NdArray<T> into_ndarray() const;

  /// What `view<T>` reads, with its refusals, before the elements are converted to `T`.
  template <Element T>
  ArrayData view_unconverted() const;

  /// `visitor` of the `view` in the argument's own precision: float32 if `is_f32`, else float64.
  auto visit_floats(auto visitor) const {
    return is_f32() ? visitor(view<float>()) : visitor(view<double>());
  }

  /// The `view` as a matrix with one query of `dim` coordinates in each row.
  template <std::floating_point T>
  NdArray<T> into_spatial_query_ndarray(std::size_t dim) const;

 private:
  struct Own {
    Ref object;
    Borrow<const PyArray> borrow() const {
      return Borrow<const PyArray>(object.get(), ErrorKind::Internal);
    }
  };
  struct Buffer {
    Ref object;
  };
  /// A flat list, or the rows of a nested one end to end. Its shape is judged on conversion.
  struct List {
    NdArray<double> values;
    std::optional<Dims> row_lengths;
  };
  using Form = std::variant<Own, NumpyArray, Buffer, List, double, std::int64_t>;

  explicit ArrayLike(Form form) : form_(std::move(form)) {}

  static std::optional<List> read_list(PyObject* object);

  Form form_;
};

template <>
struct FromPython<ArrayLike> {
  static ArrayLike convert(PyObject* object) { return ArrayLike::extract(object); }
};

}  // namespace tamsket::python
