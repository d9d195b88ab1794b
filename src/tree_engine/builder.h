/// Grows one decision tree.
///
/// A seed gives the same tree everywhere, because everything that could tip a choice has a fixed
/// order. Nodes are grown, numbered and draw their random numbers in pre-order. A child keeps its
/// samples in its parent's order, and every sort is stable. Of equal gains the first one found
/// wins. The exception is a dense projection, whose last bits depend on the processor's kernels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "projection/random_projection.h"
#include "random/generator.h"
#include "tree_engine/config.h"
#include "tree_engine/key_sorter.h"
#include "tree_engine/node_labels.h"
#include "tree_engine/training_set.h"
#include "tree_engine/tree.h"

namespace tamsket {

/// Grows a tree on all of `examples`, on the calling thread.
Tree fit_tree(const TreeConfig& config, const Examples& examples);

class TreeBuilder {
 public:
  /// Grows a tree on the listed rows of `training`, which may repeat.
  static Tree build_with_indices(const TreeConfig& config, const TrainingSet& training,
                                 std::vector<Row> rows);

 private:
  /// A search that returns one of these leaves the key of each of the node's rows in `keys_`.
  struct Split {
    std::uint32_t axis;
    double threshold;
  };

  TreeBuilder(const TreeConfig& config, const TrainingSet& training, std::size_t n_rows);

  void grow(std::span<Row> rows);
  bool must_stop(std::size_t n, std::size_t depth) const;
  std::optional<Split> find_split(std::span<const Row> rows);
  std::optional<Split> best_axis_split(std::span<const Row> rows);
  std::optional<Split> random_axis_split(std::span<const Row> rows);
  std::optional<Split> projection_split(std::span<const Row> rows);
  std::optional<double> best_threshold();
  std::optional<double> random_threshold();

  std::span<const std::uint32_t> draw_candidate_features();
  std::span<const Keyed> sort_by_feature(std::span<const Row> rows, std::uint32_t feature);
  void take_feature_as_keys(std::span<const Row> rows, std::uint32_t feature);
  bool leaves_enough_samples(double threshold, std::size_t min_samples) const;
  std::size_t partition(std::span<Row> rows, double threshold);

  const TreeConfig& config_;
  const TrainingSet& training_;
  const Examples& examples_;
  Generator generator_;
  std::unique_ptr<NodeLabels> labels_;  ///< Null in anomaly detection, which reads no labels.
  Tree tree_;

  // Scratch, reused from node to node.
  KeySorter sorter_;
  std::vector<std::uint32_t> features_;
  std::vector<double> keys_;
  std::vector<Row> right_rows_;
  ProjectionDirection direction_;
};

}  // namespace tamsket
