#include "python/binding/buffer.h"

#include <bit>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>

#include "python/binding/owner.h"
#include "support/memory.h"

namespace tamsket::python {
namespace {

/// A held buffer. Exporters may point into the record itself, so it never moves.
struct BufferView : Py_buffer {
  BufferView() : Py_buffer{} {}
  BufferView(const BufferView&) = delete;
  BufferView& operator=(const BufferView&) = delete;
  ~BufferView() { PyBuffer_Release(this); }

  /// Null if `object` gives no buffer.
  static std::unique_ptr<BufferView> request(PyObject* object) {
    auto view = std::make_unique<BufferView>();
    if (PyObject_GetBuffer(object, view.get(), PyBUF_FULL_RO) == 0) return view;
    PyErr_Clear();
    view->obj = nullptr;
    return nullptr;
  }

  template <Element T>
  bool holds() const {
    constexpr std::string_view kNativeOrder =
        std::endian::native == std::endian::little ? "@=<" : "@=>!";
    constexpr std::string_view kCodes = std::integral<T>              ? "qln"
                                        : sizeof(T) == sizeof(double) ? "d"
                                                                      : "f";
    std::string_view code = format == nullptr ? "B" : format;
    if (code.find_first_of(kNativeOrder) == 0) code.remove_prefix(1);
    return itemsize == sizeof(T) && code.size() == 1 && code.find_first_of(kCodes) == 0;
  }
};

}  // namespace

template <Element T>
std::optional<NdArray<T>> read_buffer(PyObject* object) {
  std::unique_ptr<BufferView> view = BufferView::request(object);
  if (!view || !view->holds<T>() || (view->ndim > 0 && view->shape == nullptr)) return std::nullopt;

  Shape shape(Dims(view->shape, view->shape + view->ndim));
  const std::size_t count = static_cast<std::size_t>(view->len) / sizeof(T);
  if (is_aligned<T>(view->buf) && PyBuffer_IsContiguous(view.get(), 'C') != 0) {
    const auto* const data = static_cast<const T*>(view->buf);
    auto owner = keep_alive(make_capsule(std::move(view)));
    return NdArray<T>(std::move(shape),
                      Storage<T>(StorageKind::Buffer, data, count, std::move(owner)));
  }
  NdArray<T> copy(std::move(shape), Storage<T>::uninitialized(count));
  check_status(PyBuffer_ToContiguous(copy.as_mutable_slice().data(), view.get(), view->len, 'C'));
  return copy;
}

template std::optional<NdArray<double>> read_buffer(PyObject*);
template std::optional<NdArray<float>> read_buffer(PyObject*);
template std::optional<NdArray<std::int64_t>> read_buffer(PyObject*);

}  // namespace tamsket::python
