/// The AVX2 and FMA kernels. Reach them through `with_kernels`, which tests the processor.
///
/// The order of their additions is fixed, because it decides the last bits of every distance: whole
/// blocks go lane by lane into fused multiply-adds, the lanes are folded by `sum_lanes`, and what is
/// left over is added one term at a time, unfused.
#pragma once

#include <immintrin.h>

#include <concepts>
#include <cstddef>

namespace tamsket::vossel_float {
namespace avx2 {

template <class T>
inline constexpr std::size_t kLanes = sizeof(__m256) / sizeof(T);

[[gnu::target("avx2,fma")]] inline __m256d load(const double* at) { return _mm256_loadu_pd(at); }
[[gnu::target("avx2,fma")]] inline __m256 load(const float* at) { return _mm256_loadu_ps(at); }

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

template <class T, class Lanes>
[[gnu::target("avx2,fma")]] void add_squared_differences(const T* a, const T* b, Lanes& sum) {
  const Lanes difference = load(a) - load(b);
  sum = multiply_add(difference, difference, sum);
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

template <std::floating_point T>
[[gnu::target("avx2,fma")]] T simd_squared_euclidean_avx2_fma(const T* a, const T* b,
                                                              std::size_t n) {
  using namespace avx2;
  // Long vectors keep four sums, so that consecutive multiply-adds do not wait on each other.
  constexpr std::size_t kWideBlock = 4 * kLanes<T>;
  decltype(load(a)) lanes{};
  std::size_t i = 0;
  if (n >= 2 * kWideBlock) {
    decltype(lanes) sums[4]{};
    for (; i + kWideBlock <= n; i += kWideBlock) {
      for (std::size_t k = 0; k < 4; ++k) {
        add_squared_differences(a + i + k * kLanes<T>, b + i + k * kLanes<T>, sums[k]);
      }
    }
    lanes = (sums[0] + sums[1]) + (sums[2] + sums[3]);
  } else {
    for (; i + kLanes<T> <= n; i += kLanes<T>) add_squared_differences(a + i, b + i, lanes);
  }
  T sum = sum_lanes(lanes);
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

  template <std::floating_point T>
  static T squared_euclidean(const T* a, const T* b, std::size_t n) {
    return simd_squared_euclidean_avx2_fma(a, b, n);
  }
};

}  // namespace tamsket::vossel_float
