/*
 * Runs the program's start-up sequence and its reactions to activation, backgrounding and network
 * changes, leaving the actual work to a steps object. Launch counts the start, fills in missing
 * user defaults, sets up reachability, opens the databases, starts a search thread, and then
 * begins loading, syncing and push registration; later stages rely on what earlier ones stored.
 * URLs, notifications and background fetch are forwarded to the outside-events object, which also
 * owns the login flag read on activation. A mutex guards the one shared controller, and stop()
 * ends the observation and the steps once.
 */
#include "app/ORVCommonAppDelegate.h"

#include <cstdio>
#include <utility>

#include <nlohmann/json.hpp>

#include "app/ORVAppOutsideEvents.h"
#include "app/ORVProgramServices.h"
#include "app/ORVProgramStartupSteps.h"
#include "app/ORVStartupSteps.h"
#include "catalogue/install/ORVDownloadMapService.h"
#include "platform/base/Dates.h"
#include "platform/base/Files.h"
#include "platform/base/Log.h"
#include "platform/base/UserDefaults.h"
#include "platform/net/ReachabilityMonitor.h"
#include "platform/ui/Application.h"
#include "shell/ORVAppType.h"
#include "shell/ORVApplicationBundle.h"
#include "shell/ORVDeviceInformationSingleton.h"
#include "shell/ORVDocumentStorage.h"
#include "social/events/ORVHubEvent.h"

namespace {

// Guards the shared pointer below, not the controller it points to. It is not recursive, so
// nothing run while it is held, including the controller's construction, may call sharedInstance()
// again.
std::mutex sharedMutex;
// A function-local static is built on first use; callers lock sharedMutex before they touch the
// reference it returns.
std::shared_ptr<ORVCommonAppDelegate>& sharedController() {
  static std::shared_ptr<ORVCommonAppDelegate> controller;
  return controller;
}

constexpr const char* kNotifChangeNotification = "notifChange";
constexpr const char* kAppStartEvent = "app: start";
constexpr const char* kColdStartProperty = "Orvane app cold start";

}  // namespace

// Builds the controller with the program's own steps and handlers unless one was set before. The
// pointer is returned by value, so a caller's copy stays valid after a replacement or a reset.
std::shared_ptr<ORVCommonAppDelegate> ORVCommonAppDelegate::sharedInstance() {
  std::lock_guard lock(sharedMutex);
  auto& controller = sharedController();
  if (!controller) {
    controller = std::make_shared<ORVCommonAppDelegate>(
        std::make_shared<ORVProgramStartupSteps>(),
        std::make_shared<ORVAppOutsideEvents>(ORVProgramServices::outsideEventHandlers()));
  }
  return controller;
}

// Set this before the first sharedInstance() call to keep the default controller from being built.
// Passing null makes the next call build the default one. The previous controller may be destroyed
// inside this assignment, with the lock held.
void ORVCommonAppDelegate::setSharedInstance(std::shared_ptr<ORVCommonAppDelegate> controller) {
  std::lock_guard lock(sharedMutex);
  sharedController() = std::move(controller);
}

void ORVCommonAppDelegate::resetSharedInstanceForTesting() {
  std::lock_guard lock(sharedMutex);
  sharedController().reset();
}

// The Wi-Fi flag lives in its own shared allocation so that the device information can watch it
// through a weak pointer without keeping the controller alive.
ORVCommonAppDelegate::ORVCommonAppDelegate(std::shared_ptr<ORVStartupSteps> steps,
                                           std::shared_ptr<ORVAppOutsideEvents> outsideEvents)
    : steps_(std::move(steps)),
      outsideEvents_(std::move(outsideEvents)),
      wifiReachable_(std::make_shared<std::atomic<bool>>(false)) {}

// The observer's callback captures a raw `this`, so the observation ends first, before the
// notifier stops and the members go away.
ORVCommonAppDelegate::~ORVCommonAppDelegate() {
  reachabilityObserver_.reset();
  if (wifiReach_) wifiReach_->stopNotifier();
}

