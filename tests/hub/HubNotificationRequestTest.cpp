// The notification requests against a Hub peer: paths and bodies (the
// position with one decimal under a German locale), failures that store,
// delete and post nothing, the storing of a reply (users first, stored ids
// kept, unread promotions to the promotion alert, elements without message
// skipped), the expiry of rows after every successful fetch with the badge
// and "notifChange", the device token requests, and orvane-hub's
// "notifications fetch".
#include <clocale>
#include <cstdint>
#include <locale>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "hub/HubFacadeFakes.h"
#include "hub/HubPeer.h"
#include "hub/HubTestSupport.h"
#include "hub/ORVHubNotification.h"
#include "hub/ORVHubNotificationController.h"
#include "hub/ORVHubObjectController.h"
#include "hub/ORVHubPersistController.h"
#include "hub/ORVHubUser.h"
#include "hub/OrvHubCommunicationModel.h"
#include "platform/base/Clock.h"
#include "platform/base/Database.h"
#include "platform/base/Log.h"
#include "platform/base/Mutex.h"
#include "platform/base/RunLoop.h"
#include "platform/base/SerialQueue.h"
#include "shell/ORVDeviceInformationSingleton.h"

namespace {

using hubtest::NotificationCounter;

// A decimal comma for the C++ global locale, as a German locale gives.
struct ReqCommaDecimal : std::numpunct<char> {
  char do_decimal_point() const override { return ','; }
};

// A German number format for the process while alive: the C++ global locale
// always, the C locale when the system has "de_DE".
class ReqGermanNumbers {
 public:
  ReqGermanNumbers()
      : previous_(std::locale::global(std::locale(std::locale::classic(), new ReqCommaDecimal))) {
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE"}) {
      if (std::setlocale(LC_NUMERIC, name)) break;
    }
  }
  ~ReqGermanNumbers() {
    std::setlocale(LC_NUMERIC, "C");
    std::locale::global(previous_);
  }
  ReqGermanNumbers(const ReqGermanNumbers&) = delete;
  ReqGermanNumbers& operator=(const ReqGermanNumbers&) = delete;

 private:
  std::locale previous_;
};

// Records the promotions handed to the alert: "hub id:opened:message".
class ReqRecordingPromotionAlert : public ORVHubPromotionAlert {
 public:
  void showPromoNotification(const std::shared_ptr<ORVHubNotification>& notification,
                             bool openedFromMessageCenter) override {
    base::MutexLock lock(mutex_);
    calls_.push_back(std::to_string(notification->hubID().value_or(0)) + ":" +
                     (openedFromMessageCenter ? "center" : "sync") + ":" + notification->message());
    records_.push_back(notification);
  }
  std::vector<std::shared_ptr<ORVHubNotification>> records() const {
    base::MutexLock lock(mutex_);
    return records_;
  }
  std::vector<std::string> calls() const {
    base::MutexLock lock(mutex_);
    return calls_;
  }

 private:
  mutable base::Mutex mutex_;
  std::vector<std::string> calls_ ORV_GUARDED_BY(mutex_);
  std::vector<std::shared_ptr<ORVHubNotification>> records_ ORV_GUARDED_BY(mutex_);
};

std::set<std::string> reqKeys(const nlohmann::json& body) {
  std::set<std::string> keys;
  for (const auto& [key, value] : body.items()) keys.insert(key);
  return keys;
}

