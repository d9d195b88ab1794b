#include "linalg/solve.h"

#include <algorithm>
#include <cmath>

#include "array/views.h"
#include "linalg/basic.h"
#include "linalg/householder.h"
#include "ops/arithmetic.h"
#include "ops/scalar.h"

namespace tamsket::linalg {
namespace {

void check_system(const NdArray<double>& a, const NdArray<double>& b) {
  check_value(a.ndim() == 2, "Matrix must be 2D for least squares");
  check_value(b.ndim() == 1 || b.ndim() == 2, "b must be 1D or 2D");
  check_value(a.dims()[0] == b.dims()[0],
              "Dimension mismatch: A and b must have same number of rows");
}

/// Overwrites the top rows of `y` with the x for which r x = y.
void back_substitute(MatrixView r, MatrixView y) {
  for (std::size_t i = r.cols(); i-- > 0;) {
    for (std::size_t t = 0; t < y.cols(); ++t) {
      check_value(!(std::abs(r(i, i)) < kNegligible), "Matrix is rank deficient");
      for (std::size_t j = i + 1; j < r.cols(); ++j) y(i, t) -= y(j, t) * r(i, j);
      y(i, t) /= r(i, i);
    }
  }
}

NdArray<double> solve(NdArray<double> a, const NdArray<double>& b) {
  const MatrixView r(a);
  check_value(r.rows() >= r.cols(), "Matrix is rank deficient");
  NdArray<double> y = reshape(b, Shape::d2(r.rows(), b.ndim() == 1 ? 1 : b.dims()[1]));
  triangularize(r, MatrixView(y));
  back_substitute(r, MatrixView(y));

  Dims dims = b.dims();
  dims[0] = r.cols();
  auto x = NdArray<double>::uninitialized(Shape(std::move(dims)));
  std::copy_n(y.as_slice_unchecked().begin(), x.size(), x.as_mutable_slice().begin());
  return x;
}

NdArray<double> residuals(const NdArray<double>& a, const NdArray<double>& b,
                          const NdArray<double>& x) {
  return ops::pair_flat(b, matmul(a, x), ops::Subtract{});
}

/// Row i of a matrix, or element i of a vector, times factors[i].
NdArray<double> scale_rows(const NdArray<double>& a, const NdArray<double>& factors) {
  Dims column(a.ndim(), 1);
  column[0] = factors.size();
  return ops::binary_op_copy(a, factors.alias(Shape(std::move(column))), ops::Multiply{});
}

}  // namespace

LeastSquares least_squares(const NdArray<double>& a, const NdArray<double>& b) {
  check_system(a, b);
  NdArray<double> x = solve(a.to_contiguous(), b);
  NdArray<double> rest = residuals(a, b, x);
  return {.solution = std::move(x), .residuals = std::move(rest)};
}

LeastSquares weighted_least_squares(const NdArray<double>& a, const NdArray<double>& b,
                                    const NdArray<double>& weights) {
  check_value(weights.ndim() == 1, "Weights must be 1D");
  const NdArray<double> factors = weights.map([](double weight) {
    check_value(!(weight < 0.0), "Weights must be non-negative");
    return std::sqrt(weight);
  });
  check_system(a, b);
  require_storage_length(factors.size(), a.dims()[0]);
  NdArray<double> x = solve(scale_rows(a, factors), scale_rows(b, factors));
  NdArray<double> rest = scale_rows(residuals(a, b, x), factors);
  return {.solution = std::move(x), .residuals = std::move(rest)};
}

}  // namespace tamsket::linalg
