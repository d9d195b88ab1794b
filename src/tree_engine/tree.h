/// A fitted decision tree, and what it says about rows of data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "projection/random_projection.h"
#include "tree_engine/config.h"

namespace tamsket {

/// Nodes are numbered in pre-order: the root is 0, and a left child directly follows its parent.
using NodeId = std::uint32_t;

/// The mean depth at which a random tree over `n` samples isolates one of them.
double average_path_length(std::size_t n);

/// Turns path lengths in trees grown on `n` samples into anomaly scores: one half for the average
/// length, and up to 1 for shorter ones. Fewer than two samples tell nothing, and give one half.
void convert_to_anomaly_scores(std::span<double> path_lengths, std::size_t n);

/// Made by a `TreeBuilder`, and never changed afterwards. A row goes left at a split when its key
/// is at most the threshold, and so right when the key is NaN.
///
/// The predictions read the first `n_samples` rows of `data`, each `n_features()` wide, and require
/// that it holds them.
class Tree {
 public:
  std::size_t n_nodes() const { return nodes_.size(); }
  std::size_t n_features() const { return n_features_; }
  std::size_t max_depth_reached() const { return max_depth_reached_; }
  /// How many rows the tree was grown on, repeats included.
  std::size_t n_training_samples() const { return n_training_samples_; }
  TaskType task_type() const { return task_type_; }

  /// For each row, the value of its leaf: a class index, a mean label, or 0 in anomaly detection.
  std::vector<double> predict_values(std::span<const double> data, std::size_t n_samples) const;

  /// For each row, the depth of its leaf plus the average path length of the leaf's samples.
  std::vector<double> predict_path_lengths(std::span<const double> data,
                                           std::size_t n_samples) const;

  /// For each row, the anomaly score of its path length.
  std::vector<double> predict_anomaly_scores(std::span<const double> data,
                                             std::size_t n_samples) const;

  /// Requires that `data` holds at least `n_samples` rows.
  void require_rows(std::span<const double> data, std::size_t n_samples) const;

  /// Fills `leaves` with the leaf of each row of `data` from `first_row` on. The rows must exist.
  void route(std::span<const double> data, std::size_t first_row, std::span<NodeId> leaves) const;

  /// By node, what a leaf predicts. The entries of splits are 0.
  std::span<const double> values() const { return values_; }
  std::span<const double> path_lengths() const { return path_lengths_; }

 private:
  friend class TreeBuilder;

  /// A leaf has a NaN threshold and is its own right child, so that a row which reaches it stays.
  struct TreeNode {
    double threshold;
    /// Where the key comes from: a feature, or an entry of `directions_` if there are any.
    std::uint32_t axis;
    NodeId right;
  };

  // For the builder, which adds the nodes in the order of their numbers.
  void add_leaf(double value, std::size_t n_samples, std::size_t depth);
  NodeId add_split(std::uint32_t axis, double threshold);
  /// Makes the next node added the right child of `split`.
  void start_right_child(NodeId split);

  template <class KeyOf>
  void descend(const double* rows, std::span<NodeId> at, KeyOf key_of) const;
  std::vector<double> look_up(std::span<const double> by_node, std::span<const double> data,
                              std::size_t n_samples) const;

  std::vector<TreeNode> nodes_;
  std::vector<double> values_;
  std::vector<double> path_lengths_;
  std::vector<ProjectionDirection> directions_;
  std::size_t n_features_ = 0;
  std::size_t max_depth_reached_ = 0;
  std::size_t n_training_samples_ = 0;
  TaskType task_type_ = TaskType::Classification;
};

}  // namespace tamsket
