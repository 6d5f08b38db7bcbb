/*
 * Flushes the analytics again and again by keeping one delayed task on a run loop: scheduleOn sets
 * the first, and repeatSyncTask sets the next after each flush, even a failed one. The shared key
 * lets stop cancel the waiting task before it ends the thread.
 */
#include "menu/analytics/ORVAnalyticsThread.h"

#include <exception>

#include "menu/analytics/ORVAnalytics.h"
#include "platform/base/Log.h"

namespace {

constexpr const char* kAnalyticsThreadLog = "analytics";
constexpr const char* kRepeatKey = "ORVAnalyticsThread.repeatSyncTask";

}  // namespace

ORVAnalyticsThread::ORVAnalyticsThread(Flush flush) : flush_(std::move(flush)) {
  if (!flush_) flush_ = [] { ORVAnalytics::sharedInstance()->checkTransmitSynchronously(); };
}

ORVAnalyticsThread::~ORVAnalyticsThread() {
  stop();
}

void ORVAnalyticsThread::start() {
  if (thread_.isRunning()) return;
  thread_.start();
  scheduleOn(thread_.loop());
}

void ORVAnalyticsThread::stop() {
  thread_.loop().cancelPerforms(kRepeatKey);
  thread_.stop();
}

void ORVAnalyticsThread::waitUntilIdleForTesting() {
  if (thread_.isRunning()) thread_.loop().postAndWait([] {});
}

void ORVAnalyticsThread::scheduleOn(base::RunLoop& loop) {
  // The task refers to this object and to loop, so both must outlive it. stop cancels only on the
  // thread's own loop, not on another one passed in here.
  loop.performAfter(kRepeatKey, kFirstFlushDelay, [this, &loop] { repeatSyncTask(loop); });
}

void ORVAnalyticsThread::repeatSyncTask(base::RunLoop& loop) {
  try {
    flush_();
  } catch (const std::exception& error) {
    base::logError(kAnalyticsThreadLog) << "the analytics flush failed: " << error.what();
  } catch (...) {
    base::logError(kAnalyticsThreadLog) << "the analytics flush failed";
  }
  // From the end of this flush, so that slow flushes never pile up.
  loop.performAfter(kRepeatKey, kFlushInterval, [this, &loop] { repeatSyncTask(loop); });
}
