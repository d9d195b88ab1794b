#include "random/generator.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <span>
#include <utility>

namespace tamsket {
namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;

std::uint64_t next_split_mix(std::uint64_t& counter) {
  counter += 0x9E3779B97F4A7C15;
  std::uint64_t z = counter;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EB;
  return z ^ (z >> 31);
}

double box_muller_radius(double uniform) { return std::sqrt(std::log(uniform) * -2.0); }

template <class Draw>
auto generate(Shape shape, Draw draw) {
  auto values = NdArray<decltype(draw())>::uninitialized(std::move(shape));
  std::ranges::generate(values.as_mutable_slice(), draw);
  return values;
}

}  // namespace

Generator Generator::from_seed(std::uint64_t seed) {
  Generator generator;
  for (std::uint64_t& word : generator.state) word = next_split_mix(seed);
  return generator;
}

Generator Generator::from_clock() {
  const std::chrono::nanoseconds now = std::chrono::system_clock::now().time_since_epoch();
  require(now.count() >= 0, "Time went backwards: the clock is set before the Unix epoch");
  return from_seed(static_cast<std::uint64_t>(now.count()));
}

double Generator::next_nonzero_f64() {
  double value = next_f64();
  while (value == 0.0) value = next_f64();
  return value;
}

double Generator::sample_normal_single() {
  const double radius = box_muller_radius(next_nonzero_f64());
  return radius * std::sin(next_f64() * kTwoPi);
}

// Marsaglia and Tsang's method.
double Generator::sample_gamma_single(double k) {
  constexpr double kSqueeze = -0.0331;
  if (k < 1.0) {
    const double boosted = sample_gamma_single(k + 1.0);
    return std::pow(next_f64(), 1.0 / k) * boosted;
  }
  const double d = k - 1.0 / 3.0;
  const double c = 1.0 / std::sqrt(9.0 * d);
  while (true) {
    const double radius = box_muller_radius(next_f64());
    const double x = std::cos(next_f64() * kTwoPi) * radius;
    const double y = c * x + 1.0;
    if (!(y > 0.0)) continue;
    const double v = y * y * y;
    const double u = next_f64();
    if (x * kSqueeze * x * x * x + 1.0 > u) return d * v;
    if ((std::log(v) + (1.0 - v)) * d + x * 0.5 * x > std::log(u)) return d * v;
  }
}

NdArray<double> Generator::standard_normal(Shape shape) {
  auto result = NdArray<double>::uninitialized(std::move(shape));
  const std::span<double> values = result.as_mutable_slice();
  for (std::size_t i = 0; i < values.size(); i += 2) {
    const double radius = box_muller_radius(next_nonzero_f64());
    const double angle = next_nonzero_f64() * kTwoPi;
    const double sine = std::sin(angle);
    const double cosine = std::cos(angle);
    values[i] = radius * sine;
    if (i + 1 < values.size()) values[i + 1] = radius * cosine;
  }
  return result;
}

NdArray<double> Generator::normal(double mean, double std, Shape shape) {
  NdArray<double> result = standard_normal(std::move(shape));
  for (double& value : result.as_mutable_slice()) value = value * std + mean;
  return result;
}

NdArray<double> Generator::lognormal(double mean, double std, Shape shape) {
  NdArray<double> result = normal(mean, std, std::move(shape));
  for (double& value : result.as_mutable_slice()) value = std::exp(value);
  return result;
}

NdArray<double> Generator::uniform(double low, double high, Shape shape) {
  require(low < high, "low must be less than high");
  return generate(std::move(shape), [&, width = high - low] { return next_f64() * width + low; });
}

NdArray<std::int64_t> Generator::randint(std::int64_t low, std::int64_t high, Shape shape) {
  require(low < high, "low must be less than high");
  const auto first = static_cast<std::uint64_t>(low);
  const std::uint64_t range = static_cast<std::uint64_t>(high) - first;
  return generate(std::move(shape),
                  [&] { return static_cast<std::int64_t>(first + next_below(range)); });
}

NdArray<double> Generator::gamma(double shape_param, double scale, Shape shape) {
  require(shape_param > 0.0, "shape parameter must be positive");
  require(scale > 0.0, "scale must be positive");
  return generate(std::move(shape), [&] { return sample_gamma_single(shape_param) * scale; });
}

NdArray<double> Generator::beta(double alpha, double beta, Shape shape) {
  require(alpha > 0.0, "alpha must be positive");
  require(beta > 0.0, "beta must be positive");
  return generate(std::move(shape), [&] {
    const double x = sample_gamma_single(alpha);
    const double y = sample_gamma_single(beta);
    return x / (y + x);
  });
}

}  // namespace tamsket