bool ORVCommonAppDelegate::
    applicationDidFinishLaunchingWithOptionsSqlFileSqlFileDownloadAppWindowRootNavController(
        ui::Application& app, const nlohmann::json& launchOptions, const std::string& sqlFile,
        const std::string& sqlFileDownload, const std::shared_ptr<ui::Window>& window,
        const std::shared_ptr<ui::NavigationController>& rootNavController) {
  steps_->setAppStyle();
  steps_->deleteWebAnalyticsStoreOnlyOnce();
  steps_->installServices();
  // Must come before setUserDefaultsOnFirstUse(), which recognises a first start by a count of
  // exactly 1.
  incrementNumberOfAppStarts();
  // Wi-Fi is assumed until a monitor says otherwise; if the steps supply no monitor, this value
  // stays.
  setNetworkOverWiFiIsReachable(true);
  // The device information answers the Wi-Fi question from this flag for as
  // long as the flag exists.
  ORVDeviceInformationSingleton::setWiFiReachabilitySource(
      [flag = std::weak_ptr<std::atomic<bool>>(wifiReachable_)] {
        // After the controller is destroyed the lock yields null and the answer becomes false.
        const auto reachable = flag.lock();
        return reachable && reachable->load();
      });
  // Also draws the pre-ask group, so it has to precede the push registration decision near the end
  // of the launch.
  setUserDefaultsOnFirstUse();
  steps_->trackPageView("app_cold_start");
  steps_->trackEvent(kAppStartEvent, {{kColdStartProperty, true}});

  steps_->createHubStore();

  wifiReach_ = steps_->reachabilityForInternetConnection();
  // The observer reports later changes, so the present state is read once directly after it is
  // registered. Filtering on this monitor as sender keeps notifications of other monitors out.
  if (wifiReach_) {
    wifiReach_->startNotifier();
    reachabilityObserver_ = base::NotificationCenter::defaultCenter().addObserver(
        net::ReachabilityMonitor::kReachabilityChangedNotification, wifiReach_.get(),
        [this](const base::Notification& notification) { reachabilityChanged(notification); });
    updateInterfaceWithReachability(*wifiReach_);
  }

  const std::string storage = ORVDocumentStorage::storagePath();
  const std::string listPath = base::files::join(storage, sqlFile);
  // A list that cannot be opened is logged and the launch goes on; the remaining steps still run.
  if (!steps_->initDB(listPath)) {
    base::logError("orvane") << "the local maps list " << listPath << " cannot be opened";
  }
  // The copy comes before the path is opened and handed to the search thread; both use the same
  // file in the document storage.
  steps_->copyCatalogue(sqlFileDownload);
  const std::string cataloguePath = base::files::join(storage, sqlFileDownload);
  steps_->initDBDownload(cataloguePath);
  steps_->updateLocalMapsToLanguage();
  steps_->setMapsFileDBPath(listPath);

  // A guide edition searches without the catalogue; the other editions get a thread on the
  // catalogue opened just above.
  if (ORVAppType::isGuideApp()) {
    steps_->startGuideSearchThread();
  } else {
    steps_->startExtendedSearchThread(cataloguePath);
  }

  // For launch options that are not a JSON object, find gives end(), so a null is fine here. The
  // URL is opened after the databases and the search thread have been set up, since handling it
  // may depend on them.
  if (const auto url = launchOptions.find(ui::Application::kLaunchOptionsURLKey);
      url != launchOptions.end() && url->is_string()) {
    steps_->openLaunchURL(*this, app, url->get<std::string>(), window, rootNavController);
  }

  steps_->deleteLegacyFilesInBackground();
  // Any clearing has to happen before the tile cache is opened on the next line.
  if (steps_->shouldDestroyCache()) steps_->destroyCache();
  steps_->openTileCacheAndRelease();

  steps_->loadMaps();
  steps_->startHubSync();
  steps_->startAnalyticsThread();

  // Guide editions do not register for push here. In the others, a control-group user has no
  // test-group key and is registered at once, as is a user whose device drew no group; one in
  // group A or B is skipped unless push is already enabled.
  if (!ORVAppType::isGuideApp()) {
    // Users in a pre-ask test group are asked later by the pre-ask prompt.
    if (steps_->pushNotificationsEnabled() ||
        !base::UserDefaults::standard().has(kPreAskTestGroupKey)) {
      steps_->registerForPushNotifications();
    }
  }
  steps_->setMinimumBackgroundFetchInterval(kBackgroundFetchInterval);
  return true;
}

