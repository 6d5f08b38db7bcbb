// The sync thread and its triggers: when a periodic check syncs, the
// delayed triggers, the first sync of an account, the order of an
// incremental pass and what a failure leaves (the reminder, the interval,
// the stored time stamp). The change-set steps and the neighbouring modules
// are recording fakes.
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <pthread.h>

#include "hub/HubTestSupport.h"
#include "hub/ORVHubControllerModel.h"
#include "hub/ORVHubDeviceToken.h"
#include "hub/ORVHubResponse.h"
#include "hub/ORVHubSyncPolicyController.h"
#include "hub/sync/ORVHubChangeSetSteps.h"
#include "hub/sync/ORVHubController.h"
#include "hub/sync/ORVHubSyncNeighbours.h"
#include "platform/base/Clock.h"
#include "platform/base/Mutex.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "platform/base/UserDefaults.h"
#include "platform/device/LocalNotifications.h"

namespace {

using Policy = ORVHubSyncPolicyController;

// An omitted time stamp or code is set as nullopt, so the response carries none instead of a zero.
// For example, reply(false, std::nullopt, 11) is a refusal with code 11 and no time stamp.
ORVHubResponse reply(bool success, std::optional<std::int64_t> timestamp = std::nullopt,
                     std::optional<std::int64_t> code = std::nullopt) {
  ORVHubResponse response;
  response.setSuccess(success);
  response.setLastOnline(timestamp);
  response.setErrorCode(code);
  return response;
}

// Names the calling thread, so it has to be called on the thread that is being checked. The buffer
// is larger than the 16 bytes Linux needs for a name with its terminator.
std::string threadName() {
  char name[32] = {};
  pthread_getname_np(pthread_self(), name, sizeof name);
  return name;
}

// What the steps were asked, in order, from any thread.
class Calls {
 public:
  void add(std::string call) {
    base::LockGuard lock(mutex_);
    calls_.push_back(std::move(call));
  }
  // Empties the log as it returns it, so a later count or take sees only newer calls. The swap
  // happens under the lock, so an entry added from another thread lands either in the returned
  // list or in the next one.
  std::vector<std::string> take() {
    base::LockGuard lock(mutex_);
    return std::exchange(calls_, {});
  }
  // Matches whole entries and leaves the log as it is: counting "push" does not include "push new
  // places".
  int count(const std::string& call) {
    base::LockGuard lock(mutex_);
    return static_cast<int>(std::count(calls_.begin(), calls_.end(), call));
  }

 private:
  base::Mutex mutex_;
  std::vector<std::string> calls_ ORV_GUARDED_BY(mutex_);
};

// The switches that decide how the fakes answer. They are atomic because a test may change them
// while a sync on another thread reads them. The defaults describe a pass in which each step
// succeeds and there are no new places, follows or abuse reports to send.
struct Answers {
  std::atomic<bool> profile{true};
  std::atomic<bool> pull{true};
  // Differs from changeSetStamp so that a test can tell the two apart: after a pull the pass asks
  // "sync 5000", and after the change set 6000 is stored.
  std::atomic<std::int64_t> pullStamp{5000};
  std::atomic<bool> newPlaces{false};
  std::atomic<bool> newPlacesAccepted{true};
  std::atomic<bool> newFollows{false};
  std::atomic<int> followsCode{0};  // 0: accepted
  std::atomic<bool> changeSet{true};
  std::atomic<std::int64_t> changeSetStamp{6000};
  std::atomic<bool> places{true};
  std::atomic<int> abuse{-1};  // -1 none, 0 refused, 1 sent
  // The pull's or the change set's apply skipped entries to ask for again.
  std::atomic<bool> pullIncomplete{false};
  std::atomic<bool> changeSetIncomplete{false};
};

// Records the steps of one pass. It holds references to the fixture's log and answers, so it must
// not outlive the fixture.
class FakePass : public ORVHubSyncPass {
 public:
  FakePass(Calls& calls, Answers& answers) : calls_(calls), answers_(answers) {}
  std::optional<ORVHubResponse> pushNewPlaces() override {
    // Nothing to send is nullopt and leaves no log entry, which is different from a push that was
    // made and refused.
    if (!answers_.newPlaces) return std::nullopt;
    calls_.add("push new places");
    return reply(answers_.newPlacesAccepted);
  }
  std::optional<ORVHubResponse> pushNewFollows() override {
    if (!answers_.newFollows) return std::nullopt;
    calls_.add("push new follows");
    // Reading the code also clears it, so a refusal happens once. With 11 set, the first push
    // fails with code 11 and the repeated push is accepted.
    const int code = answers_.followsCode.exchange(0);
    return code == 0 ? reply(true) : reply(false, std::nullopt, code);
  }
  std::optional<ORVHubResponse> pushNewLists() override { return std::nullopt; }
  void loadChanges() override { calls_.add("load"); }
  // Shares its answer with syncChangeSet but logs a different entry, so tests can tell a push-only
  // pass from one that also asks for changes.
  ORVHubResponse pushChangeSet() override {
    calls_.add("push");
    return reply(answers_.changeSet, answers_.changeSetStamp.load());
  }
  ORVHubResponse syncChangeSet(std::int64_t since) override {
    // The time stamp asked from is part of the entry, so tests can check which stored value the
    // controller used, such as "sync 1000".
    calls_.add("sync " + std::to_string(since));
    ORVHubResponse response = reply(answers_.changeSet, answers_.changeSetStamp.load());
    response.setIncompleteApply(answers_.changeSetIncomplete.load());
    return response;
  }
  void markChangeSetSent() override { calls_.add("mark"); }

