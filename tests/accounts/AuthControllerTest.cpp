// The authentication controller against a Hub peer: the password digest, the
// bodies of the log-in and the submissions, the answers to the Hub's codes
// (a renewed token and one retry on code 1, one profileAlreadyAuth per log-in,
// silent 14, the fixed refusal), the check's expiry, failures that change no
// user, the sync mark cleared on every way out, the social network's checks
// one second apart on the worker, the wait for a running sync, and the
// profile synchronisation after a log-in.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <spawn.h>
#include <sys/wait.h>

#include "RecordingFacebookManager.h"
#include "accounts/ORVHubAuthController.h"
#include "hub/HubPeer.h"
#include "hub/HubTestSupport.h"
#include "hub/ORVHubAccountServices.h"
#include "hub/ORVHubObjectController.h"
#include "hub/ORVHubPersistController.h"
#include "hub/ORVHubSyncPolicyController.h"
#include "hub/ORVHubSyncThread.h"
#include "hub/ORVHubUser.h"
#include "hub/OrvHubCommunicationModel.h"
#include "hub/sync/ORVHubChangeSetRecords.h"
#include "hub/sync/ORVHubController.h"
#include "hub/sync/ORVHubFacadeNeighbours.h"
#include "platform/base/Clock.h"
#include "platform/base/Database.h"
#include "platform/base/Files.h"
#include "platform/base/Mutex.h"
#include "platform/base/RunLoop.h"
#include "platform/net/CurlHttpClient.h"
#include "platform/net/support/TestHttpServer.h"
#include "shell/ORVDeviceInformationSingleton.h"
#include "support/BuildPaths.h"
#include "support/ProgramRun.h"

// POSIX leaves this declaration to the program. It is passed to posix_spawn so that the tool
// inherits the test's environment.
extern char** environ;

namespace {

// The profile requests of the data facade, recorded: the profile read fails
// without a code (the user stays as it is), a push succeeds.
class AuthTestServices final : public ORVHubAccountServices {
 public:
  ORVHubUserResponse getUserProfile() override {
    note("getUserProfile");
    // A default response carries no profile, so the caller has nothing to copy into the user.
    return {};
  }
  ORVHubResponse updateProfile(ORVHubUser& user) override {
    // The name is part of the record, so a test can tell that the new name was already set on the
    // user when the push was made. A user without a name is recorded as "-".
    note("updateProfile " + user.name().value_or("-"));
    ORVHubResponse ok;
    ok.setSuccess(true);
    return ok;
  }
  std::vector<std::string> calls() const {
    // The list is copied under the lock, so a test can compare it while another thread is still
    // adding calls.
    base::LockGuard lock(mutex_);
    return calls_;
  }

 private:
  void note(std::string call) {
    base::LockGuard lock(mutex_);
    calls_.push_back(std::move(call));
  }
  // Mutable, because the const reader has to lock it too.
  mutable base::Mutex mutex_;
  std::vector<std::string> calls_ ORV_GUARDED_BY(mutex_);
};

// Counts the manual syncs asked for.
class CountingSyncThread final : public ORVHubSyncThread {
 public:
  std::int32_t syncInterval() override { return 18000; }
  // No sync is run, so a test sees the request itself and not the effects of a sync. The counter
  // is atomic because the request may come from another thread than the one reading it.
  void manualAsyncWithHub() override { ++manualSyncs; }
  std::atomic<int> manualSyncs{0};
};

// Records the callbacks, one line each, with the thread of the last report.
class RecordingAuthDelegate final : public ORVHubAuthDelegate {
 public:
  // The tests compare these lines word for word, so a change of format changes their expectations.
  // A failure with code 1 after a retry and without a text reads "didAuthenticate no 1 retried"; a
  // success without a text reads "didAuthenticate yes 0".
  void didAuthenticate(const ORVHubAuthResult& result) override {
    base::LockGuard lock(mutex_);
    events_.push_back(std::string("didAuthenticate ") + (result.success ? "yes" : "no") + " " +
                      std::to_string(result.errorCode) + (result.retried ? " retried" : "") +
                      (result.msg.empty() ? "" : " '" + result.msg + "'"));
    // Each report overwrites the thread of the one before, so a test that asks for it should
    // expect a single report.
    reportThread_ = std::this_thread::get_id();
  }
  void FBauthenticateFailed(const ORVHubAuthResult& result) override {
    base::LockGuard lock(mutex_);
    events_.push_back(std::string("FBauthenticateFailed ") +
                      (result.userCancelled ? "cancelled" : "not cancelled") + " '" + result.msg +
                      "'");
  }
  void authenticationExpired() override {
    base::LockGuard lock(mutex_);
    events_.push_back("authenticationExpired");
  }
  void dialogMessage(const std::string&) override {}
  void profileAlreadyAuth(const ORVHubAuthRequest* request) override {
    base::LockGuard lock(mutex_);
    // The two forms tell whether the controller handed over a request; the tests here expect the
    // form without one.
    events_.push_back(request ? "profileAlreadyAuth request" : "profileAlreadyAuth");
  }
  void hideProgressBar() override {}
  void showProgressBar() override {}
  bool answersDialogMessage() const override { return answersDialog; }

  std::vector<std::string> events() const {
    base::LockGuard lock(mutex_);
    return events_;
  }
  std::thread::id reportThread() const {
    base::LockGuard lock(mutex_);
    return reportThread_;
  }
  // Not guarded by the mutex: set it before the controller starts any work.
  bool answersDialog = false;

 private:
  mutable base::Mutex mutex_;
  std::vector<std::string> events_ ORV_GUARDED_BY(mutex_);
  std::thread::id reportThread_ ORV_GUARDED_BY(mutex_);
};

using AuthEvents = std::vector<std::string>;

// Gives the digest the controller itself computes, for use in expected bodies. The digest test
// below holds that function to fixed values, so the other tests may rely on it.
std::string authDigest(const std::string& password) {
  return ORVHubAuthController::sha1OfPassword(password);
}

class AuthControllerTest : public hubtest::HubToolRunTest {
 protected:
  // The doubles are installed before the shared controller is fetched, so that it finds them from
  // its first use. The HTTP client is the real one: requests travel over a socket to the peer, and
  // only the Hub's side is scripted.
  void SetUp() override {
    HubToolRunTest::SetUp();
    ORVHubObjectController::setHttpClient(std::make_shared<net::CurlHttpClient>());
    ORVHubAccountServices::install(services_);
    ORVFacebookManager::install(facebook_);
    ORVHubSyncPolicyController::setSyncThread(syncThread_);
    auth_ = ORVHubAuthController::sharedInstance();
    auth_->setDelegate(delegate_);
  }
  // Everything installed in SetUp is held by static state that outlasts the fixture, so each piece
  // is taken out again or the next test would meet it. The fixture's own reference to the
  // controller goes first, so that the reset drops the shared one. The peer goes after the HTTP
  // client, and the base class, set up first, is torn down last.
  void TearDown() override {
    auth_.reset();
    ORVHubAuthController::resetSharedInstanceForTesting();
    // Set only by the test of the sync lock; it is stopped before the shared pointer to it is
    // cleared.
    if (controller_) {
      controller_->stop();
      ORVHubController::setSharedInstance(nullptr);
    }
    ORVHubSyncPolicyController::setSyncThread(nullptr);
    ORVFacebookManager::install(nullptr);
    ORVHubAccountServices::install(nullptr);
    ORVHubObjectController::setHttpClient(nullptr);
    OrvHubCommunicationModel::setServerAddress(std::nullopt);
    ORVHubObjectController::resetSharedInstanceForTesting();
    peer_.reset();
    HubToolRunTest::TearDown();
  }

