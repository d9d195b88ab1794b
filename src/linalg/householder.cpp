#include "linalg/householder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <numeric>
#include <vector>

#include "vossel_float/dispatch.h"

namespace tamsket::linalg {
namespace {

double norm(const std::vector<double>& v) {
  return std::sqrt(std::inner_product(v.begin(), v.end(), v.begin(), 0.0));
}

/// The map I - 2 v vᵀ on the last entries of a column.
class Reflection {
 public:
  /// Becomes the reflection that clears column `k` below the diagonal, if that needs one.
  bool aim_at(MatrixView columns, std::size_t k) {
    top_ = k;
    v_.assign(columns.row(k) + k, columns.row(k + 1));
    const double length = norm(v_);
    if (length < kNegligible) return false;
    v_[0] += v_[0] >= 0.0 ? length : -length;
    const double scale = norm(v_);
    for (double& component : v_) component /= scale;
    return true;
  }

  /// Reflects the columns from `first` on.
  void apply(MatrixView columns, std::size_t first) const {
    // A sum is taken in order, so only working on several at once keeps the processor busy.
    constexpr std::size_t kTogether = 4;
    for (; first + kTogether <= columns.rows(); first += kTogether) {
      reflect<kTogether>(columns, first);
    }
    for (; first < columns.rows(); ++first) reflect<1>(columns, first);
  }

 private:
  template <std::size_t kCount>
  void reflect(MatrixView columns, std::size_t first) const {
    std::array<double, kCount> along_v{};
    for (std::size_t i = 0; i < v_.size(); ++i) {
      for (std::size_t j = 0; j < kCount; ++j) along_v[j] += v_[i] * columns(first + j, top_ + i);
    }
    for (std::size_t j = 0; j < kCount; ++j) {
      double* const column = columns.row(first + j) + top_;
      for (std::size_t i = 0; i < v_.size(); ++i) column[i] -= 2.0 * v_[i] * along_v[j];
    }
  }

  std::size_t top_ = 0;
  std::vector<double> v_;
};

}  // namespace

void triangularize(MatrixView a_transposed, MatrixView b_transposed) {
  Reflection reflection;
  vossel_float::with_kernels([&](auto) {
    for (std::size_t k = 0; k < std::min(a_transposed.rows(), a_transposed.cols()); ++k) {
      if (reflection.aim_at(a_transposed, k)) {
        reflection.apply(a_transposed, k);
        reflection.apply(b_transposed, 0);
      }
      std::fill(a_transposed.row(k) + k + 1, a_transposed.row(k + 1), 0.0);
    }
  });
}

}  // namespace tamsket::linalg
