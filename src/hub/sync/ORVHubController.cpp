#include "hub/sync/ORVHubController.h"

#include <algorithm>
#include <exception>
#include <sstream>
#include <utility>

#include "catalogue/controller/ORVDownloadController.h"
#include "hub/ORVHubControllerModel.h"
#include "hub/ORVHubDeviceToken.h"
#include "hub/ORVHubObject.h"
#include "hub/ORVHubPersistController.h"
#include "hub/ORVHubResponse.h"
#include "hub/ORVHubSyncPolicyController.h"
#include "hub/OrvHubCommunicationModel.h"
#include "hub/sync/ORVHubChangeSetSteps.h"
#include "hub/sync/ORVHubSyncNeighbours.h"
#include "places/ORVPlaceServices.h"
#include "platform/base/Clock.h"
#include "platform/base/InstalledService.h"
#include "platform/base/Log.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/UserDefaults.h"
#include "platform/device/LocalNotifications.h"
#include "shell/ORVLocalization.h"

namespace {

constexpr const char* kLog = "ORVHubController";
constexpr const char* kRepeatKey = "ORVHubController.repeatSyncTask";

base::InstalledService<ORVHubController>& sharedSlot() {
  static auto* slot = new base::InstalledService<ORVHubController>();
  return *slot;
}

// The run loop of the calling thread, or the main run loop for a thread
// without one.
base::RunLoop& callersLoop() {
  base::RunLoop* loop = base::RunLoop::current();
  return loop != nullptr ? *loop : base::RunLoop::main();
}

std::string keyFor(const void* controller) {
  std::ostringstream key;
  key << "ORVHubController.trigger." << controller;
  return key.str();
}

}  // namespace

ORVHubController::ORVHubController(std::shared_ptr<ORVHubChangeSetSteps> steps,
                                   std::shared_ptr<ORVHubSyncNeighbours> neighbours)
    : steps_(std::move(steps)),
      neighbours_(neighbours ? std::move(neighbours) : std::make_shared<ORVHubSyncNeighbours>()),
      triggerKey_(keyFor(this)),
      thread_(kThreadName) {}

ORVHubController::~ORVHubController() {
  stop();
}

std::shared_ptr<ORVHubController> ORVHubController::sharedInstance() {
  return sharedSlot().get();
}

void ORVHubController::setSharedInstance(std::shared_ptr<ORVHubController> controller) {
  setSharedSyncThread(controller);
  ORVPlaceServices::setSyncRequests(controller);
  ORVDownloadController::setHubSync(controller);
}

void ORVHubController::setSharedSyncThread(std::shared_ptr<ORVHubController> controller) {
  sharedSlot().install(controller);
  ORVHubSyncPolicyController::setSyncThread(std::move(controller));
}

void ORVHubController::start() {
  if (thread_.isRunning()) return;
  stopped_.store(false);
  firstCheckAt_.store(base::clock().now() + kFirstCheckDelay);
  thread_.start();
  thread_.loop().post([this] { threadMain(); });
}

void ORVHubController::stop() {
  {
    base::LockGuard lock(threadsMutex_);
    stopped_.store(true);
  }
  // Delayed triggers still pending on the caller's loop do nothing now
  // (they hold only a weak reference and check stopped_).
  callersLoop().cancelPerforms(triggerKey_);

  // A sync running on the sync thread or a background thread may wait for
  // the main thread (badge, reminder): on the main thread, serve the main
  // run loop until they are done, then join them.
  std::vector<Background> threads;
  {
    base::LockGuard lock(threadsMutex_);
    threads.swap(threads_);
  }
  auto syncThreadIdle = std::make_shared<std::atomic<bool>>(!thread_.isRunning());
  if (thread_.isRunning()) thread_.loop().post([syncThreadIdle] { syncThreadIdle->store(true); });
  if (base::RunLoop::isMainThread()) {
    auto allDone = [&threads, &syncThreadIdle] {
      return syncThreadIdle->load() &&
             std::all_of(threads.begin(), threads.end(),
                         [](const Background& b) { return b.done->load(); });
    };
    while (!base::RunLoop::main().runUntil(allDone, 60.0)) {
    }
  }
  thread_.stop();
  for (auto& background : threads) {
    if (background.thread.joinable()) background.thread.join();
  }
}

