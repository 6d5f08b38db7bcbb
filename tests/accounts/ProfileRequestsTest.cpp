// The account's profile requests against a Hub peer: the mapping of a
// profile reply onto a user record, the bodies and addresses of the profile
// read and update, password reset, deletion, who-am-I and e-mail
// verification, the picture upload and download, the failures that change no
// user, and orvane-hub's forgot, whoami and profile commands.
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "accounts/ORVHubUserProfileController.h"
#include "hub/HubPeer.h"
#include "hub/HubTestSupport.h"
#include "hub/ORVHubObjectController.h"
#include "hub/ORVHubPersistController.h"
#include "hub/ORVHubResponse.h"
#include "hub/ORVHubUser.h"
#include "hub/OrvHubCommunicationModel.h"
#include "platform/base/Database.h"
#include "platform/base/Log.h"
#include "platform/base/UserDefaults.h"
#include "platform/gfx/BitmapContext.h"
#include "platform/gfx/ImageIO.h"
#include "platform/net/CurlHttpClient.h"
#include "platform/net/support/TestHttpServer.h"
#include "shell/ORVDeviceInformationSingleton.h"

namespace {

using nlohmann::json;

// A small PNG of one colour.
std::string profileTestPng(int red) {
  // Different values of red give different pictures, so a test can tell by the bytes which one
  // arrived: the download test uses 10 for the large picture and 250 for the normal one.
  auto context = gfx::BitmapContext::create(4, 4, gfx::BitmapFormat::PremultipliedRGBA);
  context->setFillColor(gfx::Color::rgb255(red, 80, 40));
  context->fillRect({0, 0, 4, 4});
  return *gfx::encodePng(context->makeImage(1));
}

// Sets an environment variable while it lives, then restores it.
class ProfileScopedEnv {
 public:
  // Keeps the name as a bare pointer, so it must outlive the object; the callers pass literals.
  ProfileScopedEnv(const char* name, const char* value) : name_(name) {
    // The old value is copied before setenv runs, because the pointer from getenv may no longer be
    // valid afterwards.
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value, 1);
  }
  ~ProfileScopedEnv() {
    // An unset variable and an empty one are told apart: an empty old value is set again as empty,
    // while a variable that did not exist is removed.
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }
  // A copy would restore the variable a second time, at a moment of its own.
  ProfileScopedEnv(const ProfileScopedEnv&) = delete;
  ProfileScopedEnv& operator=(const ProfileScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// Runs the controller's static requests through a real HTTP client against a scripted peer. A test
// starts a peer with a table of expected calls and their answers, makes the requests, then checks
// the replies, the user record and what the peer received.
class ProfileRequestsTest : public hubtest::HubToolRunTest {
 protected:
  void SetUp() override {
    HubToolRunTest::SetUp();
    // The real client is installed, so what the peer records has passed through actual HTTP, with
    // its headers, query and body encoding.
    ORVHubObjectController::setHttpClient(std::make_shared<net::CurlHttpClient>());
    // German as the interface language: the Hub hears "de".
    base::UserDefaults::standard().setObject("AppleLanguages", json::array({"de"}));
    // The reset follows the language setting, so that device information is worked out again with
    // German. Tests that call writeInfo repeat the same pair of steps.
    ORVDeviceInformationSingleton::resetForTesting();
  }
  void TearDown() override {
    // Delayed writes are cancelled first, before the client, the peer and the base fixture go; a
    // write firing later would reach a store that is being taken down.
    for (const auto& user : users_) user->cancelDelayedPersist();
    ORVHubObjectController::setHttpClient(nullptr);
    OrvHubCommunicationModel::setServerAddress(std::nullopt);
    peer_.reset();
    HubToolRunTest::TearDown();
  }

  // Replaces the peer of an earlier step, so request indexes start again at 0 and rows of the
  // former table no longer count.
  void startPeer(const std::string& table) { peer_ = hubtest::startHubPeer(table); }
  // Call this after the last request of a table. No failures means the peer had no complaint about
  // what it was sent; no rows left means the scripted calls were really made.
  void expectPeerClean() {
    ASSERT_TRUE(peer_);
    const auto failures = peer_->failures();
    // The message is built when the check fails, so front() is not reached on an empty list.
    EXPECT_TRUE(failures.empty()) << failures.front();
    EXPECT_EQ(peer_->rowsLeft(), 0u);
  }

  // A user as the Hub's copy leaves it: state 0 (in sync), the values set
  // without change marks. Its delayed writes are cancelled at the end.
  std::shared_ptr<ORVHubUser> syncedUser(const std::function<void(ORVHubUser&)>& fill) {
    // The fill function runs between setPersisted(true) and setPersisted(false), and the state is
    // then set to unchanged. A state of 3 seen later therefore comes from the code under test and
    // not from the preparation.
    auto user = ORVHubUser::initFromHub();
    user->setPersisted(true);
    fill(*user);
    user->setPersisted(false);
    user->changeCurrentStateToUnchanged();
    users_.push_back(user);
    return user;
  }

  std::int64_t userRows() {
    std::optional<std::int64_t> count;
    ORVHubPersistController::sharedInstance()->inDatabase(
        [&](base::Database& db) { count = db.queryInt64("select count(*) from user"); });
    // Answers -1 when the query gives no value, which cannot be mistaken for an empty table's 0.
    return count.value_or(-1);
  }

  std::unique_ptr<hubtest::HubPeer> peer_;
  // Holds the users until TearDown, which needs them to cancel their delayed writes. A test that
  // gets a user from a reply adds it here itself.
  std::vector<std::shared_ptr<ORVHubUser>> users_;
};

// --- The reply mapping ---------------------------------------------------------------------------

TEST_F(ProfileRequestsTest, NewsletterGenderAndDeletedFollowTheirOwnRulesThroughTheSetters) {
  // The user has newsletter on and gender 2; the copied keys of every reply
  // match the user (no texts: every text assigned counts as a change), so
  // only the keys of the row can change the record.
  const json same = {{"standardPicture", 255}};
  struct Row {
    const char* keys;
    bool newsletter;
    std::int32_t gender;
    std::int32_t state;  // 0 nothing changed, 3 a setter marked the record changed
  };
  // The user starts with newsletter on and gender 2. In the fourth row the number 1 is read as
  // true and the text "2" as 2, so both setters get the value already held and the state stays 0.
  // In the third row false and 1 differ from the held values and the state becomes 3.
  const Row rows[] = {
      {R"({})", false, 0, 3},                                   // absent: false and 0
      {R"({"newsletter": null, "gender": null})", true, 2, 0},  // null: left as they were
      {R"({"newsletter": false, "gender": 1})", false, 1, 3},
      {R"({"newsletter": 1, "gender": "2"})", true, 2, 0},
      {R"({"newsletter": true, "gender": 2, "deleted": true})", true, 2, 0},
      {R"({"newsletter": true, "gender": 2, "deleted": false})", true, 2, 0},
      {R"({"newsletter": true, "gender": 2, "deleted": null})", true, 2, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.keys);
    auto user = syncedUser([](ORVHubUser& u) {
      u.setNewsLetter(true);
      u.setGender(2);
    });
    // Without this starting point a state of 0 or 3 after the mapping would prove nothing.
    ASSERT_EQ(user->currentState(), 0);
    json reply = same;
    // The row's keys are laid over the common ones. The standardPicture has to be in the reply
    // because an absent copied key is cleared, and that could mark the record changed whatever the
    // row says.
    reply.update(json::parse(row.keys));
    ORVHubUserProfileController::setUserValuesValuesWhoAmI(*user, reply, 500);
    EXPECT_EQ(user->newsLetter(), row.newsletter);
    EXPECT_EQ(user->gender(), row.gender);
    EXPECT_EQ(user->currentState(), row.state) << "a deleted account's state stays as it was";
    // The Hub id is taken from the argument, not from the reply. It is set in the rows that end
    // with state 0 too, so assigning it does not mark the record changed.
    EXPECT_EQ(user->hubID(), std::optional<std::int64_t>(500));
  }
}

TEST_F(ProfileRequestsTest, CopiedFieldsTakeTheReplyAndAnAbsentOrNullKeyClearsThem) {
  // Gives a value to the fields checked for absence below, so an empty field afterwards was
  // cleared by the mapping and was not empty from the start.
  const auto filled = [](ORVHubUser& u) {
    u.setName("Old");
    u.setAbout("About");
    u.setEmail("old@example.com");
    u.setPhone("123");
    u.setWebsite("w");
    u.setLocation("Porto");
    u.setMeta(json{{"old", true}});
    u.setStandardPicture(3);
    u.setImageURLString("http://127.0.0.1/p.png");
    u.setFacebookUserId("fb");
    u.setLastSyncTime(10);
    u.setNoOfDevices(2);
    u.setAuthenticated(1);
  };
  // For copied fields an empty reply and one full of nulls must do the same. Newsletter and gender
  // differ here: null leaves them alone, while a missing key resets them.
  for (const char* reply : {R"({})", R"({"name": null, "about": null, "email": null,
       "phone": null, "website": null, "location": null, "meta": null, "standardPicture": null,
       "pic": null, "facebookUserId": null, "updated": null, "noOfDevices": null,
       "authenticated": null})"}) {
    SCOPED_TRACE(reply);
    auto user = syncedUser(filled);
    ORVHubUserProfileController::setUserValuesValuesWhoAmI(*user, json::parse(reply), 77);
    EXPECT_EQ(user->name(), std::nullopt);
    EXPECT_EQ(user->about(), std::nullopt);
    EXPECT_EQ(user->email(), std::nullopt);
    EXPECT_EQ(user->phone(), std::nullopt);
    EXPECT_EQ(user->website(), std::nullopt);
    EXPECT_EQ(user->location(), std::nullopt);
    EXPECT_EQ(user->meta(), std::nullopt);
    EXPECT_EQ(user->standardPicture(), std::nullopt);
    EXPECT_EQ(user->imageURLString(), std::nullopt);
    EXPECT_EQ(user->facebookUserId(), std::nullopt);
    EXPECT_EQ(user->lastSyncTime(), std::nullopt);
    EXPECT_EQ(user->noOfDevices(), std::nullopt);
    EXPECT_EQ(user->authenticated(), std::nullopt);
    // Clearing fields counts as a change, even though the values came from the Hub and not from
    // the user.
    EXPECT_EQ(user->currentState(), 3);
  }

  // The same filled user now takes a full reply, so the values checked below have replaced old
  // ones where the user had any.
  auto user = syncedUser(filled);
  ORVHubUserProfileController::setUserValuesValuesWhoAmI(*user, json::parse(R"({
    "authenticated": 2, "name": "Ana", "email": "ana@example.com", "about": "Hi",
    "website": "https://ana.example", "location": "Lisboa", "meta": {"theme": "dark"},
    "noOfDevices": 3, "updated": 1700000000, "facebookUserId": 1234567890123,
    "twitterUserId": "tw", "pic": "https://hub.example/p.png", "picL": "https://hub.example/l.png",
    "picO": "https://hub.example/o.png", "facebookName": "Ana F", "twitterName": "anat",
    "newsletter": true, "phone": "555", "gender": 2, "standardPicture": 0})"),
                                                         5000000123);
  // 5000000123 is above 4294967295, the largest unsigned 32-bit value, so a narrower type anywhere
  // on the way would spoil the id.
  EXPECT_EQ(user->hubID(), std::optional<std::int64_t>(5000000123));
  EXPECT_EQ(user->authenticated(), std::optional<std::int64_t>(2));
  EXPECT_EQ(user->name(), std::optional<std::string>("Ana"));
  EXPECT_EQ(user->email(), std::optional<std::string>("ana@example.com"));
  EXPECT_EQ(user->meta(), std::optional<json>(json{{"theme", "dark"}}));
  EXPECT_EQ(user->noOfDevices(), std::optional<std::int64_t>(3));
  EXPECT_EQ(user->lastSyncTime(), std::optional<std::int64_t>(1700000000));
  // The reply carries this id as a JSON number, while the record holds text, so the mapping has to
  // convert it digit for digit.
  EXPECT_EQ(user->facebookUserId(), std::optional<std::string>("1234567890123"));
  EXPECT_EQ(user->twitterUserId(), std::optional<std::string>("tw"));
  EXPECT_EQ(user->imageLargeURLString(), std::optional<std::string>("https://hub.example/l.png"));
  EXPECT_EQ(user->imageOriginalURLString(),
            std::optional<std::string>("https://hub.example/o.png"));
  EXPECT_EQ(user->twitterName(), std::optional<std::string>("anat"));
  EXPECT_EQ(user->phone(), std::optional<std::string>("555"));
  // The reply's standardPicture of 0 has replaced the 3 set before, and with 0 the record counts
  // as having a custom picture.
  EXPECT_TRUE(user->hasCustomPicture());
}

