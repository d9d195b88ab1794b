#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

#include "array/element.h"
#include "array/shape.h"
#include "array/storage.h"
#include "support/error.h"

namespace tamsket {

/// An array's elements as one row-major run: borrowed from the array, or gathered from a sliced
/// view. Use it no longer than the array lives.
template <class T>
class FlatElements : public std::span<const T> {
 public:
  explicit FlatElements(std::span<const T> borrowed) : std::span<const T>(borrowed) {}
  explicit FlatElements(const Storage<T>& gathered)
      : std::span<const T>(gathered.data(), gathered.size()), gathered_(gathered.owner()) {}

 private:
  typename Storage<T>::Owner gathered_;
};

/// An N-dimensional array. It can be moved but not copied: `to_contiguous` is the deep copy.
///
/// The strides count elements, and are row-major unless the storage is `Strided`.
template <Element T>
class NdArray {
 public:
  using value_type = T;

  /// A row-major array. Requires that `storage` holds exactly the shape's elements.
  NdArray(Shape shape, Storage<T> storage);
  NdArray(Shape shape, std::vector<T> elements)
      : NdArray(std::move(shape), Storage<T>(std::move(elements))) {}

  /// A 1-D array that takes over `elements`.
  explicit NdArray(std::vector<T> elements);

  /// A view whose element at offset 0 is the first of `window`, which must be `Strided`.
  NdArray(Shape shape, Dims strides, Storage<T> window)
      : shape_(std::move(shape)), strides_(std::move(strides)), storage_(std::move(window)) {}

  /// An owned array whose every element the caller is about to write.
  static NdArray uninitialized(Shape shape);
  static NdArray zeros(Shape shape);
  static NdArray full(Shape shape, T value);

  const Shape& shape() const { return shape_; }
  const Dims& dims() const { return shape_.dims(); }
  const Dims& strides() const { return strides_; }
  const Storage<T>& storage() const { return storage_; }
  std::size_t ndim() const { return shape_.ndim(); }
  std::size_t size() const { return shape_.size(); }
  bool is_owned() const { return storage_.kind() == StorageKind::Owned; }
  bool is_strided() const { return storage_.kind() == StorageKind::Strided; }

  /// The element at one position on each axis, or null if there is none.
  const T* get(std::span<const std::size_t> indices) const;
  /// As `get`, and null too unless the array is owned.
  T* get_mut(std::span<const std::size_t> indices);

  /// The elements in row-major order. Requires an array that is not a sliced view.
  std::span<const T> as_slice_unchecked() const {
    require(!is_strided(),
            "as_slice_unchecked() called on Strided storage; call to_contiguous() first");
    return {storage_.data(), storage_.size()};
  }
  /// The same for writing. Requires an owned array.
  std::span<T> as_mutable_slice() { return storage_.as_mutable_slice(); }
  /// The elements of any array in row-major order. Only a sliced view is copied.
  FlatElements<T> as_contiguous_slice() const;

  /// An owned row-major copy.
  NdArray to_contiguous() const;
  /// An owned array with these elements: this one if it is owned already, or else a copy.
  NdArray into_owned() &&;
  /// A second array over the same memory if that is `External`, or else an owned copy.
  NdArray as_view() const;
  /// A read-only row-major array that shares this one's memory where it can, and so sees later
  /// writes to it. It spares a copy to code that only reads its input and keeps nothing.
  NdArray alias() const { return alias(shape_); }
  /// The same under another shape, which must be of the same size.
  NdArray alias(Shape shape) const;

  /// An owned array of the same shape, holding `function` of each element.
  template <class Function>
  auto map(Function function) const {
    auto result = NdArray<std::invoke_result_t<Function, T>>::uninitialized(shape_);
    const FlatElements<T> elements = as_contiguous_slice();
    std::transform(elements.begin(), elements.end(), result.as_mutable_slice().begin(), function);
    return result;
  }

  /// An owned copy with each element converted by `element_cast`.
  template <Element To>
  NdArray<To> astype() const {
    return map([](T value) { return element_cast<To>(value); });
  }

 private:
  Shape shape_;
  Dims strides_;
  Storage<T> storage_;
};

/// The internal failure of building an array from the wrong number of elements.
void require_storage_length(std::size_t length, std::size_t shape_size);

extern template class NdArray<double>;
extern template class NdArray<float>;
extern template class NdArray<std::int64_t>;

}  // namespace tamsket
