/*
 * Runs the dialogue around downloading and updating Guides: it checks free space, asks where
 * needed, shows a progress alert, starts the map download and, if wanted, the article download on
 * a serial worker, and ends with an alert, a question or the next map of a bulk update. Success
 * and failure calls move the dialogue on from step to step. downloadMap_,
 * doingMapAndWikipediaDownload_ and the bulk list with its index carry the state between those
 * steps, so a change to one path has to keep them in step. Alerts and sheets are told apart by
 * their tags when the answer arrives.
 */
#include "catalogue/controller/ORVDownloadController.h"

#include <mutex>

#include <nlohmann/json.hpp>

#include "catalogue/controller/ORVDownloadAnalytics.h"
#include "catalogue/controller/ORVDownloadControllerDelegate.h"
#include "catalogue/controller/ORVDownloadHubSync.h"
#include "catalogue/download/ORVDownloadService.h"
#include "catalogue/download/ORVDownloadWikipediaService.h"
#include "catalogue/install/ORVDownloadMapService.h"
#include "catalogue/install/ORVMapsListFileDownload.h"
#include "catalogue/lists/ORVMapCatalogue.h"
#include "catalogue/model/ORVMap.h"
#include "catalogue/model/ORVTileCacheCleaner.h"
#include "platform/base/Files.h"
#include "platform/base/InstalledService.h"
#include "platform/base/Log.h"
#include "platform/base/Mutex.h"
#include "platform/base/RunLoop.h"
#include "platform/base/SerialQueue.h"
#include "platform/ui/Application.h"
#include "platform/ui/Label.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/View.h"
#include "shell/ORVDocumentStorage.h"
#include "shell/ORVLocalization.h"
#include "shell/ui/ORVUIActivityIndicatorView.h"
#include "shell/ui/ORVUserInterfaceUtil.h"

namespace {

constexpr const char* kDownloadControllerLog = "download";
constexpr double kArticleFailureAlertDelay = 0.01;
constexpr double kBulkStepDelay = 0.1;

std::string localized(const std::string& key) {
  return ORVLocalization::localizedString(key);
}

// The format with its first "%@" or "%i" replaced by `value`.
std::string fill(const std::string& format, const std::string& value) {
  // "%@" is looked for before "%i", wherever they stand, and one placeholder is replaced per call:
  // "Downloading %@ map" with "Paris" gives "Downloading Paris map". Both are two characters long,
  // hence the + 2. A format with neither comes back unchanged and the value is dropped.
  for (const char* placeholder : {"%@", "%i"}) {
    const auto at = format.find(placeholder);
    if (at != std::string::npos) return format.substr(0, at) + value + format.substr(at + 2);
  }
  return format;
}

// Falls back from the localised name to the plain one and then to an empty string, so callers can
// use the result without a check.
std::string nameOf(const ORVMap& map) {
  return map.name_localized().value_or(map.name().value_or(""));
}

std::string progressMessage(const std::string& text) {
  return localized("Please wait...") + "\n\n" + text;
}

// Process-wide, shared by all controllers. The mutex guards the test value only; the two services
// sit in holders of their own.
struct Services {
  base::InstalledService<ORVDownloadHubSync> hubSync;
  base::InstalledService<ORVDownloadAnalytics> analytics;
  base::Mutex mutex;
  std::optional<std::uint64_t> freeDiskSpaceForTesting ORV_GUARDED_BY(mutex);
};

Services& services() {
  // Built on first use, which C++ makes thread-safe, so it does not depend on the order in which
  // other statics are initialised.
  static Services s;
  return s;
}

std::shared_ptr<ORVDownloadHubSync> hubSync() {
  return services().hubSync.get();
}

std::shared_ptr<ORVDownloadAnalytics> analytics() {
  return services().analytics.get();
}

void trackWebEvent(const std::string& category, const std::string& action,
                   const std::optional<std::string>& label) {
  // Without an installed tracker the event is dropped. Events sent from here carry -1 as their
  // value.
  if (auto tracker = analytics())
    tracker->trackWebEventActionLabelValue(category, action, label, -1);
}

// A value set for tests wins over the real one. The inner scope releases the mutex before the file
// system is asked. An empty result means that the free space is unknown.
std::optional<std::uint64_t> freeDiskSpace() {
  {
    base::LockGuard lock(services().mutex);
    if (services().freeDiskSpaceForTesting) return services().freeDiskSpaceForTesting;
  }
  return base::files::freeDiskSpace(ORVDocumentStorage::storagePath());
}

void keepDeviceAwake(bool awake) {
  // A switch, not a counter: one call with false undoes any number of calls with true. Paths that
  // end a download therefore have to make that call themselves.
  ui::Application::sharedApplication().setIdleTimerDisabled(awake);
}

// A record of its own for downloading an installed map again: the installed
// record stays as the pool and the screens know it until the new one
// replaces it. It carries what the user made of the map.
std::shared_ptr<ORVMap> recordForUpdate(const ORVMap& installed) {
  auto record = std::make_shared<ORVMap>();
  record->setMapId(installed.mapId());
  record->setName(installed.name());
  record->setName_localized(installed.name_localized());
  record->setCountry(installed.country());
  record->setCountryNameLocalized(installed.countryNameLocalized());
  record->setState(installed.state());
  record->setStateNameLocalized(installed.stateNameLocalized());
  record->setFileName(installed.fileName());
  record->setVersion(installed.version());
  record->setSize(installed.size());
  record->setWikipediaSize(installed.wikipediaSize());
  // Carried over because startUpdate() hands this flag on to a successor map.
  record->setIsWikipediaDownloaded(installed.isWikipediaDownloaded());
  record->setLastLatitude(installed.lastLatitude());
  record->setLastLongitude(installed.lastLongitude());
  record->setLastZoom(installed.lastZoom());
  record->setAlreadyDownloaded(true);
  return record;
}

}  // namespace