TEST_F(ProfileRequestsTest, OnlyANonEmptyFeatureListReplacesTheFeatures) {
  struct Row {
    const char* reply;
    // The features expected afterwards, by key with their number; an empty optional stands for a
    // feature that has no number.
    std::map<std::string, std::optional<std::int64_t>> features;
  };
  // The held list is replaced and not merged: after the last reply "events" is gone. The entry
  // without a featureKey is dropped, so three entries leave two features. An empty list does not
  // mean "no features"; it leaves the held ones in place.
  const Row rows[] = {
      {R"({})", {{"events", 1}}},
      {R"({"features": []})", {{"events", 1}}},
      {R"({"features": null})", {{"events", 1}}},
      {R"({"features": [{"featureKey": "photos", "numberValue": 3, "stringValue": null},
                        {"featureKey": "tier", "numberValue": null, "stringValue": "gold"},
                        {"numberValue": 9}]})",
       {{"photos", 3}, {"tier", std::nullopt}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.reply);
    auto user = syncedUser([](ORVHubUser& u) {
      u.setFeatures({{"events", ORVHubUserFeature{"events", 1, std::nullopt}}});
    });
    ORVHubUserProfileController::setUserValuesValuesWhoAmI(*user, json::parse(row.reply), 1);
    const auto held = user->heldFeatures();
    ASSERT_TRUE(held);
    // Reduces the held features to key and number so that they compare directly with the row. The
    // text values, such as "gold", are not compared.
    std::map<std::string, std::optional<std::int64_t>> seen;
    for (const auto& [key, feature] : *held) seen[key] = feature.numberValue;
    EXPECT_EQ(seen, row.features);
  }
}

