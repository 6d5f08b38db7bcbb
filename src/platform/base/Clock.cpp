/*
 * Answers now() from the system clock or from one that tests move by hand, chosen by an atomic
 * pointer in which null means the system clock. A new time or clock is stored first and the run
 * loops are woken afterwards, so that a woken loop reads the new value.
 */
#include "platform/base/Clock.h"

#include <atomic>
#include <chrono>

#include "platform/base/Mutex.h"
#include "platform/base/RunLoop.h"

namespace base {
namespace {

SystemClock& systemClock() {
  static SystemClock c;
  return c;
}
std::atomic<Clock*> currentClock{nullptr};

}  // namespace

double SystemClock::now() const {
  using namespace std::chrono;
  return duration<double>(system_clock::now().time_since_epoch()).count();
}

VirtualClock::VirtualClock(double start) : now_(start) {}

double VirtualClock::now() const {
  base::LockGuard lock(mutex_);
  return now_;
}

void VirtualClock::advance(double seconds) {
  {
    // The lock ends before the wake-up, because a woken loop that calls now() needs the same
    // mutex.
    base::LockGuard lock(mutex_);
    now_ += seconds;
  }
  wakeAllRunLoops();
}

void VirtualClock::setNow(double seconds) {
  {
    base::LockGuard lock(mutex_);
    now_ = seconds;
  }
  wakeAllRunLoops();
}

Clock& clock() {
  Clock* c = currentClock.load();
  return c ? *c : systemClock();
}

// Keeps only a pointer, so the clock must outlive the override; nested overrides must end in
// reverse order.
ScopedClockOverride::ScopedClockOverride(Clock& clock) : previous_(currentClock.load()) {
  currentClock.store(&clock);
  wakeAllRunLoops();
}

ScopedClockOverride::~ScopedClockOverride() {
  currentClock.store(previous_);
  wakeAllRunLoops();
}

}  // namespace base
