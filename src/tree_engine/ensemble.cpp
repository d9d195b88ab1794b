#include "tree_engine/ensemble.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <optional>
#include <set>
#include <unordered_map>
#include <utility>

#include "random/generator.h"
#include "support/worker_pool.h"
#include "tree_engine/builder.h"
#include "tree_engine/voting.h"

namespace tamsket {
namespace {

/// Every tree sees one block of rows before any sees the next, so that the block stays in cache.
constexpr std::size_t kBlockRows = 4096;
/// Blocks are shorter where there are so many classes that their vote counts would exceed this.
constexpr std::size_t kMaxVoteCounts = std::size_t{1} << 20;

std::optional<std::size_t> default_max_features(TaskType task, std::size_t n_features) {
  const auto n = static_cast<double>(n_features);
  if (task == TaskType::Classification) return static_cast<std::size_t>(std::ceil(std::sqrt(n)));
  if (task == TaskType::Regression) return static_cast<std::size_t>(std::ceil(n / 3));
  return std::nullopt;
}

/// The first `count` entries of a shuffle of the rows below `n`. Only the entries that have moved
/// are stored, so that a small sample of many rows is cheap.
std::vector<Row> draw_without_replacement(std::size_t count, std::size_t n, Generator& generator) {
  std::unordered_map<Row, Row> moved;
  const auto entry = [&](Row place) -> Row& {
    return moved.try_emplace(place, place).first->second;
  };
  std::vector<Row> rows(count);
  for (Row i = 0; i < count; ++i) {
    const Row displaced = entry(i);
    rows[i] = std::exchange(entry(i + static_cast<Row>(generator.next_below(n - i))), displaced);
  }
  return rows;
}

std::vector<Row> choose_rows(std::size_t count, std::size_t n, bool bootstrap, std::uint64_t seed) {
  Generator generator = Generator::from_seed(seed);
  if (!bootstrap && count < n) return draw_without_replacement(count, n, generator);
  std::vector<Row> rows(count);
  if (bootstrap) {
    for (Row& row : rows) row = static_cast<Row>(generator.next_below(n));
  } else {
    std::iota(rows.begin(), rows.end(), 0);
  }
  return rows;
}

/// Grows the tree of the listed rows from a copy of them, without preparing all the others.
Tree fit_tree_on_copy(const TreeConfig& config, const Examples& examples,
                      std::span<const Row> rows) {
  std::vector<double> data;
  std::vector<double> labels;
  data.reserve(rows.size() * examples.n_features);
  for (const Row row : rows) {
    data.insert(data.end(), examples.row(row).begin(), examples.row(row).end());
    if (config.task_type != TaskType::AnomalyDetection) labels.push_back(examples.labels[row]);
  }
  return fit_tree(config, {data, labels, rows.size(), examples.n_features});
}

/// Calls `visit(first_row, leaves)` for blocks of up to `block_rows` rows, with room for the leaf
/// of each of the block's rows.
template <class Visit>
void for_each_block(std::size_t n_rows, std::size_t block_rows, Visit visit) {
  std::vector<NodeId> leaves(std::min(n_rows, block_rows));
  for (std::size_t first = 0; first < n_rows; first += block_rows) {
    visit(first, std::span(leaves).first(std::min(block_rows, n_rows - first)));
  }
}

}  // namespace

Ensemble Ensemble::fit(const EnsembleConfig& config, const Examples& examples) {
  TreeConfig common = config.tree_config;
  if (!common.max_features) {
    common.max_features = default_max_features(common.task_type, examples.n_features);
  }
  const std::size_t n = examples.n_samples;
  const std::size_t rows_per_tree = std::min(config.max_samples.value_or(n), n);

  // Preparing all rows once pays only if the trees between them draw about as many.
  std::optional<TrainingSet> shared;
  if (config.n_trees > 0 && rows_per_tree > 0) {
    examples.require_usable(common.task_type);
    if (config.n_trees >= n / rows_per_tree) shared.emplace(examples, common);
  }

  std::vector<Tree> trees(config.n_trees);
  parallel_for(trees.size(), 1, [&](Chunk tree) {
    TreeConfig own = common;
    own.seed = config.seed + tree.begin;
    std::vector<Row> rows = choose_rows(rows_per_tree, n, config.bootstrap, own.seed);
    trees[tree.begin] = shared ? TreeBuilder::build_with_indices(own, *shared, std::move(rows))
                               : fit_tree_on_copy(own, examples, rows);
  });
  return {config, std::move(trees), n};
}

Ensemble::Ensemble(const EnsembleConfig& config, std::vector<Tree> trees,
                   std::size_t n_training_samples)
    : config_(config), trees_(std::move(trees)), n_training_samples_(n_training_samples) {
  if (config.tree_config.task_type == TaskType::Classification) prepare_ballots();
}

void Ensemble::prepare_ballots() {
  std::set<double> classes;
  for (const Tree& tree : trees_) classes.insert(tree.values().begin(), tree.values().end());
  if (trees_.empty()) classes.insert(winner_without_votes(config_.tree_config.n_classes));
  classes_.assign(classes.begin(), classes.end());

  for (const Tree& tree : trees_) {
    std::vector<std::uint32_t>& ballots = ballots_.emplace_back(tree.n_nodes());
    std::ranges::transform(tree.values(), ballots.begin(), [&](double value) {
      return static_cast<std::uint32_t>(std::ranges::lower_bound(classes_, value) -
                                        classes_.begin());
    });
  }
}

std::vector<double> Ensemble::predict(std::span<const double> data, std::size_t n_samples) const {
  if (!trees_.empty()) trees_.front().require_rows(data, n_samples);
  const TaskType task = config_.tree_config.task_type;
  if (task == TaskType::Classification) return vote(data, n_samples);
  if (task == TaskType::Regression) return mean_over_trees(&Tree::values, data, n_samples);
  std::vector<double> scores = mean_over_trees(&Tree::path_lengths, data, n_samples);
  convert_to_anomaly_scores(scores, config_.max_samples.value_or(n_training_samples_));
  return scores;
}

std::vector<double> Ensemble::vote(std::span<const double> data, std::size_t n_samples) const {
  const std::size_t width = classes_.size();
  const std::size_t block_rows = std::clamp<std::size_t>(kMaxVoteCounts / width, 1, kBlockRows);
  std::vector<double> winners(n_samples);
  std::vector<std::uint32_t> votes;
  for_each_block(n_samples, block_rows, [&](std::size_t first, std::span<NodeId> leaves) {
    votes.assign(leaves.size() * width, 0);
    for (std::size_t t = 0; t < trees_.size(); ++t) {
      trees_[t].route(data, first, leaves);
      for (std::size_t i = 0; i < leaves.size(); ++i) ++votes[i * width + ballots_[t][leaves[i]]];
    }
    for (std::size_t i = 0; i < leaves.size(); ++i) {
      winners[first + i] = classes_[winner(std::span(votes).subspan(i * width, width))];
    }
  });
  return winners;
}

std::vector<double> Ensemble::mean_over_trees(std::span<const double> (Tree::*by_node)() const,
                                              std::span<const double> data,
                                              std::size_t n_samples) const {
  std::vector<double> means(n_samples, -0.0);
  for_each_block(n_samples, kBlockRows, [&](std::size_t first, std::span<NodeId> leaves) {
    for (const Tree& tree : trees_) {
      tree.route(data, first, leaves);
      const std::span<const double> outcomes = (tree.*by_node)();
      for (std::size_t i = 0; i < leaves.size(); ++i) means[first + i] += outcomes[leaves[i]];
    }
  });
  for (double& mean : means) mean /= static_cast<double>(trees_.size());
  return means;
}

}  // namespace tamsket
