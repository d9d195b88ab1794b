/// The constructors and `from_array` of the index classes.
#pragma once

#include "python/spatial/py_index.h"

namespace tamsket::python {

void define_construction(ClassBuilder<PyKDTree>& cls);
void define_construction(ClassBuilder<PyBallTree>& cls);
void define_construction(ClassBuilder<PyVPTree>& cls);
void define_construction(ClassBuilder<PyRPTree>& cls);
void define_construction(ClassBuilder<PyAggTree>& cls);
void define_construction(ClassBuilder<PyBruteForce>& cls);

}  // namespace tamsket::python