// --- Requests and bodies ----------------------------------------------------------------------

TEST_F(ProfileRequestsTest, TheProfileReadSendsTheFirstStartAndTheEncodedLocaleAndWritesNothing) {
  // The locale's identifier carries characters that would change the query.
  ProfileScopedEnv locale("LC_ALL", "de_AT&x=1.UTF-8");
  // The first start goes out with six decimals: 1418563200.25 becomes "1418563200.250000", and a
  // missing date is sent as "0.000000" and not left out.
  struct Row {
    std::optional<double> firstStart;
    const char* fid;
  };
  for (const Row& row : {Row{std::nullopt, "0.000000"}, Row{1418563200.25, "1418563200.250000"}}) {
    SCOPED_TRACE(row.fid);
    if (row.firstStart) {
      base::UserDefaults::standard().setDate("frstappstart", *row.firstStart);
    } else {
      // The setting is removed explicitly, so this pass does not depend on what the defaults held
      // before.
      base::UserDefaults::standard().removeObjectForKey("frstappstart");
    }
    startPeer(R"([{"call": "GET user/profile/de", "envelope": {"success": true,
      "whoami": 5000000123, "return": {"name": "Ana", "updated": 1700000000,
      "standardPicture": 254, "features": [{"featureKey": "events", "numberValue": 1}]}}}])");
    const std::int64_t rowsBefore = userRows();
    const ORVHubUserResponse reply = ORVHubUserProfileController::getUserProfile();
    ASSERT_TRUE(reply.response.success());
    ASSERT_TRUE(reply.user);
    // This user was made by the request and not by syncedUser, so it is handed over here for
    // TearDown to cancel its delayed writes.
    users_.push_back(reply.user);
    const auto request = peer_->requests().at(0);
    // The token must come first and the tail last. What stands between them is left open, since
    // the token's value is not the matter of this test.
    EXPECT_EQ(request.query.rfind("access_token=", 0), 0u) << request.query;
    // From the locale "de_AT&x=1.UTF-8" the part after the dot is cut, & becomes %26 and = becomes
    // %3D. Sent unescaped, the same text would add a parameter x to the query.
    const std::string tail = std::string("&fid=") + row.fid + "&l=de_AT%26x%3D1";
    // Guards the subtraction below: with a query shorter than the tail the unsigned difference
    // would wrap to a huge position and substr would throw.
    ASSERT_GE(request.query.size(), tail.size());
    EXPECT_EQ(request.query.substr(request.query.size() - tail.size()), tail) << request.query;
    EXPECT_EQ(reply.user->hubID(), std::optional<std::int64_t>(5000000123));
    EXPECT_EQ(reply.user->name(), std::optional<std::string>("Ana"));
    EXPECT_TRUE(reply.user->isCreatedNewOnServer());
    EXPECT_EQ(reply.user->heldFeatures()->count("events"), 1u);
    EXPECT_EQ(reply.user->currentState(), 0) << "the Hub's copy is not marked changed";
    EXPECT_EQ(userRows(), rowsBefore) << "the read writes no user";
    expectPeerClean();
  }
}

