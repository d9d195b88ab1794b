#include "support/memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <new>

#include "support/checked_size.h"

namespace tamsket {
namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;
/// Below this, the faults cost less than the call that would spare them.
constexpr std::size_t kWorthPrefaulting = std::size_t{64} << 10;

/// Gives the system `advice` on the pages of `page_size` that lie wholly within a block.
[[maybe_unused]] void advise_whole_pages(void* block, std::size_t bytes, std::size_t page_size,
                                         int advice) {
  if (std::align(page_size, page_size, block, bytes) != nullptr) {
    madvise(block, bytes - bytes % page_size, advice);
  }
}

/// Page faults cost more than the arithmetic that fills a fresh array, unless the pages are huge.
void prefer_huge_pages([[maybe_unused]] void* block, [[maybe_unused]] std::size_t bytes) {
#ifdef MADV_HUGEPAGE
  advise_whole_pages(block, bytes, kHugePage, MADV_HUGEPAGE);
#endif
}

/// At least one byte, so that an empty array has an address too.
std::size_t byte_count(std::size_t count, std::size_t item_size) {
  return std::max<std::size_t>(checked_multiply(count, item_size), 1);
}

/// Fails unless `block` is there, and says how its pages should be mapped.
void* check_block(void* block, std::size_t bytes) {
  if (block == nullptr) throw std::bad_alloc();
  if (bytes >= 2 * kHugePage) prefer_huge_pages(block, bytes);
  return block;
}

std::shared_ptr<void> adopt(void* block, std::size_t bytes) {
  return {check_block(block, bytes), [](void* memory) { std::free(memory); }};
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

GrowingBlock::GrowingBlock(std::size_t item_size) : item_size_(item_size) {}

void* GrowingBlock::grow(std::size_t count) {
  const std::size_t bytes = byte_count(count, item_size_);
  void* const block = block_.release();
  void* const grown = std::realloc(block, bytes);
  // If that fails, the old block is still there, to be freed with this.
  block_.reset(grown == nullptr ? block : grown);
  return check_block(grown, bytes);
}

std::shared_ptr<void> GrowingBlock::release() && {
  if (block_ == nullptr) grow(0);
  return std::move(block_);
}

void GrowingBlock::Free::operator()(void* block) const { std::free(block); }

void prefault(void* block, std::size_t bytes) {
  if (bytes < kWorthPrefaulting) return;
  prefer_huge_pages(block, bytes);
#ifdef MADV_POPULATE_WRITE
  advise_whole_pages(block, bytes, sysconf(_SC_PAGESIZE), MADV_POPULATE_WRITE);
#endif
}

}  // namespace tamsket