std::shared_ptr<ORVDownloadController> ORVDownloadController::create(
    std::shared_ptr<ui::View> view, std::shared_ptr<net::HttpClient> client) {
  // The controller has to be owned by a shared_ptr, since its delegates and delayed calls are
  // built on weak_from_this().
  return std::make_shared<ORVDownloadController>(Token{}, std::move(view), std::move(client));
}

ORVDownloadController::ORVDownloadController(Token, std::shared_ptr<ui::View> view,
                                             std::shared_ptr<net::HttpClient> client)
    : view_(std::move(view)),
      client_(std::move(client)),
      worker_(std::make_unique<base::SerialQueue>("download controller")) {}

ORVDownloadController::~ORVDownloadController() {
  // The delegates are detached before the wait below, because a job still running can hold the map
  // service and keep it alive.
  if (progressAlert_) progressAlert_->setDelegate({});
  if (dlMapService_) dlMapService_->setDelegate({});
  // Waits for the start of a download or a catalogue read still running.
  worker_.reset();
}

// Created on first use rather than in the constructor, where weak_from_this() would still be
// empty. The service gets weak references, so it and the controller do not keep each other alive.
std::shared_ptr<ORVDownloadMapService> ORVDownloadController::dlMapService() {
  if (!dlMapService_) {
    dlMapService_ = ORVDownloadMapService::create(client_);
    dlMapService_->setDelegate(weak_from_this());
    dlMapService_->setProgressDelegate(weak_from_this());
  }
  return dlMapService_;
}

std::shared_ptr<ORVDownloadWikipediaService> ORVDownloadController::dlWikiService() {
  if (!dlWikiService_) {
    dlWikiService_ = ORVDownloadWikipediaService::create(client_);
    dlWikiService_->setDelegate(weak_from_this());
    dlWikiService_->setProgressDelegate(weak_from_this());
  }
  return dlWikiService_;
}

// Jobs run one after the other. They should capture what they use, or a weak reference, but not a
// strong one to the controller: if a job released the last one, the destructor would run on the
// worker and wait for itself.
void ORVDownloadController::runInBackground(std::function<void()> work) {
  worker_->async(std::move(work));
}

// --- Map downloads --------------------------------------------------------------------

