// The program's notification services against the scripted Hub: the sync's
// neighbours fetch notifications and exchange the notification settings
// (sent while changed, then unchanged without a new write mark; fetched
// while unchanged; a setting changed while the values were on their way is
// sent again), the device token goes with the content language from the
// sync and with the interface language from a registration, where it is
// stored only once the Hub took it and never logged; a log-out's device
// removal and the settings' reset.
#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/LoggedLines.h"
#include "app/ORVAppOutsideEvents.h"
#include "app/ORVHubAccountSetup.h"
#include "app/ORVProgramOutsideEventHandlers.h"
#include "app/ORVProgramOutsideEventServices.h"
#include "app/ORVProgramSyncNeighbours.h"
#include "hub/HubPeer.h"
#include "hub/HubTestSupport.h"
#include "hub/ORVHubDeviceToken.h"
#include "hub/ORVHubNotificationSetting.h"
#include "hub/ORVHubSyncPolicyController.h"
#include "hub/OrvHubCommunicationModel.h"
#include "platform/base/Database.h"
#include "platform/base/RunLoop.h"
#include "platform/base/UserDefaults.h"
#include "platform/ui/Application.h"
#include "shell/ORVDeviceInformationSingleton.h"

namespace {

using apptest::LoggedLines;

// The settings' reply keys with the defaults' values.
const char* const kProgramNotifDefaultSettings =
    R"({"newFollower": 3, "ratAgree": 3, "FBJoin": 3, "TWJoin": 3, "newspromotion": 2,
        "imageLike": 3})";

class ProgramNotificationsTest : public hubtest::HubTest {
 protected:
  void SetUp() override {
    HubTest::SetUp();
    ORVHubNotificationSetting::initEmptySettings();
  }
  void TearDown() override {
    OrvHubCommunicationModel::setServerAddress(std::nullopt);
    ORVDeviceInformationSingleton::resetForTesting();
    HubTest::TearDown();
  }

  // A Hub answering `table` (a reply table's JSON text).
  std::unique_ptr<hubtest::HubPeer> hub(const std::string& table) {
    return hubtest::startHubPeer(table);
  }
  static std::string failuresOf(const hubtest::HubPeer& peer) {
    return ::testing::PrintToString(peer.failures());
  }
  // The stored row's persistState (none without a row).
  std::optional<std::int64_t> storedSettingsState() {
    auto db = openHubDatabase();
    auto rows = db->query("select persistState from Notification_Setting where notif_set_id=1");
    if (!rows.next()) return std::nullopt;
    return rows.getInt64(0);
  }

  ORVProgramSyncNeighbours neighbours_{nullptr};
};

