#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/Mutex.h"

namespace net {
class HttpClient;
}
class ORVDownloadMapServiceDelegate;
class ORVDownloadService;
class ORVDownloadServiceProgressDelegate;
class ORVMap;

// Downloads one city map from the map file server and installs it:
//  1. the low-zoom tile cache is emptied; the catalogue is refreshed when it
//     is older than a day (ORVMapsListFileDownload), and the map's record
//     with it;
//  2. the archive's address is probed (maps with an offline index fall back
//     from "/v6/" to "/v5/") and the archive is downloaded with resume and
//     unpacked into the maps directory (ORVDownloadService);
//  3. the map database "<base>.orvdb" (the archive's name less its last two
//     extensions) must open; maps without an offline index get six SQL
//     indexes; its MAP_CONFIG must read; every map file the archive brought
//     must open whole with its own reader (ORVMapFileCheck);
//  4. a missing style sheet is downloaded (ORVDownloadStlyeSheetService);
//  5. the map is registered in the local maps list and joins the pool, the
//     installation it replaces (the same map id) is removed, and the tiles of
//     the map are cleaned from the tile cache.
//
// An update never loses the working map. Just before the unpacked files are
// put in place, the files they replace ("<base>" with the map extensions) are
// kept as hard links in a hidden ".replaced-" folder of the maps directory
// (ORVStagingFolders; when they cannot be kept the update stops there); the
// old map stays in the list and the pool meanwhile. A failure or a
// cancellation after that point removes the new files, and whatever else the
// archive or the style-sheet download put where nothing was, and puts the
// kept ones back; earlier ones have changed nothing. A program killed in
// between leaves the folder, and the next download's sweep puts the kept
// files back. Once the new map is accepted the folder becomes a ".removed-"
// folder before the map's row is written, and the old installation (its
// other files, its articles) is removed once the map is registered. The
// map's row is written with the article flag off: its articles come with
// the article download that follows, which records them.
//
// A map's files belong to its id: a catalogue entry whose archive name
// gives the base name of another installed map's files is refused before
// anything is fetched.
//
// What an archive may bring: the map's own files ("<base>" with the map
// extensions) and a style-sheet folder "<name>_<time stamp>", which must be
// the one the map's MAP_CONFIG names and never replaces one in place; any
// other entry refuses the archive. The transfer and the installed bytes are
// bounded by the map's catalogue size (ORVDownloadService::Limits).
//
// The record given to startMapDownload() is changed as the installation goes
// (file name, download date, MAP_CONFIG values) and is the record registered;
// give a record of its own, not the pool's record of an installed map.
//
// Must be held by std::shared_ptr. startMapDownload() blocks and is meant for
// a thread of its own; cancelDownload() and the accessors are for the main
// thread, where the delegate is called.
class ORVDownloadMapService : public std::enable_shared_from_this<ORVDownloadMapService> {
 private:
  struct Token {};

 public:
  // The indexes of a map that is searched through SQL, run in this order.
  static constexpr const char* kIndexStatements[] = {
      "CREATE INDEX IF NOT EXISTS ix6 ON MM_OBJECT(OBJECT_NAME)",
      "CREATE INDEX IF NOT EXISTS ix7lat ON MM_OBJECT(LATITUDE)",
      "CREATE INDEX IF NOT EXISTS ix7lon ON MM_OBJECT(LONGITUDE)",
      "CREATE INDEX IF NOT EXISTS ix8 ON MM_OBJECT (OBJ_TYPE ASC)",
      "CREATE INDEX IF NOT EXISTS ix9 ON ORV_ADDRESSES (MM_OBJECT_ID ASC)",
      "CREATE INDEX IF NOT EXISTS ix10 ON MM_OBJECT(BOUNDARY_ID)"};
  // The message of every failure (a localisation key).
  static constexpr const char* kFailureMessage = "An error occurred while downloading the map.";
  static constexpr double kProbeTimeoutSeconds = 10.0;

  // `client` nothing: the process's shared HTTP client.
  static std::shared_ptr<ORVDownloadMapService> create(
      std::shared_ptr<net::HttpClient> client = nullptr);
  ORVDownloadMapService(Token, std::shared_ptr<net::HttpClient> client);
  ~ORVDownloadMapService();
  ORVDownloadMapService(const ORVDownloadMapService&) = delete;
  ORVDownloadMapService& operator=(const ORVDownloadMapService&) = delete;

  // Receives the transfer's progress and the unpacking texts (main thread).
  void setProgressDelegate(std::weak_ptr<ORVDownloadServiceProgressDelegate> delegate);

