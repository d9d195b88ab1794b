#include "tree_engine/builder.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <utility>
#include <variant>

#include "support/error.h"
#include "vossel_float/dispatch.h"

namespace tamsket {
namespace {

/// A threshold that sends `lower` left and `upper` right. That is their midpoint, unless it rounds
/// onto `upper`, overflows, or is NaN because `upper` is.
double threshold_between(double lower, double upper) {
  const double midpoint = (lower + upper) * 0.5;
  return lower <= midpoint && midpoint < upper ? midpoint : lower;
}

}  // namespace

Tree fit_tree(const TreeConfig& config, const Examples& examples) {
  examples.require_usable(config.task_type);
  std::vector<Row> rows(examples.n_samples);
  std::iota(rows.begin(), rows.end(), 0);
  return TreeBuilder::build_with_indices(config, TrainingSet(examples, config), std::move(rows));
}

Tree TreeBuilder::build_with_indices(const TreeConfig& config, const TrainingSet& training,
                                     std::vector<Row> rows) {
  TreeBuilder builder(config, training, rows.size());
  builder.grow(rows);
  return std::move(builder.tree_);
}

TreeBuilder::TreeBuilder(const TreeConfig& config, const TrainingSet& training, std::size_t n_rows)
    : config_(config),
      training_(training),
      examples_(training.examples()),
      generator_(Generator::from_seed(config.seed)),
      features_(n_rows == 0 ? 0 : examples_.n_features),
      right_rows_(n_rows) {
  if (config.task_type == TaskType::Classification) {
    labels_ = make_class_labels(config, training, n_rows);
  } else if (config.task_type == TaskType::Regression) {
    labels_ = make_regression_labels(config, training, n_rows);
  }
  tree_.n_features_ = examples_.n_features;
  tree_.n_training_samples_ = n_rows;
  tree_.task_type_ = config.task_type;
}

void TreeBuilder::grow(std::span<Row> all_rows) {
  // A list instead of recursion, since a tree can be as deep as it has samples.
  struct Pending {
    std::span<Row> rows;
    std::size_t depth;
    std::optional<NodeId> right_child_of;
  };
  std::vector<Pending> pending{{all_rows, 0, std::nullopt}};
  while (!pending.empty()) {
    const auto [rows, depth, right_child_of] = pending.back();
    pending.pop_back();
    if (right_child_of) tree_.start_right_child(*right_child_of);
    if (labels_) labels_->load(rows);

    const auto split = must_stop(rows.size(), depth) ? std::nullopt : find_split(rows);
    if (!split || !leaves_enough_samples(split->threshold, config_.min_samples_leaf)) {
      tree_.add_leaf(labels_ ? labels_->leaf_value() : 0, rows.size(), depth);
      continue;
    }
    if (config_.split_geometry == SplitGeometry::RandomProjection) {
      tree_.directions_.push_back(std::move(direction_));
    }
    const NodeId node = tree_.add_split(split->axis, split->threshold);
    const std::size_t n_left = partition(rows, split->threshold);
    pending.push_back({rows.subspan(n_left), depth + 1, node});
    pending.push_back({rows.first(n_left), depth + 1, std::nullopt});
  }
}

bool TreeBuilder::must_stop(std::size_t n, std::size_t depth) const {
  return n < config_.min_samples_split || (config_.max_depth && depth >= *config_.max_depth) ||
         (labels_ && labels_->is_settled());
}

std::optional<TreeBuilder::Split> TreeBuilder::find_split(std::span<const Row> rows) {
  if (config_.split_geometry == SplitGeometry::RandomProjection) return projection_split(rows);
  if (config_.criterion == SplitCriterion::Random) return random_axis_split(rows);
  return best_axis_split(rows);
}

std::optional<TreeBuilder::Split> TreeBuilder::best_axis_split(std::span<const Row> rows) {
  const auto candidates = draw_candidate_features();  // Even a node that cannot split draws.
  if (rows.size() < 2 || !labels_) return std::nullopt;

  std::optional<Split> best;
  double best_gain = 0;
  for (const std::uint32_t feature : candidates) {
    const std::span<const Keyed> sorted = sort_by_feature(rows, feature);
    if (sorted.front().key == sorted.back().key) continue;
    const std::optional<Cut> cut = labels_->best_cut(sorted, best_gain);
    if (!cut) continue;
    const auto value = [&](std::size_t i) {
      return examples_.row(rows[sorted[i].position])[feature];
    };
    best = {feature, threshold_between(value(cut->n_left - 1), value(cut->n_left))};
    best_gain = cut->gain;
  }
  if (best) take_feature_as_keys(rows, best->axis);
  return best;
}

std::optional<TreeBuilder::Split> TreeBuilder::random_axis_split(std::span<const Row> rows) {
  if (rows.size() < 2) return std::nullopt;
  for (const std::uint32_t feature : draw_candidate_features()) {
    take_feature_as_keys(rows, feature);
    if (const auto threshold = random_threshold()) return Split{feature, *threshold};
  }
  return std::nullopt;
}

std::optional<TreeBuilder::Split> TreeBuilder::projection_split(std::span<const Row> rows) {
  if (rows.size() < 2) return std::nullopt;
  direction_ = generate_direction(examples_.n_features, config_.projection_type, generator_);
  keys_.resize(rows.size());
  vossel_float::with_kernels([&](auto kernels) {
    for (std::size_t i = 0; i < rows.size(); ++i) {
      keys_[i] = direction_.project(kernels, examples_.row(rows[i]).data());
    }
  });

  const auto threshold = labels_ ? best_threshold() : random_threshold();
  if (!threshold) return std::nullopt;
  return Split{static_cast<std::uint32_t>(tree_.directions_.size()), *threshold};
}

/// The threshold on `keys_` that lowers the impurity most, if any lowers it.
std::optional<double> TreeBuilder::best_threshold() {
  const std::span<Keyed> sorted = sorter_.rank(keys_);
  merge_close_ranks(sorted, [&](std::uint32_t position) { return keys_[position]; });
  const std::optional<Cut> cut = labels_->best_cut(sorted, 0);
  if (!cut) return std::nullopt;
  return threshold_between(keys_[sorted[cut->n_left - 1].position],
                           keys_[sorted[cut->n_left].position]);
}

/// A threshold drawn from the range of `keys_`, if it divides them.
std::optional<double> TreeBuilder::random_threshold() {
  double least = std::numeric_limits<double>::infinity();
  double greatest = -least;
  for (const double key : keys_) {  // In this order of arguments, NaN is passed over.
    least = std::min(least, key);
    greatest = std::max(greatest, key);
  }
  if (std::abs(greatest - least) < kMinSplitGap) return std::nullopt;
  const double threshold = least + (greatest - least) * generator_.next_f64();
  return leaves_enough_samples(threshold, 1) ? std::optional(threshold) : std::nullopt;
}

std::span<const std::uint32_t> TreeBuilder::draw_candidate_features() {
  require(examples_.n_features > 0 || !config_.max_features,
          "Cannot choose max_features among 0 features");
  const std::size_t n = features_.size();
  const std::size_t count = std::min(std::max<std::size_t>(config_.max_features.value_or(n), 1), n);
  std::iota(features_.begin(), features_.end(), 0);
  for (std::size_t i = 0; i < count; ++i) {
    std::swap(features_[i], features_[i + generator_.next_below(n - i)]);
  }
  return std::span(features_).first(count);
}

/// The node's positions in the order of `feature`, keyed as `NodeLabels::best_cut` expects.
std::span<const Keyed> TreeBuilder::sort_by_feature(std::span<const Row> rows,
                                                    std::uint32_t feature) {
  const RankedFeature& ranked = training_.ranked(feature, sorter_);
  const auto sort_by = [&](const auto& rank_of_row) {
    return sorter_.sort(rows.size(), ranked.max_rank,
                        [&](std::uint32_t position) { return rank_of_row[rows[position]]; });
  };
  const std::span<Keyed> sorted = std::visit(sort_by, ranked.rank_of_row);
  if (ranked.has_close_ranks) {
    merge_close_ranks(
        sorted, [&](std::uint32_t position) { return examples_.row(rows[position])[feature]; });
  }
  return sorted;
}

void TreeBuilder::take_feature_as_keys(std::span<const Row> rows, std::uint32_t feature) {
  keys_.resize(rows.size());
  std::ranges::transform(rows, keys_.begin(), [&](Row row) { return examples_.row(row)[feature]; });
}

/// Whether each side of `threshold` gets `min_samples` of `keys_`. Neither may ever be empty.
bool TreeBuilder::leaves_enough_samples(double threshold, std::size_t min_samples) const {
  std::size_t n_left = 0;
  for (const double key : keys_) n_left += key <= threshold;
  return std::min(n_left, keys_.size() - n_left) >= std::max<std::size_t>(min_samples, 1);
}

/// Moves the rows that go left to the front, keeping the order on both sides; returns their number.
std::size_t TreeBuilder::partition(std::span<Row> rows, double threshold) {
  std::size_t n_left = 0;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Row row = rows[i];
    rows[n_left] = right_rows_[i - n_left] = row;  // Writing to both sides spares a branch.
    n_left += keys_[i] <= threshold;
  }
  std::copy_n(right_rows_.begin(), rows.size() - n_left, rows.subspan(n_left).begin());
  return n_left;
}

}  // namespace tamsket
