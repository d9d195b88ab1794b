/// The native side of the Python class `Generator`.
#pragma once

#include "python/binding/class_builder.h"
#include "random/generator.h"

namespace tamsket::python {

struct PyGenerator {
  static constexpr const char* kPythonName = "builtins.Generator";
  static void define(ClassBuilder<PyGenerator>& cls);

  Generator generator;
};

}  // namespace tamsket::python
