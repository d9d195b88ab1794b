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

/// Memory for items that arrive one by one, of a number that is known only when the last has come.
/// It grows with `realloc`, which can often extend a block where it lies, or move the pages of a
/// large one, rather than copy it.
class GrowingBlock {
 public:
  /// Room for no item yet.
  explicit GrowingBlock(std::size_t item_size);

  /// Makes room for `count` items in all, and returns where they now begin. The items that were
  /// there keep their values, and the new room is in no particular state. Fails as
  /// `allocate_uninitialized` does.
  void* grow(std::size_t count);

  /// Hands the block over, as `allocate_uninitialized` would have given it.
  std::shared_ptr<void> release() &&;

 private:
  struct Free {
    void operator()(void* block) const;
  };

  std::size_t item_size_;
  std::unique_ptr<void, Free> block_;
};

/// Has the system map a block of many pages all at once, which costs less than a fault for each
/// of them. Only a hint, for memory that is about to be written from end to end.
void prefault(void* block, std::size_t bytes);

/// Whether a `T` may be read at `address`.
template <class T>
bool is_aligned(const void* address) {
  return reinterpret_cast<std::uintptr_t>(address) % alignof(T) == 0;
}

}  // namespace tamsket
