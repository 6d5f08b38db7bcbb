/*
 * Carries out the single steps of start-up and shutdown, mostly by handing them to the module
 * concerned, and owns the threads and caches those steps create. Many steps report their name
 * before they work. The analytics facade is fetched once and shared by the services, the search
 * threads and the tracking calls, while usage records and background work go through one serial
 * queue in the order they were queued. The services must be in place before the Hub store, and the
 * store before the sync thread. stop() takes everything down in a fixed order and also runs from
 * the destructor.
 */
#include "app/ORVProgramStartupSteps.h"

#include <cstdlib>
#include <cstring>
#include <utility>

#include <nlohmann/json.hpp>

#include "app/ORVCommonAppDelegate.h"
#include "app/ORVOutsideEventHandlers.h"
#include "app/ORVProgramRoot.h"
#include "app/ORVProgramServices.h"
#include "catalogue/lists/ORVMapCatalogue.h"
#include "catalogue/lists/ORVMapDatabasePool.h"
#include "catalogue/lists/ORVMapsList.h"
#include "catalogue/model/ORVGenericMapGroup.h"
#include "guide/ORVGuideStructureNearby.h"
#include "hub/ORVHubMapSearch.h"
#include "hub/ORVHubObjectController.h"
#include "hub/ORVHubSyncPolicyController.h"
#include "hub/ORVHubUsageRecording.h"
#include "hub/sync/ORVHubChangeSetRecords.h"
#include "hub/sync/ORVHubController.h"
#include "hub/sync/ORVHubUnsyncedRows.h"
#include "mapview/tiles/ORVTileCache.h"
#include "mapview/tiles/ORVTileCacheThread.h"
#include "menu/analytics/ORVAnalytics.h"
#include "menu/analytics/ORVAnalyticsThread.h"
#include "places/ORVExtendedSearchThread.h"
#include "places/ORVSearchThread.h"
#include "places/ORVWebAnalytics.h"
#include "platform/base/Log.h"
#include "platform/base/RunLoop.h"
#include "platform/base/SerialQueue.h"
#include "platform/crypto/Random.h"
#include "platform/device/PushService.h"
#include "platform/net/ReachabilityMonitor.h"
#include "platform/ui/Application.h"
#include "shell/ui/ORVPlatformExtensions.h"
#include "social/events/ORVHubEvent.h"
#include "userdata/ORVUserContentCaches.h"

namespace {

// The search threads' events go to the analytics facade's web-event hook.
class SearchWebEvents final : public ORVWebAnalytics {
 public:
  // Shares ownership of the facade, so it lives as long as a search thread may still report to it.
  explicit SearchWebEvents(std::shared_ptr<ORVAnalytics> analytics)
      : analytics_(std::move(analytics)) {}
  void trackWebEventActionLabelValue(const std::string& category, const std::string& action,
                                     const std::string& label, std::int64_t value) override {
    analytics_->trackWebEventActionLabelValue(category, action, label, value);
  }

 private:
  std::shared_ptr<ORVAnalytics> analytics_;
};

}  // namespace

// The first variable that is set and not empty decides alone, in the order listed. With LC_ALL
// unset and LC_MEASUREMENT "de_DE", the answer is metric even if LANG is "en_US".
bool ORVLocaleUsesMetricSystem() {
  for (const char* name : {"LC_ALL", "LC_MEASUREMENT", "LANG"}) {
    const char* value = std::getenv(name);
    if (!value || !*value) continue;
    std::string id(value);
    // Cuts off the encoding and the modifier: "en_US.UTF-8" becomes "en_US", whose region "US"
    // gives false, and "de_DE@euro" becomes "de_DE", which gives true. Without either sign the
    // whole text stays.
    id = id.substr(0, id.find_first_of(".@"));
    const std::size_t underscore = id.find('_');
    // A locale without a region, such as "C" or "en", counts as metric.
    if (underscore == std::string::npos) return true;
    const std::string region = id.substr(underscore + 1, 2);
    return region != "US" && region != "LR" && region != "MM";
  }
  return true;
}

ORVProgramStartupSteps::ORVProgramStartupSteps()
    : usageQueue_(std::make_unique<base::SerialQueue>("orvane usage")) {}

// An explicit stop() beforehand does no harm: a second one finds the threads and the cache already
// gone and has nothing left to take down.
ORVProgramStartupSteps::~ORVProgramStartupSteps() {
  stop();
}

void ORVProgramStartupSteps::setStepReporter(std::function<void(const std::string&)> reporter) {
  reporter_ = std::move(reporter);
}

