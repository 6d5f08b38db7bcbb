/*
 * Keeps a process-wide change counter; relaxed ordering is enough to notice movement but does not
 * synchronise other data between threads.
 */
#include "platform/ui/ScreenChanges.h"

#include <atomic>

namespace ui {

namespace {
std::atomic<std::uint64_t> changes{0};
}  // namespace

std::uint64_t screenChangeCount() {
  return changes.load(std::memory_order_relaxed);
}

namespace detail {
void noteScreenChange() {
  changes.fetch_add(1, std::memory_order_relaxed);
}
}  // namespace detail

}  // namespace ui
