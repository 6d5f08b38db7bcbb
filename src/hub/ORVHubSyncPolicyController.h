#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "places/ORVHubSyncPolicy.h"
#include "platform/base/Mutex.h"

class ORVHubControllerModel;
class ORVHubSyncThread;
class ORVHubUnsyncedData;

// Decides whether the Hub may be used and whether a sync may run now. It
// holds the user's two Hub settings (the user defaults "hubSyncEnabled",
// absent: on, and "hubSyncMethod", absent: 1), the network state, the
// login-running mark, the changed-data mark, and the controller record with
// the server time stamp of the last complete sync and the local time it was
// stored. The sync thread asks it before every sync; screens ask it before
// Hub actions.
//
// The changed-data mark is set by every record change and place cache write
// and by storeTimeStamp; it is cleared only when checkIfChangedDataExist
// finds nothing (and when the user's data is cleared).
//
// Collaborators installed by later parts of the Hub: the sync thread (its
// interval, 18000 s while none is installed; manual syncs) and the facade's
// unsynced-data check (without it the changed-data mark is left as it is).
//
// Threads: any thread; the marks are atomic, the model is read under a lock.
class ORVHubSyncPolicyController final : public ORVHubSyncPolicy {
 public:
  static constexpr const char* kHubSyncEnabledKey = "hubSyncEnabled";
  static constexpr const char* kHubSyncMethodKey = "hubSyncMethod";
  // Sync methods: 0 never, 1 always, 16 only on Wi-Fi, 256 manual only.
  static constexpr std::int32_t kSyncMethodNever = 0;
  static constexpr std::int32_t kSyncMethodAlways = 1;
  static constexpr std::int32_t kSyncMethodWifiOnly = 16;
  static constexpr std::int32_t kSyncMethodManualOnly = 256;
  // Network states (netStatus): not reachable, by Wi-Fi, by cellular.
  static constexpr std::int32_t kNetNotReachable = 0;
  static constexpr std::int32_t kNetWifi = 1;
  static constexpr std::int32_t kNetCellular = 2;
  // The sync interval while no sync thread is installed.
  static constexpr std::int32_t kDefaultSyncInterval = 18000;

  // The one instance, created on first use: when the Hub is enabled its
  // model is loaded and the changed-data mark set from the database. Any
  // thread (also inside the Hub database queue).
  static std::shared_ptr<ORVHubSyncPolicyController> sharedInstance();
  static void resetSharedInstanceForTesting();

  static void setSyncThread(std::shared_ptr<ORVHubSyncThread> thread);
  // Asks the installed sync thread for a forced push (nothing without one).
  static void forcedAsyncPushToHub();
  // Runs a push-only sync of the installed thread now (nothing without one).
  static void forcePushToHub();
  // Asks the installed sync thread for a manual sync (nothing without one).
  static void manualAsyncWithHub();
  static void setUnsyncedData(std::shared_ptr<ORVHubUnsyncedData> source);

  // --- Settings -----------------------------------------------------------------

  // The setting "hubSyncEnabled"; true when it was never stored.
  bool hubEnabled() override;
  // Only when the value changes: stores it; switching on sets the
  // changed-data mark from the database and asks the sync thread for a
  // manual sync; then "hubAct" (no sender) is posted on the main run loop.
  void setHubEnabled(bool enabled);
  // The setting "hubSyncMethod"; 1 when it was never stored.
  std::int32_t syncMethod();
  void setSyncMethod(std::int32_t method);
  // setHubEnabled(enabled), then setSyncMethod(method).
  void setHubSettingsEnabledHubSync(std::int32_t method, bool enabled);

  // --- Decisions ----------------------------------------------------------------

  // The Hub is enabled, the method is not 0, with method 16 Wi-Fi is
  // reachable now, and no login runs.
  bool syncAllowedForSettings();
  // False with method 256, else syncAllowedForSettings(). Screens ask it.
  bool syncAllowed();
  // syncAllowedForSettings(): a manual or forced sync ignores the interval.
  bool canImmediateSync();
  // A periodic sync is due (the time since the stored local time of the last
  // sync exceeds the sync thread's interval, or is negative: the clock went
  // back) and syncAllowedForSettings().
  bool canSync();
  // netStatus is 1 or 2.
  bool is3GOrWifiAvailable() const;
  // The process clock's seconds since 1970.
  static double now();

  // --- The time stamp -------------------------------------------------------------

  // Unless a login runs: the model takes `serverTimeStamp` as lastOnline and
  // now as lastUpdated, is written (as data from the Hub), and the
  // changed-data mark is set from the database. Not on the Hub queue.
  void storeTimeStamp(std::int64_t serverTimeStamp);
  // lastOnline 0, written; lastUpdated stays. Not on the Hub queue.
  void resetTimeStamp();
  // Sets the changed-data mark to the facade's answer. Not on the Hub queue.
  void checkIfChangedDataExist();

  // --- State ----------------------------------------------------------------------

  bool hasChangedData() const { return hasChangedData_.load(); }
  void setHasChangedData(bool changed) override { hasChangedData_.store(changed); }
  bool authenticationProcessIsRunning() const { return authenticationProcessIsRunning_.load(); }
  void setAuthenticationProcessIsRunning(bool running) {
    authenticationProcessIsRunning_.store(running);
  }
  std::int32_t netStatus() const { return netStatus_.load(); }
  void setNetStatus(std::int32_t status) { netStatus_.store(status); }
  std::shared_ptr<ORVHubControllerModel> model() const;
  void setModel(std::shared_ptr<ORVHubControllerModel> model);

 private:
  ORVHubSyncPolicyController();

  std::atomic<bool> hasChangedData_{false};
  std::atomic<bool> authenticationProcessIsRunning_{false};
  std::atomic<std::int32_t> netStatus_{kNetNotReachable};
  mutable base::Mutex modelMutex_;
  std::shared_ptr<ORVHubControllerModel> model_ ORV_GUARDED_BY(modelMutex_);
};
