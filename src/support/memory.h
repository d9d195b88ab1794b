/// Raw memory for the elements of arrays.
#pragma once

#include <cstddef>
#include <memory>

namespace tamsket {

/// Memory for `count` items of `item_size` bytes, in no particular state. A byte count that
/// overflows is a `ValueError`; one that cannot be had throws `std::bad_alloc`.
std::shared_ptr<void> allocate_uninitialized(std::size_t count, std::size_t item_size);

/// The same, all zero. Large blocks cost nothing until they are touched.
std::shared_ptr<void> allocate_zeroed(std::size_t count, std::size_t item_size);

}  // namespace tamsket
