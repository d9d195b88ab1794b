/// What the operators share: they decline operands that they cannot use, so that the interpreter
/// can ask the other side.
#pragma once

#include "python/array/array_like.h"

namespace tamsket::python {

inline Ref not_implemented() { return Ref::borrow(Py_NotImplemented); }

/// `operation(self, other)` if `left` is an `Array` and `right` is array-like, or else nothing.
std::optional<Ref> try_forward(PyObject* left, PyObject* right, auto operation) {
  if (!Borrow<const PyArray>::is_available(left)) return std::nullopt;
  const Borrow<const PyArray> self(left);
  const auto other = try_from_python<ArrayLike>(right);
  if (!other) return std::nullopt;
  return to_python(operation(*self, *other));
}

}  // namespace tamsket::python
