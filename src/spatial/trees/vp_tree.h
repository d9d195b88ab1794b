/// The vantage-point tree: each node picks one of its points and halves the others by their
/// distance from it. It also keeps a ball around their centroid, which is what searches prune by.
///
/// Alone among the indexes it works in true distances and reports them: under Cosine, chords.
#pragma once

#include <cstddef>
#include <span>
#include <variant>
#include <vector>

#include "spatial/spatial_tree.h"

namespace tamsket {

/// The first point of the node. Only this selection builds the same tree every time.
struct FirstVantage {};

struct RandomVantage {};

/// Of `sample_size` random points, the one farthest from the others in the mean square.
struct VarianceVantage {
  std::size_t sample_size = 0;
};

using VantagePointSelection = std::variant<FirstVantage, RandomVantage, VarianceVantage>;

template <class T>
struct VPNode : SpatialNode {
  /// The median distance from the vantage point, or 0 in a leaf. The left child holds the vantage
  /// point and the points inside this radius.
  T radius = 0;
  /// The greatest distance from the node's `center` to one of its points.
  T bounding_radius = 0;
};

template <class T>
struct VPTree : PointSet<T> {
  static constexpr bool kWorksInTrueDistances = true;

  std::vector<VPNode<T>> nodes{};
  /// The `center` of each node in turn.
  std::vector<T> centers{};
  VantagePointSelection selection_method{};

  static VPTree build(Points<T> points, const BuildOptions& options,
                      VantagePointSelection selection_method);

  std::span<const T> center(std::size_t node) const {
    return {centers.data() + node * this->dim, this->dim};
  }

  TraversalPlan<T> plan_traversal(const VPNode<T>& node, const Query<T>& query) const {
    const T to_left = distance(query, center(node.left).data());
    const T to_right = distance(query, center(node.right).data());
    // The centres are the better guide, but callers see the order of the vantage point. The point
    // at the start stands for that one, though a random left child may have put its own there.
    const bool left_is_near = query.order == Order::Any
                                  ? to_left < to_right
                                  : distance(query, this->get_point(node.start)) < node.radius;
    return order_branches(left_is_near, branch(node.left, to_left, query.bounds),
                          branch(node.right, to_right, query.bounds));
  }

 private:
  T distance(const Query<T>& query, const T* point) const {
    return true_distance(this->metric, query.ruler.reduced_distance(query.point, point));
  }

  Branch<T> branch(std::size_t child, T to_center, Bounds bounds) const {
    return {child, distance_to_ball(to_center, nodes[child].bounding_radius, this->dim, bounds)};
  }
};

}  // namespace tamsket