void ORVProgramStartupSteps::report(const char* step) {
  if (reporter_) reporter_(step);
}

// Fetched at the first call and kept, so every step works with the same facade.
std::shared_ptr<ORVAnalytics> ORVProgramStartupSteps::analytics() {
  if (!analytics_) analytics_ = ORVAnalytics::sharedInstance();
  return analytics_;
}

void ORVProgramStartupSteps::setAppStyle() {
  report("appearance");
  ORVProgramRoot::installed()->applyAppearance();
}

void ORVProgramStartupSteps::deleteWebAnalyticsStoreOnlyOnce() {
  report("old web-analytics store");
  // Before any other use of analytics.
  ORVAnalytics::deleteWebAnalyticsStoreOnlyOnce();
}

void ORVProgramStartupSteps::installServices() {
  report("services");
  // Map lists group their records under keys folded as search texts are.
  ORVGenericMapGroup::setSearchTextNormalizer(&ORVSearchThread::normalizeSearchText);
  // The facade passed here is the one that createHubStore's services later give the Hub user.
  ORVProgramServices::installBeforeStart(analytics());
}

// The order matters: recording is switched on or off before the store is installed, the services
// over the store need it open, and the rating index must be installed before the user content
// caches load.
void ORVProgramStartupSteps::createHubStore() {
  report("Hub store");
  // Usage records only wait for the upload; where it cannot run they would
  // pile up for good, so they are not written at all.
  ORVHubUsageRecording::setEnabled(ORVHubUsageRecording::uploadConfigured());
  ORVProgramServices::installHubStore();
  ORVProgramServices::installWithHubStore();
  ORVUserContentCaches::loadAtStart();
}

std::shared_ptr<net::ReachabilityMonitor>
ORVProgramStartupSteps::reachabilityForInternetConnection() {
  report("reachability monitor");
  return net::ReachabilityMonitor::reachabilityForInternetConnection();
}

void ORVProgramStartupSteps::setNetStatus(std::int32_t status) {
  ORVHubSyncPolicyController::sharedInstance()->setNetStatus(status);
}

bool ORVProgramStartupSteps::initDB(const std::string& path) {
  report("local maps list");
  return ORVMapsList::initDB(path);
}

void ORVProgramStartupSteps::copyCatalogue(const std::string& fileName) {
  report("catalogue copy");
  ORVCommonAppDelegate::copyDatabaseToMapStorageDirectoryIfNeededAndSetSkipBackup(fileName);
}

void ORVProgramStartupSteps::initDBDownload(const std::string& path) {
  report("catalogue");
  ORVMapCatalogue::initDBDownload(path);
}

void ORVProgramStartupSteps::updateLocalMapsToLanguage() {
  report("map names in the content language");
  ORVMapsList::updateLocalMapsToLanguage();
}

void ORVProgramStartupSteps::setMapsFileDBPath(const std::string& path) {
  report("installed-map pool");
  ORVMapDatabasePool::sharedInstance()->setMapsFileDBPath(path);
}

void ORVProgramStartupSteps::startGuideSearchThread() {
  report("search thread on the packaged map");
  auto pool = ORVMapDatabasePool::sharedInstance();
  // In a guide edition the first call builds the packaged map.
  const auto map = pool->activeMap();
  auto thread = std::make_shared<ORVSearchThread>();
  thread->setAnalytics(std::make_shared<SearchWebEvents>(analytics()));
  // Typed coordinates list what the guide's nearby list holds there.
  thread->setNearbyPlaces(&ORVGuideStructureNearby::placesAroundLocationInMap);
  thread->start();
  thread->setSearchMap(true);
  thread->setSearchArticles(true);
  thread->setActiveMap(map);
  searchThreads_.push_back(thread);
  // The first search thread started, on the guide's map or on the catalogue, becomes the one the
  // pool uses. A later one is only kept in searchThreads_ so that stop() ends it.
  if (!inMap_) {
    inMap_ = thread;
    pool->setSearchThread(inMap_);
  }
}

void ORVProgramStartupSteps::startExtendedSearchThread(const std::string& cataloguePath) {
  report("search thread on the catalogue");
  auto thread = std::make_shared<ORVExtendedSearchThread>();
  thread->setAnalytics(std::make_shared<SearchWebEvents>(analytics()));
  thread->setNearbyPlaces(&ORVGuideStructureNearby::placesAroundLocationInMap);
  // The map store's searches for places in maps and for maps nearby ask the Hub.
  thread->setHubMapSearch(std::make_shared<ORVHubMapSearch>());
  thread->start();
  // This thread gets the path of the catalogue database to search, where the guide's thread gets a
  // map.
  thread->setDownloadableMapsListDB(cataloguePath);
  searchThreads_.push_back(thread);
  if (!inMap_) {
    inMap_ = thread;
    ORVMapDatabasePool::sharedInstance()->setSearchThread(inMap_);
  }
}

