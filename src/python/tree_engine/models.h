/// The fitted models of the tree engine, `Tree` and `Ensemble`.
#pragma once

#include "python/binding/module.h"

namespace tamsket::python {

/// Adds the two model classes and the five configuration classes to `module`.
void register_classes(Module& module);

}  // namespace tamsket::python
