#include "catalogue/install/ORVDownloadMapService.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "catalogue/download/ORVDownloadService.h"
#include "catalogue/download/ORVDownloadServiceDelegate.h"
#include "catalogue/download/ORVDownloadStlyeSheetService.h"
#include "catalogue/download/ORVMapInstallation.h"
#include "catalogue/download/ORVMapServerConfiguration.h"
#include "catalogue/download/ORVStagingFolders.h"
#include "catalogue/install/ORVDownloadMapServiceDelegate.h"
#include "catalogue/install/ORVMapFileCheck.h"
#include "catalogue/install/ORVMapsListFileDownload.h"
#include "catalogue/lists/ORVMapCatalogue.h"
#include "catalogue/lists/ORVMapDatabasePool.h"
#include "catalogue/lists/ORVMapsList.h"
#include "catalogue/model/ORVMap.h"
#include "catalogue/model/ORVMapFiles.h"
#include "catalogue/model/ORVTileCacheCleaner.h"
#include "platform/base/Database.h"
#include "platform/base/Dates.h"
#include "platform/base/Files.h"
#include "platform/base/Log.h"
#include "platform/base/Mutex.h"
#include "platform/base/Paths.h"
#include "platform/base/RunLoop.h"
#include "platform/base/SerialQueue.h"
#include "platform/base/TestSteps.h"
#include "platform/net/Http.h"
#include "platform/net/HttpClient.h"
#include "shell/ORVLocalization.h"

