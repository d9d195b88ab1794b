#include "support/memory.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <new>

#include "support/checked_size.h"

namespace tamsket {
namespace {

/// Page faults cost more than the arithmetic that fills a fresh array, unless the pages are huge.
void prefer_huge_pages([[maybe_unused]] void* block, [[maybe_unused]] std::size_t bytes) {
#ifdef MADV_HUGEPAGE
  constexpr std::size_t kHugePage = std::size_t{2} << 20;
  if (bytes >= 2 * kHugePage && std::align(kHugePage, kHugePage, block, bytes) != nullptr) {
    madvise(block, bytes - bytes % kHugePage, MADV_HUGEPAGE);
  }
#endif
}

/// At least one byte, so that an empty array has an address too.
std::size_t byte_count(std::size_t count, std::size_t item_size) {
  return std::max<std::size_t>(checked_multiply(count, item_size), 1);
}

std::shared_ptr<void> adopt(void* block, std::size_t bytes) {
  if (block == nullptr) throw std::bad_alloc();
  prefer_huge_pages(block, bytes);
  return {block, [](void* memory) { std::free(memory); }};
}

}  // namespace

std::shared_ptr<void> allocate_uninitialized(std::size_t count, std::size_t item_size) {
  const std::size_t bytes = byte_count(count, item_size);
  return adopt(std::malloc(bytes), bytes);
}

std::shared_ptr<void> allocate_zeroed(std::size_t count, std::size_t item_size) {
  const std::size_t bytes = byte_count(count, item_size);
  return adopt(std::calloc(bytes, 1), bytes);
}

}  // namespace tamsket