 private:
  Calls& calls_;
  Answers& answers_;
};

class FakeSteps : public ORVHubChangeSetSteps {
 public:
  FakeSteps(Calls& calls, Answers& answers) : calls_(calls), answers_(answers) {}
  ORVHubResponse pull() override {
    calls_.add("pull");
    ORVHubResponse response = reply(answers_.pull, answers_.pullStamp.load());
    // The id should travel from this response to setActiveUserHubId, where it shows up as "hub id
    // 77".
    response.setWhoAmI(77);
    response.setIncompleteApply(answers_.pullIncomplete.load());
    return response;
  }
  std::unique_ptr<ORVHubSyncPass> beginPass() override {
    // Taken here because beginPass runs on the thread that does the pass. It is a plain string, so
    // a test reads it only after the pass has finished.
    threadOfLastPass = threadName();
    return std::make_unique<FakePass>(calls_, answers_);
  }
  ORVHubResponse getMapObjects() override {
    calls_.add("places");
    return reply(answers_.places);
  }
  std::string threadOfLastPass;

 private:
  Calls& calls_;
  Answers& answers_;
};

class FakeNeighbours : public ORVHubSyncNeighbours {
 public:
  FakeNeighbours(Calls& calls, Answers& answers) : calls_(calls), answers_(answers) {}
  void legacyImport(bool background) override {
    calls_.add(background ? "import in background" : "import");
  }
  // Returns a copy of the public field, which tests fill in before they start a controller thread.
  ORVHubSyncUser activeUser() override { return user; }
  bool updateActiveProfile() override {
    calls_.add("profile");
    return answers_.profile;
  }
  void setActiveUserHubId(std::optional<std::int64_t> id) override {
    // A missing id is logged as "hub id 0".
    calls_.add("hub id " + std::to_string(id.value_or(0)));
  }
  void uploadDevice(const std::string& token) override { calls_.add("device " + token); }
  bool getFollowingUserAndUpdateLocalDB() override {
    calls_.add("reload follows");
    return true;
  }
  bool appUsage(bool background) override {
    calls_.add(background ? "usage in background" : "usage");
    return true;
  }
  void setUsageUserToUnchanged() override { calls_.add("usage sent"); }
  std::optional<bool> reportAbuse() override {
    // Maps the three settings: -1 gives nullopt with no entry, 0 logs "abuse" and returns false, 1
    // logs it and returns true.
    if (answers_.abuse < 0) return std::nullopt;
    calls_.add("abuse");
    return answers_.abuse == 1;
  }
  void setAbusesToUnchanged() override { calls_.add("abuse sent"); }
  bool uploadImages() override {
    calls_.add("photos");
    return true;
  }
  ORVHubSyncUser user;

