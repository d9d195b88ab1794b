#include "stats/special.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <numbers>

#include "support/error.h"

namespace tamsket::special {
namespace {

constexpr double kLanczosG = 7.0;
constexpr std::array kLanczosCoefficients = {
    0.9999999999998099,   676.5203681218851,    -1259.1392167224028,
    771.3234287776531,    -176.6150291621406,   12.507343278686905,
    -0.13857109526572012, 9.984369578019572e-6, 1.5056327351493116e-7};
constexpr double kSqrtTwoPi = 2.5066282746310002;

}  // namespace

double gamma(double x) {
  using std::numbers::pi;
  require(!(x <= 0.0 && x == std::floor(x)), "gamma undefined for non-positive integers");
  if (x < 0.5) return pi / (gamma(1.0 - x) * std::sin(x * pi));

  const double y = x - 1.0;
  double series = kLanczosCoefficients[0];
  for (std::size_t i = 1; i < kLanczosCoefficients.size(); ++i) {
    series += kLanczosCoefficients[i] / (y + static_cast<double>(i - 1) + 1.0);
  }
  const double t = y + kLanczosG + 0.5;
  return std::exp(-t) * (std::pow(t, y + 0.5) * kSqrtTwoPi) * series;
}

}  // namespace tamsket::special