TEST_F(ProfileRequestsTest, AReplyThatNamesNoAccountLeavesEveryHubIdAsItWas) {
  // The mapping keeps the Hub id without one named.
  auto user = syncedUser([](ORVHubUser& u) { u.setHubID(500); });
  // The last argument is the Hub id; an empty one means the reply named no account. The id 500
  // stays, while the name is still taken from the reply.
  ORVHubUserProfileController::setUserValuesValuesWhoAmI(*user, json::parse(R"({"name": "Ana"})"),
                                                         std::nullopt);
  EXPECT_EQ(user->hubID(), std::optional<std::int64_t>(500));
  EXPECT_EQ(user->name(), std::optional<std::string>("Ana"));

  // A profile read without "whoami" hands on no user that the facade could adopt.
  startPeer(R"([{"call": "GET user/profile/de",
                 "envelope": {"success": true, "return": {"name": "Stranger"}}}])");
  const ORVHubUserResponse reply = ORVHubUserProfileController::getUserProfile();
  EXPECT_TRUE(reply.response.success());
  // The response is a success and yet there is no user, so a caller has to check the user itself
  // and cannot go by success alone.
  EXPECT_FALSE(reply.user);
  expectPeerClean();
}

TEST_F(ProfileRequestsTest, TheProfileUpdateSendsNullsForMissingValuesAndMetaOnlyWhenHeld) {
  struct Row {
    const char* name;
    std::function<void(ORVHubUser&)> fill;
    json body;
  };
  // The flag travels as a number, 1 for true and 0 for false. Missing texts and a missing picture
  // are sent as null, but meta is left out when not held. When held, it goes out as a string
  // containing JSON and not as a nested object.
  const Row rows[] = {
      {"only a name",
       [](ORVHubUser& u) {
         u.setName("Ana");
         u.setStandardPicture(std::nullopt);
         u.setNewsLetter(true);
         u.setGender(2);
       },
       json::parse(R"({"name": "Ana", "about": null, "website": null, "location": null,
                       "standardPicture": null, "newsletter": 1, "gender": 2, "phone": null})")},
      {"everything",
       [](ORVHubUser& u) {
         u.setName("Ana");
         u.setAbout("Hi");
         u.setWebsite("https://ana.example");
         u.setLocation("Porto");
         u.setStandardPicture(3);
         u.setPhone("555");
         u.setMeta(json{{"k", json::array({1, "x"})}});
       },
       json::parse(R"({"name": "Ana", "about": "Hi", "website": "https://ana.example",
                       "location": "Porto", "standardPicture": 3, "newsletter": 0, "gender": 0,
                       "phone": "555", "meta": "{\"k\":[1,\"x\"]}"})")},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto user = syncedUser(row.fill);
    user->changeCurrentStateToChanged();
    startPeer(R"([{"call": "POST user/profile", "expect": {"gzip": true},
                   "envelope": {"success": true, "return": {"updated": 1700000001}}}])");
    const ORVHubResponse response = ORVHubUserProfileController::updateProfile(*user);
    EXPECT_TRUE(response.success());
    // Compares whole objects, so an extra key fails as well as a missing one: a "meta" of null in
    // the first row's body would not pass.
    EXPECT_EQ(peer_->requestJson(0), row.body) << "the body, key for key";
    // The reply's "updated" becomes the user's sync time, which the record did not have before the
    // request.
    EXPECT_EQ(user->lastSyncTime(), std::optional<std::int64_t>(1700000001));
    expectPeerClean();
  }

  // A refusal keeps the server's code and changes nothing.
  auto user = syncedUser([](ORVHubUser& u) { u.setLastSyncTime(5); });
  startPeer(R"([{"call": "POST user/profile",
                 "envelope": {"success": false, "errorMessage": "bad name", "errorCode": 9}}])");
  const ORVHubResponse refused = ORVHubUserProfileController::updateProfile(*user);
  EXPECT_FALSE(refused.success());
  // The update hands on the Hub's code along with its message. Deletion, who-am-I and e-mail
  // verification keep the message alone, so code that reads errorCode has to know which request it
  // came from.
  EXPECT_EQ(refused.errorCode(), std::optional<std::int64_t>(9));
  EXPECT_EQ(refused.msg(), std::optional<std::string>("bad name"));
  EXPECT_EQ(user->lastSyncTime(), std::optional<std::int64_t>(5));
}

