/// Reading objects with the buffer protocol.
#pragma once

#include <cstddef>
#include <optional>

#include "array/ndarray.h"
#include "python/binding/ref.h"

namespace tamsket::python {

/// The buffer of `object`, if it has one whose items are `T` in native byte order: shared if it is
/// aligned and in C order, and else copied.
template <Element T>
std::optional<NdArray<T>> read_buffer(PyObject* object);

/// The number of dimensions of the buffer of `object`, or 0 if it gives none.
std::size_t buffer_ndim(PyObject* object);

}  // namespace tamsket::python
