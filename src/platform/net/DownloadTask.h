#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/base/Mutex.h"
#include "platform/net/Http.h"

namespace base {
class RunLoop;
}

namespace net {

// What a download tells its owner. Every callback may be empty.
struct DownloadCallbacks {
  std::function<void(const DownloadProgress&)> progress;
  std::function<void()> finished;
  std::function<void(const HttpError&)> failed;
  // Where the callbacks run; nullptr means the main run loop.
  base::RunLoop* loop = nullptr;
};

// One file download started by an HttpClient. It reports progress any number
// of times and then exactly one outcome (finished or failed), each queued to
// the callbacks' run loop. Progress that arrives faster than the loop runs is
// merged: the loop sees the latest values.
//
// Always held by std::shared_ptr (queued reports keep the task alive).
// Every member may be called from any thread.
class DownloadTask : public std::enable_shared_from_this<DownloadTask> {
 public:
  DownloadTask(DownloadRequest request, DownloadCallbacks callbacks);
  ~DownloadTask();
  DownloadTask(const DownloadTask&) = delete;
  DownloadTask& operator=(const DownloadTask&) = delete;

  const DownloadRequest& request() const { return request_; }

  // Stops the transfer. Unless the task has already ended, it ends with a
  // failure of code ErrorCode::Cancelled, so a caller that keeps its callbacks
  // can tell a cancellation from other failures. Partial data stays.
  void cancel();
  // Drops the callbacks: nothing more is reported, not even reports already queued.
  void detach();
  bool isCancelled() const { return cancelled_.load(); }
  // True once the outcome has been queued.
  bool hasEnded() const { return ended_.load(); }

  // For HttpClient implementations. After the outcome, further reports are dropped.
  void reportProgress(const DownloadProgress& progress);
  void reportFinished();
  void reportFailure(HttpError error);
  // Called (once) by cancel(), so that a transfer waiting for the network wakes at once.
  void setCancelHandler(std::function<void()> handler);

 private:
  base::RunLoop& loop() const;
  void deliverProgress();
  void deliverOutcome(std::optional<HttpError> failure);

  const DownloadRequest request_;
  std::atomic<bool> cancelled_{false};
  std::atomic<bool> ended_{false};

  mutable base::Mutex callbacksMutex_;
  DownloadCallbacks callbacks_ ORV_GUARDED_BY(callbacksMutex_);
  std::optional<DownloadProgress> pendingProgress_ ORV_GUARDED_BY(callbacksMutex_);
  std::function<void()> cancelHandler_ ORV_GUARDED_BY(callbacksMutex_);
};

}  // namespace net