TEST_F(ProfileRequestsTest, ThePasswordResetCarriesTheSecretOnlyWhenTheSettingHasOne) {
  std::vector<std::string> logged;
  // The capture writes into the vector above, which is declared first and so outlives it.
  base::LogCapture capture(
      [&](base::LogLevel, const std::string&, const std::string& line) { logged.push_back(line); });
  for (const bool withSecret : {true, false}) {
    SCOPED_TRACE(withSecret ? "secret set" : "no secret");
    // In the second pass the app's information is written again without the setting, and the
    // language and device information are set up anew so that the request sees the change.
    writeInfo("com.orvane.citymaps", withSecret ? R"("HUB_CLIENT_SECRET": "k3y0fth1sapp")" : "");
    base::UserDefaults::standard().setObject("AppleLanguages", json::array({"de"}));
    ORVDeviceInformationSingleton::resetForTesting();
    json body = {{"email", "ana@example.com"}, {"emailtemplate", "1"}};
    // Without the setting the key must be missing from the body altogether; an empty or null
    // secret would fail the comparison below.
    if (withSecret) body["secret"] = "k3y0fth1sapp";
    startPeer(R"([
      {"call": "POST user/profile/forgotpassword/de", "expect": {"gzip": true},
       "envelope": {"success": true, "whoami": 42}},
      {"call": "POST user/profile/forgotpassword/de",
       "envelope": {"success": false, "errorMessage": "User not found", "errorCode": 12}}
    ])");
    const ORVHubResponse sent = ORVHubUserProfileController::forgotPwd("ana@example.com");
    EXPECT_TRUE(sent.success());
    // On success the reply's "whoami" value, here 42, becomes the response object.
    EXPECT_EQ(sent.hubResponseObject(), json(42));
    EXPECT_EQ(peer_->requestJson(0), body);
    const ORVHubResponse refused = ORVHubUserProfileController::forgotPwd("nobody@example.com");
    EXPECT_FALSE(refused.success());
    EXPECT_EQ(refused.errorCode(), std::optional<std::int64_t>(12)) << "the reset keeps its code";
    EXPECT_EQ(refused.msg(), std::optional<std::string>("User not found"));
    expectPeerClean();
  }
  // Counts the lines that name the setting. Two requests go out in the pass without a secret, so a
  // line per request would give 2. A count of 0 passes too.
  int missing = 0;
  for (const auto& line : logged) {
    EXPECT_EQ(line.find("k3y0fth1sapp"), std::string::npos) << "the secret is never logged";
    if (line.find("HUB_CLIENT_SECRET") != std::string::npos) ++missing;
  }
  EXPECT_LE(missing, 1) << "a missing secret is logged once, not per request";
}

