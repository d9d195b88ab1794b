// The submodule `linalg`.
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>

#include "linalg/basic.h"
#include "linalg/decomposition.h"
#include "linalg/solve.h"
#include "python/array/array_like.h"
#include "python/submodules.h"

namespace tamsket::python {
namespace {

using ArrayPair = std::pair<NdArray<double>, NdArray<double>>;

/// `product` in float32 if both operands are, and in float64 otherwise.
PyArray in_common_precision(const ArrayLike& a, const ArrayLike& b, auto product) {
  return a.visit_floats([&]<class A>(const NdArray<A>& left) {
    return b.visit_floats([&]<class B>(const NdArray<B>& right) -> PyArray {
      if constexpr (std::same_as<A, B>) {
        return product(left, right);
      } else {
        return product(left.template astype<double>(), right.template astype<double>());
      }
    });
  });
}

PyArray matmul(const ArrayLike& a, const ArrayLike& b) {
  return in_common_precision(a, b,
                             [](const auto& x, const auto& y) { return linalg::matmul(x, y); });
}

PyArray outer(const ArrayLike& a, const ArrayLike& b) {
  return in_common_precision(a, b,
                             [](const auto& x, const auto& y) { return linalg::outer(x, y); });
}

PyArray transpose(const ArrayLike& a) {
  return a.visit_floats([](const auto& matrix) { return PyArray(linalg::transpose(matrix)); });
}

PyArray diagonal(const ArrayLike& a, std::optional<std::int64_t> k) {
  return a.visit_floats(
      [&](const auto& matrix) { return PyArray(linalg::diagonal(matrix, k.value_or(0))); });
}

NdArray<double> cholesky(const ArrayLike& a) { return linalg::cholesky(a.view()); }

ArrayPair qr(const ArrayLike& a) { return linalg::qr(a.view()); }

ArrayPair eig_with_params(const ArrayLike& a, std::size_t max_iter, double tol) {
  return linalg::eig_with_params(a.view(), max_iter, tol);
}

ArrayPair eig(const ArrayLike& a) {
  return eig_with_params(a, linalg::kDefaultMaxIter, linalg::kDefaultTolerance);
}

NdArray<double> eigvals(const ArrayLike& a) { return eig(a).first; }

ArrayPair lstsq(const ArrayLike& a, const ArrayLike& b) {
  const NdArray<double> matrix = a.view();
  auto [solution, residuals] = linalg::least_squares(matrix, b.view());
  return {std::move(solution), std::move(residuals)};
}

ArrayPair weighted_lstsq(const ArrayLike& a, const ArrayLike& b, const ArrayLike& weights) {
  const NdArray<double> matrix = a.view();
  const NdArray<double> targets = b.view();
  auto [solution, residuals] = linalg::weighted_least_squares(matrix, targets, weights.view());
  return {std::move(solution), std::move(residuals)};
}

}  // namespace

void register_linalg(Module& module) {
  module.function<"matmul(a, b)", &matmul>();
  module.function<"dot(a, b)", &matmul>();
  module.function<"transpose(a)", &transpose>();
  module.function<"cholesky(a)", &cholesky>();
  module.function<"qr(a)", &qr>();
  module.function<"eig(a)", &eig>();
  module.function<"eig_with_params(a, max_iter=1000, tol=1e-10)", &eig_with_params>();
  module.function<"eigvals(a)", &eigvals>();
  module.function<"diagonal(a, k=None)", &diagonal>();
  module.function<"outer(a, b)", &outer>();
  module.function<"lstsq(a, b)", &lstsq>();
  module.function<"weighted_lstsq(a, b, weights)", &weighted_lstsq>();
}

}  // namespace tamsket::python
