/// The saved form of an array: its shape, its strides, and its elements as one list.
#pragma once

#include <cstddef>
#include <span>
#include <utility>

#include "array/ndarray.h"
#include "persist/decode.h"
#include "persist/encode.h"
#include "persist/validation.h"
#include "support/memory.h"

namespace tamsket::persist {

auto array_record(auto& dims, auto& strides, auto& storage) {
  return Record("NdArray", Field("shape", Record("Shape", Field("dims", dims))),
                Field("strides", strides), Field("storage", storage));
}

/// Requires an array that is not a sliced view.
template <class T>
void encode(Writer& writer, const NdArray<T>& array) {
  const std::span<const T> elements = array.as_slice_unchecked();
  encode(writer, array_record(array.dims(), array.strides(), elements));
}

template <class T>
void decode(Reader& reader, Storage<T>& storage) {
  decode_list(reader, [&](Reader& elements, std::size_t count) {
    GrowingBlock block(sizeof(T));
    for (std::size_t i = 0; i < count;) {
      const std::size_t room = next_room<T>(i, count);
      T* const out = static_cast<T*>(block.grow(room));
      prefault_room(out + i, room - i, elements);
      for (; i < room; ++i) {
        const T element = elements.read_float<T>();
        out[i] = element;
      }
    }
    storage = Storage<T>::adopt(std::move(block), count);
  });
}

template <class T>
void decode(Reader& reader, NdArray<T>& array) {
  Dims dims;
  Dims strides;
  auto storage = Storage<T>::uninitialized(0);
  decode(reader, array_record(dims, strides, storage));
  try {
    Shape shape = validate_layout(std::move(dims), strides, storage.size());
    array = NdArray<T>(std::move(shape), std::move(storage));
  } catch (const Error& fault) {
    reader.defer(fault);
  }
}

}  // namespace tamsket::persist