  // A second call in one test replaces the peer, and with it the rows and the recorded requests,
  // so request indexes start at 0 again. Call expectPeerServedAll() before that, or the old peer's
  // failures are lost.
  void startPeer(const std::string& table) { peer_ = hubtest::startHubPeer(table); }
  void expectPeerServedAll() {
    // The message is evaluated only when the expectation fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(peer_->failures().empty()) << peer_->failures().front();
    // A row left over means that a request the test scripted was not made.
    EXPECT_EQ(peer_->rowsLeft(), 0u);
  }
  std::shared_ptr<ORVHubUser> activeUser() {
    return ORVHubObjectController::sharedInstance()->activeUser();
  }
  // Gives -1 when the query yields no value. That is no possible count, so an expectation of 0
  // rows cannot pass on a query that failed.
  std::int64_t count(const std::string& sql) {
    std::optional<std::int64_t> n;
    ORVHubPersistController::sharedInstance()->inDatabase(
        [&](base::Database& db) { n = db.queryInt64(sql); });
    return n.value_or(-1);
  }
  static bool running() {
    return ORVHubSyncPolicyController::sharedInstance()->authenticationProcessIsRunning();
  }
  // "access_token=" is 13 characters long. In "a=1&access_token=XY&b=2" it starts at 4 and the
  // next '&' is at 19, so 19 - 4 - 13 = 2 characters are taken from 17 on: "XY". A token at the
  // end of the query runs to its end, and a query without one gives an empty string.
  static std::string tokenOf(const std::string& query) {
    const auto start = query.find("access_token=");
    if (start == std::string::npos) return {};
    const auto end = query.find('&', start);
    return query.substr(start + 13, end == std::string::npos ? end : end - start - 13);
  }

