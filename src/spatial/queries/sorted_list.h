#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "spatial/queries/heap.h"

namespace tamsket {

/// A faster stand-in for a short heap with the greatest key on top. So long as no two keys that it
/// holds are equal or unordered, there is one way to order them, and it gives what the heap would.
template <class T>
class SortedList {
 public:
  using Entry = HeapEntry<T>;

  /// Beyond this size, a push moves more entries than the heap's branches cost.
  static constexpr std::size_t kMaxSize = 256;

  /// Whether, at any time since it was made, the heap could have done otherwise.
  bool has_met_tie() const { return has_met_tie_; }

  std::size_t size() const { return entries_.size(); }
  void clear() { entries_.clear(); }
  T top_key() const { return entries_.back().key; }
  void pop() { entries_.pop_back(); }

  void push(Entry entry) {
    Entry* hole = &entries_.emplace_back();
    const Entry* const first = entries_.data();
    for (; hole != first && entry.key < hole[-1].key; --hole) *hole = hole[-1];
    *hole = entry;
    if (hole != first) has_met_tie_ |= !(hole[-1].key < entry.key);
  }

  std::span<Entry> into_sorted() { return entries_; }

 private:
  std::vector<Entry> entries_;
  bool has_met_tie_ = false;
};

}  // namespace tamsket
