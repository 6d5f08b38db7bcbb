// The program's own Hub requests of accounts and the community against the
// stateful Hub stand-in: sign-up, verification and log-in, password change,
// the profile, search, follows and their notification, as the screens call
// them. Another user speaks to the stand-in directly.
#include <chrono>
#include <cstdint>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include "accounts/ORVHubAuthController.h"
#include "accounts/ORVHubUserProfileController.h"
#include "hub/ORVHubAccountServices.h"
#include "hub/ORVHubNotificationController.h"
#include "hub/ORVHubObjectController.h"
#include "hub/ORVHubRecommendationController.h"
#include "hub/ORVHubSyncPolicyController.h"
#include "hub/ORVHubUser.h"
#include "hub/OrvHubCommunicationModel.h"
#include "hub/sync/ORVHubChangeSetRecords.h"
#include "hub/sync/ORVHubController.h"
#include "hub/sync/ORVHubFacadeNeighbours.h"
#include "orvane-hubstand/HubStandIn.h"
#include "platform/base/Json.h"
#include "platform/base/RunLoop.h"
#include "platform/device/LocalNotifications.h"
#include "userdata/UserDataTestSupport.h"

namespace standinclient {
namespace {

using json = nlohmann::json;
using Policy = ORVHubSyncPolicyController;

// Ben's device, a user of its own on the stand-in.
constexpr const char* kBenQuery =
    "?access_token=BEN0000000000000000000000000000001700000000"
    "&installation_uuid=benAAAAAAAAAAA1&device=x86_64";

class HubStandClientTest : public userdatatest::UserDataTest {
 protected:
  void SetUp() override {
    UserDataTest::SetUp();
    device::LocalNotifications::shared().reset();
    ASSERT_TRUE(connectWithPortoInstalled());
    hubstand::HubStandInOptions options;
    options.databasePath = temp_.file("hubstand.sqlite");
    options.accountPerToken = true;
    stand_ = std::make_unique<hubstand::HubStandIn>(options);
    const base::Status started = stand_->start();
    ASSERT_TRUE(started.ok()) << started.error();
    // The URL is handed over only after the start has been asserted, so the program is not sent to
    // a server that did not come up.
    OrvHubCommunicationModel::setServerAddress(stand_->url());
    controller_ = std::make_shared<ORVHubController>(std::make_shared<ORVHubChangeSetRecords>(),
                                                     std::make_shared<ORVHubFacadeNeighbours>());
    ORVHubController::setSharedInstance(controller_);
    controller_->initBackgroundTask(true);
    Policy::sharedInstance()->setNetStatus(Policy::kNetWifi);
  }
  void TearDown() override {
    controller_->stop();
    ORVHubController::setSharedInstance(nullptr);
    controller_.reset();
    disconnectAndForgetMaps();
    stand_.reset();
    device::LocalNotifications::shared().reset();
    ORVHubAuthController::resetSharedInstanceForTesting();
    ORVHubObjectController::resetSharedInstanceForTesting();
    UserDataTest::TearDown();
  }