  // GoogleTest builds a new fixture for each test, so the records of these doubles start empty
  // every time.
  std::shared_ptr<AuthTestServices> services_ = std::make_shared<AuthTestServices>();
  std::shared_ptr<accountstest::RecordingFacebookManager> facebook_ =
      std::make_shared<accountstest::RecordingFacebookManager>();
  std::shared_ptr<CountingSyncThread> syncThread_ = std::make_shared<CountingSyncThread>();
  std::shared_ptr<RecordingAuthDelegate> delegate_ = std::make_shared<RecordingAuthDelegate>();
  std::shared_ptr<ORVHubAuthController> auth_;
  std::shared_ptr<ORVHubController> controller_;
  std::unique_ptr<hubtest::HubPeer> peer_;
};

// --- The password digest ----------------------------------------------------------------------

TEST(AuthDigestTest, StandardForAsciiAndCutToTheUtf16LengthOtherwise) {
  // The digest covers as many UTF-8 bytes as the password has UTF-16 units. For ASCII both counts
  // are equal and the whole password is covered; with other characters there are more bytes than
  // units, and the tail is cut off.
  struct Case {
    const char* password;
    const char* expected;
  };
  // The last password is split into two literals because a hex escape takes in all hex digits
  // after it: written together, the "b" would become part of the escape. It has 4 units and 6
  // bytes, so "b" and the last byte of the character before it are left out.
  const Case cases[] = {
      {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
      {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
      // 8 UTF-16 units, 9 UTF-8 bytes: the last byte is left out.
      {"p\xc3\xa4sswort", "50715c6373a4fa648a7bbddf6683d700b81e3058"},
      // A character outside the basic plane counts two units: the digest
      // covers "a" and three bytes of the four of U+1F600.
      {"a\xf0\x9f\x98\x80"
       "b",
       "f96f2446b7cff12b2f7faaed17373ebb8513576c"},
  };
  for (const Case& c : cases) EXPECT_EQ(authDigest(c.password), c.expected) << c.password;
  // The two differ only in their ninth byte, and eight are digested.
  EXPECT_EQ(authDigest("p\xc3\xa4sswort"), authDigest("p\xc3\xa4ssworx"))
      << "two passwords sharing the digested part give one digest";
}

// --- Bodies
// ------------------------------------------------------------------------------------------

TEST_F(AuthControllerTest, EachRequestSendsItsBodyToItsPath) {
  // A stored user in sync: the sign-up's name makes it changed, and pushed.
  const auto user = activeUser();
  ASSERT_TRUE(user);
  // Starting from an unchanged, stored user makes the name the sole reason for the push that the
  // test counts at its end.
  user->changeCurrentStateToUnchanged();
  ORVHubPersistController::sharedInstance()->persist(*user);
  const std::string lang = ORVDeviceInformationSingleton::getSupportedLanguageString();
  struct Case {
    const char* what;
    const char* call;
    // The sign-up returns nothing, so its lambdas supply a 0 to fit this signature; that 0 says
    // nothing about the outcome.
    std::function<std::int64_t(ORVHubAuthController&)> action;
    nlohmann::json body;
    // The answer to the Hub's refusal with code 12: the result and what
    // reaches the delegate (nothing for the e-mail change, which removes it).
    std::int64_t result;
    const char* report;
  };
  const std::vector<Case> cases = {
      {"e-mail login",
       "POST user/profile/login",
       [](ORVHubAuthController& a) {
         // An e-mail address with a password takes precedence: the social token given along with
         // it must not show up in the body.
         return a.loginPwdFbtokenTwTwSecret("ana@example.org", "pw", "ignored", std::nullopt,
                                            std::nullopt);
       },
       {{"email", "ana@example.org"}, {"password", authDigest("pw")}},
       12,
       "didAuthenticate no 12"},
      {"social login",
       "POST user/profile/login",
       [](ORVHubAuthController& a) {
         // A microblog token without its secret is left out, and the social token goes alone.
         return a.loginPwdFbtokenTwTwSecret(std::nullopt, std::nullopt, "FBTOKEN", "tw",
                                            std::nullopt);
       },
       {{"facebookAccessToken", "FBTOKEN"}},
       12,
       "didAuthenticate no 12"},
      {"microblog login",
       "POST user/profile/login",
       [](ORVHubAuthController& a) {
         return a.loginPwdFbtokenTwTwSecret(std::nullopt, std::nullopt, std::nullopt, "TW", "SEC");
       },
       {{"twitterAccessToken", "TW"}, {"twitterSecret", "SEC"}},
       12,
       "didAuthenticate no 12"},
      {"sign-up with a name",
       "POST user/profile",
       [](ORVHubAuthController& a) {
         // With a name the body also carries the language, the message number and the switch flag;
         // the case after this one shows that without a name only the address and the digest are
         // sent.
         a.emailAuthPwdUserName("ana@example.org", "pw", "Ana");
         return 0;
       },
       {{"email", "ana@example.org"},
        {"password", authDigest("pw")},
        {"name", "Ana"},
        {"language", lang},
        {"orvaneMsgNr", 1},
        {"switchuser", false}},
       0,
       "didAuthenticate no 12 'TODO Authentication failed. Cannot connect to hub.  translate'"},
      {"sign-up without a name",
       "POST user/profile",
       [](ORVHubAuthController& a) {
         a.emailAuthPwdUserName("ana@example.org", "pw", std::nullopt);
         return 0;
       },
       {{"email", "ana@example.org"}, {"password", authDigest("pw")}},
       0,
       "didAuthenticate no 12 'TODO Authentication failed. Cannot connect to hub.  translate'"},
      {"password change",
       "POST user/profile",
       [](ORVHubAuthController& a) { return a.changePasswordNewPwd("old", "new"); },
       {{"password", authDigest("new")}, {"oldPassword", authDigest("old")}},
       -1,
       "didAuthenticate no 12 'TODO Authentication failed. Cannot connect to hub.  translate'"},
      {"e-mail change",
       "POST user/profile",
       [](ORVHubAuthController& a) {
         // The first argument does not reach the body. This case has to stay last: the call
         // removes the delegate and the loop does not set it again, so a later case would find its
         // report absent.
         return a.changePrimaryEmailNewEmailPassword("ignored", "new@example.org", "pw");
       },
       {{"email", "new@example.org"},
        {"password", authDigest("pw")},
        {"language", lang},
        {"orvaneMsgNr", 1}},
       -1,
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A refusal, so that nothing follows the request.
    startPeer(std::string(R"([{"call": ")") + c.call +
              R"(", "expect": {"gzip": true}, "envelope": {"success": false, "errorCode": 12}}])");
    // One delegate collects the events of all cases, so each case is judged by what it adds to
    // this count.
    const auto before = delegate_->events().size();
    // The log-ins return the Hub's code 12 and report it without a text. The submissions report
    // the same code with a fixed text, but where they return a value it is -1.
    EXPECT_EQ(c.action(*auth_), c.result);
    expectPeerServedAll();
    // The body is read by index, so the count has to be asserted first; each case has a fresh
    // peer, which makes 0 the right index.
    ASSERT_EQ(peer_->requests().size(), 1u);
    EXPECT_EQ(peer_->requestJson(0), c.body);
    const AuthEvents events = delegate_->events();
    ASSERT_EQ(events.size(), before + (c.report ? 1 : 0));
    if (c.report) {
      EXPECT_EQ(events.back(), c.report) << "the server's code reaches the screen";
    }
    // Checked within the loop, so that a mark left set is traced to its case and is not hidden by
    // the next one.
    EXPECT_FALSE(running());
  }
  // One push over all the cases: the sign-up without a name and the other requests must not cause
  // any.
  EXPECT_EQ(services_->calls(), (std::vector<std::string>{"updateProfile Ana"}))
      << "the name is pushed before the sign-up";
}

// --- The Hub's codes
// ---------------------------------------------------------------------------------

TEST_F(AuthControllerTest, LoginCodeOneRenewsTheTokenAndRetriesOnce) {
  // Both rows refuse with code 1. Two rows are the limit as well as the need: a second retry would
  // find no row to answer it, and no retry at all would leave one over.
  startPeer(R"([
    {"call": "POST user/profile/login", "envelope": {"success": false, "errorCode": 1}},
    {"call": "POST user/profile/login", "envelope": {"success": false, "errorCode": 1}}
  ])");
  // Has to be read before the log-in, because code 1 replaces the token.
  const std::string before = OrvHubCommunicationModel::sharedInstance()->accessToken();
  EXPECT_EQ(auth_->loginPwdFbtokenTwTwSecret("ana@example.org", "pw", std::nullopt, std::nullopt,
                                             std::nullopt),
            1);
  expectPeerServedAll();
  const auto requests = peer_->requests();
  ASSERT_EQ(requests.size(), 2u);
  const std::string first = tokenOf(requests[0].query);
  const std::string second = tokenOf(requests[1].query);
  const std::string after = OrvHubCommunicationModel::sharedInstance()->accessToken();
  // Three tokens are told apart: the first request carries the old one, the retry a new one, and
  // the token left at the end differs from that again. The last renewal is not followed by a
  // request.
  EXPECT_EQ(first, before);
  EXPECT_NE(second, first) << "renewed before the retry";
  EXPECT_NE(after, second) << "renewed again after the second code 1";
  EXPECT_EQ(delegate_->events(), (AuthEvents{"didAuthenticate no 1 retried"}))
      << "one report, with the server's code";
  EXPECT_FALSE(running());
}

TEST_F(AuthControllerTest, SubmissionCodesReachTheDelegateAsTheyShould) {
  // The rows answer the calls below in order: a sign-up gets 20, two direct submissions get 20 and
  // 5, a new sign-up gets 20, and three password changes get 14, 18 and a dropped connection.
  startPeer(R"([
    {"call": "POST user/profile", "envelope": {"success": false, "errorCode": 20}},
    {"call": "POST user/profile", "envelope": {"success": false, "errorCode": 20}},
    {"call": "POST user/profile", "envelope": {"success": false, "errorCode": 5}},
    {"call": "POST user/profile", "envelope": {"success": false, "errorCode": 20}},
    {"call": "POST user/profile", "envelope": {"success": false, "errorCode": 14}},
    {"call": "POST user/profile", "envelope": {"success": false, "errorCode": 18,
                                               "errorMessage": "blocked"}},
    {"call": "POST user/profile", "envelope": {"success": true}, "drop": 3}
  ])");
  // Code 20 twice in one sign-up's login: one profileAlreadyAuth; 5 adds none.
  auth_->emailAuthPwdUserName("ana@example.org", "pw", std::nullopt);
  // A direct submission hands back the Hub's code itself. It does not count as a new sign-up, so
  // the second code 20 brings no second callback.
  EXPECT_EQ(auth_->sendAuthRequestToHubIsEmailIsFaceBook({{"email", "x"}}, true, false), 20);
  EXPECT_EQ(auth_->sendAuthRequestToHubIsEmailIsFaceBook({{"email", "x"}}, true, false), 5);
  EXPECT_EQ(delegate_->events(), (AuthEvents{"profileAlreadyAuth"}));
  // A new sign-up allows it again.
  auth_->emailAuthPwdUserName("ana@example.org", "pw", std::nullopt);
  // The list is cumulative: the second entry is the one from the new sign-up.
  EXPECT_EQ(delegate_->events(), (AuthEvents{"profileAlreadyAuth", "profileAlreadyAuth"}));
  // 14 is silent; another code is the fixed refusal with the server's code.
  EXPECT_EQ(auth_->changePasswordNewPwd("old", "new"), 14);
  // The refusal is 18, but the caller gets -1; the real code travels in the report, checked
  // further down. The Hub's own text "blocked" does not reach the delegate.
  EXPECT_EQ(auth_->changePasswordNewPwd("old", "new"), -1);
  // A dropped connection: -5 with the transport's text.
  EXPECT_EQ(auth_->changePasswordNewPwd("old", "new"), -5);
  expectPeerServedAll();
  const AuthEvents events = delegate_->events();
  // Two events from the sign-ups, none for code 14, one for 18 and one for the dropped connection.
  // Asserted, because the list is indexed next.
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(
      events[2],
      "didAuthenticate no 18 'TODO Authentication failed. Cannot connect to hub.  translate'");
  // Searching backwards from position 0 can match only at the start, so this is a test for a
  // prefix. The text behind it comes from the transport and is not fixed; the next check requires
  // merely that it is not empty.
  EXPECT_EQ(events[3].rfind("didAuthenticate no -5 '", 0), 0u) << events[3];
  EXPECT_GT(events[3].size(), std::string("didAuthenticate no -5 ''").size())
      << "the system's text";
  EXPECT_FALSE(auth_->forceSwitch());
}

