/*
 * Downloads the article archive of one map through an ORVDownloadService and records the result in
 * the map's article flag. startWikipediaDownload() remembers the map, narrows what the archive may
 * bring and starts the transfer; the outcome comes back through downloadSuccessful() or
 * downloadFailed(), which pass it to the delegate and forget the map. A cancellation reports
 * nothing to the delegate: it clears the flag at once and removes the files after a delay. The map
 * and the delegate are shared state under mutex_, which is released before the delegate is called.
 */
#include "catalogue/download/ORVDownloadWikipediaService.h"

#include "catalogue/download/ORVDownloadService.h"
#include "catalogue/download/ORVDownloadWikipediaServiceDelegate.h"
#include "catalogue/download/ORVMapServerConfiguration.h"
#include "catalogue/lists/ORVMapsList.h"
#include "catalogue/model/ORVMap.h"
#include "catalogue/model/ORVMapFiles.h"
#include "platform/base/Log.h"
#include "platform/base/Mutex.h"
#include "platform/base/RunLoop.h"
#include "shell/ORVLocalization.h"

namespace {

constexpr const char* kDownloadWikipediaServiceLog = "download";

}  // namespace

// A failed write is only logged, so the callers carry on and the flag in memory may then differ
// from the stored one.
void ORVDownloadWikipediaService::saveArticleFlag(const ORVMap& map) {
  if (!ORVMapsList::saveWikipediaToLocaleMaps(map)) {
    base::logError(kDownloadWikipediaServiceLog)
        << "cannot record the article flag of map " << map.mapId();
  }
}

std::shared_ptr<ORVDownloadWikipediaService> ORVDownloadWikipediaService::create(
    std::shared_ptr<net::HttpClient> client) {
  auto service = std::make_shared<ORVDownloadWikipediaService>(Token{}, std::move(client));
  // The download service holds its delegate weakly, so the two objects do not keep each other
  // alive.
  service->downloadService_->setDelegate(service);
  return service;
}

ORVDownloadWikipediaService::ORVDownloadWikipediaService(Token,
                                                         std::shared_ptr<net::HttpClient> client)
    : downloadService_(std::make_shared<ORVDownloadService>(std::move(client))) {}

ORVDownloadWikipediaService::~ORVDownloadWikipediaService() {
  downloadService_->setDelegate({});
  downloadService_->setProgressDelegate({});
}

// The name also decides the destination: ORVDownloadService unpacks a zip into the article
// directory only when its name begins with "wikipedia".
std::string ORVDownloadWikipediaService::archiveNameForMap(const ORVMap& map) {
  return map.getWikipediaDirectory() + ".zip";
}

// Progress goes straight from the download service to this receiver; only outcomes pass through
// this class.
void ORVDownloadWikipediaService::setProgressDelegate(
    std::weak_ptr<ORVDownloadServiceProgressDelegate> delegate) {
  downloadService_->setProgressDelegate(std::move(delegate));
}

// A null map is ignored without any report.
void ORVDownloadWikipediaService::startWikipediaDownload(std::shared_ptr<ORVMap> map) {
  if (!map) return;
  setDownloadMap(map);
  const std::string name = archiveNameForMap(*map);
  auto base = ORVMapServerConfiguration::articleBaseURL();
  if (!base) {
    // Without an address the transfer cannot start; report it as a failed transfer.
    base::logError(kDownloadWikipediaServiceLog) << "no article base address is configured";
    // Posted rather than called, so the failure arrives after this method has returned, as with a
    // real transfer. The weak pointer lets the service go away first, in which case nothing is
    // reported.
    std::weak_ptr<ORVDownloadWikipediaService> weak = weak_from_this();
    base::RunLoop::main().post([weak] {
      if (auto self = weak.lock())
        self->downloadFailed(ORVDownloadServiceDelegate::kTransferFailed);
    });
    return;
  }
  // The archive brings the map's article files ("wikipedia_<id>_...") and nothing else.
  const std::string prefix = "wikipedia_" + std::to_string(map->mapId()) + "_";
  downloadService_->setArchiveEntryRule([prefix](const std::string& path, bool) {
    return path.compare(0, prefix.size(), prefix) == 0 ? ORVArchiveUnpacker::EntryVerdict::Install
                                                       : ORVArchiveUnpacker::EntryVerdict::Refuse;
  });
  // A catalogue size of 10 allows 30 MiB installed; a non-positive size falls back to the fixed
  // bounds for unknown sizes.
  downloadService_->setLimits(ORVDownloadService::limitsForCatalogueSize(map->wikipediaSize()));
  downloadService_->downloadFromURL(*base + "/" + name);
}

// The transfer is stopped first, then the flag is cleared and saved. downloadMap_ stays set until
// the delayed cleanup runs.
void ORVDownloadWikipediaService::cancelDownload() {
  downloadService_->cancelDownload();
  auto map = downloadMap();
  if (!map) return;
  map->setIsWikipediaDownloaded(false);
  // Only the article column: a whole-row write would also clear ACTIVE and the sync date.
  saveArticleFlag(*map);
  std::weak_ptr<ORVDownloadWikipediaService> weak = weak_from_this();
  base::RunLoop::main().performAfter("ORVDownloadWikipediaService.cancel", kCancelCleanupDelay,
                                     [weak, map] {
                                       // The task owns the map, so the files are removed even when
                                       // the service no longer exists.
                                       ORVMapFiles::removeAllWikiPlusFiles(map->mapId());
                                       auto self = weak.lock();
                                       if (!self) return;
                                       // A download started meanwhile keeps its own map.
                                       base::LockGuard lock(self->mutex_);
                                       // Comparison and reset share one lock, so no
                                       // setDownloadMap() can slip in between and lose its map.
                                       if (self->downloadMap_ == map) self->downloadMap_.reset();
                                     });
}

void ORVDownloadWikipediaService::downloadSuccessful() {
  auto map = downloadMap();
  if (map) {
    // Set and saved before the delegate is told, so a receiver that looks at the map sees the new
    // state.
    map->setIsWikipediaDownloaded(true);
    saveArticleFlag(*map);
  }
  if (auto receiver = delegate()) receiver->wikipediaDownloadSuccessful();
  setDownloadMap(nullptr);
}

void ORVDownloadWikipediaService::downloadFailed(std::int32_t code) {
  base::logError(kDownloadWikipediaServiceLog) << "article download failed with code " << code;
  // Forgotten before the delegate is called, so a receiver that starts another download from its
  // callback keeps the new map. The code goes only to the log; the receiver gets the same text for
  // each code.
  setDownloadMap(nullptr);
  if (auto receiver = delegate()) {
    receiver->wikipediaDownloadFailed(
        ORVLocalization::localizedString("An error occurred while downloading the map."));
  }
}

std::shared_ptr<ORVMap> ORVDownloadWikipediaService::downloadMap() const {
  base::LockGuard lock(mutex_);
  return downloadMap_;
}

void ORVDownloadWikipediaService::setDownloadMap(std::shared_ptr<ORVMap> map) {
  base::LockGuard lock(mutex_);
  downloadMap_ = std::move(map);
}

std::shared_ptr<ORVDownloadWikipediaServiceDelegate> ORVDownloadWikipediaService::delegate() const {
  base::LockGuard lock(mutex_);
  // Gives null once the receiver is gone; otherwise the returned pointer keeps it alive during the
  // call.
  return delegate_.lock();
}

void ORVDownloadWikipediaService::setDelegate(
    std::weak_ptr<ORVDownloadWikipediaServiceDelegate> delegate) {
  base::LockGuard lock(mutex_);
  delegate_ = std::move(delegate);
}