bool ORVProgramStartupSteps::openLaunchURL(
    ORVCommonAppDelegate& controller, ui::Application& app, const std::string& url,
    const std::shared_ptr<ui::Window>& window,
    const std::shared_ptr<ui::NavigationController>& rootNavController) {
  report("launch URL");
  // The empty string and the null JSON stand for the source application and the annotation, which
  // a launch URL doesn't bring along here.
  return controller.applicationOpenURLSourceApplicationAnnotationAppWindowRootNavController(
      app, url, std::string(), nlohmann::json(), window, rootNavController);
}

void ORVProgramStartupSteps::deleteLegacyFilesInBackground() {
  report("legacy files");
  // Assigning to a std::thread that is still joinable ends the process. It stays joinable after
  // its work is done until stop() joins it, so a repeated call returns here.
  if (legacyFiles_.joinable()) return;
  legacyFiles_ = std::thread([] {
    // An exception that left the thread's function would end the process, so a failed removal is
    // only logged.
    try {
      ORVCommonAppDelegate::deleteLegacyFiles();
    } catch (const std::exception& error) {
      base::logError("orvane") << "removing legacy files: " << error.what();
    }
  });
}

bool ORVProgramStartupSteps::shouldDestroyCache() {
  report("tile cache");
  return ORVTileCache::shouldDestroyCache();
}

void ORVProgramStartupSteps::destroyCache() {
  report("damaged tile cache destroyed");
  ORVTileCache::destroyCache();
}

// The cache object is kept after the release, and stop() drops it only once pending tiles are
// written.
void ORVProgramStartupSteps::openTileCacheAndRelease() {
  tileCache_ = std::make_shared<ORVTileCache>();
  tileCache_->cacheRelease();
}

void ORVProgramStartupSteps::loadMaps() {
  report("installed maps");
  // Called for its effect on the pool; the returned list isn't needed here.
  ORVMapDatabasePool::sharedInstance()->maps();
}

void ORVProgramStartupSteps::startHubSync() {
  report("Hub sync thread");
  ORVHubSyncPolicyController::setUnsyncedData(std::make_shared<ORVHubUnsyncedRows>());
  hubSync_ = std::make_shared<ORVHubController>(std::make_shared<ORVHubChangeSetRecords>(),
                                                ORVProgramServices::syncNeighbours());
  // Installed before start(), so that the shared instance and the requests of the other modules
  // are in place when the thread begins to run.
  ORVProgramServices::installHubSync(hubSync_);
  hubSync_->start();
}

void ORVProgramStartupSteps::startAnalyticsThread() {
  report("analytics thread");
  analyticsThread_ = std::make_unique<ORVAnalyticsThread>();
  analyticsThread_->start();
}

bool ORVProgramStartupSteps::pushNotificationsEnabled() {
  return ORVPlatformExtensions::pushNotificationsEnabled();
}

void ORVProgramStartupSteps::registerForPushNotifications() {
  report("push registration");
  ORVPlatformExtensions::registerForPushNotifications();
}

void ORVProgramStartupSteps::setMinimumBackgroundFetchInterval(double seconds) {
  report("background fetch interval");
  ui::Application::sharedApplication().setMinimumBackgroundFetchInterval(seconds);
}

bool ORVProgramStartupSteps::pushServiceAvailable() {
  return device::PushService::installed()->available();
}

// Four random bytes read as one number, so any 32-bit value can come back, 2 included; a result of
// 2 therefore doesn't prove a failure.
std::uint32_t ORVProgramStartupSteps::randomNumber() {
  const auto bytes = crypto::randomBytes(sizeof(std::uint32_t));
  if (!bytes || bytes->size() != sizeof(std::uint32_t)) {
    // Without a number the user joins the control group.
    base::logError("orvane") << "no random number for the push pre-ask test";
    return 2;
  }
  std::uint32_t r = 0;
  // Copied rather than cast, as the byte buffer promises no alignment for a 32-bit number.
  std::memcpy(&r, bytes->data(), sizeof r);
  return r;
}