void ORVHubController::threadMain() {
  // Everything the sync reads exists before the first check.
  ORVHubPersistController::sharedInstance();
  OrvHubCommunicationModel::sharedInstance();
  ORVHubSyncPolicyController::sharedInstance();

  syncInterval_.store(0);
  ORVHubSyncUser user = neighbours_->activeUser();
  setSyncInterval(user);
  if (user.hubId) {
    std::string name = std::to_string(*user.hubId);
    if (!user.name.empty()) name += " - " + user.name;
    neighbours_->setAnalyticsUserName(name);
  }
  neighbours_->loadUserContentCaches();

  base::RunLoop& loop = thread_.loop();
  const double untilFirstCheck = std::max(0.0, firstCheckAt_.load() - base::clock().now());
  loop.performAfter(kRepeatKey, untilFirstCheck, [this] { repeatSyncTask(); });
}

void ORVHubController::repeatSyncTask() {
  if (stopped_.load()) return;
  initBackgroundTask(false);
  syncCallWithExceptionHandling(false, false, false, false);
  if (thread_.loop().isCurrent() && !stopped_.load()) {
    thread_.loop().performAfter(kRepeatKey, kCheckInterval, [this] { repeatSyncTask(); });
  }
}

void ORVHubController::initBackgroundTask(bool background) {
  if (initialized_.load()) return;
  {
    // Two threads may arrive here at once (a background fetch during the
    // first check): the import runs once.
    base::RecursiveLock lock(syncMutex_);
    if (initialized_.load()) return;
    neighbours_->legacyImport(background);
    initialized_.store(true);
  }
  if (!background) syncCallWithExceptionHandling(true, false, false, false);
}

// --- Triggers --------------------------------------------------------------------------------

void ORVHubController::asyncWithHub() {
  startBackground([this] { syncWithHub(); });
}

bool ORVHubController::syncWithHub() {
  return syncCallWithExceptionHandling(false, false, false, false);
}

void ORVHubController::manualAsyncWithHub() {
  performDelayed(kManualSyncDelay,
                 [](ORVHubController& self) { self.manualAsyncWithHubBackground(); });
}

void ORVHubController::manualAsyncWithHubBackground() {
  startBackground([this] { manualSyncWithHub(); });
}

void ORVHubController::manualAsyncWithHubImmediate() {
  manualAsyncWithHubBackground();
}

bool ORVHubController::manualSyncWithHub() {
  return syncCallWithExceptionHandling(true, false, true, false);
}

void ORVHubController::forcedAsyncPushToHub() {
  performDelayed(kForcedPushDelay, [](ORVHubController& self) { self.forcePushToHubBackground(); });
}

void ORVHubController::forcePushToHubBackground() {
  startBackground([this] { forcePushToHub(); });
}

bool ORVHubController::forcePushToHub() {
  return syncCallWithExceptionHandling(true, true, false, false);
}

bool ORVHubController::pushToIOSBackgroundSync() {
  return syncCallWithExceptionHandling(true, false, true, true);
}

bool ORVHubController::syncNotification(std::int64_t type) {
  if (!checkifHubSyncIsPossible(true, true)) return false;
  auto model = ORVHubSyncPolicyController::sharedInstance()->model();
  std::int64_t since = model ? model->lastOnline().value_or(0) : 0;
  if (!neighbours_->getNotification(since)) return false;
  if (type != kNotificationTypeNoFollowStat) neighbours_->updateFollowStat();
  return true;
}

bool ORVHubController::syncSingleNotification(std::int64_t notificationId) {
  if (!checkifHubSyncIsPossible(true, true)) return false;
  return neighbours_->getSingleNotification(notificationId);
}

bool ORVHubController::syncAllowed() {
  return ORVHubSyncPolicyController::sharedInstance()->syncAllowed();
}

void ORVHubController::performDelayed(double delay, std::function<void(ORVHubController&)> work) {
  base::RunLoop& loop = callersLoop();
  loop.cancelPerforms(triggerKey_);
  std::weak_ptr<ORVHubController> weak = weak_from_this();
  loop.performAfter(triggerKey_, delay, [weak, work = std::move(work)] {
    auto self = weak.lock();
    if (self && !self->stopped_.load()) work(*self);
  });
}

