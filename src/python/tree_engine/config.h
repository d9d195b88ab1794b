/// The configuration classes of the tree engine. Each object holds one value, which is copied
/// whenever the object is passed on.
#pragma once

#include "python/binding/class_builder.h"
#include "tree_engine/config.h"

namespace tamsket::python {

struct PyTaskType {
  static constexpr const char* kPythonName = "builtins.TaskType";
  static void define(ClassBuilder<PyTaskType>& cls);

  TaskType value;
};

struct PySplitCriterion {
  static constexpr const char* kPythonName = "builtins.SplitCriterion";
  static void define(ClassBuilder<PySplitCriterion>& cls);

  SplitCriterion value;
};

struct PySplitGeometry {
  static constexpr const char* kPythonName = "builtins.SplitGeometry";
  static void define(ClassBuilder<PySplitGeometry>& cls);

  SplitGeometry value;
};

struct PyTreeConfig {
  static constexpr const char* kPythonName = "builtins.TreeConfig";
  static void define(ClassBuilder<PyTreeConfig>& cls);

  TreeConfig value;
};

struct PyEnsembleConfig {
  static constexpr const char* kPythonName = "builtins.EnsembleConfig";
  static void define(ClassBuilder<PyEnsembleConfig>& cls);

  EnsembleConfig value;
};

}  // namespace tamsket::python
