/// Reading an array as if it were repeated to fill a larger shape.
#pragma once

#include <cstddef>

#include "array/ndarray.h"
#include "array/strided_iter.h"

namespace tamsket {

/// The strides that read row-major elements of shape `from` as an array of shape `to`: zero along
/// every axis on which they repeat. Requires that `from` broadcasts to `to`.
inline Dims broadcast_strides(const Shape& from, const Shape& to) {
  Dims strides = from.strides_row_major();
  for (std::size_t axis = 0; axis < from.ndim(); ++axis) {
    if (from[axis] == 1) strides[axis] = 0;
  }
  strides.insert(strides.begin(), to.ndim() - from.ndim(), 0);
  return strides;
}

/// An owned array of shape `target`, which the shape of `a` must broadcast to.
template <Element T>
NdArray<T> broadcast_to(const NdArray<T>& a, const Shape& target) {
  auto result = NdArray<T>::uninitialized(target);
  const FlatElements<T> in = a.as_contiguous_slice();
  gather_strided(target, broadcast_strides(a.shape(), target), result.as_mutable_slice(),
                 [&](std::ptrdiff_t offset) { return in.data()[offset]; });
  return result;
}

}  // namespace tamsket
