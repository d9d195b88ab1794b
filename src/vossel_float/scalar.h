#pragma once

#include <concepts>
#include <cstddef>

namespace tamsket::vossel_float {

/// The kernels of a processor without AVX2 and FMA: one term after another, each product rounded
/// before it is added. Both read `n` elements of `a` and of `b`.
struct ScalarKernels {
  /// The width of the vectors that work on independent sums may use.
  static constexpr std::size_t kVectorBytes = 16;

  template <std::floating_point T>
  static T dot(const T* a, const T* b, std::size_t n) {
    T sum = -T{0};
    for (std::size_t i = 0; i < n; ++i) sum += a[i] * b[i];
    return sum;
  }

  template <std::floating_point T>
  static T squared_euclidean(const T* a, const T* b, std::size_t n) {
    T sum = 0;
    for (std::size_t i = 0; i < n; ++i) sum += (a[i] - b[i]) * (a[i] - b[i]);
    return sum;
  }
};

}  // namespace tamsket::vossel_float
