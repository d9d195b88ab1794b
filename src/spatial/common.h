/// The metrics and density kernels that all indexes share, and the units in which they measure.
///
/// Searches compare *reduced* distances, which leave out whatever does not change the order: they
/// are squared under Euclidean and Cosine. A value is converted once, when it leaves the search.
#pragma once

#include <cmath>
#include <cstdint>

namespace tamsket {

/// Under Cosine the indexed rows, but never the queries, are scaled to unit length.
enum class DistanceMetric : std::uint8_t { Euclidean, Manhattan, Chebyshev, Cosine };

enum class KernelType : std::uint8_t { Gaussian, Epanechnikov, Uniform, Triangular };

/// Whether the reduced distance is the squared Euclidean distance.
constexpr bool is_squared(DistanceMetric metric) {
  return metric == DistanceMetric::Euclidean || metric == DistanceMetric::Cosine;
}

/// The distance that callers are told: under Cosine, 1 - cos of the angle between unit vectors.
template <class T>
T reported_distance(DistanceMetric metric, T reduced) {
  if (metric == DistanceMetric::Euclidean) return std::sqrt(reduced);
  return metric == DistanceMetric::Cosine ? T{0.5} * reduced : reduced;
}

/// The distance that obeys the triangle inequality: under Cosine, the chord.
template <class T>
T true_distance(DistanceMetric metric, T reduced) {
  return is_squared(metric) ? std::sqrt(reduced) : reduced;
}

/// The inverse of `true_distance`.
template <class T>
T reduced_from_true(DistanceMetric metric, T distance) {
  return is_squared(metric) ? distance * distance : distance;
}

/// Turns a reported distance into a true one.
template <class T>
T true_from_reported(DistanceMetric metric, T distance) {
  return metric == DistanceMetric::Cosine ? std::sqrt(2 * distance) : distance;
}

/// `value` if it is positive; 0 otherwise, also for NaN.
template <class T>
T positive_part(T value) {
  return value > 0 ? value : 0;
}

}  // namespace tamsket
