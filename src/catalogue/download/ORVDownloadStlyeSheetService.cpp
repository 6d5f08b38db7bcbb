/*
 * Runs one style-sheet download on behalf of a map installation that waits for it. The
 * installation has to be handed over with setMapService() before the outcome arrives, because an
 * outcome that finds none is dropped, a failure after being logged. Each outcome takes the
 * installation out under the mutex and then calls it with the mutex released.
 */
#include "catalogue/download/ORVDownloadStlyeSheetService.h"

#include "catalogue/download/ORVDownloadService.h"
#include "catalogue/download/ORVMapInstallation.h"
#include "platform/base/Log.h"
#include "platform/base/Mutex.h"

std::shared_ptr<ORVDownloadStlyeSheetService> ORVDownloadStlyeSheetService::create(
    std::shared_ptr<net::HttpClient> client) {
  auto service = std::make_shared<ORVDownloadStlyeSheetService>(Token{}, std::move(client));
  // Needs the finished shared_ptr, so it cannot move into the constructor.
  service->downloadService_->setDelegate(service);
  return service;
}

ORVDownloadStlyeSheetService::ORVDownloadStlyeSheetService(Token,
                                                           std::shared_ptr<net::HttpClient> client)
    : downloadService_(std::make_shared<ORVDownloadService>(std::move(client))) {}

ORVDownloadStlyeSheetService::~ORVDownloadStlyeSheetService() {
  downloadService_->setDelegate({});
}

std::shared_ptr<ORVMapInstallation> ORVDownloadStlyeSheetService::mapService() const {
  base::LockGuard lock(mutex_);
  return mapService_;
}

void ORVDownloadStlyeSheetService::setMapService(std::shared_ptr<ORVMapInstallation> mapService) {
  base::LockGuard lock(mutex_);
  mapService_ = std::move(mapService);
}

std::shared_ptr<ORVMapInstallation> ORVDownloadStlyeSheetService::takeMapService() {
  base::LockGuard lock(mutex_);
  return std::move(mapService_);
}

void ORVDownloadStlyeSheetService::downloadStyleSheet(const std::string& url) {
  // The archive "<folder>.zip" brings that folder and nothing else.
  std::string folder = url.substr(0, url.find_first_of("?#"));
  // Without a "/" rfind gives npos, and npos + 1 wraps to 0, which keeps the whole string.
  // Example: "maps/day_12.zip?v=2" becomes "day_12.zip", then "day_12".
  folder = folder.substr(folder.rfind('/') + 1);
  if (folder.size() > 4 && folder.compare(folder.size() - 4, 4, ".zip") == 0) {
    folder.resize(folder.size() - 4);
  }
  downloadService_->setArchiveEntryRule([folder](const std::string& path, bool) {
    // Compares the whole first path component, so for "day_12" the entry "day_12/a" passes and
    // "day_12b/a" is refused.
    const bool inFolder = path.substr(0, path.find('/')) == folder;
    return inFolder ? ORVArchiveUnpacker::EntryVerdict::Install
                    : ORVArchiveUnpacker::EntryVerdict::Refuse;
  });
  // 32 MiB for the transfer and 96 MiB installed; rule and limits must be set before the download
  // starts.
  downloadService_->setLimits({kMaximumTransferBytes, 3 * kMaximumTransferBytes});
  downloadService_->downloadFromURL(url);
}

void ORVDownloadStlyeSheetService::downloadSuccessful() {
  if (auto installation = takeMapService()) installation->registerMap();
}

void ORVDownloadStlyeSheetService::downloadFailed(std::int32_t code) {
  base::logError("download") << "style sheet download failed with code " << code;
  if (auto installation = takeMapService()) {
    installation->cleanupOldResources();
    installation->downloadFailed(code);
  }
}
