/// What the labels of one node say: the value of a leaf, and where a cut lowers the impurity most.
///
/// Rounding decides between cuts of nearly equal gain, and so shapes the tree. Every gain that is
/// compared therefore comes from one formula, with its operations and sums in a fixed order.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <span>

#include "tree_engine/config.h"
#include "tree_engine/cuts.h"
#include "tree_engine/key_sorter.h"
#include "tree_engine/training_set.h"

namespace tamsket {

/// The labels of the node being grown. One object serves every node of a tree in turn.
class NodeLabels {
 public:
  virtual ~NodeLabels() = default;

  /// Moves on to the node that holds `rows`. Requires that their classes are in range.
  virtual void load(std::span<const Row> rows) = 0;

  /// Whether the labels alone make this node a leaf.
  virtual bool is_settled() const = 0;

  /// The commonest class (the highest, in a tie), or the mean label.
  virtual double leaf_value() const = 0;

  /// The first of the cuts with the greatest gain, if that is above `gain_to_beat`.
  ///
  /// `sorted` holds each position of the node's rows, of which there are at least two. A cut falls
  /// between different keys, and leaves `min_samples_leaf` samples or more on each side.
  virtual std::optional<Cut> best_cut(std::span<const Keyed> sorted, double gain_to_beat) = 0;
};

/// Labels for nodes of up to `max_rows` rows. `config` and `training` must outlive them.
std::unique_ptr<NodeLabels> make_class_labels(const TreeConfig& config, const TrainingSet& training,
                                              std::size_t max_rows);
std::unique_ptr<NodeLabels> make_regression_labels(const TreeConfig& config,
                                                   const TrainingSet& training,
                                                   std::size_t max_rows);

}  // namespace tamsket
