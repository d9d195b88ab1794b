/// The ball tree: each node halves its points along the line through two that lie far apart, and
/// keeps the smallest ball around their centroid that holds them.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "spatial/spatial_tree.h"

namespace tamsket {

template <class T>
struct BallNode : SpatialNode {
  /// A reported distance; in float64, a hair more than the greatest.
  T radius = 0;
};

template <class T>
struct BallTree : PointSet<T> {
  std::vector<BallNode<T>> nodes{};
  /// The `center` of each node in turn.
  std::vector<T> centers{};

  /// Requires that no coordinate is NaN, unless the points fit in one leaf.
  static BallTree build(Points<T> points, const BuildOptions& options);

  std::span<const T> center(std::size_t node) const {
    return {centers.data() + node * this->dim, this->dim};
  }

  TraversalPlan<T> plan_traversal(const BallNode<T>& node, const Query<T>& query) const {
    const T to_left = query.ruler.reduced_distance(query.point, center(node.left).data());
    const T to_right = query.ruler.reduced_distance(query.point, center(node.right).data());
    return order_branches(to_left <= to_right, branch(node.left, to_left, query.bounds),
                          branch(node.right, to_right, query.bounds));
  }

 private:
  /// The triangle inequality holds for true distances alone, so the bound is taken in those.
  Branch<T> branch(std::size_t child, T reduced_to_center, Bounds bounds) const {
    const DistanceMetric metric = this->metric;
    const T gap =
        distance_to_ball(true_distance(metric, reduced_to_center),
                         true_from_reported(metric, nodes[child].radius), this->dim, bounds);
    return {child, reduced_from_true(metric, gap)};
  }
};

}  // namespace tamsket
