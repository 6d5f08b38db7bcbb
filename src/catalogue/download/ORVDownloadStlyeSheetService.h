#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "catalogue/download/ORVDownloadServiceDelegate.h"
#include "platform/base/Mutex.h"

namespace net {
class HttpClient;
}
class ORVDownloadService;
class ORVMapInstallation;

// Downloads the style sheet of a map that is being installed, when the device
// lacks it: the archive "<name>_<time stamp>.zip" is unpacked into the maps
// directory (bringing the style-sheet directory with its "orvane.rsdb"), and
// then the map installation goes on (registerMap) or is undone
// (cleanupOldResources, downloadFailed). No progress is shown. The archive
// may bring only its own folder; it is bounded by kMaximumTransferBytes
// (a style sheet is a fraction of a megabyte), and what it installs by three
// times that.
//
// The service keeps its map installation until it has passed the outcome on,
// then lets it go (the installation keeps this service meanwhile).
// Must be held by std::shared_ptr. Main thread.
class ORVDownloadStlyeSheetService
    : public ORVDownloadServiceDelegate,
      public std::enable_shared_from_this<ORVDownloadStlyeSheetService> {
 private:
  struct Token {};

 public:
  static constexpr std::uint64_t kMaximumTransferBytes = 32ull * 1024 * 1024;

  // Creates the service with its download service, whose delegate it becomes
  // (`client` nothing: the shared HTTP client).
  static std::shared_ptr<ORVDownloadStlyeSheetService> create(
      std::shared_ptr<net::HttpClient> client = nullptr);
  ORVDownloadStlyeSheetService(Token, std::shared_ptr<net::HttpClient> client);
  ~ORVDownloadStlyeSheetService() override;

  std::shared_ptr<ORVMapInstallation> mapService() const;
  void setMapService(std::shared_ptr<ORVMapInstallation> mapService);

  // Starts the download of the style-sheet archive at `url`.
  void downloadStyleSheet(const std::string& url);

  // ORVDownloadServiceDelegate
  void downloadSuccessful() override;
  void downloadFailed(std::int32_t code) override;
  void cleanupOldResources() override {}

  const std::shared_ptr<ORVDownloadService>& downloadService() const { return downloadService_; }

 private:
  // Takes the map installation, which the outcome is passed to.
  std::shared_ptr<ORVMapInstallation> takeMapService();

  const std::shared_ptr<ORVDownloadService> downloadService_;
  mutable base::Mutex mutex_;
  std::shared_ptr<ORVMapInstallation> mapService_ ORV_GUARDED_BY(mutex_);
};
