/// The functions that fill the submodules of `_core` that hold no class.
#pragma once

#include "python/binding/module.h"

namespace tamsket::python {

void register_ndutils(Module& module);
void register_linalg(Module& module);
void register_stats(Module& module);

}  // namespace tamsket::python