TEST_F(ProfileRequestsTest, DeletionWhoAmIAndVerificationCarryTheServersMessageButNoCode) {
  writeInfo("com.orvane.citymaps", R"("HUB_CLIENT_SECRET": "k3y0fth1sapp")");
  base::UserDefaults::standard().setObject("AppleLanguages", json::array({"de"}));
  ORVDeviceInformationSingleton::resetForTesting();
  // Several calls appear twice with different answers, a success and then a refusal, so the
  // requests below must be made in the order of the rows.
  startPeer(R"([
    {"call": "POST user/delete", "expect": {"body": {"userId": 5000000123, "secret": "k3y0fth1sapp"}},
     "envelope": {"success": true, "whoami": 5000000123}},
    {"call": "POST user/delete", "envelope": {"success": false, "errorMessage": "no", "errorCode": 4}},
    {"call": "GET user/whoami", "envelope": {"success": true, "whoami": 77}},
    {"call": "GET user/whoami", "envelope": {"success": false, "errorMessage": "who?", "errorCode": 3}},
    {"call": "POST user/profile/verifyemail",
     "expect": {"body": {"email": "ana@example.com", "language": "de", "appname": "com.orvane.citymaps"}},
     "envelope": {"success": true}},
    {"call": "POST user/profile/verifyemail",
     "envelope": {"success": false, "errorMessage": "sent already", "errorCode": 19}}
  ])");
  const ORVHubResponse deleted = ORVHubUserProfileController::deleteUser(5000000123);
  EXPECT_TRUE(deleted.success());
  EXPECT_EQ(deleted.hubResponseObject(), json(5000000123));
  const ORVHubResponse notDeleted = ORVHubUserProfileController::deleteUser(1);
  EXPECT_EQ(notDeleted.msg(), std::optional<std::string>("no"));
  // The Hub sent code 4 with this refusal, but the response carries none; a caller has the message
  // to go by.
  EXPECT_EQ(notDeleted.errorCode(), std::nullopt);

  const ORVHubResponse me = ORVHubUserProfileController::whoAmI();
  EXPECT_TRUE(me.success());
  // The bare id is the response object. No user record is built from this reply.
  EXPECT_EQ(me.hubResponseObject(), json(77)) << "who-am-I answers the Hub id";
  const ORVHubResponse nobody = ORVHubUserProfileController::whoAmI();
  EXPECT_EQ(nobody.msg(), std::optional<std::string>("who?"));
  EXPECT_EQ(nobody.errorCode(), std::nullopt);

  EXPECT_TRUE(ORVHubUserProfileController::verifyEmail("ana@example.com").success());
  const ORVHubResponse notVerified = ORVHubUserProfileController::verifyEmail("ana@example.com");
  EXPECT_EQ(notVerified.msg(), std::optional<std::string>("sent already"));
  EXPECT_EQ(notVerified.errorCode(), std::nullopt);
  expectPeerClean();

  // A transport failure keeps -5 everywhere.
  startPeer(R"([{"call": "GET user/whoami", "down": true}])");
  // With the peer down there is no answer from the Hub, so the code here is the program's own
  // transport code and not one dropped from a reply.
  EXPECT_EQ(ORVHubUserProfileController::whoAmI().errorCode(),
            std::optional<std::int64_t>(ORVHubResponse::kTransportErrorCode));
}

// --- Pictures --------------------------------------------------------------------------------

TEST_F(ProfileRequestsTest, ThePictureUploadSendsTheRawOriginalOnlyForACustomPicture) {
  // Without a custom picture (or without its original bytes) nothing goes out.
  startPeer("[]");
  // Tries the two halves one at a time: first original bytes without the custom mark, then the
  // mark without bytes. Either one missing stops the upload.
  for (const bool custom : {false, true}) {
    auto user = syncedUser([&](ORVHubUser& u) {
      if (custom) {
        u.setCustomPicture();
      } else {
        u.setPictureOriginal(profileTestPng(200));
      }
    });
    const ORVHubResponse none = ORVHubUserProfileController::updateUserPicture(*user);
    EXPECT_FALSE(none.success());
    // The code is -5 although no request was made, as the empty request list below shows; the
    // message is what tells this case from a failed connection.
    EXPECT_EQ(none.errorCode(), std::optional<std::int64_t>(-5));
    EXPECT_EQ(none.msg(), std::optional<std::string>("No user picture exists"));
  }
  EXPECT_TRUE(peer_->requests().empty());

  const std::string png = profileTestPng(120);
  // Now the mark and the original bytes are both there, which is what lets the upload go out.
  auto user = syncedUser([&](ORVHubUser& u) {
    u.setCustomPicture();
    u.setPictureOriginal(png);
  });
  startPeer(R"([
    {"call": "POST user/profile/picture", "expect": {"gzip": false},
     "envelope": {"success": true, "return": {"timestamp": 1700000002}}},
    {"call": "POST user/profile/picture",
     "envelope": {"success": false, "errorMessage": "too big", "errorCode": 4}},
    {"call": "POST user/profile/picture", "down": true}
  ])");
  EXPECT_TRUE(ORVHubUserProfileController::updateUserPicture(*user).success());
  const auto sent = peer_->requests().at(0);
  EXPECT_EQ(sent.header("content-type"), std::optional<std::string>("image/png"));
  // Compares the body byte for byte with the stored original, so scaling or encoding the picture
  // again before sending would fail here.
  EXPECT_EQ(sent.body, png) << "the raw picture, not JSON";
  // The upload's reply names the time "timestamp", where the profile update's reply names it
  // "updated"; both end up in the same field.
  EXPECT_EQ(user->lastSyncTime(), std::optional<std::int64_t>(1700000002));

  const ORVHubResponse refused = ORVHubUserProfileController::updateUserPicture(*user);
  EXPECT_EQ(refused.msg(), std::optional<std::string>("too big"));
  EXPECT_EQ(refused.errorCode(), std::nullopt);
  const ORVHubResponse down = ORVHubUserProfileController::updateUserPicture(*user);
  EXPECT_FALSE(down.success());
  EXPECT_TRUE(down.msg().has_value()) << "the transport's text";
  EXPECT_EQ(down.errorCode(), std::nullopt) << "the upload's failure carries no code";
  // The refused and the dropped upload both leave the time of the first, successful one.
  EXPECT_EQ(user->lastSyncTime(), std::optional<std::int64_t>(1700000002));
  expectPeerClean();
}

