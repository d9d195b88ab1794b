/// What the five searchable indexes share: the points, and the order that a tree gives them.
///
/// A point has two numbers. Its *row* is its place in the caller's matrix, and is all that callers
/// see. Its *position* is its place in the tree, where every node covers a run of positions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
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

template <class T>
struct PointSet;

/// The points of a new index, which takes them over. They may also be lent: then the index takes
/// them only if it is built, and a build that fails leaves them as they were.
///
/// It refers to a matrix that must outlive it, so it is made as the argument of a build.
template <class T>
class Points {
 public:
  /// Points that the index may use up, even if its build fails.
  explicit Points(NdArray<T>&& given) : array_(given) {}
  /// Points that must come through a failed build unchanged.
  static Points lent(NdArray<T>& array) { return Points(array, true); }

  const NdArray<T>& array() const { return array_; }

 private:
  friend struct PointSet<T>;
  Points(NdArray<T>& array, bool is_lent) : array_(array), is_lent_(is_lent) {}

  NdArray<T>& array_;
  bool is_lent_ = false;
  /// Whether the set that holds them now has taken over their memory, so a lender needs it back.
  bool is_taken_ = false;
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

  /// Makes an `Index`, which is a `PointSet`, from `points` `in_row_order`, and lets
  /// `complete(index)` do the rest. If that fails, lent points go back to the lender in row order.
  template <class Index, class Complete>
  static Index build(Points<T> points, const BuildOptions& options, Complete complete) {
    Index index{in_row_order(points, options)};
    try {
      complete(index);
    } catch (...) {
      index.give_back(points);
      throw;
    }
    return index;
  }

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

 private:
  /// The start of every build: each point at the position of its row. Requires a 2-D matrix.
  ///
  /// The set takes the points over, and goes on reading memory that they do not own, leaving it as
  /// it is. Only a sliced view is copied, and a matrix under Cosine, whose rows are then scaled to
  /// unit length; given points that own their memory are scaled where they are.
  static PointSet in_row_order(Points<T>& points, const BuildOptions& options);

  /// Returns the points to a lender whose memory the set has taken, in row order again.
  void give_back(Points<T>& points);
};

}  // namespace tamsket