TEST_F(AuthControllerTest, TheNinetyFirstCheckExpiresWithoutARequest) {
  // With an empty table any request would be a failure at the peer.
  startPeer("[]");
  // Puts the controller where it would be after the permitted number of checks. The next call
  // raises the counter once more, passes the limit and gives up before it sends anything.
  auth_->setCounterLoopCallForTesting(ORVHubAuthController::kMaxCheckRuns);
  // Set by hand because no log-in ran to set it; without this the check for a cleared mark would
  // hold from the start.
  ORVHubSyncPolicyController::sharedInstance()->setAuthenticationProcessIsRunning(true);
  auth_->checkAuthenticationLoop();
  EXPECT_EQ(delegate_->events(), (AuthEvents{"authenticationExpired"}));
  EXPECT_TRUE(peer_->requests().empty());
  EXPECT_FALSE(running());
  EXPECT_EQ(auth_->counterLoopCall(), ORVHubAuthController::kMaxCheckRuns + 1);
}

// --- Failures that change no user ---------------------------------------------------------------

TEST_F(AuthControllerTest, BrokenAnswersEndInTheirFailureAndChangeNoUser) {
  const auto user = activeUser();
  ASSERT_TRUE(user);
  // The id and the name are given known values and stored, so that any change made by a broken
  // answer can be seen.
  user->setHubID(500);
  user->setName("Ana");
  ORVHubPersistController::sharedInstance()->persist(*user);
  struct Case {
    const char* what;
    const char* answer;
    std::int64_t login;
    const char* loginReport;
    std::int64_t signUp;
  };
  // The dropped answer names the Hub id 9 in its envelope. The query for that id below therefore
  // shows whether anything was taken from an answer that did not arrive whole.
  const Case cases[] = {
      {"HTTP 500", R"("status": 500, "body": "Internal Server Error")", -1, "didAuthenticate no -1",
       -1},
      {"not JSON", R"("body": "{\"succ")", -1, "didAuthenticate no -1", -1},
      {"dropped connection", R"("envelope": {"success": true, "whoami": 9}, "drop": 4)", -5,
       "didAuthenticate no -5", -5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Both calls get the same broken answer, first the log-in and then the sign-up, so the two
    // paths can be compared in one turn.
    startPeer(std::string(R"([{"call": "POST user/profile/login", )") + c.answer +
              R"(}, {"call": "POST user/profile", )" + c.answer + "}]");
    EXPECT_EQ(auth_->loginPwdFbtokenTwTwSecret(std::nullopt, std::nullopt, "FBTOKEN", std::nullopt,
                                               std::nullopt),
              c.login);
    auth_->emailAuthPwdUserName("ana@example.org", "pw", std::nullopt);
    expectPeerServedAll();
    const AuthEvents events = delegate_->events();
    ASSERT_EQ(events.size(), 2u);
    // Prefixes are compared, as a text from the transport may follow the code.
    EXPECT_EQ(events[0].rfind(c.loginReport, 0), 0u) << events[0];
    EXPECT_EQ(events[1].rfind("didAuthenticate no " + std::to_string(c.signUp), 0), 0u)
        << events[1];
    EXPECT_EQ(user->hubID(), 500);
    EXPECT_EQ(user->name(), "Ana");
    // Looks in the database as well as at the user object, since an id could have been stored
    // without showing there.
    EXPECT_EQ(count("select count(*) from user where user_hub_id=9"), 0);
    EXPECT_EQ(syncThread_->manualSyncs.load(), 0) << "no profile synchronisation";
    EXPECT_FALSE(running());
    // A new recorder for each case makes its events start at index 0. It goes to the fixture and
    // to the controller in one step, so both keep using the same one.
    auth_->setDelegate(delegate_ = std::make_shared<RecordingAuthDelegate>());
  }
  // After the loop, so it covers all cases: no profile was read and none was pushed.
  EXPECT_TRUE(services_->calls().empty());
}

// --- The check
// ---------------------------------------------------------------------------------------

TEST_F(AuthControllerTest, AnEmailCheckReportsOnlyWhatTheHubAnswered) {
  const auto user = activeUser();
  ASSERT_TRUE(user);
  // An id different from the peer's 900 shows whether, and by which answer, the Hub id is taken
  // over.
  user->setHubID(500);
  ORVHubPersistController::sharedInstance()->persist(*user);
  delegate_->answersDialog = true;
  // The sign-up succeeds; its check fails: a failure, and the Hub id stays.
  startPeer(R"([
    {"call": "POST user/profile", "envelope": {"success": 1, "whoami": 900}},
    {"call": "GET user/profile/)" +
            ORVDeviceInformationSingleton::getSupportedLanguageString() + R"(",
     "envelope": {"success": false, "errorCode": 16, "errorMessage": "database"}},
    {"call": "POST user/stats", "envelope": {"success": true, "return": []}}
  ])");
  auth_->emailAuthPwdUserName("ana@example.org", "pw", std::nullopt);
  expectPeerServedAll();
  // Unlike a refused submission, a refused check passes on the Hub's own message along with its
  // code.
  EXPECT_EQ(delegate_->events(), (AuthEvents{"didAuthenticate no 16 'database'"}));
  // The sign-up's answer already named 900, but the id is not taken from it while the check has
  // not succeeded.
  EXPECT_EQ(user->hubID(), 500);
  EXPECT_FALSE(running());

  // A check the Hub answers (not yet verified): success, the Hub id and the
  // e-mail address taken, the address marked unverified.
  delegate_ = std::make_shared<RecordingAuthDelegate>();
  // The new recorder starts with no events, so the failure above does not show in the next
  // expectation.
  auth_->setDelegate(delegate_);
  startPeer(R"([
    {"call": "GET user/profile/)" +
            ORVDeviceInformationSingleton::getSupportedLanguageString() + R"(",
     "envelope": {"success": true, "whoami": 900, "return": {"authenticated": 0}}}
  ])");
  // Called directly, without a new sign-up. The answer holds no address, so the one expected below
  // is the address the controller kept from the sign-up before.
  auth_->checkAuthenticationLoop();
  expectPeerServedAll();
  EXPECT_EQ(delegate_->events(), (AuthEvents{"didAuthenticate yes 0"}));
  EXPECT_EQ(user->hubID(), 900);
  EXPECT_EQ(user->email(), "ana@example.org");
  // The answer's "authenticated" of 0 ends up as 2 on the user.
  EXPECT_EQ(user->authenticated(), 2);
  EXPECT_EQ(user->lastLogin(), ORVHubAuthController::kLoginEmail);
}

