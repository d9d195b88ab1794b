/// Statistics of a flat run of values. Results are float64 whatever the values are, and every sum
/// adds one value after another, starting from negative zero.
#pragma once

#include <algorithm>
#include <concepts>
#include <cstdint>
#include <limits>
#include <numeric>
#include <span>
#include <vector>

namespace tamsket::stats {

inline constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
inline constexpr double kInfinity = std::numeric_limits<double>::infinity();

template <std::floating_point T>
double sum(std::span<const T> values) {
  return std::accumulate(values.begin(), values.end(), -0.0);
}

template <std::floating_point T>
double mean(std::span<const T> values) {
  return values.empty() ? kNan : sum(values) / static_cast<double>(values.size());
}

/// The largest value, passing over NaN. Of no values at all it is NaN in float64, and the identity
/// (minus infinity) in float32.
template <std::floating_point T>
double max(std::span<const T> values) {
  if (values.empty() && std::same_as<T, double>) return kNan;
  return std::accumulate(values.begin(), values.end(), -kInfinity,
                         [](double most, double value) { return value > most ? value : most; });
}

/// The mirror image of `max`.
template <std::floating_point T>
double min(std::span<const T> values) {
  if (values.empty() && std::same_as<T, double>) return kNan;
  return std::accumulate(values.begin(), values.end(), kInfinity,
                         [](double least, double value) { return value < least ? value : least; });
}

template <std::floating_point T>
bool any(std::span<const T> values) {
  return std::ranges::any_of(values, [](T value) { return value != 0; });
}

template <std::floating_point T>
bool all(std::span<const T> values) {
  return std::ranges::all_of(values, [](T value) { return value != 0; });
}

/// The population variance and its square root: the divisor is n. NaN of no values.
double var(std::span<const double> values);
double std_dev(std::span<const double> values);

/// Order statistics, with NaN values last. NaN of no values. A quantile interpolates linearly
/// between the two nearest ranks, and requires a level in [0, 1].
double median(std::span<const double> values);
double quantile(std::span<const double> values, double level);
std::vector<double> quantiles(std::span<const double> values, std::span<const double> levels);

/// The most frequent value; among equally frequent ones, the first. A NaN equals nothing, so it
/// wins only when there is nothing else. Requires at least one value.
double mode(std::span<const double> values);
std::int64_t mode(std::span<const std::int64_t> values);

}  // namespace tamsket::stats
