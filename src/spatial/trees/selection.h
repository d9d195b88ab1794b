/// The selection by which every tree finds the median of a node.
#pragma once

#include <cstddef>
#include <span>

namespace tamsket {

struct KeyedRow {
  double key;
  std::size_t row;
};

/// Rearranges `items` so that none before place `nth` has a greater key than the one there, and
/// none after it a smaller one. Requires that no key is NaN.
///
/// This is `std::nth_element` without its unpredictable branches, which cost most of a build.
void select_nth(std::span<KeyedRow> items, std::size_t nth);

}  // namespace tamsket
