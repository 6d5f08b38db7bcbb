// The sync policy: the two settings, what each decision allows, switching the
// Hub on and off, when a periodic sync is due, and the stored time stamp.
#include <atomic>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "hub/HubTestSupport.h"
#include "hub/ORVHubControllerModel.h"
#include "hub/ORVHubPersistController.h"
#include "hub/ORVHubSyncPolicyController.h"
#include "hub/ORVHubSyncThread.h"
#include "hub/ORVHubUnsyncedData.h"
#include "platform/base/Clock.h"
#include "platform/base/Database.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "platform/base/UserDefaults.h"
#include "shell/ORVDeviceInformationSingleton.h"

namespace {

using hubtest::HubTest;
using Policy = ORVHubSyncPolicyController;

// Takes the place of the real sync thread: the test sets the interval, and a manual sync is
// counted instead of run, so no network is needed.
class FakeSyncThread : public ORVHubSyncThread {
 public:
  std::int32_t syncInterval() override { return interval; }
  void manualAsyncWithHub() override { ++manualSyncs; }
  // In seconds: 18000 is five hours.
  std::atomic<std::int32_t> interval{18000};
  std::atomic<int> manualSyncs{0};
};

// Answers with a preset value and counts the questions, so a test can also show that the policy
// did not ask.
class FakeUnsyncedData : public ORVHubUnsyncedData {
 public:
  bool unsyncedData() override {
    ++asked;
    return answer;
  }
  std::atomic<bool> answer{false};
  std::atomic<int> asked{0};
};

// The policy gets its surroundings from fakes: the sync thread, the unsynced data and the Wi-Fi
// state. hubAct notifications are counted as they arrive.
class HubSyncPolicyTest : public HubTest {
 protected:
  void SetUp() override {
    HubTest::SetUp();
    // The fakes are set through static functions before a test first asks for the policy, as its
    // creation may already use them. They stay in place when resetHubSingletons() makes a new
    // policy necessary.
    Policy::setSyncThread(thread_);
    Policy::setUnsyncedData(unsynced_);
    // The source reads wifi_ at each question, so a test can change the network in mid-run. It
    // holds this, which is why TearDown() has to take it away.
    ORVDeviceInformationSingleton::setWiFiReachabilitySource([this] { return wifi_.load(); });
    hubActs_ = base::NotificationCenter::defaultCenter().addObserver(
        "hubAct", nullptr, [this](const base::Notification& n) {
          EXPECT_TRUE(base::RunLoop::isMainThread());
          EXPECT_EQ(n.sender, nullptr);
          ++hubActCount_;
        });
  }
  void TearDown() override {
    // Notifications still waiting on the main loop are delivered first, while the observer and the
    // counter exist. Then the observer and the fakes go, before the base class clears up.
    base::RunLoop::main().pump();
    hubActs_.reset();
    ORVDeviceInformationSingleton::setWiFiReachabilitySource(nullptr);
    Policy::setSyncThread(nullptr);
    Policy::setUnsyncedData(nullptr);
    HubTest::TearDown();
  }
  // The stored row of "Hub_controller", as "lastOnline/lastUpdated".
  std::string storedRow() {
    // Reads the table through a handle of its own instead of the policy's model, so it shows what
    // was really written, for example "1699990000/1700000000", or "none" without a row.
    auto db = openHubDatabase();
    auto row = db->query("select lastOnline, lastUpdated from Hub_controller where id = 1");
    if (!row.next()) return "none";
    return row.textValue("lastOnline") + "/" + row.textValue("lastUpdated");
  }

