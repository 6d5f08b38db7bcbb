#pragma once

#include <atomic>
#include <memory>

#include "places/ORVHubSyncPolicy.h"

// Decides whether the Hub may be used and whether a sync may run now. It
// keeps the changed-data mark: set by every record change and place cache
// write, read by the sync when it failed.
//
// Threads: any thread; the marks are atomic.
class ORVHubSyncPolicyController final : public ORVHubSyncPolicy {
 public:
  // The user default that switches the Hub on or off (absent: on).
  static constexpr const char* kHubSyncEnabledKey = "hubSyncEnabled";

  // The one instance, created on first use. Any thread.
  static std::shared_ptr<ORVHubSyncPolicyController> sharedInstance();
  static void resetSharedInstanceForTesting();

  // The setting "hubSyncEnabled"; true when it was never stored.
  bool hubEnabled() override;

  bool hasChangedData() const { return hasChangedData_.load(); }
  void setHasChangedData(bool changed) override { hasChangedData_.store(changed); }

 private:
  ORVHubSyncPolicyController() = default;

  std::atomic<bool> hasChangedData_{false};
};
