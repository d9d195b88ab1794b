/// The binary heap behind the candidates and the node queues of the searches.
///
/// Its every move is part of what callers see, because it decides which of several equally distant
/// points is kept, and in what order they are returned. Hence no `std::priority_queue`, whose moves
/// differ between libraries and are undefined for NaN. Here NaN comes neither before nor after
/// anything, and of two children of which neither comes first, the right one rises.
#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <utility>
#include <vector>

namespace tamsket {

template <class T>
struct HeapEntry {
  T key;
  std::size_t number;
};

/// `Before` holds of two keys when the first belongs nearer the top.
template <class T, class Before>
class Heap {
 public:
  using Entry = HeapEntry<T>;

  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  void clear() { entries_.clear(); }
  /// Requires an entry.
  T top_key() const { return entries_.front().key; }

  void push(Entry entry) {
    entries_.push_back(entry);
    rise(size() - 1, entry);
  }

  /// Requires an entry.
  Entry pop() {
    const Entry top = entries_.front();
    const Entry last = entries_.back();
    entries_.pop_back();
    if (empty()) return top;
    std::size_t hole = 0;
    while (2 * hole + 1 < size()) {
      const std::size_t child = first_child(hole, size());
      entries_[hole] = entries_[child];
      hole = child;
    }
    rise(hole, last);
    return top;
  }

  /// The entries as they lie. After changing them, `clear` the heap before using it again.
  std::span<Entry> entries() { return entries_; }

  /// Sorts the entries so that the top comes last, and so changes them.
  std::span<Entry> into_sorted() {
    for (std::size_t end = size(); end-- > 1;) {
      const Entry sinking = std::exchange(entries_[end], entries_.front());
      std::size_t hole = 0;
      while (2 * hole + 1 < end) {
        const std::size_t child = first_child(hole, end);
        if (!Before{}(entries_[child].key, sinking.key)) break;
        entries_[hole] = entries_[child];
        hole = child;
      }
      entries_[hole] = sinking;
    }
    return entries_;
  }

 private:
  /// Of the one or two children of `parent` below `end`, the one that comes first.
  std::size_t first_child(std::size_t parent, std::size_t end) const {
    const std::size_t left = 2 * parent + 1;
    return left + 1 == end ? left : left + !Before{}(entries_[left].key, entries_[left + 1].key);
  }

  void rise(std::size_t hole, Entry entry) {
    while (hole > 0 && Before{}(entry.key, entries_[(hole - 1) / 2].key)) {
      entries_[hole] = entries_[(hole - 1) / 2];
      hole = (hole - 1) / 2;
    }
    entries_[hole] = entry;
  }

  std::vector<Entry> entries_;
};

/// Nodes by priority, the least on top.
template <class T>
using NodeQueue = Heap<T, std::less<>>;

}  // namespace tamsket
