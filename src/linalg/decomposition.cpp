#include "linalg/decomposition.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numeric>
#include <string_view>
#include <vector>

#include "array/constructors.h"
#include "linalg/basic.h"
#include "linalg/householder.h"
#include "linalg/jacobi.h"

namespace tamsket::linalg {
namespace {

/// A part of a matrix whose norm is at most this share of the whole's counts as absent.
constexpr double kNegligibleShare = 1e-8;

void check_square(const NdArray<double>& a, std::string_view name) {
  check_value(a.ndim() == 2, "{} requires a 2D matrix", name);
  check_value(a.dims()[0] == a.dims()[1], "{} requires a square matrix", name);
}

/// The Frobenius norm of the n x n matrix of `entry(i, j)`.
double norm_of(std::size_t n, auto entry) {
  double squares = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = 0; j < n; ++j) squares += entry(i, j) * entry(i, j);
  }
  return std::sqrt(squares);
}

/// Runs QR steps on `iterate`, collecting their Q factors in `basis`. True if they converged.
bool iterate_qr(NdArray<double>& iterate, NdArray<double>& basis, std::size_t max_iter,
                double tol) {
  for (std::size_t step = 0; step < max_iter; ++step) {
    const auto [q, r] = qr(iterate);
    iterate = matmul(r, q);
    basis = matmul(basis, q);
    const MatrixView m(iterate);
    if (norm_of(m.rows(), [&](auto i, auto j) { return i == j ? 0.0 : m(i, j); }) < tol) {
      return true;
    }
  }
  return false;
}

/// Unshifted QR cannot separate eigenvalues of equal magnitude: a pair like 1 and -1, or a complex
/// one. What is left below the diagonal tells that from an unsymmetric matrix that is merely done.
void finish_if_stalled(const NdArray<double>& a, MatrixView iterate, MatrixView basis) {
  const std::size_t n = iterate.rows();
  const FlatElements<double> entries = a.as_contiguous_slice();
  const auto given = [&](std::size_t i, std::size_t j) { return entries[i * n + j]; };
  const double negligible = kNegligibleShare * norm_of(n, given);
  const double below = norm_of(n, [&](auto i, auto j) { return j < i ? iterate(i, j) : 0.0; });
  if (!(below > negligible)) return;

  const double asymmetry = norm_of(n, [&](auto i, auto j) { return given(i, j) - given(j, i); });
  check_value(asymmetry <= negligible, "Eigendecomposition did not converge");
  diagonalize_symmetric(iterate, basis);
}

std::pair<NdArray<double>, NdArray<double>> sort_by_magnitude(MatrixView iterate,
                                                              MatrixView basis) {
  const std::size_t n = iterate.rows();
  for (std::size_t i = 0; i < n; ++i) {
    require(n == 1 || !std::isnan(iterate(i, i)), "eigenvalues cannot be ordered: one is NaN");
  }
  std::vector<std::size_t> order(n);
  std::iota(order.begin(), order.end(), 0);
  std::ranges::stable_sort(order, std::greater{},
                           [&](std::size_t i) { return std::abs(iterate(i, i)); });

  std::vector<double> values(n);
  auto vectors = NdArray<double>::uninitialized(Shape::d2(n, n));
  const MatrixView sorted(vectors);
  for (std::size_t i = 0; i < n; ++i) {
    values[i] = iterate(order[i], order[i]);
    for (std::size_t j = 0; j < n; ++j) sorted(i, j) = basis(i, order[j]);
  }
  return {NdArray(std::move(values)), std::move(vectors)};
}

}  // namespace

std::pair<NdArray<double>, NdArray<double>> qr(const NdArray<double>& a) {
  check_value(a.ndim() == 2, "QR decomposition requires a 2D matrix");
  NdArray<double> q = eye<double>(a.dims()[0], a.dims()[0]);
  NdArray<double> r_transposed = transpose(a);
  triangularize(MatrixView(r_transposed), MatrixView(q));
  return {std::move(q), transpose(r_transposed)};
}

// Works on the transpose, a row at a time, so that the sums of a whole row advance together.
NdArray<double> cholesky(const NdArray<double>& a) {
  check_square(a, "Cholesky decomposition");
  const FlatElements<double> entries = a.as_contiguous_slice();
  const std::size_t n = a.dims()[0];
  auto factor = NdArray<double>::zeros(a.shape());
  const MatrixView upper(factor);
  for (std::size_t j = 0; j < n; ++j) {
    double* const row = upper.row(j);
    for (std::size_t k = 0; k < j; ++k) {
      const double weight = upper(k, j);
      for (std::size_t i = j; i < n; ++i) row[i] += upper(k, i) * weight;
    }
    const double pivot = entries[j * n + j] - row[j];
    check_value(!(pivot <= 0.0), "Matrix is not positive definite");
    row[j] = std::sqrt(pivot);
    for (std::size_t i = j + 1; i < n; ++i) row[i] = (entries[i * n + j] - row[i]) / row[j];
  }
  return transpose(factor);
}

std::pair<NdArray<double>, NdArray<double>> eig_with_params(const NdArray<double>& a,
                                                            std::size_t max_iter, double tol) {
  check_square(a, "Eigendecomposition");
  const std::size_t n = a.dims()[0];
  NdArray<double> iterate = a.to_contiguous();
  NdArray<double> basis = eye<double>(n, n);
  const bool converged = n < 2 || iterate_qr(iterate, basis, max_iter, tol);
  if (!converged && max_iter >= kDefaultMaxIter) {
    finish_if_stalled(a, MatrixView(iterate), MatrixView(basis));
  }
  return sort_by_magnitude(MatrixView(iterate), MatrixView(basis));
}

}  // namespace tamsket::linalg
