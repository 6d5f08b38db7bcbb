// The data facade's notifications: the list with its senders, the badge of
// unread ones, read marks and their push to the Hub, whose failures keep
// every mark and which clears only the marks it sent.
#include <atomic>
#include <cstdint>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "hub/HubFacadeFakes.h"
#include "hub/ORVHubNotification.h"
#include "hub/ORVHubObjectController.h"
#include "hub/ORVHubSyncPolicyController.h"
#include "hub/ORVHubSyncThread.h"
#include "hub/ORVHubUser.h"

namespace {

using hubtest::NotificationCounter;

// Counts the forced pushes asked for.
class CountingSyncThread : public ORVHubSyncThread {
 public:
  std::int32_t syncInterval() override { return 18000; }
  void manualAsyncWithHub() override {}
  void forcedAsyncPushToHub() override { ++forcedPushes; }
  std::atomic<int> forcedPushes = 0;
};

class HubNotificationsTest : public hubtest::FacadeTest {
 protected:
  void SetUp() override {
    FacadeTest::SetUp();
    thread_ = std::make_shared<CountingSyncThread>();
    ORVHubSyncPolicyController::setSyncThread(thread_);
  }
  void TearDown() override {
    ORVHubSyncPolicyController::setSyncThread(nullptr);
    FacadeTest::TearDown();
  }
  // Three notifications from Rui (stored) and one from a sender not stored:
  // 71 and 73 unread, 72 read and in sync, 74 read and still to be pushed.
  void seed() {
    ASSERT_TRUE(
        run("insert into User (user_id, user_hub_id, u_name, self, temporary, lastUpdated) "
            "values (2, 501, 'Rui', 0, 0, 1)"));
    ASSERT_TRUE(
        run("insert into Notification (notif_hub_id, notif_type, notif_status, notif_message, "
            "notif_created, notif_userId, notif_persistState) values "
            "(71, 1, 0, 'Rui follows you', 100, 2, 0), (72, 2, 1, 'Rui agrees', 200, 2, 0), "
            "(73, 1, 0, 'Eva follows you', 300, 9, 0), (74, 3, 1, 'A liked photo', 50, 2, 3)"));
  }
  // "hub id:status/state" of every row, by Hub id.
  std::string rows() {
    return text(
        "select group_concat(notif_hub_id || ':' || notif_status || '/' || notif_persistState, "
        "' ') from (select * from Notification order by notif_hub_id)");
  }
  std::shared_ptr<CountingSyncThread> thread_;
};

TEST_F(HubNotificationsTest, ListsNewestFirstWithSendersAndCountsTheUnreadInTheBadge) {
  seed();
  const auto list = ORVHubObjectController::notifications();
  ASSERT_EQ(list.size(), 4u);
  std::vector<std::int64_t> ids;
  for (const auto& n : list) ids.push_back(n->hubID().value_or(0));
  EXPECT_EQ(ids, (std::vector<std::int64_t>{73, 72, 71, 74}));
  EXPECT_EQ(list[1]->user()->name().value_or(""), "Rui");
  ASSERT_TRUE(list[0]->user()) << "a sender that is not stored gives an empty user";
  EXPECT_EQ(list[0]->user()->name().value_or(""), "");
  EXPECT_FALSE(list[0]->user()->hubID());

  facade()->resetHasNewNotification();
  EXPECT_EQ(services_->badgeNumber(), 2);
  EXPECT_TRUE(facade()->hasNewNotifications());

  ORVHubObjectController::markAllNotificationsAsRed();
  ASSERT_TRUE(runMainUntil([&] { return services_->badgeNumber() == 0; }));
  EXPECT_FALSE(facade()->hasNewNotifications());
  EXPECT_EQ(rows(), "71:1/3 72:1/0 73:1/3 74:1/3");
  EXPECT_EQ(thread_->forcedPushes, 1);
}

TEST_F(HubNotificationsTest, AnUnknownIdChangesNoRowButStillRecountsNotifiesAndPushes) {
  seed();
  NotificationCounter counter({"notifChange"});
  ORVHubObjectController::markSingleNotificationsAsRed(999);
  ASSERT_TRUE(runMainUntil([&] { return counter.count("notifChange") == 1; }));
  EXPECT_EQ(services_->badgeNumber(), 2);
  EXPECT_EQ(rows(), "71:0/0 72:1/0 73:0/0 74:1/3");
  EXPECT_EQ(thread_->forcedPushes, 1);

  ORVHubObjectController::markSingleNotificationsAsRed(73);
  ASSERT_TRUE(runMainUntil([&] { return counter.count("notifChange") == 2; }));
  EXPECT_EQ(services_->badgeNumber(), 1);
  EXPECT_EQ(rows(), "71:0/0 72:1/0 73:1/3 74:1/3");
}

TEST_F(HubNotificationsTest, PushSendsThePendingMarksOnceAndFailuresKeepThem) {
  seed();
  ORVHubObjectController::markSingleNotificationsAsRed(73);
  // HTTP 500, a body that is not JSON, a dropped connection, a refusal: each
  // keeps every mark; then the Hub accepts.
  const std::string expect = R"("expect": {"body": {"notifIds": "73,74"}})";
  startPeer(R"([
    {"call": "POST user/notification/red", )" +
            expect + R"(, "status": 500, "body": "<html>"},
    {"call": "POST user/notification/red", )" +
            expect + R"(, "body": "not json"},
    {"call": "POST user/notification/red", )" +
            expect + R"(, "envelope": {"success": true},
     "drop": 5},
    {"call": "POST user/notification/red", )" +
            expect + R"(,
     "envelope": {"success": false, "errorCode": 6}},
    {"call": "POST user/notification/red", )" +
            expect + R"(, "envelope": {"success": true}}
  ])");
  for (int attempt = 0; attempt < 4; ++attempt) {
    EXPECT_FALSE(ORVHubObjectController::pushRedNotificationsToHub()) << attempt;
    EXPECT_EQ(rows(), "71:0/0 72:1/0 73:1/3 74:1/3") << attempt;
  }
  EXPECT_TRUE(ORVHubObjectController::pushRedNotificationsToHub());
  EXPECT_EQ(rows(), "71:0/0 72:1/0 73:1/0 74:1/0");
  // Nothing pending: no request (the peer has no row left to answer one).
  EXPECT_TRUE(ORVHubObjectController::pushRedNotificationsToHub());
  EXPECT_EQ(peer_->rowsLeft(), 0u);
  EXPECT_TRUE(peer_->failures().empty()) << peer_->failures().front();
}

TEST_F(HubNotificationsTest, AMarkMadeWhileThePushIsHeldStaysPending) {
  seed();
  startPeer(R"([
    {"call": "POST user/notification/red", "expect": {"body": {"notifIds": "74"}},
     "envelope": {"success": true}, "hold": true},
    {"call": "POST user/notification/red", "expect": {"body": {"notifIds": "71"}},
     "envelope": {"success": true}}
  ])");
  auto push = std::async(std::launch::async,
                         [] { return ORVHubObjectController::pushRedNotificationsToHub(); });
  // The request is on its way once the peer saw it; then the user reads 71.
  ASSERT_TRUE(runMainUntil([&] { return peer_->rowsLeft() == 1; }));
  ORVHubObjectController::markSingleNotificationsAsRed(71);
  peer_->release();
  EXPECT_TRUE(push.get());
  EXPECT_EQ(rows(), "71:1/3 72:1/0 73:0/0 74:1/0");
  EXPECT_TRUE(ORVHubObjectController::pushRedNotificationsToHub());
  EXPECT_EQ(rows(), "71:1/0 72:1/0 73:0/0 74:1/0");
  EXPECT_TRUE(peer_->failures().empty()) << peer_->failures().front();
}

}  // namespace