// Writes defaults that are absent, so choices the user has made survive later launches. It relies
// on the start having been counted already.
void ORVCommonAppDelegate::setUserDefaultsOnFirstUse() {
  auto& defaults = base::UserDefaults::standard();
  const double now = base::dates::now();
  // Display times kept as plain doubles use the reference-date form, whereas setDate further down
  // takes the unconverted time; the two must not be swapped.
  const double now2001 = base::dates::toReferenceDate(now);
  const auto setBoolWhenAbsent = [&](const char* key, bool value) {
    if (!defaults.has(key)) defaults.setBool(key, value);
  };
  const auto setDoubleWhenAbsent = [&](const char* key, double value) {
    if (!defaults.has(key)) defaults.setDouble(key, value);
  };
  const auto setIntegerWhenAbsent = [&](const char* key, std::int64_t value) {
    if (!defaults.has(key)) defaults.setInteger(key, value);
  };

  setBoolWhenAbsent("searchlocationatstartkey", !ORVAppType::isGuideApp());
  setBoolWhenAbsent("searchorderkey", true);
  setBoolWhenAbsent("mapinfoonmaptap", true);
  // Starting from the present and not from zero makes these messages count as just shown, so any
  // waiting time measured from them begins at the first launch.
  setDoubleWhenAbsent("lastnotifmsgdispl", now2001);
  setDoubleWhenAbsent("lastratingmsgdisplay", now2001);
  // With no date stored, a count of 1 means a true first start and stores the present. A profile
  // that already counts, say, 7 starts gets the fixed legacy date, because its real first start is
  // unknown.
  if (!defaults.has(kFirstAppStartKey)) {
    const bool firstStart = defaults.integerForKey(kAppStartsKey) == 1;
    defaults.setDate(kFirstAppStartKey, firstStart ? now : kLegacyFirstAppStart);
    defaults.setBool(kIsNewUserKey, true);
  }
  setBoolWhenAbsent("usagetrnew", false);
  setIntegerWhenAbsent("loginscrshows", 0);
  setBoolWhenAbsent("reviewquestion1appeared", false);
  setDoubleWhenAbsent("versionoflastappreview", 0);
  setBoolWhenAbsent("searchorderrelevkey", true);
  setBoolWhenAbsent("wikiplusswitchdefault", true);
  // Unlike its neighbours this is written without a check, so the value goes back to false at each
  // launch.
  defaults.setBool("dlwikinotifpopupshown", false);
  setDoubleWhenAbsent("lastwikidlnotificationdisplay", now2001);
  setIntegerWhenAbsent("delaytonextwikidlnotificationdisplay", 0);

  // The test is drawn at the first start alone, and not when push is already enabled, as there
  // would be nothing left to ask.
  if (defaults.integerForKey(kAppStartsKey) == 1 && !steps_->pushNotificationsEnabled()) {
    runPushPreAskTest();
  }
  setBoolWhenAbsent("activatepushnotificationshown", false);
  defaults.synchronize();
}

