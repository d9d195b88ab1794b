/// The native side of the Python class `ProjectionReducer`.
#pragma once

#include <optional>

#include "persist/state.h"
#include "projection/projection_reducer.h"
#include "python/binding/class_builder.h"

namespace tamsket::python {

struct PyProjectionReducer {
  static constexpr const char* kPythonName = "tamsket._core.spatial.ProjectionReducer";
  static void define(ClassBuilder<PyProjectionReducer>& cls);

  using State = persist::ReducerState;

  /// `visitor` of the reducer, or a `ValueError` if there is none.
  auto visit(auto visitor) const {
    check_value(reducer.has_value(), "Tree is uninitialized");
    return visitor(*reducer);
  }

  /// Empty only while the object is being unpickled.
  std::optional<ProjectionReducer> reducer{};
};

}  // namespace tamsket::python
