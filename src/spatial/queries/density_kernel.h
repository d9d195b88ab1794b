#pragma once

#include <cmath>
#include <cstddef>
#include <span>

#include "spatial/common.h"

namespace tamsket {

/// A subtree whose points together cannot weigh this much is left out of a density.
inline constexpr double kNegligibleWeight = 1e-10;

/// A kernel at a bandwidth. Any bandwidth goes into the formulas as it is.
struct DensityKernel {
  KernelType type;
  double bandwidth;

  /// What a point at a reported `distance` adds to a density. It never grows with the distance.
  double weight(double distance) const {
    const double u = distance / bandwidth;
    if (type == KernelType::Gaussian) return std::exp(-0.5 * u * u);
    if (!(u < 1)) return 0;
    if (type == KernelType::Epanechnikov) return 0.75 * (1 - u * u);
    return type == KernelType::Uniform ? 0.5 : 1 - u;
  }

  /// Divides by the kernel's volume in `dim` dimensions, though not by the number of points. The
  /// volumes of the Epanechnikov and uniform kernels leave out their factors 0.75 and 0.5.
  void normalize(std::span<double> densities, std::size_t dim) const;
};

}  // namespace tamsket
