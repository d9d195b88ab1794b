/// The exact k-nearest-neighbour search.
#pragma once

#include <algorithm>
#include <cstddef>
#include <span>
#include <vector>

#include "spatial/queries/batch.h"
#include "spatial/queries/candidates.h"
#include "spatial/queries/sorted_list.h"
#include "spatial/spatial_tree.h"

namespace tamsket {

/// A small `k` is searched with a sorted list, in whichever order is fastest. If that meets a tie,
/// the heap and the index's own order have to decide it, and the search is made again with those.
template <Branching Tree>
class KnnQuery {
 public:
  using T = typename Tree::value_type;

  KnnQuery(const Tree& tree, std::size_t k)
      : tree_(tree),
        is_short_(k <= SortedList<T>::kMaxSize),
        query_{{tree.metric, tree.dim}, Bounds::Certain},
        list_(tree, k),
        heap_(tree, k) {}

  std::span<const Neighbor<T>> operator()(const T* point) {
    query_.point = point;
    // Points that tied for one query are likely to tie for the next, so the list is then given up.
    if (is_short_ && !has_met_tie()) {
      search(list_, Order::Any,
             [&](T bound) { return !(bound > list_.worst()) && !has_met_tie(); });
      if (!has_met_tie()) return list_.into_sorted();
    }
    search(heap_, Order::Fixed, [&](T bound) { return may_hold_nearer(bound, heap_.worst()); });
    return heap_.into_sorted();
  }

 private:
  /// Without a tie or a NaN there is only one answer, however it was found.
  bool has_met_tie() const { return list_.store().has_met_tie() || list_.has_refused_tie(); }

  /// Passing over a bound equal to `worst` keeps the search among duplicates short. But Chebyshev
  /// ignores a point's NaN coordinates, which can bring it nearer than the box around it.
  bool may_hold_nearer(T bound, T worst) const {
    return tree_.metric == DistanceMetric::Chebyshev && worst > 0 ? bound <= worst : bound < worst;
  }

  /// Once there are enough candidates, it enters only the children whose bound `is_promising`.
  void search(auto& candidates, Order order, auto is_promising) {
    candidates.clear();
    query_.order = order;
    walk_depth_first(
        tree_, kRoot, query_,
        [&candidates, is_promising](Branch<T> child) {
          return !candidates.is_full() || is_promising(child.bound);
        },
        [&](PositionRange leaf) { candidates.offer(query_, leaf); });
  }

  const Tree& tree_;
  bool is_short_;
  Query<T> query_;
  CandidateHeap<Tree, SortedList<T>> list_;
  CandidateHeap<Tree> heap_;
};

/// The same for an index that is one leaf. It shows each block of points to a whole chunk of
/// queries while that block is in the cache.
template <SpatialTree Tree>
class BlockedKnnQuery {
 public:
  using T = typename Tree::value_type;

  BlockedKnnQuery(const Tree& tree, std::size_t k) : tree_(tree), k_(k) {}

  template <class Keep>
  void answer_together(const Rows<T>& queries, Chunk chunk, const Keep& keep) const {
    Query<T> query{{tree_.metric, tree_.dim}, Bounds::Certain};
    std::vector<CandidateHeap<Tree>> heaps(chunk.end - chunk.begin, {tree_, k_});
    for (std::size_t start = 0; start < tree_.n_points; start += kBlockPoints) {
      const PositionRange block{start, std::min(start + kBlockPoints, tree_.n_points)};
      for (std::size_t i = 0; i < heaps.size(); ++i) {
        query.point = queries[chunk.begin + i];
        heaps[i].offer(query, block);
      }
    }
    for (std::size_t i = 0; i < heaps.size(); ++i) keep(chunk.begin + i, heaps[i].into_sorted());
  }

 private:
  static constexpr std::size_t kBlockPoints = DistanceLoops<T>::kMaxRows;

  const Tree& tree_;
  std::size_t k_;
};

/// The `k` points nearest to each query, or all if there are fewer, nearest first.
template <SpatialTree Tree>
Neighbors query_knn_batch(const Tree& tree, const NdArray<typename Tree::value_type>& queries,
                          std::size_t k) {
  const QueryBatch batch(queries, tree);
  const std::size_t width = std::min(k, tree.n_points);
  if constexpr (Branching<Tree>) {
    return batch.table(KnnQuery(tree, k), width);
  } else {
    return batch.table(BlockedKnnQuery(tree, k), width);
  }
}

}  // namespace tamsket
