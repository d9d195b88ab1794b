/// How trees and ensembles are to be grown. Every value is kept as given; what an extreme one means
/// is decided where it is used.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "projection/random_projection.h"

namespace tamsket {

/// What a tree predicts: a class index, a mean label, or how easily a row is isolated.
enum class TaskType : std::uint8_t { Classification, Regression, AnomalyDetection };

/// How a threshold is chosen. Classification lowers the entropy if asked to, and otherwise the Gini
/// impurity; regression always lowers the variance. `Random` draws thresholds on axes instead.
enum class SplitCriterion : std::uint8_t { Gini, Entropy, Mse, Random };

/// What a threshold applies to: one feature, or the row's projection on a random direction.
enum class SplitGeometry : std::uint8_t { Axis, RandomProjection };

/// The enumerator's name.
std::string_view display_name(TaskType task);
std::string_view display_name(SplitCriterion criterion);
std::string_view display_name(SplitGeometry geometry);

SplitCriterion default_criterion(TaskType task);

struct TreeConfig {
  TaskType task_type;
  /// Class labels must lie below this.
  std::size_t n_classes = 0;
  /// A node at this depth is a leaf. The root has depth 0.
  std::optional<std::size_t> max_depth = std::nullopt;
  /// A node with fewer samples is a leaf.
  std::size_t min_samples_split = 2;
  /// A split stands only if each side keeps this many samples.
  std::size_t min_samples_leaf = 1;
  /// How many features a node may choose among. If absent, a lone tree takes them all, and an
  /// ensemble picks a number that suits the task.
  std::optional<std::size_t> max_features = std::nullopt;
  SplitCriterion criterion = default_criterion(task_type);
  /// Seeds a lone tree. An ensemble gives each tree a seed of its own.
  std::uint64_t seed = 0;
  SplitGeometry split_geometry = SplitGeometry::Axis;
  /// Read only with the `RandomProjection` geometry.
  ProjectionType projection_type = GaussianProjection{};

  static TreeConfig classification(std::size_t n_classes);
  static TreeConfig regression();
  /// Random splits, down to the depth of a balanced tree over `max_samples` samples.
  static TreeConfig isolation(std::size_t max_samples);
};

struct EnsembleConfig {
  std::size_t n_trees;
  TreeConfig tree_config;
  /// Whether a tree's rows are drawn with replacement.
  bool bootstrap = true;
  /// The most rows a tree is grown on, and the sample size that normalises anomaly scores.
  std::optional<std::size_t> max_samples = std::nullopt;
  /// Tree t is seeded with `seed + t`.
  std::uint64_t seed = 42;

  static EnsembleConfig random_forest_classifier(std::size_t n_trees, std::size_t n_classes);
  static EnsembleConfig random_forest_regressor(std::size_t n_trees);
  static EnsembleConfig isolation_forest(std::size_t n_trees, std::size_t max_samples);
};

}  // namespace tamsket
