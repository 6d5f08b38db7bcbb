// The friend finder against a Hub peer: the three bodies and paths, the
// users of the reply's "users" object, refusals and broken replies, a
// blocked account that logs out exactly once through the data facade and
// answers no users, no success and code 0; and orvane-hub's findfriends.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "accounts/ORVHubFriendFinderController.h"
#include "hub/HubPeer.h"
#include "hub/HubTestSupport.h"
#include "hub/ORVHubAccountServices.h"
#include "hub/ORVHubObjectController.h"
#include "hub/ORVHubResponse.h"
#include "hub/ORVHubUser.h"
#include "hub/ORVHubUserRequestDelegate.h"
#include "hub/OrvHubCommunicationModel.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "platform/net/CurlHttpClient.h"

namespace {

using nlohmann::json;

// The program's forwarding of the facade's friend finder to the controller.
class FriendFinderServices : public ORVHubAccountServices {
 public:
  // Each override hands its argument on unchanged, so a search through the facade runs the same
  // controller code as the direct calls in the tests below.
  ORVHubUsersResponse findFriendsForEmail(const std::vector<std::string>& emails) override {
    return ORVHubFriendFinderController::findFriendsForEmail(emails);
  }
  ORVHubUsersResponse findFriendsForFB(const std::string& token) override {
    return ORVHubFriendFinderController::findFriendsForFB(token);
  }
  ORVHubUsersResponse findFriendsForTwitter(const std::string& name) override {
    return ORVHubFriendFinderController::findFriendsForTwitter(name);
  }
};

// Counts the alerts shown. Main thread.
class FriendFinderAlerts : public ORVHubAlertPresenter {
 public:
  void showAlert(const std::string& title, const std::string&, const std::string&) override {
    shown.push_back(title);
  }
  std::vector<std::string> shown;
};

// Records the facade's answers. Main thread.
class FriendFinderReceiver : public ORVHubFFUserRequestDelegate {
 public:
  void userFFRetrieved(const ORVHubUsers& users, bool success, std::int32_t errorCode) override {
    // A null list counts as 0 users, so null and empty read alike. Folding the answer into one
    // string lets a single comparison of the whole vector check the count, the success, the code
    // and the number of answers.
    answers.push_back(std::to_string(users ? users->size() : 0) + " users, " +
                      (success ? "success" : "no success") + ", code " + std::to_string(errorCode));
  }
  std::vector<std::string> answers;
};

// The names of the users found, sorted (the Hub's object keeps no order).
std::vector<std::string> friendFinderNames(const ORVHubUsersResponse& found) {
  std::vector<std::string> names;
  for (const auto& user : found.users) {
    // A user without a name or id prints as "-(0)", so an incompletely read user shows up as a
    // readable mismatch.
    names.push_back(user->name().value_or("-") + "(" + std::to_string(user->hubID().value_or(0)) +
                    ")");
  }
  std::sort(names.begin(), names.end());
  return names;
}

class FriendFinderTest : public hubtest::HubToolRunTest {
 protected:
  void SetUp() override {
    HubToolRunTest::SetUp();
    ORVHubObjectController::setHttpClient(std::make_shared<net::CurlHttpClient>());
  }
  void TearDown() override {
    // The client and the server address are set through static calls and would outlast the test.
    // Both are cleared before the peer goes, and the base class is torn down last.
    ORVHubObjectController::setHttpClient(nullptr);
    OrvHubCommunicationModel::setServerAddress(std::nullopt);
    peer_.reset();
    HubToolRunTest::TearDown();
  }

  void startPeer(const std::string& table) { peer_ = hubtest::startHubPeer(table); }
  void expectPeerClean() {
    ASSERT_TRUE(peer_);
    const auto failures = peer_->failures();
    // The message after << is evaluated only when the check fails, so front() is never called on
    // an empty list.
    EXPECT_TRUE(failures.empty()) << failures.front();
    // Each scripted row must have been used, so a search that sends too few requests fails here
    // even if its own result looked right.
    EXPECT_EQ(peer_->rowsLeft(), 0u);
  }

  // Null until startPeer() runs. Tests with several rows replace it for each one, so request
  // indexes start again at 0.
  std::unique_ptr<hubtest::HubPeer> peer_;
};

// The id 5000000007 is above 4294967295, so reading it into 32 bits would change it. The keys "u7"
// and "u3" differ from the ids, so an id must come from inside the user's object.
constexpr const char* kTwoUsers =
    R"({"success": true, "return": {"users": {"u7": {"id": 5000000007, "name": "Eva"},
                                              "u3": {"id": 503, "name": "Rui"}}}})";