TEST_F(ProgramNotificationsTest, SettingsAreSentWhileChangedAndFetchedWhileInSync) {
  const auto peer = hub(std::string(R"([
    {"call": "POST user/notification/setting/set", "expect": {"body": {"newFollower": 3,
      "ratAgree": 3, "FBJoin": 3, "TWJoin": 3, "newsletter": 0, "newspromotion": 2,
      "imageLike": 3}}, "envelope": {"success": true}},
    {"call": "GET user/notification/setting/get", "envelope": {"success": true,
      "return": )") + kProgramNotifDefaultSettings +
                        R"(}},
    {"call": "POST user/notification/setting/set", "expect": {"body": {"newFollower": 1}},
     "envelope": {"success": false, "errorCode": 9, "errorMessage": "try later"}},
    {"call": "POST user/notification/setting/set", "expect": {"body": {"newFollower": 1}},
     "envelope": {"success": true}},
    {"call": "GET user/notification/setting/get", "envelope": {"success": true,
      "return": {"newFollower": 1, "ratAgree": 3, "FBJoin": 3, "TWJoin": 3,
                 "newspromotion": 2, "imageLike": 3}}}
  ])");
  const auto settings = ORVHubNotificationSetting::sharedInstance();
  const auto policy = ORVHubSyncPolicyController::sharedInstance();
  ASSERT_EQ(settings->currentState(), 1) << "a fresh installation's defaults are to be sent";

  struct Step {
    const char* name;
    std::optional<std::int32_t> newFollower;  // set before the sync
    std::int32_t state;                       // after it
  } steps[] = {
      {"the defaults sent", std::nullopt, 0},
      {"in sync: fetched, the same values", std::nullopt, 0},
      {"changed, refused: still changed", 1, 3},
      {"sent again, taken", std::nullopt, 0},
      {"in sync: fetched", std::nullopt, 0},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    if (step.newFollower) settings->setNewFollower(*step.newFollower);
    policy->setHasChangedData(false);
    neighbours_.syncNotificationSettings();
    EXPECT_EQ(settings->currentState(), step.state);
    EXPECT_EQ(storedSettingsState(), step.state);
    EXPECT_FALSE(policy->hasChangedData()) << "the sync's own mark started another sync";
  }
  EXPECT_EQ(settings->newFollower(), 1);
  EXPECT_EQ(peer->rowsLeft(), 0u);
  EXPECT_TRUE(peer->failures().empty()) << failuresOf(*peer);
}

// The user presses a switch while the sync sends the values: the press is
// not lost, the record stays changed and the next sync sends it.
TEST_F(ProgramNotificationsTest, ASettingChangedDuringTheSendIsSentAgain) {
  const auto peer = hub(R"([
    {"call": "POST user/notification/setting/set", "expect": {"body": {"imageLike": 3}},
     "hold": true, "envelope": {"success": true}},
    {"call": "POST user/notification/setting/set", "expect": {"body": {"imageLike": 1}},
     "envelope": {"success": true}}
  ])");
  const auto settings = ORVHubNotificationSetting::sharedInstance();
  std::thread sync([this] { neighbours_.syncNotificationSettings(); });
  // The press once the Hub has the first values.
  EXPECT_TRUE(base::RunLoop::main().runUntil([&] { return peer->requests().size() == 1; }, 10.0));
  settings->setLikePhoto(1);
  peer->release();
  sync.join();
  EXPECT_EQ(settings->currentState(), 3);
  neighbours_.syncNotificationSettings();
  EXPECT_EQ(settings->currentState(), 0);
  EXPECT_EQ(peer->rowsLeft(), 0u);
  EXPECT_TRUE(peer->failures().empty()) << failuresOf(*peer);
}

TEST_F(ProgramNotificationsTest, TheFetchesAnswerTheirRequestsSuccess) {
  const auto peer = hub(R"([
    {"call": "POST user/notification/get", "envelope": {"success": true,
      "return": {"notifications": [], "users": []}}},
    {"call": "POST user/notification/get", "status": 500, "body": "busy"},
    {"call": "POST user/notification/4711/get", "envelope": {"success": true,
      "return": {"notifications": [], "users": []}}},
    {"call": "POST user/notification/4712/get", "body": "{\"succ"}
  ])");
  EXPECT_TRUE(neighbours_.getNotification(1700000000));
  EXPECT_FALSE(neighbours_.getNotification(1700000000));
  EXPECT_TRUE(neighbours_.getSingleNotification(4711));
  EXPECT_FALSE(neighbours_.getSingleNotification(4712));
  EXPECT_EQ(peer->rowsLeft(), 0u);
  EXPECT_TRUE(peer->failures().empty()) << failuresOf(*peer);
}

