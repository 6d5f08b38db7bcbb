#include "platform/base/Memory.h"

#include <atomic>
#include <cerrno>
#include <cstdint>

#include <sys/mman.h>
#include <unistd.h>

namespace base {
namespace {

#ifdef MADV_POPULATE_WRITE
constexpr int kPopulateWrite = MADV_POPULATE_WRITE;
#else
constexpr int kPopulateWrite = 23;  // Linux 5.14 and later
#endif

// Cleared when the system refuses: a kernel before 5.14 knows no such advice.
std::atomic<bool> populateWorks{true};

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

}  // namespace base
