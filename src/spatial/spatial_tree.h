/// What a search needs of an index.
///
/// An index is a plain struct. A build fills it, and so may a reader of saved states: a search
/// trusts its structure (sizes, ranges, links, a depth that halving allows) but none of its
/// floating-point values, and nothing has to be derived before the first search.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "spatial/common.h"
#include "spatial/point_set.h"
#include "spatial/ruler.h"

namespace tamsket {

/// Nodes lie in one vector, in pre-order, and refer to each other by their place in it.
inline constexpr std::size_t kRoot = 0;
inline constexpr std::size_t kNoChild = std::numeric_limits<std::size_t>::max();

/// The positions from `start` up to `end`.
struct PositionRange {
  std::size_t start = 0;
  std::size_t end = 0;

  std::size_t size() const { return end - start; }
};

/// A node has two children, which share out its range, or none.
struct SpatialNode : PositionRange {
  std::size_t left = kNoChild;
  std::size_t right = kNoChild;

  bool is_leaf() const { return left == kNoChild; }
};

/// A child, with a lower bound of the distance from the query to its points, in working units.
template <class T>
struct Branch {
  std::size_t node;
  T bound;
};

/// The children of a node in the order in which to visit them.
template <class T>
struct TraversalPlan {
  Branch<T> near;
  Branch<T> far;
};

template <class T>
TraversalPlan<T> order_branches(bool left_is_near, Branch<T> left, Branch<T> right) {
  return left_is_near ? TraversalPlan<T>{left, right} : TraversalPlan<T>{right, left};
}

enum class Bounds : std::uint8_t {
  /// As the geometry gives them. They steer the searches that are approximate anyway.
  Estimated,
  /// Never above the computed distance of any point of the child, whatever the rounding.
  Certain,
};

enum class Order : std::uint8_t {
  /// The index's own, which shows in radius results, in the last bits of densities and among ties.
  Fixed,
  /// Whichever finds near points soonest, for work whose outcome does not depend on it.
  Any,
};

/// The point that a search is about, and how it measures.
template <class T>
struct Query {
  Ruler<T> ruler;
  Bounds bounds;
  Order order = Order::Fixed;
  const T* point = nullptr;
};

/// More than the relative error that a few sums of `dim` terms can gather between them.
template <class T>
T rounding_allowance(std::size_t dim) {
  return 4 * static_cast<T>(dim + 4) * std::numeric_limits<T>::epsilon();
}

/// How far the query is from a ball of `dim` coordinates, given its true distance from the centre.
template <class T>
T distance_to_ball(T to_center, T radius, std::size_t dim, Bounds bounds) {
  if (bounds == Bounds::Certain) to_center *= 1 - rounding_allowance<T>(dim);
  return positive_part(to_center - radius);
}

/// An index with inner nodes: all but the brute-force one.
template <class Tree>
concept Branching = requires(const Tree& tree, const Query<typename Tree::value_type>& query) {
  { tree.nodes[kRoot] } -> std::convertible_to<const SpatialNode&>;
  {
    tree.plan_traversal(tree.nodes[kRoot], query)
  } -> std::same_as<TraversalPlan<typename Tree::value_type>>;
};

template <class Tree>
concept SpatialTree =
    std::derived_from<Tree, PointSet<typename Tree::value_type>> && requires(const Tree& tree) {
      { tree.nodes[kRoot] } -> std::convertible_to<const PositionRange&>;
    };

template <SpatialTree Tree, class T>
T working_from_reduced(const Tree& tree, T reduced) {
  return Tree::kWorksInTrueDistances ? true_distance(tree.metric, reduced) : reduced;
}

template <SpatialTree Tree, class T>
T reported_from_working(const Tree& tree, T working) {
  return Tree::kWorksInTrueDistances ? working : reported_distance(tree.metric, working);
}

/// No point within `working` of a query is at a greater reduced distance than this.
template <SpatialTree Tree, class T>
T reduced_limit(const Tree& tree, T working) {
  if (!Tree::kWorksInTrueDistances) return working;
  // Neighbouring squares share a root, and the square of a tiny root underflows.
  return reduced_from_true(tree.metric, working) * (1 + rounding_allowance<T>(0)) +
         std::numeric_limits<T>::min();
}

/// The depth-first walk of the exact searches and of the density: nearer child first, into every
/// child of which `is_wanted(branch)` holds when its turn comes, calling `visit_leaf(range)`.
template <SpatialTree Tree, class IsWanted, class VisitLeaf>
void walk_depth_first(const Tree& tree, std::size_t from,
                      const Query<typename Tree::value_type>& query, const IsWanted& is_wanted,
                      const VisitLeaf& visit_leaf) {
  const auto& node = tree.nodes[from];
  if constexpr (Branching<Tree>) {
    if (!node.is_leaf()) {
      const auto [near, far] = tree.plan_traversal(node, query);
      if (is_wanted(near)) walk_depth_first(tree, near.node, query, is_wanted, visit_leaf);
      if (is_wanted(far)) walk_depth_first(tree, far.node, query, is_wanted, visit_leaf);
      return;
    }
  }
  visit_leaf(node);
}

}  // namespace tamsket