 private:
  Calls& calls_;
  Answers& answers_;
};

// Runs a real controller on recording fakes and a virtual clock. Time moves only when a test
// advances it, while threads still run in real time, so tests advance the clock and then wait for
// a condition.
class HubSyncThreadTest : public hubtest::HubTest {
 protected:
  void SetUp() override {
    HubTest::SetUp();
    // The notification store is shared by the whole process, so it is cleared before and after
    // each test to keep a reminder from leaking into the next one.
    device::LocalNotifications::shared().reset();
    controller_ = std::make_shared<ORVHubController>(steps_, neighbours_);
    ORVHubController::setSharedInstance(controller_);
    policy()->setNetStatus(Policy::kNetWifi);
    auto& center = base::NotificationCenter::defaultCenter();
    starts_ = center.addObserver("syncStart", nullptr,
                                 [this](const base::Notification&) { ++startCount_; });
    finishes_ = center.addObserver("syncFinished", nullptr,
                                   [this](const base::Notification&) { ++finishCount_; });
  }
  void TearDown() override {
    // The controller is stopped before the observers go, since their callbacks write to counters
    // of this fixture.
    controller_->stop();
    ORVHubController::setSharedInstance(nullptr);
    controller_.reset();
    starts_.reset();
    finishes_.reset();
    device::LocalNotifications::shared().reset();
    HubTest::TearDown();
  }
  static std::shared_ptr<Policy> policy() { return Policy::sharedInstance(); }
  // An account that synced before: the server time stamp 1000, stored now.
  void storeEarlierSync() {
    policy()->storeTimeStamp(1000);
    // Drops whatever was logged so far, so the counts in a test start from this point.
    calls_.take();
  }
  // The start work done without its sync.
  void initialize() {
    // Without this work a manual sync or a forced push returns false, as the test of the state
    // before the first check shows.
    controller_->initBackgroundTask(true);
    calls_.take();
  }
  // Waits (real time) for the main loop's and the background threads' work.
  bool waitFor(const std::function<bool()>& condition) {
    // Returns false if the condition is still unmet after 20 seconds, so callers wrap it in an
    // assertion and a stuck sync fails the test instead of hanging it.
    return base::RunLoop::main().runUntil(condition, 20.0);
  }

