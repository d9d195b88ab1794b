/// The steps from which the trees are built.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>
#include <span>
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

/// Measures and rearranges the points of a set that is still in row order. Only `indices` changes.
template <class T>
class Builder {
 public:
  explicit Builder(PointSet<T>& set)
      : set_(set), points_(set.points()), ruler_(set.metric, set.dim), keyed_(set.n_points) {}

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

  /// Arranges the points so that the one in the middle has the median of `key_of(point)`, with no
  /// greater key before it and no smaller one after. Returns that median. Requires two or more
  /// points, and that no key is NaN.
  template <class KeyOf>
  double split_at_median(PositionRange range, KeyOf key_of) {
    const std::span<KeyedRow> keyed = scratch(range.size());
    const std::size_t* rows = set_.indices.data() + range.start;
    bool has_nan = false;
    for (std::size_t i = 0; i < keyed.size(); ++i) {
      keyed[i] = {key_of(points_.matrix + rows[i] * points_.dim), rows[i]};
      has_nan |= std::isnan(keyed[i].key);
    }
    require(!has_nan, "cannot split the points: a coordinate or projection is NaN");
    select_nth(keyed, keyed.size() / 2);
    arrange(range.start, keyed);
    return keyed[keyed.size() / 2].key;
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

  /// Room for `count` keys, shared with the splits above.
  std::span<KeyedRow> scratch(std::size_t count) { return std::span(keyed_).first(count); }

  /// Puts the rows of `keyed` at the positions from `start` on.
  void arrange(std::size_t start, std::span<const KeyedRow> keyed) {
    for (const KeyedRow& item : keyed) set_.indices[start++] = item.row;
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

  PointSet<T>& set_;
  Rows<T> points_;
  Ruler<T> ruler_;
  std::vector<KeyedRow> keyed_;
  std::vector<T> direction_;
};

/// Where `Builder::split_at_median` leaves the median, which opens the right child.
inline std::size_t middle(PositionRange range) { return range.start + range.size() / 2; }

/// The frame of a build, for a `tree` whose points are in row order: lets `make_node(tree, builder,
/// node)` make each of its nodes as `build_recursive` describes, and stores the points for
/// searching.
template <class Tree, class MakeNode>
void grow(Tree& tree, const BuildOptions& options, MakeNode make_node) {
  tree.nodes.reserve(count_nodes(tree.n_points, tree.leaf_size));
  {
    // The builder's scratch space goes before the points are copied.
    Builder<typename Tree::value_type> builder(tree);
    build_recursive(tree.nodes, {0, tree.n_points},
                    [&](auto& node) { return make_node(tree, builder, node); });
  }
  tree.reorder_data(options);
}

/// Makes room in `pool` for `per_node` values for each node that `set` is going to have.
template <class T>
void reserve_pool(std::vector<T>& pool, const PointSet<T>& set, std::size_t per_node) {
  pool.reserve(checked_multiply(count_nodes(set.n_points, set.leaf_size), per_node));
}

}  // namespace tamsket
