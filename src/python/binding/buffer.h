/// Reading objects with the buffer protocol.
#pragma once

#include <optional>

#include "array/ndarray.h"
#include "python/binding/ref.h"

namespace tamsket::python {

/// The buffer of `object`, if it has one whose items are `T` in native byte order: shared if it is
/// aligned and in C order, and else copied.
template <Element T>
std::optional<NdArray<T>> read_buffer(PyObject* object);

}  // namespace tamsket::python