class HubNotificationRequestTest : public hubtest::FacadeTest {
 protected:
  void SetUp() override {
    FacadeTest::SetUp();
    alert_ = std::make_shared<ReqRecordingPromotionAlert>();
    ORVHubNotificationController::setPromotionAlert(alert_);
  }
  void TearDown() override {
    ORVHubNotificationController::setPromotionAlert(nullptr);
    FacadeTest::TearDown();
  }
  void startPeerWithTable(const std::string& name) { peer_ = hubtest::startHubPeerFromFile(name); }
  // Stored before the fetch: 71 read with a read mark to push, 60 expired,
  // 61 expiring far ahead (read), 62 unread without expiry.
  void seed() {
    ASSERT_TRUE(
        run("insert into Notification (notif_hub_id, notif_type, notif_status, notif_message, "
            "notif_created, notif_persistState, notif_expires) values "
            "(71, 1, 1, 'Rui followed you', 100, 3, NULL), (60, 7, 0, 'Old offer', 50, 0, 1000), "
            "(61, 7, 1, 'Long offer', 60, 0, 4102444800), (62, 2, 0, 'Eva agrees', 70, 0, NULL)"));
  }
  // "hub id:status/state" of every row, by Hub id.
  std::string rows() {
    return text(
        "select group_concat(notif_hub_id || ':' || notif_status || '/' || notif_persistState, "
        "' ') from (select * from Notification order by notif_hub_id)");
  }
  // Runs the main loop until "notifChange" came `times` times.
  static bool waitForNotifChange(const NotificationCounter& counter, int times) {
    return runMainUntil([&] { return counter.count("notifChange") >= times; });
  }
  void expectPeerServedAll() {
    EXPECT_TRUE(peer_->failures().empty()) << peer_->failures().front();
    EXPECT_EQ(peer_->rowsLeft(), 0u);
  }

  std::shared_ptr<ReqRecordingPromotionAlert> alert_;
};

TEST_F(HubNotificationRequestTest, EachRequestSendsItsPathAndBody) {
  startPeerWithTable("notifications-requests.json");
  NotificationCounter counter({"notifChange"});
  const std::string language = ORVDeviceInformationSingleton::currentUserLanguageString();
  hubtest::TestPosition position;
  {
    // Without a position: timestamp (none counts as 0) and language only.
    EXPECT_TRUE(ORVHubNotificationController::getNotification(std::nullopt).success());
    // With one, under a locale whose decimal mark is a comma.
    position.locate(41.1496, -8.6109);
    ReqGermanNumbers german;
    EXPECT_TRUE(ORVHubNotificationController::getNotification(1700000000).success());
  }
  EXPECT_TRUE(ORVHubNotificationController::getSingleNotification(4711).success());
  EXPECT_TRUE(ORVHubNotificationController::uploadDevice("a1b2c3", "pt").success());
  const auto removed = ORVHubNotificationController::removeDevice("a1b2c3");
  ASSERT_TRUE(removed);
  EXPECT_FALSE(removed->success());
  EXPECT_EQ(removed->errorCode(), 6);
  expectPeerServedAll();
  ASSERT_TRUE(waitForNotifChange(counter, 3)) << "one after each fetch";

  struct Case {
    std::set<std::string> keys;
    std::optional<std::string> language;
  };
  const std::vector<Case> cases = {
      {{"timestamp", "language"}, language},
      {{"timestamp", "language", "lat", "lon"}, language},
      {{"language"}, language},
      {{"token", "lang"}, std::nullopt},
      {{"token"}, std::nullopt},
  };
  ASSERT_EQ(peer_->requests().size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const auto body = peer_->requestJson(i);
    EXPECT_EQ(reqKeys(body), cases[i].keys) << i << ": " << body.dump();
    if (cases[i].language) {
      EXPECT_EQ(body.value("language", ""), *cases[i].language) << i;
    }
    EXPECT_EQ(peer_->requests()[i].header("content-type"), "application/json") << i;
  }
  // The single fetch stores its notification as any fetch does.
  EXPECT_EQ(rows(), "4711:1/0");
}

