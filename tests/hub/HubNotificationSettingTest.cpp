// The notification settings: row 1 of Notification_Setting with its
// defaults, changes stored at once and marked for the sync, the switches'
// toggles, the Hub's fetch and upload, the delayed forced push, and
// orvane-hub notif-settings.
#include <atomic>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "hub/HubPeer.h"
#include "hub/HubTestSupport.h"
#include "hub/ORVHubNotificationController.h"
#include "hub/ORVHubNotificationSetting.h"
#include "hub/ORVHubPersistController.h"
#include "hub/ORVHubSyncPolicyController.h"
#include "hub/ORVHubSyncThread.h"
#include "hub/OrvHubCommunicationModel.h"
#include "platform/base/Clock.h"
#include "platform/base/Database.h"
#include "platform/base/RunLoop.h"
#include "support/HubPeerProgram.h"

namespace {

// Counts the forced pushes asked for.
class SettingPushCounter : public ORVHubSyncThread {
 public:
  // A stub: a test that sees forcedPushes change knows that the forced push was asked for and not
  // another kind of sync.
  std::int32_t syncInterval() override { return 18000; }
  void manualAsyncWithHub() override {}
  void forcedAsyncPushToHub() override { ++forcedPushes; }
  // Atomic, so the test may read the count even when a push is asked for on another thread.
  std::atomic<int> forcedPushes = 0;
};

// Gives each test the database, a sync thread that only counts, and a scripted Hub where
// startPeer() is called. rows() reads the table and values() reads the record in memory, both in
// one text form, so the same literal shows whether the two agree.
class HubNotificationSettingTest : public hubtest::HubTest {
 protected:
  // The counter is installed before a test body runs, so a push asked for at any point in it is
  // counted.
  void SetUp() override {
    HubTest::SetUp();
    hub_ = ORVHubPersistController::sharedInstance();
    thread_ = std::make_shared<SettingPushCounter>();
    ORVHubSyncPolicyController::setSyncThread(thread_);
  }
  // The sync thread and the server address are static state and would carry over into the next
  // test. They are cleared before the peer goes away, so nothing is left pointing at a stopped
  // server.
  void TearDown() override {
    ORVHubSyncPolicyController::setSyncThread(nullptr);
    OrvHubCommunicationModel::setServerAddress(std::nullopt);
    peer_.reset();
    hub_.reset();
    HubTest::TearDown();
  }
  // Serves the reply table `table` (JSON text) as the Hub.
  void startPeer(const std::string& table) { peer_ = hubtest::startHubPeer(table); }
  // The block captures `done` by reference, so run(), count() and text() all rely on inDatabase()
  // finishing the block before it returns. If the block never runs, the result stays false.
  bool run(const std::string& sql) {
    bool done = false;
    hub_->inDatabase([&](base::Database& db) { done = db.update(sql); });
    return done;
  }
  // Gives -1 when the query yields no value, which keeps a missing result apart from a real count
  // of 0.
  std::int64_t count(const std::string& sql) {
    std::optional<std::int64_t> n;
    hub_->inDatabase([&](base::Database& db) { n = db.queryInt64(sql); });
    return n.value_or(-1);
  }
  // A missing value becomes "". group_concat over no rows is NULL in SQLite, so rows() on an
  // emptied table compares equal to "".
  std::string text(const std::string& sql) {
    std::optional<std::string> found;
    hub_->inDatabase([&](base::Database& db) { found = db.queryText(sql); });
    return found.value_or("");
  }
  // "id: newFollower ratingAgree fbJoined twJoined newsLetter newsPromotion
  // likePhoto /persistState" of every row, as integers.
  std::string rows() {
    // Adding 0 turns a value held as text into a number before it is joined. A NULL in any of the
    // columns makes the whole joined string NULL, and group_concat skips it, so such a row would
    // be absent from the result and not half printed.
    return text(
        "select group_concat(notif_set_id || ': ' || (newFollower+0) || ' ' || (ratingAgree+0) || "
        "' ' || (fbJoined+0) || ' ' || (twJoined+0) || ' ' || (newsLetter+0) || ' ' || "
        "(newsPromotion+0) || ' ' || (likePhoto+0) || ' /' || persistState, ', ') from "
        "Notification_Setting");
  }
  // The record's values in the same form.
  static std::string values(const ORVHubNotificationSetting& s) {
    // A record without an id prints 0 and so cannot match the "1: ..." that the tests expect.
    return std::to_string(s.id().value_or(0)) + ": " + std::to_string(s.newFollower()) + " " +
           std::to_string(s.ratingAgree()) + " " + std::to_string(s.fbJoined()) + " " +
           std::to_string(s.twJoined()) + " " + std::to_string(s.newsLetter()) + " " +
           std::to_string(s.newsPromotion()) + " " + std::to_string(s.likePhoto()) + " /" +
           std::to_string(s.currentState());
  }
  // Row 1 as the Hub last gave it: in sync (state 0).
  void storeSyncedRow(const std::string& settings) {
    // `settings` is pasted in as seven SQL literals in the column order above; state 0 and time 1
    // follow it. The tests call this before they first ask for the shared setting, which then
    // takes these values in place of the defaults.
    ASSERT_TRUE(
        run("insert into Notification_Setting (notif_set_id, newFollower, ratingAgree, "
            "fbJoined, twJoined, newsLetter, newsPromotion, likePhoto, persistState, lastUpdated) "
            "values (1, " +
            settings + ", 0, 1)"));
  }
  std::shared_ptr<ORVHubPersistController> hub_;
  // Shared with the policy controller; kept here so the tests can read the count.
  std::shared_ptr<SettingPushCounter> thread_;
  // Null until startPeer() is called, so only tests that start a peer may use it.
  std::unique_ptr<hubtest::HubPeer> peer_;
};

// With no row stored, the first sharedInstance() both fills the record and writes row 1. State 1
// marks a row that still has to be sent, as opposed to state 3 for a changed one and 0 for one in
// sync.
TEST_F(HubNotificationSettingTest, AFreshInstallationStoresTheDefaultsToBeSent) {
  const auto setting = ORVHubNotificationSetting::sharedInstance();
  EXPECT_EQ(values(*setting), "1: 3 3 3 3 0 2 3 /1");
  EXPECT_EQ(rows(), "1: 3 3 3 3 0 2 3 /1");
  // rows() adds 0 to the values and would hide one stored as text, so the type is asked for here.
  // The query gives 1 only if both halves hold, and count() gives -1 if there is no row at all.
  EXPECT_EQ(count("select typeof(newsPromotion) = 'integer' and lastUpdated > 1000000000 "
                  "from Notification_Setting"),
            1)
      << "integers, and the database's time in seconds";
  EXPECT_EQ(ORVHubNotificationSetting::sharedInstance(), setting) << "made once";
  EXPECT_EQ(setting->delay(), 0) << "later changes are stored at once";
}

TEST_F(HubNotificationSettingTest, AStoredRowReplacesTheDefaults) {
  // Written as text, as the table's TEXT columns may hold them.
  storeSyncedRow("'1', '2', '0', '3', '1', 0, '2'");
  const auto setting = ORVHubNotificationSetting::sharedInstance();
  EXPECT_EQ(values(*setting), "1: 1 2 0 3 1 0 2 /0");
  EXPECT_EQ(rows(), "1: 1 2 0 3 1 0 2 /0");
  // Loading a row is no change: it keeps state 0 and leaves nothing for the sync.
  EXPECT_FALSE(ORVHubSyncPolicyController::sharedInstance()->hasChangedData());
}

TEST_F(HubNotificationSettingTest, AChangeIsStoredAtOnceAndMarkedForTheSync) {
  storeSyncedRow("3, 3, 3, 3, 0, 2, 3");
  const auto setting = ORVHubNotificationSetting::sharedInstance();
  const auto policy = ORVHubSyncPolicyController::sharedInstance();
  setting->setRatingAgree(3);
  EXPECT_EQ(rows(), "1: 3 3 3 3 0 2 3 /0") << "an equal value marks nothing";
  EXPECT_FALSE(policy->hasChangedData());

  // Each setter writes its own column.
  setting->setNewFollower(2);
  // Every new value differs from the stored one (3 3 3 3 0 2 3 becomes 2 1 0 1 1 3 0), so a setter
  // that wrote nothing, or wrote into a neighbour's column, would show in the row.
  setting->setRatingAgree(1);
  setting->setFbJoined(0);
  setting->setTwJoined(1);
  setting->setNewsLetter(1);
  setting->setNewsPromotion(3);
  setting->setLikePhoto(0);
  EXPECT_EQ(rows(), "1: 2 1 0 1 1 3 0 /3") << "no wait: stored on the calling thread";
  EXPECT_TRUE(policy->hasChangedData());
}

TEST_F(HubNotificationSettingTest, ALogOutResetsTheRecordIncludingTheNewsletter) {
  const auto setting = ORVHubNotificationSetting::sharedInstance();
  // Both values are moved off their defaults (0 to 1 and 3 to 1), so the reset below has something
  // to undo.
  setting->setNewsLetter(1);
  setting->setLikePhoto(1);
  hub_->logout();  // the tables are emptied
  EXPECT_EQ(rows(), "");
  // After logout() the table has no row. This call puts the defaults into the object `setting`
  // already points to and stores row 1 again with state 1, so holders of the shared record need
  // not fetch it anew.
  ORVHubNotificationSetting::initEmptySettings();
  EXPECT_EQ(ORVHubNotificationSetting::sharedInstance(), setting);
  // The next account must not be subscribed to the newsletter by the last.
  EXPECT_EQ(values(*setting), "1: 3 3 3 3 0 2 3 /1");
  EXPECT_EQ(rows(), "1: 3 3 3 3 0 2 3 /1");
}

TEST_F(HubNotificationSettingTest, TheSwitchesToggleTheirOwnBit) {
  struct Case {
    std::int32_t value, phone, email;
  };
  // E-mail is bit 1 and phone is bit 2, and a toggle flips its bit and keeps the other. From 3
  // (both), the phone toggle gives 1 and the e-mail toggle gives 2; from 0 they give 2 and 1.
  const Case cases[] = {{0, 2, 1}, {1, 3, 0}, {2, 0, 3}, {3, 1, 2}};
  for (const auto& c : cases) {
    EXPECT_EQ(ORVHubNotificationSetting::togglePhone(c.value), c.phone) << c.value;
    EXPECT_EQ(ORVHubNotificationSetting::toggleEmail(c.value), c.email) << c.value;
  }
}

TEST_F(HubNotificationSettingTest, TheFetchWritesTheHubsValuesAndMarksOnlyDifferences) {
  // The newsletter is 1 and not its default 0, so a fetch that reset it would be noticed.
  storeSyncedRow("3, 3, 3, 3, 1, 2, 3");
  const auto setting = ORVHubNotificationSetting::sharedInstance();
  // The peer answers in table order: first the stored values, then a reply in which all but TWJoin
  // differ. The Hub's names are not the column names: ratAgree fills ratingAgree and imageLike
  // fills likePhoto.
  startPeer(R"([
    {"call": "GET user/notification/setting/get", "envelope": {"success": true, "whoami": 9,
     "return": {"newFollower": 3, "ratAgree": 3, "FBJoin": 3, "TWJoin": 3,
                "newspromotion": 2, "imageLike": 3}}},
    {"call": "GET user/notification/setting/get", "envelope": {"success": true,
     "return": {"newFollower": 1, "ratAgree": 2, "FBJoin": 0, "TWJoin": 3,
                "newspromotion": 0, "imageLike": 2}}}
  ])");
  ORVHubResponse equal = ORVHubNotificationController::getNotificationSetting();
  EXPECT_TRUE(equal.success());
  // The first envelope carries a whoami of 9 on purpose, so there is a value that must not turn up
  // here.
  EXPECT_FALSE(equal.whoAmI()) << "the settings fetch reads no whoami";
  EXPECT_TRUE(equal.hubResponseObject().is_null());
  EXPECT_EQ(rows(), "1: 3 3 3 3 1 2 3 /0") << "equal values mark nothing";
  EXPECT_FALSE(ORVHubSyncPolicyController::sharedInstance()->hasChangedData());

