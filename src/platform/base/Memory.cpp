#include "platform/base/Memory.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <sys/mman.h>
#include <unistd.h>

#if defined(ORV_TCMALLOC)
#include <gperftools/malloc_extension.h>
#elif defined(__GLIBC__)
#include <malloc.h>
#endif

#include "platform/base/Sanitizers.h"

// The per-thread heaps advised below are the C library's allocator's
// (ORV_GLIBC_HEAP): a sanitizer's and tcmalloc have none.

namespace base {
namespace {

#ifdef MADV_POPULATE_WRITE
constexpr int kPopulateWrite = MADV_POPULATE_WRITE;
#else
constexpr int kPopulateWrite = 23;  // Linux 5.14 and later
#endif

#ifdef ORV_GLIBC_HEAP
#ifdef MADV_COLLAPSE
constexpr int kCollapse = MADV_COLLAPSE;
#else
constexpr int kCollapse = 25;  // Linux 6.1 and later
#endif

#endif

// Cleared when the system refuses: a kernel before 5.14 knows no such advice.
std::atomic<bool> populateWorks{true};

#ifdef ORV_GLIBC_HEAP
constexpr std::uintptr_t kLargePage = std::uintptr_t{2} << 20;
// The allocator reserves each per-thread heap as 64 MB of address space, of
// which the part in use is readable and writable and the rest reserved.
constexpr std::uintptr_t kThreadHeapSpan = std::uintptr_t{64} << 20;

// One line of /proc/self/maps: an anonymous mapping has no file (inode 0).
struct Mapping {
  std::uintptr_t start = 0;
  std::uintptr_t end = 0;
  char perms[5] = {};
  bool anonymous = false;
};

bool parseMapping(const char* line, Mapping& m) {
  std::uintmax_t start = 0;
  std::uintmax_t end = 0;
  std::uintmax_t offset = 0;
  std::uintmax_t inode = 0;
  char device[16] = {};
  int pathAt = 0;
  if (std::sscanf(line, "%jx-%jx %4s %jx %15s %ju %n", &start, &end, m.perms, &offset, device,
                  &inode, &pathAt) < 6) {
    return false;
  }
  m.start = static_cast<std::uintptr_t>(start);
  m.end = static_cast<std::uintptr_t>(end);
  m.anonymous = inode == 0 && (line[pathAt] == '\0' || line[pathAt] == '\n');
  return true;
}

// The address range of the per-thread heap that holds `at`: its writable
// part and the reserved part right after it, together at most 64 MB. False
// when `at` lies elsewhere (the first thread's heap, a file, a sanitizer's
// memory).
bool threadHeapAround(std::uintptr_t at, std::uintptr_t& start, std::uintptr_t& end) {
  std::FILE* maps = std::fopen("/proc/self/maps", "re");
  if (!maps) return false;
  char line[512];
  bool found = false;
  Mapping heap;
  while (std::fgets(line, sizeof line, maps)) {
    Mapping m;
    if (!parseMapping(line, m)) continue;
    if (!found) {
      if (m.start <= at && at < m.end) {
        if (!m.anonymous || m.perms[0] != 'r' || m.perms[1] != 'w') break;
        heap = m;
        found = true;
      }
      continue;
    }
    // The reserve follows the writable part without a gap.
    if (m.start == heap.end && m.anonymous && m.perms[0] == '-' && m.perms[1] == '-') {
      heap.end = m.end;
    }
    break;
  }
  std::fclose(maps);
  if (!found) return false;
  // The allocator's per-thread heaps start at a 64 MB boundary and never
  // span more; anything else is not one.
  if (heap.start % kThreadHeapSpan != 0 || heap.end - heap.start > kThreadHeapSpan) return false;
  start = heap.start;
  end = heap.end;
  return true;
}
#endif

}  // namespace

void mapInWholePages(void* start, std::size_t bytes) noexcept {
  if (!populateWorks.load(std::memory_order_relaxed)) return;
  static const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  if (page == 0 || (page & (page - 1)) != 0) return;
  const auto at = reinterpret_cast<std::uintptr_t>(start);
  const std::uintptr_t first = (at + page - 1) & ~(page - 1);
  const std::uintptr_t end = (at + bytes) & ~(page - 1);
  if (end <= first) return;
  if (madvise(reinterpret_cast<void*>(first), end - first, kPopulateWrite) != 0 &&
      (errno == EINVAL || errno == ENOSYS)) {
    populateWorks.store(false, std::memory_order_relaxed);
  }
}

void backThreadHeapWithLargePages() noexcept {
#ifdef ORV_GLIBC_HEAP
  // A small block of the thread's own heap tells where that heap lies.
  void* probe = std::malloc(64);
  if (!probe) return;
  const auto at = reinterpret_cast<std::uintptr_t>(probe);
  std::free(probe);
  std::uintptr_t start = 0;
  std::uintptr_t end = 0;
  if (!threadHeapAround(at, start, end)) return;
  if (madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE) != 0) return;
  // The heap's first 2 MB already holds a few 4 KB pages (the allocator's
  // own records, the thread's first blocks), and a page table with 4 KB pages
  // stays one until gathered: gather it now, or every other 4 KB of it would
  // fault one by one.
  if (end - start >= kLargePage) madvise(reinterpret_cast<void*>(start), kLargePage, kCollapse);
#endif
}

void configureAllocator() noexcept {
#if defined(ORV_TCMALLOC)
  static std::atomic<bool> done{false};
  if (done.exchange(true)) return;
  MallocExtension* allocator = MallocExtension::instance();
  allocator->SetMemoryReleaseRate(0);
  allocator->SetNumericProperty("tcmalloc.max_total_thread_cache_bytes", std::size_t{1} << 20);
#endif
}

void prepareHeap(std::size_t bytes) noexcept {
#if defined(ORV_TCMALLOC)
  void* block = std::malloc(bytes);
  if (!block) return;
  mapInWholePages(block, bytes);
  std::free(block);
#else
  (void)bytes;
#endif
}

void returnFreeHeap() noexcept {
#if defined(ORV_TCMALLOC)
  MallocExtension::instance()->ReleaseFreeMemory();
#elif defined(ORV_GLIBC_HEAP)
  ::malloc_trim(0);
#endif
}

}  // namespace base
