#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/download/ORVArchiveUnpacker.h"
#include "catalogue/download/ORVArchiveUnpackerDelegate.h"
#include "platform/base/Mutex.h"

namespace net {
class DownloadTask;
class HttpClient;
struct DownloadProgress;
struct HttpError;
}  // namespace net
class ORVDownloadServiceDelegate;
class ORVDownloadServiceProgressDelegate;

// Fetches one file from the map file server into the temporary directory and
// installs it. The transfer keeps its data in "<tmp>/resume/<name>" until it
// is complete, so that the next download of the same name (from the same
// address, of the same server file) continues it. Then, on a background queue
// of high priority:
//  - "<name>.zip" is unpacked (ORVArchiveUnpacker, entries checked and staged)
//    into the article directory when the name begins with "wikipedia", else
//    into the maps directory, and the archive is deleted;
//  - "<name>.gz" is decompressed and the result moved into the maps directory;
//  - any other file is moved into the maps directory.
// The delegate hears cleanupOldResources() once the new file is complete,
// before it is put in place, and then the outcome. A file that is refused or
// whose installation fails or is cancelled is deleted from the temporary
// directory when the installation ends.
//
// Bounds (setLimits): the transfer stops the moment the file passes its
// bound, and an archive or ".gz" file that would install more bytes than its
// bound is refused, before anything is put in place (a ".gz" stops the
// moment its output passes it). Without bounds only the free disk space
// bounds an installation. The owner may also give a rule for what an archive
// may bring (setArchiveEntryRule); the working folders of installations that
// a killed program left behind are swept before each installation
// (ORVStagingFolders).
//
// The file name is the last path component of the address. Only names of
// letters, digits, "_", "-" and "." are downloaded, with the extension "zip",
// or a city-package extension (".orvdb", ".orvbin", ".orvdbAddon", ".idx",
// ".bidx") optionally followed by ".gz"; "hub.*" is refused (the user-content
// index lives in the same directory). Any other name fails with code 0.
//
// Must be held by std::shared_ptr. One download at a time per instance.
// downloadFromURL() and cancelDownload() may be called from any thread; the
// delegates are called on the main thread, except cleanupOldResources().
class ORVDownloadService : public ORVArchiveUnpackerDelegate,
                           public std::enable_shared_from_this<ORVDownloadService> {
 public:
  static constexpr double kTimeoutSeconds = 180.0;
  static constexpr const char* kResumeDirectoryName = "resume";

  // The bounds of one download, in bytes; nothing: no bound.
  struct Limits {
    // The file transferred (resumed data included).
    std::optional<std::uint64_t> transferBytes;
    // What it installs: the unpacked entries of an archive together, the
    // decompressed ".gz", a plain file.
    std::optional<std::uint64_t> installedBytes;
  };
  // The transfer bound of a file whose catalogue size is `megabytes`:
  // 25 % above that size plus 1 MiB, for catalogue sizes rounded to a tenth
  // of a megabyte and a file a little larger than when the catalogue was
  // made.
  static constexpr double kTransferMargin = 1.25;
  static constexpr std::uint64_t kTransferSlackBytes = 1024 * 1024;
  // The bounds of a file whose size the catalogue does not give (a
  // non-positive or unreadable size): 512 MiB transferred, three times that
  // installed.
  static constexpr std::uint64_t kUnknownSizeTransferBytes = 512ull * 1024 * 1024;
  // Bounds for a file whose catalogue size is `megabytes`: the transfer
  // bound above, and what may be installed: the free space a download of
  // that size asks for (installedBytesForMegabytes).
  static Limits limitsForCatalogueSize(float megabytes);
  // The bytes a download of `megabytes` may occupy once installed, and so
  // the free space it needs: 3 x megabytes x 1024 x 1024, the product with
  // 1024 x 1024 taken in single precision.
  static double installedBytesForMegabytes(float megabytes);

  // `client` nothing: the process's shared HTTP client.
  explicit ORVDownloadService(std::shared_ptr<net::HttpClient> client = nullptr);
  ~ORVDownloadService() override;
  ORVDownloadService(const ORVDownloadService&) = delete;
  ORVDownloadService& operator=(const ORVDownloadService&) = delete;

  // "<temporary directory>/<fileName>": where a complete transfer lands.
  static std::string getFileTempPath(const std::string& fileName);
  // "<temporary directory>/resume/<fileName>": partial data of an unfinished
  // transfer. Creates the "resume" directory when missing.
  static std::string getFileResumePath(const std::string& fileName);

  // The bounds of the next downloads (none at first).
  void setLimits(Limits limits);
  // What an archive may bring (ORVArchiveUnpacker::setEntryRule); empty:
  // every safe entry.
  void setArchiveEntryRule(ORVArchiveUnpacker::EntryRule rule);
  // The paths the last installation put where nothing was (see
  // ORVArchiveUnpacker::addedPaths), so that an owner that undoes the
  // installation can take them away again.
  std::vector<std::string> addedPaths() const;

  // Starts the download and returns at once.
  void downloadFromURL(const std::string& url);
  // Stops the transfer, or the unpacking of an archive under way; nothing is
  // reported for what was stopped. Partial data of the transfer stays.
  void cancelDownload();
  // Installs the file at the destination path (called when the transfer ends).
  void unpackDownloadAsync();
  void unzipProgressWithCompletedIndexTotalFiles(std::uint64_t completed,
                                                 std::uint64_t total) override;

  // The HTTP client's reports (main thread).
  void requestDidReceiveBytes(const net::DownloadProgress& progress);
  void requestFinished();
  void requestFailed(const net::HttpError& error);

  std::shared_ptr<ORVDownloadServiceDelegate> delegate() const;
  void setDelegate(std::weak_ptr<ORVDownloadServiceDelegate> delegate);
  std::shared_ptr<ORVDownloadServiceProgressDelegate> progressDelegate() const;
  void setProgressDelegate(std::weak_ptr<ORVDownloadServiceProgressDelegate> delegate);
  bool isUnpackingDownload() const;
  void setIsUnpackingDownload(bool unpacking);
  std::shared_ptr<net::DownloadTask> urlConnection() const;
  void setUrlConnection(std::shared_ptr<net::DownloadTask> connection);
  std::shared_ptr<ORVArchiveUnpacker> unZipper() const;
  void setUnZipper(std::shared_ptr<ORVArchiveUnpacker> unZipper);
  std::optional<std::string> downloadTempFileName() const;
  // Seconds since the reference date.
  double downloadStartTime() const;

  // --- Texts ------------------------------------------------------------------

  // Whether a file of this name may be downloaded (see above).
  static bool isAcceptableDownloadFileName(const std::string& name);
  // "h:mm:ss" from one hour on, else "mm:ss" (3725 -> "1:02:05", 65 -> "01:05").
  static std::string remainingTimeText(std::uint64_t seconds);
  // Megabytes with one decimal in the number style of `locale` (an ICU locale
  // name; nothing: the process's default locale): 12.34 -> "12.3" or "12,3".
  static std::string megabytesText(double megabytes, const char* locale = nullptr);
  // The progress line of a transfer: "<done>MB of <total>MB - remaining <time>"
  // (localised), or the starting text "starting download ..." until bytes and
  // the length are known. `elapsed` counts from the start of this transfer.
  static std::string progressText(const net::DownloadProgress& progress, double elapsed);
  // The transferred fraction, or nothing while the length is unknown.
  static std::optional<double> progressFraction(const net::DownloadProgress& progress);

 private:
  enum class Installation { Installed, Failed, Cancelled };
  void install(const std::string& fileName);
  bool installZip(const std::string& fileName);
  bool installGzip(const std::string& fileName);
  bool installPlain(const std::string& fileName);
  std::optional<std::uint64_t> installedLimit() const;
  // Records the maps-directory file `name` as added when `added` is set.
  void recordAdded(bool added, const std::string& name);
  // Queues the outcome to the main run loop; isUnpackingDownload is cleared first.
  void finishInstallation(Installation result);
  // Queues downloadFailed(code) for the download of `generation`.
  void reportTransferFailure(std::int32_t code, std::uint64_t generation);
  bool installationCancelled() const;
  bool isCurrent(std::uint64_t generation) const;
  void hideActivityIndicator();

  const std::shared_ptr<net::HttpClient> client_;

  mutable base::Mutex stateMutex_;
  std::weak_ptr<ORVDownloadServiceDelegate> delegate_ ORV_GUARDED_BY(stateMutex_);
  std::weak_ptr<ORVDownloadServiceProgressDelegate> progressDelegate_ ORV_GUARDED_BY(stateMutex_);
  std::shared_ptr<net::DownloadTask> urlConnection_ ORV_GUARDED_BY(stateMutex_);
  std::optional<std::string> downloadTempFileName_ ORV_GUARDED_BY(stateMutex_);
  double downloadStartTime_ ORV_GUARDED_BY(stateMutex_) = 0;
  bool isUnpackingDownload_ ORV_GUARDED_BY(stateMutex_) = false;
  // A cancellation that arrived while installing, even before the unpacker existed.
  bool installationCancelled_ ORV_GUARDED_BY(stateMutex_) = false;
  std::shared_ptr<ORVArchiveUnpacker> unZipper_ ORV_GUARDED_BY(stateMutex_);
  // Counts downloads and cancellations; reports of an older one are dropped.
  std::uint64_t generation_ ORV_GUARDED_BY(stateMutex_) = 0;
  bool activityShown_ ORV_GUARDED_BY(stateMutex_) = false;
  Limits limits_ ORV_GUARDED_BY(stateMutex_);
  ORVArchiveUnpacker::EntryRule entryRule_ ORV_GUARDED_BY(stateMutex_);
  std::vector<std::string> addedPaths_ ORV_GUARDED_BY(stateMutex_);
};