  // Declared before the override that refers to it, so it is built first and destroyed last. The
  // log and the answers precede the fakes for the same reason.
  base::VirtualClock clock_;
  base::ScopedClockOverride clockOverride_{clock_};
  Calls calls_;
  Answers answers_;
  std::shared_ptr<FakeSteps> steps_ = std::make_shared<FakeSteps>(calls_, answers_);
  std::shared_ptr<FakeNeighbours> neighbours_ = std::make_shared<FakeNeighbours>(calls_, answers_);
  std::shared_ptr<ORVHubController> controller_;
  base::ObserverToken starts_;
  base::ObserverToken finishes_;
  std::atomic<int> startCount_{0};
  std::atomic<int> finishCount_{0};
};

TEST_F(HubSyncThreadTest, APeriodicCheckSyncsOnlyOnceTheIntervalHasPassed) {
  struct Case {
    double sinceLastSync;
    bool syncs;
  };
  // The interval must be exceeded, not just reached: 18060 s syncs, exactly 18000 s does not, and
  // neither does 14400 s.
  const Case cases[] = {{5 * 3600 + 60, true}, {5 * 3600, false}, {4 * 3600, false}};
  initialize();
  controller_->setSyncInterval(ORVHubSyncUser{});
  for (const Case& c : cases) {
    // Stores the time stamp afresh for each case, because the first case syncs and would otherwise
    // leave 6000 and its own sync time behind.
    storeEarlierSync();
    clock_.advance(c.sinceLastSync);
    EXPECT_EQ(controller_->syncWithHub(), c.syncs) << c.sinceLastSync;
    EXPECT_EQ(calls_.count("sync 1000"), c.syncs ? 1 : 0) << c.sinceLastSync;
  }
}

TEST_F(HubSyncThreadTest, TheOwnUserOnTwoDevicesSyncsAtEverySecondCheck) {
  neighbours_->user.mainUser = true;
  neighbours_->user.noOfDevices = 2;
  controller_->setSyncInterval(neighbours_->user);
  EXPECT_EQ(controller_->syncInterval(), 90);
  initialize();
  storeEarlierSync();
  std::vector<bool> synced;
  for (int check = 0; check < 4; ++check) {
    // After the first step 90 s have passed, which does not exceed the interval of 90. After the
    // second it is 180 s, so that check syncs and the count starts again, giving no, yes, no, yes.
    clock_.advance(90);
    // The two checks that sync, 1 and 3, receive the time stamps 2001 and 2003.
    answers_.changeSetStamp = 2000 + check;
    synced.push_back(controller_->syncWithHub());
  }
  EXPECT_EQ(synced, (std::vector<bool>{false, true, false, true}));

  neighbours_->user.noOfDevices = 1;
  controller_->setSyncInterval(neighbours_->user);
  EXPECT_EQ(controller_->syncInterval(), 18000);
}

TEST_F(HubSyncThreadTest, TheThreadChecksFourSecondsAfterStartAndThenEveryNinetySeconds) {
  storeEarlierSync();
  controller_->start();
  hubtest::HubTest::advance(clock_, 3.9);
  // A real pause that gives the sync thread the chance to run too early; without it the next check
  // could pass merely because the thread had not woken yet.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(calls_.count("import"), 0);
  // Brings the total to 4.1 s, just past the first check.
  clock_.advance(0.2);
  // The first check: the import, then a forced sync.
  ASSERT_TRUE(waitFor([&] { return finishCount_ == 1; }));
  // Linux keeps only 15 characters of a thread name, so the expected name is cut to the same
  // length.
  EXPECT_EQ(steps_->threadOfLastPass, std::string(ORVHubController::kThreadName).substr(0, 15));
  EXPECT_TRUE(controller_->initialized());
  auto first = calls_.take();
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(first.front(), "import");
  // This sync happens although the last one was stored only about four seconds before, so the
  // first check does not wait for the interval.
  EXPECT_EQ(std::count(first.begin(), first.end(), "sync 1000"), 1);

  // The interval is 18000 s: the checks every 90 s sync once it has passed.
  clock_.advance(18000 - 90);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(calls_.count("sync 6000"), 0);
  clock_.advance(180);
  ASSERT_TRUE(waitFor([&] { return finishCount_ == 2; }));
  EXPECT_EQ(calls_.count("sync 6000"), 1);
}

TEST_F(HubSyncThreadTest, ThreeChangesHalfASecondApartGiveOnePushASecondAfterTheLast) {
  initialize();
  storeEarlierSync();
  for (int change = 0; change < 3; ++change) {
    // Requests fall at 0, 0.5 and 1.0 s, each one replacing the delay before it, so the push is
    // due at 2.0 s. The clock stands at 1.9 s for the check that nothing started and at 2.1 s for
    // the push.
    controller_->forcedAsyncPushToHub();
    hubtest::HubTest::advance(clock_, 0.5);
  }
  hubtest::HubTest::advance(clock_, 0.4);
  EXPECT_EQ(startCount_, 0);
  hubtest::HubTest::advance(clock_, 0.2);
  ASSERT_TRUE(waitFor([&] { return finishCount_ == 1; }));
  controller_->stop();
  EXPECT_EQ(calls_.count("push"), 1);
  // A push-only pass sends the change set without asking for changes since the stored time stamp.
  EXPECT_EQ(calls_.count("sync 1000"), 0);
  EXPECT_EQ(startCount_, 1);
}

TEST_F(HubSyncThreadTest, AManualRequestAndAPendingPushCancelEachOther) {
  initialize();
  storeEarlierSync();
  controller_->forcedAsyncPushToHub();
  controller_->manualAsyncWithHub();
  // Longer than the push's delay of one second, so a push that was still pending would have shown
  // up in the log.
  hubtest::HubTest::advance(clock_, 2.0);
  ASSERT_TRUE(waitFor([&] { return finishCount_ == 1; }));
  controller_->stop();
  EXPECT_EQ(calls_.count("push"), 0);
  EXPECT_EQ(calls_.count("sync 1000"), 1);
}

TEST_F(HubSyncThreadTest, ManualOnlyNeverSyncsPeriodicallyButTakesManualSyncs) {
  policy()->setSyncMethod(Policy::kSyncMethodManualOnly);
  initialize();
  storeEarlierSync();
  clock_.advance(100000);
  // The periodic check itself, called directly; even a very long time since the last sync must not
  // make it start one.
  controller_->repeatSyncTask();
  EXPECT_FALSE(controller_->forcePushToHub());
  EXPECT_EQ(startCount_, 0);
  EXPECT_TRUE(controller_->manualSyncWithHub());
  EXPECT_EQ(calls_.count("sync 1000"), 1);
}

TEST_F(HubSyncThreadTest, AFirstSyncPullsEverythingThenRunsAPassWithTheStoredTimeStamp) {
  initialize();
  // With a token stored the first sync uploads the device, hence "device tok" below. The next test
  // stores none and expects no such entry.
  ASSERT_TRUE(ORVHubDeviceToken::store("tok"));
  ASSERT_TRUE(controller_->manualSyncWithHub());
  // A first sync announces a start twice but a finish once, so code that waits for the end has to
  // count finishes.
  EXPECT_EQ(startCount_, 2);
  EXPECT_EQ(finishCount_, 1);
  // The pull's stamp 5000 is what the following pass asks from, and the second "profile" entry
  // marks the beginning of that pass. Its change set then returns 6000, the value stored at the
  // end.
  const std::vector<std::string> expected = {"profile", "device tok", "pull",      "hub id 77",
                                             "profile", "load",       "sync 5000", "usage",
                                             "mark",    "usage sent", "places",    "photos"};
  EXPECT_EQ(calls_.take(), expected);
  EXPECT_EQ(policy()->model()->lastOnline(), 6000);
  EXPECT_FALSE(controller_->syncIsRunning());
  EXPECT_FALSE(controller_->majorSyncIsRunning());
}

TEST_F(HubSyncThreadTest, AnApplyThatSkippedEntriesStoresNoTimeStamp) {
  initialize();
  // A first sync whose pull skipped entries: the pull's time stamp is not
  // stored; the pass that follows pushes and asks for everything since the
  // earliest time stamp, so the device is never stuck in pulls.
  answers_.pullIncomplete = true;
  ASSERT_TRUE(controller_->manualSyncWithHub());
  const std::vector<std::string> expected = {"profile",    "pull",   "hub id 77", "profile",
                                             "load",       "sync 1", "usage",     "mark",
                                             "usage sent", "places", "photos"};
  EXPECT_EQ(calls_.take(), expected);
  EXPECT_EQ(policy()->model()->lastOnline(), 6000) << "the pass since 1 stored its time stamp";

  answers_.pullIncomplete = false;
  storeEarlierSync();
  answers_.changeSetIncomplete = true;
  // Skipped entries do not make the sync fail: it returns true and only the stored time stamp
  // stays behind.
  ASSERT_TRUE(controller_->manualSyncWithHub());
  EXPECT_EQ(calls_.count("sync 1000"), 1);
  EXPECT_EQ(policy()->model()->lastOnline(), 1000) << "the next sync asks since 1000 again";
}

TEST_F(HubSyncThreadTest, EachFailureOfAPassKeepsTheRecordsAndTheTimeStamp) {
  // One way for a pass to fail: set switches the answers, and calls is the complete log expected,
  // so an extra step fails the case as much as a missing one.
  struct Case {
    const char* name;
    std::function<void(Answers&)> set;
    std::vector<std::string> calls;
  };
  // The rows show where a failure stops the pass. A refused place or profile ends it before the
  // change set is loaded. A failed change set still lets usage and places run, but without "mark"
  // or "usage sent", so the records stay unsent. A refused abuse report is not followed by "abuse
  // sent". No row reaches the photos.
  const Case cases[] = {
      {"new places refused",
       [](Answers& a) {
         a.newPlaces = true;
         a.newPlacesAccepted = false;
       },
       {"profile", "push new places"}},
      {"profile refused", [](Answers& a) { a.profile = false; }, {"profile"}},
      {"change set failed",
       [](Answers& a) { a.changeSet = false; },
       {"profile", "load", "sync 1000", "usage", "places"}},
      {"places pull failed",
       [](Answers& a) { a.places = false; },
       {"profile", "load", "sync 1000", "usage", "mark", "usage sent", "places"}},
      {"abuse reports refused",
       [](Answers& a) { a.abuse = 0; },
       {"profile", "load", "sync 1000", "usage", "mark", "usage sent", "places", "abuse"}},
  };
  initialize();
  for (const Case& c : cases) {
    // The answers keep their values between cases, so each switch a row may have changed is put
    // back before the next one is applied.
    answers_.profile = true;
    answers_.newPlaces = false;
    answers_.newPlacesAccepted = true;
    answers_.changeSet = true;
    answers_.places = true;
    answers_.abuse = -1;
    c.set(answers_);
    storeEarlierSync();
    EXPECT_FALSE(controller_->manualSyncWithHub()) << c.name;
    EXPECT_EQ(calls_.take(), c.calls) << c.name;
    // This holds even where the change set succeeded with stamp 6000: in the last two rows a later
    // step fails, so the new stamp must not be stored before those steps are done.
    EXPECT_EQ(policy()->model()->lastOnline(), 1000) << c.name;
  }
}

TEST_F(HubSyncThreadTest, RefusedFollowsArePushedOnceMoreAfterReloadingThemWithCodeEleven) {
  initialize();
  storeEarlierSync();
  answers_.newFollows = true;
  answers_.followsCode = 11;
  ASSERT_TRUE(controller_->manualSyncWithHub());
  const auto calls = calls_.take();
  // Guards the iterator arithmetic below, which would run past the end of a shorter log.
  ASSERT_GE(calls.size(), 5u);
  // Only the beginning is compared: the refusal, the reload, the second push, and then the pass
  // going on to load its changes.
  EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + 5),
            (std::vector<std::string>{"profile", "push new follows", "reload follows",
                                      "push new follows", "load"}));
}