namespace {

constexpr const char* kDownloadMapServiceLog = "download";

std::string withoutExtension(const std::string& name) {
  const auto dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string baseNameOf(const std::string& fileName) {
  return withoutExtension(withoutExtension(fileName));
}

bool sameFile(const std::string& a, const std::string& b) {
  std::error_code ec;
  return std::filesystem::equivalent(a, b, ec) && !ec;
}

// A second name for the file, without copying its data when the file system allows.
bool keepAs(const std::string& path, const std::string& keptPath) {
  std::error_code ec;
  std::filesystem::create_hard_link(path, keptPath, ec);
  if (!ec) return true;
  std::filesystem::copy_file(path, keptPath, ec);
  if (!ec) return true;
  base::logError(kDownloadMapServiceLog)
      << "cannot keep " << path << " while it is replaced: " << ec.message();
  return false;
}

// Deletes a working folder in the background; a sweep may take it once it is gone.
void removeInBackground(const std::string& folder) {
  base::dispatchGlobal(base::QueuePriority::Background, [folder] {
    ORVMapFiles::removeItemInBackground(folder);
    ORVStagingFolders::release(folder);
  });
}

// Whether a top-level name is that of a style-sheet folder, "<name>_<time stamp>".
bool isStyleSheetFolderName(const std::string& name) {
  const auto cut = name.rfind('_');
  if (cut == std::string::npos || cut == 0 || cut + 1 == name.size()) return false;
  for (std::size_t i = cut + 1; i < name.size(); ++i) {
    if (name[i] < '0' || name[i] > '9') return false;
  }
  return ORVMapFiles::isAcceptableBaseName(name.substr(0, cut));
}

// What a map archive may bring: the map's own files ("<base>" with the map
// extensions), and a style-sheet folder, which is never put over one in place.
ORVArchiveUnpacker::EntryRule mapArchiveRule(const std::string& baseName) {
  return [baseName](const std::string& path, bool isDirectory) {
    using Verdict = ORVArchiveUnpacker::EntryVerdict;
    const auto slash = path.find('/');
    if (slash == std::string::npos && !isDirectory) {
      for (const char* extension : ORVMapFiles::kMapFileExtensions) {
        if (path == baseName + extension) return Verdict::Install;
      }
    }
    if (isStyleSheetFolderName(path.substr(0, slash))) return Verdict::InstallWhenMissing;
    return Verdict::Refuse;
  };
}

// Moves every article file of the map out of the way at once and deletes
// them in the background. Renaming first matters: the article download that
// follows an update unpacks files of the same names, which a deletion still
// pending must not take.
void removeArticleFiles(std::int64_t mapId) {
  const std::string prefix = "wikipedia_" + std::to_string(mapId) + "_";
  const std::string directory = ORVMap::wikiDirectoryPath();
  for (const std::string& entry : base::files::listDirectory(directory)) {
    if (entry.compare(0, prefix.size(), prefix) != 0) continue;
    const std::string path = base::files::join(directory, entry);
    const std::string aside = ORVStagingFolders::make(directory, ORVStagingFolders::kRemovedPrefix);
    if (!base::files::rename(path, aside)) {
      ORVStagingFolders::release(aside);
      base::files::removeAll(path);
      continue;
    }
    removeInBackground(aside);
  }
}

// Installed maps whose files have this base name drop their connections, so
// that their next use opens the files now in place.
void releaseConnectionsOfBase(const std::string& baseName) {
  const auto maps = ORVMapDatabasePool::sharedInstance()->maps();
  if (!maps) return;
  for (const auto& map : *maps) {
    const auto fileName = map->fileName();
    if (fileName && baseNameOf(*fileName) == baseName) map->releaseMapDB();
  }
}

// The id of another installed map (of the pool) whose files have this base
// name: a map's files belong to its id, and a download must never put another
// map's in place.
std::optional<std::int64_t> otherMapWithBaseName(std::int64_t mapId, const std::string& baseName) {
  for (const auto& map : ORVMapDatabasePool::sharedInstance()->maps().value_or(ORVMapSet{})) {
    const auto fileName = map->fileName();
    if (map->mapId() != mapId && fileName && baseNameOf(*fileName) == baseName) {
      return map->mapId();
    }
  }
  return std::nullopt;
}

// The file name of the installed map with this id, from the local maps list.
std::optional<std::string> installedFileName(std::int64_t mapId) {
  for (const auto& [key, maps] : ORVMapsList::getLocalMapsDictionary()) {
    for (const auto& map : maps) {
      if (map->mapId() == mapId) return map->fileName();
    }
  }
  return std::nullopt;
}

}  // namespace

enum class ORVDownloadMapService::Phase {
  Starting,            // catalogue refresh and address probe
  Transferring,        // transfer and unpacking, before the new files are put in place
  Installing,          // the new files are (being) put in place and checked
  AwaitingStyleSheet,  // the map is installed but for its style sheet
  Ended,
};

// One download. It is the delegate of its own download service and the
// installation its style-sheet download waits for, so that every report is
// known to belong to it, also after it was cancelled. Its fields are guarded
// by the service's stateMutex_.
struct ORVDownloadMapService::Attempt : ORVDownloadServiceDelegate,
                                        ORVMapInstallation,
                                        std::enable_shared_from_this<Attempt> {
  Attempt(std::weak_ptr<ORVDownloadMapService> owner, std::shared_ptr<ORVMap> record,
          std::shared_ptr<ORVDownloadService> service)
      : owner(std::move(owner)), map(std::move(record)), downloadService(std::move(service)) {}

  // The download service: the archive is installed, or failed (main thread);
  // the unpacked files are about to be put in place (installation queue).
  // The style-sheet download: the style sheet is installed; it is not (then
  // cleanupOldResources() comes first, on the main thread).
  void downloadSuccessful() override {
    if (auto service = owner.lock()) service->transferFinished(shared_from_this());
  }
  void registerMap() override {
    if (auto service = owner.lock()) service->registerMap(shared_from_this());
  }
  void downloadFailed(std::int32_t code) override {
    if (auto service = owner.lock()) {
      service->attemptFailed(shared_from_this(), "failed with code " + std::to_string(code));
    }
  }
  void cleanupOldResources() override {
    auto service = owner.lock();
    if (!service) return;
    bool styleSheet = false;
    {
      base::LockGuard lock(service->stateMutex_);
      styleSheet = phase == Phase::AwaitingStyleSheet;
    }
    if (styleSheet) {
      service->rollBack(shared_from_this());
    } else {
      service->keepReplacedFiles(shared_from_this());
    }
  }

  const std::weak_ptr<ORVDownloadMapService> owner;
  const std::shared_ptr<ORVMap> map;
  const std::shared_ptr<ORVDownloadService> downloadService;

  Phase phase = Phase::Starting;
  bool cancelled = false;
  std::string fileName;  // of the archive
  std::string baseName;  // of the new map's files
  // Set once the unpacked files may be in place; rollBack() then removes them.
  bool filesPlaced = false;
  std::string keptDirectory;
  std::vector<std::string> keptNames;    // replaced files, kept in keptDirectory
  std::vector<std::string> unkeptNames;  // replaced files that could not be kept
  std::shared_ptr<ORVDownloadStlyeSheetService> styleDownload;
};

std::shared_ptr<ORVDownloadMapService> ORVDownloadMapService::create(
    std::shared_ptr<net::HttpClient> client) {
  return std::make_shared<ORVDownloadMapService>(Token{}, std::move(client));
}

ORVDownloadMapService::ORVDownloadMapService(Token, std::shared_ptr<net::HttpClient> client)
    : client_(client ? std::move(client) : net::sharedHttpClient()) {}

ORVDownloadMapService::~ORVDownloadMapService() {
  if (downloadService_) {
    downloadService_->setDelegate({});
    downloadService_->setProgressDelegate({});
  }
}

void ORVDownloadMapService::setProgressDelegate(
    std::weak_ptr<ORVDownloadServiceProgressDelegate> delegate) {
  std::shared_ptr<ORVDownloadService> service;
  {
    base::LockGuard lock(stateMutex_);
    progressDelegate_ = delegate;
    if (current_) service = current_->downloadService;
  }
  if (service) service->setProgressDelegate(std::move(delegate));
}

// --- Start ----------------------------------------------------------------------------

std::shared_ptr<ORVDownloadMapService::Attempt> ORVDownloadMapService::beginAttempt(
    const std::shared_ptr<ORVMap>& map) {
  {
    base::LockGuard lock(stateMutex_);
    if (!current_) {
      auto downloadService = std::make_shared<ORVDownloadService>(client_);
      auto attempt = std::make_shared<Attempt>(weak_from_this(), map, downloadService);
      downloadService->setDelegate(attempt);
      downloadService->setProgressDelegate(progressDelegate_);
      current_ = attempt;
      downloadService_ = downloadService;
      downloadMap_ = map;
      downloadDuration_ = 0;
      return attempt;
    }
  }
  // One download at a time: the one under way ends first.
  base::logWarning(kDownloadMapServiceLog)
      << "a map download was started while another one was running";
  cancelDownload();
  return beginAttempt(map);
}

void ORVDownloadMapService::startMapDownload(std::shared_ptr<ORVMap> map) {
  if (!map) return;
  auto attempt = beginAttempt(map);
  auto postFailure = [this, attempt](const std::string& reason) {
    std::weak_ptr<ORVDownloadMapService> weak = weak_from_this();
    base::RunLoop::main().post([weak, attempt, reason] {
      if (auto self = weak.lock()) self->attemptFailed(attempt, reason);
    });
  };
  auto cancelled = [this, &attempt] {
    base::LockGuard lock(stateMutex_);
    return attempt->cancelled;
  };

  // What an interrupted earlier run left would otherwise stay for ever.
  ORVStagingFolders::sweepInstallationDirectories();
  // The overview tiles around the new map change. Cleared through the cache,
  // whose connections stay valid.
  if (auto cleaner = ORVMap::tileCacheCleaner()) cleaner->clearLowZoomCache();
  if (ORVMapsListFileDownload::isOutdated()) {
    ORVMapsListFileDownload::downloadMapsListFile(client_);
    ORVMapCatalogue::updateMapFromDownloadDB(*map);
  }
  if (cancelled()) return;

  const auto fileName = map->fileNameForDownload();
  if (!fileName) {
    postFailure("the catalogue offers no archive for map " + std::to_string(map->mapId()));
    return;
  }
  const auto databaseName = installedDatabaseFileName(*fileName);
  if (!databaseName) {
    postFailure("the archive name \"" + *fileName + "\" is not acceptable");
    return;
  }
  if (const auto owner = otherMapWithBaseName(map->mapId(), withoutExtension(*databaseName))) {
    postFailure("the archive \"" + *fileName + "\" names the files of the installed map " +
                std::to_string(*owner) + "; they stay as they are");
    return;
  }
  const auto url = fileUrlWithFallbackMap(*fileName, *map);
  if (!url) {
    postFailure("no map server address is configured");
    return;
  }
  // Under the lock, so that a cancellation either comes before (and the
  // transfer never starts) or after (and stops it).
  base::LockGuard lock(stateMutex_);
  if (attempt->cancelled || current_ != attempt) return;
  attempt->fileName = *fileName;
  attempt->baseName = withoutExtension(*databaseName);
  attempt->phase = Phase::Transferring;
  downloadDuration_ = 0;
  downloadStartTime_ = base::dates::toReferenceDate(base::dates::now());
  staleTilesMayBeCached_ = false;
  attempt->downloadService->setLimits(ORVDownloadService::limitsForCatalogueSize(map->size()));
  attempt->downloadService->setArchiveEntryRule(mapArchiveRule(attempt->baseName));
  attempt->downloadService->downloadFromURL(*url);
}

void ORVDownloadMapService::cancelDownload() {
  const bool onMainThread = base::RunLoop::isMainThread();
  if (onMainThread) forgetEndedAttempts();
  std::shared_ptr<Attempt> attempt;
  Phase phase = Phase::Ended;
  {
    base::LockGuard lock(stateMutex_);
    downloadMap_.reset();
    if (!current_) return;
    attempt = std::move(current_);
    current_.reset();
    attempt->cancelled = true;
    phase = attempt->phase;
    if (phase != Phase::Starting) {
      downloadDuration_ = base::dates::toReferenceDate(base::dates::now()) - downloadStartTime_;
    }
    // Its installation may still report; the report undoes what it did.
    if (phase == Phase::Transferring || phase == Phase::Installing) {
      cancelledAttempts_.push_back(attempt);
    }
  }
  attempt->downloadService->setProgressDelegate({});
  attempt->downloadService->cancelDownload();
  if (phase == Phase::AwaitingStyleSheet) {
    std::shared_ptr<ORVDownloadStlyeSheetService> style;
    {
      base::LockGuard lock(stateMutex_);
      style = attempt->styleDownload;
    }
    if (style) {
      style->setMapService(nullptr);
      style->downloadService()->cancelDownload();
    }
    if (onMainThread) {
      rollBack(attempt);
    } else {
      std::weak_ptr<ORVDownloadMapService> weak = weak_from_this();
      base::RunLoop::main().post([weak, attempt] {
        if (auto self = weak.lock()) self->rollBack(attempt);
      });
    }
  }
}

bool ORVDownloadMapService::isCurrent(const Attempt& attempt) const {
  base::LockGuard lock(stateMutex_);
  return current_.get() == &attempt && !attempt.cancelled;
}

// Main thread only: an attempt's download service clears its unpacking flag
// on the main thread just before it reports, so there the flag cannot be
// caught between the two.
void ORVDownloadMapService::forgetEndedAttempts() {
  std::vector<std::shared_ptr<Attempt>> ended;
  {
    base::LockGuard lock(stateMutex_);
    auto it = std::stable_partition(cancelledAttempts_.begin(), cancelledAttempts_.end(),
                                    [](const std::shared_ptr<Attempt>& a) {
                                      return a->downloadService->isUnpackingDownload();
                                    });
    ended.assign(it, cancelledAttempts_.end());
    cancelledAttempts_.erase(it, cancelledAttempts_.end());
  }
  // They stopped before their files were put in place: what they kept is
  // still in place too, and the kept names can go.
  for (const auto& attempt : ended) {
    std::string kept;
    {
      base::LockGuard lock(stateMutex_);
      kept = attempt->keptDirectory;
      attempt->filesPlaced = false;
      attempt->keptDirectory.clear();
    }
    if (!kept.empty()) {
      base::files::removeAll(kept);
      ORVStagingFolders::release(kept);
    }
  }
}

// --- Addresses ------------------------------------------------------------------------

std::optional<std::string> ORVDownloadMapService::fileUrlMapUseFallBack(const std::string& fileName,
                                                                        const ORVMap& map,
                                                                        bool useFallBack) {
  if (map.supportsQuarrix()) {
    const auto base = ORVMapServerConfiguration::indexedMapBaseURL();
    if (!base) return std::nullopt;
    return *base + (useFallBack ? "/v5/" : "/v6/") + fileName;
  }
  const auto base = ORVMapServerConfiguration::mapBaseURL();
  if (!base) return std::nullopt;
  return *base + "/" + fileName;
}

std::optional<std::string> ORVDownloadMapService::fileUrlWithFallbackMap(
    const std::string& fileName, const ORVMap& map) {
  const auto url = fileUrlMapUseFallBack(fileName, map, false);
  if (!url) return std::nullopt;
  const net::HttpResponse response = client_->head(*url, kProbeTimeoutSeconds);
  if (!response.error && response.status == 200) return url;
  base::logInfo(kDownloadMapServiceLog)
      << net::redactUrl(*url) << " is not available ("
      << (response.error ? response.error->message
                         : "HTTP status " + std::to_string(response.status))
      << "); using the fall-back address";
  return fileUrlMapUseFallBack(fileName, map, true);
}

std::string ORVDownloadMapService::getCachesDirectoryPath(const std::string& fileName) {
  return base::files::join(base::paths().caches, fileName);
}

std::optional<std::string> ORVDownloadMapService::installedDatabaseFileName(
    const std::string& downloadFileName) {
  const std::string base = baseNameOf(downloadFileName);
  if (!ORVMapFiles::isAcceptableBaseName(base) || ORVMapFiles::isReservedBaseName(base))
    return std::nullopt;
  return base + ".orvdb";
}

// --- Installation ---------------------------------------------------------------------

void ORVDownloadMapService::keepReplacedFiles(const std::shared_ptr<Attempt>& attempt) {
  std::string baseName;
  {
    base::LockGuard lock(stateMutex_);
    if (attempt->phase != Phase::Transferring) return;
    baseName = attempt->baseName;
  }
  // Kept even when the download was cancelled meanwhile: the unpacker may
  // already be past its last look at the cancellation.
  const std::string directory = ORVMap::mapsDirectoryPath();
  // The folder names the base name, so that a sweep after a kill can put
  // the kept files back (ORVStagingFolders).
  const std::string keptDirectory =
      ORVStagingFolders::make(directory, ORVStagingFolders::kReplacedPrefix);
  const bool folderMade =
      base::files::createDirectories(keptDirectory) &&
      base::files::writeFileAtomically(
          base::files::join(keptDirectory, ORVStagingFolders::kBaseNameFile), baseName);
  std::vector<std::string> kept;
  std::vector<std::string> unkept;
  for (const char* extension : ORVMapFiles::kMapFileExtensions) {
    const std::string name = baseName + extension;
    const std::string path = base::files::join(directory, name);
    if (!base::files::exists(path)) continue;
    if (folderMade && keepAs(path, base::files::join(keptDirectory, name))) {
      kept.push_back(name);
    } else {
      unkept.push_back(name);
    }
  }
  if (!unkept.empty()) {
    // Without the old files kept the update could not be undone: it stops
    // before anything of it is put in place, and fails.
    base::logError(kDownloadMapServiceLog)
        << "the files that " << baseName << " replaces cannot be kept; the update stops";
    if (auto unpacker = attempt->downloadService->unZipper()) unpacker->cancelUnpacking();
  }
  {
    base::LockGuard lock(stateMutex_);
    attempt->filesPlaced = true;
    attempt->keptDirectory = keptDirectory;
    attempt->keptNames = std::move(kept);
    attempt->unkeptNames = std::move(unkept);
    attempt->phase = Phase::Installing;
  }
  base::teststeps::reached("old-files-kept");
}

bool ORVDownloadMapService::takeReport(const std::shared_ptr<Attempt>& attempt) {
  bool cancelled = false;
  {
    base::LockGuard lock(stateMutex_);
    cancelled = attempt->cancelled;
    if (cancelled) {
      std::erase(cancelledAttempts_, attempt);
    } else if (current_ != attempt) {
      return false;
    }
  }
  // Cancelled too late to stop it: what it put in place goes again.
  if (cancelled) rollBack(attempt);
  return !cancelled;
}

void ORVDownloadMapService::transferFinished(const std::shared_ptr<Attempt>& attempt) {
  if (!takeReport(attempt)) return;
  {
    base::LockGuard lock(stateMutex_);
    downloadDuration_ = base::dates::toReferenceDate(base::dates::now()) - downloadStartTime_;
    attempt->phase = Phase::Installing;
    attempt->filesPlaced = true;
  }
  forgetEndedAttempts();

  const auto& map = attempt->map;
  const std::string databaseName = attempt->baseName + ".orvdb";
  map->releaseMapDB();
  map->setFileName(databaseName);
  const std::string path = base::files::join(ORVMap::mapsDirectoryPath(), databaseName);
  std::string keptDirectory;
  {
    base::LockGuard lock(stateMutex_);
    keptDirectory = attempt->keptDirectory;
  }
  const std::string keptDatabase =
      keptDirectory.empty() ? keptDirectory : base::files::join(keptDirectory, databaseName);
  // A file still the one that was there before did not come from the archive.
  if (!base::files::exists(path) || (!keptDatabase.empty() && sameFile(path, keptDatabase))) {
    attemptFailed(attempt, "the archive " + attempt->fileName + " holds no " + databaseName);
    return;
  }
  {
    base::Database db;
    if (!db.open(path, base::OpenMode::ReadWrite)) {
      attemptFailed(attempt, "the map database " + databaseName + " does not open");
      return;
    }
    if (!map->supportsQuarrix()) {
      for (const char* statement : kIndexStatements) {
        if (!db.execute(statement)) {
          attemptFailed(attempt, "cannot index " + databaseName + ": " + db.lastErrorMessage());
          return;
        }
      }
    }
  }
  map->setDownloadDate(base::dates::now());
  map->setDidReadAdditionalPropertiesFromMapDB(false);
  map->setDidReadCoordinatesFromDB(false);
  map->readAdditionalPropertiesFromMapDB();
  if (!map->didReadAdditionalPropertiesFromMapDB()) {
    attemptFailed(attempt, "the map configuration of " + databaseName + " cannot be read");
    return;
  }
  // Every new file opens with its own reader before the map is accepted;
  // the archive must bring the binary map, from which every tile is drawn.
  {
    const std::string directory = ORVMap::mapsDirectoryPath();
    for (const char* extension : ORVMapFiles::kMapFileExtensions) {
      const std::string name = attempt->baseName + extension;
      const std::string placed = base::files::join(directory, name);
      // Missing, or a file of the old installation that the archive did not bring.
      if (!base::files::exists(placed) ||
          (!keptDirectory.empty() && sameFile(placed, base::files::join(keptDirectory, name)))) {
        if (std::string_view(extension) == ".orvbin") {
          attemptFailed(attempt, "the archive " + attempt->fileName + " holds no " + name);
          return;
        }
        continue;
      }
      if (const auto problem = ORVMapFileCheck::problemWithFile(placed)) {
        attemptFailed(attempt, "the archive " + attempt->fileName + " brings " + name +
                                   ", which its reader refuses: " + *problem);
        return;
      }
    }
  }
  // A style-sheet folder in the archive must be the one the map names.
  for (const std::string& added : attempt->downloadService->addedPaths()) {
    const std::string name = std::filesystem::path(added).filename().string();
    if (isStyleSheetFolderName(name) && name != map->orvaneStylesheetDirectory()) {
      attemptFailed(attempt, "the archive " + attempt->fileName + " brings the style sheet " +
                                 name + ", not the map's own " + map->orvaneStylesheetDirectory());
      return;
    }
  }
  base::teststeps::reached("map-checked");
  if (map->getOrvaneStyleSheetDirectoryPath()) {
    registerMap(attempt);
  } else {
    fetchStyleSheet(attempt);
  }
}

void ORVDownloadMapService::fetchStyleSheet(const std::shared_ptr<Attempt>& attempt) {
  {
    base::LockGuard lock(stateMutex_);
    attempt->phase = Phase::AwaitingStyleSheet;
  }
  const std::string name = attempt->map->orvaneStylesheetDirectory() + ".zip";
  std::weak_ptr<ORVDownloadMapService> weak = weak_from_this();
  // The probe may wait 10 s for the server: never on the main thread.
  base::dispatchGlobal(base::QueuePriority::High, [weak, attempt, name] {
    auto self = weak.lock();
    if (!self) return;
    const auto url = self->fileUrlWithFallbackMap(name, *attempt->map);
    self.reset();
    base::RunLoop::main().post([weak, attempt, url, name] {
      auto self = weak.lock();
      // A cancellation has undone the installation already.
      if (!self || !self->isCurrent(*attempt)) return;
      if (!url) {
        self->attemptFailed(attempt, "no address for the style sheet " + name);
        return;
      }
      auto style = ORVDownloadStlyeSheetService::create(self->client_);
      style->setMapService(attempt);
      {
        base::LockGuard lock(self->stateMutex_);
        attempt->styleDownload = style;
      }
      style->downloadStyleSheet(*url);
    });
  });
}

void ORVDownloadMapService::registerMap(const std::shared_ptr<Attempt>& attempt) {
  if (!takeReport(attempt)) return;
  const auto& map = attempt->map;
  if (!map->getOrvaneStyleSheetDirectoryPath()) {
    attemptFailed(attempt, "the style sheet " + map->orvaneStylesheetDirectory() + " is missing");
    return;
  }
  const auto previousFileName = installedFileName(map->mapId());
  // The new files are accepted: from here an interruption keeps them. The
  // kept files become files on their way out first, so that a sweep after a
  // kill no longer puts them back under the new row.
  {
    std::string kept;
    {
      base::LockGuard lock(stateMutex_);
      kept = attempt->keptDirectory;
    }
    const std::string renamed =
        kept.empty() ? kept : ORVStagingFolders::renameTo(kept, ORVStagingFolders::kRemovedPrefix);
    if (!renamed.empty()) {
      base::LockGuard lock(stateMutex_);
      attempt->keptDirectory = renamed;
    }
  }
  base::teststeps::reached("map-accepted");
  // The row records the articles once the article download has installed them.
  map->setIsWikipediaDownloaded(false);
  if (!ORVMapsList::saveToLocaleMaps(*map)) {
    attemptFailed(attempt, "map " + std::to_string(map->mapId()) +
                               " cannot be recorded in the local maps list");
    return;
  }
  base::teststeps::reached("map-registered");
  auto pool = ORVMapDatabasePool::sharedInstance();
  pool->removeMapWithID(map->mapId());
  pool->addMap(map);

  // What the new installation replaces goes now: the previous files of this
  // map id, its articles, and the replaced files that were kept.
  std::string keptDirectory;
  std::vector<std::string> keptNames;
  std::string baseName;
  {
    base::LockGuard lock(stateMutex_);
    keptDirectory = std::move(attempt->keptDirectory);
    keptNames = std::move(attempt->keptNames);
    baseName = attempt->baseName;
    attempt->keptDirectory.clear();
    attempt->keptNames.clear();
    attempt->filesPlaced = false;
    attempt->phase = Phase::Ended;
    current_.reset();
  }
  releaseConnectionsOfBase(baseName);
  removeArticleFiles(map->mapId());
  if (previousFileName && baseNameOf(*previousFileName) != baseName) {
    ORVMapFiles::removeAllMapFilesWithAllExtensionWithName(*previousFileName);
  }
  if (previousFileName && baseNameOf(*previousFileName) == baseName) {
    const std::string directory = ORVMap::mapsDirectoryPath();
    for (const std::string& name : keptNames) {
      // A file of the old installation that the archive did not bring.
      const std::string path = base::files::join(directory, name);
      if (sameFile(path, base::files::join(keptDirectory, name))) base::files::removeAll(path);
    }
  }
  if (!keptDirectory.empty()) removeInBackground(keptDirectory);
  // Tiles drawn from the old files while the download ran. The map is
  // installed and usable either way; a failed purge is reported, and the
  // cache then serves no tile of the old files (the cleaner sees to it).
  if (auto cleaner = ORVMap::tileCacheCleaner(); cleaner && !cleaner->cleanCacheForMap(*map)) {
    {
      base::LockGuard lock(stateMutex_);
      staleTilesMayBeCached_ = true;
    }
    base::logError(kDownloadMapServiceLog)
        << "installed map " << map->mapId() << " (" << baseName
        << "), but its old tiles could not be dropped from the tile cache";
  } else {
    base::logInfo(kDownloadMapServiceLog)
        << "installed map " << map->mapId() << " (" << baseName << ")";
  }
  if (auto receiver = delegate()) receiver->mapDownloadSuccessful();
}

void ORVDownloadMapService::attemptFailed(const std::shared_ptr<Attempt>& attempt,
                                          const std::string& reason) {
  if (!takeReport(attempt)) return;
  rollBack(attempt);
  base::logError(kDownloadMapServiceLog)
      << "the download of map " << attempt->map->mapId() << " failed: " << reason;
  {
    base::LockGuard lock(stateMutex_);
    attempt->phase = Phase::Ended;
    current_.reset();
    downloadMap_.reset();
  }
  if (auto receiver = delegate()) {
    receiver->mapDownloadFailed(ORVLocalization::localizedString(kFailureMessage));
  }
}

void ORVDownloadMapService::rollBack(const std::shared_ptr<Attempt>& attempt) {
  std::string baseName;
  std::string keptDirectory;
  std::vector<std::string> keptNames;
  std::vector<std::string> unkeptNames;
  {
    base::LockGuard lock(stateMutex_);
    if (!attempt->filesPlaced) return;
    attempt->filesPlaced = false;
    baseName = attempt->baseName;
    keptDirectory = std::move(attempt->keptDirectory);
    keptNames = std::move(attempt->keptNames);
    unkeptNames = std::move(attempt->unkeptNames);
    attempt->keptDirectory.clear();
  }
  attempt->map->releaseMapDB();
  releaseConnectionsOfBase(baseName);
  const std::string directory = ORVMap::mapsDirectoryPath();
  for (const char* extension : ORVMapFiles::kMapFileExtensions) {
    const std::string name = baseName + extension;
    // A replaced file that could not be kept may still be the old one: left alone.
    if (std::find(unkeptNames.begin(), unkeptNames.end(), name) != unkeptNames.end()) continue;
    base::files::removeAll(base::files::join(directory, name));
  }
  for (const std::string& name : keptNames) {
    if (!base::files::rename(base::files::join(keptDirectory, name),
                             base::files::join(directory, name))) {
      base::logError(kDownloadMapServiceLog) << "cannot put " << name << " back in place";
    }
  }
  if (!keptDirectory.empty()) {
    base::files::removeAll(keptDirectory);
    ORVStagingFolders::release(keptDirectory);
  }
  // Whatever else the archive (or the style-sheet download) put where nothing was.
  std::vector<std::string> added = attempt->downloadService->addedPaths();
  std::shared_ptr<ORVDownloadStlyeSheetService> style;
  {
    base::LockGuard lock(stateMutex_);
    style = attempt->styleDownload;
  }
  if (style) {
    const auto styleAdded = style->downloadService()->addedPaths();
    added.insert(added.end(), styleAdded.begin(), styleAdded.end());
  }
  for (const std::string& path : added) {
    if (base::files::isInside(path, directory) && path != directory) base::files::removeAll(path);
  }
  if (auto cleaner = ORVMap::tileCacheCleaner()) cleaner->cleanCacheForMap(*attempt->map);
  base::logInfo(kDownloadMapServiceLog) << "the installation of " << baseName << " was undone";
}

// --- Accessors ------------------------------------------------------------------------

bool ORVDownloadMapService::staleTilesMayBeCached() const {
  base::LockGuard lock(stateMutex_);
  return staleTilesMayBeCached_;
}

std::shared_ptr<ORVMap> ORVDownloadMapService::downloadMap() const {
  base::LockGuard lock(stateMutex_);
  return downloadMap_;
}

void ORVDownloadMapService::setDownloadMap(std::shared_ptr<ORVMap> map) {
  base::LockGuard lock(stateMutex_);
  downloadMap_ = std::move(map);
}

double ORVDownloadMapService::downloadDuration() const {
  base::LockGuard lock(stateMutex_);
  return downloadDuration_;
}

std::shared_ptr<ORVDownloadMapServiceDelegate> ORVDownloadMapService::delegate() const {
  base::LockGuard lock(stateMutex_);
  return delegate_.lock();
}

void ORVDownloadMapService::setDelegate(std::weak_ptr<ORVDownloadMapServiceDelegate> delegate) {
  base::LockGuard lock(stateMutex_);
  delegate_ = std::move(delegate);
}

std::shared_ptr<ORVDownloadService> ORVDownloadMapService::downloadService() const {
  base::LockGuard lock(stateMutex_);
  return downloadService_;
}