  std::shared_ptr<FakeSyncThread> thread_ = std::make_shared<FakeSyncThread>();
  std::shared_ptr<FakeUnsyncedData> unsynced_ = std::make_shared<FakeUnsyncedData>();
  // Atomic because the reachability source may be asked from another thread.
  std::atomic<bool> wifi_{false};
  base::ObserverToken hubActs_;
  int hubActCount_ = 0;
};

// The second half writes both settings in one call and reads them back from the user defaults,
// where Wi-Fi only is stored as 16.
TEST_F(HubSyncPolicyTest, WithoutSettingsTheHubIsOnAndAlwaysSyncs) {
  const auto policy = Policy::sharedInstance();
  EXPECT_TRUE(policy->hubEnabled());
  EXPECT_EQ(policy->syncMethod(), Policy::kSyncMethodAlways);
  EXPECT_TRUE(policy->syncAllowed());
  policy->setHubSettingsEnabledHubSync(Policy::kSyncMethodWifiOnly, false);
  EXPECT_FALSE(policy->hubEnabled());
  EXPECT_EQ(base::UserDefaults::standard().integerForKey("hubSyncMethod"), 16);
  EXPECT_FALSE(base::UserDefaults::standard().boolForKey("hubSyncEnabled"));
}

TEST_F(HubSyncPolicyTest, EachDecisionFollowsTheSettingsTheNetworkAndTheLogin) {
  // allowed and immediate differ in one case, manual only without a login: there syncAllowed() is
  // false while a sync may still run.
  struct Case {
    bool enabled;
    std::int32_t method;
    bool wifi;
    bool login;
    bool allowed;    // syncAllowed
    bool immediate;  // canImmediateSync, also canSync when due
  };
  const Case cases[] = {
      {true, 1, false, false, true, true},
      {true, 256, false, false, false, true},  // manual only: screens wait, a manual sync runs
      {true, 16, false, false, false, false},  // Wi-Fi only without Wi-Fi: nothing
      {true, 16, true, false, true, true},
      {true, 0, true, false, false, false},   // never
      {false, 1, true, false, false, false},  // the Hub switched off
      {true, 1, true, true, false, false},    // a login runs
      {true, 256, true, true, false, false},
  };
  const auto policy = Policy::sharedInstance();
  for (const Case& c : cases) {
    // Written to the defaults directly, because setHubEnabled() would also start a manual sync and
    // post hubAct. The policy has to notice the change without being told.
    base::UserDefaults::standard().setBool("hubSyncEnabled", c.enabled);
    policy->setSyncMethod(c.method);
    wifi_ = c.wifi;
    policy->setAuthenticationProcessIsRunning(c.login);
    const std::string label = std::to_string(c.enabled) + " " + std::to_string(c.method) + " " +
                              std::to_string(c.wifi) + " " + std::to_string(c.login);
    EXPECT_EQ(policy->syncAllowed(), c.allowed) << label;
    EXPECT_EQ(policy->canImmediateSync(), c.immediate) << label;
    EXPECT_EQ(policy->canSync(), c.immediate) << label;  // nothing stored: due
  }
}

TEST_F(HubSyncPolicyTest, SwitchingTheHubOnStartsOneManualSyncAndPostsHubActOnce) {
  const auto policy = Policy::sharedInstance();
  // The Hub is on by default, so it has to go off first for the later call to be a change. Going
  // off posts hubAct too, but starts no sync.
  policy->setHubEnabled(false);
  EXPECT_TRUE(base::RunLoop::main().runUntil([&] { return hubActCount_ == 1; }));
  EXPECT_EQ(thread_->manualSyncs, 0);

  unsynced_->answer = true;
  policy->setHubEnabled(true);
  // The repeated call changes nothing, so it must add neither a sync nor a notification.
  policy->setHubEnabled(true);
  EXPECT_EQ(hubActCount_, 1);  // posted on the main loop, not at once
  EXPECT_TRUE(base::RunLoop::main().runUntil([&] { return hubActCount_ == 2; }));
  // Runs whatever is still queued; a surplus hubAct would otherwise arrive after the check and go
  // unseen.
  base::RunLoop::main().pump();
  EXPECT_EQ(hubActCount_, 2);
  EXPECT_EQ(thread_->manualSyncs, 1);
  // Switching on also asks for unsynced data again, so the flag follows the fake's new answer.
  EXPECT_TRUE(policy->hasChangedData());
}

TEST_F(HubSyncPolicyTest, APeriodicSyncIsDueOnceTheIntervalHasPassedOrTheClockWentBack) {
  base::VirtualClock clock(1'700'000'000);
  base::ScopedClockOverride useClock(clock);
  const auto policy = Policy::sharedInstance();
  // The interval counts from the local time of storing, 1700000000, and not from the stamp given
  // here, which is 1000 seconds older. Counted from the stamp, the second case would be 19000
  // seconds old and due.
  policy->storeTimeStamp(1'699'999'000);
  struct Case {
    double secondsLater;
    std::int32_t interval;
    bool due;
  };
  // The interval must be exceeded, not just reached: 91 seconds against 90 is due, 90 against 90
  // is not. In the last case the clock is 60 seconds before the stored time, which counts as due.
  const Case cases[] = {
      {5 * 3600 + 60, 18000, true},
      {5 * 3600, 18000, false},
      {4 * 3600, 18000, false},
      {91, 90, true},
      {90, 90, false},
      {-60, 18000, true},
  };
  for (const Case& c : cases) {
    clock.setNow(1'700'000'000 + c.secondsLater);
    thread_->interval = c.interval;
    EXPECT_EQ(policy->canSync(), c.due) << c.secondsLater << " " << c.interval;
  }
}

TEST_F(HubSyncPolicyTest, TheTimeStampIsStoredWithTheLocalTimeAndReadAgainAtTheNextStart) {
  base::VirtualClock clock(1'700'000'000.5);
  base::ScopedClockOverride useClock(clock);
  const auto policy = Policy::sharedInstance();
  EXPECT_EQ(storedRow(), "none");
  unsynced_->answer = true;
  // Two times are kept: lastOnline is the stamp handed in, and lastUpdated is the local clock,
  // whose 1700000000.5 is stored as whole seconds.
  policy->storeTimeStamp(1'699'990'000);
  EXPECT_EQ(policy->model()->lastOnline(), 1'699'990'000);
  EXPECT_EQ(policy->model()->lastUpdated(), 1'700'000'000);
  EXPECT_EQ(policy->model()->id(), 1);
  EXPECT_EQ(storedRow(), "1699990000/1700000000");
  EXPECT_TRUE(policy->hasChangedData());

  // The clock moves on before the restart, so a lastUpdated taken from the present time would be
  // 1700000100 and not the stored 1700000000.
  clock.advance(100);
  resetHubSingletons();
  const auto restarted = Policy::sharedInstance();
  EXPECT_EQ(restarted->model()->lastOnline(), 1'699'990'000);
  EXPECT_EQ(restarted->model()->lastUpdated(), 1'700'000'000);
  EXPECT_TRUE(restarted->hasChangedData());

  // Resetting writes 0 with the present time to the row, while the model in memory takes the 0 and
  // keeps its earlier lastUpdated.
  restarted->resetTimeStamp();
  EXPECT_EQ(restarted->model()->lastOnline(), 0);
  EXPECT_EQ(restarted->model()->lastUpdated(), 1'700'000'000);
  EXPECT_EQ(storedRow(), "0/1700000100");
}

TEST_F(HubSyncPolicyTest, NothingIsStoredWhileALoginRuns) {
  const auto policy = Policy::sharedInstance();
  // Creating the policy may already have asked, so the count is compared with this value and not
  // with 0.
  const int asked = unsynced_->asked;
  policy->setAuthenticationProcessIsRunning(true);
  policy->storeTimeStamp(1'699'990'000);
  // lastOnline is empty here, which is not the same as the 0 that resetTimeStamp() leaves.
  EXPECT_FALSE(policy->model()->lastOnline());
  EXPECT_EQ(storedRow(), "none");
  EXPECT_EQ(unsynced_->asked, asked);
}

TEST_F(HubSyncPolicyTest, TheModelIsLoadedAtCreationOnlyWhileTheHubIsOn) {
  // The row is put in behind the policy's back, so a model that shows 42 and 43 must have read it
  // from the database.
  ORVHubPersistController::sharedInstance()->executeUpdateWithArgs(
      "insert into Hub_controller (id, lastOnline, lastUpdated) values (1, 42, 43)", {});
  unsynced_->answer = true;
  // The setting has to be in place before the policy is made again, because loading is decided at
  // its creation.
  base::UserDefaults::standard().setBool("hubSyncEnabled", false);
  resetHubSingletons();
  const auto off = Policy::sharedInstance();
  EXPECT_FALSE(off->model()->lastOnline());
  // The fake would answer true, so false shows that the policy took no answer from it while the
  // Hub was off.
  EXPECT_FALSE(off->hasChangedData());

  base::UserDefaults::standard().setBool("hubSyncEnabled", true);
  resetHubSingletons();
  const auto on = Policy::sharedInstance();
  EXPECT_EQ(on->model()->lastOnline(), 42);
  EXPECT_EQ(on->model()->lastUpdated(), 43);
  EXPECT_TRUE(on->hasChangedData());
  // The flag is a remembered answer: it changes when checkIfChangedDataExist() asks again, not
  // when the data does.
  unsynced_->answer = false;
  on->checkIfChangedDataExist();
  EXPECT_FALSE(on->hasChangedData());
}

TEST_F(HubSyncPolicyTest, TheNetworkIsThereByWifiOrCellular) {
  const auto policy = Policy::sharedInstance();
  // Statuses 1 and 2 count as a network; 0 and 3, on either side of them, do not.
  for (std::int32_t status : {0, 1, 2, 3}) {
    policy->setNetStatus(status);
    EXPECT_EQ(policy->is3GOrWifiAvailable(), status == 1 || status == 2) << status;
  }
}

}  // namespace
