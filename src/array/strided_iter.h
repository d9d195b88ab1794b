/// Walking memory that is laid out by strides.
///
/// Strides and offsets are unsigned and wrap, so a negative stride is its two's complement.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "array/shape.h"

namespace tamsket {

/// Yields the offset of each row (a run along the last axis) of a shape, in row-major order. Going
/// by rows leaves the caller a plain inner loop. A shape without axes has one row of one element.
class StridedIter {
 public:
  StridedIter(const Shape& shape, const Dims& strides) {
    for (std::size_t axis = 0; axis < shape.ndim(); ++axis) {
      if (shape[axis] == 1) continue;
      if (row_.length > 1) outer_.push_back(row_);
      row_ = {.length = shape[axis], .stride = strides[axis]};
    }
  }

  std::size_t row_length() const { return row_.length; }
  std::size_t row_stride() const { return row_.stride; }

  /// The offset of the next row. The caller stops when it has seen all of the shape's elements.
  std::size_t next_row() {
    const std::size_t row = offset_;
    for (auto axis = outer_.rbegin(); axis != outer_.rend(); ++axis) {
      offset_ += axis->stride;
      if (++axis->position < axis->length) break;
      offset_ -= axis->stride * axis->length;
      axis->position = 0;
    }
    return row;
  }

 private:
  struct Axis {
    std::size_t length = 1;
    std::size_t stride = 0;
    std::size_t position = 0;
  };

  std::vector<Axis> outer_;
  Axis row_;
  std::size_t offset_ = 0;
};

/// Fills `out`, which has the size of `shape`, with `read(offset)` for each element's offset.
template <class T>
void gather_strided(const Shape& shape, const Dims& strides, std::span<T> out, auto read) {
  StridedIter rows(shape, strides);
  for (std::size_t done = 0; done < out.size(); done += rows.row_length()) {
    const std::size_t row = rows.next_row();
    for (std::size_t i = 0; i < rows.row_length(); ++i) {
      out[done + i] = read(static_cast<std::ptrdiff_t>(row + i * rows.row_stride()));
    }
  }
}

}  // namespace tamsket
