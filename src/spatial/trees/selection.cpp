#include "spatial/trees/selection.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <utility>

namespace tamsket {
namespace {

/// From this size on, a well-placed pivot saves more than a sample costs.
constexpr std::size_t kSampledSize = 256;

/// Moves the items whose key passes `test` to the front, and returns their number.
template <class Test>
std::size_t partition(std::span<KeyedRow> items, Test test) {
  std::size_t passed = 0;
  for (KeyedRow& slot : items) {
    const bool passes = test(slot.key);
    std::swap(slot, items[passed]);
    passed += passes;
  }
  return passed;
}

double median_of_three(double a, double b, double c) {
  return std::max(std::min(a, b), std::min(std::max(a, b), c));
}

/// A key that is likely to lie just beyond the nth, so that the greater part can be set aside.
double sample_pivot(std::span<KeyedRow> items, std::size_t nth) {
  const auto count = static_cast<std::size_t>(std::sqrt(static_cast<double>(items.size())));
  const std::size_t stride = items.size() / count;
  for (std::size_t i = 0; i < count; ++i) std::swap(items[i], items[i * stride]);

  const auto margin = static_cast<std::size_t>(std::sqrt(static_cast<double>(count))) / 2;
  const std::size_t expected = nth / stride;
  const std::size_t rank =
      std::clamp(count / 2, expected - std::min(expected, margin), expected + margin);
  select_nth(items.first(count), rank);
  return items[rank].key;
}

double choose_pivot(std::span<KeyedRow> items, std::size_t nth) {
  if (items.size() >= kSampledSize) return sample_pivot(items, nth);
  return median_of_three(items.front().key, items[items.size() / 2].key, items.back().key);
}

}  // namespace

void select_nth(std::span<KeyedRow> items, std::size_t nth) {
  // Keys made to defeat the pivots run out of rounds, and cost n log n.
  std::size_t rounds_left = 4 * std::bit_width(items.size());
  for (; items.size() > 1; --rounds_left) {
    if (rounds_left == 0) {
      std::ranges::stable_sort(items, {}, &KeyedRow::key);
      return;
    }
    const double pivot = choose_pivot(items, nth);
    std::size_t front = partition(items, [pivot](double key) { return key < pivot; });
    if (front == 0) {
      // The pivot is the least key. Its equals go together, however many there are.
      front = partition(items, [pivot](double key) { return key <= pivot; });
      if (nth < front) return;
    }
    if (nth < front) {
      items = items.first(front);
    } else {
      items = items.subspan(front);
      nth -= front;
    }
  }
}

}  // namespace tamsket
