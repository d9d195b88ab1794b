// The submodule `spatial`.
#include "python/spatial/persistence.h"
#include "python/spatial/py_index.h"
#include "python/spatial/reducer.h"
#include "python/spatial/result.h"
#include "python/submodules.h"

namespace tamsket::python {

void register_spatial(Module& module) {
  module.add_class<PySpatialResult>();
  module.function<"_reconstruct(cls)", &reconstruct<PyKDTree, PyBallTree, PyVPTree, PyBruteForce,
                                                    PyRPTree, PyAggTree, PyProjectionReducer>>(
      "Pickle helper: creates an uninitialized instance for `__setstate__` to populate.");
  module.add_class<PyProjectionReducer>();
  module.add_class<PyBallTree>();
  module.add_class<PyKDTree>();
  module.add_class<PyVPTree>();
  module.add_class<PyAggTree>();
  module.add_class<PyBruteForce>();
  module.add_class<PyRPTree>();
}

}  // namespace tamsket::python
