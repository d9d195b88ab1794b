#include "spatial/queries/density_kernel.h"

#include <numbers>

#include "stats/special.h"

namespace tamsket {
namespace {

double integer_power(double base, std::size_t exponent) {
  double power = 1;
  for (; exponent > 0; exponent /= 2, base *= base) {
    if (exponent % 2 == 1) power *= base;
  }
  return power;
}

double volume_at_unit_bandwidth(KernelType type, double d) {
  if (type == KernelType::Gaussian) return std::pow(2 * std::numbers::pi, 0.5 * d);
  const double ball = std::pow(std::numbers::pi, 0.5 * d) / special::gamma(1 + 0.5 * d);
  if (type == KernelType::Epanechnikov) return 2 * ball / (d + 2);
  return type == KernelType::Uniform ? ball : ball / (d + 1);
}

}  // namespace

void DensityKernel::normalize(std::span<double> densities, std::size_t dim) const {
  const double volume =
      integer_power(bandwidth, dim) * volume_at_unit_bandwidth(type, static_cast<double>(dim));
  for (double& density : densities) density /= volume;
}

}  // namespace tamsket
