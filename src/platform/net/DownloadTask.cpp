/*
 * Hands a transfer's reports over to the owner's run loop. Of finishing, failing and cancelling,
 * the first to set ended_ decides the outcome, and the others then report nothing. Reports are
 * queued as closures that hold the task, and the callbacks are looked up under callbacksMutex_
 * only when a closure runs, so detach() also silences what is already queued. The callbacks and
 * the cancel handler are called with the mutex released, so they may call back into the task.
 */
#include "platform/net/DownloadTask.h"

#include <utility>

#include "platform/base/Mutex.h"
#include "platform/base/RunLoop.h"

namespace net {

DownloadTask::DownloadTask(DownloadRequest request, DownloadCallbacks callbacks)
    : request_(std::move(request)), callbacks_(std::move(callbacks)) {}

DownloadTask::~DownloadTask() = default;

base::RunLoop& DownloadTask::loop() const {
  // The loop pointer never changes after construction; detach() keeps it.
  base::LockGuard lock(callbacksMutex_);
  return callbacks_.loop ? *callbacks_.loop : base::RunLoop::main();
}

void DownloadTask::cancel() {
  // The exchange lets only the first caller through, so the handler runs at most once.
  if (cancelled_.exchange(true)) return;
  std::function<void()> handler;
  {
    base::LockGuard lock(callbacksMutex_);
    handler = std::move(cancelHandler_);
    cancelHandler_ = nullptr;
  }
  if (handler) handler();
  reportFailure(HttpError{ErrorCode::Cancelled, "cancelled", 0});
}

void DownloadTask::detach() {
  base::LockGuard lock(callbacksMutex_);
  base::RunLoop* keepLoop = callbacks_.loop;
  callbacks_ = DownloadCallbacks{};
  callbacks_.loop = keepLoop;
  pendingProgress_.reset();
}

void DownloadTask::setCancelHandler(std::function<void()> handler) {
  base::LockGuard lock(callbacksMutex_);
  cancelHandler_ = std::move(handler);
}

void DownloadTask::reportProgress(const DownloadProgress& progress) {
  if (ended_.load()) return;
  bool post = false;
  {
    base::LockGuard lock(callbacksMutex_);
    if (!callbacks_.progress) return;
    // Only the first report after a delivery posts a closure; later ones just overwrite the value.
    // Reports of 10, 20 and 30 bytes before the loop runs give one callback, with 30.
    post = !pendingProgress_.has_value();
    pendingProgress_ = progress;
  }
  if (post) loop().post([self = shared_from_this()] { self->deliverProgress(); });
}

void DownloadTask::reportFinished() {
  if (ended_.exchange(true)) return;
  loop().post([self = shared_from_this()] { self->deliverOutcome(std::nullopt); });
}

void DownloadTask::reportFailure(HttpError error) {
  if (ended_.exchange(true)) return;
  loop().post(
      [self = shared_from_this(), error = std::move(error)] { self->deliverOutcome(error); });
}

void DownloadTask::deliverProgress() {
  std::function<void(const DownloadProgress&)> callback;
  std::optional<DownloadProgress> progress;
  {
    base::LockGuard lock(callbacksMutex_);
    progress = std::exchange(pendingProgress_, std::nullopt);
    callback = callbacks_.progress;
  }
  if (callback && progress) callback(*progress);
}

void DownloadTask::deliverOutcome(std::optional<HttpError> failure) {
  DownloadCallbacks callbacks;
  {
    base::LockGuard lock(callbacksMutex_);
    // The outcome is the last report: release what the callbacks hold.
    base::RunLoop* keepLoop = callbacks_.loop;
    // Leaves empty callbacks behind, so a progress closure that runs after the outcome calls
    // nothing.
    callbacks = std::exchange(callbacks_, DownloadCallbacks{});
    callbacks_.loop = keepLoop;
    pendingProgress_.reset();
  }
  if (failure) {
    if (callbacks.failed) callbacks.failed(*failure);
  } else if (callbacks.finished) {
    callbacks.finished();
  }
}

}  // namespace net
