// The buffer protocol: other code reads an array's memory in place, and can write an owned one's.
#include <concepts>
#include <cstddef>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "python/array/members.h"

namespace tamsket::python {
namespace {

/// What an exported view points to, freed when the view is released.
struct BufferViewInternal {
  std::vector<Py_ssize_t> shape;
  std::vector<Py_ssize_t> strides;
};

template <Element T>
constexpr const char* kFormat = std::same_as<T, double>  ? "d"
                                : std::same_as<T, float> ? "f"
                                                         : "q";

bool requests(int flags, int wanted) { return (flags & wanted) == wanted; }

void check_buffer(bool holds, std::string_view message) {
  if (!holds) fail(ErrorKind::Buffer, message);
}

void check_contiguity(const Py_buffer& view, int flags) {
  const auto meets = [&](int request, char order) {
    return !requests(flags, request) || PyBuffer_IsContiguous(&view, order) != 0;
  };
  check_buffer(meets(PyBUF_C_CONTIGUOUS, 'C'), "Array is not C-contiguous");
  check_buffer(meets(PyBUF_F_CONTIGUOUS, 'F'), "Array is not Fortran-contiguous");
  check_buffer(meets(PyBUF_ANY_CONTIGUOUS, 'A'), "Array is not contiguous");
}

/// Fills in everything but the exporting object.
template <Element T>
void describe(const NdArray<T>& array, Py_buffer& view, int flags) {
  check_buffer(array.is_owned() || !requests(flags, PyBUF_WRITABLE), "Object is not writable");
  check_buffer(
      !array.is_strided() || requests(flags, PyBUF_STRIDES),
      "Array is not contiguous; request strides (PyBUF_STRIDES) or call to_contiguous() first");
  // Consumers count on this limit: the interpreter's own copy recurses once for each axis.
  check_buffer(array.ndim() <= PyBUF_MAX_NDIM, "Array has too many dimensions for a buffer");

  auto internal = std::make_unique<BufferViewInternal>();
  for (std::size_t axis = 0; axis < array.ndim(); ++axis) {
    internal->shape.push_back(static_cast<Py_ssize_t>(array.dims()[axis]));
    internal->strides.push_back(static_cast<Py_ssize_t>(array.strides()[axis] * sizeof(T)));
  }
  view.buf = const_cast<T*>(array.storage().data());
  view.len = static_cast<Py_ssize_t>(array.size() * sizeof(T));
  view.itemsize = sizeof(T);
  view.readonly = array.is_owned() ? 0 : 1;
  view.ndim = static_cast<int>(array.ndim());
  view.format = requests(flags, PyBUF_FORMAT) ? const_cast<char*>(kFormat<T>) : nullptr;
  view.shape = internal->shape.data();
  view.strides = internal->strides.data();
  view.suboffsets = nullptr;
  check_contiguity(view, flags);
  view.internal = internal.release();
}

int get_buffer_slot(PyObject* object, Py_buffer* view, int flags) {
  view->obj = nullptr;
  return guard([&] {
    const Borrow<const PyArray> self(object, ErrorKind::Internal);
    check_buffer(self->alive(), "Array has been consumed by a tree");
    self->visit([&](const auto& array) { describe(array, *view, flags); });
    self->count_export();
    view->obj = Ref::borrow(object).release();
    return 0;
  });
}

/// Takes no borrow: a view can be released in the middle of an assignment, and that cannot fail.
void release_buffer_slot(PyObject* object, Py_buffer* view) {
  if (view->internal == nullptr) return;
  delete static_cast<BufferViewInternal*>(std::exchange(view->internal, nullptr));
  static_cast<Instance<PyArray>*>(object)->value.count_release();
}

}  // namespace

void define_buffer_protocol(ArrayClass& cls) {
  cls.slot(Py_bf_getbuffer, &get_buffer_slot);
  cls.slot(Py_bf_releasebuffer, &release_buffer_slot);
}

}  // namespace tamsket::python