TEST_F(AuthControllerTest, TheSyncMarkIsClearedOnEveryWayOut) {
  const std::string lang = ORVDeviceInformationSingleton::getSupportedLanguageString();
  struct Case {
    const char* what;
    // A string and not a literal, because some tables are put together from the language or a
    // code.
    std::string table;
    std::function<void(ORVHubAuthController&)> action;
  };
  // The flags say neither e-mail nor social network, so the cases try the submission itself
  // without either kind's follow-up.
  const auto submission = [](ORVHubAuthController& a) {
    a.sendAuthRequestToHubIsEmailIsFaceBook({{"email", "x"}}, false, false);
  };
  // Builds a table of one row: refusal(5) answers a single submission with a failure of code 5.
  const auto refusal = [](int code) {
    return R"([{"call": "POST user/profile", "envelope": {"success": false, "errorCode": )" +
           std::to_string(code) + "}}]";
  };
  const std::vector<Case> cases = {
      {"log-in", R"([{"call": "POST user/profile/login", "envelope": {"success": true}}])",
       [](ORVHubAuthController& a) {
         a.loginPwdFbtokenTwTwSecret("a@b.c", "pw", std::nullopt, std::nullopt, std::nullopt);
       }},
      {"refused log-in",
       R"([{"call": "POST user/profile/login", "envelope": {"success": false, "errorCode": 12}}])",
       [](ORVHubAuthController& a) {
         a.loginPwdFbtokenTwTwSecret("a@b.c", "pw", std::nullopt, std::nullopt, std::nullopt);
       }},
      {"submission", R"([{"call": "POST user/profile", "envelope": {"success": true}}])",
       submission},
      {"code 5", refusal(5), submission},
      {"code 14", refusal(14), submission},
      {"code 20", refusal(20), submission},
      {"code 99", refusal(99), submission},
      {"check without a delegate",
       R"([{"call": "GET user/profile/)" + lang +
           R"(", "envelope": {"success": true, "return": {"authenticated": 1}}}])",
       [](ORVHubAuthController& a) {
         // The account is verified here, but nobody is there to be told; the mark must be cleared
         // all the same.
         a.setDelegate(nullptr);
         a.checkAuthenticationLoop();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    startPeer(c.table);
    // Every case starts with the mark set. If the action left it alone it would still be set, so a
    // cleared mark has to be the action's doing.
    ORVHubSyncPolicyController::sharedInstance()->setAuthenticationProcessIsRunning(true);
    c.action(*auth_);
    expectPeerServedAll();
    EXPECT_FALSE(running());
    // Needed after the last case, which removed the delegate; for the others it sets the same one
    // again.
    auth_->setDelegate(delegate_);
  }
}

