#pragma once

#include "python/binding/module.h"
#include "random/generator.h"

namespace tamsket::python {

struct PyGenerator {
  static constexpr const char* kPythonName = "builtins.Generator";
  static void define(ClassBuilder<PyGenerator>& cls);

  Generator generator;
};

void register_random(Module& module);

}  // namespace tamsket::python
