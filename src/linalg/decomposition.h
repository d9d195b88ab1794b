/// Matrix factorisations. An input that does not suit one is a `ValueError`.
#pragma once

#include <cstddef>
#include <utility>

#include "array/ndarray.h"

namespace tamsket::linalg {

/// The full Householder factorisation (Q, R) of an m x n matrix: Q is m x m, and R is m x n.
std::pair<NdArray<double>, NdArray<double>> qr(const NdArray<double>& a);

/// The lower-triangular L with L Lᵀ = `a`. Reads the lower triangle of `a` alone.
NdArray<double> cholesky(const NdArray<double>& a);

inline constexpr std::size_t kDefaultMaxIter = 1000;
inline constexpr double kDefaultTolerance = 1e-10;

/// (values, vectors) by unshifted QR iteration, which stops when the norm off the diagonal is below
/// `tol`. The values descend in magnitude. The columns of `vectors` are the eigenvectors of a
/// symmetric matrix; for any other they are only an orthogonal basis that, in some order,
/// triangularises it.
///
/// A `max_iter` below the default is the caller's own early stop, and gets the iterate as it
/// stands. Otherwise an iteration that stalls is finished by Jacobi rotations if the matrix is
/// symmetric, and refused if it is not.
std::pair<NdArray<double>, NdArray<double>> eig_with_params(const NdArray<double>& a,
                                                            std::size_t max_iter, double tol);

}  // namespace tamsket::linalg
