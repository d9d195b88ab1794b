#include "linalg/householder.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

#include "vossel_float/dispatch.h"

namespace tamsket::linalg {
namespace {

double norm(const std::vector<double>& v) {
  return std::sqrt(std::inner_product(v.begin(), v.end(), v.begin(), 0.0));
}

/// The map I - 2 v vᵀ on the last rows of a matrix.
class Reflection {
 public:
  /// Becomes the reflection that clears column `k` of `r` below the diagonal, if it needs one.
  bool aim_at_column(MatrixView r, std::size_t k) {
    top_ = k;
    v_.resize(r.rows() - k);
    for (std::size_t i = 0; i < v_.size(); ++i) v_[i] = r(k + i, k);
    const double length = norm(v_);
    if (length < kNegligible) return false;
    v_[0] += v_[0] >= 0.0 ? length : -length;
    const double scale = norm(v_);
    for (double& component : v_) component /= scale;
    return true;
  }

  /// Reflects the columns of `m` from `left` on.
  void apply(MatrixView m, std::size_t left) {
    w_.assign(m.cols() - left, 0.0);
    for (std::size_t i = 0; i < v_.size(); ++i)
      add_scaled(v_[i], m.row(top_ + i) + left, w_.data());
    for (std::size_t i = 0; i < v_.size(); ++i) {
      add_scaled(-2.0 * v_[i], w_.data(), m.row(top_ + i) + left);
    }
  }

 private:
  void add_scaled(double factor, const double* __restrict from, double* __restrict to) const {
    for (std::size_t j = 0; j < w_.size(); ++j) to[j] += factor * from[j];
  }

  std::size_t top_ = 0;
  std::vector<double> v_;
  std::vector<double> w_;  ///< vᵀ m, one sum for each column.
};

}  // namespace

void triangularize(MatrixView r, MatrixView companion) {
  if (r.cols() == 0) return;
  Reflection reflection;
  vossel_float::with_kernels([&](auto) {
    for (std::size_t k = 0; k < std::min(r.rows(), r.cols()); ++k) {
      if (!reflection.aim_at_column(r, k)) continue;
      reflection.apply(r, k);
      reflection.apply(companion, 0);
    }
  });
  for (std::size_t i = 1; i < r.rows(); ++i) std::fill_n(r.row(i), std::min(i, r.cols()), 0.0);
}

}  // namespace tamsket::linalg
