#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "support/error.h"
#include "support/memory.h"

namespace tamsket {

enum class StorageKind : std::uint8_t {
  Owned,     ///< The array's own memory, and the only kind that can be written.
  External,  ///< Someone else's memory, such as a NumPy array's.
  Strided,   ///< A window on memory that sliced views share, read through the array's strides.
  Buffer,    ///< The memory of an object with the buffer protocol.
};

/// Where an array's elements live. Every kind but `Strided` holds them in one row-major run.
///
/// A type-erased owner keeps the memory alive, which is how this library can look at Python's
/// memory without knowing Python. Such an owner must be dropped under the interpreter lock.
template <class T>
class Storage {
 public:
  using Owner = std::shared_ptr<const void>;

  /// Takes over a vector without copying it.
  explicit Storage(std::vector<T> elements) : size_(elements.size()) {
    auto owner = std::make_shared<std::vector<T>>(std::move(elements));
    data_ = owner->data();
    owner_ = std::move(owner);
  }

  /// Read-only storage over `size` elements at `data`, which live as long as `owner` does.
  Storage(StorageKind kind, const T* data, std::size_t size, Owner owner)
      : kind_(kind), data_(data), size_(size), owner_(std::move(owner)) {}

  static Storage uninitialized(std::size_t size) {
    return Storage(allocate_uninitialized(size, sizeof(T)), size);
  }
  static Storage zeroed(std::size_t size) {
    return Storage(allocate_zeroed(size, sizeof(T)), size);
  }
  /// Takes over a block that has grown to `size` elements at least.
  static Storage adopt(GrowingBlock block, std::size_t size) {
    return Storage(std::move(block).release(), size);
  }

  Storage(Storage&&) noexcept = default;
  Storage& operator=(Storage&&) noexcept = default;

  StorageKind kind() const { return kind_; }
  std::size_t size() const { return size_; }
  const T* data() const { return data_; }
  const Owner& owner() const { return owner_; }

  std::span<T> as_mutable_slice() {
    require(kind_ == StorageKind::Owned, "writing requires owned (mutable) storage");
    return {const_cast<T*>(data_), size_};
  }

 private:
  Storage(std::shared_ptr<void> block, std::size_t size)
      : data_(static_cast<const T*>(block.get())), size_(size), owner_(std::move(block)) {}

  StorageKind kind_ = StorageKind::Owned;
  const T* data_ = nullptr;
  std::size_t size_ = 0;
  Owner owner_;
};

}  // namespace tamsket
