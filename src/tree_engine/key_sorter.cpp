#include "tree_engine/key_sorter.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <numeric>
#include <utility>

namespace tamsket {
namespace {

/// Up to this many items, comparing every pair costs less than setting up buckets.
constexpr std::size_t kMaxPlacedByCounting = 24;
/// The buckets of a digit this wide, and the lines that they write to, still fit the nearest cache.
constexpr unsigned kMaxDigitBits = 11;

/// Writes each item to the place given by the number of items that sort before it. Unlike an
/// insertion sort, this has no branch that depends on the keys.
void place_by_counting(std::span<const Keyed> from, Keyed* to) {
  const auto order = [](Keyed item) { return std::uint64_t{item.key} << 32 | item.position; };
  for (const Keyed item : from) {
    std::size_t place = 0;
    for (const Keyed other : from) place += order(other) < order(item);
    to[place] = item;
  }
}

/// Calls `use(item, look_up(item))` for each item in order, but looks up a few before it uses any.
/// Many processors, and most in the cloud, hold a load back until they know the address of every
/// earlier store, so that a plain loop would wait out each item's loads in full.
template <class LookUp, class Use>
void for_each_in_batches(std::span<const Keyed> items, LookUp look_up, Use use) {
  constexpr std::size_t kBatch = 6;
  for (; items.size() >= kBatch; items = items.subspan(kBatch)) {
    std::array<Keyed, kBatch> batch;
    std::array<std::uint32_t, kBatch> found;
    for (std::size_t i = 0; i < kBatch; ++i) batch[i] = items[i];
    for (std::size_t i = 0; i < kBatch; ++i) found[i] = look_up(batch[i]);
    for (std::size_t i = 0; i < kBatch; ++i) use(batch[i], found[i]);
  }
  for (const Keyed item : items) use(item, look_up(item));
}

/// For keys of 0 and 1, where counters in registers beat buckets in memory.
void place_by_bit(std::span<const Keyed> from, Keyed* to) {
  std::uint32_t next_zero = 0;
  auto next_one = static_cast<std::uint32_t>(from.size());
  for (const Keyed item : from) next_one -= item.key;
  for_each_in_batches(
      from,
      [&](Keyed item) {
        const std::uint32_t place = next_zero + item.key * (next_one - next_zero);
        next_zero += 1 - item.key;
        next_one += item.key;
        return place;
      },
      [&](Keyed item, std::uint32_t place) { to[place] = item; });
}

/// One stable pass of a radix sort, on the `bits` bits of the keys from bit `shift` upward.
void place_by_digit(std::span<const Keyed> from, Keyed* to, unsigned shift, unsigned bits) {
  const std::uint32_t n_buckets = 1U << bits;
  const auto digit = [=](Keyed item) { return (item.key >> shift) & (n_buckets - 1); };
  std::array<std::uint32_t, 1U << kMaxDigitBits> next;
  std::fill_n(next.begin(), n_buckets, 0);
  for_each_in_batches(from, digit, [&](Keyed, std::uint32_t bucket) { ++next[bucket]; });
  std::exclusive_scan(next.begin(), next.begin() + n_buckets, next.begin(), 0U);
  for_each_in_batches(
      from, [&](Keyed item) { return next[digit(item)]++; },
      [&](Keyed item, std::uint32_t place) { to[place] = item; });
}

/// An integer that orders as `value` does, with the two zeros equal and every NaN greatest.
std::uint64_t ordered_bits(double value) {
  if (std::isnan(value)) return std::numeric_limits<std::uint64_t>::max();
  constexpr std::uint64_t kSignBit = std::uint64_t{1} << 63;
  const auto magnitude = std::bit_cast<std::uint64_t>(value) & ~kSignBit;
  return value < 0 ? kSignBit - magnitude : kSignBit + magnitude;
}

}  // namespace

std::span<Keyed> KeySorter::rank(std::span<const double> values) {
  // The leading half of the bits settles nearly everything, and comparisons settle the rest.
  const std::span<Keyed> sorted =
      sort(values.size(), std::numeric_limits<std::uint32_t>::max(), [&](std::uint32_t position) {
        return static_cast<std::uint32_t>(ordered_bits(values[position]) >> 32);
      });
  const auto bits_of = [&](Keyed item) { return ordered_bits(values[item.position]); };

  std::uint32_t next_rank = 0;
  for (auto run = sorted.begin(); run != sorted.end();) {
    const auto run_end =
        std::find_if(run + 1, sorted.end(), [&](Keyed item) { return item.key != run->key; });
    if (!std::ranges::is_sorted(run, run_end, {}, bits_of)) {
      std::ranges::stable_sort(run, run_end, {}, bits_of);
    }
    for (; run != run_end; ++run) {
      run->key = next_rank;
      next_rank += run + 1 == run_end || bits_of(run[0]) != bits_of(run[1]);
    }
  }
  return sorted;
}

void KeySorter::reserve(std::size_t n) {
  spare_.resize(n);
  items_.resize(n);
}

std::span<Keyed> KeySorter::sort_items(std::size_t n, std::uint32_t max_key) {
  if (max_key == 1 || n <= kMaxPlacedByCounting) {
    (max_key == 1 ? place_by_bit : place_by_counting)({items_.data(), n}, spare_.data());
    return {spare_.data(), n};
  }
  // Digits are as wide as they can be before clearing the buckets outweighs filling them.
  const unsigned widest = std::min(static_cast<unsigned>(std::bit_width(n)) + 1, kMaxDigitBits);
  const auto key_bits = static_cast<unsigned>(std::bit_width(max_key));
  const unsigned n_passes = (key_bits + widest - 1) / widest;
  for (unsigned pass = 0; pass < n_passes; ++pass) {
    const unsigned bits = (key_bits + n_passes - 1) / n_passes;
    place_by_digit({items_.data(), n}, spare_.data(), pass * bits, bits);
    std::swap(items_, spare_);
  }
  return {items_.data(), n};
}

}  // namespace tamsket