  EXPECT_TRUE(ORVHubNotificationController::getNotificationSetting().success());
  // The newsletter is not in the reply and keeps its value.
  EXPECT_EQ(values(*setting), "1: 1 2 0 3 1 0 2 /3");
  // A differing value from the Hub marks the row with state 3 just as a setter does, so it then
  // counts as data to be sent.
  EXPECT_EQ(rows(), "1: 1 2 0 3 1 0 2 /3");
  EXPECT_TRUE(ORVHubSyncPolicyController::sharedInstance()->hasChangedData());

  const auto requests = peer_->requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_TRUE(requests[0].body.empty());
  EXPECT_TRUE(requests[0].header("user-agent"));
  EXPECT_FALSE(requests[0].header("content-type"));
  // The text after << is evaluated only when the check fails, so front() is not called on an empty
  // list.
  EXPECT_TRUE(peer_->failures().empty()) << peer_->failures().front();
}

TEST_F(HubNotificationSettingTest, AFailedFetchChangesNothing) {
  storeSyncedRow("1, 1, 1, 1, 1, 1, 1");
  const auto setting = ORVHubNotificationSetting::sharedInstance();
  // Every value is 3 while the stored row holds only 1s, so a single value taken from a failed
  // reply would show.
  const std::string reply = R"("return": {"newFollower": 3, "ratAgree": 3, "FBJoin": 3,
                                 "TWJoin": 3, "newspromotion": 3, "imageLike": 3})";
  // Four ways to fail: an HTTP error, a body that is not JSON, a good envelope cut off after 5
  // bytes, and a refusal that still carries a full set of values.
  startPeer(R"([
    {"call": "GET user/notification/setting/get", "status": 500, "body": "<html>"},
    {"call": "GET user/notification/setting/get", "body": "not json"},
    {"call": "GET user/notification/setting/get", "envelope": {"success": true, )" +
            reply + R"(}, "drop": 5},
    {"call": "GET user/notification/setting/get",
     "envelope": {"success": false, "errorCode": 6, "errorMessage": "db down", )" +
            reply + R"(}}
  ])");
  struct Expected {
    std::optional<std::int64_t> code;
    std::optional<std::string> msg;
  };
  // One entry for each reply above, in order. An HTTP error and an unreadable body give no code, a
  // broken transfer gives the transport code, and a refusal passes on the Hub's own code and
  // message.
  const Expected expected[] = {{std::nullopt, std::nullopt},
                               {std::nullopt, std::nullopt},
                               {ORVHubResponse::kTransportErrorCode, std::nullopt},
                               {6, "db down"}};
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    const ORVHubResponse response = ORVHubNotificationController::getNotificationSetting();
    EXPECT_FALSE(response.success()) << i;
    EXPECT_EQ(response.errorCode(), expected[i].code) << i;
    // Only the refusal has a message to compare; for the other three the message is left
    // unchecked.
    if (expected[i].msg) {
      EXPECT_EQ(response.msg(), expected[i].msg) << i;
    }
    EXPECT_EQ(rows(), "1: 1 1 1 1 1 1 1 /0") << i;
    EXPECT_EQ(values(*setting), "1: 1 1 1 1 1 1 1 /0") << i;
  }
  EXPECT_TRUE(peer_->failures().empty()) << peer_->failures().front();
}