TEST_F(FriendFinderTest, EachSearchPostsItsBodyAndReadsTheUsersOfTheReplyObject) {
  struct Row {
    const char* name;
    // Stored as a function because the search may run only once the row's own peer is up.
    std::function<ORVHubUsersResponse()> search;
    const char* call;
    // A braced list holding one pair that begins with a string becomes an object, so
    // json{{"emails", ""}} means {"emails": ""}.
    json body;
    const char* reply;
    std::vector<std::string> users;
  };
  // An empty address list is still posted, with an empty string. The "no addresses" reply lacks
  // "users" and the "screen name" reply has it empty; both must give a success with no users.
  const Row rows[] = {
      {"no addresses",
       [] { return ORVHubFriendFinderController::findFriendsForEmail({}); },
       "POST find/friends/email",
       json{{"emails", ""}},
       R"({"success": true, "return": {}})",
       {}},
      {"two addresses",
       [] {
         return ORVHubFriendFinderController::findFriendsForEmail(
             {"eva@example.com", "rui@example.org"});
       },
       "POST find/friends/email",
       json{{"emails", "eva@example.com,rui@example.org"}},
       kTwoUsers,
       {"Eva(5000000007)", "Rui(503)"}},
      {"screen name",
       [] { return ORVHubFriendFinderController::findFriendsForTwitter("anat"); },
       "POST find/friends/twitter",
       json{{"screen_name", "anat"}},
       R"({"success": true, "return": {"users": {}}})",
       {}},
      {"access token",
       [] { return ORVHubFriendFinderController::findFriendsForFB("EAAB-token"); },
       "POST find/friends/facebook",
       json{{"auth_token", "EAAB-token"}},
       kTwoUsers,
       {"Eva(5000000007)", "Rui(503)"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The row's reply is pasted in as raw JSON, so it must be a complete value. The table has one
    // entry, which also asks for a gzip body.
    startPeer(std::string(R"([{"call": ")") + row.call +
              R"(", "expect": {"gzip": true}, "envelope": )" + row.reply + "}]");
    const ORVHubUsersResponse found = row.search();
    EXPECT_TRUE(found.response.success()) << "a success without users is still a success";
    EXPECT_EQ(peer_->requestJson(0), row.body);
    EXPECT_EQ(friendFinderNames(found), row.users);
    expectPeerClean();
  }
}

TEST_F(FriendFinderTest, RefusalsAndBrokenRepliesFailWithoutUsers) {
  struct Row {
    const char* name;
    // The rest of the scripted entry after its "call" member: an envelope, or a raw status and
    // body.
    const char* answer;
    // Empty means that the response must carry no code at all. The optionals are compared
    // directly, so a code of 0 would not pass for a missing one.
    std::optional<std::int64_t> code;
  };
  // Only the refusal brings a code from the Hub. The dropped reply contains a user, which shows
  // that nothing is taken from a reply that was cut off.
  const Row rows[] = {
      {"refusal", R"("envelope": {"success": false, "errorMessage": "slow down", "errorCode": 4})",
       4},
      {"HTTP 500", R"("status": 500, "body": "Internal Server Error")", std::nullopt},
      {"not JSON", R"("body": "{\"succ")", std::nullopt},
      {"dropped", R"("envelope": {"success": true, "return": {"users": {"a": {"id": 1}}}},
                     "drop": 12)",
       ORVHubResponse::kTransportErrorCode},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    startPeer(std::string(R"([{"call": "POST find/friends/email", )") + row.answer + "}]");
    const ORVHubUsersResponse found =
        ORVHubFriendFinderController::findFriendsForEmail({"eva@example.com"});
    EXPECT_FALSE(found.response.success());
    EXPECT_TRUE(found.users.empty());
    EXPECT_EQ(found.response.errorCode(), row.code);
    expectPeerClean();
  }
}

