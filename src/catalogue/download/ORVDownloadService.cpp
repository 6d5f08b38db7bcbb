/*
 * Downloads one file into the temporary directory and installs it as a zip archive, a gzip file or
 * a plain map file. The transfer's callbacks lead to unpackDownloadAsync(), which runs install()
 * on a background queue; finishInstallation() then reports the outcome on the main run loop.
 * Fields used by several threads are guarded by stateMutex_, which is released before delegates,
 * tasks or the unpacker are called. A generation number, raised by each start and each
 * cancellation, makes late callbacks of an older transfer ineffective. Limits and the entry rule
 * have to be set before the steps that read them.
 */
#include "catalogue/download/ORVDownloadService.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <vector>

#include <unicode/dcfmtsym.h>
#include <unicode/decimfmt.h>
#include <unicode/locid.h>

#include "catalogue/download/ORVArchiveUnpacker.h"
#include "catalogue/download/ORVDownloadServiceDelegate.h"
#include "catalogue/download/ORVDownloadServiceProgressDelegate.h"
#include "catalogue/download/ORVStagingFolders.h"
#include "catalogue/model/ORVMap.h"
#include "catalogue/model/ORVMapFiles.h"
#include "platform/base/Clock.h"
#include "platform/base/Dates.h"
#include "platform/base/Files.h"
#include "platform/base/Log.h"
#include "platform/base/Mutex.h"
#include "platform/base/Paths.h"
#include "platform/base/RunLoop.h"
#include "platform/base/SerialQueue.h"
#include "platform/base/Zlib.h"
#include "platform/net/DownloadTask.h"
#include "platform/net/HttpClient.h"
#include "platform/net/NetworkActivityIndicator.h"
#include "shell/ORVLocalization.h"

