#include "tree_engine/training_set.h"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <utility>

#include "support/error.h"

namespace tamsket {
namespace {

/// A tree has fewer than twice as many nodes as rows.
constexpr std::size_t kMaxCount = std::numeric_limits<std::uint32_t>::max() / 2;

/// Truncates toward zero. NaN and negative labels give 0, and huge ones the greatest index.
std::uint64_t class_index(double label) {
  if (!(label > 0)) return 0;
  return label < 0x1p64 ? static_cast<std::uint64_t>(label)
                        : std::numeric_limits<std::uint64_t>::max();
}

template <class Key>
std::vector<Key> keys_by_position(std::span<const Keyed> items) {
  std::vector<Key> keys(items.size());
  for (const auto [position, key] : items) keys[position] = static_cast<Key>(key);
  return keys;
}

RankedFeature rank_feature(const Examples& examples, std::size_t feature, KeySorter& sorter) {
  std::vector<double> column(examples.n_samples);
  for (Row row = 0; row < column.size(); ++row) column[row] = examples.row(row)[feature];
  const std::span<Keyed> sorted = sorter.rank(column);

  RankedFeature ranked{.rank_of_row = {}, .max_rank = sorted.back().key};
  if (std::in_range<std::uint8_t>(ranked.max_rank)) {
    ranked.rank_of_row = keys_by_position<std::uint8_t>(sorted);
  } else if (std::in_range<std::uint16_t>(ranked.max_rank)) {
    ranked.rank_of_row = keys_by_position<std::uint16_t>(sorted);
  } else {
    ranked.rank_of_row = keys_by_position<std::uint32_t>(sorted);
  }
  merge_close_ranks(sorted, [&](Row row) { return column[row]; });
  ranked.has_close_ranks = sorted.back().key != ranked.max_rank;
  return ranked;
}

}  // namespace

void Examples::require_usable(TaskType task) const {
  require(task == TaskType::AnomalyDetection || labels.size() >= n_samples,
          "Expected a label for each of the {} samples, got {}", n_samples, labels.size());
  if (n_samples > kMaxCount || (n_samples > 0 && n_features > kMaxCount)) {
    throw std::length_error("too many samples or features for a decision tree");
  }
}

TrainingSet::TrainingSet(const Examples& examples, const TreeConfig& config)
    : examples_(examples), features_(examples.n_samples == 0 ? 0 : examples.n_features) {
  if (config.task_type != TaskType::Classification) return;
  std::vector<std::uint64_t> class_of_row(examples.n_samples);
  std::ranges::transform(examples.labels.first(examples.n_samples), class_of_row.begin(),
                         class_index);
  classes_ = class_of_row;
  std::ranges::sort(classes_);
  classes_.erase(std::unique(classes_.begin(), classes_.end()), classes_.end());
  class_places_.reserve(class_of_row.size());
  for (const std::uint64_t index : class_of_row) {
    class_places_.push_back(
        static_cast<std::uint32_t>(std::ranges::lower_bound(classes_, index) - classes_.begin()));
  }
}

const RankedFeature& TrainingSet::ranked(std::size_t feature, KeySorter& sorter) const {
  LazyRanks& lazy = features_[feature];
  if (!lazy.ready) {
    const std::lock_guard lock(lazy.mutex);
    if (!lazy.ready) lazy.ranks = rank_feature(examples_, feature, sorter);
    lazy.ready = true;
  }
  return lazy.ranks;
}

}  // namespace tamsket
