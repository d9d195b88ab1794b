/// The NumPy interchange layer. NumPy's native interface is loaded on first use, and only
/// numpy.cpp sees its headers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "array/ndarray.h"
#include "python/binding/ref.h"

namespace tamsket::python {

/// A NumPy array, of any subclass.
class NumpyArray {
 public:
  /// `object` if it is one.
  static std::optional<NumpyArray> from(PyObject* object);

  /// A new writable NumPy array that takes over the memory of an owned `array`.
  template <Element T>
  static Ref adopt(NdArray<T> array);

  std::size_t ndim() const;
  /// In C order or in Fortran order.
  bool is_contiguous() const;
  /// Whether the elements are `T` in native byte order.
  template <Element T>
  bool holds() const;
  bool holds_bool() const;

  /// The elements, which must be `T`: shared if they are aligned and in C order, and else copied.
  template <Element T>
  NdArray<T> read() const;

  /// The bytes of a bool array: a vector's in logical order, and a contiguous array's as they lie.
  std::vector<std::uint8_t> read_mask() const;

 private:
  explicit NumpyArray(Ref object) : object_(std::move(object)) {}

  Ref object_;
};

}  // namespace tamsket::python
