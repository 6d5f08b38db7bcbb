/*
 * Keeps in memory what a caller hands to the event-analytics interface, so that a test can compare
 * it afterwards. Nothing leaves the process: archive() only leaves its trace in the call record,
 * and a flush moves events from one list to another. Each setter changes its value and records the
 * call under the same lock, so that state and record agree when several threads call. The
 * accessors of changing state return copies taken under that lock.
 */
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/analytics/CallRecorder.h"
#include "platform/analytics/EventAnalyticsClient.h"
#include "platform/base/Mutex.h"

namespace analytics {

// A fake event-analytics client for tests: records every call in order
// ("track <name>", "archive", "flush", "superProperties", "nameTag <tag>",
// "settings") and keeps the queue; flush() moves the queue to flushed().
// `onFlush`, when set, runs inside flush() (to advance a clock or throw).
// Any thread.
class RecordingEventAnalyticsClient final : public EventAnalyticsClient, public CallRecorder {
 public:
  struct Event {
    std::string name;
    nlohmann::json properties;
  };

  explicit RecordingEventAnalyticsClient(std::string projectToken = {})
      : projectToken_(std::move(projectToken)) {}

  void setFlushInterval(double seconds) override {
    base::LockGuard lock(mutex_);
    flushInterval_ = seconds;
    record("settings");
  }
  void setFlushOnBackground(bool flush) override {
    base::LockGuard lock(mutex_);
    flushOnBackground_ = flush;
    record("settings");
  }
  void setShowNetworkActivityIndicator(bool show) override {
    base::LockGuard lock(mutex_);
    showNetworkActivityIndicator_ = show;
    record("settings");
  }
  void registerSuperProperties(const nlohmann::json& properties) override {
    base::LockGuard lock(mutex_);
    // Merges by key: registering {"a": 1} and then {"a": 2, "b": 3} leaves {"a": 2, "b": 3}. A
    // value that is not an object makes update() throw, and then no call is recorded.
    superProperties_.update(properties);
    record("superProperties");
  }
  void setNameTag(const std::string& nameTag) override {
    base::LockGuard lock(mutex_);
    nameTag_ = nameTag;
    record("nameTag " + nameTag);
  }
  void track(const std::string& event, const nlohmann::json& properties) override {
    base::LockGuard lock(mutex_);
    queue_.push_back({event, properties});
    record("track " + event);
  }
  void archive() override {
    base::LockGuard lock(mutex_);
    record("archive");
  }
  // The call is recorded before the hook runs and the events move after it. A hook that throws
  // therefore leaves "flush" in the record and the events still in the queue.
  void flush() override {
    std::function<void()> hook;
    {
      base::LockGuard lock(mutex_);
      record("flush");
      // Copied under the lock and run without it, so that the hook may call this client; holding
      // mutex_ there would block such a call.
      hook = onFlush;
    }
    if (hook) hook();
    base::LockGuard lock(mutex_);
    // Takes the queue as it is now, including events tracked while the hook ran.
    flushed_.insert(flushed_.end(), queue_.begin(), queue_.end());
    queue_.clear();
  }

  // Set before the client is used.
  std::function<void()> onFlush;

  std::string projectToken() const { return projectToken_; }
  std::vector<Event> queue() const {
    base::LockGuard lock(mutex_);
    return queue_;
  }
  std::vector<Event> flushed() const {
    base::LockGuard lock(mutex_);
    return flushed_;
  }
  nlohmann::json superProperties() const {
    base::LockGuard lock(mutex_);
    return superProperties_;
  }
  std::string nameTag() const {
    base::LockGuard lock(mutex_);
    return nameTag_;
  }
  double flushInterval() const {
    base::LockGuard lock(mutex_);
    return flushInterval_;
  }
  bool flushOnBackground() const {
    base::LockGuard lock(mutex_);
    return flushOnBackground_;
  }
  bool showNetworkActivityIndicator() const {
    base::LockGuard lock(mutex_);
    return showNetworkActivityIndicator_;
  }

 private:
  const std::string projectToken_;
  mutable base::Mutex mutex_;
  std::vector<Event> queue_;
  std::vector<Event> flushed_;
  nlohmann::json superProperties_ = nlohmann::json::object();
  std::string nameTag_;
  double flushInterval_ = 60;
  bool flushOnBackground_ = true;
  bool showNetworkActivityIndicator_ = true;
};

}  // namespace analytics
