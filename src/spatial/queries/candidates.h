#pragma once

#include <cmath>
#include <cstddef>
#include <functional>
#include <limits>
#include <span>

#include "spatial/queries/heap.h"
#include "spatial/spatial_tree.h"

namespace tamsket {

/// A distance as the key, and a row as the number.
template <class T>
using Neighbor = HeapEntry<T>;

/// The nearest points of `Tree` that a search has met so far.
template <SpatialTree Tree, class Store = Heap<typename Tree::value_type, std::greater<>>>
class CandidateHeap {
 public:
  using T = typename Tree::value_type;

  /// Requires a positive `capacity`. Memory is taken as candidates arrive.
  CandidateHeap(const Tree& tree, std::size_t capacity)
      : tree_(tree), points_(tree.points()), capacity_(capacity) {}

  void clear() {
    heap_.clear();
    reduced_limit_ = kInfinity;
    holds_nan_ = false;
  }

  const Store& store() const { return heap_; }
  std::size_t size() const { return heap_.size(); }
  bool is_full() const { return size() == capacity_; }
  /// The greatest distance held, in working units. Requires a candidate.
  T worst() const { return heap_.top_key(); }
  /// Whether it has ever refused a point that was no farther than the worst candidate.
  bool has_refused_tie() const { return has_refused_tie_; }

  /// Offers the points of a leaf in order, and tells whether any was taken. Once the heap is full,
  /// a point has to be strictly nearer than the worst candidate, which it then replaces.
  bool offer(const Query<T>& query, PositionRange leaf) {
    bool changed = false;
    query.ruler.scan(query.point, points_, leaf.start, leaf.end, reduced_limit_,
                     [&](std::size_t position, T reduced) {
                       const T distance = working_from_reduced(tree_, reduced);
                       if (!is_full()) {
                         holds_nan_ |= std::isnan(distance);
                       } else if (distance < worst()) {
                         heap_.pop();
                       } else {
                         has_refused_tie_ |= !(distance > worst());
                         return;
                       }
                       heap_.push({distance, position});
                       if (is_full() && !holds_nan_) reduced_limit_ = reduced_limit(tree_, worst());
                       changed = true;
                     });
    return changed;
  }

  // Both of these end the search, and give rows and reported distances that last until `clear`.

  std::span<Neighbor<T>> into_sorted() { return report(heap_.into_sorted()); }
  std::span<Neighbor<T>> into_unsorted() { return report(heap_.entries()); }

 private:
  static constexpr T kInfinity = std::numeric_limits<T>::infinity();

  /// Until now the numbers were positions, which spared the look-up for those that did not last.
  std::span<Neighbor<T>> report(std::span<Neighbor<T>> held) const {
    for (auto& [distance, number] : held) {
      distance = reported_from_working(tree_, distance);
      number = tree_.indices[number];
    }
    return held;
  }

  const Tree& tree_;
  Rows<T> points_;
  std::size_t capacity_;
  Store heap_;
  /// The scan leaves out the points beyond this, which holds only while `worst` cannot grow. It can
  /// once a NaN in the heap hides the candidates below it.
  T reduced_limit_ = kInfinity;
  bool holds_nan_ = false;
  bool has_refused_tie_ = false;
};

}  // namespace tamsket