TEST_F(ProfileRequestsTest,
       ThePictureDownloadFetchesLargeThenNormalAndNothingWithoutALargeAddress) {
  // The pictures come from a server of their own, because the download goes to the addresses held
  // in the user record and not to a Hub call.
  orvtest::TestHttpServer pictures;
  ASSERT_TRUE(pictures.isRunning());
  const std::string large = profileTestPng(10);
  const std::string normal = profileTestPng(250);
  pictures.serveFile("/large.png", orvtest::TestHttpServer::File(large));
  pictures.serveFile("/normal.png", orvtest::TestHttpServer::File(normal));
  pictures.serveFile("/broken.png", orvtest::TestHttpServer::File("not a picture"));

  // Asked for the normal size (0): still the large one first.
  auto user = syncedUser([&](ORVHubUser& u) {
    u.setImageLargeURLString(pictures.url("/large.png"));
    u.setImageURLString(pictures.url("/normal.png"));
  });
  // The size argument does not limit the download: asked for 0, the request still fetches both
  // pictures, and each goes into its own field.
  EXPECT_TRUE(ORVHubUserProfileController::getUserPicturePictureSize(*user, 0).success());
  const auto fetched = pictures.requests();
  // Has to be an assertion that stops the test, because the two entries are read by index below.
  ASSERT_EQ(fetched.size(), 2u);
  EXPECT_EQ(fetched[0].path, "/large.png");
  EXPECT_EQ(fetched[1].path, "/normal.png");
  EXPECT_EQ(user->pictureLarge(), std::optional<std::string>(large));
  EXPECT_EQ(user->picture(), std::optional<std::string>(normal));

  // No large address: not even the normal picture is fetched.
  pictures.clearRequests();
  // The old picture is a plain marker text, so a fetched picture or a cleared field would both
  // show up as a difference.
  auto withoutLarge = syncedUser([&](ORVHubUser& u) {
    u.setImageURLString(pictures.url("/normal.png"));
    u.setPicture(std::string("kept"));
  });
  // Fails although a normal address is held, and before any request is made: the large address
  // decides whether the download starts at all.
  EXPECT_FALSE(ORVHubUserProfileController::getUserPicturePictureSize(*withoutLarge, 1).success());
  EXPECT_TRUE(pictures.requests().empty());
  EXPECT_EQ(withoutLarge->picture(), std::optional<std::string>("kept"));

  // A missing file and bytes that are no picture leave the fields as they were.
  auto failing = syncedUser([&](ORVHubUser& u) {
    // The server has no file at the first address and serves bytes that are not an image at the
    // second, which covers a failed fetch and a failed decoding in one call.
    u.setImageLargeURLString(pictures.url("/missing.png"));
    u.setImageURLString(pictures.url("/broken.png"));
    u.setPictureLarge(std::string("old large"));
    u.setPicture(std::string("old"));
  });
  // This is a success although neither picture could be used, so success does not tell a caller
  // that a new picture was stored; the fields have to be looked at.
  EXPECT_TRUE(ORVHubUserProfileController::getUserPicturePictureSize(*failing, 1).success());
  EXPECT_EQ(failing->pictureLarge(), std::optional<std::string>("old large"));
  EXPECT_EQ(failing->picture(), std::optional<std::string>("old"));
}

// --- Failures --------------------------------------------------------------------------------

