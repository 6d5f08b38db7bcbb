#pragma once

#include <cstdint>

// The Hub sync thread, as far as the sync policy asks it. The sync engine
// implements it and installs it with ORVHubSyncPolicyController::setSyncThread().
class ORVHubSyncThread {
 public:
  virtual ~ORVHubSyncThread() = default;
  // The current interval between periodic syncs, seconds. Any thread.
  virtual std::int32_t syncInterval() = 0;
  // Asks for a manual sync; returns at once. Any thread.
  virtual void manualAsyncWithHub() = 0;
  // Asks for a push-only sync one second after the last such request;
  // returns at once. Any thread.
  virtual void forcedAsyncPushToHub() {}
  // Runs a push-only sync now on the calling thread; its outcome (false
  // without a sync thread).
  virtual bool forcePushToHub() { return false; }
};
