#include "linalg/solve.h"

#include <cmath>
#include <cstddef>
#include <span>
#include <utility>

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

/// The x for which R x is the top of Y, given both transposed.
void back_substitute(MatrixView r_transposed, MatrixView y_transposed, std::span<double> x) {
  const std::size_t unknowns = r_transposed.rows();
  const std::size_t sides = y_transposed.rows();
  for (std::size_t i = unknowns; i-- > 0;) {
    const double pivot = r_transposed(i, i);
    for (std::size_t side = 0; side < sides; ++side) {
      check_value(!(std::abs(pivot) < kNegligible), "Matrix is rank deficient");
      double rest = y_transposed(side, i);
      for (std::size_t j = i + 1; j < unknowns; ++j) {
        rest -= x[j * sides + side] * r_transposed(j, i);
      }
      x[i * sides + side] = rest / pivot;
    }
  }
}

NdArray<double> solve(const NdArray<double>& a, const NdArray<double>& b) {
  const std::size_t rows = a.dims()[0];
  check_value(rows >= a.dims()[1], "Matrix is rank deficient");
  NdArray<double> r_transposed = transpose(a);
  NdArray<double> y_transposed = b.ndim() == 1 ? reshape(b, Shape::d2(1, rows)) : transpose(b);
  triangularize(MatrixView(r_transposed), MatrixView(y_transposed));

  Dims dims = b.dims();
  dims[0] = a.dims()[1];
  auto x = NdArray<double>::uninitialized(Shape(std::move(dims)));
  back_substitute(MatrixView(r_transposed), MatrixView(y_transposed), x.as_mutable_slice());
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
  NdArray<double> x = solve(a, b);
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
