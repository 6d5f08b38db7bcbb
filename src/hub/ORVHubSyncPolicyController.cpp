/*
 * Answers whether a Hub sync may run, from the stored settings, the Wi-Fi state, the login mark
 * and the times in the controller model. The decisions build on one another: canSync adds the
 * interval and syncAllowed the manual-only method to syncAllowedForSettings. After a complete sync
 * storeTimeStamp updates the model, writes it and then renews the changed-data mark from the
 * database. Sync requests are passed on to the installed sync thread.
 */
#include "hub/ORVHubSyncPolicyController.h"

#include <cmath>

#include "hub/ORVHubControllerModel.h"
#include "hub/ORVHubPersistController.h"
#include "hub/ORVHubSyncThread.h"
#include "hub/ORVHubUnsyncedData.h"
#include "platform/base/Clock.h"
#include "platform/base/InstalledService.h"
#include "platform/base/Log.h"
#include "platform/base/Mutex.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "platform/base/UserDefaults.h"
#include "shell/ORVDeviceInformationSingleton.h"

namespace {

constexpr const char* kHubSyncPolicyControllerLog = "hub";

base::InstalledService<ORVHubSyncPolicyController>& sharedPolicy() {
  static base::InstalledService<ORVHubSyncPolicyController> instance;
  return instance;
}

// Kept apart from the policy instance, so the collaborators can be installed before the policy is
// created and stay installed when it is reset.
struct PolicyInstalled {
  base::InstalledService<ORVHubSyncThread> thread;
  base::InstalledService<ORVHubUnsyncedData> unsyncedData;
};

PolicyInstalled& policyInstalled() {
  static PolicyInstalled value;
  return value;
}

std::shared_ptr<ORVHubSyncThread> syncThread() {
  return policyInstalled().thread.get();
}

}  // namespace

std::shared_ptr<ORVHubSyncPolicyController> ORVHubSyncPolicyController::sharedInstance() {
  bool created = false;
  auto policy = sharedPolicy().getOrInstall([&created] {
    // Set only by the call whose factory ran, so the loading below happens once per instance.
    created = true;
    return std::shared_ptr<ORVHubSyncPolicyController>(new ORVHubSyncPolicyController());
  });
  // Outside the lock: loading enters the Hub queue, and code on the queue may
  // ask for the policy.
  if (created && policy->hubEnabled()) {
    ORVHubPersistController::sharedInstance()->refresh(*policy->model());
    policy->checkIfChangedDataExist();
  }
  return policy;
}

void ORVHubSyncPolicyController::resetSharedInstanceForTesting() {
  sharedPolicy().reset();
}

void ORVHubSyncPolicyController::forcedAsyncPushToHub() {
  if (const auto thread = syncThread()) thread->forcedAsyncPushToHub();
}

void ORVHubSyncPolicyController::forcePushToHub() {
  if (const auto thread = syncThread()) thread->forcePushToHub();
}

void ORVHubSyncPolicyController::manualAsyncWithHub() {
  if (const auto thread = syncThread()) thread->manualAsyncWithHub();
}

void ORVHubSyncPolicyController::setSyncThread(std::shared_ptr<ORVHubSyncThread> thread) {
  policyInstalled().thread.install(std::move(thread));
}

void ORVHubSyncPolicyController::setUnsyncedData(std::shared_ptr<ORVHubUnsyncedData> source) {
  policyInstalled().unsyncedData.install(std::move(source));
}

ORVHubSyncPolicyController::ORVHubSyncPolicyController()
    : model_(std::make_shared<ORVHubControllerModel>()) {}

// --- Settings -------------------------------------------------------------------------

bool ORVHubSyncPolicyController::hubEnabled() {
  auto& defaults = base::UserDefaults::standard();
  // Absence is tested apart from the stored value, because a key that was never stored means on.
  return !defaults.has(kHubSyncEnabledKey) || defaults.boolForKey(kHubSyncEnabledKey);
}

void ORVHubSyncPolicyController::setHubEnabled(bool enabled) {
  if (enabled == hubEnabled()) return;
  base::UserDefaults::standard().setBool(kHubSyncEnabledKey, enabled);
  if (enabled) {
    // The mark is renewed before the sync is asked for, so it already reflects records that waited
    // while the Hub was off.
    checkIfChangedDataExist();
    if (const auto thread = syncThread()) {
      thread->manualAsyncWithHub();
    } else {
      base::logWarning(kHubSyncPolicyControllerLog)
          << "no sync thread: the Hub switched on syncs later";
    }
  }
  base::RunLoop::main().post([] { base::NotificationCenter::defaultCenter().post("hubAct"); });
}