TEST_F(AuthControllerTest, SocialChecksFollowOneAnotherOneSecondApartOnTheWorker) {
  // On a virtual clock: a check is asked for when the pause is over, not a
  // moment before, whatever the machine's load.
  base::VirtualClock clock;
  // Declared after the clock and so destroyed before it: the override is lifted while the clock
  // still exists.
  base::ScopedClockOverride useClock(clock);
  // Starts a social log-in that is left unfinished; the recording manager only notes what it was
  // asked to do.
  auth_->facebookAForceSwitch("", false);
  EXPECT_EQ(facebook_->calls(),
            (std::vector<std::string>{"setPostMessage 0", "listener", "login"}));
  std::vector<double> times;
  base::Mutex timesMutex;
  // Takes the lock for each look, because the observer adds to the list from outside the test's
  // own flow.
  const auto requests = [&] {
    base::LockGuard lock(timesMutex);
    return times.size();
  };
  const std::string lang = ORVDeviceInformationSingleton::getSupportedLanguageString();
  // The first two answers, not yet verified and refused with code 16, each have to lead to another
  // check without a report. The third, verified, ends the series.
  startPeer(R"([
    {"call": "GET user/profile/)" +
            lang + R"(", "envelope": {"success": true, "return": {"authenticated": 0}}},
    {"call": "GET user/profile/)" +
            lang + R"(", "envelope": {"success": false, "errorCode": 16}},
    {"call": "GET user/profile/)" +
            lang + R"(", "envelope": {"success": true, "return": {"authenticated": 1}}}
  ])");
  peer_->setRequestObserver([&](const std::string&) {
    base::LockGuard lock(timesMutex);
    // The virtual time is noted, so the distances between checks do not depend on how long the
    // machine takes.
    times.push_back(clock.now());
  });
  auth_->checkAuthenticationLoop();
  EXPECT_TRUE(delegate_->events().empty()) << "the first check only asks again";
  for (const std::size_t check : {2u, 3u}) {
    SCOPED_TRACE("check " + std::to_string(check));
    // The worker has set its pause once the check before has finished.
    ASSERT_TRUE(auth_->waitForWorkerForTesting(10.0));
    // Stops just short of the end of the pause. For check 2 one request must have arrived by now,
    // and after the last hundredth two.
    clock.advance(ORVHubAuthController::kCheckPause - 0.01);
    // Lets the worker finish whatever the advance set off; otherwise a check sent too early might
    // not have arrived when the requests are counted.
    ASSERT_TRUE(auth_->waitForWorkerForTesting(10.0));
    EXPECT_EQ(requests(), check - 1) << "not before the pause is over";
    clock.advance(0.01);
    // The check is sent by the worker, so the request arrives some real time after the clock has
    // moved.
    ASSERT_TRUE(base::RunLoop::main().runUntil([&] { return requests() == check; }, 10.0));
  }
  ASSERT_TRUE(base::RunLoop::main().runUntil([&] { return !delegate_->events().empty(); }, 10.0));
  expectPeerServedAll();
  EXPECT_EQ(delegate_->events(), (AuthEvents{"didAuthenticate yes 0"}));
  // The first check ran on the test's thread, but the report comes from the worker.
  EXPECT_NE(delegate_->reportThread(), std::this_thread::get_id());
  // Held until the end of the test, for all the reads that follow.
  base::LockGuard lock(timesMutex);
  ASSERT_EQ(times.size(), 3u);
  for (std::size_t i = 1; i < times.size(); ++i) {
    // The pause was crossed in two steps whose sum may be off by rounding, so the comparison
    // allows a few units in the last place.
    EXPECT_DOUBLE_EQ(times[i] - times[i - 1], ORVHubAuthController::kCheckPause)
        << "check " << i + 1;
  }
}

TEST_F(AuthControllerTest, TheSocialSessionsAnswersLeadToTheHubOrToTheDelegate) {
  // Not logged in, cancelled: the delegate hears it on the main thread.
  auth_->facebookAForceSwitch("", false);
  facebook_->failLogin(true);
  // The flag has to be set as soon as the session has answered; the delegate's callback is given
  // time on the run loop.
  EXPECT_TRUE(auth_->canceled());
  ASSERT_TRUE(base::RunLoop::main().runUntil([&] { return !delegate_->events().empty(); }, 10.0));
  EXPECT_EQ(delegate_->events(), (AuthEvents{"FBauthenticateFailed cancelled 'User canceled'"}));

  // Logged in: the token is kept in the secret store, then the Hub log-in.
  startPeer(R"([
    {"call": "POST user/profile/login", "expect": {"body": {"facebookAccessToken": "FBTOKEN"}},
     "envelope": {"success": true, "whoami": 4242}}
  ])");
  auth_->facebookAForceSwitch("", false);
  // The session is filled in before the log-in is finished, so that the controller finds the token
  // when it is told.
  facebook_->setSession("FBTOKEN", 1900000000.5);
  facebook_->finishLogin();
  // Two, because the cancelled attempt above is still the first event in the list.
  ASSERT_TRUE(
      base::RunLoop::main().runUntil([&] { return delegate_->events().size() == 2; }, 10.0));
  expectPeerServedAll();
  EXPECT_EQ(delegate_->events().back(), "didAuthenticate yes 0");
  EXPECT_EQ(activeUser()->hubID(), 4242) << "the Hub id from \"whoami\"";
  auto& secrets = ORVHubPersistController::sharedInstance()->secretStore();
  EXPECT_EQ(secrets.item(ORVHubAuthController::kFBAccessTokenKey), "FBTOKEN");
  // Only the presence of the date is checked, not the form in which it is stored.
  EXPECT_TRUE(secrets.item(ORVHubAuthController::kFBExpirationDateKey));

  auth_->facebookLogout();
  EXPECT_EQ(facebook_->calls().back(), "logout");
}

// --- The verification e-mail ---------------------------------------------------------------------

// Records what the Hub answered to a request for a new verification e-mail.
class RecordingVerification final : public ORVHubEmailVerification {
 public:
  // An absent code is written as "-", which keeps it apart from a code of 0; an absent message
  // becomes an empty pair of quotes.
  void primaryEmailVerified(const ORVHubResponse& response) override {
    base::LockGuard lock(mutex_);
    answers_.push_back(std::string(response.success() ? "success" : "failure") + " code " +
                       (response.errorCode() ? std::to_string(*response.errorCode()) : "-") + " '" +
                       response.msg().value_or("") + "'");
  }
  std::vector<std::string> answers() const {
    base::LockGuard lock(mutex_);
    return answers_;
  }

 private:
  mutable base::Mutex mutex_;
  std::vector<std::string> answers_ ORV_GUARDED_BY(mutex_);
};

TEST_F(AuthControllerTest, TheVerificationEmailIsAskedForAgainAndTheAnswerHandedOn) {
  const auto verification = std::make_shared<RecordingVerification>();
  // This delegate is separate from the log-in's, and the answers below must reach it alone.
  auth_->setEmailVerifyDelegate(verification);
  const nlohmann::json body = {
      {"language", ORVDeviceInformationSingleton::getSupportedLanguageString()},
      {"orvaneMsgNr", 1},
      {"appname", ORVDeviceInformationSingleton::getAppIdentifier().value_or("")}};
  // One row for each of the three requests: a success, whose row also checks the body, a refusal
  // with a code and a message, and a connection dropped during the answer.
  startPeer(R"([
    {"call": "POST user/profile/reverifyemail", "expect": {"gzip": true, "body": )" +
            body.dump() + R"(}, "envelope": {"success": true}},
    {"call": "POST user/profile/reverifyemail",
     "envelope": {"success": false, "errorCode": 19, "errorMessage": "no mail"}},
    {"call": "POST user/profile/reverifyemail", "envelope": {"success": true}, "drop": 3}
  ])");
  auth_->verifyPrimaryEmail();
  EXPECT_FALSE(auth_->delegate()) << "no log-in callback reaches the asking screen";
  auth_->verifyPrimaryEmail();
  // The third request goes through the asynchronous call, so its answer may come after the call
  // has returned; hence the wait for three answers.
  auth_->verifyPrimaryEmailAsync();
  ASSERT_TRUE(
      base::RunLoop::main().runUntil([&] { return verification->answers().size() == 3; }, 10.0));
  expectPeerServedAll();
  const auto answers = verification->answers();
  EXPECT_EQ(answers[0], "success code - ''");
  EXPECT_EQ(answers[1], "failure code - 'no mail'") << "the Hub's refusal tells its message only";
  // With no answer from the Hub, the transport's code -5 is handed on, whereas the refusal above
  // came without its code 19.
  EXPECT_EQ(answers[2].rfind("failure code -5 '", 0), 0u) << answers[2];
  EXPECT_TRUE(delegate_->events().empty());
}

