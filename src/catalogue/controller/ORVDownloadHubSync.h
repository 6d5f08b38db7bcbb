#pragma once

// What the download controller asks of the Hub sync engine: whether the sync
// policy lets the Hub sync now, and manual syncs on a background thread
// (0.3 s later, or at once). The Hub module installs it with
// ORVDownloadController::setHubSync(); without one nothing is asked.
// Main thread.
class ORVDownloadHubSync {
 public:
  virtual ~ORVDownloadHubSync() = default;
  virtual bool syncAllowed() = 0;
  virtual void manualAsyncWithHub() = 0;
  virtual void manualAsyncWithHubImmediate() = 0;
};
