/// The data that trees are grown on, and what is worked out from it once for all of them.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <span>
#include <variant>
#include <vector>

#include "tree_engine/config.h"
#include "tree_engine/key_sorter.h"

namespace tamsket {

/// The number of a training row.
using Row = std::uint32_t;

/// A view of `n_samples` rows of `n_features` values, row after row, and of their labels.
struct Examples {
  std::span<const double> data;
  std::span<const double> labels;
  std::size_t n_samples;
  std::size_t n_features;

  std::span<const double> row(Row index) const {
    return data.subspan(index * n_features, n_features);
  }

  /// Requires a label for every row, if `task` reads labels. A `MemoryError` unless the rows,
  /// features and nodes can be numbered in 32 bits.
  void require_usable(TaskType task) const;
};

/// Values that differ by less than this are never told apart by a split.
inline constexpr double kMinSplitGap = 1e-12;

/// Given positions sorted and keyed by the rank of `value_at(position)`, renumbers the keys so that
/// two neighbours differ in key just where a split may fall between them. That is never between two
/// NaNs or two equal infinities, which no threshold could tell apart.
template <class ValueAt>
void merge_close_ranks(std::span<Keyed> sorted, ValueAt value_at) {
  std::uint32_t group = 0;
  for (std::size_t i = 0; i < sorted.size(); ++i) {
    const bool ends_group =
        i + 1 < sorted.size() && sorted[i].key != sorted[i + 1].key &&
        !(value_at(sorted[i + 1].position) - value_at(sorted[i].position) < kMinSplitGap);
    sorted[i].key = group;
    group += ends_group;
  }
}

/// One feature's values replaced by their ranks, so that nodes can sort small integers.
struct RankedFeature {
  /// In the narrowest type that holds them, since nodes read them in no order and want them cached.
  std::variant<std::vector<std::uint8_t>, std::vector<std::uint16_t>, std::vector<std::uint32_t>>
      rank_of_row;
  std::uint32_t max_rank = 0;
  /// Whether two different ranks stand for values less than `kMinSplitGap` apart.
  bool has_close_ranks = false;
};

/// Usable examples, prepared for growing. Any number of threads may share one. The memory that the
/// examples view must outlive it.
class TrainingSet {
 public:
  TrainingSet(const Examples& examples, const TreeConfig& config);

  const Examples& examples() const { return examples_; }

  /// For classification, the class indices that occur, ascending. Counting by a class's place in
  /// this list makes the cost independent of how many classes the configuration allows.
  std::span<const std::uint64_t> classes() const { return classes_; }
  std::uint32_t class_place(Row row) const { return class_places_[row]; }

  /// Ranks `feature` with `sorter` the first time that any thread asks for it.
  const RankedFeature& ranked(std::size_t feature, KeySorter& sorter) const;

 private:
  struct LazyRanks {
    std::atomic<bool> ready;
    std::mutex mutex;
    RankedFeature ranks;
  };

  Examples examples_;
  std::vector<std::uint64_t> classes_;
  std::vector<std::uint32_t> class_places_;
  mutable std::vector<LazyRanks> features_;
};

}  // namespace tamsket