void ORVDownloadController::startMapsDownloadDialogueWithUserAlerts(
    const std::shared_ptr<ORVMap>& map, bool withUserAlerts) {
  if (!map) return;
  downloadMap_ = map;
  // A map that has its articles gets them again after the map file. continueAfterMapDownload()
  // reads this flag to decide whether the article download follows.
  doingMapAndWikipediaDownload_ = map->isWikipediaDownloaded();
  // In megabytes: a map of 40 with articles of 15 needs 55 if the articles are fetched again,
  // otherwise 40.
  const float needed = map->size() + (doingMapAndWikipediaDownload_ ? map->wikipediaSize() : 0.0f);
  // When the free space is unknown the check is skipped and the download goes ahead.
  if (const auto free = freeDiskSpace(); free && !isEnoughFreeSpace(needed, *free)) {
    createDownloadErrorAlertWithMessage(localized(
        "Not enough free memory available to download the map. Sync your device with your "
        "computer."));
    return;
  }
  // A map that is not installed yet needs no question, so its download starts at once; what
  // follows deals with updates only.
  if (!map->alreadyDownloaded()) {
    startDownloadAnalytics(map, true);
    if (auto hub = hubSync(); hub && !hub->syncAllowed()) hub->manualAsyncWithHub();
    return;
  }
  // From here on downloadMap_ is a separate copy, so the catalogue lookup and a later change of
  // the article flag leave the installed record alone.
  downloadMap_ = recordForUpdate(*map);
  ORVMapCatalogue::updateMapFromDownloadDB(*downloadMap_);
  // Bulk updates come this way: the user has already agreed to the whole list, so no sheet is
  // shown for the single map.
  if (!withUserAlerts) {
    startUpdate();
    return;
  }
  createDownloadUpdateQuestionActionSheetWithMessage(
      localized("You already downloaded this Guide. Do you want to download again and update?"),
      kUpdateQuestionTag);
}

// The common start of first downloads and updates. The bool hides the analytics() function inside
// this body; startUpdate() passes false because it reports an event of its own.
void ORVDownloadController::startDownloadAnalytics(const std::shared_ptr<ORVMap>& map,
                                                   bool analytics) {
  keepDeviceAwake(true);
  ORVMapCatalogue::updateMapFromDownloadDB(*map);
  createProgressionAlertWithMessageTag(fill(localized("Downloading %@ map"), nameOf(*map)),
                                       kMapProgressAlertTag);
  // The service is fetched here and not inside the job, so its lazy creation stays off the worker
  // thread. The job then shares ownership of the service and the map until it has run.
  auto service = dlMapService();
  runInBackground([service, map] { service->startMapDownload(map); });
  if (analytics) trackWebEvent("map_files", "start_download", map->logDescription());
}

// Works on the copy that startMapsDownloadDialogueWithUserAlerts() put into downloadMap_; without
// one there is nothing to update.
void ORVDownloadController::startUpdate() {
  auto installed = downloadMap_;
  if (!installed) return;
  // The map may already have arrived in this bulk run as the successor of an earlier entry. In
  // that case it is skipped, and bulkDownloadHandler() moves on to the next entry.
  if (checkIfMapWasDownloadedInBulk(installed)) {
    bulkDownloadHandler();
    return;
  }
  // Has to come before downloadMap_ changes to the successor, since the cached tiles to remove are
  // those of the old map.
  if (auto cleaner = ORVMap::tileCacheCleaner()) cleaner->cleanCacheForMap(*installed);
  // A map can be replaced by another one. If two entries of a bulk list lead to the same
  // successor, the second finds it among the finished entries and is skipped, so it is downloaded
  // once.
  if (auto successor = installed->updatedToMap()) {
    if (checkIfMapWasDownloadedInBulk(successor)) {
      bulkDownloadHandler();
      return;
    }
    // The successor is a different record and does not know that the user had articles for the old
    // map.
    successor->setIsWikipediaDownloaded(installed->isWikipediaDownloaded());
    downloadMap_ = successor;
  }
  startDownloadAnalytics(downloadMap_, false);
  trackWebEvent("map_files", "start_update", downloadMap_->logDescription());
}

