/// What the five searchable indexes share: the points, and the order that a tree gives them.
///
/// A point has two numbers. Its *row* is its place in the caller's matrix, and is all that callers
/// see. Its *position* is its place in the tree, where every node covers a run of positions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "array/ndarray.h"
#include "spatial/common.h"
#include "spatial/ruler.h"

namespace tamsket {

struct BuildOptions {
  /// The most points in a leaf. Zero is a `ValueError`.
  std::size_t leaf_size;
  DistanceMetric metric;
};

/// An index never changes once it is built or loaded, so any number of threads may search it.
template <class T>
struct PointSet {
  using value_type = T;
  /// The *working* units, in which searches compare distances and bounds, are the reduced ones
  /// unless an index says otherwise.
  static constexpr bool kWorksInTrueDistances = false;

  /// The row of the point at each position.
  std::vector<std::size_t> indices{};
  /// The points, never a sliced view: by position if `data_is_reordered`, and otherwise by row.
  NdArray<T> data = NdArray<T>::zeros(Shape::d2(0, 0));
  std::size_t n_points = 0;
  std::size_t dim = 0;
  std::size_t leaf_size = 0;
  DistanceMetric metric = DistanceMetric::Euclidean;
  bool data_is_reordered = false;
  /// The inverse of `indices`: empty until `select_rows` first needs it.
  mutable std::vector<std::size_t> positions{};

  /// The start of every build: each point at the position of its row. Requires a 2-D `data`.
  ///
  /// The set goes on reading memory that `data` does not own, and leaves it as it is. Only a sliced
  /// view is copied, and any matrix under Cosine, whose rows are then scaled to unit length.
  static PointSet in_row_order(NdArray<T> data, const BuildOptions& options);

  /// The points by position.
  Rows<T> points() const {
    return {data.storage().data(), data_is_reordered ? nullptr : indices.data(), dim};
  }
  const T* get_point(std::size_t position) const { return points()[position]; }

  /// A copy of the points by row.
  NdArray<double> all_rows() const;
  /// A copy of the given rows, or a `ValueError` for one that does not exist. Unlike a search, it
  /// must not run on two threads at once.
  NdArray<double> select_rows(std::span<const std::int64_t> rows) const;
};

}  // namespace tamsket
