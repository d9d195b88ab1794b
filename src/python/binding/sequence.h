/// Reading the items of a Python sequence. Converting an item can run Python code that changes the
/// sequence, so it is read through its iterator, and each item is held while it is in use.
#pragma once

#include <cstddef>

#include "python/binding/ref.h"

namespace tamsket::python {

/// A `str` passes the interpreter's sequence check, but never stands for a list of things here.
inline bool is_sequence(PyObject* object) {
  return PySequence_Check(object) != 0 && !PyUnicode_Check(object);
}

/// Calls `visit(item)` until it returns false, and tells whether it never did.
bool for_each_item(PyObject* sequence, auto visit) {
  const Ref iterator = Ref::steal(PyObject_GetIter(sequence));
  while (const Ref item = Ref::steal_or_empty(PyIter_Next(iterator.get()))) {
    if (!visit(item.get())) return false;
  }
  if (PyErr_Occurred() != nullptr) throw PythonError{};
  return true;
}

/// The length that `sequence` claims, or 0. Reserving it makes an absurd one fail at once.
inline std::size_t length_hint(PyObject* sequence) {
  const Py_ssize_t length = PyObject_Size(sequence);
  if (length >= 0) return static_cast<std::size_t>(length);
  PyErr_Clear();
  return 0;
}

}  // namespace tamsket::python
