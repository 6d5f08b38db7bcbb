#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "catalogue/controller/ORVDownloadHubSync.h"
#include "hub/ORVHubSyncThread.h"
#include "places/ORVHubSyncRequests.h"
#include "platform/base/Mutex.h"
#include "platform/base/RunLoop.h"

class ORVHubChangeSetSteps;
class ORVHubSyncNeighbours;
struct ORVHubSyncUser;

// The Hub sync thread and the one entry point for starting a sync. Its
// thread "orvane hub controller thread" checks 4 s after start and then
// every 90 s whether a periodic sync is due; manual syncs, forced pushes and
// syncs on becoming active run on background threads the controller owns
// and joins; a background fetch runs on the caller's thread. Syncs exclude
// each other; a waiting sync checks the policy again once it gets its turn.
//
// A sync: the profile, then either the full pull of an account's first sync
// (no stored server time stamp) or an incremental pass: new places, new
// follows and new lists pushed first, then the change set, the usage upload,
// the marks of what was sent, the follow-up queries, the places of the
// downloaded maps, abuse reports, promotions and read marks, and the server
// time stamp stored when everything went through (never by a push-only
// pass, which pulls nothing: the next full sync asks for everything since
// the last one). Before an incremental pass, what a forced log-out kept aside
// for the same Hub user is merged into the store, so that the pass pushes it;
// a blocked or deleted account logs out at most once per sync. After a
// successful sync the photo steps run under their own lock. A failed sync
// with unsent changes leaves a reminder 14 days ahead with badge 1; the next
// successful sync removes it.
//
// The delayed triggers (manual: 0.3 s, forced push: 1.0 s) belong to the run
// loop of the calling thread (the main run loop when the thread has none)
// and cancel each other there, so a burst of changes ends in one push.
//
// Threads: any thread; "syncStart" and "syncFinished" are posted on the
// thread that runs the sync, the badge and local notifications change on the
// main thread.
class ORVHubController final : public ORVHubSyncThread,
                               public ORVHubSyncRequests,
                               public ORVDownloadHubSync,
                               public std::enable_shared_from_this<ORVHubController> {
 public:
  static constexpr const char* kThreadName = "orvane hub controller thread";
  static constexpr double kFirstCheckDelay = 4.0;
  static constexpr double kCheckInterval = 90.0;
  static constexpr double kManualSyncDelay = 0.3;
  static constexpr double kForcedPushDelay = 1.0;
  // Sync intervals: the usual one, the one of the device's own user on two
  // or more devices, and the bound of the doubling after profile failures.
  static constexpr std::int32_t kSyncInterval = 18000;
  static constexpr std::int32_t kMultiDeviceSyncInterval = 90;
  static constexpr std::int32_t kMaxSyncInterval = 86400;
  // Since the last stored sync: a longer gap makes the sync a major one.
  static constexpr double kMajorSyncAge = 604800;
  static constexpr double kReminderDelay = 1209600;
  // The time stamp stored after a pull that left entries to ask for again.
  static constexpr std::int64_t kAskAgainTimeStamp = 1;
  static constexpr const char* kReminderText =
      "There are unsynced changes in your profile! Sync them now?";
  // User default: a reminder is pending.
  static constexpr const char* kReminderPendingKey = "sync";
  static constexpr std::int64_t kNotificationTypeNoFollowStat = 7;

  ORVHubController(std::shared_ptr<ORVHubChangeSetSteps> steps,
                   std::shared_ptr<ORVHubSyncNeighbours> neighbours);
  // Stops the thread and joins the background syncs.
  ~ORVHubController() override;
  ORVHubController(const ORVHubController&) = delete;
  ORVHubController& operator=(const ORVHubController&) = delete;

  // The process's controller (null until one is installed).
  static std::shared_ptr<ORVHubController> sharedInstance();
  // Installs `controller` as the process's controller, the policy's sync
  // thread, the places model's push requests and the download controller's
  // Hub sync; null removes it from all four.
  static void setSharedInstance(std::shared_ptr<ORVHubController> controller);
  // Installs `controller` as the process's controller and the policy's sync
  // thread only, for a program that gives the places model and the download
  // controller a link of its own.
  static void setSharedSyncThread(std::shared_ptr<ORVHubController> controller);

  // Starts the sync thread; does nothing when it runs.
  void start();
  // Ends the sync thread and joins the background syncs (on the main thread
  // it serves the main run loop meanwhile). Pending delayed triggers do
  // nothing afterwards.
  void stop();

  // --- Triggers --------------------------------------------------------------------------

  // A periodic check (the thread's, every 90 s).
  void repeatSyncTask();
  // The one-time start work; without `background` a forced sync follows.
  void initBackgroundTask(bool background);
  // syncWithHub on a background thread (the application becoming active).
  void asyncWithHub();
  bool syncWithHub();
  // After 0.3 s on the calling thread's run loop: a manual sync on a
  // background thread. Cancels the controller's pending delayed triggers.
  void manualAsyncWithHub() override;
  void manualAsyncWithHubBackground();
  void manualAsyncWithHubImmediate() override;
  bool manualSyncWithHub();
  // After 1.0 s on the calling thread's run loop: a push on a background
  // thread. Cancels the controller's pending delayed triggers.
  void forcedAsyncPushToHub() override;
  void forcePushToHubBackground();
  bool forcePushToHub() override;
  // The platform's background fetch; the outcome.
  bool pushToIOSBackgroundSync();
  // A received push notification of `type`.
  bool syncNotification(std::int64_t type);
  bool syncSingleNotification(std::int64_t notificationId);

  // The sync policy's answer for screens (the download controller asks it).
  bool syncAllowed() override;

  // --- The sync -----------------------------------------------------------------------------

  bool syncCallWithExceptionHandling(bool force, bool onlyPush, bool manual, bool backgroundSync);

  // Runs `work` on the calling thread while holding the lock a whole sync
  // holds: it waits for a running sync to end, and syncs that start
  // meanwhile wait until it returns. The account's log-in and submissions
  // run under it so they never overlap a sync. The lock is recursive, so a
  // sync that `work` runs on this thread goes on; one it starts elsewhere
  // waits. Call it on a worker, never on the main thread, and never wait in
  // `work` for the main run loop (a sync that holds the lock may be waiting
  // for it).
  void withSyncLock(const std::function<void()>& work);
  bool checkifHubSyncIsPossible(bool force, bool manual);

  // --- State ---------------------------------------------------------------------------------

  std::int32_t syncInterval() override { return syncInterval_.load(); }
  // 90 s for the device's own user on two or more devices, else 18000 s.
  void setSyncInterval(const ORVHubSyncUser& user);
  bool syncIsRunning() const { return syncIsRunning_.load(); }
  bool majorSyncIsRunning() const { return majorSyncIsRunning_.load(); }
  bool initialized() const { return initialized_.load(); }

 private:
  void threadMain();
  bool syncWithHub(bool force, bool onlyPush, bool manual, bool backgroundSync);
  bool pushAndPullToHub(std::int64_t since, bool onlyPush, bool backgroundSync);
  bool fullPull(std::int64_t since);
  // A forced log-out replaced the store since the running sync began.
  bool storeReplaced() const;
  bool incrementalPass(std::int64_t since, bool onlyPush, bool backgroundSync);
  void doubleSyncInterval();
  void clearReminder();
  void leaveReminder();
  // Runs `work` on a new background thread that stop() joins.
  void startBackground(std::function<void()> work);
  // Schedules `work` on the calling thread's run loop after `delay`, in place
  // of the controller's pending delayed triggers there.
  void performDelayed(double delay, std::function<void(ORVHubController&)> work);
  void joinFinishedThreads();

  const std::shared_ptr<ORVHubChangeSetSteps> steps_;
  const std::shared_ptr<ORVHubSyncNeighbours> neighbours_;
  const std::string triggerKey_;
  base::RunLoopThread thread_;

  std::atomic<bool> syncIsRunning_{false};
  std::atomic<bool> majorSyncIsRunning_{false};
  std::atomic<bool> initialized_{false};
  std::atomic<bool> stopped_{false};
  std::atomic<std::int32_t> syncInterval_{0};
  // The process clock's time of the first periodic check (4 s after start()).
  std::atomic<double> firstCheckAt_{0};

  // Held for a whole sync; a sync re-enters it for its own steps.
  base::RecursiveMutex syncMutex_;
  // The store's generation when the running sync began (see storeReplaced).
  std::atomic<std::uint64_t> storeAtStart_{0};
  // Held around the photo steps, after syncMutex_ is released.
  base::Mutex photoMutex_;

  struct Background {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };
  base::Mutex threadsMutex_;
  std::vector<Background> threads_ ORV_GUARDED_BY(threadsMutex_);
};
