#pragma once

#include <array>
#include <bit>
#include <cstdint>

#include "array/ndarray.h"

namespace tamsket {

/// The library's only source of randomness: xoshiro256**, seeded through SplitMix64.
///
/// Seeded trees and forests are reproduced from this stream, so it must never change: neither how
/// many raw draws a value consumes, nor the order of the arithmetic on them. Arrays are filled in
/// row-major order, and a call that fails has drawn nothing.
struct Generator {
  std::array<std::uint64_t, 4> state{};

  static Generator from_seed(std::uint64_t seed);
  /// Seeded with the nanoseconds since the Unix epoch.
  static Generator from_clock();

  std::uint64_t next_u64() {
    const std::uint64_t result = std::rotl(state[1] * 5, 7) * 9;
    const std::uint64_t shifted = state[1] << 17;
    state[2] ^= state[0];
    state[3] ^= state[1];
    state[1] ^= state[2];
    state[0] ^= state[3];
    state[2] ^= shifted;
    state[3] = std::rotl(state[3], 45);
    return result;
  }

  /// One raw draw modulo `bound`, which must be positive.
  std::uint64_t next_below(std::uint64_t bound) { return next_u64() % bound; }

  /// Uniform on [0, 1), from one raw draw.
  double next_f64() { return static_cast<double>(next_u64() >> 11) * 0x1p-53; }

  /// Uniform on (0, 1): `next_f64`, drawn again while it is zero.
  double next_nonzero_f64();

  /// One standard normal value, from two draws of which only the first is kept from being zero.
  double sample_normal_single();

  /// One Gamma(k) value with scale 1. Requires k > 0.
  double sample_gamma_single(double k);

  NdArray<double> standard_normal(Shape shape);
  NdArray<double> normal(double mean, double std, Shape shape);
  NdArray<double> lognormal(double mean, double std, Shape shape);
  NdArray<double> uniform(double low, double high, Shape shape);
  NdArray<std::int64_t> randint(std::int64_t low, std::int64_t high, Shape shape);
  NdArray<double> gamma(double shape_param, double scale, Shape shape);
  NdArray<double> beta(double alpha, double beta, Shape shape);
};

}  // namespace tamsket