namespace {

constexpr const char* kDownloadServiceLog = "download";
// Beyond this the estimate means nothing; it also keeps the conversion to an integer defined.
constexpr double kMaxRemainingSeconds = 999999999.0;

// Takes the text after the last dot, without the dot and with its case kept: "town.map.gz" gives
// "gz", a name without a dot gives an empty string.
std::string extensionOf(const std::string& name) {
  auto dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

// Removes one extension only: "town.map.gz" becomes "town.map", the name under which the inflated
// file is installed.
std::string withoutExtension(const std::string& name) {
  auto dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

// Whether `extension` (without its dot) is that of a city-package file.
bool isPackageExtension(const std::string& extension) {
  for (const char* known : ORVMapFiles::kMapFileExtensions) {
    // The known extensions carry their dot, so one is put in front before comparing.
    if ("." + extension == known) return true;
  }
  return false;
}

std::string lastPathComponent(const std::string& url) {
  std::string path = url.substr(0, url.find_first_of("?#"));
  auto scheme = path.find("://");
  if (scheme != std::string::npos) {
    auto slash = path.find('/', scheme + 3);
    path = slash == std::string::npos ? std::string() : path.substr(slash);
  }
  while (!path.empty() && path.back() == '/') path.pop_back();
  auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Fills "%@" placeholders in order, and "%1$@"-style ones by position.
std::string fill(const std::string& format, const std::vector<std::string>& values) {
  std::string out;
  // Only plain "%@" placeholders advance this counter; numbered ones do not. "%2$@ of %1$@" with
  // the values "3" and "9" becomes "9 of 3". A placeholder without a value vanishes, another "%"
  // is copied, and inserted values are not searched for placeholders.
  std::size_t next = 0;
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%' || i + 1 >= format.size()) {
      out += format[i];
      continue;
    }
    if (format[i + 1] == '@') {
      if (next < values.size()) out += values[next];
      ++next;
      ++i;
      continue;
    }
    if (format[i + 1] >= '1' && format[i + 1] <= '9' && i + 3 < format.size() &&
        format.compare(i + 2, 2, "$@") == 0) {
      std::size_t index = static_cast<std::size_t>(format[i + 1] - '1');
      if (index < values.size()) out += values[index];
      i += 3;
      continue;
    }
    out += format[i];
  }
  return out;
}

double nowSinceReferenceDate() {
  return base::dates::toReferenceDate(base::clock().now());
}

// Moves a file, also across file systems (the temporary directory may be elsewhere).
bool moveFile(const std::string& from, const std::string& to) {
  std::error_code ec;
  std::filesystem::rename(from, to, ec);
  if (!ec) return true;
  // Only a move between file systems is worth a second attempt by copying; other errors are final.
  if (ec != std::errc::cross_device_link) {
    base::logError(kDownloadServiceLog)
        << "cannot move " << from << " to " << to << ": " << ec.message();
    return false;
  }
  // The copy is made beside the target and then renamed, so that an interrupted copy does not
  // leave half a file under the final name.
  const std::string temporary = to + ".moving";
  std::filesystem::copy_file(from, temporary, std::filesystem::copy_options::overwrite_existing,
                             ec);
  if (ec || !base::files::rename(temporary, to)) {
    base::logError(kDownloadServiceLog)
        << "cannot copy " << from << " to " << to << ": " << ec.message();
    std::filesystem::remove(temporary, ec);
    return false;
  }
  std::filesystem::remove(from, ec);
  return true;
}

// Moves a file into the maps directory; `added` tells whether nothing was there.
bool moveIntoMapsDirectory(const std::string& from, const std::string& name, bool& added) {
  const std::string directory = ORVMap::mapsDirectoryPath();
  base::files::createDirectories(directory);
  const std::string target = base::files::join(directory, name);
  // Has to be asked before anything is removed or moved, because afterwards the target exists in
  // either case.
  added = !base::files::exists(target);
  // A file cannot be renamed over a directory, so a directory of that name is removed first.
  if (base::files::isDirectory(target) && !base::files::removeAll(target)) return false;
  return moveFile(from, target);
}

}  // namespace

// A null client selects the shared one.
ORVDownloadService::ORVDownloadService(std::shared_ptr<net::HttpClient> client)
    : client_(client ? std::move(client) : net::sharedHttpClient()) {}

// No lock is taken, as no other owner is left: the installation holds the service by a shared
// pointer, and the transfer callbacks hold it weakly. Detaching before cancelling is the order
// cancelDownload() uses as well.
ORVDownloadService::~ORVDownloadService() {
  if (urlConnection_) {
    urlConnection_->detach();
    urlConnection_->cancel();
  }
  if (activityShown_) net::NetworkActivityIndicator::hide();
}

ORVDownloadService::Limits ORVDownloadService::limitsForCatalogueSize(float megabytes) {
  Limits limits;
  // Written as a negated comparison so that NaN lands here together with zero and negative sizes;
  // the second test adds infinity.
  if (!(megabytes > 0) || !std::isfinite(megabytes)) {
    limits.transferBytes = kUnknownSizeTransferBytes;
    limits.installedBytes = 3 * kUnknownSizeTransferBytes;
    return limits;
  }
  const double transfer =
      static_cast<double>(megabytes) * kTransferMargin * 1024.0 * 1024.0 + kTransferSlackBytes;
  // The cap keeps the conversion defined, since a double beyond the range of the 64-bit integer
  // must not be converted. It also catches an infinite result from installedBytesForMegabytes().
  limits.transferBytes = static_cast<std::uint64_t>(std::min(transfer, 1e18));
  limits.installedBytes =
      static_cast<std::uint64_t>(std::min(installedBytesForMegabytes(megabytes), 1e18));
  return limits;
}

// Allows three times the catalogue size: 10 MB gives 10 * 1024 * 1024 * 3 = 31457280 bytes. An
// extremely large size overflows the float to infinity, which limitsForCatalogueSize() caps.
double ORVDownloadService::installedBytesForMegabytes(float megabytes) {
  const float bytes = megabytes * 1024.0f * 1024.0f;
  return static_cast<double>(bytes) * 3.0;
}

// The transfer bound is read when a download starts and the installed bound only during
// installation, so both should be in place before downloadFromURL().
void ORVDownloadService::setLimits(Limits limits) {
  base::LockGuard lock(stateMutex_);
  limits_ = limits;
}

// Takes effect when installZip() copies it into a new unpacker; gzip and plain files do not
// consult it.
void ORVDownloadService::setArchiveEntryRule(ORVArchiveUnpacker::EntryRule rule) {
  base::LockGuard lock(stateMutex_);
  entryRule_ = std::move(rule);
}

// Returns a copy, because install() clears the list on the background thread when the next
// installation begins.
std::vector<std::string> ORVDownloadService::addedPaths() const {
  base::LockGuard lock(stateMutex_);
  return addedPaths_;
}

std::string ORVDownloadService::getFileTempPath(const std::string& fileName) {
  return base::files::join(base::paths().temporary, fileName);
}

// Partial data has its own directory, so it can bear the same name as the finished file without
// colliding with it. The directory is created on each call.
std::string ORVDownloadService::getFileResumePath(const std::string& fileName) {
  const std::string directory = base::files::join(base::paths().temporary, kResumeDirectoryName);
  base::files::createDirectories(directory);
  return base::files::join(directory, fileName);
}

// --- Transfer -------------------------------------------------------------------------

void ORVDownloadService::downloadFromURL(const std::string& url) {
  const std::string name = lastPathComponent(url);
  std::uint64_t generation = 0;
  {
    base::LockGuard lock(stateMutex_);
    downloadStartTime_ = nowSinceReferenceDate();
    downloadTempFileName_ = name;
    installationCancelled_ = false;
    // From here on, callbacks of an earlier transfer fail the isCurrent() test. The flag above is
    // reset in the same locked step, so an old cancellation does not stop this installation.
    generation = ++generation_;
  }
  // The name comes from the URL and becomes part of three paths: temporary file, partial data and
  // installed file. It must therefore be checked before the first path is built.
  if (!isAcceptableDownloadFileName(name)) {
    base::logError(kDownloadServiceLog) << "refusing to download a file named \"" << name << "\"";
    reportTransferFailure(ORVDownloadServiceDelegate::kTransferFailed, generation);
    return;
  }
  {
    base::LockGuard lock(stateMutex_);
    // The flag pairs one show() with one hide(), even if another download starts before the
    // indicator was hidden.
    if (!activityShown_) net::NetworkActivityIndicator::show();
    activityShown_ = true;
  }
  net::DownloadRequest request;
  {
    base::LockGuard lock(stateMutex_);
    request.maxBytes = limits_.transferBytes;
  }
  request.url = url;
  request.destinationPath = getFileTempPath(name);
  request.partialDataPath = getFileResumePath(name);
  request.timeoutSeconds = kTimeoutSeconds;
  request.retriesOnTimeout = 1;

  // The callbacks hold the service weakly, so a running transfer does not keep it alive, and each
  // compares its own generation first. If a download started as generation 1 and was cancelled,
  // the current number is 2 and its late "finished" does nothing.
  std::weak_ptr<ORVDownloadService> weak = weak_from_this();
  net::DownloadCallbacks callbacks;
  callbacks.progress = [weak, generation](const net::DownloadProgress& progress) {
    auto self = weak.lock();
    if (self && self->isCurrent(generation)) self->requestDidReceiveBytes(progress);
  };
  callbacks.finished = [weak, generation] {
    auto self = weak.lock();
    if (self && self->isCurrent(generation)) self->requestFinished();
  };
  callbacks.failed = [weak, generation](const net::HttpError& error) {
    auto self = weak.lock();
    if (self && self->isCurrent(generation)) self->requestFailed(error);
  };
  // Called without the lock, because the callbacks take stateMutex_ themselves.
  auto task = client_->startDownload(request, callbacks);
  {
    base::LockGuard lock(stateMutex_);
    // cancelDownload() or another start may have come in since the number was drawn; then the new
    // task must not be stored, as nobody would stop it.
    if (generation == generation_) {
      // The transfer may already have ended (then its outcome clears nothing to keep).
      if (!task->hasEnded()) urlConnection_ = task;
      return;
    }
  }
  // Cancelled while the transfer was being started.
  task->detach();
  task->cancel();
}

bool ORVDownloadService::isCurrent(std::uint64_t generation) const {
  base::LockGuard lock(stateMutex_);
  return generation == generation_;
}

// May be called repeatedly: the flag lets only the first call after a show() reach the indicator.
void ORVDownloadService::hideActivityIndicator() {
  base::LockGuard lock(stateMutex_);
  if (activityShown_) net::NetworkActivityIndicator::hide();
  activityShown_ = false;
}

void ORVDownloadService::requestDidReceiveBytes(const net::DownloadProgress& progress) {
  auto receiver = progressDelegate();
  if (!receiver) return;
  // With an unknown total length the bar keeps its position and only the text is updated.
  if (auto fraction = progressFraction(progress)) {
    receiver->setDownloadProgress(static_cast<float>(*fraction));
  }
  receiver->setDownloadProgressText(
      progressText(progress, nowSinceReferenceDate() - downloadStartTime()));
}

void ORVDownloadService::requestFinished() {
  if (auto receiver = progressDelegate()) {
    receiver->setDownloadProgressText(ORVLocalization::localizedString("unpacking ..."));
  }
  // The transfer is over, so its task is dropped before the installation starts; a cancellation
  // from now on concerns the unpacking.
  setUrlConnection(nullptr);
  hideActivityIndicator();
  unpackDownloadAsync();
}

void ORVDownloadService::requestFailed(const net::HttpError& error) {
  hideActivityIndicator();
  // A cancellation is not reported to the delegate as a failure. The indicator is hidden before
  // this test, so it goes out in this case too.
  if (error.code == net::ErrorCode::Cancelled) return;
  setUrlConnection(nullptr);
  auto receiver = delegate();
  if (!receiver) return;
  receiver->downloadFailed(error.code == net::ErrorCode::NotConnectedToInternet
                               ? ORVDownloadServiceDelegate::kNotConnected
                               : ORVDownloadServiceDelegate::kTransferFailed);
}

void ORVDownloadService::reportTransferFailure(std::int32_t code, std::uint64_t generation) {
  std::weak_ptr<ORVDownloadService> weak = weak_from_this();
  // Posted, so the delegate hears of the refusal after downloadFromURL() has returned, just as it
  // would of a later failure. The generation is tested again when the block runs, because a
  // cancellation in between must silence it.
  base::RunLoop::main().post([weak, code, generation] {
    auto self = weak.lock();
    if (!self || !self->isCurrent(generation)) return;
    if (auto receiver = self->delegate()) receiver->downloadFailed(code);
  });
}

void ORVDownloadService::cancelDownload() {
  std::shared_ptr<net::DownloadTask> task;
  std::shared_ptr<ORVArchiveUnpacker> unpacker;
  {
    base::LockGuard lock(stateMutex_);
    // Everything to be stopped is collected under the lock and stopped after it is released, so
    // that the calls below do not run with stateMutex_ held.
    task = std::move(urlConnection_);
    urlConnection_.reset();
    ++generation_;
    // During a transfer the raised generation is enough. An installation does not look at that
    // number, so it gets its own flag, and the unpacker is told directly.
    if (isUnpackingDownload_) {
      installationCancelled_ = true;
      unpacker = unZipper_;
    }
  }
  if (task) {
    task->detach();
    task->cancel();
  }
  hideActivityIndicator();
  if (unpacker) unpacker->cancelUnpacking();
}

// --- Installation ---------------------------------------------------------------------

void ORVDownloadService::unpackDownloadAsync() {
  std::optional<std::string> name;
  {
    base::LockGuard lock(stateMutex_);
    // Set before the work is queued, so that a cancellation arriving while it waits is recorded
    // and install() sees it at its start.
    isUnpackingDownload_ = true;
    name = downloadTempFileName_;
  }
  if (!name) {
    finishInstallation(Installation::Failed);
    return;
  }
  // A strong reference this time: a started installation must finish or clean up even if the owner
  // lets go of the service.
  auto self = shared_from_this();
  base::dispatchGlobal(base::QueuePriority::High, [self, fileName = *name] {
    try {
      self->install(fileName);
    } catch (const std::exception& e) {
      base::logError(kDownloadServiceLog) << "installing " << fileName << " failed: " << e.what();
      self->finishInstallation(Installation::Failed);
    }
  });
}

bool ORVDownloadService::installationCancelled() const {
  base::LockGuard lock(stateMutex_);
  return installationCancelled_;
}

void ORVDownloadService::install(const std::string& fileName) {
  {
    base::LockGuard lock(stateMutex_);
    addedPaths_.clear();
  }
  if (installationCancelled()) {
    finishInstallation(Installation::Cancelled);
    return;
  }
  // What an interrupted earlier run left would otherwise stay for ever.
  ORVStagingFolders::sweepInstallationDirectories();
  const std::string extension = extensionOf(fileName);
  bool installed = false;
  // The extension alone selects the way of installing; isAcceptableDownloadFileName() has let only
  // zip, gzip and package files through.
  if (extension == "zip") {
    installed = installZip(fileName);
  } else if (extension == "gz") {
    installed = installGzip(fileName);
  } else {
    installed = installPlain(fileName);
  }
  {
    base::LockGuard lock(stateMutex_);
    downloadTempFileName_.reset();
  }
  if (!installed) {
    // A refused or stopped file is never used again: it goes with the attempt.
    base::files::removeAll(getFileTempPath(fileName));
    // A failed gzip installation may leave the inflated file as well as the compressed one.
    if (extension == "gz") base::files::removeAll(getFileTempPath(withoutExtension(fileName)));
  }
  // Success is tested before cancellation: a request that came too late to stop the work ends as
  // installed, because the files are in place.
  if (installed) {
    finishInstallation(Installation::Installed);
  } else if (installationCancelled()) {
    finishInstallation(Installation::Cancelled);
  } else {
    base::logError(kDownloadServiceLog) << "cannot install " << fileName;
    finishInstallation(Installation::Failed);
  }
}

bool ORVDownloadService::installZip(const std::string& fileName) {
  auto unpacker = std::make_shared<ORVArchiveUnpacker>();
  unpacker->setDelegate(this);
  {
    base::LockGuard lock(stateMutex_);
    // Storing the unpacker and reading the flag happen under one lock. A cancellation before this
    // block is found in the flag, and one after it finds the unpacker in unZipper_, so neither is
    // lost.
    unZipper_ = unpacker;
    if (installationCancelled_) unpacker->cancelUnpacking();
  }
  // Weak: the unpacker stays with this service, which its delegate owns.
  std::weak_ptr<ORVDownloadServiceDelegate> weakReceiver;
  {
    base::LockGuard lock(stateMutex_);
    weakReceiver = delegate_;
    unpacker->setEntryRule(entryRule_);
    unpacker->setMaximumUnpackedBytes(limits_.installedBytes);
  }
  // Old resources are cleaned up only once the archive has unpacked completely, so a damaged
  // download does not cost the user what is installed.
  unpacker->setWillMoveIntoPlace([weakReceiver] {
    if (auto receiver = weakReceiver.lock()) receiver->cleanupOldResources();
  });
  const std::string source = getFileTempPath(fileName);
  // rfind() with position 0 can match only at the start, so this is a prefix test:
  // "wikipedia_x.zip" goes to the wiki directory, "x_wikipedia.zip" to the maps directory.
  const std::string target = fileName.rfind("wikipedia", 0) == 0 ? ORVMap::wikiDirectoryPath()
                                                                 : ORVMap::mapsDirectoryPath();
  if (!unpacker->unzipOpenFile(source)) return false;
  bool unpacked = unpacker->unzipFileToOverWriteSkipBackupFlag(target, true, true);
  // Closed even after a failed unpacking, and before the source file is removed below.
  bool closed = unpacker->unzipCloseFile();
  {
    base::LockGuard lock(stateMutex_);
    // Copied after failure too; the unpacker has then emptied its own list, so nothing is reported
    // as added.
    addedPaths_ = unpacker->addedPaths();
  }
  if (!unpacked || !closed) return false;
  base::files::removeAll(source);
  return true;
}

bool ORVDownloadService::installGzip(const std::string& fileName) {
  const std::string source = getFileTempPath(fileName);
  const std::string name = withoutExtension(fileName);
  const std::string inflated = getFileTempPath(name);
  // Never fill the disk: the output may exceed neither the free space nor its bound.
  std::uint64_t limit = std::numeric_limits<std::size_t>::max();
  // The smaller of free space and bound wins: with 500 MB free and a bound of 300 MB the output
  // may reach 300 MB. If the free space cannot be determined, the bound alone applies.
  if (auto free = base::files::freeDiskSpace(base::paths().temporary)) limit = *free;
  if (const auto bound = installedLimit()) limit = std::min(limit, *bound);
  if (!base::zlib::inflateFile(source, inflated, static_cast<std::size_t>(limit))) return false;
  // Comes after the inflation, so that damaged or oversized data leaves the old resources
  // untouched, and before the move, so that the cleanup does not meet the new file.
  if (auto receiver = delegate()) receiver->cleanupOldResources();
  bool added = false;
  const bool moved = moveIntoMapsDirectory(inflated, name, added);
  recordAdded(moved && added, name);
  if (!moved) return false;
  // The move took the inflated file away, but the compressed one is still in the temporary
  // directory. After a failure install() removes both.
  base::files::removeAll(source);
  return true;
}

bool ORVDownloadService::installPlain(const std::string& fileName) {
  const std::string source = getFileTempPath(fileName);
  const auto bound = installedLimit();
  const auto size = base::files::fileSize(source);
  // Stands before the cleanup, so a file that is too large is refused while the old resources are
  // still there.
  if (bound && size && *size > *bound) {
    base::logError(kDownloadServiceLog)
        << "refusing " << fileName << ": it is larger than " << *bound << " bytes";
    return false;
  }
  if (auto receiver = delegate()) receiver->cleanupOldResources();
  bool added = false;
  const bool moved = moveIntoMapsDirectory(source, fileName, added);
  recordAdded(moved && added, fileName);
  return moved;
}

std::optional<std::uint64_t> ORVDownloadService::installedLimit() const {
  base::LockGuard lock(stateMutex_);
  return limits_.installedBytes;
}

// A file that replaced another is left out of the list. A caller that undoes an installation by
// removing the added paths would otherwise delete a name that was in use before.
void ORVDownloadService::recordAdded(bool added, const std::string& name) {
  if (!added) return;
  base::LockGuard lock(stateMutex_);
  addedPaths_.push_back(base::files::join(ORVMap::mapsDirectoryPath(), name));
}

void ORVDownloadService::finishInstallation(Installation result) {
  auto self = shared_from_this();
  base::RunLoop::main().post([self, result] {
    // Cleared before the delegate is told, so that it already sees the service idle and may start
    // the next download from its callback. It is also cleared when no delegate is left.
    self->setIsUnpackingDownload(false);
    auto receiver = self->delegate();
    if (!receiver) return;
    // A cancelled installation calls neither method.
    if (result == Installation::Installed) {
      receiver->downloadSuccessful();
    } else if (result == Installation::Failed) {
      receiver->downloadFailed(ORVDownloadServiceDelegate::kInstallationFailed);
    }
  });
}

// Runs on the unpacking thread and posts the finished text to the main run loop. Only each tenth
// entry is reported, to keep large archives from flooding the loop; an archive of fewer than ten
// entries shows no percentage. With 30 of 120 entries done the text says 25.
void ORVDownloadService::unzipProgressWithCompletedIndexTotalFiles(std::uint64_t completed,
                                                                   std::uint64_t total) {
  if (total == 0 || completed % 10 != 0) return;
  const float percent = static_cast<float>(completed) * 100.0f / static_cast<float>(total);
  char number[32];
  std::snprintf(number, sizeof number, "%.0f", static_cast<double>(percent));
  std::string format = ORVLocalization::localizedString("unpacking: %.0f%%");
  std::string text;
  // The translated string is scanned by hand and not passed to snprintf() as a format, so a faulty
  // translation cannot make it read arguments that were not given. "unpacking: %.0f%%" with 25
  // becomes "unpacking: 25%".
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format.compare(i, 4, "%.0f") == 0) {
      text += number;
      i += 3;
    } else if (format.compare(i, 2, "%%") == 0) {
      text += '%';
      i += 1;
    } else {
      text += format[i];
    }
  }
  std::weak_ptr<ORVDownloadService> weak = weak_from_this();
  base::RunLoop::main().post([weak, text] {
    auto self = weak.lock();
    if (!self) return;
    if (auto receiver = self->progressDelegate()) receiver->setDownloadProgressText(text);
  });
}

