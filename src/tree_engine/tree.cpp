#include "tree_engine/tree.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "support/error.h"
#include "vossel_float/dispatch.h"

namespace tamsket {
namespace {

/// Euler's constant, to the ten decimals that the scores are defined with.
constexpr double kEulerGamma = 0.5772156649;

/// How many rows go down a tree side by side.
constexpr std::size_t kRowsAbreast = 8;

}  // namespace

double average_path_length(std::size_t n) {
  if (n <= 2) return n == 2 ? 1 : 0;
  const auto count = static_cast<double>(n);
  return 2 * (std::log(count - 1) + kEulerGamma) - 2 * (count - 1) / count;
}

void convert_to_anomaly_scores(std::span<double> path_lengths, std::size_t n) {
  const double average = average_path_length(n);
  for (double& length : path_lengths) length = n < 2 ? 0.5 : std::exp2(-length / average);
}

std::vector<double> Tree::predict_values(std::span<const double> data,
                                         std::size_t n_samples) const {
  return look_up(values_, data, n_samples);
}

std::vector<double> Tree::predict_path_lengths(std::span<const double> data,
                                               std::size_t n_samples) const {
  return look_up(path_lengths_, data, n_samples);
}

std::vector<double> Tree::predict_anomaly_scores(std::span<const double> data,
                                                 std::size_t n_samples) const {
  std::vector<double> scores = predict_path_lengths(data, n_samples);
  convert_to_anomaly_scores(scores, n_training_samples_);
  return scores;
}

std::vector<double> Tree::look_up(std::span<const double> by_node, std::span<const double> data,
                                  std::size_t n_samples) const {
  require_rows(data, n_samples);
  std::vector<double> results(n_samples);
  std::vector<NodeId> leaves(n_samples);
  route(data, 0, leaves);
  std::ranges::transform(leaves, results.begin(), [&](NodeId leaf) { return by_node[leaf]; });
  return results;
}

void Tree::require_rows(std::span<const double> data, std::size_t n_samples) const {
  require(n_features_ == 0 || n_samples <= data.size() / n_features_,
          "Data size {} is too small for {} samples of {} features", data.size(), n_samples,
          n_features_);
}

void Tree::route(std::span<const double> data, std::size_t first_row,
                 std::span<NodeId> leaves) const {
  std::ranges::fill(leaves, 0);
  if (nodes_.size() == 1) return;
  for (std::size_t done = 0; done < leaves.size(); done += kRowsAbreast) {
    const double* rows = data.data() + (first_row + done) * n_features_;
    const auto at = leaves.subspan(done, std::min(kRowsAbreast, leaves.size() - done));
    if (directions_.empty()) {
      descend(rows, at, [](const double* row, std::uint32_t axis) { return row[axis]; });
      continue;
    }
    vossel_float::with_kernels([&](auto kernels) {
      descend(rows, at, [&](const double* row, std::uint32_t axis) {
        return directions_[axis].project(kernels, row);
      });
    });
  }
}

/// One row alone would wait for each node to load, and then guess wrong at every other branch. So
/// the rows take their steps in turn, without branching, until none of them moves.
template <class KeyOf>
void Tree::descend(const double* rows, std::span<NodeId> at, KeyOf key_of) const {
  NodeId moved = 1;
  for (std::size_t depth = 0; depth < max_depth_reached_ && moved != 0; ++depth) {
    moved = 0;
    for (std::size_t i = 0; i < at.size(); ++i) {
      const NodeId from = at[i];
      const TreeNode& node = nodes_[from];
      const bool goes_left = key_of(rows + i * n_features_, node.axis) <= node.threshold;
      const NodeId left_mask = -static_cast<NodeId>(goes_left);
      at[i] = ((from + 1) & left_mask) | (node.right & ~left_mask);
      moved |= node.right ^ from;
    }
  }
}

void Tree::add_leaf(double value, std::size_t n_samples, std::size_t depth) {
  nodes_.push_back({std::numeric_limits<double>::quiet_NaN(), 0, static_cast<NodeId>(n_nodes())});
  values_.push_back(value);
  path_lengths_.push_back(static_cast<double>(depth) + average_path_length(n_samples));
  max_depth_reached_ = std::max(max_depth_reached_, depth);
}

NodeId Tree::add_split(std::uint32_t axis, double threshold) {
  nodes_.push_back({threshold, axis, 0});
  values_.push_back(0);
  path_lengths_.push_back(0);
  return static_cast<NodeId>(n_nodes() - 1);
}

void Tree::start_right_child(NodeId split) { nodes_[split].right = static_cast<NodeId>(n_nodes()); }

}  // namespace tamsket
