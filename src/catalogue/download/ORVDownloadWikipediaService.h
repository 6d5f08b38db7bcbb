#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "catalogue/download/ORVDownloadServiceDelegate.h"
#include "platform/base/Mutex.h"

namespace net {
class HttpClient;
}
class ORVDownloadService;
class ORVDownloadServiceProgressDelegate;
class ORVDownloadWikipediaServiceDelegate;
class ORVMap;

// Downloads and installs the offline Wikipedia articles of an installed map in
// the content language: the archive "wikipedia_<mapId>_<lang>.zip" below the
// article base address (ORVMapServerConfiguration), unpacked into the article
// directory, and the map's article flag recorded in the local maps list
// (ORVMapsList::saveWikipediaToLocaleMaps, which writes that column only).
// The archive may bring only entries named "wikipedia_<mapId>_..."; it is
// bounded by the map's article size in the catalogue
// (ORVDownloadService::limitsForCatalogueSize).
//
// Must be held by std::shared_ptr. startWikipediaDownload() may be called on
// any thread (the controller starts it on a thread of its own); the outcome
// reaches the delegate on the main thread.
class ORVDownloadWikipediaService
    : public ORVDownloadServiceDelegate,
      public std::enable_shared_from_this<ORVDownloadWikipediaService> {
 public:
  // How long after a cancellation the map's article files are deleted.
  static constexpr double kCancelCleanupDelay = 0.2;

  // Creates the service with its download service, whose delegate it becomes
  // (`client` nothing: the shared HTTP client).
  static std::shared_ptr<ORVDownloadWikipediaService> create(
      std::shared_ptr<net::HttpClient> client = nullptr);
  // Releasing the service detaches it from its download service.
  ~ORVDownloadWikipediaService() override;

  // "wikipedia_<mapId>_<content language>.zip".
  static std::string archiveNameForMap(const ORVMap& map);

  void setProgressDelegate(std::weak_ptr<ORVDownloadServiceProgressDelegate> delegate);
  // Starts the download of the map's articles.
  void startWikipediaDownload(std::shared_ptr<ORVMap> map);
  // Stops the download; the map's article flag becomes false (and is recorded,
  // that column only), and 0.2 s later every article file of the map is deleted.
  void cancelDownload();

  // ORVDownloadServiceDelegate
  void downloadSuccessful() override;
  void downloadFailed(std::int32_t code) override;
  void cleanupOldResources() override {}

  std::shared_ptr<ORVMap> downloadMap() const;
  void setDownloadMap(std::shared_ptr<ORVMap> map);
  std::shared_ptr<ORVDownloadWikipediaServiceDelegate> delegate() const;
  void setDelegate(std::weak_ptr<ORVDownloadWikipediaServiceDelegate> delegate);
  const std::shared_ptr<ORVDownloadService>& downloadService() const { return downloadService_; }

 private:
  struct Token {};

 public:
  ORVDownloadWikipediaService(Token, std::shared_ptr<net::HttpClient> client);

 private:
  static void saveArticleFlag(const ORVMap& map);

  const std::shared_ptr<ORVDownloadService> downloadService_;
  mutable base::Mutex mutex_;
  std::shared_ptr<ORVMap> downloadMap_ ORV_GUARDED_BY(mutex_);
  std::weak_ptr<ORVDownloadWikipediaServiceDelegate> delegate_ ORV_GUARDED_BY(mutex_);
};