// The sync sends the stored token with the content language (one of the
// five codes), a registration with the interface language as it stands.
TEST_F(ProgramNotificationsTest, TheTokenGoesWithTheContentOrTheInterfaceLanguage) {
  base::UserDefaults::standard().setObject("AppleLanguages", nlohmann::json::array({"fr"}));
  ORVDeviceInformationSingleton::resetForTesting();
  const auto peer = hub(R"([
    {"call": "POST user/profile/device/info",
     "expect": {"body": {"token": "0abcff", "lang": "fr"}}, "envelope": {"success": true}},
    {"call": "POST user/profile/device/info",
     "expect": {"body": {"token": "0abcff", "lang": "fr"}},
     "envelope": {"success": false, "errorCode": 4, "errorMessage": "unknown device"}},
    {"call": "POST user/profile/device/info",
     "expect": {"body": {"token": "0abcff", "lang": "de-AT"}}, "envelope": {"success": true}},
    {"call": "POST user/profile/device/info", "status": 500, "body": "busy"}
  ])");
  LoggedLines logged;
  neighbours_.uploadDevice("0abcff");
  neighbours_.uploadDevice("0abcff");
  EXPECT_EQ(logged.containing("did not take the device token").size(), 1u);
  ORVProgramOutsideEventHandlers handlers;
  EXPECT_TRUE(handlers.uploadDevice("0abcff", "de-AT"));
  EXPECT_FALSE(handlers.uploadDevice("0abcff", "de-AT"));
  EXPECT_EQ(peer->rowsLeft(), 0u);
  EXPECT_TRUE(peer->failures().empty()) << failuresOf(*peer);
  for (const auto& line : logged.lines()) {
    EXPECT_EQ(line.find("0abcff"), std::string::npos) << line;
  }
}

// A registration's token through the program's handlers and services: kept
// in the secret store only once the Hub took it; the stored one is not sent
// again.
TEST_F(ProgramNotificationsTest, ARegisteredTokenIsStoredOnlyOnceTheHubTookIt) {
  const auto peer = hub(R"([
    {"call": "POST user/profile/device/info", "expect": {"body": {"token": "12ab"}},
     "envelope": {"success": false, "errorMessage": "try later"}},
    {"call": "POST user/profile/device/info", "expect": {"body": {"token": "12ab"}},
     "envelope": {"success": true}}
  ])");
  LoggedLines logged;
  struct Step {
    const char* name;
    std::size_t requests;
    std::optional<std::string> stored;
  } steps[] = {
      {"refused: not stored", 1, std::nullopt},
      {"sent again, taken: stored", 2, "12ab"},
      {"the stored one: not sent", 2, "12ab"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    {
      ORVAppOutsideEvents events(std::make_shared<ORVProgramOutsideEventHandlers>(),
                                 std::make_shared<ORVProgramOutsideEventServices>());
      events.didRegisterForRemoteNotificationsWithDeviceToken(ui::Application::sharedApplication(),
                                                              std::string("\x12\xab", 2));
    }  // waits for the upload
    EXPECT_EQ(peer->requests().size(), step.requests);
    EXPECT_EQ(ORVHubDeviceToken::stored(), step.stored);
  }
  EXPECT_TRUE(peer->failures().empty()) << failuresOf(*peer);
  for (const auto& line : logged.lines()) {
    EXPECT_EQ(line.find("12ab"), std::string::npos) << line;
  }
}

TEST_F(ProgramNotificationsTest, TheAccountServicesRemoveTheDeviceAndResetTheSettings) {
  const auto peer = hub(R"([
    {"call": "POST user/profile/device/remove", "expect": {"body": {"token": "0a1b"}},
     "envelope": {"success": true}},
    {"call": "POST user/profile/device/remove", "status": 500, "body": "busy"}
  ])");
  ORVProgramAccountServices accounts;
  EXPECT_TRUE(accounts.removeDevice("0a1b").success());
  EXPECT_FALSE(accounts.removeDevice("0a1b").success());
  EXPECT_EQ(peer->rowsLeft(), 0u);
  EXPECT_TRUE(peer->failures().empty()) << failuresOf(*peer);

  // At a log-out the store is a new one: the reset writes the defaults,
  // which the next sync sends.
  const auto settings = ORVHubNotificationSetting::sharedInstance();
  settings->setNewsPromotion(0);
  ASSERT_TRUE(openHubDatabase()->update("delete from Notification_Setting"));
  accounts.initEmptyNotificationSettings();
  const auto reset = ORVHubNotificationSetting::sharedInstance();
  EXPECT_EQ(reset->newsPromotion(), 2);
  EXPECT_EQ(reset->currentState(), 1);
  EXPECT_EQ(storedSettingsState(), 1);
}

}  // namespace
