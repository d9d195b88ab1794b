/// Selecting and rearranging elements. Only `slice_view` gives a view; the rest give owned copies.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "array/ndarray.h"
#include "array/strided_iter.h"

namespace tamsket {

/// The positions start, start + step, ... that a key selects on one axis. All `length` of them must
/// lie on the axis. A single index selects one position and drops its axis from the result.
struct AxisIndex {
  std::size_t start = 0;
  std::ptrdiff_t step = 1;
  std::size_t length = 1;
  bool keeps_axis = false;

  static AxisIndex single(std::size_t position) { return {.start = position}; }
  static AxisIndex slice(std::size_t start, std::ptrdiff_t step, std::size_t length) {
    return {.start = start, .step = step, .length = length, .keeps_axis = true};
  }
  bool is_forward_slice() const { return keeps_axis && step > 0; }
};

/// Where the elements that one `AxisIndex` for each axis selects lie among those of the array.
struct Selection {
  Shape shape;
  Dims strides;
  std::size_t first;

  static Selection of(const Dims& array_strides, std::span<const AxisIndex> axes);

  /// The distance from the first element to just past the last, given forward slices.
  std::size_t extent() const;
};

/// A read-only view of forward slices. It shares the memory of a view, and takes a snapshot of any
/// other array, whose memory could change.
template <Element T>
NdArray<T> slice_view(const NdArray<T>& a, std::span<const AxisIndex> axes) {
  Selection selection = Selection::of(a.strides(), axes);
  const T* data = a.storage().data() + selection.first;
  auto owner = a.storage().owner();
  if (!a.is_strided()) {
    auto snapshot = Storage<T>::uninitialized(selection.extent());
    std::copy_n(data, snapshot.size(), snapshot.as_mutable_slice().begin());
    data = snapshot.data();
    owner = snapshot.owner();
  }
  Storage<T> window(StorageKind::Strided, data, selection.shape.size(), std::move(owner));
  return {std::move(selection.shape), std::move(selection.strides), std::move(window)};
}

/// A copy of what `axes` select.
template <Element T>
NdArray<T> gather(const NdArray<T>& a, std::span<const AxisIndex> axes) {
  const Selection selection = Selection::of(a.strides(), axes);
  auto result = NdArray<T>::uninitialized(selection.shape);
  const T* const data = a.storage().data() + selection.first;
  gather_strided(selection.shape, selection.strides, result.as_mutable_slice(),
                 [data](std::ptrdiff_t offset) { return data[offset]; });
  return result;
}

/// The sub-arrays at `rows` of the first axis, on which they must all lie.
template <Element T>
NdArray<T> take_rows(const NdArray<T>& a, std::span<const std::size_t> rows) {
  Dims dims = a.dims();
  dims[0] = rows.size();
  auto result = NdArray<T>::uninitialized(Shape(std::move(dims)));
  const std::size_t row_size = result.strides()[0];
  const FlatElements<T> in = a.as_contiguous_slice();
  auto out = result.as_mutable_slice().begin();
  for (const std::size_t row : rows) out = std::copy_n(in.data() + row * row_size, row_size, out);
  return result;
}

/// The sub-arrays whose entry in `mask`, which is as long as the first axis, is nonzero. Sub-arrays
/// without elements are never kept.
template <Element T>
NdArray<T> boolean_mask(const NdArray<T>& a, std::span<const std::uint8_t> mask) {
  std::vector<std::size_t> rows;
  for (std::size_t row = 0; row < mask.size() && a.size() > 0; ++row) {
    if (mask[row] != 0) rows.push_back(row);
  }
  return take_rows(a, rows);
}

/// The elements at `indices` of the row-major order, as a vector. Requires that they exist.
template <Element T>
NdArray<T> take(const NdArray<T>& a, std::span<const std::size_t> indices) {
  const FlatElements<T> in = a.as_contiguous_slice();
  std::vector<T> taken;
  taken.reserve(indices.size());
  for (const std::size_t index : indices) {
    require(index < in.size(), "index out of range: the len is {} but the index is {}", in.size(),
            index);
    taken.push_back(in[index]);
  }
  return NdArray(std::move(taken));
}

/// The same elements under another shape. A `ValueError` if that is of another size.
template <Element T>
NdArray<T> reshape(const NdArray<T>& a, Shape shape) {
  check_value(a.size() == shape.size(), "Cannot reshape array of size {} into shape {}", a.size(),
              shape.dims());
  return a.alias(std::move(shape)).into_owned();
}

}  // namespace tamsket
