#include "python/tree_engine/config.h"

#include <cstddef>
#include <cstdint>
#include <locale>
#include <optional>
#include <string>
#include <utility>

namespace tamsket::python {
namespace {

constexpr double kDefaultProjectionDensity = 0.3;

using Limit = std::optional<std::size_t>;

template <class Class, auto kValue>
Class constant() {
  return {kValue};
}

/// The object of `Class` that holds what `kMake` returns.
template <class Class, auto kMake, class... Argument>
Class preset(Argument... arguments) {
  return {kMake(arguments...)};
}

template <class Class, auto kField>
auto get_field(const Class& self) {
  return self.value.*kField;
}

template <class Class, auto kField, class Field>
void set_field(Class& self, Field field) {
  self.value.*kField = field;
}

/// A property that reads and writes one field of the held record.
template <auto kField, class Class>
void field_property(ClassBuilder<Class>& cls, const char* name) {
  using Field = decltype(get_field<Class, kField>(std::declval<Class>()));
  cls.template property<&get_field<Class, kField>, &set_field<Class, kField, Field>>(name);
}

/// "TaskType.ANOMALY_DETECTION" for `TaskType::AnomalyDetection`.
template <class Class>
std::string enumerator_repr(const Class& self) {
  std::string name;
  for (const char letter : display_name(self.value)) {
    if (std::isupper(letter, std::locale::classic()) && !name.empty()) name += '_';
    name += std::toupper(letter, std::locale::classic());
  }
  return format_text("{}.{}", class_name<Class>(), name);
}

std::string limit_text(Limit limit) { return limit ? format_text("Some({})", *limit) : "None"; }

PyTreeConfig new_tree_config(PyTaskType task_type, std::size_t n_classes, Limit max_depth,
                             std::size_t min_samples_split, std::size_t min_samples_leaf,
                             Limit max_features, std::optional<PySplitCriterion> criterion,
                             std::uint64_t seed, std::optional<PySplitGeometry> split_geometry,
                             const std::optional<std::string>& projection_type,
                             std::optional<double> projection_density) {
  TreeConfig config{.task_type = task_type.value,
                    .n_classes = n_classes,
                    .max_depth = max_depth,
                    .min_samples_split = min_samples_split,
                    .min_samples_leaf = min_samples_leaf,
                    .max_features = max_features,
                    .seed = seed};
  if (criterion) config.criterion = criterion->value;
  if (split_geometry) config.split_geometry = split_geometry->value;
  if (config.split_geometry == SplitGeometry::RandomProjection && projection_type == "sparse") {
    config.projection_type =
        SparseProjection{projection_density.value_or(kDefaultProjectionDensity)};
  }
  return {config};
}

PySplitGeometry split_geometry(const PyTreeConfig& self) { return {self.value.split_geometry}; }

void set_split_geometry(PyTreeConfig& self, PySplitGeometry geometry) {
  self.value.split_geometry = geometry.value;
}

std::string tree_config_repr(const PyTreeConfig& self) {
  const TreeConfig& config = self.value;
  return format_text(
      "TreeConfig(task_type={}, max_depth={}, min_samples_split={}, min_samples_leaf={}, "
      "max_features={}, criterion={}, split_geometry={}, seed={})",
      display_name(config.task_type), limit_text(config.max_depth), config.min_samples_split,
      config.min_samples_leaf, limit_text(config.max_features), display_name(config.criterion),
      display_name(config.split_geometry), config.seed);
}

PyEnsembleConfig new_ensemble_config(std::size_t n_trees, PyTreeConfig tree_config, bool bootstrap,
                                     Limit max_samples, std::uint64_t seed) {
  return {{n_trees, tree_config.value, bootstrap, max_samples, seed}};
}

std::string ensemble_config_repr(const PyEnsembleConfig& self) {
  const EnsembleConfig& config = self.value;
  return format_text("EnsembleConfig(n_trees={}, bootstrap={}, max_samples={}, seed={})",
                     config.n_trees, config.bootstrap ? "true" : "false",
                     limit_text(config.max_samples), config.seed);
}

}  // namespace

void PyTaskType::define(ClassBuilder<PyTaskType>& cls) {
  cls.function<"classification()", &constant<PyTaskType, TaskType::Classification>>();
  cls.function<"regression()", &constant<PyTaskType, TaskType::Regression>>();
  cls.function<"anomaly_detection()", &constant<PyTaskType, TaskType::AnomalyDetection>>();
  cls.unary_slot<&enumerator_repr<PyTaskType>>(Py_tp_repr);
}

void PySplitCriterion::define(ClassBuilder<PySplitCriterion>& cls) {
  cls.function<"gini()", &constant<PySplitCriterion, SplitCriterion::Gini>>();
  cls.function<"entropy()", &constant<PySplitCriterion, SplitCriterion::Entropy>>();
  cls.function<"mse()", &constant<PySplitCriterion, SplitCriterion::Mse>>();
  cls.function<"random()", &constant<PySplitCriterion, SplitCriterion::Random>>();
  cls.unary_slot<&enumerator_repr<PySplitCriterion>>(Py_tp_repr);
}

void PySplitGeometry::define(ClassBuilder<PySplitGeometry>& cls) {
  cls.function<"axis()", &constant<PySplitGeometry, SplitGeometry::Axis>>();
  cls.function<"random_projection()",
               &constant<PySplitGeometry, SplitGeometry::RandomProjection>>();
  cls.unary_slot<&enumerator_repr<PySplitGeometry>>(Py_tp_repr);
}

void PyTreeConfig::define(ClassBuilder<PyTreeConfig>& cls) {
  cls.constructor<
      "TreeConfig(task_type, n_classes=2, max_depth=None, min_samples_split=2, min_samples_leaf=1, "
      "max_features=None, criterion=None, seed=0, split_geometry=None, projection_type=None, "
      "projection_density=None)",
      &new_tree_config>();
  cls.function<"classification(n_classes)",
               &preset<PyTreeConfig, &TreeConfig::classification, std::size_t>>();
  cls.function<"regression()", &preset<PyTreeConfig, &TreeConfig::regression>>();
  cls.function<"isolation(max_samples)",
               &preset<PyTreeConfig, &TreeConfig::isolation, std::size_t>>();
  field_property<&TreeConfig::max_depth>(cls, "max_depth");
  field_property<&TreeConfig::min_samples_split>(cls, "min_samples_split");
  field_property<&TreeConfig::min_samples_leaf>(cls, "min_samples_leaf");
  field_property<&TreeConfig::max_features>(cls, "max_features");
  field_property<&TreeConfig::seed>(cls, "seed");
  cls.property<&split_geometry, &set_split_geometry>("split_geometry");
  cls.unary_slot<&tree_config_repr>(Py_tp_repr);
}

void PyEnsembleConfig::define(ClassBuilder<PyEnsembleConfig>& cls) {
  cls.constructor<"EnsembleConfig(n_trees, tree_config, bootstrap=True, max_samples=None, seed=42)",
                  &new_ensemble_config>();
  cls.function<"random_forest_classifier(n_trees, n_classes)",
               &preset<PyEnsembleConfig, &EnsembleConfig::random_forest_classifier, std::size_t,
                       std::size_t>>();
  cls.function<"random_forest_regressor(n_trees)",
               &preset<PyEnsembleConfig, &EnsembleConfig::random_forest_regressor, std::size_t>>();
  cls.function<
      "isolation_forest(n_trees, max_samples)",
      &preset<PyEnsembleConfig, &EnsembleConfig::isolation_forest, std::size_t, std::size_t>>();
  field_property<&EnsembleConfig::n_trees>(cls, "n_trees");
  field_property<&EnsembleConfig::bootstrap>(cls, "bootstrap");
  field_property<&EnsembleConfig::max_samples>(cls, "max_samples");
  field_property<&EnsembleConfig::seed>(cls, "seed");
  cls.unary_slot<&ensemble_config_repr>(Py_tp_repr);
}

}  // namespace tamsket::python
