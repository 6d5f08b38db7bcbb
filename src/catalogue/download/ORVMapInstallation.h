#pragma once

#include <cstdint>

// A map installation under way, as the style-sheet download sees it: the map
// download service, whose installation waits for the map's style sheet.
// Called on the main thread.
class ORVMapInstallation {
 public:
  virtual ~ORVMapInstallation() = default;

  // The style sheet is installed: record the map and report success.
  virtual void registerMap() = 0;
  // The style sheet could not be installed: remove the map being installed
  // (its row in the local maps list, its files, its articles) ...
  virtual void cleanupOldResources() = 0;
  // ... and report the failure (a code of ORVDownloadServiceDelegate).
  virtual void downloadFailed(std::int32_t code) = 0;
};
