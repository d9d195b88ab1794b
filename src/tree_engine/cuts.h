/// The places at which a node's sorted samples can be divided in two. A cut is named by `n_left`,
/// the number of samples before it, and falls only between different keys.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "tree_engine/key_sorter.h"

namespace tamsket {

struct Cut {
  std::size_t n_left;
  /// The node's impurity less the impurities of the two sides, each weighted by its share.
  double gain;
};

/// The values of `n_left` from `first` to `last`, both included.
struct CutRange {
  std::size_t first;
  std::size_t last;
};

inline CutRange cuts_leaving(std::size_t min_samples_leaf, std::size_t n) {
  const std::size_t margin = std::max<std::size_t>(min_samples_leaf, 1);
  return {margin, n - std::min(n, margin)};
}

inline bool keys_differ_at(std::span<const Keyed> sorted, std::size_t n_left) {
  return sorted[n_left - 1].key != sorted[n_left].key;
}

/// Roughly what it costs to find and score one cut alone, in positions swept.
inline constexpr std::size_t kCostOfCut = 8;

/// Whether the keys take so few values that it pays to score only the cuts between them, at
/// `cost_of_cut` each, rather than to sweep all positions at a cost of 1.
inline bool has_few_cuts(std::span<const Keyed> sorted, std::size_t cost_of_cut) {
  return (sorted.back().key - sorted.front().key) * cost_of_cut < sorted.size();
}

/// Calls `visit(n_left)` for each cut in `range`, ascending.
template <class Visit>
void for_each_cut(std::span<const Keyed> sorted, CutRange range, Visit visit) {
  for (std::size_t n_left = range.first; n_left <= range.last; ++n_left) {
    n_left =
        std::ranges::upper_bound(sorted.subspan(n_left), sorted[n_left - 1].key, {}, &Keyed::key) -
        sorted.begin();
    if (n_left <= range.last) visit(n_left);
  }
}

/// Counts and sizes are below 2^31, and signed integers convert faster.
inline double as_double(std::size_t count) { return static_cast<std::int32_t>(count); }

}  // namespace tamsket