void ORVHubController::startBackground(std::function<void()> work) {
  joinFinishedThreads();
  auto done = std::make_shared<std::atomic<bool>>(false);
  base::LockGuard lock(threadsMutex_);
  // Checked under the lock: stop() takes the threads it joins under it.
  if (stopped_.load()) return;
  threads_.push_back(Background{std::thread([work = std::move(work), done] {
                                  work();
                                  done->store(true);
                                }),
                                done});
}

void ORVHubController::joinFinishedThreads() {
  std::vector<Background> finished;
  {
    base::LockGuard lock(threadsMutex_);
    auto split = std::stable_partition(threads_.begin(), threads_.end(),
                                       [](const Background& b) { return !b.done->load(); });
    std::move(split, threads_.end(), std::back_inserter(finished));
    threads_.erase(split, threads_.end());
  }
  for (auto& background : finished) background.thread.join();
}

// --- The sync ----------------------------------------------------------------------------------

void ORVHubController::setSyncInterval(const ORVHubSyncUser& user) {
  syncInterval_.store(user.mainUser && user.noOfDevices >= 2 ? kMultiDeviceSyncInterval
                                                             : kSyncInterval);
}

void ORVHubController::doubleSyncInterval() {
  std::int32_t interval = syncInterval_.load();
  if (interval <= 0) interval = kMultiDeviceSyncInterval;
  // Without a bound the doubling overflows into a negative interval, which
  // would make every check sync.
  syncInterval_.store(std::min<std::int64_t>(std::int64_t{interval} * 2, kMaxSyncInterval));
}

bool ORVHubController::checkifHubSyncIsPossible(bool force, bool manual) {
  auto policy = ORVHubSyncPolicyController::sharedInstance();
  if (!policy->hubEnabled()) return false;
  if (policy->syncMethod() == ORVHubSyncPolicyController::kSyncMethodManualOnly && !manual) {
    return false;
  }
  if (!(policy->canSync() || (force && policy->canImmediateSync()))) return false;
  return policy->netStatus() != ORVHubSyncPolicyController::kNetNotReachable;
}

void ORVHubController::withSyncLock(const std::function<void()>& work) {
  base::RecursiveLock lock(syncMutex_);
  work();
}

bool ORVHubController::syncCallWithExceptionHandling(bool force, bool onlyPush, bool manual,
                                                     bool backgroundSync) {
  if (!initialized_.load()) {
    if (!backgroundSync) return false;
    initBackgroundTask(true);
  }
  if (!checkifHubSyncIsPossible(force, manual)) return false;

  neighbours_->syncWillStart();
  bool result = false;
  try {
    bool synced = false;
    {
      base::RecursiveLock lock(syncMutex_);
      synced = syncWithHub(force, onlyPush, manual, backgroundSync);
    }
    if (synced) {
      base::LockGuard photoLock(photoMutex_);
      // A forced log-out in one photo step ends them: the fresh store has
      // nothing of this sync to send.
      const auto store = ORVHubPersistController::sharedInstance();
      const std::uint64_t generation = store->storeGeneration();
      const auto same = [&] { return store->storeGeneration() == generation; };
      bool uploaded = neighbours_->uploadImages();
      bool deleted = same() && neighbours_->deleteImages();
      bool changed = same() && neighbours_->changedImages();
      bool reported = same() && neighbours_->reportAbusePhotos();
      result = uploaded && deleted && changed && reported && same();
    }
  } catch (const std::exception& e) {
    base::logError(kLog) << "sync failed: " << e.what();
    result = false;
  } catch (...) {
    base::logError(kLog) << "sync failed with an unknown exception";
    result = false;
  }
  neighbours_->syncDidEnd();
  if (syncIsRunning_.load()) base::NotificationCenter::defaultCenter().post("syncFinished");
  syncIsRunning_.store(false);
  majorSyncIsRunning_.store(false);
  return result;
}