TEST_F(HubNotificationSettingTest, AValueThatIsNoSettingIsKept) {
  storeSyncedRow("3, 3, 3, 3, 0, 2, 3");
  const auto setting = ORVHubNotificationSetting::sharedInstance();
  // A string, a number above 3, a negative one and 4294967298 are each ignored; the last is 2^32 +
  // 2 and would pass as 2 if it were cut to 32 bits. newspromotion is absent and keeps its 2. The
  // 1.0 is a whole number and is taken.
  startPeer(R"([
    {"call": "GET user/notification/setting/get", "envelope": {"success": true,
     "return": {"newFollower": "1", "ratAgree": 7, "FBJoin": -1, "TWJoin": 4294967298,
                "imageLike": 1.0}}}
  ])");
  // Ignored values do not make the fetch fail.
  EXPECT_TRUE(ORVHubNotificationController::getNotificationSetting().success());
  EXPECT_EQ(values(*setting), "1: 3 3 3 3 0 2 1 /3") << "only the whole number 1 is taken";
}

TEST_F(HubNotificationSettingTest, TheUploadSendsTheSevenValues) {
  const auto setting = ORVHubNotificationSetting::sharedInstance();
  setting->setNewsLetter(1);
  setting->setLikePhoto(2);
  // The first row demands a gzip body with all seven values under the Hub's names; the second
  // refuses the same upload.
  startPeer(R"([
    {"call": "POST user/notification/setting/set", "expect": {"gzip": true, "body":
     {"newFollower": 3, "ratAgree": 3, "FBJoin": 3, "TWJoin": 3, "newsletter": 1,
      "newspromotion": 2, "imageLike": 2}}, "envelope": {"success": true}},
    {"call": "POST user/notification/setting/set", "envelope": {"success": false,
     "errorCode": 6}}
  ])");
  EXPECT_TRUE(ORVHubNotificationController::updateNotificationSetting().success());
  // The new record had state 1 and the two setters raised it to 3. Neither the accepted nor the
  // refused upload lowers it, so the row below still ends in /3.
  EXPECT_EQ(setting->currentState(), 3) << "marking it unchanged is the sync's work";
  const ORVHubResponse failed = ORVHubNotificationController::updateNotificationSetting();
  EXPECT_FALSE(failed.success());
  EXPECT_EQ(failed.errorCode(), 6);
  EXPECT_EQ(rows(), "1: 3 3 3 3 1 2 2 /3");
  // The peer's "expect" checks only the keys it lists, so the size is what rules out an eighth
  // one.
  EXPECT_EQ(peer_->requestJson(0).size(), 7u);
  EXPECT_TRUE(peer_->failures().empty()) << peer_->failures().front();
}