// Looks only at entries before the current index, and compares both the entry and its successor.
// With index 2, entries 0 and 1 are checked; with index 0, or outside a bulk run, the answer is
// false.
bool ORVDownloadController::checkIfMapWasDownloadedInBulk(
    const std::shared_ptr<ORVMap>& map) const {
  if (!map || !bulkMapsDownloadList_ || bulkMapsDownloadListCurrentIdx_ == kNoBulkIndex) {
    return false;
  }
  const auto& list = *bulkMapsDownloadList_;
  // Bounded by the list size, so an index that has moved past the last entry cannot read beyond
  // the end.
  const auto end = std::min<std::int64_t>(bulkMapsDownloadListCurrentIdx_,
                                          static_cast<std::int64_t>(list.size()));
  for (std::int64_t i = 0; i < end; ++i) {
    const auto& entry = list[static_cast<std::size_t>(i)];
    if (entry->isEqual(map.get())) return true;
    const auto successor = entry->updatedToMap();
    if (successor && successor->isEqual(map.get())) return true;
  }
  return false;
}

void ORVDownloadController::mapDownloadSuccessful() {
  // The map is installed either way; a tile cache that kept the old
  // version's tiles is a storage failure the user is told about, after the
  // rest of the dialogue so that this alert shows first.
  const bool staleTiles = dlMapService_ && dlMapService_->staleTilesMayBeCached();
  // Taken before the dialogue goes on, so the alert below names this map even if the following
  // call changes downloadMap_.
  const std::string name = downloadMap_ ? nameOf(*downloadMap_) : std::string();
  continueAfterMapDownload();
  if (staleTiles) {
    createDownloadErrorAlertWithMessage(fill(localized(kStaleTilesMessage), name));
  }
}

void ORVDownloadController::continueAfterMapDownload() {
  if (downloadMap_) {
    if (auto tracker = analytics()) {
      // The cast below drops the fraction, so 12.9 is reported as 12.
      const double duration = dlMapService_ ? dlMapService_->downloadDuration() : 0;
      tracker->trackEventAtLocationProperties(
          "tap: map downloadload successfull", downloadMap_->centerLocation(),
          {{"Orvane mapID", downloadMap_->mapId()},
           {"Orvane download duration", static_cast<std::int64_t>(duration)}});
    }
  }
  // The articles belong to the same dialogue: the progress alert stays up and the device is kept
  // awake until wikipediaDownloadSuccessful() or a failure ends it.
  if (doingMapAndWikipediaDownload_ && downloadMap_) {
    startWikipediaDownloadForMap(downloadMap_);
    return;
  }
  keepDeviceAwake(false);
  showContinueMapDownloadDialogIfRequired();
}

// Reached after a map without articles, or after the articles of a combined download. A bulk run
// takes precedence over the abort flag, and that over the question to the user.
void ORVDownloadController::showContinueMapDownloadDialogIfRequired() {
  dismissProgressAlert();
  if (bulkMapsDownloadList_) {
    // The next map starts from the run loop after 0.1 seconds, not from within this call. The weak
    // reference lets the controller go away in between, and bulkDownloadHandler() returns early if
    // the bulk run has ended by then.
    std::weak_ptr<ORVDownloadController> weak = weak_from_this();
    base::RunLoop::main().performAfter("ORVDownloadController.bulk", kBulkStepDelay, [weak] {
      if (auto self = weak.lock()) self->bulkDownloadHandler();
    });
    return;
  }
  // Counts for one finished download only: it is cleared before the delegate is told, so the next
  // one asks the question again.
  if (abortBeforeContinueMapDownloadDialog_) {
    abortBeforeContinueMapDownloadDialog_ = false;
    if (auto receiver = delegate()) receiver->finishedMapsDownloadDialogue();
    return;
  }
  const std::string name = downloadMap_ ? nameOf(*downloadMap_) : std::string();
  createQuestionAlertWithMessageAndTagAndAccessibilityText(
      fill(localized("Finished downloading %@ Guide successfully!"), name) + "\n\n" +
          localized("Download another Guide?"),
      kContinueQuestionTag, kContinueAlertAccessibilityLabel);
}

// One failed map ends the whole bulk run; the remaining entries are not tried.
void ORVDownloadController::mapDownloadFailed(const std::string& message) {
  keepDeviceAwake(false);
  dismissProgressAlert();
  createDownloadErrorAlertWithMessage(message);
  doingMapAndWikipediaDownload_ = false;
  downloadMap_.reset();
  endBulkUpdate();
  // Told last, when the state is already reset, so that the delegate sees no download in progress.
  if (auto receiver = delegate()) receiver->downloadFailed();
}

