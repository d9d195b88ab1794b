/// What the operators share: they decline operands that they cannot use, so that the interpreter
/// can ask the other side.
#pragma once

#include <optional>

#include "python/array/array_like.h"

namespace tamsket::python {

inline Ref not_implemented() { return Ref::borrow(Py_NotImplemented); }

/// An `Array` on the left of an operator, and something array-like on the right.
struct Operands {
  Borrow<const PyArray> self;
  ArrayLike other;

  static std::optional<Operands> accept(PyObject* left, PyObject* right) {
    if (!Borrow<const PyArray>::is_available(left)) return std::nullopt;
    return attempt(
        [&] { return Operands{Borrow<const PyArray>(left), ArrayLike::extract(right)}; });
  }
};

}  // namespace tamsket::python
