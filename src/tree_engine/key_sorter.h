/// The stable sorts that put a node's samples in the order of a feature or a projection.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace tamsket {

/// A position in some list, and the key that it is sorted by.
struct Keyed {
  std::uint32_t position;
  std::uint32_t key;
};

/// Sorts positions by key without comparing them, and keeps its buffers from one call to the next.
/// A returned span is the caller's to change, and lives until the next call.
class KeySorter {
 public:
  /// The positions below `n` in ascending order of `key_of(position)`, which must not exceed
  /// `max_key`. Positions with equal keys stay in ascending order.
  template <class KeyOf>
  std::span<Keyed> sort(std::size_t n, std::uint32_t max_key, KeyOf key_of) {
    if (items_.size() < n) reserve(n);
    for (std::uint32_t position = 0; position < n; ++position) {
      items_[position] = {position, key_of(position)};
    }
    return sort_items(n, max_key);
  }

  /// The positions of `values` in stable ascending order, NaN last. The keys are ranks: 0 for the
  /// least value, and one more for each greater one. All NaNs share a rank.
  std::span<Keyed> rank(std::span<const double> values);

 private:
  void reserve(std::size_t n);
  std::span<Keyed> sort_items(std::size_t n, std::uint32_t max_key);

  std::vector<Keyed> items_;
  std::vector<Keyed> spare_;
};

}  // namespace tamsket
