#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/analytics/CallRecorder.h"
#include "platform/analytics/WebAnalyticsClient.h"
#include "platform/base/Mutex.h"

namespace analytics {

// A fake web-analytics client for tests: records every call in order
// ("optOut 0|1", "exceptions 0|1", "dispatchInterval", "logLevel",
// "tracker <id>", "screenView <name>", "dispatch") and keeps the hits
// queued while a tracker exists and the client is not opted out; dispatch()
// moves them to dispatched(). `onDispatch`, when set, runs inside dispatch(),
// `onCreateTracker` inside createDefaultTracker().
// Any thread.
class RecordingWebAnalyticsClient final : public WebAnalyticsClient, public CallRecorder {
 public:
  void setOptOut(bool optOut) override {
    base::LockGuard lock(mutex_);
    optOut_ = optOut;
    if (optOut) queue_.clear();
    record(optOut ? "optOut 1" : "optOut 0");
  }
  bool optOut() const override {
    base::LockGuard lock(mutex_);
    return optOut_;
  }
  void setTrackUncaughtExceptions(bool track) override {
    base::LockGuard lock(mutex_);
    record(track ? "exceptions 1" : "exceptions 0");
  }
  void setDispatchInterval(double seconds) override {
    base::LockGuard lock(mutex_);
    dispatchInterval_ = seconds;
    record("dispatchInterval");
  }
  void setLogLevel(LogLevel level) override {
    base::LockGuard lock(mutex_);
    logLevel_ = level;
    record("logLevel");
  }
  void createDefaultTracker(const std::string& propertyId) override {
    std::function<void()> hook;
    {
      base::LockGuard lock(mutex_);
      hook = onCreateTracker;
    }
    if (hook) hook();
    base::LockGuard lock(mutex_);
    trackerId_ = propertyId;
    record("tracker " + propertyId);
  }
  void sendScreenView(const ScreenView& view) override {
    base::LockGuard lock(mutex_);
    record("screenView " + view.screenName);
    if (!optOut_ && !trackerId_.empty()) queue_.push_back(view);
  }
  void dispatch() override {
    std::function<void()> hook;
    {
      base::LockGuard lock(mutex_);
      record("dispatch");
      hook = onDispatch;
    }
    if (hook) hook();
    base::LockGuard lock(mutex_);
    dispatched_.insert(dispatched_.end(), queue_.begin(), queue_.end());
    queue_.clear();
  }

  // Set before the client is used.
  std::function<void()> onDispatch;
  // Runs before the tracker is made; a test holds it to make a slow start.
  std::function<void()> onCreateTracker;

  std::vector<ScreenView> queue() const {
    base::LockGuard lock(mutex_);
    return queue_;
  }
  std::vector<ScreenView> dispatched() const {
    base::LockGuard lock(mutex_);
    return dispatched_;
  }
  std::string trackerId() const {
    base::LockGuard lock(mutex_);
    return trackerId_;
  }
  double dispatchInterval() const {
    base::LockGuard lock(mutex_);
    return dispatchInterval_;
  }
  LogLevel logLevel() const {
    base::LockGuard lock(mutex_);
    return logLevel_;
  }

 private:
  mutable base::Mutex mutex_;
  std::vector<ScreenView> queue_;
  std::vector<ScreenView> dispatched_;
  std::string trackerId_;
  bool optOut_ = false;
  double dispatchInterval_ = 120;
  LogLevel logLevel_ = LogLevel::Warning;
};

}  // namespace analytics