TEST_F(HubSyncThreadTest, AFailureWithUnsentChangesLeavesAReminderThatTheNextSuccessRemoves) {
  initialize();
  storeEarlierSync();
  auto& notifications = device::LocalNotifications::shared();
  // The reminder needs both conditions set here, a failed sync and changes that were not sent.
  answers_.changeSet = false;
  policy()->setHasChangedData(true);
  EXPECT_FALSE(controller_->manualSyncWithHub());
  base::RunLoop::main().pump();
  auto scheduled = notifications.scheduled();
  ASSERT_EQ(scheduled.size(), 1u);
  // 1209600 s is 14 days, counted from the virtual clock, which does not move during this test.
  EXPECT_DOUBLE_EQ(scheduled[0].fireDate, clock_.now() + 1209600);
  EXPECT_EQ(scheduled[0].alertBody, "There are unsynced changes in your profile! Sync them now?");
  EXPECT_EQ(scheduled[0].badgeNumber, 1);
  EXPECT_EQ(scheduled[0].userInfo, nlohmann::json({{"task", "sync"}}));
  EXPECT_TRUE(base::UserDefaults::standard().boolForKey("sync"));
  // The system shows the badge the reminder carries.
  notifications.setBadgeNumber(1);

  // A second failure keeps one reminder, without a badge of its own.
  policy()->setHasChangedData(true);
  EXPECT_FALSE(controller_->manualSyncWithHub());
  scheduled = notifications.scheduled();
  ASSERT_EQ(scheduled.size(), 1u);
  // The badge already shows 1, so the replacement reminder carries no number.
  EXPECT_EQ(scheduled[0].badgeNumber, std::nullopt);

  // One success has to undo everything the failures left: the scheduled reminder, the badge and
  // the stored "sync" flag.
  answers_.changeSet = true;
  EXPECT_TRUE(controller_->manualSyncWithHub());
  EXPECT_TRUE(notifications.scheduled().empty());
  EXPECT_EQ(notifications.badgeNumber(), 0);
  EXPECT_FALSE(base::UserDefaults::standard().boolForKey("sync"));
}

