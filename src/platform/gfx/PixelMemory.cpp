#include "platform/gfx/PixelMemory.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <unordered_map>
#include <utility>
#include <vector>

#include <sys/mman.h>

#include "platform/base/Memory.h"
#include "platform/base/Mutex.h"
#include "platform/base/Sanitizers.h"

#ifdef ORV_ADDRESS_SANITIZER
#include <sanitizer/asan_interface.h>
#endif

namespace gfx {
namespace {

constexpr std::size_t kHugePage = 2 * 1024 * 1024;
// Blocks under 2 MB are carved from regions of this size, in steps of
// kGranule; larger ones are mapped each on its own, in whole 2 MB pages.
constexpr std::size_t kRegionBytes = 32 * 1024 * 1024;
constexpr std::size_t kGranule = 64 * 1024;

// Blocks of one size class serve each other: a block's own size rounded up
// to kGranule under 2 MB, to 2 MB from there.
std::size_t classBytes(std::size_t bytes) {
  const std::size_t step = bytes < kHugePage ? kGranule : kHugePage;
  return (bytes + step - 1) / step * step;
}

// Use-after-release and writes past a block's end stay visible to the
// address checker of the test builds.
void markUsable([[maybe_unused]] void* block, [[maybe_unused]] std::size_t bytes,
                [[maybe_unused]] std::size_t size) {
#ifdef ORV_ADDRESS_SANITIZER
  ASAN_UNPOISON_MEMORY_REGION(block, bytes);
  const std::size_t end = (bytes + 7) / 8 * 8;
  if (end < size) ASAN_POISON_MEMORY_REGION(static_cast<char*>(block) + end, size - end);
#endif
}

void markReleased([[maybe_unused]] void* block, [[maybe_unused]] std::size_t size) {
#ifdef ORV_ADDRESS_SANITIZER
  ASAN_POISON_MEMORY_REGION(block, size);
#endif
}

// Memory given back to the system may be mapped again by anyone.
void unmap(void* block, std::size_t size) {
#ifdef ORV_ADDRESS_SANITIZER
  ASAN_UNPOISON_MEMORY_REGION(block, size);
#endif
  munmap(block, size);
}

// `bytes` (a multiple of 64 KB) of fresh memory at a 2 MB boundary, which
// the system is asked (`hugePages`) to back with 2 MB pages; where it backs
// them with 4 KB pages only (transparent huge pages off), the memory is as
// good. Null when the system has none.
void* mapHugeAligned(std::size_t bytes, bool hugePages = true) {
  const std::size_t span = bytes + kHugePage;
  void* raw = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  const auto start = reinterpret_cast<std::uintptr_t>(raw);
  const std::uintptr_t aligned = (start + kHugePage - 1) & ~(kHugePage - 1);
  if (aligned > start) munmap(raw, aligned - start);
  const std::uintptr_t tail = aligned + bytes;
  if (start + span > tail) munmap(reinterpret_cast<void*>(tail), start + span - tail);
  void* block = reinterpret_cast<void*>(aligned);
  if (hugePages) madvise(block, bytes, MADV_HUGEPAGE);
  return block;
}

// How many PixelPagesNotKept scopes the thread is in.
thread_local int pagesNotKeptScopes = 0;

struct FreeBlock {
  void* block;
  bool holdsPages;
};

class Pool {
 public:
  void* allocate(std::size_t bytes) {
    const std::size_t size = classBytes(bytes);
    void* block = nullptr;
    // A block for one use takes 4 KB pages, as many as its pixels touch,
    // rather than whole 2 MB pages that it would hold only for a moment.
    const bool oneUse = pagesNotKeptScopes > 0;
    {
      base::UniqueLock lock(mutex_);
      block = reuse(size);
      if (!block && size < kHugePage && !oneUse) block = carve(size);
    }
    if (!block) block = mapHugeAligned(size, !oneUse);
    if (!block) throw std::bad_alloc();
    markUsable(block, bytes, size);
    return block;
  }