std::int32_t ORVHubSyncPolicyController::syncMethod() {
  auto& defaults = base::UserDefaults::standard();
  if (!defaults.has(kHubSyncMethodKey)) return kSyncMethodAlways;
  return static_cast<std::int32_t>(defaults.integerForKey(kHubSyncMethodKey));
}

void ORVHubSyncPolicyController::setSyncMethod(std::int32_t method) {
  base::UserDefaults::standard().setInteger(kHubSyncMethodKey, method);
}

void ORVHubSyncPolicyController::setHubSettingsEnabledHubSync(std::int32_t method, bool enabled) {
  setHubEnabled(enabled);
  setSyncMethod(method);
}

// --- Decisions --------------------------------------------------------------------------

bool ORVHubSyncPolicyController::syncAllowedForSettings() {
  const std::int32_t method = syncMethod();
  bool allowed = hubEnabled() && method != kSyncMethodNever;
  if (method == kSyncMethodWifiOnly) {
    // The && asks for Wi-Fi only when the Hub is on. The reachability is checked at this moment;
    // the held netStatus() is not used.
    allowed = allowed && ORVDeviceInformationSingleton::checkWiFiReachability();
  }
  return allowed && !authenticationProcessIsRunning();
}

bool ORVHubSyncPolicyController::syncAllowed() {
  if (syncMethod() == kSyncMethodManualOnly) return false;
  return syncAllowedForSettings();
}

bool ORVHubSyncPolicyController::canImmediateSync() {
  return syncAllowedForSettings();
}

bool ORVHubSyncPolicyController::canSync() {
  // A model without a stored time counts as 0, which makes the whole time since 1970 the elapsed
  // time and a first sync due. With an interval of 18000, an elapsed time of 18000 is not yet due,
  // 18001 is, and -5 is as well.
  const double elapsed = now() - static_cast<double>(model()->lastUpdated().value_or(0));
  const auto thread = syncThread();
  const double interval = thread ? thread->syncInterval() : kDefaultSyncInterval;
  const bool due = elapsed < 0 || elapsed > interval;
  return due && syncAllowedForSettings();
}

bool ORVHubSyncPolicyController::is3GOrWifiAvailable() const {
  const std::int32_t status = netStatus();
  return status == kNetWifi || status == kNetCellular;
}

double ORVHubSyncPolicyController::now() {
  return base::clock().now();
}

// --- The time stamp -----------------------------------------------------------------

void ORVHubSyncPolicyController::storeTimeStamp(std::int64_t serverTimeStamp) {
  if (authenticationProcessIsRunning()) return;
  // The shared pointer keeps this record alive if setModel() swaps in another one meanwhile; the
  // times then go to the record taken here.
  const auto current = model();
  current->setLastOnline(serverTimeStamp);
  current->setLastUpdated(static_cast<std::int64_t>(std::floor(now())));
  ORVHubPersistController::sharedInstance()->persistDataComesFromHub(*current, true);
  checkIfChangedDataExist();
}

void ORVHubSyncPolicyController::resetTimeStamp() {
  const auto current = model();
  // Since lastUpdated is left alone, a reset does not by itself make canSync() find a periodic
  // sync due.
  current->setLastOnline(0);
  ORVHubPersistController::sharedInstance()->persistDataComesFromHub(*current, true);
}

void ORVHubSyncPolicyController::checkIfChangedDataExist() {
  const auto source = policyInstalled().unsyncedData.get();
  if (!source) return;
  setHasChangedData(source->unsyncedData());
}

// The lock covers the pointer, not the fields of the record it leads to.
std::shared_ptr<ORVHubControllerModel> ORVHubSyncPolicyController::model() const {
  base::LockGuard lock(modelMutex_);
  return model_;
}

void ORVHubSyncPolicyController::setModel(std::shared_ptr<ORVHubControllerModel> model) {
  // Null is refused so that model() always returns a record; the callers here use it without a
  // check.
  if (!model) return;
  base::LockGuard lock(modelMutex_);
  model_ = std::move(model);
}
