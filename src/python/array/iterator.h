#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <span>

#include "array/ndarray.h"
#include "python/binding/class_builder.h"

namespace tamsket::python {

/// An iterator over a snapshot of an array's elements.
template <Element T>
struct ElementIterator {
  static constexpr const char* kPythonName =
      std::integral<T> ? "builtins.PyIntArrayIter" : "builtins.PyArrayIter";

  static void define(ClassBuilder<ElementIterator>& cls) {
    cls.doc("");
    cls.slot(Py_tp_iter, &PyObject_SelfIter);
    cls.template unary_slot<&next>(Py_tp_iternext);
  }

  /// An empty reference, with no exception set, ends the iteration.
  static Ref next(ElementIterator& self) {
    const std::span<const T> elements = self.snapshot.as_slice_unchecked();
    return self.position < elements.size() ? to_python(elements[self.position++]) : Ref();
  }

  NdArray<T> snapshot;
  std::size_t position = 0;
};

using PyArrayIter = ElementIterator<double>;
using PyIntArrayIter = ElementIterator<std::int64_t>;

}  // namespace tamsket::python
