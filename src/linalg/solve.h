/// Linear least squares. `b` is one right-hand side, or a matrix with one in each column; the
/// solution and the residuals follow it. An input that does not suit is a `ValueError`.
#pragma once

#include "array/ndarray.h"

namespace tamsket::linalg {

struct LeastSquares {
  NdArray<double> solution;
  /// b - a x, each row times the square root of its weight if it has one.
  NdArray<double> residuals;
};

/// The x that minimises |a x - b|, by Householder reflections and back substitution.
LeastSquares least_squares(const NdArray<double>& a, const NdArray<double>& b);

/// The same with each row's squared error weighted. Requires one weight for each row.
LeastSquares weighted_least_squares(const NdArray<double>& a, const NdArray<double>& b,
                                    const NdArray<double>& weights);

}  // namespace tamsket::linalg
