/// The exact k-nearest-neighbour search.
#pragma once

#include <algorithm>
#include <cstddef>
#include <span>

#include "spatial/queries/batch.h"
#include "spatial/queries/candidates.h"
#include "spatial/spatial_tree.h"

namespace tamsket {

template <SpatialTree Tree>
class KnnQuery {
 public:
  using T = typename Tree::value_type;

  KnnQuery(const Tree& tree, std::size_t k)
      : tree_(tree), query_{{tree.metric, tree.dim}, Bounds::Certain}, candidates_(tree, k) {}

  std::span<const Neighbor<T>> operator()(const T* point) {
    query_.point = point;
    candidates_.clear();
    walk_depth_first(
        tree_, kRoot, query_,
        [&](Branch<T> child) {
          return !candidates_.is_full() || child.bound < candidates_.worst();
        },
        [&](PositionRange leaf) { candidates_.offer(query_, leaf); });
    return candidates_.into_sorted();
  }

 private:
  const Tree& tree_;
  Query<T> query_;
  CandidateHeap<Tree> candidates_;
};

/// The `k` points nearest to each query, or all if there are fewer, nearest first.
template <SpatialTree Tree>
Neighbors query_knn_batch(const Tree& tree, const NdArray<typename Tree::value_type>& queries,
                          std::size_t k) {
  return QueryBatch(queries, tree.dim).table(KnnQuery(tree, k), std::min(k, tree.n_points));
}

}  // namespace tamsket