TEST_F(HubNotificationRequestTest, FailedFetchesStoreDeleteAndPostNothing) {
  seed();
  const std::string before = rows();
  startPeerWithTable("notifications-failures.json");
  NotificationCounter counter({"notifChange"});
  struct Case {
    const char* what;
    std::optional<std::int64_t> errorCode;
  };
  for (const Case& c : {Case{"HTTP 500", std::nullopt}, Case{"not JSON", std::nullopt},
                        Case{"dropped", ORVHubResponse::kTransportErrorCode}}) {
    const auto response = ORVHubNotificationController::getNotification(0);
    EXPECT_FALSE(response.success()) << c.what;
    EXPECT_EQ(response.errorCode(), c.errorCode) << c.what;
  }
  // Anything posted to the main loop would have run by now.
  base::RunLoop::main().pump();
  EXPECT_EQ(counter.count("notifChange"), 0);
  EXPECT_EQ(rows(), before) << "nothing stored, the expired row not deleted";
  EXPECT_TRUE(alert_->calls().empty());
  EXPECT_EQ(services_->badgeNumber(), 0);
  expectPeerServedAll();
}

TEST_F(HubNotificationRequestTest, AnEmptyReplyStillDeletesExpiredRowsSetsTheBadgeAndPosts) {
  seed();
  startPeerWithTable("notifications-empty.json");
  NotificationCounter counter({"notifChange"});
  EXPECT_TRUE(ORVHubNotificationController::getNotification(1700000000).success());
  ASSERT_TRUE(waitForNotifChange(counter, 1));
  EXPECT_EQ(rows(), "61:1/0 62:0/0 71:1/3");
  EXPECT_EQ(services_->badgeNumber(), 1);
  expectPeerServedAll();
}