// --- Accessors ------------------------------------------------------------------------

std::shared_ptr<ORVDownloadServiceDelegate> ORVDownloadService::delegate() const {
  base::LockGuard lock(stateMutex_);
  return delegate_.lock();
}

void ORVDownloadService::setDelegate(std::weak_ptr<ORVDownloadServiceDelegate> delegate) {
  base::LockGuard lock(stateMutex_);
  delegate_ = std::move(delegate);
}

std::shared_ptr<ORVDownloadServiceProgressDelegate> ORVDownloadService::progressDelegate() const {
  base::LockGuard lock(stateMutex_);
  return progressDelegate_.lock();
}

void ORVDownloadService::setProgressDelegate(
    std::weak_ptr<ORVDownloadServiceProgressDelegate> delegate) {
  base::LockGuard lock(stateMutex_);
  progressDelegate_ = std::move(delegate);
}

bool ORVDownloadService::isUnpackingDownload() const {
  base::LockGuard lock(stateMutex_);
  return isUnpackingDownload_;
}

void ORVDownloadService::setIsUnpackingDownload(bool unpacking) {
  base::LockGuard lock(stateMutex_);
  isUnpackingDownload_ = unpacking;
}

std::shared_ptr<net::DownloadTask> ORVDownloadService::urlConnection() const {
  base::LockGuard lock(stateMutex_);
  return urlConnection_;
}

