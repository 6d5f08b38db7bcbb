#pragma once

// The Hub's sync policy, as far as places ask it; the Hub implements it.
class ORVHubSyncPolicy {
 public:
  virtual ~ORVHubSyncPolicy() = default;
  // The user-defaults flag "hubSyncEnabled" (true when never set). Places load
  // their ratings only while it holds. Any thread.
  virtual bool hubEnabled() = 0;
  // Records that local data changed since the last sync. Any thread.
  virtual void setHasChangedData(bool changed) = 0;
};
