/// The random-projection tree: each node halves its points along a random direction. The directions
/// are drawn in pre-order, so a seed reproduces the tree.
#pragma once

#include <cstdint>
#include <vector>

#include "projection/random_projection.h"
#include "random/generator.h"
#include "spatial/spatial_tree.h"

namespace tamsket {

struct RPNode : SpatialNode {
  /// Empty in a leaf.
  ProjectionDirection direction{};
  /// The median projection, or 0 in a leaf.
  double split = 0;
};

template <class T>
struct RPTree : PointSet<T> {
  std::vector<RPNode> nodes{};
  ProjectionType projection_type{};
  /// As the build left it. No search draws from it.
  Generator rng{};

  /// Requires that no point projects to NaN.
  static RPTree build(Points<T> points, const BuildOptions& options, ProjectionType projection_type,
                      std::uint64_t seed);

  /// The near child's bound is 0. The far child's estimated bound is the squared distance to the
  /// splitting plane, whatever the metric.
  TraversalPlan<T> plan_traversal(const RPNode& node, const Query<T>& query) const;
};

}  // namespace tamsket
