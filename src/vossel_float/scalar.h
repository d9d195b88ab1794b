#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>

#include "vossel_float/operands.h"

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

  /// `b` is a pointer or a `NearestInBox`.
  template <std::floating_point T, class Point>
  static T squared_euclidean(const T* a, Point b, std::size_t n) {
    T sum = 0;
    for (std::size_t i = 0; i < n; ++i) sum += (a[i] - b[i]) * (a[i] - b[i]);
    return sum;
  }

  /// Does that part of `squared_euclidean`, for four points, which is not one term after another.
  /// `sums` must be zero. Returns the first element whose term the caller has yet to add.
  template <std::floating_point T>
  static std::size_t begin_squared_euclidean(const T*, const FourRows<T>&, std::size_t, Quad<T>&) {
    return 0;
  }

  /// Bit k is set when `values[k]` is greater than `limit`.
  template <std::floating_point T>
  static std::uint64_t lanes_above(const Quad<T>& values, T limit) {
    std::uint64_t bits = 0;
    for (std::size_t k = 0; k < 4; ++k) bits |= std::uint64_t{values[k] > limit} << k;
    return bits;
  }

  /// `kFunction`, compiled for this kind of processor, for work that is reached through a pointer.
  template <auto kFunction, class Result, class... Arguments>
  static Result compiled(Arguments... arguments) {
    return kFunction(arguments...);
  }
};

}  // namespace tamsket::vossel_float