TEST_F(HubSyncThreadTest, AProfileFailureDoublesTheIntervalUpToADay) {
  initialize();
  storeEarlierSync();
  controller_->setSyncInterval(ORVHubSyncUser{});
  answers_.profile = false;
  EXPECT_FALSE(controller_->manualSyncWithHub());
  // Each failure doubles the interval: 18000 becomes 36000, then 72000. The next step would be
  // 144000 and is held at 86400, where further failures leave it.
  EXPECT_EQ(controller_->syncInterval(), 36000);
  EXPECT_EQ(calls_.count("photos"), 0);
  EXPECT_FALSE(controller_->manualSyncWithHub());
  EXPECT_EQ(controller_->syncInterval(), 72000);
  EXPECT_FALSE(controller_->manualSyncWithHub());
  EXPECT_EQ(controller_->syncInterval(), 86400);
  EXPECT_FALSE(controller_->manualSyncWithHub());
  EXPECT_EQ(controller_->syncInterval(), 86400);
  // Setting the interval from the user again discards the doubling.
  controller_->setSyncInterval(ORVHubSyncUser{});
  EXPECT_EQ(controller_->syncInterval(), 18000);
}

TEST_F(HubSyncThreadTest, AnIntervalOfZeroDoublesFromNinetySeconds) {
  initialize();
  storeEarlierSync();
  answers_.profile = false;
  // No user has set an interval in this test, so it is still 0. Doubling 0 would stay at 0, so the
  // calculation starts from 90 and gives 180.
  EXPECT_EQ(controller_->syncInterval(), 0);
  EXPECT_FALSE(controller_->manualSyncWithHub());
  EXPECT_EQ(controller_->syncInterval(), 180);
}