bool ORVHubController::syncWithHub(bool force, bool onlyPush, bool manual, bool backgroundSync) {
  // The sync waited for another one: the policy may say otherwise now.
  if (!checkifHubSyncIsPossible(force, manual)) return false;
  if (!steps_) {
    base::logError(kLog) << "no change-set steps are installed; nothing is synced";
    return false;
  }
  auto policy = ORVHubSyncPolicyController::sharedInstance();
  auto model = policy->model();
  std::int64_t lastOnline = model ? model->lastOnline().value_or(0) : 0;
  if (base::clock().now() - static_cast<double>(lastOnline) > kMajorSyncAge) {
    majorSyncIsRunning_.store(true);
  }

  storeAtStart_ = ORVHubPersistController::sharedInstance()->storeGeneration();
  bool result = false;
  if (model && model->id() && lastOnline != 0) {
    result = pushAndPullToHub(lastOnline, onlyPush, backgroundSync);
  } else {
    majorSyncIsRunning_.store(true);
    pushAndPullToHub(0, onlyPush, backgroundSync);
    // The second pass pushes on what the pull stored. Without a stored time
    // stamp it would be the same pull again (a reply refused for its size
    // would be downloaded twice), and after a forced log-out it would sync
    // the fresh store: the sync ends here instead.
    auto stored = policy->model();
    const std::int64_t pulled = stored ? stored->lastOnline().value_or(0) : 0;
    if (pulled != 0 && !storeReplaced()) {
      result = pushAndPullToHub(pulled, onlyPush, backgroundSync);
    }
  }

  if (result || !policy->hasChangedData()) {
    clearReminder();
  } else {
    leaveReminder();
  }
  return result;
}

void ORVHubController::clearReminder() {
  runOnMainQueueWithoutDeadlocking([] {
    auto& notifications = device::LocalNotifications::shared();
    auto& defaults = base::UserDefaults::standard();
    if (notifications.badgeNumber() == 1 && defaults.boolForKey(kReminderPendingKey)) {
      notifications.setBadgeNumber(0);
      defaults.setBool(kReminderPendingKey, false);
    }
    notifications.cancelAll();
  });
}

void ORVHubController::leaveReminder() {
  runOnMainQueueWithoutDeadlocking([] {
    auto& notifications = device::LocalNotifications::shared();
    notifications.cancelAll();
    device::ScheduledNotification reminder;
    reminder.fireDate = base::clock().now() + kReminderDelay;
    reminder.alertBody = ORVLocalization::localizedString(kReminderText);
    reminder.soundName = "default";
    reminder.userInfo = {{"task", "sync"}};
    if (notifications.badgeNumber() < 1) reminder.badgeNumber = 1;
    notifications.schedule(std::move(reminder));
    base::UserDefaults::standard().setBool(kReminderPendingKey, true);
  });
}

bool ORVHubController::storeReplaced() const {
  return ORVHubPersistController::sharedInstance()->storeGeneration() != storeAtStart_;
}

bool ORVHubController::pushAndPullToHub(std::int64_t since, bool onlyPush, bool backgroundSync) {
  base::NotificationCenter::defaultCenter().post("syncStart");
  syncIsRunning_.store(true);

  if (!neighbours_->updateActiveProfile()) {
    doubleSyncInterval();
    return false;
  }
  if (storeReplaced()) return false;
  if (since == 0) return fullPull(since);
  // After the profile named the user, and never before a full pull, which
  // would overwrite what was merged.
  neighbours_->mergeKeptChanges();
  return incrementalPass(since, onlyPush, backgroundSync);
}

bool ORVHubController::fullPull(std::int64_t since) {
  if (const auto token = ORVHubDeviceToken::stored()) neighbours_->uploadDevice(*token);

  if (storeReplaced()) return false;

  ORVHubResponse pulled = steps_->pull();
  neighbours_->handleResponse(pulled);
  if (storeReplaced()) return false;
  if (pulled.success()) neighbours_->setActiveUserHubId(pulled.whoAmI());

  // A forced log-out in any of these ends the sync: nothing of it goes into
  // the fresh store, which then pulls everything with its own first sync.
  neighbours_->recommendUsersOfMapFromHub();
  if (storeReplaced()) return false;
  neighbours_->getNotification(since);
  if (storeReplaced()) return false;
  neighbours_->updateFollowStat();
  if (storeReplaced()) return false;

  if (pulled.success()) {
    // A pull that skipped entries to ask for again stores the earliest time
    // stamp instead of its own: the next pass is an incremental one that
    // pushes this device's changes and asks for everything since, rather
    // than another pull that would keep the device from ever pushing.
    ORVHubSyncPolicyController::sharedInstance()->storeTimeStamp(
        pulled.incompleteApply() ? kAskAgainTimeStamp : pulled.lastOnline().value_or(0));
  }
  return pulled.success();
}

