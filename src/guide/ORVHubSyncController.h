#pragma once

// The Hub sync controller as the list screens use it: whether a sync runs and
// a request for a manual one. The sync engine implements it and installs it in
// ORVGuideServices; without one no sync runs and a pull-down header that asks
// for one closes again after its time-out. A sync that runs posts "syncStart"
// and, when it ends, "syncFinished". Any thread.
class ORVHubSyncController {
 public:
  virtual ~ORVHubSyncController() = default;
  // Any sync (a push, a manual or a periodic sync) is running.
  virtual bool syncIsRunning() = 0;
  // A whole sync (not a push alone) is running.
  virtual bool majorSyncIsRunning() = 0;
  // Asks for a manual sync now; returns at once.
  virtual void manualAsyncWithHubImmediate() = 0;
};
