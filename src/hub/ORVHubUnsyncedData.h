#pragma once

// What the sync policy asks of the data facade: whether any record of the Hub
// database waits to be pushed. The facade implements it and installs it with
// ORVHubSyncPolicyController::setUnsyncedData().
class ORVHubUnsyncedData {
 public:
  virtual ~ORVHubUnsyncedData() = default;
  // Reads the Hub database (enters its queue; never call it on the queue).
  virtual bool unsyncedData() = 0;
};
