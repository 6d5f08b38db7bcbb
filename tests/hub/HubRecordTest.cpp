// The record base: state changes, the delayed self-write under the virtual
// clock, the loading mark, null values of Hub replies, and running work on the
// main thread.
#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "hub/HubTestSupport.h"
#include "hub/ORVHubObject.h"
#include "hub/ORVHubPersistController.h"
#include "hub/ORVHubSyncPolicyController.h"
#include "platform/base/Database.h"
#include "platform/base/RunLoop.h"
#include "platform/base/SerialQueue.h"

namespace {

using hubtest::HubTest;

// A record that counts its writes and notes how it was written.
class CountingRecord : public ORVHubObject {
 public:
  int persistDeleteModeLastDBCommand(base::Database& db, bool deleteMode,
                                     int lastDBCommand) override {
    EXPECT_TRUE(db.isOpen());
    lastDeleteMode = deleteMode;
    lastCommand = lastDBCommand;
    writtenOnThread = std::this_thread::get_id();
    ++writes;
    ++*written;
    return kPersistUpdated;
  }
  std::atomic<int> writes{0};
  std::atomic<bool> lastDeleteMode{false};
  std::atomic<int> lastCommand{-1};
  std::thread::id writtenOnThread;
  // Outlives the record.
  std::shared_ptr<std::atomic<int>> written = std::make_shared<std::atomic<int>>(0);
};

class HubRecordTest : public HubTest {
 protected:
  void SetUp() override {
    HubTest::SetUp();
    policy_ = ORVHubSyncPolicyController::sharedInstance();
  }
  std::shared_ptr<ORVHubSyncPolicyController> policy_;
};

TEST_F(HubRecordTest, ANewRecordHasNoIdsStateZeroAndTheDefaultDelay) {
  auto record = std::make_shared<CountingRecord>();
  EXPECT_FALSE(record->id());
  EXPECT_FALSE(record->hubID());
  EXPECT_EQ(record->currentState(), ORVHubRecord::kStateInSync);
  EXPECT_FALSE(record->persisted());
  EXPECT_EQ(record->delay(), 10.0);
  // The base record writes nothing.
  ORVHubObject base;
  ORVHubPersistController::sharedInstance()->inDatabase([&](base::Database& db) {
    EXPECT_EQ(base.persistDeleteModeLastDBCommand(db, false, 0),
              ORVHubModelPersistence::kPersistFailed);
    EXPECT_EQ(db.changes(), 0);
  });
  EXPECT_FALSE(base.getIndexable());
}

TEST_F(HubRecordTest, TenChangesWithinTheDelayGiveOneWriteAfterTheLast) {
  base::VirtualClock clock;
  base::ScopedClockOverride useClock(clock);
  auto record = std::make_shared<CountingRecord>();
  for (int i = 0; i < 10; ++i) {
    record->setCurrentState(i % 2 ? ORVHubRecord::kStateChanged : ORVHubRecord::kStateNew);
    advance(clock, 0.9);
  }
  EXPECT_TRUE(policy_->hasChangedData());
  policy_->setHasChangedData(false);
  advance(clock, 10.0 - 0.9 - 0.05);
  base::drainGlobalQueues();
  EXPECT_EQ(record->writes, 0);
  advance(clock, 0.1);
  ASSERT_TRUE(base::RunLoop::main().runUntil([&] { return record->writes == 1; }));
  base::drainGlobalQueues();
  EXPECT_FALSE(record->lastDeleteMode);
  EXPECT_EQ(record->lastCommand, 0);
  EXPECT_NE(record->writtenOnThread, std::this_thread::get_id());  // the background pool
  EXPECT_TRUE(policy_->hasChangedData());
  advance(clock, 30);
  base::drainGlobalQueues();
  EXPECT_EQ(record->writes, 1);
}

TEST_F(HubRecordTest, SettingTheSameStateWritesAgainWithoutMarkingAChange) {
  base::VirtualClock clock;
  base::ScopedClockOverride useClock(clock);
  auto record = std::make_shared<CountingRecord>();
  record->setCurrentState(ORVHubRecord::kStateChanged);
  advance(clock, 10.1);
  ASSERT_TRUE(base::RunLoop::main().runUntil([&] { return record->writes == 1; }));
  base::drainGlobalQueues();
  policy_->setHasChangedData(false);
  record->setOldState(7);

  record->setCurrentState(ORVHubRecord::kStateChanged);
  EXPECT_EQ(record->oldState(), 7);
  EXPECT_FALSE(policy_->hasChangedData());
  advance(clock, 10.1);
  EXPECT_TRUE(base::RunLoop::main().runUntil([&] { return record->writes == 2; }));
  EXPECT_EQ(record->currentState(), ORVHubRecord::kStateChanged);
}

TEST_F(HubRecordTest, ARecordWithoutDelayIsWrittenBeforeTheChangeReturns) {
  auto record = std::make_shared<CountingRecord>();
  record->setDelay(0);
  record->setCurrentState(ORVHubRecord::kStateNew);
  EXPECT_EQ(record->writes, 1);
  EXPECT_EQ(record->oldState(), ORVHubRecord::kStateInSync);
  EXPECT_TRUE(policy_->hasChangedData());
}

TEST_F(HubRecordTest, WhileLoadingAChangeNeitherWritesNorMarks) {
  base::VirtualClock clock;
  base::ScopedClockOverride useClock(clock);
  for (double delay : {0.0, 10.0}) {
    auto record = std::make_shared<CountingRecord>();
    record->setDelay(delay);
    record->setPersisted(true);
    record->setCurrentState(ORVHubRecord::kStateChanged);
    EXPECT_EQ(record->currentState(), ORVHubRecord::kStateChanged) << delay;
    EXPECT_EQ(record->oldState(), ORVHubRecord::kStateInSync) << delay;
    advance(clock, 11);
    base::drainGlobalQueues();
    EXPECT_EQ(record->writes, 0) << delay;
    EXPECT_FALSE(policy_->hasChangedData()) << delay;
  }
  // Loading set again while a write waits: the write does not happen.
  auto record = std::make_shared<CountingRecord>();
  record->setCurrentState(ORVHubRecord::kStateChanged);
  record->setPersisted(true);
  advance(clock, 11);
  base::drainGlobalQueues();
  EXPECT_EQ(record->writes, 0);
}

TEST_F(HubRecordTest, APendingWriteKeepsItsRecord) {
  base::VirtualClock clock;
  base::ScopedClockOverride useClock(clock);
  auto record = std::make_shared<CountingRecord>();
  std::weak_ptr<CountingRecord> weak = record;
  const auto written = record->written;
  record->setCurrentState(ORVHubRecord::kStateNew);
  record.reset();
  ASSERT_FALSE(weak.expired());
  advance(clock, 10);
  ASSERT_TRUE(base::RunLoop::main().runUntil([&] { return weak.expired(); }));
  EXPECT_EQ(*written, 1);
}

TEST_F(HubRecordTest, AChangeOnAThreadWithoutARunLoopIsWrittenByTheMainLoop) {
  base::VirtualClock clock;
  base::ScopedClockOverride useClock(clock);
  auto record = std::make_shared<CountingRecord>();
  std::thread([&] { record->setCurrentState(ORVHubRecord::kStateChanged); }).join();
  advance(clock, 9.9);
  EXPECT_EQ(record->writes, 0);
  advance(clock, 0.2);
  EXPECT_TRUE(base::RunLoop::main().runUntil([&] { return record->writes == 1; }));
}

TEST_F(HubRecordTest, ARecordNotHeldBySharedPointerIsWrittenAtOnce) {
  CountingRecord record;
  record.setCurrentState(ORVHubRecord::kStateNew);
  EXPECT_EQ(record.writes, 1);
}

TEST_F(HubRecordTest, NullValuesOfHubRepliesAreAbsent) {
  const nlohmann::json null = nullptr;
  auto record = std::make_shared<CountingRecord>();
  record->setHubID(42);
  record->setHubID(ORVHubObject::cNumber(null));
  EXPECT_FALSE(record->hubID());
  record->setId(ORVHubObject::cNumber(nlohmann::json(7)));
  EXPECT_EQ(record->id(), 7);

  EXPECT_FALSE(ORVHubObject::cStr(null));
  EXPECT_EQ(ORVHubObject::cStr("Ana"), "Ana");
  EXPECT_FALSE(ORVHubObject::cStr(3));
  struct NumberCase {
    nlohmann::json value;
    std::optional<std::int64_t> expected;
  };
  const NumberCase numbers[] = {
      {nullptr, std::nullopt},
      {42, 42},
      {-3, -3},
      {nlohmann::json(std::uint64_t{9007199254740993ULL}), 9007199254740993LL},
      {12.0, 12},
      {12.5, std::nullopt},
      {"12", std::nullopt},
  };
  for (const auto& c : numbers) EXPECT_EQ(ORVHubObject::cNumber(c.value), c.expected) << c.value;
  EXPECT_FALSE(ORVHubObject::cDict(null));
  EXPECT_EQ(ORVHubObject::cDict(nlohmann::json{{"a", 1}}), (nlohmann::json{{"a", 1}}));
  EXPECT_FALSE(ORVHubObject::cData(null));
  EXPECT_EQ(ORVHubObject::cData(nlohmann::json::binary({0x01, 0xff})), std::string("\x01\xff"));
}

TEST_F(HubRecordTest, WorkForTheMainThreadRunsAtOnceThereAndWaitsElsewhere) {
  bool ran = false;
  runOnMainQueueWithoutDeadlocking([&] { ran = true; });
  EXPECT_TRUE(ran);

  std::atomic<bool> ranOnMain{false};
  std::atomic<bool> done{false};
  std::thread other([&] {
    runOnMainQueueWithoutDeadlocking([&] { ranOnMain = base::RunLoop::isMainThread(); });
    done = true;
  });
  EXPECT_TRUE(base::RunLoop::main().runUntil([&] { return done.load(); }));
  other.join();
  EXPECT_TRUE(ranOnMain);
}

}  // namespace
