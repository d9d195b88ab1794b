/// The AVX2 and FMA kernels. Reach them through `with_kernels`, which tests the processor.
///
/// The order of their additions is fixed, because it decides the last bits of every distance: whole
/// blocks go lane by lane into fused multiply-adds, the lanes are folded by `sum_lanes`, and what
/// is left over is added one term at a time, unfused.
#pragma once

#include <immintrin.h>

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>

#include "vossel_float/operands.h"

namespace tamsket::vossel_float {
namespace avx2 {

template <class T>
inline constexpr std::size_t kLanes = sizeof(__m256) / sizeof(T);

[[gnu::target("avx2,fma")]] inline __m256d load(const double* at) { return _mm256_loadu_pd(at); }
[[gnu::target("avx2,fma")]] inline __m256 load(const float* at) { return _mm256_loadu_ps(at); }

template <class T>
[[gnu::target("avx2,fma")]] auto load(NearestInBox<T> at) {
  const auto point = load(at.point);
  const auto low = load(at.low);
  const auto high = load(at.high);
  const auto raised = point > low ? point : low;
  return raised < high ? raised : high;
}

[[gnu::target("avx2,fma")]] inline __m256d multiply_add(__m256d a, __m256d b, __m256d sum) {
  return _mm256_fmadd_pd(a, b, sum);
}
[[gnu::target("avx2,fma")]] inline __m256 multiply_add(__m256 a, __m256 b, __m256 sum) {
  return _mm256_fmadd_ps(a, b, sum);
}

[[gnu::target("avx2,fma")]] inline double sum_lanes(__m256d lanes) {
  const __m128d halves = _mm256_castpd256_pd128(lanes) + _mm256_extractf128_pd(lanes, 1);
  return halves[0] + halves[1];
}
[[gnu::target("avx2,fma")]] inline float sum_lanes(__m256 lanes) {
  const __m128 halves = _mm256_castps256_ps128(lanes) + _mm256_extractf128_ps(lanes, 1);
  return (halves[0] + halves[1]) + (halves[2] + halves[3]);
}

/// `sum_lanes` of four vectors at once.
[[gnu::target("avx2,fma")]] inline __m256d sum_lanes(const __m256d (&v)[4]) {
  return _mm256_hadd_pd(
      _mm256_permute2f128_pd(v[0], v[2], 0x21) + _mm256_blend_pd(v[0], v[2], 0b1100),
      _mm256_permute2f128_pd(v[1], v[3], 0x21) + _mm256_blend_pd(v[1], v[3], 0b1100));
}
[[gnu::target("avx2,fma")]] inline __m128 sum_lanes(const __m256 (&v)[4]) {
  __m128 halves[4];
  for (std::size_t k = 0; k < 4; ++k) {
    halves[k] = _mm256_castps256_ps128(v[k]) + _mm256_extractf128_ps(v[k], 1);
  }
  return _mm_hadd_ps(_mm_hadd_ps(halves[0], halves[1]), _mm_hadd_ps(halves[2], halves[3]));
}

[[gnu::target("avx2,fma")]] inline int sign_bits(__m256d lanes) {
  return _mm256_movemask_pd(lanes);
}
[[gnu::target("avx2,fma")]] inline int sign_bits(__m128 lanes) { return _mm_movemask_ps(lanes); }

template <class T, class Point, class Lanes>
[[gnu::target("avx2,fma")]] void add_squared_differences(const T* a, Point b, Lanes& sum) {
  const Lanes difference = load(a) - load(b);
  sum = multiply_add(difference, difference, sum);
}

/// Sets `lanes[r]` to the squared differences of `a` and `b[r]` over the whole blocks, and returns
/// how many elements those hold.
template <class T, class Point, class Lanes, std::size_t kRows>
[[gnu::target("avx2,fma")]] std::size_t add_squared_blocks(const T* a,
                                                           const std::array<Point, kRows>& b,
                                                           std::size_t n, Lanes (&lanes)[kRows]) {
  constexpr std::size_t kWideBlock = 4 * kLanes<T>;
  if (n < 2 * kWideBlock) {
    for (Lanes& sum : lanes) sum = Lanes{};
    for (std::size_t i = 0; i + kLanes<T> <= n; i += kLanes<T>) {
      for (std::size_t r = 0; r < kRows; ++r) add_squared_differences(a + i, b[r] + i, lanes[r]);
    }
    return n - n % kLanes<T>;
  }
  // Long vectors keep four sums, so that consecutive multiply-adds do not wait on each other.
#pragma GCC unroll 4
  for (std::size_t r = 0; r < kRows; ++r) {
    Lanes sums[4]{};
    for (std::size_t i = 0; i + kWideBlock <= n; i += kWideBlock) {
      for (std::size_t k = 0; k < 4; ++k) {
        add_squared_differences(a + i + k * kLanes<T>, b[r] + i + k * kLanes<T>, sums[k]);
      }
    }
    lanes[r] = (sums[0] + sums[1]) + (sums[2] + sums[3]);
  }
  return n - n % kWideBlock;
}

}  // namespace avx2

template <std::floating_point T>
[[gnu::target("avx2,fma")]] T simd_dot_avx2_fma(const T* a, const T* b, std::size_t n) {
  using namespace avx2;
  decltype(load(a)) lanes{};
  std::size_t i = 0;
  for (; i + kLanes<T> <= n; i += kLanes<T>) lanes = multiply_add(load(a + i), load(b + i), lanes);
  T sum = sum_lanes(lanes);
  for (; i < n; ++i) sum += a[i] * b[i];
  return sum;
}

template <std::floating_point T, class Point>
[[gnu::target("avx2,fma")]] T simd_squared_euclidean_avx2_fma(const T* a, Point b, std::size_t n) {
  using namespace avx2;
  decltype(load(a)) lanes[1];
  std::size_t i = add_squared_blocks(a, std::array{b}, n, lanes);
  T sum = i == 0 ? 0 : sum_lanes(lanes[0]);
  for (; i < n; ++i) sum += (a[i] - b[i]) * (a[i] - b[i]);
  return sum;
}

/// The counterpart of `ScalarKernels`.
struct Avx2Kernels {
  static constexpr std::size_t kVectorBytes = sizeof(__m256);

  template <std::floating_point T>
  static T dot(const T* a, const T* b, std::size_t n) {
    return simd_dot_avx2_fma(a, b, n);
  }

  template <std::floating_point T, class Point>
  static T squared_euclidean(const T* a, Point b, std::size_t n) {
    return simd_squared_euclidean_avx2_fma(a, b, n);
  }

  template <std::floating_point T>
  [[gnu::target("avx2,fma")]] static std::size_t begin_squared_euclidean(const T* a,
                                                                         const FourRows<T>& b,
                                                                         std::size_t n,
                                                                         Quad<T>& sums) {
    if (n < avx2::kLanes<T>) return 0;
    decltype(avx2::load(a)) lanes[4];
    const std::size_t done = avx2::add_squared_blocks(a, b, n, lanes);
    sums = avx2::sum_lanes(lanes);
    return done;
  }

  template <std::floating_point T>
  [[gnu::target("avx2,fma")]] static std::uint64_t lanes_above(const Quad<T>& values, T limit) {
    return avx2::sign_bits(reinterpret_cast<Quad<T>>(values > limit));
  }

  template <auto kFunction, class Result, class... Arguments>
  [[gnu::target("avx2,fma"), gnu::flatten]] static Result compiled(Arguments... arguments) {
    return kFunction(arguments...);
  }
};

}  // namespace tamsket::vossel_float