// --- Bulk update ----------------------------------------------------------------------

void ORVDownloadController::updateMaps(const std::vector<std::shared_ptr<ORVMap>>& maps) {
  if (maps.empty()) return;
  bulkMapsDownloadList_ = maps;
  // Points at the first entry, which the answer to the sheet starts directly. Later entries are
  // reached through bulkDownloadHandler(), which advances the index first.
  bulkMapsDownloadListCurrentIdx_ = 0;
  createDownloadUpdateQuestionActionSheetWithMessage(
      fill(localized("Update all %i outdated Guides (requires Internet)?"),
           std::to_string(maps.size())),
      kBulkUpdateQuestionTag);
}

// Called when the current entry is finished or skipped. With three maps the index goes from 0 to 1
// and 2, each starting a download, and at 3 the run is reported as finished.
void ORVDownloadController::bulkDownloadHandler() {
  keepDeviceAwake(false);
  if (!bulkMapsDownloadList_) return;
  // A copy, because the calls below can lead to endBulkUpdate(), which destroys the member list.
  const auto list = *bulkMapsDownloadList_;
  ++bulkMapsDownloadListCurrentIdx_;
  if (bulkMapsDownloadListCurrentIdx_ < static_cast<std::int64_t>(list.size())) {
    startMapsDownloadDialogueWithUserAlerts(
        list[static_cast<std::size_t>(bulkMapsDownloadListCurrentIdx_)], false);
    return;
  }
  // The count is the length of the list, so entries skipped as already downloaded are included.
  createDownloadErrorAlertWithMessage(
      fill(localized("Finished updating %i Guides successfully!"), std::to_string(list.size())));
  endBulkUpdate();
  if (auto receiver = delegate()) receiver->finishedMapsDownloadDialogue();
}

// List and index are reset together: checkIfMapWasDownloadedInBulk() treats either one missing as
// no bulk run.
void ORVDownloadController::endBulkUpdate() {
  bulkMapsDownloadList_.reset();
  bulkMapsDownloadListCurrentIdx_ = kNoBulkIndex;
}

// --- Articles -------------------------------------------------------------------------

void ORVDownloadController::startWikipediaDownloadForMap(const std::shared_ptr<ORVMap>& map) {
  if (!map) return;
  keepDeviceAwake(true);
  // After a map download the alert on screen is reused and only its title changes. It keeps its
  // map tag, so the answer to it is handled as for a map download. A download of articles alone
  // gets an alert with the article tag.
  if (doingMapAndWikipediaDownload_) {
    if (progressAlert_) progressAlert_->setTitle(localized("Downloading Articles"));
  } else {
    createProgressionAlertWithMessageTag(
        fill(localized("Downloading Articles for %@"), nameOf(*map)), kArticleProgressAlertTag);
  }
  auto service = dlWikiService();
  runInBackground([service, map] { service->startWikipediaDownload(map); });
  // For articles alone downloadMap_ can be empty, and the event then goes out without a label.
  trackWebEvent(
      "wikipedia_files", "start_download",
      downloadMap_ ? std::optional<std::string>(downloadMap_->logDescription()) : std::nullopt);
}

void ORVDownloadController::wikipediaDownloadSuccessful() {
  keepDeviceAwake(false);
  dismissProgressAlert();
  // The flag is cleared before going on, because the next map of a bulk run sets it anew from its
  // own article state.
  if (doingMapAndWikipediaDownload_) {
    doingMapAndWikipediaDownload_ = false;
    showContinueMapDownloadDialogIfRequired();
    return;
  }
  // Articles alone end here with a plain message: no question about another Guide and no call to
  // the delegate.
  createDownloadErrorAlertWithMessage(localized("Finished downloading Articles successfully!"));
}