void ORVDownloadService::setUrlConnection(std::shared_ptr<net::DownloadTask> connection) {
  base::LockGuard lock(stateMutex_);
  urlConnection_ = std::move(connection);
}

std::shared_ptr<ORVArchiveUnpacker> ORVDownloadService::unZipper() const {
  base::LockGuard lock(stateMutex_);
  return unZipper_;
}

void ORVDownloadService::setUnZipper(std::shared_ptr<ORVArchiveUnpacker> unZipper) {
  base::LockGuard lock(stateMutex_);
  unZipper_ = std::move(unZipper);
}

std::optional<std::string> ORVDownloadService::downloadTempFileName() const {
  base::LockGuard lock(stateMutex_);
  return downloadTempFileName_;
}

double ORVDownloadService::downloadStartTime() const {
  base::LockGuard lock(stateMutex_);
  return downloadStartTime_;
}

// --- Texts ----------------------------------------------------------------------------

bool ORVDownloadService::isAcceptableDownloadFileName(const std::string& name) {
  // A plain file name (no directory part) of name characters between its dots.
  if (name.size() > 255 || name.find('/') != std::string::npos ||
      !ORVMapFiles::isAcceptableFileName(name)) {
    return false;
  }
  // Looks at the part before the first dot, so "a.b.zip" is tested as "a".
  if (ORVMapFiles::isReservedBaseName(name.substr(0, name.find('.')))) return false;
  const std::string extension = extensionOf(name);
  if (extension == "zip") return true;
  if (extension == "gz") {
    const std::string inner = withoutExtension(name);
    // The inner name is what gets installed, so it needs a package extension of its own: "town.gz"
    // is refused because nothing would be left to tell the kind of file.
    return inner.find('.') != std::string::npos && isPackageExtension(extensionOf(inner));
  }
  return name.find('.') != std::string::npos && isPackageExtension(extension);
}

