#pragma once

#include <mutex>

#include "platform/base/Mutex.h"

namespace base {

// Source of "now" for run loops, timers and every date the program takes.
// Seconds since 1970 as double. The process-wide clock is real unless a test
// installs a VirtualClock; every run loop is woken whenever a virtual clock
// moves or the clock is replaced, so due timers fire at once.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual double now() const = 0;
  // A virtual clock never moves by itself: waiters must not time out on it.
  virtual bool isVirtual() const { return false; }
};

class SystemClock final : public Clock {
 public:
  double now() const override;
};

// A clock that tests move by hand.
class VirtualClock final : public Clock {
 public:
  explicit VirtualClock(double start = 1'700'000'000.0);
  double now() const override;
  bool isVirtual() const override { return true; }
  void advance(double seconds);
  void setNow(double seconds);

 private:
  mutable base::Mutex mutex_;
  double now_ ORV_GUARDED_BY(mutex_);
};

// The process-wide clock (a SystemClock unless replaced).
Clock& clock();
// Installs a clock for the lifetime of the returned guard; the previous one is
// restored when the guard is destroyed. Call while no other thread uses the clock.
class ScopedClockOverride {
 public:
  explicit ScopedClockOverride(Clock& clock);
  ~ScopedClockOverride();
  ScopedClockOverride(const ScopedClockOverride&) = delete;
  ScopedClockOverride& operator=(const ScopedClockOverride&) = delete;

 private:
  Clock* previous_;
};

}  // namespace base
