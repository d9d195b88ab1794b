#include "python/binding/class_builder.h"

#include <algorithm>
#include <cstddef>

namespace tamsket::python {

PyTypeObject* ClassTables::create(const char* full_name, std::size_t instance_size) {
  const bool has_constructor = std::ranges::count(slots_, Py_tp_new, &PyType_Slot::slot) > 0;

  // The interpreter finds the end of each table by an empty entry.
  methods_.emplace_back();
  properties_.emplace_back();
  slots_.push_back({Py_tp_methods, methods_.data()});
  slots_.push_back({Py_tp_getset, properties_.data()});
  slots_.emplace_back();

  PyType_Spec description{
      .name = full_name,
      .basicsize = static_cast<int>(instance_size),
      .itemsize = 0,
      .flags = static_cast<unsigned>(Py_TPFLAGS_DEFAULT | Py_TPFLAGS_IMMUTABLETYPE |
                                     (has_constructor ? 0 : Py_TPFLAGS_DISALLOW_INSTANTIATION)),
      .slots = slots_.data(),
  };
  return reinterpret_cast<PyTypeObject*>(Ref::steal(PyType_FromSpec(&description)).release());
}

}  // namespace tamsket::python