void ORVDownloadController::wikipediaDownloadFailed(const std::string& message) {
  keepDeviceAwake(false);
  dismissProgressAlert();
  // Has to happen before downloadMap_ is reset below. Without it the record would go on claiming
  // articles that did not arrive.
  if (downloadMap_) downloadMap_->setIsWikipediaDownloaded(false);
  // After the progress alert has left the screen.
  std::weak_ptr<ORVDownloadController> weak = weak_from_this();
  // The message is captured by value because the caller's string may be gone when the call runs.
  base::RunLoop::main().performAfter("ORVDownloadController.articleFailure",
                                     kArticleFailureAlertDelay, [weak, message] {
                                       if (auto self = weak.lock()) {
                                         self->createDownloadErrorAlertWithMessage(message);
                                       }
                                     });
  doingMapAndWikipediaDownload_ = false;
  downloadMap_.reset();
  endBulkUpdate();
  if (auto receiver = delegate()) receiver->downloadFailed();
}

// --- Cancel ---------------------------------------------------------------------------

void ORVDownloadController::cancelDownload(int tag) {
  // Moved out first, so that progress reported while the services stop finds no alert to write to.
  // The local copy keeps the alert alive until this method returns, as it may be the one whose
  // button led here.
  auto alert = std::move(progressAlert_);
  progressAlert_.reset();
  // Both services are told to stop, whichever is active, and before the resume file is removed.
  if (dlMapService_) dlMapService_->cancelDownload();
  if (dlWikiService_) dlWikiService_->cancelDownload();
  if (alert) alert->setDelegate({});
  // A cancelled map download starts from zero next time.
  if (downloadMap_) {
    if (const auto fileName = downloadMap_->fileName()) {
      base::files::removeAll(ORVDownloadService::getFileResumePath(*fileName));
    }
  }
  progressView_.reset();
  progressLabel_.reset();
  // The tag decides how the end is reported: articles alone count as a cancelled download, while
  // anything under the map alert counts as a finished dialogue.
  if (tag == kArticleProgressAlertTag) {
    if (downloadMap_) downloadMap_->setIsWikipediaDownloaded(false);
    if (auto receiver = delegate()) receiver->canceledDownload();
  } else {
    if (auto receiver = delegate()) receiver->finishedMapsDownloadDialogue();
  }
  doingMapAndWikipediaDownload_ = false;
  downloadMap_.reset();
  endBulkUpdate();
  keepDeviceAwake(false);
}

// --- Catalogue ------------------------------------------------------------------------

void ORVDownloadController::startMapsListDownloadDialogueWithActionSheet() {
  createDownloadListQuestionActionSheetWithMessage(
      localized("Update the list of available maps now (requires Internet)?"));
}

bool ORVDownloadController::downloadMapsListFile(const std::shared_ptr<net::HttpClient>& client) {
  return ORVMapsListFileDownload::downloadMapsListFile(client);
}

void ORVDownloadController::backgroundMapsListDownload() {
  std::weak_ptr<ORVDownloadController> weak = weak_from_this();
  // The job holds the client and a weak reference, never the controller itself, which may be
  // destroyed while the list is loading. The result goes back through the main run loop because
  // alerts and delegate calls follow from it.
  runInBackground([weak, client = client_] {
    const bool downloaded = downloadMapsListFile(client);
    base::RunLoop::main().post([weak, downloaded] {
      if (auto self = weak.lock()) self->finishedBackgroundMapsListDownload(downloaded);
    });
  });
}

// The delegate is told and the screen is given back to the user after a failure as well, otherwise
// the overlay would go on blocking it.
void ORVDownloadController::finishedBackgroundMapsListDownload(bool downloaded) {
  if (!downloaded) {
    createDownloadErrorAlertWithMessage(
        localized("An error occurred while downloading the maps list file."));
  }
  if (auto receiver = delegate()) receiver->finishedMapsListDownloadDialogue();
  if (activityIndicatorView_) activityIndicatorView_->enableUserInteraction();
}

// --- Answers --------------------------------------------------------------------------

void ORVDownloadController::alertViewClickedButtonAtIndex(ui::AlertView& alert, int buttonIndex) {
  switch (alert.tag()) {
    case kMapProgressAlertTag:
    case kArticleProgressAlertTag:
      cancelDownload(alert.tag());
      break;
    case kContinueQuestionTag:
      // The cancel button is "No", meaning no further Guide, so the user is taken to the map just
      // downloaded. "Yes" ends the dialogue and returns to the choice of maps through the
      // delegate.
      if (buttonIndex == alert.cancelButtonIndex()) {
        if (auto receiver = delegate()) receiver->dismissDownloadViewAndShowMap(downloadMap_);
      } else if (auto receiver = delegate()) {
        receiver->finishedMapsDownloadDialogue();
      }
      if (auto hub = hubSync()) hub->manualAsyncWithHubImmediate();
      break;
    default:
      break;
  }
}

