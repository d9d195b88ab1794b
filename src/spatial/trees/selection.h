/// How every tree halves a node: it finds the median of the points' keys, and then swaps just those
/// points that are on the wrong side. Neither step branches on a key, because wrongly predicted
/// branches would be most of the cost of a build.
#pragma once

#include <concepts>
#include <cstddef>
#include <memory>
#include <span>

namespace tamsket {

template <std::floating_point Key>
class MedianSplitter {
 public:
  explicit MedianSplitter(std::size_t capacity);

  /// Where to write the keys of the `count` items that are to be split next.
  std::span<Key> keys(std::size_t count) { return {keys_.get(), count}; }

  /// Has `swap(i, j)` rearrange `count` items, so that the one at `count / 2` has the median key,
  /// with no greater key before it and no smaller one after. Returns the median. Requires at least
  /// one item, and that no key is NaN.
  template <class Swap>
  Key split(std::size_t count, Swap swap) {
    const std::size_t half = count / 2;
    const std::size_t median = bring_median_to_middle(count);
    swap(median, half);
    const std::size_t pairs = list_misplaced(count);
    for (std::size_t i = 0; i < pairs; ++i) swap(misplaced_[i], misplaced_[half + i]);
    return keys_[half];
  }

 private:
  /// Returns where it was.
  std::size_t bring_median_to_middle(std::size_t count);
  /// Lists the places in the lower half that have to change sides at the front of `misplaced_`, and
  /// as many in the upper half from its middle on. Returns how many that is.
  std::size_t list_misplaced(std::size_t count);

  std::unique_ptr<Key[]> keys_;
  std::unique_ptr<Key[]> shuffled_;
  std::unique_ptr<std::size_t[]> misplaced_;
};

}  // namespace tamsket
