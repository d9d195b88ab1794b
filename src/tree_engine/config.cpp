#include "tree_engine/config.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace tamsket {

std::string_view display_name(TaskType task) {
  constexpr std::array kNames{"Classification", "Regression", "AnomalyDetection"};
  return kNames[static_cast<std::size_t>(task)];
}

std::string_view display_name(SplitCriterion criterion) {
  constexpr std::array kNames{"Gini", "Entropy", "Mse", "Random"};
  return kNames[static_cast<std::size_t>(criterion)];
}

std::string_view display_name(SplitGeometry geometry) {
  constexpr std::array kNames{"Axis", "RandomProjection"};
  return kNames[static_cast<std::size_t>(geometry)];
}

SplitCriterion default_criterion(TaskType task) {
  if (task == TaskType::Classification) return SplitCriterion::Gini;
  return task == TaskType::Regression ? SplitCriterion::Mse : SplitCriterion::Random;
}

TreeConfig TreeConfig::classification(std::size_t n_classes) {
  return {.task_type = TaskType::Classification, .n_classes = n_classes};
}

TreeConfig TreeConfig::regression() { return {.task_type = TaskType::Regression}; }

TreeConfig TreeConfig::isolation(std::size_t max_samples) {
  const double depth = std::ceil(std::log2(std::max(static_cast<double>(max_samples), 1.0)));
  return {.task_type = TaskType::AnomalyDetection,
          .max_depth = static_cast<std::size_t>(depth),
          .max_features = 1};
}

EnsembleConfig EnsembleConfig::random_forest_classifier(std::size_t n_trees,
                                                        std::size_t n_classes) {
  return {.n_trees = n_trees, .tree_config = TreeConfig::classification(n_classes)};
}

EnsembleConfig EnsembleConfig::random_forest_regressor(std::size_t n_trees) {
  return {.n_trees = n_trees, .tree_config = TreeConfig::regression()};
}

EnsembleConfig EnsembleConfig::isolation_forest(std::size_t n_trees, std::size_t max_samples) {
  return {.n_trees = n_trees,
          .tree_config = TreeConfig::isolation(max_samples),
          .bootstrap = false,
          .max_samples = max_samples};
}

}  // namespace tamsket
