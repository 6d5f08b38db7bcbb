#pragma once

#include <cstdint>

// The owner of an ORVDownloadService (the map, article or style-sheet
// download service) hears the outcome of each download here.
class ORVDownloadServiceDelegate {
 public:
  virtual ~ORVDownloadServiceDelegate() = default;

  // Codes of downloadFailed().
  static constexpr std::int32_t kTransferFailed = 0;
  static constexpr std::int32_t kNotConnected = 1;
  static constexpr std::int32_t kInstallationFailed = 2;

  // The download or its installation failed (a code above). Main thread.
  virtual void downloadFailed(std::int32_t code) = 0;
  // The file is installed. Main thread.
  virtual void downloadSuccessful() = 0;
  // Called once per installation, on the installation queue, when the new
  // file is complete and about to be put in place: the delegate removes what
  // it replaces.
  virtual void cleanupOldResources() = 0;
};
