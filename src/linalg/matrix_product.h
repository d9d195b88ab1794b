#pragma once

#include <concepts>
#include <cstddef>

namespace tamsket::linalg {

struct ProductSize {
  std::size_t rows;
  std::size_t depth;
  std::size_t cols;
};

/// out = a b, for row-major a (rows x depth), b (depth x cols) and out (rows x cols).
///
/// Each element is the sum of its rounded products in order of depth, starting from negative zero,
/// so the result is that of the textbook triple loop to the bit, on every processor.
template <std::floating_point T>
void multiply_matrices(const T* a, const T* b, T* out, ProductSize size);

}  // namespace tamsket::linalg