void ORVCommonAppDelegate::runPushPreAskTest() {
  // Where no push service exists the pre-ask could never be answered.
  if (!steps_->pushServiceAvailable()) {
    base::logInfo("orvane") << "no push service: the push pre-ask test draws no group";
    return;
  }
  auto& defaults = base::UserDefaults::standard();
  // The remainder runs from 0 to 4: 0 is group A, 1 is group B, and 2, 3 and 4 are control. With
  // evenly spread numbers that is one fifth, one fifth and three fifths.
  const std::uint32_t r = steps_->randomNumber() % 5;
  std::string label;
  if (r == 0 || r == 1) {
    label = r == 1 ? "Case B for A/B test" : "Case A for A/B test";
    // Storing the group is what makes the launch hold back the push registration. Control stores
    // nothing, so its users are registered in the same launch.
    defaults.setString(kPreAskTestGroupKey, r == 1 ? kPreAskGroupB : kPreAskGroupA);
    defaults.setInteger(kPreAskDisplayCountKey, 0);
  } else {
    label = "Control for A/B test";
  }
  steps_->trackEventOnlyOnHub(kPreAskEvent, {{"A/B test selection", label}});
}

// The first-start checks rely on an absent count reading as 0, which makes the first launch 1.
// Returns to the foreground are counted here too, so the number is not one of cold starts.
void ORVCommonAppDelegate::incrementNumberOfAppStarts() {
  auto& defaults = base::UserDefaults::standard();
  defaults.setInteger(kAppStartsKey, defaults.integerForKey(kAppStartsKey) + 1);
}

void ORVCommonAppDelegate::deleteLegacyFiles() {
  for (const char* name : kLegacyFiles) {
    // The result is ignored: a file that is already gone is the normal case after the first
    // clean-up.
    std::remove(ORVDownloadMapService::getCachesDirectoryPath(name).c_str());
  }
}

void ORVCommonAppDelegate::applicationDidBecomeActive(ui::Application&) {
  auto& defaults = base::UserDefaults::standard();
  // The locale picks the unit once, at the first activation; after that the stored choice stands,
  // even if the locale changes.
  if (!defaults.has(kShowMilesKey)) {
    defaults.setBool(kShowMilesKey, !steps_->localeUsesMetricSystem());
  }
  // When the program becomes active through a login reply, the flag is still set and the sync is
  // skipped so as not to interfere with the login.
  if (!facebookLogin()) steps_->asyncWithHub();
  // The flag is cleared in the queued block, after its last reader, so the next ordinary
  // activation syncs again. Clearing it before the test in this block would hide the progress bar
  // during a login. The block holds the steps and events, not this object.
  steps_->runOnMainQueue([steps = steps_, events = outsideEvents_] {
    if (!events->facebookLogin()) steps->hideProgressBar();
    events->setFacebookLogin(false);
  });
  steps_->runInBackground([steps = steps_] {
    steps->addDailyUserUsage(true);
    steps->storeHubEvent(ORVHubEvent::kAppStartEvent);
  });
}

// Counterpart of the activation: it closes the usage period and stores the stop event, but
// directly on the calling thread and not in the background.
void ORVCommonAppDelegate::applicationWillResignActive(ui::Application&) {
  steps_->addDailyUserUsage(false);
  steps_->storeHubEvent(ORVHubEvent::kAppStopEvent);
}

void ORVCommonAppDelegate::applicationDidEnterBackground(ui::Application&) {
  // A sync already running is left to finish; a push is forced just when data is waiting and
  // nothing is sending it. The background step below runs in either case.
  if (steps_->unsyncedData() && !steps_->syncIsRunning()) steps_->forcedAsyncPushToHub();
  steps_->didEnterBackground();
}

void ORVCommonAppDelegate::applicationWillEnterForeground(ui::Application& app) {
  incrementNumberOfAppStarts();
  steps_->trackPageView("app_warm_start");
  steps_->trackEvent(kAppStartEvent, {{kColdStartProperty, false}});
  // A badge above 0 means notifications came in while the program was away, so observers are told
  // and a push to the Hub is forced.
  if (app.applicationIconBadgeNumber() > 0) {
    base::NotificationCenter::defaultCenter().post(kNotifChangeNotification);
    steps_->forcedAsyncPushToHub();
  }
}

