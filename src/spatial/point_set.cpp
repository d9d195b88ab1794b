#include "spatial/point_set.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <utility>

namespace tamsket {
namespace {

/// Scales `row` to unit length, unless its length is zero.
template <class T>
void normalize(std::span<T> row) {
  T squares = 0;
  for (const T value : row) squares += value * value;
  if (squares == 0) return;
  const T length = std::sqrt(squares);
  for (T& value : row) value /= length;
}

}  // namespace

template <class T>
PointSet<T> PointSet<T>::in_row_order(Points<T>& points, const BuildOptions& options) {
  check_value(options.leaf_size > 0, "leaf_size must be at least 1");
  const NdArray<T>& matrix = points.array_;
  require(matrix.ndim() == 2, "Expected 2D array (n_points, dim)");
  const std::size_t n_points = matrix.dims()[0];
  const std::size_t dim = matrix.dims()[1];
  std::vector<std::size_t> indices(n_points);
  std::iota(indices.begin(), indices.end(), std::size_t{0});

  // Scaling cannot be undone exactly, so lent rows are scaled in a copy.
  const bool is_cosine = options.metric == DistanceMetric::Cosine;
  const bool copies = matrix.is_strided() || (is_cosine && (points.is_lent_ || !matrix.is_owned()));
  points.is_taken_ = !copies;
  NdArray<T> data = copies ? matrix.to_contiguous() : std::move(points.array_);
  if (is_cosine) {
    const std::span<T> elements = data.as_mutable_slice();
    for (std::size_t row = 0; row < n_points; ++row) normalize(elements.subspan(row * dim, dim));
  }
  const bool is_owned = data.is_owned();
  return {.indices = std::move(indices),
          .data = std::move(data),
          .n_points = n_points,
          .dim = dim,
          .leaf_size = options.leaf_size,
          .metric = options.metric,
          .data_is_reordered = is_owned};
}

template <class T>
void PointSet<T>::give_back(Points<T>& points) {
  if (!points.is_lent_ || !points.is_taken_) return;
  if (data_is_reordered) {
    T* const rows = data.as_mutable_slice().data();
    for (std::size_t position = 0; position < n_points; ++position) {
      // Each swap sends one row home, so this takes no more swaps than there are rows.
      while (indices[position] != position) {
        const std::size_t row = indices[position];
        std::swap_ranges(rows + position * dim, rows + (position + 1) * dim, rows + row * dim);
        std::swap(indices[position], indices[row]);
      }
    }
  }
  points.array_ = std::move(data);
}

template <class T>
NdArray<double> PointSet<T>::all_rows() const {
  auto matrix = NdArray<double>::uninitialized(Shape::d2(n_points, dim));
  double* const out = matrix.as_mutable_slice().data();
  for (std::size_t position = 0; position < n_points; ++position) {
    std::copy_n(get_point(position), dim, out + indices[position] * dim);
  }
  return matrix;
}

template <class T>
NdArray<double> PointSet<T>::select_rows(std::span<const std::int64_t> rows) const {
  for (const std::int64_t row : rows) {
    check_value(static_cast<std::size_t>(row) < n_points,
                "Index {} out of bounds for tree with {} points", row, n_points);
  }
  if (data_is_reordered && positions.empty()) {
    positions.resize(n_points);
    for (std::size_t position = 0; position < n_points; ++position) {
      positions[indices[position]] = position;
    }
  }
  const Rows<T> by_row{data.storage().data(), data_is_reordered ? positions.data() : nullptr, dim};
  auto matrix = NdArray<double>::uninitialized(Shape::d2(rows.size(), dim));
  double* out = matrix.as_mutable_slice().data();
  for (const std::int64_t row : rows) out = std::copy_n(by_row[row], dim, out);
  return matrix;
}

template struct PointSet<double>;
template struct PointSet<float>;

}  // namespace tamsket