// --- The sync lock
// ---------------------------------------------------------------------------------

TEST_F(AuthControllerTest, ASubmissionWaitsForAHeldSyncLock) {
  // The lock belongs to the shared sync controller, so this test needs a real one; the fixture
  // otherwise leaves it unset.
  controller_ = std::make_shared<ORVHubController>(std::make_shared<ORVHubChangeSetRecords>(),
                                                   std::make_shared<ORVHubFacadeNeighbours>());
  ORVHubController::setSharedInstance(controller_);
  startPeer(R"([{"call": "POST user/profile", "envelope": {"success": true}}])");
  std::atomic<bool> held{false};
  std::atomic<bool> release{false};
  // Plays the running sync: it reports that it has the lock and keeps it until it is told to let
  // go.
  std::thread sync([&] {
    controller_->withSyncLock([&] {
      held = true;
      while (!release.load()) std::this_thread::yield();
    });
  });
  // Without this wait the submission could take the lock first, and the test would show nothing.
  ASSERT_TRUE(base::RunLoop::main().runUntil([&] { return held.load(); }, 10.0));
  // A mark for "not yet returned": as long as it stands, the submission is still waiting.
  std::atomic<std::int64_t> result{-100};
  std::thread submission([&] { result = auth_->changePasswordNewPwd("old", "new"); });
  // A short look: nothing may reach the Hub while the sync holds the lock.
  base::RunLoop::main().runUntil([&] { return !peer_->requests().empty(); }, 0.3);
  EXPECT_TRUE(peer_->requests().empty());
  EXPECT_EQ(result.load(), -100);
  // The lock is released before both threads are joined; joined the other way round, the first
  // join would wait for ever.
  release = true;
  sync.join();
  submission.join();
  // A submission that the Hub accepts returns 1, while an accepted log-in returns 0.
  EXPECT_EQ(result.load(), 1);
  expectPeerServedAll();
}

// --- The profile synchronisation -----------------------------------------------------------------

TEST_F(AuthControllerTest, ALoginAdoptsTheAccountAndStartsASync) {
  const auto user = activeUser();
  ASSERT_TRUE(user);
  // Any value other than 0 will do: it makes the reset by the log-in visible.
  user->setLastSyncTime(55);
  ORVHubPersistController::sharedInstance()->persist(*user);
  // Both rows refer to 4242, the id the log-in is about to give the active user. They would then
  // stand for a second copy of that user and for a user who follows himself, so both have to go.
  ORVHubPersistController::sharedInstance()->inDatabase([&](base::Database& db) {
    // The account already met as another user, and following itself.
    EXPECT_TRUE(
        db.update("insert into User (user_id, user_hub_id, u_name, self, temporary, persistState, "
                  "lastUpdated) values (900, 4242, 'Me', 0, 0, 0, 0)",
                  {}));
    EXPECT_TRUE(
        db.update("insert into FollowingUser (followedUserID, user_id, lastUpdated, persistState) "
                  "values (4242, ?, 0, 0)",
                  {*user->id()}));
  });
  startPeer(R"([
    {"call": "POST user/profile/login", "envelope": {"success": true, "whoami": 4242}},
    {"call": "POST user/stats", "envelope": {"success": true, "return": []}}
  ])");
  // The answer names the account by "whoami" only; the further expectations all follow from that
  // id.
  EXPECT_EQ(auth_->loginPwdFbtokenTwTwSecret(std::nullopt, std::nullopt, "FBTOKEN", std::nullopt,
                                             std::nullopt),
            0);
  expectPeerServedAll();
  EXPECT_EQ(delegate_->events(), (AuthEvents{"didAuthenticate yes 0"}));
  EXPECT_EQ(user->hubID(), 4242);
  EXPECT_EQ(user->lastSyncTime(), 0);
  EXPECT_EQ(count("select count(*) from FollowingUser where followedUserID=4242"), 0);
  // The active user's own row may carry the id now, so only rows not marked as self are counted.
  EXPECT_EQ(count("select count(*) from User where user_hub_id=4242 and self=0"), 0);
  EXPECT_TRUE(auth_->backwardComp());
  EXPECT_EQ(syncThread_->manualSyncs.load(), 1);
  // The profile is read once and not pushed. The recorded read fails without a code, and the
  // log-in still counts as a success.
  EXPECT_EQ(services_->calls(), (std::vector<std::string>{"getUserProfile"}));
  EXPECT_TRUE(ORVHubSyncPolicyController::sharedInstance()->hasChangedData());
  EXPECT_FALSE(running());
}

// --- orvane-hub signup and login
// ------------------------------------------------------------------

// orvane-hub with `input` on its standard input.
orvtest::ToolRun runHubWithInput(const std::vector<std::string>& arguments,
                                 const std::string& input, const std::string& inputPath,
                                 const std::string& outputPath) {
  // Input from a file needs no pipe to be fed while the tool runs, and the tool meets the end of
  // its input by itself.
  EXPECT_TRUE(base::files::writeFileAtomically(inputPath, input));
  std::vector<std::string> argv = {std::string(ORV_PROGRAM_DIR) + "/orvane-hub"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  // These pointers lead into the strings of argv, so argv must not change until the tool is
  // started. The null pointer at the end is how posix_spawn finds the end of the list.
  std::vector<char*> raw;
  for (auto& a : argv) raw.push_back(a.data());
  raw.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, inputPath.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  // The actions run in the order they were added, so descriptor 1 is already the output file here,
  // and errors land in the same file as the normal output.
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  orvtest::ToolRun run;
  pid_t pid = 0;
  // posix_spawn returns an error number, with 0 for success. If the start fails, or the tool is
  // ended by a signal, exitStatus keeps the value a new ToolRun has.
  if (posix_spawn(&pid, raw[0], &actions, nullptr, raw.data(), environ) == 0) {
    int status = 0;
    if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) run.exitStatus = WEXITSTATUS(status);
  }
  posix_spawn_file_actions_destroy(&actions);
  run.output = base::files::readFile(outputPath).value_or("");
  return run;
}

