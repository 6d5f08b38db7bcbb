#pragma once

#include <memory>

class ORVMap;

// The screen that owns a download controller hears here how its downloads
// and catalogue refreshes ended. Main thread.
class ORVDownloadControllerDelegate {
 public:
  virtual ~ORVDownloadControllerDelegate() = default;

  // A map download or a bulk update has ended: successfully (after the
  // user's answer, when one is asked), or by the user's cancellation.
  virtual void finishedMapsDownloadDialogue() = 0;
  // A catalogue refresh has ended, successfully or not.
  virtual void finishedMapsListDownloadDialogue() = 0;
  // The user cancelled an article download.
  virtual void canceledDownload() = 0;
  // A map or article download failed (the user has been told).
  virtual void downloadFailed() = 0;
  // The user declined to download another map after `map` was installed.
  // Optional: screens that do not show the map leave it as it is.
  virtual void dismissDownloadViewAndShowMap(const std::shared_ptr<ORVMap>& map) { (void)map; }
};
