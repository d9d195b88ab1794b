/// The steps from which the trees are built.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "spatial/point_set.h"
#include "spatial/ruler.h"
#include "spatial/spatial_tree.h"
#include "spatial/trees/selection.h"
#include "support/checked_size.h"
#include "support/error.h"

namespace tamsket {

/// Appends the subtree over `range` to `nodes`, in pre-order, and returns the number of its root.
///
/// `make_node(node)` completes a node whose range is set. To split the node, it arranges its points
/// and returns the position at which the right child starts.
template <class Node, class MakeNode>
std::size_t build_recursive(std::vector<Node>& nodes, PositionRange range,
                            const MakeNode& make_node) {
  const std::size_t number = nodes.size();
  static_cast<PositionRange&>(nodes.emplace_back()) = range;
  if (const std::optional<std::size_t> mid = make_node(nodes.back())) {
    const std::size_t left = build_recursive(nodes, {range.start, *mid}, make_node);
    const std::size_t right = build_recursive(nodes, {*mid, range.end}, make_node);
    nodes[number].left = left;
    nodes[number].right = right;
  }
  return number;
}

/// The number of nodes in a tree that halves its points until at most `leaf_size` are left.
inline std::size_t count_nodes(std::size_t n_points, std::size_t leaf_size) {
  std::size_t parts = 1;
  while (n_points / parts > leaf_size) parts *= 2;
  // The parts that hold one point more than the others may have to be halved once more.
  const std::size_t leaves = parts + (n_points / parts == leaf_size ? n_points % parts : 0);
  return 2 * leaves - 1;
}

/// Adds `count` zeros to a pool of coordinates. The view lasts until the pool next grows.
template <class T>
std::span<T> extend(std::vector<T>& pool, std::size_t count) {
  pool.resize(pool.size() + count);
  return std::span(pool).last(count);
}

/// Measures and rearranges the points of a set. Points that the set owns are moved, so that every
/// pass over a node reads one block of memory. Of shared points, only the rows in `indices` are.
template <class T, class Key = T>
class Builder {
 public:
  explicit Builder(PointSet<T>& set)
      : points_(set.points()),
        movable_(set.data_is_reordered ? set.data.as_mutable_slice().data() : nullptr),
        indices_(set.indices),
        ruler_(set.metric, set.dim),
        splitter_(set.n_points) {}

  const Rows<T>& points() const { return points_; }
  const Ruler<T>& ruler() const { return ruler_; }

  /// Sets `center`, which must be zero, to the mean of the points.
  void find_centroid(PositionRange range, std::span<T> center) const {
    for (std::size_t p = range.start; p < range.end; ++p) {
      const T* point = points_[p];
      for (std::size_t j = 0; j < center.size(); ++j) center[j] += point[j];
    }
    for (T& sum : center) sum /= static_cast<T>(range.size());
  }

  /// Calls `visit(position, reduced distance from origin)` for each point.
  template <class Visit>
  void measure_from(const T* origin, PositionRange range, Visit visit) const {
    ruler_.scan(origin, points_, range.start, range.end, visit);
  }

  /// The greatest reduced distance from `origin` to a point that is not NaN, or else 0.
  T reach_from(const T* origin, PositionRange range) const {
    T reach = 0;
    measure_from(origin, range,
                 [&](std::size_t, T distance) { reach = std::max(reach, distance); });
    return reach;
  }

  void swap_points(std::size_t a, std::size_t b) {
    std::swap(indices_[a], indices_[b]);
    if (movable_ == nullptr) return;
    const std::size_t dim = points_.dim;
    for (std::size_t j = 0; j < dim; ++j) std::swap(movable_[a * dim + j], movable_[b * dim + j]);
  }

  /// Where to write a key for each point of `range` before `split_by_keys`.
  std::span<Key> keys(PositionRange range) { return splitter_.keys(range.size()); }

  /// Arranges the points so that the one in the `middle` has the median key, with no greater key
  /// before it and no smaller one after, and returns that key. Requires that none is NaN.
  Key split_by_keys(PositionRange range) {
    return splitter_.split(range.size(), [&](std::size_t i, std::size_t j) {
      swap_points(range.start + i, range.start + j);
    });
  }

  /// The same with the keys `key_of(point)`, of which a NaN is an internal failure.
  template <class KeyOf>
  Key split_at_median(PositionRange range, KeyOf key_of) {
    bool has_nan = false;
    std::size_t position = range.start;
    for (Key& key : keys(range)) {
      key = key_of(points_[position++]);
      has_nan |= std::isnan(key);
    }
    require(!has_nan, "cannot split the points: a coordinate or projection is NaN");
    return split_by_keys(range);
  }

  /// Splits at the median along the line from the point farthest from `origin` to the point
  /// farthest from that one, comparing `convert(reduced distance)`. Requires two or more points.
  template <class Convert>
  void split_between_poles(const T* origin, PositionRange range, Convert convert) {
    const T* first = points_[furthest_from(origin, range, convert)];
    const T* second = points_[furthest_from(first, range, convert)];
    direction_.resize(points_.dim);
    for (std::size_t j = 0; j < direction_.size(); ++j) direction_[j] = second[j] - first[j];
    split_at_median(range, [&](const T* point) {
      T projection = 0;
      for (std::size_t j = 0; j < direction_.size(); ++j) projection += point[j] * direction_[j];
      return projection;
    });
  }

 private:
  /// Of several that are equally far, the last.
  template <class Convert>
  std::size_t furthest_from(const T* origin, PositionRange range, Convert convert) const {
    std::size_t furthest = range.start;
    T greatest = 0;
    measure_from(origin, range, [&](std::size_t position, T reduced) {
      const T distance = convert(reduced);
      if (distance < greatest) return;
      require(!std::isnan(distance), "cannot split the points: a distance is NaN");
      furthest = position;
      greatest = distance;
    });
    return furthest;
  }

  Rows<T> points_;
  T* movable_;
  std::span<std::size_t> indices_;
  Ruler<T> ruler_;
  MedianSplitter<Key> splitter_;
  std::vector<T> direction_;
};

/// Where a split leaves the median, which opens the right child.
inline std::size_t middle(PositionRange range) { return range.start + range.size() / 2; }

/// Gives nodes to a `tree` that has only its points, splitting by keys of type `Key`.
/// `make_node(tree, builder, node)` makes each, as `build_recursive` describes.
template <class Key, class Tree, class MakeNode>
void grow(Tree& tree, MakeNode make_node) {
  tree.nodes.reserve(count_nodes(tree.n_points, tree.leaf_size));
  Builder<typename Tree::value_type, Key> builder(tree);
  build_recursive(tree.nodes, {0, tree.n_points},
                  [&](auto& node) { return make_node(tree, builder, node); });
}

/// Makes room in `pool` for `per_node` values for each node that `set` is going to have.
template <class T>
void reserve_pool(std::vector<T>& pool, const PointSet<T>& set, std::size_t per_node) {
  pool.reserve(checked_multiply(count_nodes(set.n_points, set.leaf_size), per_node));
}

}  // namespace tamsket