  // Posts JSON past the program's communication model, so neither its token nor its state is
  // touched. No answer is recorded as a failure and gives a null value; a body that does not parse
  // gives null as well.
  json request(const std::string& target, const json& body) {
    httplib::Client client("127.0.0.1", stand_->port());
    client.set_read_timeout(30, 0);
    const httplib::Result result = client.Post(target.c_str(), body.dump(), "application/json");
    if (!result) {
      ADD_FAILURE() << target << ": no answer";
      return json();
    }
    return base::parseJson(result->body).value_or(json());
  }
  // Runs `call` on a thread of its own, as the screens run the account
  // requests, while this thread serves the main run loop (a sync that a
  // request starts waits for it); its result.
  template <typename Call>
  auto offMain(Call call) -> decltype(call()) {
    // The future carries the call's result back, and also an exception thrown on the worker, which
    // `get()` throws again on the test's thread.
    std::packaged_task<decltype(call())()> task(std::move(call));
    auto result = task.get_future();
    std::thread worker(std::move(task));
    // Waiting zero seconds only asks whether the result is there, so the run loop is not blocked
    // by the check; after 60 seconds the loop gives up.
    const bool done = base::RunLoop::main().runUntil(
        [&] { return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
        60.0);
    // Joined even after a timeout, because destroying a thread that is still joinable ends the
    // whole program.
    worker.join();
    EXPECT_TRUE(done) << "the request did not end";
    return result.get();
  }

  // Ben signs up on his own device; his Hub id.
  std::int64_t benSignsUp() {
    // The password goes out as the hash the program's own helper makes, not as plain text. A reply
    // without `whoami` gives 0, which the caller rejects with its check for a positive id.
    const json reply = request(std::string("/user/profile") + kBenQuery,
                               {{"email", "ben@example.org"},
                                {"password", ORVHubAuthController::sha1OfPassword("ben's")},
                                {"name", "Ben"}});
    EXPECT_TRUE(reply.value("success", false)) << reply.dump();
    return reply.value("whoami", std::int64_t{0});
  }

  std::unique_ptr<hubstand::HubStandIn> stand_;
  std::shared_ptr<ORVHubController> controller_;
};

TEST_F(HubStandClientTest, SignUpVerificationLogInAndPasswordChange) {
  const auto auth = ORVHubAuthController::sharedInstance();
  offMain([&] {
    auth->emailAuthPwdUserName("anna@example.org", "secret", std::string("Anna"));
    return 0;
  });
  ORVHubUserResponse profile = ORVHubUserProfileController::getUserProfile();
  ASSERT_TRUE(profile.response.success()) << profile.response.description();
  ASSERT_TRUE(profile.user);
  EXPECT_EQ(profile.user->email().value_or(""), "anna@example.org");
  EXPECT_EQ(profile.user->name().value_or(""), "Anna");
  // The fallback -1 keeps a missing field apart from the real value 0 of an account not yet
  // verified.
  EXPECT_EQ(profile.user->authenticated().value_or(-1), 0);
  const std::int64_t anna = profile.response.whoAmI().value_or(0);
  ASSERT_GT(anna, 0);

  ASSERT_TRUE(request("/control/verify", {{"email", "anna@example.org"}}).value("success", false));
  profile = ORVHubUserProfileController::getUserProfile();
  ASSERT_TRUE(profile.user);
  EXPECT_EQ(profile.user->authenticated().value_or(-1), 1);

  // The refused change must leave the password as it was: the next call still gives "secret" as
  // the old one and goes through.
  EXPECT_EQ(offMain([&] { return auth->changePasswordNewPwd("wrong", "better"); }), 14);
  // A change that went through answers 1, a refusal the Hub's code.
  EXPECT_EQ(offMain([&] { return auth->changePasswordNewPwd("secret", "better"); }), 1);

  // Logged out: a fresh token is a user of its own until it logs in again.
  OrvHubCommunicationModel::sharedInstance()->removeAllKeys();
  // The fallback is Anna's own id, so a missing answer fails the check instead of passing for a
  // different user.
  EXPECT_NE(ORVHubUserProfileController::whoAmI().whoAmI().value_or(anna), anna);
  const auto logIn = [&](const std::string& password) {
    return offMain([&] {
      return auth->loginPwdFbtokenTwTwSecret(std::string("anna@example.org"), password,
                                             std::nullopt, std::nullopt, std::nullopt);
    });
  };
  // The old password is refused with 12 and the new one answers 0. Success is 0 for a log-in but 1
  // for a password change, so the two results cannot be checked alike.
  EXPECT_EQ(logIn("secret"), 12);
  EXPECT_EQ(logIn("better"), 0);
  // The log-in leads back to the id from the sign-up, not to another account.
  EXPECT_EQ(ORVHubUserProfileController::whoAmI().whoAmI().value_or(0), anna);
}

TEST_F(HubStandClientTest, SearchFollowersAndTheFollowNotification) {
  const auto auth = ORVHubAuthController::sharedInstance();
  offMain([&] {
    auth->emailAuthPwdUserName("anna@example.org", "secret", std::string("Anna"));
    return 0;
  });
  const std::int64_t anna = ORVHubUserProfileController::whoAmI().whoAmI().value_or(0);
  const std::int64_t ben = benSignsUp();
  ASSERT_GT(ben, 0);

  // Two letters are enough to find Ben, and the size check below shows that Anna is not among the
  // results.
  const auto found = ORVHubRecommendationController::searchUser("Be");
  ASSERT_TRUE(found && found->users);
  ASSERT_EQ(found->users->size(), 1u);
  EXPECT_EQ((*found->users)[0]->hubID().value_or(0), ben);
  EXPECT_EQ((*found->users)[0]->name().value_or(""), "Ben");
  const ORVHubUserResponse seen = ORVHubRecommendationController::getAnyUserProfile(ben);
  ASSERT_TRUE(seen.user);
  EXPECT_EQ(seen.user->name().value_or(""), "Ben");

  // Ben follows Anna through his sync.
  const json followed = request(std::string("/user/push") + kBenQuery,
                                {{"following", {{{"userId", anna}, {"deleted", false}}}}});
  ASSERT_TRUE(followed.value("success", false)) << followed.dump();
  // A list starts at its first page, as its screen asks for it.
  ORVHubObjectController::sharedInstance()->setLastOffset(0);
  const auto followers = ORVHubRecommendationController::getUserFollowers(anna);
  ASSERT_TRUE(followers && followers->users);
  ASSERT_EQ(followers->users->size(), 1u);
  EXPECT_EQ((*followers->users)[0]->hubID().value_or(0), ben);
  const ORVHubFollowStatsResponse stats =
      ORVHubRecommendationController::getUserFollowStats({anna});
  // One id was asked for, so one entry is expected; its count agrees with the follower list read
  // just before.
  ASSERT_EQ(stats.stats.size(), 1u);
  EXPECT_EQ(stats.stats[0].followers.value_or(-1), 1);

  const ORVHubResponse fetched = ORVHubNotificationController::getNotification(0);
  ASSERT_TRUE(fetched.success()) << fetched.description();
  // A successful fetch does not yet show that anything was kept, so the stored row is counted, by
  // a text that holds the name Ben signed up with.
  EXPECT_EQ(count("select count(*) from Notification where notif_message=?",
                  {std::string("Ben follows you now.")}),
            1);
}

}  // namespace
}  // namespace standinclient
