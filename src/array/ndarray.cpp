#include "array/ndarray.h"

#include <cmath>
#include <cstdint>

#include "array/strided_iter.h"

namespace tamsket {

void require_storage_length(std::size_t length, std::size_t shape_size) {
  require_equal(length, shape_size, "Storage length {} doesn't match shape size {}", length,
                shape_size);
}

template <Element T>
NdArray<T>::NdArray(Shape shape, Storage<T> storage)
    : shape_(std::move(shape)), strides_(shape_.strides_row_major()), storage_(std::move(storage)) {
  require_storage_length(storage_.size(), size());
}

template <Element T>
NdArray<T>::NdArray(std::vector<T> elements)
    : shape_(Shape::d1(elements.size())), strides_{1}, storage_(std::move(elements)) {}

template <Element T>
NdArray<T> NdArray<T>::uninitialized(Shape shape) {
  auto storage = Storage<T>::uninitialized(shape.size());
  return {std::move(shape), std::move(storage)};
}

template <Element T>
NdArray<T> NdArray<T>::zeros(Shape shape) {
  auto storage = Storage<T>::zeroed(shape.size());
  return {std::move(shape), std::move(storage)};
}

template <Element T>
NdArray<T> NdArray<T>::full(Shape shape, T value) {
  if (value == 0 && !std::signbit(value)) return zeros(std::move(shape));
  NdArray result = uninitialized(std::move(shape));
  std::ranges::fill(result.as_mutable_slice(), value);
  return result;
}

template <Element T>
const T* NdArray<T>::get(std::span<const std::size_t> indices) const {
  if (indices.size() != ndim()) return nullptr;
  std::size_t offset = 0;
  for (std::size_t axis = 0; axis < ndim(); ++axis) {
    if (indices[axis] >= shape_[axis]) return nullptr;
    offset += indices[axis] * strides_[axis];
  }
  return storage_.data() + offset;
}

template <Element T>
T* NdArray<T>::get_mut(std::span<const std::size_t> indices) {
  return is_owned() ? const_cast<T*>(get(indices)) : nullptr;
}

template <Element T>
FlatElements<T> NdArray<T>::as_contiguous_slice() const {
  return is_strided() ? FlatElements<T>(to_contiguous().storage_)
                      : FlatElements<T>(as_slice_unchecked());
}

template <Element T>
NdArray<T> NdArray<T>::to_contiguous() const {
  NdArray result = uninitialized(shape_);
  if (is_strided()) {
    gather_strided(shape_, strides_, result.as_mutable_slice(),
                   [data = storage_.data()](std::ptrdiff_t offset) { return data[offset]; });
  } else {
    std::ranges::copy(as_slice_unchecked(), result.as_mutable_slice().begin());
  }
  return result;
}

template <Element T>
NdArray<T> NdArray<T>::into_owned() && {
  return is_owned() ? std::move(*this) : to_contiguous();
}

template <Element T>
NdArray<T> NdArray<T>::as_view() const {
  return storage_.kind() == StorageKind::External ? alias() : to_contiguous();
}

template <Element T>
NdArray<T> NdArray<T>::alias(Shape shape) const {
  if (is_strided()) return {std::move(shape), to_contiguous().storage_};
  return {std::move(shape),
          Storage<T>(StorageKind::External, storage_.data(), size(), storage_.owner())};
}

template class NdArray<double>;
template class NdArray<float>;
template class NdArray<std::int64_t>;

}  // namespace tamsket
