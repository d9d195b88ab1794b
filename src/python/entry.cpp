// The entry point of `tamsket._core`, and the one symbol that the library exports.
#include <atomic>
#include <cstdint>

#include "python/array/iterator.h"
#include "python/array/py_array.h"
#include "python/random.h"
#include "python/spatial/py_index.h"
#include "python/submodules.h"
#include "python/tree_engine/models.h"

namespace tamsket::python {
namespace {

void make_def(Module core) {
  core.add_class<PyArray>();
  core.add_class<PyArrayIter>();
  core.add_class<PyIntArrayIter>();
  core.add_class<PyGenerator>();
  core.add_class<PyBallTree>();
  core.add_class<PyKDTree>();
  core.add_submodule("tamsket._core.ndutils", &register_ndutils);
  core.add_submodule("tamsket._core.linalg", &register_linalg);
  core.add_submodule("tamsket._core.stats", &register_stats);
  core.add_submodule("tamsket._core.random", &register_random);
  core.add_submodule("tamsket._core.spatial", &register_spatial);
  register_classes(core);
}

/// The class objects are process-wide, so they can belong to one interpreter only.
void claim_for_this_interpreter() {
  constexpr std::int64_t kNobody = -1;
  static std::atomic<std::int64_t> owner = kNobody;

  const std::int64_t current = PyInterpreterState_GetID(PyInterpreterState_Get());
  check_status(current);
  std::int64_t previous = kNobody;
  if (!owner.compare_exchange_strong(previous, current) && previous != current) {
    fail(ErrorKind::Import, "tamsket._core does not support sub-interpreters");
  }
}

Ref initialize() {
  // A state size of 0, not -1, has the interpreter come back here on every import.
  static PyModuleDef definition = {
      PyModuleDef_HEAD_INIT, "_core", "", 0, nullptr, nullptr, nullptr, nullptr, nullptr};
  static PyObject* module = nullptr;

  claim_for_this_interpreter();
  if (module == nullptr) {
    Ref created = Ref::steal(PyModule_Create(&definition));
    make_def(Module(created));
    module = created.release();
  }
  return Ref::borrow(module);
}

}  // namespace
}  // namespace tamsket::python

PyMODINIT_FUNC PyInit__core() { return tamsket::python::guard(tamsket::python::initialize); }
