/// The search for all points within a radius.
#pragma once

#include <cmath>
#include <cstddef>
#include <span>
#include <vector>

#include "spatial/queries/batch.h"
#include "spatial/spatial_tree.h"

namespace tamsket {

template <SpatialTree Tree>
class RadiusQuery {
 public:
  using T = typename Tree::value_type;

  RadiusQuery(const Tree& tree, T radius)
      : tree_(tree),
        query_{{tree.metric, tree.dim}, Bounds::Certain},
        works_in_squares_(tree.metric == DistanceMetric::Euclidean && !Tree::kWorksInTrueDistances),
        threshold_(works_in_squares_ && radius > 0 ? radius * radius : radius) {}

  std::span<const Neighbor<T>> operator()(const T* point) {
    query_.point = point;
    found_.clear();
    walk_depth_first(
        tree_, kRoot, query_, [&](Branch<T> child) { return child.bound <= threshold_; },
        [&](PositionRange leaf) { collect(leaf); });
    return found_;
  }

 private:
  void collect(PositionRange leaf) {
    query_.ruler.scan(query_.point, tree_.points(), leaf.start, leaf.end,
                      reduced_limit(tree_, threshold_), [&](std::size_t position, T reduced) {
                        const T distance = working_from_reduced(tree_, reduced);
                        if (!(distance <= threshold_)) return;
                        found_.push_back({works_in_squares_ ? std::sqrt(distance) : distance,
                                          tree_.indices[position]});
                      });
  }

  const Tree& tree_;
  Query<T> query_;
  bool works_in_squares_;
  T threshold_;
  std::vector<Neighbor<T>> found_;
};

/// The points no farther than `radius` from each query, in the order in which the search met them.
/// Under Cosine the radius and the distances are in working units, not in reported ones.
template <SpatialTree Tree>
RaggedNeighbors query_radius_batch(const Tree& tree,
                                   const NdArray<typename Tree::value_type>& queries,
                                   typename Tree::value_type radius) {
  return QueryBatch(queries, tree).ragged(RadiusQuery(tree, radius));
}

}  // namespace tamsket