void ORVDownloadController::actionSheetDidDismissWithButtonIndex(ui::ActionSheet& sheet,
                                                                 int buttonIndex) {
  // "Update" is the destructive button of these sheets. Any other way of closing one counts as a
  // no.
  const bool update = buttonIndex == sheet.destructiveButtonIndex();
  switch (sheet.tag()) {
    case kUpdateQuestionTag:
      if (update) {
        startUpdate();
      } else {
        downloadMap_.reset();
      }
      break;
    case kBulkUpdateQuestionTag:
      // The index is already 0 from updateMaps(), so the first entry is started without advancing
      // it. The list is checked again because the run may have ended while the sheet was open.
      if (update && bulkMapsDownloadList_ && !bulkMapsDownloadList_->empty()) {
        startMapsDownloadDialogueWithUserAlerts(bulkMapsDownloadList_->front(), false);
      } else {
        endBulkUpdate();
        downloadMap_.reset();
      }
      break;
    case kMapsListQuestionTag:
      if (!update) {
        downloadMap_.reset();
        break;
      }
      trackWebEvent("map_files", "refresh_maps_list", std::nullopt);
      if (auto hub = hubSync(); hub && !hub->syncAllowed()) hub->manualAsyncWithHub();
      if (view_) {
        // The overlay is created once and shown again on later refreshes. Both calls pass false
        // for user interaction, which finishedBackgroundMapsListDownload() turns on again.
        if (!activityIndicatorView_) {
          activityIndicatorView_ =
              ORVUIActivityIndicatorView::initActivityIndicatorWithFrameAddToViewUserInteraction(
                  ui::Rect{}, *view_, false);
        } else {
          activityIndicatorView_->showActivityViewUserInteraction(*view_, false);
        }
        if (const auto& label = activityIndicatorView_->progressText()) {
          label->setText(localized("downloading ..."));
        }
      }
      backgroundMapsListDownload();
      break;
    default:
      break;
  }
}

// --- Alerts ---------------------------------------------------------------------------

void ORVDownloadController::createProgressionAlertWithMessageTag(const std::string& title,
                                                                 int tag) {
  // Only one progress alert exists at a time; the previous one is detached first, so that its
  // dismissal cannot cancel the download now starting.
  dismissProgressAlert();
  auto alert =
      std::make_shared<ui::AlertView>(title, progressMessage(localized("starting download ...")),
                                      weak_from_this(), localized("Cancel download"));
  alert->setTag(tag);
  alert->setAccessibilityLabel(kProgressAlertAccessibilityLabel);

  ui::Font titleFont = ui::Font::boldSystem(17);
  // The title is measured with the font of the alert's first label, if there is one, and otherwise
  // with bold 17.
  if (!alert->subviews().empty()) {
    if (auto label = std::dynamic_pointer_cast<ui::Label>(alert->subviews().front())) {
      titleFont = label->font();
    }
  }
  const int lines = ORVUserInterfaceUtil::calcNumberOfLinesForFontConstrainedToSizeLineBreakMode(
      title, titleFont, {240, 0}, ui::LineBreakMode::WordWrap);
  // Moves the bar and the label down by 20 points for each extra title line: a title of one line
  // puts the bar at 95, one of two lines at 115.
  const double offset = (lines - 1) * 20.0;

  auto bar = std::make_shared<ui::ProgressView>(ui::ProgressViewStyle::Bar);
  bar->setFrame({30, 95 + offset, 225, 20});
  bar->setProgress(0.02);
  alert->addSubview(bar);

  auto label = std::make_shared<ui::Label>(ui::Rect{30, 100 + offset, 225, 40});
  label->setBackgroundColor(ui::Color::clear());
  label->setTextAlignment(ui::TextAlignment::Center);
  label->setTextColor(ui::Color::white(1));
  label->setFont(ui::Font::system(12));
  label->setText(localized("starting download ..."));
  alert->addSubview(label);

  // Stored before the alert is shown, so progress that arrives from then on finds its targets.
  progressAlert_ = alert;
  progressView_ = bar;
  progressLabel_ = label;
  alert->show();
}

