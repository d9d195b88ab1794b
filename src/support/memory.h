/// Raw memory for the elements of arrays.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace tamsket {

/// Memory for `count` items of `item_size` bytes, in no particular state. A byte count that
/// overflows is a `ValueError`; one that cannot be had throws `std::bad_alloc`.
std::shared_ptr<void> allocate_uninitialized(std::size_t count, std::size_t item_size);

/// The same, all zero. Large blocks cost nothing until they are touched.
std::shared_ptr<void> allocate_zeroed(std::size_t count, std::size_t item_size);

/// Has the system map a large block all at once, which costs less than a fault for each of its
/// pages. Only a hint, for memory that is about to be written from end to end.
void prefault(void* block, std::size_t bytes);

/// Whether a `T` may be read at `address`.
template <class T>
bool is_aligned(const void* address) {
  return reinterpret_cast<std::uintptr_t>(address) % alignof(T) == 0;
}

}  // namespace tamsket