// Hours appear only when there are any, and without padding: 3725 seconds give "1:02:05", 65
// seconds give "01:05".
std::string ORVDownloadService::remainingTimeText(std::uint64_t seconds) {
  std::string text;
  if (seconds >= 3600) text += std::to_string(seconds / 3600) + ":";
  auto twoDigits = [](std::uint64_t value) {
    return value >= 10 ? std::to_string(value) : "0" + std::to_string(value);
  };
  text += twoDigits((seconds / 60) % 60) + ":";
  text += twoDigits(seconds % 60);
  return text;
}

std::string ORVDownloadService::megabytesText(double megabytes, const char* locale) {
  UErrorCode status = U_ZERO_ERROR;
  icu::Locale where = locale ? icu::Locale(locale) : icu::Locale::getDefault();
  icu::DecimalFormatSymbols symbols(where, status);
  icu::DecimalFormat format(icu::UnicodeString("##0.0"), symbols, status);
  // One test is enough for both constructors: ICU functions do nothing when handed a status that
  // already reports an error. The locale decides the decimal sign, so 12.34 is "12.3" in English
  // and "12,3" in German.
  if (U_SUCCESS(status)) {
    icu::UnicodeString formatted;
    format.format(megabytes, formatted);
    std::string out;
    formatted.toUTF8String(out);
    return out;
  }
  char fallback[64];
  std::snprintf(fallback, sizeof fallback, "%.1f", megabytes);
  return fallback;
}