  void release(void* block, std::size_t bytes) noexcept {
    const std::size_t size = classBytes(bytes);
    markReleased(block, size);
    if (pagesNotKeptScopes == 0) {
      base::UniqueLock lock(mutex_);
      if (retained_ + size <= kRetainedPixelBytes) {
        free_[size].push_back({block, true});
        retained_ += size;
        return;
      }
    }
    // Over the bound, or released for one use: the pages go back to the
    // system. A large block is unmapped; a smaller one stays mapped, for a
    // block of its size that will take fresh pages.
    if (size >= kHugePage) {
      unmap(block, size);
      return;
    }
    madvise(block, size, MADV_DONTNEED);
    base::UniqueLock lock(mutex_);
    std::vector<FreeBlock>& blocks = free_[size];
    blocks.insert(blocks.begin(), {block, false});
  }

  std::size_t retained() {
    base::UniqueLock lock(mutex_);
    return retained_;
  }

  void trim() noexcept {
    std::vector<std::pair<void*, std::size_t>> unmapped;
    {
      base::UniqueLock lock(mutex_);
      for (auto& [size, blocks] : free_) {
        for (auto it = blocks.begin(); it != blocks.end();) {
          if (!it->holdsPages) {
            ++it;
          } else if (size >= kHugePage) {
            unmapped.emplace_back(it->block, size);
            it = blocks.erase(it);
          } else {
            madvise(it->block, size, MADV_DONTNEED);
            it->holdsPages = false;
            ++it;
          }
        }
        // Blocks with pages are taken first: they lie at the back.
        std::stable_partition(blocks.begin(), blocks.end(),
                              [](const FreeBlock& b) { return !b.holdsPages; });
      }
      retained_ = 0;
    }
    for (const auto& [block, size] : unmapped) unmap(block, size);
  }

 private:
  // The last released block of the size, those with pages first.
  void* reuse(std::size_t size) ORV_REQUIRES(mutex_) {
    const auto found = free_.find(size);
    if (found == free_.end() || found->second.empty()) return nullptr;
    const FreeBlock taken = found->second.back();
    found->second.pop_back();
    if (taken.holdsPages) retained_ -= size;
    return taken.block;
  }

  // A new block from the current region, or from a new one when the rest of
  // the current one is too small (that rest is never written, so it takes no
  // memory).
  void* carve(std::size_t size) ORV_REQUIRES(mutex_) {
    if (regionEnd_ - regionNext_ < size) {
      void* region = mapHugeAligned(kRegionBytes);
      if (!region) return nullptr;
      regionNext_ = reinterpret_cast<std::uintptr_t>(region);
      regionEnd_ = regionNext_ + kRegionBytes;
    }
    void* block = reinterpret_cast<void*>(regionNext_);
    regionNext_ += size;
    return block;
  }

  base::Mutex mutex_;
  std::unordered_map<std::size_t, std::vector<FreeBlock>> free_ ORV_GUARDED_BY(mutex_);
  std::size_t retained_ ORV_GUARDED_BY(mutex_) = 0;
  std::uintptr_t regionNext_ ORV_GUARDED_BY(mutex_) = 0;
  std::uintptr_t regionEnd_ ORV_GUARDED_BY(mutex_) = 0;
};

// Never destroyed: images held by other static objects give their pixels
// back while the program ends.
Pool& pool() {
  static Pool* const instance = new Pool;
  return *instance;
}

}  // namespace

void* allocatePixelMemory(std::size_t bytes) {
  return pool().allocate(bytes);
}

void releasePixelMemory(void* block, std::size_t bytes) noexcept {
  if (block) pool().release(block, bytes);
}

std::size_t retainedPixelMemory() {
  return pool().retained();
}

void trimPixelMemory() noexcept {
  pool().trim();
}

void preparePixelMemory(std::size_t bytes, int count) noexcept {
  if (bytes < kPooledPixelBytes || count <= 0) return;
  std::vector<void*> blocks;
  try {
    blocks.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
      void* block = pool().allocate(bytes);
      blocks.push_back(block);
      base::mapInWholePages(block, bytes);
    }
  } catch (const std::bad_alloc&) {
    // As many as memory allowed are kept.
  }
  for (void* block : blocks) pool().release(block, bytes);
}

PixelPagesNotKept::PixelPagesNotKept() noexcept {
  ++pagesNotKeptScopes;
}

PixelPagesNotKept::~PixelPagesNotKept() {
  --pagesNotKeptScopes;
}

}  // namespace gfx