TEST_F(HubNotificationSettingTest, PressesWithinFiveSecondsGiveOneForcedPush) {
  base::VirtualClock clock;
  // Installed before the setting is made and used, so its delay runs on the virtual clock and
  // advance() replaces real waiting.
  base::ScopedClockOverride useClock(clock);
  const auto setting = ORVHubNotificationSetting::sharedInstance();
  // A fresh record has state 1 and would count as changed, so it is set to 0 for the first check.
  setting->setCurrentState(0);
  setting->pushToHub();
  advance(clock, 6);
  EXPECT_EQ(thread_->forcedPushes, 0) << "an unchanged record asks for no push";

  setting->setNewFollower(2);
  setting->pushToHub();
  advance(clock, 2);
  setting->setNewFollower(0);
  setting->pushToHub();
  advance(clock, 2);
  setting->setNewFollower(1);
  setting->pushToHub();
  // Counted from the first press, the presses fall at 0, 2 and 4 seconds, so the push is due at 9.
  // This step reaches 8.9 and the next one 9.1.
  advance(clock, 4.9);
  EXPECT_EQ(thread_->forcedPushes, 0) << "each press moves the push";
  advance(clock, 0.2);
  EXPECT_EQ(thread_->forcedPushes, 1);
  // Long enough for a push left over from an earlier press, or a repeated one, to show up.
  advance(clock, 10);
  EXPECT_EQ(thread_->forcedPushes, 1);
}

}  // namespace