void ORVProgramStartupSteps::trackPageView(const std::string& page) {
  analytics()->trackPageView(page);
}

void ORVProgramStartupSteps::trackEvent(const std::string& name, const nlohmann::json& properties) {
  // The facade takes a pointer to properties it may change, so it gets a copy and the caller's
  // stay untouched.
  nlohmann::json copy = properties;
  analytics()->trackEventAtLocationProperties(name, std::nullopt, &copy);
}

void ORVProgramStartupSteps::trackEventOnlyOnHub(const std::string& name,
                                                 const nlohmann::json& properties) {
  nlohmann::json copy = properties;
  analytics()->trackEventOnlyOnHubAtLocationProperties(name, std::nullopt, &copy);
}

void ORVProgramStartupSteps::didEnterBackground() {
  analytics()->didEnterBackground();
}

bool ORVProgramStartupSteps::localeUsesMetricSystem() {
  return ORVLocaleUsesMetricSystem();
}

void ORVProgramStartupSteps::asyncWithHub() {
  // Before startHubSync and after stop() there is no sync thread, and the request is dropped.
  if (hubSync_) hubSync_->asyncWithHub();
}

void ORVProgramStartupSteps::forcedAsyncPushToHub() {
  ORVHubSyncPolicyController::forcedAsyncPushToHub();
}

bool ORVProgramStartupSteps::syncIsRunning() {
  return hubSync_ && hubSync_->syncIsRunning();
}

bool ORVProgramStartupSteps::unsyncedData() {
  // Asks a fresh object instead of the sync thread, so the answer doesn't depend on hubSync_.
  return ORVHubUnsyncedRows().unsyncedData();
}

void ORVProgramStartupSteps::hideProgressBar() {
  ORVProgramServices::outsideEventHandlers()->hideProgressBar();
}

// The caller waits until the record is made. If a session's start was queued with runInBackground,
// its end recorded here comes after it.
void ORVProgramStartupSteps::addDailyUserUsage(bool newPeriod) {
  // After the usage work queued before, so that a session ends after it began.
  usageQueue_->sync(
      [newPeriod] { ORVHubObjectController::sharedInstance()->addDailyUserUsage(newPeriod); });
}

void ORVProgramStartupSteps::storeHubEvent(const std::string& name) {
  // The name can be captured by reference only because sync returns after the work has run; queued
  // with async it would need a copy. When no event can be made for the name, nothing is stored.
  usageQueue_->sync([&name] {
    if (const auto event = ORVHubEvent::initWithCurrentTimestampProperty(name)) {
      event->persistEvent();
    }
  });
}

// Shares the queue with the usage records: the work runs after what was queued earlier, and slow
// work here delays callers of addDailyUserUsage and storeHubEvent.
void ORVProgramStartupSteps::runInBackground(std::function<void()> work) {
  usageQueue_->async(std::move(work));
}

void ORVProgramStartupSteps::runOnMainQueue(std::function<void()> work) {
  base::RunLoop::main().post(std::move(work));
}

// Each part is checked before it is taken down, so this also works when start-up ended halfway or
// stop() has run before.
void ORVProgramStartupSteps::stop() {
  if (legacyFiles_.joinable()) legacyFiles_.join();
  // The usage work finishes before the threads it may ask go.
  if (usageQueue_) usageQueue_->sync([] {});
  if (analyticsThread_) {
    analyticsThread_->stop();
    analyticsThread_.reset();
  }
  if (hubSync_) {
    // Requests for syncs are cut off first, then the thread stops, and only then is the shared
    // instance cleared, so code still running on the thread can find it until the end.
    ORVProgramServices::uninstallHubSync();
    hubSync_->stop();
    ORVHubController::setSharedInstance(nullptr);
    hubSync_.reset();
  }
  if (!searchThreads_.empty()) {
    // The pool lets go of its search thread before any of them stops, so it no longer hands work
    // to a stopped one. The threads then stop in the reverse order of their start.
    ORVMapDatabasePool::sharedInstance()->setSearchThread(nullptr);
    for (auto it = searchThreads_.rbegin(); it != searchThreads_.rend(); ++it) (*it)->stop();
    searchThreads_.clear();
    inMap_.reset();
  }
  // The tiles drawn and not yet written are written now.
  if (tileCache_) {
    // There may be no writer, in which case nothing is flushed. Otherwise the flush comes before
    // the cache is released, as pending tiles would have nowhere to go afterwards.
    if (auto writer = ORVTileCacheThread::sharedInstance()) writer->flushPendingWork();
    tileCache_.reset();
  }
}
