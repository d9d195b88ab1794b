#include "linalg/jacobi.h"

#include <cmath>
#include <cstddef>
#include <limits>

namespace tamsket::linalg {
namespace {

/// Convergence is quadratic: a dozen sweeps are plenty, and this only bounds the loop.
constexpr int kMaxSweeps = 100;

struct Rotation {
  double cosine;
  double sine;

  /// The smaller of the two rotations that clear a(p, q).
  static Rotation clearing(MatrixView a, std::size_t p, std::size_t q) {
    const double cotangent_of_double = (a(q, q) - a(p, p)) / (2.0 * a(p, q));
    const double tangent = std::copysign(1.0, cotangent_of_double) /
                           (std::abs(cotangent_of_double) + std::hypot(cotangent_of_double, 1.0));
    const double cosine = 1.0 / std::hypot(tangent, 1.0);
    return {.cosine = cosine, .sine = tangent * cosine};
  }

  void apply(double& x, double& y) const {
    const double rotated_x = cosine * x - sine * y;
    y = sine * x + cosine * y;
    x = rotated_x;
  }
};

/// One rotation for each entry above the diagonal that is not yet lost in rounding.
bool sweep(MatrixView a, MatrixView vectors) {
  constexpr double kEpsilon = std::numeric_limits<double>::epsilon();
  const std::size_t n = a.rows();
  bool rotated = false;
  for (std::size_t p = 0; p < n; ++p) {
    for (std::size_t q = p + 1; q < n; ++q) {
      if (std::abs(a(p, q)) <= kEpsilon * (std::abs(a(p, p)) + std::abs(a(q, q)))) continue;
      const Rotation rotation = Rotation::clearing(a, p, q);
      for (std::size_t i = 0; i < n; ++i) rotation.apply(a(i, p), a(i, q));
      for (std::size_t i = 0; i < n; ++i) rotation.apply(a(p, i), a(q, i));
      for (std::size_t i = 0; i < n; ++i) rotation.apply(vectors(i, p), vectors(i, q));
      a(p, q) = a(q, p) = 0.0;
      rotated = true;
    }
  }
  return rotated;
}

}  // namespace

void diagonalize_symmetric(MatrixView a, MatrixView vectors) {
  for (std::size_t i = 0; i < a.rows(); ++i) {
    for (std::size_t j = 0; j < i; ++j) a(i, j) = a(j, i) = 0.5 * (a(i, j) + a(j, i));
  }
  for (int done = 0; done < kMaxSweeps; ++done) {
    if (!sweep(a, vectors)) return;
  }
}

}  // namespace tamsket::linalg
