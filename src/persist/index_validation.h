/// `validate(index)` for each of the six indexes: what its searches take for granted.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

#include "persist/validation.h"
#include "spatial/trees/agg_tree.h"
#include "spatial/trees/ball_tree.h"
#include "spatial/trees/brute_force.h"
#include "spatial/trees/kd_tree.h"
#include "spatial/trees/rp_tree.h"
#include "spatial/trees/vp_tree.h"
#include "support/checked_size.h"

namespace tamsket::persist {

inline constexpr std::string_view kChildRule =
    "`left` and `right` must link the `nodes` into one binary tree, in pre-order";

/// The lists of coordinates that each node of a tree has.
struct Boxes {
  static constexpr std::size_t kLists = 2;
  static constexpr std::string_view kRule = "`bbox_min` and `bbox_max` must have `dim` values";
};
struct Centers {
  static constexpr std::size_t kLists = 1;
  static constexpr std::string_view kRule = "`center` must have `dim` values";
};

void check_permutation(std::span<const std::size_t> indices, std::size_t n_points);
void check_direction(const RPNode& node, std::size_t dim);

template <class T>
void check_points(const PointSet<T>& set) {
  check_state(set.data.dims() == Dims{set.n_points, set.dim},
              "`data` must have the shape [`n_points`, `dim`]");
  check_permutation(set.indices, set.n_points);
}

template <class Geometry, class Tree>
void check_pool(const Tree& tree, std::size_t pool_size) {
  check_state(try_multiply(tree.nodes.size() * Geometry::kLists, tree.dim) == pool_size,
              Geometry::kRule);
}

/// Follows the links of a tree in the order in which a build makes them.
///
/// `saved_range(node, positions)` is the range that a node over those positions must show.
template <class Node, class SavedRange>
class LinkCheck {
 public:
  LinkCheck(const std::vector<Node>& nodes, SavedRange saved_range)
      : nodes_(nodes), saved_range_(saved_range) {}

  void check_tree(std::size_t n_points) {
    check_state(!nodes_.empty(), "`nodes` must hold a root");
    // Every build halves its ranges. Searches recurse, and count on that.
    const auto max_depth = static_cast<int>(std::bit_width(std::max<std::size_t>(n_points, 1) - 1));
    check_subtree(kRoot, {0, n_points}, max_depth);
    check_state(next_ == nodes_.size(), kChildRule);
  }

 private:
  const Node& expect_next(std::size_t number) const {
    check_state(number == next_ && number < nodes_.size(), kChildRule);
    return nodes_[number];
  }

  void check_subtree(std::size_t number, PositionRange positions, int levels_left) {
    constexpr std::string_view kRangeRule =
        "`start` and `end` of the `nodes` must share out the `n_points` points";
    const Node& node = expect_next(number);
    ++next_;
    const PositionRange saved = saved_range_(node, positions);
    check_state(node.start == saved.start && node.end == saved.end, kRangeRule);
    if (node.is_leaf()) return check_state(node.right == kNoChild, kChildRule);

    const std::size_t left_size = expect_next(node.left).size();
    check_state(left_size > 0 && left_size < positions.size(), kRangeRule);
    check_state(levels_left > 0, "`nodes` must nest no deeper than halving `n_points` can");
    const std::size_t middle = positions.start + left_size;
    check_subtree(node.left, {positions.start, middle}, levels_left - 1);
    check_subtree(node.right, {middle, positions.end}, levels_left - 1);
  }

  const std::vector<Node>& nodes_;
  SavedRange saved_range_;
  std::size_t next_ = kRoot;
};

template <class Tree>
void check_points_and_links(const Tree& tree) {
  check_points(tree);
  const auto as_they_are = [](const SpatialNode&, PositionRange positions) { return positions; };
  LinkCheck(tree.nodes, as_they_are).check_tree(tree.n_points);
}

template <class T>
void validate(const BruteForce<T>& index) {
  check_points(index);
  check_state(index.nodes.size() == 1 && index.nodes[kRoot].start == 0 &&
                  index.nodes[kRoot].end == index.n_points,
              "`nodes` must be one node with `start` 0 and `end` `n_points`");
}

template <class T>
void validate(const KDTree<T>& tree) {
  check_points_and_links(tree);
  check_pool<Boxes>(tree, tree.boxes.size());
  for (const KDNode<T>& node : tree.nodes) {
    // A leaf has axis 0 even if there is no such axis.
    check_state(node.axis < tree.dim || (node.axis == 0 && node.is_leaf()),
                "`axis` must be below `dim`");
  }
}

template <class T>
void validate(const BallTree<T>& tree) {
  check_points_and_links(tree);
  check_pool<Centers>(tree, tree.centers.size());
}

template <class T>
void validate(const VPTree<T>& tree) {
  check_points_and_links(tree);
  check_pool<Centers>(tree, tree.centers.size());
}

template <class T>
void validate(const RPTree<T>& tree) {
  check_points_and_links(tree);
  for (const RPNode& node : tree.nodes) check_direction(node, tree.dim);
}

template <class T>
void validate(const AggTree<T>& tree) {
  check_permutation(tree.indices, tree.n_points);
  std::size_t live_rows = 0;
  const auto rows_if_live = [&](const AggNode<T>& node, PositionRange positions) {
    if (!tree.is_live_leaf(node)) return positions;
    live_rows += positions.size();
    return PositionRange{live_rows - positions.size(), live_rows};
  };
  LinkCheck(tree.nodes, rows_if_live).check_tree(tree.n_points);
  check_state(tree.data.dims() == Dims{live_rows, tree.dim},
              "`data` must have the rows of the live leaves, and `dim` columns");
  check_pool<Centers>(tree, tree.centers.size());
}

}  // namespace tamsket::persist