TEST_F(HubNotificationRequestTest, AReplyStoresUsersFirstThenEachNewNotification) {
  base::VirtualClock clock(1'700'000'000);
  base::ScopedClockOverride useClock(clock);
  seed();
  syncedActiveUser(1700000000);
  const auto usersBefore = count("select count(*) from User where user_hub_id=500");
  startPeerWithTable("notifications-store.json");
  NotificationCounter counter({"notifChange"});
  std::vector<std::string> warnings;
  const base::LogCapture capture(
      [&](base::LogLevel, const std::string& component, const std::string& line) {
        if (component == "hub.notifications") warnings.push_back(line);
      });

  EXPECT_TRUE(ORVHubNotificationController::getNotification(1700000000).success());
  ASSERT_TRUE(waitForNotifChange(counter, 1));
  expectPeerServedAll();

  // 71 kept as stored, 60 and 77 expired, 80 without message missing.
  EXPECT_EQ(rows(), "61:1/0 62:0/0 71:1/3 75:0/0 76:1/0 78:0/0 79:1/0 81:0/0");
  EXPECT_EQ(text("select notif_message from Notification where notif_hub_id=71"),
            "Rui followed you");
  EXPECT_EQ(count("select notif_created from Notification where notif_hub_id=71"), 100);
  // Unread: 62, 75, 78, 81.
  EXPECT_EQ(services_->badgeNumber(), 4);
  // Both unread promotions reached the alert, the expired one too; the read one did not.
  EXPECT_EQ(alert_->calls(),
            (std::vector<std::string>{"77:sync:Porto half price", "78:sync:Lisbon offer"}));
  // The expired one was stored (it got a local id) before the expiry removed it.
  ASSERT_EQ(alert_->records().size(), 2u);
  EXPECT_TRUE(alert_->records()[0]->id());
  EXPECT_EQ(count("select count(*) from Notification where notif_hub_id=77"), 0);

  // The users: Rui stored (before the notifications, which found him); the
  // main user not taken from the reply.
  const auto rui = count("select user_id from User where user_hub_id=501");
  ASSERT_GT(rui, 0);
  EXPECT_EQ(text("select u_name from User where user_hub_id=501"), "Rui");
  EXPECT_EQ(count("select count(*) from User where user_hub_id=500"), usersBefore);
  EXPECT_EQ(text("select u_name from User where user_hub_id=500"), "Ana");

  struct Expected {
    std::int64_t hubId;
    std::int32_t type;
    std::optional<std::int64_t> userId;
    std::optional<std::string> btnCancel;
    std::optional<std::string> btnOKURL;
    std::optional<std::int64_t> expires;
  };
  const std::vector<Expected> expected = {
      {75, 1, rui, std::nullopt, std::nullopt, std::nullopt},
      {76, 2, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
      {78, 7, std::nullopt, "Later", "https://hub.example/o78", 4102444800},
      {81, 3, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
  };
  for (const auto& e : expected) {
    auto n = ORVHubNotification::init();
    n->setHubID(e.hubId);
    hub_->refresh(*n);
    ASSERT_TRUE(n->id()) << e.hubId;
    EXPECT_EQ(n->type(), e.type) << e.hubId;
    EXPECT_EQ(n->userId(), e.userId) << e.hubId;
    EXPECT_EQ(n->btnCancelText(), e.btnCancel) << e.hubId;
    EXPECT_EQ(n->btnOKURL(), e.btnOKURL) << e.hubId;
    EXPECT_EQ(n->expiresOn(), e.expires) << e.hubId;
    EXPECT_EQ(n->currentState(), 0) << e.hubId;
  }
  auto rui75 = ORVHubNotification::init();
  rui75->setHubID(75);
  hub_->refresh(*rui75);
  EXPECT_EQ(rui75->mapObjId(), 9001);
  EXPECT_EQ(rui75->textId(), 4);
  EXPECT_EQ(rui75->created(), 1700000500);
  EXPECT_EQ(rui75->message(), "Rui follows you");
  ASSERT_TRUE(rui75->user());
  EXPECT_EQ(rui75->user()->name(), "Rui");

  bool logged = false;
  for (const auto& line : warnings) {
    if (line.find("80") != std::string::npos && line.find("message") != std::string::npos) {
      logged = true;
    }
  }
  EXPECT_TRUE(logged) << "the element without message is skipped with a log line";

  // No delayed write of a fetched record follows that would bring the
  // expired promotion back.
  advance(clock, 30);
  base::drainGlobalQueues();
  EXPECT_EQ(rows(), "61:1/0 62:0/0 71:1/3 75:0/0 76:1/0 78:0/0 79:1/0 81:0/0");
}

// A long reply, each notification about a user of its own, is stored whole
// with every notification linked to its user.
TEST_F(HubNotificationRequestTest, ALongReplyIsStoredWholeWithItsUsers) {
  constexpr int kCount = 300;
  nlohmann::json users = nlohmann::json::array();
  nlohmann::json notifications = nlohmann::json::array();
  for (int i = 0; i < kCount; ++i) {
    users.push_back({{"id", 100000 + i}, {"name", "User " + std::to_string(i)}});
    notifications.push_back({{"id", 1000 + i},
                             {"message", "Note " + std::to_string(i)},
                             {"createdOn", 1000 + i},
                             {"status", i % 2},
                             {"type", 1},
                             {"userIdAbout", 100000 + i}});
  }
  {
    // One transaction for the reply, not a commit per element.
    hubtest::CommitCounter counter;
    ORVHubNotificationController::storeNotificationsReply(
        {{"users", users}, {"notifications", notifications}});
    EXPECT_LE(counter.commits(), 2);
  }
  EXPECT_EQ(text("select count(*) from Notification"), std::to_string(kCount));
  EXPECT_EQ(text("select count(*) from Notification n join User u on n.notif_userId=u.user_id "
                 "where u.user_hub_id = n.notif_hub_id + 99000"),
            std::to_string(kCount));
  // Stored ids stay as they are when the reply comes again.
  ORVHubNotificationController::storeNotificationsReply({{"notifications", notifications}});
  EXPECT_EQ(text("select count(*) from Notification"), std::to_string(kCount));
}

// Elements whose id is none are refused, each with a log line: negative and
// wrapped ids were stored before, and could collide with real ones.
TEST_F(HubNotificationRequestTest, ElementsWithOddIdsAreRefusedWithALogLine) {
  nlohmann::json users = nlohmann::json::array();
  nlohmann::json notifications = nlohmann::json::array();
  for (const nlohmann::json& odd : hubtest::oddHubIds()) {
    users.push_back({{"id", odd}, {"name", "Odd"}});
    notifications.push_back({{"id", odd}, {"message", "odd"}, {"type", 1}});
  }
  users.push_back({{"id", 500}, {"name", "Ana"}});
  notifications.push_back({{"id", 90}, {"message", "kept"}, {"type", 1}, {"userIdAbout", 500}});
  std::size_t warnings = 0;
  {
    base::LogCapture capture([&](base::LogLevel level, const std::string&, const std::string&) {
      if (level == base::LogLevel::Warning) ++warnings;
    });
    ORVHubNotificationController::storeNotificationsReply(
        {{"users", users}, {"notifications", notifications}});
  }
  EXPECT_EQ(text("select group_concat(notif_hub_id) from Notification"), "90");
  // The store's own user (self) has no Hub id while nobody is signed in.
  EXPECT_EQ(text("select count(*) from User where (user_hub_id is null or user_hub_id <= 0) "
                 "and coalesce(self, 0) != 1"),
            "0");
  EXPECT_EQ(text("select count(*) from User where user_hub_id = 500"), "1");
  EXPECT_EQ(warnings, 2 * hubtest::oddHubIds().size());
}

TEST_F(HubNotificationRequestTest, NoRequestGoesOutWithoutAToken) {
  // A peer without rows: any request would be recorded as a failure.
  startPeer("[]");
  EXPECT_FALSE(ORVHubNotificationController::removeDevice(std::nullopt));
  EXPECT_FALSE(ORVHubNotificationController::removeDevice(std::string()));
  EXPECT_FALSE(ORVHubNotificationController::getSingleNotification(0).success());
  EXPECT_FALSE(ORVHubNotificationController::getSingleNotification(-4711).success());
  EXPECT_TRUE(peer_->requests().empty());
  EXPECT_TRUE(peer_->failures().empty()) << peer_->failures().front();
}

class HubNotificationToolTest : public hubtest::HubToolRunTest {};

TEST_F(HubNotificationToolTest, FetchPrintsTheRowsAndTheBadgeWithExpiredRowsGone) {
  const auto initdb = hub({"initdb"});
  ASSERT_EQ(initdb.exitStatus, 0) << initdb.output;
  {
    base::Database db;
    ASSERT_TRUE(db.open(databasePath(initdb.output)));
    ASSERT_TRUE(db.execute(
        "insert into Hub_controller (id, lastOnline, lastUpdated) values (1, 1700000000, 1);"
        "insert into Notification (notif_hub_id, notif_type, notif_status, notif_message, "
        "notif_created, notif_expires) values (71, 1, 1, 'Rui follows you', 100, NULL), "
        "(60, 7, 0, 'Old offer', 200, 1000)"));
  }
  auto rows = hubtest::readHubReplyTable(hubtest::hubReplyTablePath("notifications-tool.json"));
  ASSERT_TRUE(rows) << rows.error();
  hubtest::HubPeer peer(std::move(*rows));

  const auto fetched = hub({"--hub-url", peer.url(), "notifications", "fetch"});
  EXPECT_EQ(fetched.exitStatus, 0) << fetched.output;
  expectIn(fetched,
           "fetch since 1700000000: done\n"
           "notification 75 (type 1, created 300): unread, in sync, from -: Eva follows you\n"
           "notification 71 (type 1, created 100): read, in sync, from -: Rui follows you\n"
           "unread: 1\n"
           "badge: 1\n");
  EXPECT_EQ(fetched.output.find("notification 60"), std::string::npos) << fetched.output;
  EXPECT_TRUE(peer.failures().empty()) << peer.failures().front();
  EXPECT_EQ(peer.rowsLeft(), 0u);
}

}  // namespace