namespace {

// orvane-hub notif-settings against the scripted Hub program.
class NotificationSettingsToolTest : public hubtest::HubToolRunTest {};

// The runs build on each other: each prints the settings and the state that the one before left
// stored, going from 1 to 3 by the fetch and to 0 by the accepted send. Their order must therefore
// match the rows of the reply table.
TEST_F(NotificationSettingsToolTest, PrintsFetchesAndSendsTheSettings) {
  const auto shown = hub({"notif-settings"});
  EXPECT_EQ(shown.exitStatus, 0) << shown.output;
  expectIn(shown, "notification settings (state 1: to be sent):\n");
  expectIn(shown, "  newFollower    3 (phone and e-mail)\n");
  expectIn(shown, "  newsLetter     0 (none)\n");
  expectIn(shown, "  newsPromotion  2 (phone)\n");

  auto peer =
      orvtest::HubPeerProgram::start(hubtest::hubReplyTablePath("notif-settings-tool.json"));
  ASSERT_TRUE(peer) << peer.error();
  const std::string url = (*peer)->url();
  const auto fetched = hub({"--hub-url", url, "notif-settings", "fetch"});
  EXPECT_EQ(fetched.exitStatus, 0) << fetched.output;
  expectIn(fetched, "fetch: done\n");
  expectIn(fetched, "  newFollower    1 (e-mail)\n");
  expectIn(fetched, "  likePhoto      0 (none)\n");
  expectIn(fetched, "state 3: to be sent");

  // A refused send exits with 1 but still prints the settings, and the state stays 3 so that they
  // can be sent again.
  const auto refused = hub({"--hub-url", url, "notif-settings", "send"});
  EXPECT_EQ(refused.exitStatus, 1) << refused.output;
  expectIn(refused, "send: failed (code 6: database down)\n");
  expectIn(refused, "state 3: to be sent");

  // Unlike updateNotificationSetting() alone, the tool's send also marks the record as in sync.
  const auto sent = hub({"--hub-url", url, "notif-settings", "send"});
  EXPECT_EQ(sent.exitStatus, 0) << sent.output;
  expectIn(sent, "send: done\n");
  expectIn(sent, "state 0: in sync");

  const auto dropped = hub({"--hub-url", url, "notif-settings", "fetch"});
  EXPECT_EQ(dropped.exitStatus, 1) << dropped.output;
  // The text is matched only up to the code, so what follows it is left open.
  expectIn(dropped, "fetch: failed (code -5");
  expectIn(dropped, "  newFollower    1 (e-mail)\n");
  expectIn(dropped, "state 0: in sync");
  EXPECT_EQ((*peer)->stop(), 0) << (*peer)->output();
  // Two fetches and two sends; the first run had no Hub address and is not among them.
  EXPECT_EQ((*peer)->answered(), 4u) << (*peer)->output();
}

}  // namespace
