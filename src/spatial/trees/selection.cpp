#include "spatial/trees/selection.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <utility>

namespace tamsket {
namespace {

/// From this size on, a well-placed pivot saves more than a sample costs.
constexpr std::size_t kSampledSize = 256;

/// Moves the keys that pass `test` to the front, and returns their number.
template <class Key, class Test>
std::size_t partition(std::span<Key> keys, Test test) {
  std::size_t passed = 0;
  for (Key& key : keys) {
    const bool passes = test(key);
    std::swap(key, keys[passed]);
    passed += passes;
  }
  return passed;
}

template <class Key>
Key median_of_three(Key a, Key b, Key c) {
  return std::max(std::min(a, b), std::min(std::max(a, b), c));
}

std::size_t square_root(std::size_t n) {
  return static_cast<std::size_t>(std::sqrt(static_cast<double>(n)));
}

/// The key that sorting would put at place `nth`. Shuffles `keys`.
template <class Key>
Key select_nth(std::span<Key> keys, std::size_t nth);

/// A key that is likely to lie just beyond the nth, so that the greater part can be set aside.
template <class Key>
Key sample_pivot(std::span<Key> keys, std::size_t nth) {
  const std::size_t count = square_root(keys.size());
  const std::size_t stride = keys.size() / count;
  for (std::size_t i = 0; i < count; ++i) std::swap(keys[i], keys[i * stride]);

  const std::size_t expected = std::min(nth / stride, count - 1);
  const std::size_t margin = square_root(count) / 2;
  return select_nth(keys.first(count), std::clamp(count / 2, expected - std::min(expected, margin),
                                                  expected + margin));
}

template <class Key>
Key choose_pivot(std::span<Key> keys, std::size_t nth) {
  if (keys.size() >= kSampledSize) return sample_pivot(keys, nth);
  return median_of_three(keys.front(), keys[keys.size() / 2], keys.back());
}

template <class Key>
Key select_nth(std::span<Key> keys, std::size_t nth) {
  for (auto rounds_left = 4 * std::bit_width(keys.size()); rounds_left > 0; --rounds_left) {
    const Key pivot = choose_pivot(keys, nth);
    std::size_t front = partition(keys, [pivot](Key key) { return key < pivot; });
    if (front == nth) return pivot;
    if (front == 0) {
      // The pivot is the least key. Its equals go together, however many there are.
      front = partition(keys, [pivot](Key key) { return key <= pivot; });
      if (nth < front) return pivot;
    }
    if (nth < front) {
      keys = keys.first(front);
    } else {
      keys = keys.subspan(front);
      nth -= front;
    }
  }
  // Only keys that were made to defeat the pivots get here.
  std::ranges::sort(keys);
  return keys[nth];
}

}  // namespace

template <std::floating_point Key>
MedianSplitter<Key>::MedianSplitter(std::size_t capacity)
    : keys_(new Key[capacity]),
      shuffled_(new Key[capacity]),
      misplaced_(new std::size_t[capacity]) {}

template <std::floating_point Key>
std::size_t MedianSplitter<Key>::bring_median_to_middle(std::size_t count) {
  std::ranges::copy(keys(count), shuffled_.get());
  const Key median = select_nth(std::span(shuffled_.get(), count), count / 2);
  const auto place =
      static_cast<std::size_t>(std::find(keys_.get(), keys_.get() + count, median) - keys_.get());
  std::swap(keys_[place], keys_[count / 2]);
  return place;
}

template <std::floating_point Key>
std::size_t MedianSplitter<Key>::list_misplaced(std::size_t count) {
  const std::size_t half = count / 2;
  const Key* const keys = keys_.get();
  const Key median = keys[half];
  std::size_t* const lower = misplaced_.get();
  std::size_t* const upper = lower + half;
  std::size_t n_lower = 0;
  std::size_t n_upper = 0;
  for (std::size_t i = 0; i < half; ++i) {
    lower[n_lower] = i;
    n_lower += keys[i] > median;
  }
  for (std::size_t i = half + 1; i < count; ++i) {
    upper[n_upper] = i;
    n_upper += keys[i] < median;
  }
  // Keys equal to the median may lie on either side, and make up the shorter list.
  for (std::size_t i = 0; n_lower < n_upper; ++i) {
    if (keys[i] == median) lower[n_lower++] = i;
  }
  for (std::size_t i = half + 1; n_upper < n_lower; ++i) {
    if (keys[i] == median) upper[n_upper++] = i;
  }
  return n_lower;
}

template class MedianSplitter<double>;
template class MedianSplitter<float>;

}  // namespace tamsket