// A Hub that answers by method and path, whatever the order of the requests
// (the profile synchronisation and the sync it starts ask what they need):
// the log-in and the sign-up succeed for Hub id 900, or are refused with
// `refusal`; the profile read (also the account check) answers an account
// whose address is not yet verified; the counts answer none; anything else
// fails with HTTP 500.
class AuthToolTest : public hubtest::HubToolRunTest {
 protected:
  void startHub(std::optional<int> refusal = std::nullopt) {
    // Called again, this replaces the server together with its recorded requests; the next run is
    // given the new server's address.
    hubServer_ = std::make_unique<orvtest::TestHttpServer>();
    const std::string lang = ORVDeviceInformationSingleton::getSupportedLanguageString();
    // The handler stays with the server after this function has returned, so it holds copies of
    // the language and the code.
    hubServer_->handleAny([lang, refusal](const orvtest::TestHttpServer::Request& request) {
      orvtest::TestHttpServer::Response response;
      response.contentType = "application/json";
      nlohmann::json envelope = {{"success", true}, {"whoami", 900}};
      const std::string call = request.method + " " + request.path;
      if (call == "POST /user/profile/login" || call == "POST /user/profile") {
        // Replaces the whole envelope, so a refusal does not carry the Hub id 900.
        if (refusal) envelope = {{"success", false}, {"errorCode", *refusal}};
        if (call == "POST /user/profile") envelope["return"] = {{"updated", true}};
      } else if (call == "GET /user/profile/" + lang) {
        envelope["return"] = {{"authenticated", 0}, {"name", "Ana"}};
      } else if (call == "POST /user/stats") {
        envelope["return"] = nlohmann::json::array();
      } else {
        response.status = 500;
        envelope = {{"success", false}};
      }
      response.body = envelope.dump();
      return response;
    });
  }
  // The global options stand before the command. The password goes in on standard input with a
  // newline, not among the arguments. Each run overwrites both files, so the output has to be
  // taken from the returned result.
  orvtest::ToolRun account(const std::vector<std::string>& command, const std::string& password) {
    std::vector<std::string> arguments = {"--resources", resourcesDirectory(),
                                          "--storage",   toolStorage(),
                                          "--hub-url",   hubServer_->url("/")};
    arguments.insert(arguments.end(), command.begin(), command.end());
    return runHubWithInput(arguments, password + "\n", temp_.file("password.txt"),
                           temp_.file("out.txt"));
  }
  // The JSON bodies the Hub got on that path.
  std::vector<nlohmann::json> bodiesFor(const std::string& path) const {
    std::vector<nlohmann::json> bodies;
    for (const auto& request : hubServer_->requestsFor(path)) {
      // Without exceptions, a body that is not JSON becomes a discarded value; it equals no
      // expected body, and the test fails on its comparison instead of on a throw.
      bodies.push_back(nlohmann::json::parse(request.body, nullptr, false));
    }
    return bodies;
  }
  std::unique_ptr<orvtest::TestHttpServer> hubServer_;
};

TEST_F(AuthToolTest, SignupSendsTheDigestAndPrintsItMasked) {
  const std::string lang = ORVDeviceInformationSingleton::getSupportedLanguageString();
  const std::string digest = authDigest("s3cret words");
  startHub();
  const auto run = account({"signup", "ana@example.org", "Ana"}, "s3cret words");
  EXPECT_EQ(run.exitStatus, 0) << run.output;
  const nlohmann::json signUp = {
      {"email", "ana@example.org"}, {"password", digest}, {"name", "Ana"},
      {"language", lang},           {"orvaneMsgNr", 1},   {"switchuser", false}};
  const auto bodies = bodiesFor("/user/profile");
  // Searches among the bodies, as other requests may be posted to the same path during the run.
  EXPECT_NE(std::find(bodies.begin(), bodies.end(), signUp), bodies.end())
      << "the Hub got the digest";
  // The keys appear in alphabetical order because a JSON object of this library sorts them,
  // whatever order the body was built in.
  expectIn(run, "POST /user/profile {\"email\":\"ana@example.org\",\"language\":\"" + lang +
                    "\",\"name\":\"Ana\",\"orvaneMsgNr\":1,\"password\":\"********\","
                    "\"switchuser\":false} -> HTTP 200, success");
  expectIn(run, "GET /user/profile/" + lang + " -> HTTP 200, success");
  expectIn(run, "POST /user/stats {\"user\":\"900\"} -> HTTP 200, success");
  expectIn(run, "signup: done");
  expectIn(run, ", Hub id 900, name \"Ana\"");
  // The digest is what the Hub accepts in place of the password, so it has to be kept out of the
  // output as much as the password itself.
  EXPECT_EQ(run.output.find(digest), std::string::npos) << "the digest is never shown";
  EXPECT_EQ(run.output.find("s3cret"), std::string::npos);
  // The request lines are printed before the final result; both texts were found above, so the two
  // positions are real ones.
  EXPECT_LT(run.output.find("POST /user/profile {\"email"), run.output.find("signup: done"));
}

TEST_F(AuthToolTest, LoginPrintsItsRequestsAndFailsOnARefusal) {
  const std::string digest = authDigest("pw");
  const nlohmann::json login = {{"email", "ana@example.org"}, {"password", digest}};
  startHub(12);
  const auto refused = account({"login", "ana@example.org"}, "pw");
  EXPECT_EQ(refused.exitStatus, 1) << refused.output;
  // Comparing the whole list also shows that a code other than 1 brings no second log-in.
  EXPECT_EQ(bodiesFor("/user/profile/login"), std::vector<nlohmann::json>{login});
  expectIn(refused,
           "POST /user/profile/login {\"email\":\"ana@example.org\","
           "\"password\":\"********\"} -> HTTP 200, failure, code 12");
  expectIn(refused, "login: failed, code 12");
  EXPECT_EQ(refused.output.find("GET /user/pull"), std::string::npos) << "no sync after a refusal";

  // A new server with an empty record: the list of log-ins compared below holds the second run's
  // request alone.
  startHub();
  const auto done = account({"login", "ana@example.org"}, "pw");
  EXPECT_EQ(done.exitStatus, 0) << done.output;
  EXPECT_EQ(bodiesFor("/user/profile/login"), std::vector<nlohmann::json>{login});
  expectIn(done,
           "POST /user/profile/login {\"email\":\"ana@example.org\","
           "\"password\":\"********\"} -> HTTP 200, success");
  // The server has no branch for this call and answers it with HTTP 500. The exit status is 0
  // nevertheless, so the failed sync does not make the log-in fail.
  expectIn(done, "GET /user/pull");
  expectIn(done, "login: done");
  expectIn(done, "active user: local id");
  // Both runs are searched, since a refusal and a success print different lines.
  for (const auto* output : {&refused.output, &done.output}) {
    EXPECT_EQ(output->find(digest), std::string::npos) << "the digest is never shown";
  }
}

}  // namespace