std::optional<double> ORVDownloadService::progressFraction(const net::DownloadProgress& progress) {
  if (!progress.responseLength) return std::nullopt;
  // The response length covers only what this transfer still has to bring, so the resumed bytes
  // are added to both sides. With 600 bytes resumed, a length of 400 and 100 read, the fraction is
  // 700 / 1000 = 0.7.
  const double total = static_cast<double>(*progress.responseLength + progress.resumedFrom);
  if (total <= 0) return std::nullopt;
  return static_cast<double>(progress.bytesRead + progress.resumedFrom) / total;
}

std::string ORVDownloadService::progressText(const net::DownloadProgress& progress,
                                             double elapsed) {
  const auto fraction = progressFraction(progress);
  // Also keeps the divisions below from dividing by zero, since one uses the fraction and the
  // other the bytes read.
  if (!fraction || progress.bytesRead == 0) {
    return ORVLocalization::localizedString("starting download ...");
  }
  const std::uint64_t done = progress.bytesRead + progress.resumedFrom;
  const std::uint64_t total = *progress.responseLength + progress.resumedFrom;
  double remaining = 0;
  if (progress.resumedFrom == 0) {
    // Scales the elapsed time to the whole file: 10 s for a quarter gives 10 / 0.25 - 10 = 30 s.
    remaining = elapsed / *fraction - elapsed;
  } else {
    // The time went into this transfer's bytes only, not into the resumed ones.
    remaining = elapsed * static_cast<double>(total - std::min(done, total)) /
                static_cast<double>(progress.bytesRead);
  }
  // The negated comparison catches NaN as well as negative values, for instance after the clock
  // was set back; neither may reach the integer conversion below.
  if (!(remaining >= 0)) remaining = 0;
  remaining = std::min(remaining, kMaxRemainingSeconds);
  return fill(ORVLocalization::localizedString("%@MB of %@MB - remaining %@"),
              {megabytesText(static_cast<double>(done) / 1000000.0),
               megabytesText(static_cast<double>(total) / 1000000.0),
               remainingTimeText(static_cast<std::uint64_t>(remaining))});
}
