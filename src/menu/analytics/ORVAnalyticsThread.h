#pragma once

#include <functional>

#include "platform/base/RunLoop.h"

// The analytics thread "Thread An": it flushes the analytics facade
// (ORVAnalytics::checkTransmitSynchronously) 15 s after it started and then
// 30 s after each flush ended, for as long as it runs. A flush that throws
// is logged and the schedule goes on. The program starts one right after the
// Hub sync thread and stops it at exit; the destructor stops it too.
//
// Threads: start and stop from the owning thread.
class ORVAnalyticsThread {
 public:
  static constexpr const char* kThreadName = "Thread An";
  static constexpr double kFirstFlushDelay = 15;
  static constexpr double kFlushInterval = 30;

  using Flush = std::function<void()>;

  // `flush`: the work of each flush; by default the shared facade's.
  explicit ORVAnalyticsThread(Flush flush = {});
  ~ORVAnalyticsThread();
  ORVAnalyticsThread(const ORVAnalyticsThread&) = delete;
  ORVAnalyticsThread& operator=(const ORVAnalyticsThread&) = delete;

  // Starts the thread and its schedule; a second call does nothing.
  void start();
  // Cancels the schedule, ends the thread and joins it (a running flush
  // finishes first).
  void stop();
  bool isRunning() const { return thread_.isRunning(); }

  // Returns once the thread has finished what it was doing (a flush and its
  // rescheduling). Tests.
  void waitUntilIdleForTesting();

  // Schedules the flushes on `loop` (the thread does it on its own loop;
  // tests on a loop they pump under a virtual clock).
  void scheduleOn(base::RunLoop& loop);

 private:
  void repeatSyncTask(base::RunLoop& loop);

  Flush flush_;
  base::RunLoopThread thread_{kThreadName};
};
