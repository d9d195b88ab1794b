/// The functions that fill the submodules of `_core`.
#pragma once

#include "python/binding/module.h"

namespace tamsket::python {

void register_ndutils(Module& module);
void register_linalg(Module& module);
void register_stats(Module& module);
void register_random(Module& module);
void register_spatial(Module& module);

}  // namespace tamsket::python