void ORVCommonAppDelegate::updateInterfaceWithReachability(
    const net::ReachabilityMonitor& monitor) {
  const net::NetworkStatus status = monitor.currentReachabilityStatus();
  // A cellular connection counts as no Wi-Fi, the same as no connection. The steps still receive
  // the exact status below, so they can tell these two apart.
  switch (status) {
    case net::NetworkStatus::ReachableViaWiFi:
      setNetworkOverWiFiIsReachable(true);
      break;
    case net::NetworkStatus::NotReachable:
    case net::NetworkStatus::ReachableViaWWAN:
      setNetworkOverWiFiIsReachable(false);
      break;
  }
  steps_->setNetStatus(static_cast<std::int32_t>(status));
}

// The test for an empty monitor matters: without it, a notification with no sender would equal a
// null monitor and the call would dereference null.
void ORVCommonAppDelegate::reachabilityChanged(const base::Notification& notification) {
  // The notification's sender is the monitor this controller observes.
  if (wifiReach_ && notification.sender == wifiReach_.get()) {
    updateInterfaceWithReachability(*wifiReach_);
  }
}

bool ORVCommonAppDelegate::applicationOpenURLSourceApplicationAnnotationAppWindowRootNavController(
    ui::Application& app, const std::string& url, const std::string& sourceApplication,
    const nlohmann::json& annotation, const std::shared_ptr<ui::Window>& window,
    const std::shared_ptr<ui::NavigationController>& rootNavController) {
  return outsideEvents_->applicationOpenURL(app, url, sourceApplication, annotation, window,
                                            rootNavController);
}

// The launch sequence looks at the URL option alone, so a program started by a push needs this
// separate call for its message to be handled.
void ORVCommonAppDelegate::checkLaunchOptionForRemoteNotification(
    ui::Application& app, const nlohmann::json& launchOptions) {
  outsideEvents_->checkLaunchOptionForRemoteNotification(app, launchOptions);
}

void ORVCommonAppDelegate::applicationDidRegisterForRemoteNotificationsWithDeviceToken(
    ui::Application& app, const std::string& token) {
  outsideEvents_->didRegisterForRemoteNotificationsWithDeviceToken(app, token);
}

void ORVCommonAppDelegate::applicationDidFailToRegisterForRemoteNotificationsWithError(
    ui::Application& app, const std::string& error) {
  outsideEvents_->didFailToRegisterForRemoteNotificationsWithError(app, error);
}

void ORVCommonAppDelegate::applicationDidReceiveRemoteNotification(ui::Application& app,
                                                                   const nlohmann::json& userInfo) {
  outsideEvents_->didReceiveRemoteNotification(app, userInfo);
}

void ORVCommonAppDelegate::applicationDidReceiveLocalNotification(
    ui::Application& app, const ui::LocalNotification& notification) {
  outsideEvents_->didReceiveLocalNotification(app, notification);
}

void ORVCommonAppDelegate::applicationPerformFetchWithCompletionHandler(
    ui::Application& app, std::function<void(ui::BackgroundFetchResult)> completion) {
  outsideEvents_->performFetchWithCompletionHandler(app, std::move(completion));
}

// The flag is kept in the outside-events object, which sets it when the reply arrives; the
// controller holds no copy that could fall out of step.
bool ORVCommonAppDelegate::facebookLogin() const {
  return outsideEvents_->facebookLogin();
}

void ORVCommonAppDelegate::setFacebookLogin(bool value) {
  outsideEvents_->setFacebookLogin(value);
}

// Starts the thread whatever the edition, without the guide check that the launch makes.
void ORVCommonAppDelegate::startCatalogueSearchThread(const std::string& cataloguePath) {
  steps_->startExtendedSearchThread(cataloguePath);
}

std::shared_ptr<ORVSearchThread> ORVCommonAppDelegate::inMapSearchThread() const {
  return steps_->inMapSearchThread();
}

// Repeated calls do nothing, and the mark is set first so that a call made from within the
// shutdown also returns. The observation ends before the steps stop, so no network change reaches
// stopped steps. The destructor later stops the notifier again, which must therefore tolerate a
// second stop.
void ORVCommonAppDelegate::stop() {
  if (stopped_) return;
  stopped_ = true;
  reachabilityObserver_.reset();
  if (wifiReach_) wifiReach_->stopNotifier();
  steps_->stop();
}
