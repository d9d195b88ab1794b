#pragma once

#include <algorithm>
#include <cstddef>
#include <span>
#include <utility>
#include <vector>

#include "support/ordering.h"

namespace tamsket::stats {

/// A value and its position in the input.
template <class T>
using Placed = std::pair<T, std::size_t>;

/// Calls `visit(smaller, ties)` for each group of equal values in ascending order: `smaller` counts
/// the values before the group, and `ties` is the group in input order. Each NaN is a group of its
/// own, after all the numbers.
template <class T>
void for_each_group_of_ties(std::span<const T> values, auto visit) {
  std::vector<Placed<T>> sorted(values.size());
  for (std::size_t i = 0; i < values.size(); ++i) sorted[i] = {values[i], i};
  std::ranges::stable_sort(sorted, NanLast{}, &Placed<T>::first);

  for (std::size_t begin = 0, end = 0; begin < sorted.size(); begin = end) {
    for (++end; end < sorted.size() && sorted[end].first == sorted[begin].first;) ++end;
    visit(begin, std::span<const Placed<T>>(sorted).subspan(begin, end - begin));
  }
}

}  // namespace tamsket::stats