  // Downloads and installs the map (steps above); returns once the transfer
  // has started (or failed to). A download still under way is cancelled first.
  void startMapDownload(std::shared_ptr<ORVMap> map);
  // Stops the download: nothing is installed and nothing is reported. A
  // cancellation during the catalogue refresh or the probe keeps the transfer
  // from starting. Main thread (from another thread, what the download had
  // put in place is taken out on the main thread a moment later).
  void cancelDownload();

  // The archive's address: "<indexed-map base>/v6/<fileName>" ("/v5/" with
  // the fall-back) for a map searched through an offline index, else
  // "<map base>/<fileName>". Nothing when that base address is not set.
  static std::optional<std::string> fileUrlMapUseFallBack(const std::string& fileName,
                                                          const ORVMap& map, bool useFallBack);
  // The address, probed with a HEAD request (10 s): the fall-back address
  // when the request fails or its status is not 200. Blocks; never call it on
  // the main thread.
  std::optional<std::string> fileUrlWithFallbackMap(const std::string& fileName, const ORVMap& map);
  // The installed map database's name for a downloaded archive: the name less
  // its last two extensions, plus ".orvdb" ("vienna.v45.zip" ->
  // "vienna.orvdb"); nothing when that base name is not acceptable.
  static std::optional<std::string> installedDatabaseFileName(const std::string& downloadFileName);
  // The file `fileName` in the caches directory (base::paths().caches).
  static std::string getCachesDirectoryPath(const std::string& fileName);

  // The map of the running or last finished download; nothing after a
  // failure or a cancellation.
  std::shared_ptr<ORVMap> downloadMap() const;
  void setDownloadMap(std::shared_ptr<ORVMap> map);
  // Seconds from the start of the transfer to the installation of the map
  // database (or to a cancellation); 0 before.
  double downloadDuration() const;
  // Whether the last installation could not drop the map's old tiles from
  // the tile cache (the map is installed; the tile cache reads no tile for
  // the rest of the run). Reset when a transfer starts.
  bool staleTilesMayBeCached() const;
  std::shared_ptr<ORVDownloadMapServiceDelegate> delegate() const;
  void setDelegate(std::weak_ptr<ORVDownloadMapServiceDelegate> delegate);
  // The download service of the running (or last) download.
  std::shared_ptr<ORVDownloadService> downloadService() const;

 private:
  // One download, from its start to its outcome; the delegate of its own
  // download service and the installation its style-sheet download waits for.
  struct Attempt;
  enum class Phase;

  std::shared_ptr<Attempt> beginAttempt(const std::shared_ptr<ORVMap>& map);
  bool isCurrent(const Attempt& attempt) const;
  // Starts the style-sheet download of the map being installed. Main thread.
  void fetchStyleSheet(const std::shared_ptr<Attempt>& attempt);

  // Whether a report of the attempt is to be acted on: it is the current
  // attempt. A cancelled attempt's report undoes what the attempt put in
  // place, and is not acted on. Main thread.
  bool takeReport(const std::shared_ptr<Attempt>& attempt);
  // The steps of an attempt after its transfer (main thread, but
  // keepReplacedFiles(), which runs on the installation queue).
  void transferFinished(const std::shared_ptr<Attempt>& attempt);
  void attemptFailed(const std::shared_ptr<Attempt>& attempt, const std::string& reason);
  void keepReplacedFiles(const std::shared_ptr<Attempt>& attempt);
  void registerMap(const std::shared_ptr<Attempt>& attempt);
  // Puts the replaced files back and drops the attempt's new ones.
  void rollBack(const std::shared_ptr<Attempt>& attempt);
  // Forgets attempts that were cancelled while unpacking and have ended.
  void forgetEndedAttempts();

  const std::shared_ptr<net::HttpClient> client_;

  mutable base::Mutex stateMutex_;
  // All guarded by stateMutex_, as are the fields of every Attempt.
  std::shared_ptr<Attempt> current_ ORV_GUARDED_BY(stateMutex_);
  std::vector<std::shared_ptr<Attempt>> cancelledAttempts_ ORV_GUARDED_BY(stateMutex_);
  std::uint64_t attemptCount_ ORV_GUARDED_BY(stateMutex_) = 0;
  std::shared_ptr<ORVMap> downloadMap_ ORV_GUARDED_BY(stateMutex_);
  double downloadStartTime_ ORV_GUARDED_BY(stateMutex_) = 0;
  double downloadDuration_ ORV_GUARDED_BY(stateMutex_) = 0;
  bool staleTilesMayBeCached_ ORV_GUARDED_BY(stateMutex_) = false;
  std::weak_ptr<ORVDownloadMapServiceDelegate> delegate_ ORV_GUARDED_BY(stateMutex_);
  std::weak_ptr<ORVDownloadServiceProgressDelegate> progressDelegate_ ORV_GUARDED_BY(stateMutex_);
  std::shared_ptr<ORVDownloadService> downloadService_ ORV_GUARDED_BY(stateMutex_);
};