TEST_F(FriendFinderTest, ABlockedAccountLogsOutOnceAndTheFacadeAnswersNoUsersNoSuccessCodeZero) {
  // Without this the facade's search would not go through FriendFinderServices to the controller.
  ORVHubAccountServices::install(std::make_shared<FriendFinderServices>());
  auto alerts = std::make_shared<FriendFinderAlerts>();
  ORVHubAlertPresenter::install(alerts);
  const auto facade = ORVHubObjectController::sharedInstance();
  ASSERT_TRUE(facade->activeUser());

  // Declared before the tokens, so the tokens are destroyed first and the counters outlive them;
  // the observers hold references to both counters.
  std::atomic<int> logouts{0};
  std::atomic<int> usersChanges{0};
  auto& center = base::NotificationCenter::defaultCenter();
  const auto logoutToken =
      center.addObserver("hubULogOut", nullptr, [&](const base::Notification&) { ++logouts; });
  const auto usersToken = center.addObserver("usersChange", nullptr,
                                             [&](const base::Notification&) { ++usersChanges; });

  for (const int code : {17, 18}) {
    SCOPED_TRACE(code);
    // Both codes share the observers and the alert presenter, so the counts start afresh for each
    // code.
    logouts = 0;
    usersChanges = 0;
    alerts->shown.clear();
    startPeer(R"([{"call": "POST find/friends/email", "envelope": {"success": false,
                   "errorMessage": "blocked", "errorCode": )" +
              std::to_string(code) + "}}]");
    auto receiver = std::make_shared<FriendFinderReceiver>();
    facade->friendFinderEmailByAsync({"eva@example.com"}, receiver);
    facade->waitForWorkerForTesting();
    const std::string title = code == 17 ? "Deactivated User" : "Log-out";
    // The answer and the alert are awaited together, so the test does not depend on which of them
    // reaches the main loop first.
    ASSERT_TRUE(base::RunLoop::main().runUntil(
        [&] {
          return !receiver->answers.empty() && std::find(alerts->shown.begin(), alerts->shown.end(),
                                                         title) != alerts->shown.end();
        },
        10.0));
    // The condition is never true, so the loop runs for the full 0.1 seconds. A second answer,
    // alert or log-out gets time to arrive; without this wait a late duplicate would escape the
    // counts below.
    base::RunLoop::main().runUntil([] { return false; }, 0.1);
    EXPECT_EQ(receiver->answers, std::vector<std::string>{"0 users, no success, code 0"});
    EXPECT_EQ(alerts->shown.size(), 1u);
    EXPECT_EQ(logouts.load(), 1) << "one log-out, not one per layer";
    EXPECT_EQ(usersChanges.load(), 1);
    expectPeerClean();
  }

  // The controller by itself: nothing comes back.
  startPeer(R"([{"call": "POST find/friends/twitter",
                 "envelope": {"success": false, "errorCode": 17}}])");
  EXPECT_FALSE(ORVHubFriendFinderController::getResultUrl({{"screen_name", "anat"}},
                                                          "find/friends/twitter"));
  // Work queued by this last refusal runs here, while the counters that the observers refer to
  // still exist.
  facade->waitForWorkerForTesting();
  base::RunLoop::main().runUntil([] { return false; }, 0.1);
}

TEST_F(FriendFinderTest, TheToolPrintsTheUsersFoundForTheAddresses) {
  // The peer answers two runs of the tool in table order: first the users, then the refusal. The
  // addresses must arrive as the same comma-joined string that a two-element list produces.
  startPeer(std::string(R"([{"call": "POST find/friends/email",
    "expect": {"body": {"emails": "eva@example.com,rui@example.org"}}, "envelope": )") +
            kTwoUsers + R"(},
    {"call": "POST find/friends/email", "envelope": {"success": false,
     "errorMessage": "slow down", "errorCode": 4}}])");
  const auto found = hub(
      {"--hub-url", peer_->url(), "findfriends", "--emails", "eva@example.com,rui@example.org"});
  EXPECT_EQ(found.exitStatus, 0) << found.output;
  expectIn(found, "findfriends: 2 users\n");
  expectIn(found, "  user: Hub id 5000000007, name \"Eva\"\n");
  expectIn(found, "  user: Hub id 503, name \"Rui\"\n");

  const auto refused = hub({"--hub-url", peer_->url(), "findfriends", "--emails", "x@example.com"});
  // The tool separates a refused search, status 1, from a missing argument, status 2 below.
  EXPECT_EQ(refused.exitStatus, 1) << refused.output;
  expectIn(refused, "findfriends: failed\nsuccess: no\nmessage: slow down\ncode: 4\n");
  expectPeerClean();

  EXPECT_EQ(hub({"findfriends"}).exitStatus, 2) << "the addresses are needed";
}

}  // namespace