// Progress that arrives after the alert was dismissed or cancelled finds no bar and is ignored.
void ORVDownloadController::setDownloadProgress(float progress) {
  if (progressView_) progressView_->setProgress(progress);
}

void ORVDownloadController::setDownloadProgressText(const std::string& text) {
  // Replaces the whole message, so the "Please wait..." heading is added again each time.
  if (progressAlert_) progressAlert_->setMessage(progressMessage(text));
}

void ORVDownloadController::dismissProgressAlert() {
  if (progressAlert_) {
    // Detached before the dismissal, which uses the index of the cancel button: if that reached
    // alertViewClickedButtonAtIndex(), it would be taken for the user cancelling the download.
    progressAlert_->setDelegate({});
    progressAlert_->dismissWithClickedButtonIndexAnimated(progressAlert_->cancelButtonIndex(),
                                                          true);
  }
  progressAlert_.reset();
  progressView_.reset();
  progressLabel_.reset();
}

// Serves for success messages too. The text goes into the title, and with no delegate the "Ok" tap
// changes no state here.
void ORVDownloadController::createDownloadErrorAlertWithMessage(const std::string& message) {
  ORVUserInterfaceUtil::showAlertViewWithTitleMessageDelegateTagCancelButtonTitleOtherButtonTitles(
      message, "", {}, 0, localized("Ok"), {});
}

void ORVDownloadController::createQuestionAlertWithMessageAndTagAndAccessibilityText(
    const std::string& message, int tag, const std::string& label) {
  // "No" is the cancel button and "Yes" the other one; alertViewClickedButtonAtIndex() relies on
  // this order.
  auto alert = std::make_shared<ui::AlertView>(message, "", weak_from_this(), localized("No"),
                                               std::vector<std::string>{localized("Yes")});
  alert->setTag(tag);
  alert->setAccessibilityLabel(label);
  alert->show();
}

void ORVDownloadController::createDownloadUpdateQuestionActionSheetWithMessage(
    const std::string& message, int tag) {
  // A sheet needs a view to appear in. Without one the question is logged and not asked, so no
  // answer will follow.
  if (!view_) {
    base::logError(kDownloadControllerLog) << "no view to ask \"" << message << "\" in";
    return;
  }
  auto sheet = std::make_shared<ui::ActionSheet>(message, weak_from_this(), localized("Cancel"),
                                                 localized("Update"));
  sheet->setActionSheetStyle(ui::ActionSheetStyle::BlackTranslucent);
  sheet->setTag(tag);
  sheet->showInView(*view_);
}

void ORVDownloadController::createDownloadListQuestionActionSheetWithMessage(
    const std::string& message) {
  // The same sheet with a tag of its own, so "Update" here refreshes the list of maps and not a
  // map.
  createDownloadUpdateQuestionActionSheetWithMessage(message, kMapsListQuestionTag);
}

// --- Free space and services ----------------------------------------------------------

bool ORVDownloadController::isEnoughFreeSpace(float megabytes, std::uint64_t freeBytes) {
  // The installation is bounded by the same rule (ORVDownloadService::Limits).
  return ORVDownloadService::installedBytesForMegabytes(megabytes) <=
         static_cast<double>(freeBytes);
}

// Applies to all controllers in the process until it is called again with an empty value, which
// brings the real figure back.
void ORVDownloadController::setFreeDiskSpaceForTesting(std::optional<std::uint64_t> bytes) {
  base::LockGuard lock(services().mutex);
  services().freeDiskSpaceForTesting = bytes;
}

// Installed for the whole process, so controllers that already exist use the new service from
// their next call on.
void ORVDownloadController::setHubSync(std::shared_ptr<ORVDownloadHubSync> hubSync) {
  services().hubSync.install(std::move(hubSync));
}

void ORVDownloadController::setAnalytics(std::shared_ptr<ORVDownloadAnalytics> analytics) {
  services().analytics.install(std::move(analytics));
}