TEST_F(ProfileRequestsTest, ServerErrorsBadBodiesAndDroppedConnectionsFailAndChangeNoUser) {
  struct Fault {
    const char* name;
    const char* answer;  // the reply row's answer members
  };
  // The dropped reply would be valid if it arrived whole, with a new name and a sync time of 99.
  // Taking over a cut-off reply would therefore show in the checks on the user below.
  const Fault faults[] = {
      {"HTTP 500", R"("status": 500, "body": "Internal Server Error")"},
      {"not JSON", R"("body": "<html>maintenance</html>")"},
      {"dropped", R"("envelope": {"success": true, "whoami": 9, "return": {"updated": 99,
                    "name": "Changed"}}, "drop": 10)"},
  };
  struct Operation {
    const char* call;
    // Takes the user whose fields are checked afterwards. The read and the password reset do not
    // use it, and it must stay untouched by them as well.
    std::function<bool(ORVHubUser&)> run;  // the request's success
  };
  const Operation operations[] = {
      {"GET user/profile/de",
       [](ORVHubUser&) {
         const auto reply = ORVHubUserProfileController::getUserProfile();
         EXPECT_FALSE(reply.user) << "no user without a good reply";
         return reply.response.success();
       }},
      {"POST user/profile",
       [](ORVHubUser& user) { return ORVHubUserProfileController::updateProfile(user).success(); }},
      {"POST user/profile/forgotpassword/de",
       [](ORVHubUser&) {
         return ORVHubUserProfileController::forgotPwd("ana@example.com").success();
       }},
  };
  // Three faults times three requests give nine runs, each with a fresh user and a fresh peer, so
  // one failure cannot colour the next run.
  for (const Fault& fault : faults) {
    for (const Operation& operation : operations) {
      SCOPED_TRACE(std::string(fault.name) + ": " + operation.call);
      auto user = syncedUser([](ORVHubUser& u) {
        u.setName("Ana");
        u.setLastSyncTime(5);
      });
      user->changeCurrentStateToChanged();
      // Puts the fault's members behind the call. For the update and the first fault the table
      // reads [{"call": "POST user/profile", "status": 500, "body": "Internal Server Error"}].
      startPeer(std::string(R"([{"call": ")") + operation.call + R"(", )" + fault.answer + "}]");
      const std::int64_t rowsBefore = userRows();
      EXPECT_FALSE(operation.run(*user));
      EXPECT_EQ(user->name(), std::optional<std::string>("Ana"));
      EXPECT_EQ(user->lastSyncTime(), std::optional<std::int64_t>(5));
      // The mark set before the request is still there, so an update that did not get through
      // leaves the record known as changed.
      EXPECT_EQ(user->currentState(), 3);
      EXPECT_EQ(userRows(), rowsBefore);
      // One request and no more: a failed call is not tried again by the controller.
      EXPECT_EQ(peer_->requests().size(), 1u);
    }
  }
}

// --- orvane-hub ------------------------------------------------------------------------------

TEST_F(ProfileRequestsTest, TheToolPrintsTheResetReplyTheHubIdAndTheOwnProfile) {
  // The tool's own user defaults name no language: the environment's English.
  ProfileScopedEnv language("LANGUAGE", "en");
  // The rows follow the order of the commands below, and the two profile rows differ in their
  // answer: the first run succeeds and the second is refused.
  startPeer(R"([
    {"call": "POST user/profile/forgotpassword/en", "expect": {"body": {"email": "ana@example.com"}},
     "envelope": {"success": false, "errorMessage": "User not found", "errorCode": 12}},
    {"call": "GET user/whoami", "envelope": {"success": true, "whoami": 5000000123}},
    {"call": "GET user/profile/en", "envelope": {"success": true, "whoami": 5000000123,
     "return": {"name": "Ana", "about": "Hi", "location": "Porto", "standardPicture": 3}}},
    {"call": "GET user/profile/en", "envelope": {"success": false, "errorMessage": "gone",
     "errorCode": 6}}
  ])");
  const std::string url = peer_->url();
  // A refusal by the Hub ends the tool with status 1, while its message and code are still printed
  // for the caller to read.
  const auto forgot = hub({"--hub-url", url, "forgot", "ana@example.com"});
  EXPECT_EQ(forgot.exitStatus, 1) << forgot.output;
  expectIn(forgot, "success: no\nmessage: User not found\ncode: 12\n");
  expectIn(forgot, "user text: User not found.");

  const auto whoami = hub({"--hub-url", url, "whoami"});
  EXPECT_EQ(whoami.exitStatus, 0) << whoami.output;
  expectIn(whoami, "whoami: 5000000123\n");

  const auto profile = hub({"--hub-url", url, "profile"});
  EXPECT_EQ(profile.exitStatus, 0) << profile.output;
  // The local id is shown as "-" because the profile was read and not stored, and state 0 says the
  // Hub's copy carries no change of its own.
  expectIn(profile, "profile: local id -, Hub id 5000000123, name \"Ana\", state 0\n");
  // The reply has no website, which prints as "-" and not as an empty quoted text.
  expectIn(profile, "  about \"Hi\", location \"Porto\", website -, avatar 3\n");

  const auto failed = hub({"--hub-url", url, "profile"});
  EXPECT_EQ(failed.exitStatus, 1) << failed.output;
  expectIn(failed, "profile: failed\nsuccess: no\nmessage: gone\ncode: 6\n");
  // Also shows that the four commands used up the four rows, so none of them ended without asking
  // the Hub.
  expectPeerClean();
}

}  // namespace