bool ORVHubController::incrementalPass(std::int64_t since, bool onlyPush, bool backgroundSync) {
  // After every request below: a forced log-out (the Hub refusing the
  // account or the session) replaced the store, and the pass ends there, so
  // that nothing of this sync, no mark, reply or time stamp, is written into
  // the fresh store.
  neighbours_->getNotification(since);
  if (storeReplaced()) return false;
  std::unique_ptr<ORVHubSyncPass> pass = steps_->beginPass();

  // Places, follows and lists made here first: the change set names them by
  // the Hub ids these pushes bring back.
  if (auto placesPushed = pass->pushNewPlaces(); placesPushed && !placesPushed->success()) {
    neighbours_->handleResponse(*placesPushed);
    return false;
  }
  if (storeReplaced()) return false;
  if (auto follows = pass->pushNewFollows()) {
    majorSyncIsRunning_.store(true);
    if (!follows->success()) {
      ORVHubResponse last = *follows;
      if (follows->errorCode() == 11 && neighbours_->getFollowingUserAndUpdateLocalDB()) {
        if (auto again = pass->pushNewFollows()) last = *again;
      }
      if (!last.success()) {
        neighbours_->handleResponse(last);
        return false;
      }
    }
  }
  if (storeReplaced()) return false;
  if (auto lists = pass->pushNewLists()) {
    majorSyncIsRunning_.store(true);
    if (!lists->success()) {
      // Handed on like the other pushes' failures: new lists wait at the
      // start of every pass, so a blocked or deleted account would otherwise
      // never be noticed.
      neighbours_->handleResponse(*lists);
      return false;
    }
  }
  if (storeReplaced()) return false;

  pass->loadChanges();
  ORVHubResponse changeSet = onlyPush ? pass->pushChangeSet() : pass->syncChangeSet(since);
  neighbours_->handleResponse(changeSet);
  if (storeReplaced()) return false;
  bool outcome = changeSet.success();

  bool usageUploaded = neighbours_->appUsage(backgroundSync);
  // A log-out here leaves the sent rows unmarked in the kept copy: merged
  // later, they are sent once more, which changes nothing on the Hub.
  if (storeReplaced()) return false;
  if (outcome) {
    pass->markChangeSetSent();
    if (usageUploaded) neighbours_->setUsageUserToUnchanged();
  }

  neighbours_->recommendUsersOfMapFromHub();
  if (storeReplaced()) return false;
  neighbours_->syncNotificationSettings();
  if (storeReplaced()) return false;
  neighbours_->updateFollowStat();
  if (storeReplaced()) return false;

  ORVHubResponse places = steps_->getMapObjects();
  neighbours_->handleResponse(places);
  if (storeReplaced()) return false;
  outcome = outcome && places.success();

  if (std::optional<bool> reported = neighbours_->reportAbuse()) {
    if (storeReplaced()) return false;
    if (outcome && *reported) {
      neighbours_->setAbusesToUnchanged();
    } else {
      outcome = false;
    }
  }

  if (storeReplaced()) return false;
  neighbours_->fetchPromotions();
  if (storeReplaced()) return false;
  neighbours_->pushReadMarks();
  if (storeReplaced()) return false;

  // Only a pass that asked for the Hub's changes moves the stored time
  // stamp: a push asks for none, so what other devices changed since the
  // last full sync is still to be pulled with it. An apply that skipped
  // entries to ask for again keeps it too.
  if (outcome && onlyPush) {
    ORVHubSyncPolicyController::sharedInstance()->checkIfChangedDataExist();
  } else if (outcome && !changeSet.incompleteApply()) {
    ORVHubSyncPolicyController::sharedInstance()->storeTimeStamp(
        changeSet.lastOnline().value_or(0));
  }
  return outcome;
}
