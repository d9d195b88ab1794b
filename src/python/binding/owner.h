/// Memory that crosses the border: an array keeps Python's alive, and Python an array's.
#pragma once

#include <memory>
#include <tuple>

#include "python/binding/ref.h"

namespace tamsket::python {

/// An owner for `Storage` that holds `object`. It must be dropped under the interpreter lock.
std::shared_ptr<const void> keep_alive(Ref object);

/// An opaque Python object that owns `value`.
template <class T>
Ref make_capsule(std::unique_ptr<T> value) {
  Ref capsule = Ref::steal(PyCapsule_New(value.get(), nullptr, [](PyObject* self) {
    delete static_cast<T*>(PyCapsule_GetPointer(self, nullptr));
  }));
  std::ignore = value.release();
  return capsule;
}

}  // namespace tamsket::python