TEST_F(HubSyncThreadTest, BeforeTheFirstCheckOnlyABackgroundFetchSyncsAfterTheStartWork) {
  storeEarlierSync();
  // The start work is deliberately not done here, so both calls are refused and, as the empty log
  // shows, reach no step or neighbour.
  EXPECT_FALSE(controller_->manualSyncWithHub());
  EXPECT_FALSE(controller_->forcePushToHub());
  EXPECT_TRUE(calls_.take().empty());
  // A background fetch does the start work itself and then syncs, with the background variants of
  // the import and the usage report.
  EXPECT_TRUE(controller_->pushToIOSBackgroundSync());
  const auto calls = calls_.take();
  ASSERT_GE(calls.size(), 4u);
  EXPECT_EQ(calls[0], "import in background");
  EXPECT_EQ(calls[1], "profile");
  EXPECT_NE(std::find(calls.begin(), calls.end(), "usage in background"), calls.end());
  EXPECT_TRUE(controller_->initialized());
}

TEST_F(HubSyncThreadTest, PushNotificationsFetchNotificationsWhenASyncIsPossible) {
  storeEarlierSync();
  // These calls succeed without the start work having been done; what stops them below is the
  // missing network.
  EXPECT_TRUE(controller_->syncNotification(3));
  EXPECT_TRUE(controller_->syncSingleNotification(12));
  policy()->setNetStatus(Policy::kNetNotReachable);
  EXPECT_FALSE(controller_->syncNotification(3));
  EXPECT_FALSE(controller_->syncSingleNotification(12));
}

// Forced pushes from the main thread, periodic checks on the sync thread and
// manual syncs on background threads at once: syncs never overlap.
TEST_F(HubSyncThreadTest, SyncsFromEveryTriggerNeverOverlap) {
  // Detects two passes running at once. It watches the places step, which a successful pass
  // reaches after its change set.
  class Overlap : public FakeSteps {
   public:
    using FakeSteps::FakeSteps;
    ORVHubResponse getMapObjects() override {
      // The exchange sets the mark and reads the old value in one step, so of two threads inside
      // together the second is sure to see it.
      if (inside.exchange(true)) overlapped = true;
      // Keeps the step open for a moment of real time, which makes an overlap far more likely to
      // be caught.
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      inside = false;
      ++passes;
      return reply(true);
    }
    std::atomic<bool> inside{false};
    std::atomic<bool> overlapped{false};
    std::atomic<int> passes{0};
  };
  auto steps = std::make_shared<Overlap>(calls_, answers_);
  auto controller = std::make_shared<ORVHubController>(steps, neighbours_);
  ORVHubController::setSharedInstance(controller);
  storeEarlierSync();
  neighbours_->user.mainUser = true;
  // The own user on two devices gets the 90 s interval, so periodic checks take part in the mix.
  neighbours_->user.noOfDevices = 2;
  controller->start();
  hubtest::HubTest::advance(clock_, 4.0);
  ASSERT_TRUE(waitFor([&] { return controller->initialized() && steps->passes == 1; }));
  for (int i = 0; i < 40; ++i) {
    controller->forcedAsyncPushToHub();
    if (i % 10 == 0) controller->manualAsyncWithHubImmediate();
    // Longer than the push's delay, so each requested push falls due before the next is asked for.
    // Manual syncs join at 0, 10, 20 and 30, and every fifth round a jump of 90 s brings a
    // periodic check.
    hubtest::HubTest::advance(clock_, 1.5);
    if (i % 5 == 0) clock_.advance(90);
  }
  // A lower bound, since the exact number of passes depends on how the threads are scheduled.
  EXPECT_TRUE(waitFor([&] { return steps->passes >= 10; }));
  controller->stop();
  // Puts the fixture's controller back so that the local one is no longer the shared instance when
  // the test ends.
  ORVHubController::setSharedInstance(controller_);
  EXPECT_FALSE(steps->overlapped);
  EXPECT_FALSE(controller->syncIsRunning());
}

}  // namespace
