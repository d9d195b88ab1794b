/// Arrays made from a rule or from other arrays. Each is new and owned.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "array/ndarray.h"
#include "support/checked_size.h"

namespace tamsket {

/// Where the k-th diagonal of a matrix lies: above the main one for k > 0, below it for k < 0.
class Diagonal {
 public:
  Diagonal(const Shape& shape, const Dims& strides, std::int64_t k)
      : step_(strides[0] + strides[1]) {
    const std::size_t row = k < 0 ? magnitude(k) : 0;
    const std::size_t col = k < 0 ? 0 : magnitude(k);
    if (row < shape[0] && col < shape[1]) length_ = std::min(shape[0] - row, shape[1] - col);
    first_ = row * strides[0] + col * strides[1];
  }

  std::size_t length() const { return length_; }
  std::size_t offset(std::size_t i) const { return first_ + i * step_; }

 private:
  std::size_t step_;
  std::size_t first_ = 0;
  std::size_t length_ = 0;
};

/// Zeros, with ones on the k-th diagonal.
template <Element T>
NdArray<T> eye(std::size_t rows, std::size_t cols, std::int64_t k = 0) {
  auto result = NdArray<T>::zeros(Shape::d2(rows, cols));
  const std::span<T> out = result.as_mutable_slice();
  const Diagonal path(result.shape(), result.strides(), k);
  for (std::size_t i = 0; i < path.length(); ++i) out[path.offset(i)] = 1;
  return result;
}

/// The smallest square matrix with `v` on its k-th diagonal. Requires a 1-D `v`.
template <Element T>
NdArray<T> from_diag(const NdArray<T>& v, std::int64_t k) {
  require_equal(v.ndim(), 1, "Input must be 1D");
  const std::size_t side = checked_add(v.size(), magnitude(k));
  auto result = NdArray<T>::zeros(Shape::d2(side, side));
  const std::span<T> out = result.as_mutable_slice();
  const FlatElements<T> values = v.as_contiguous_slice();
  const Diagonal path(result.shape(), result.strides(), k);
  for (std::size_t i = 0; i < values.size(); ++i) out[path.offset(i)] = values[i];
  return result;
}

/// `num` evenly spaced arrays from `start` to `stop`, which broadcast together, along a new first
/// axis. A `ValueError` if `num` is below 2 or they don't broadcast.
NdArray<double> linspace(const NdArray<double>& start, const NdArray<double>& stop,
                         std::int64_t num);

/// Matrices and vectors (as columns) side by side. Requires at least one, all of one height.
NdArray<double> column_stack(std::span<const NdArray<double>> arrays);

}  // namespace tamsket
