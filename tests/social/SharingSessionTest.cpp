// The social network's session and posts against the recording kit and
// compose sheets: the application id and login-reply scheme of each
// edition, the stored token in the secret store (restored only with both
// values, moved once out of the user defaults, removed at logout of a valid
// session), the extended permission, the two routes of a post and the three
// ways of the feed dialog's route (with the Hub login controller as the
// session's listener), the name template, the dialog's parameters and ends,
// the tweet sheet's results, and the stand-in kit of this system under the
// login controller and the friend finder's call.
#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "accounts/ORVFacebookManager.h"
#include "accounts/ORVHubAuthController.h"
#include "hub/HubFacadeFakes.h"
#include "hub/ORVHubObjectController.h"
#include "hub/ORVHubPersistController.h"
#include "hub/ORVHubUser.h"
#include "menu/analytics/ORVAnalytics.h"
#include "platform/analytics/RecordingEventAnalyticsClient.h"
#include "platform/analytics/RecordingWebAnalyticsClient.h"
#include "platform/base/Log.h"
#include "platform/base/Mutex.h"
#include "platform/base/RunLoop.h"
#include "platform/base/UserDefaults.h"
#include "platform/crypto/SecretStore.h"
#include "platform/device/ComposeSheets.h"
#include "platform/device/RecordingComposeSheets.h"
#include "platform/device/RecordingSocialNetworkKit.h"
#include "platform/device/SocialNetworkKit.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/testing/UITesting.h"
#include "social/sharing/ORVFacebookPostMessage.h"
#include "social/sharing/ORVKitFacebookManager.h"
#include "social/sharing/ORVTwitter.h"

namespace {

using Manager = ORVKitFacebookManager;
using Post = ORVFacebookPostMessage;

// The two ids differ so that the tests can tell which application an edition belongs to. A login
// reply's scheme is "fb", the id and the edition's suffix put together.
constexpr const char* kMainAppId = "111111111111111";
constexpr const char* kGuideAppId = "222222222222222";
// The same key names serve the secret store and the user defaults, which lets the tests follow a
// value from one to the other.
constexpr const char* kTokenKey = ORVHubAuthController::kFBAccessTokenKey;
constexpr const char* kExpiryKey = ORVHubAuthController::kFBExpirationDateKey;

// Gives members without the surrounding braces; configure() hands them to writeInfo as the
// settings of the package.
std::string appIds() {
  return std::string("\"FACEBOOK_APP_ID\": \"") + kMainAppId + "\", \"FACEBOOK_GUIDE_APP_ID\": \"" +
         kGuideAppId + "\"";
}

// Counts didLogin. Any thread.
class CountingLoginDelegate final : public ORVFaceBookLoginDelegate {
 public:
  // The counter is atomic because a login reply can be handled on another thread, as the shell
  // thread below does.
  void didLogin() override { ++logins; }
  std::atomic<int> logins{0};
};

// Records the session's reports as the account code hears them, and
// whether each came on the main run loop.
class SessionEvents final : public ORVFacebookSessionListener {
 public:
  void fbDidLogin() override { record("login"); }
  void fbDidNotLogin(bool cancelled) override {
    // The flag is kept in the text, so a login given up by the user and one that failed stay apart
    // in the list.
    record(cancelled ? "not logged in, cancelled" : "not logged in");
  }
  void fbDidExtendToken() override { record("extended"); }

  std::vector<std::string> events() const {
    base::LockGuard lock(mutex_);
    // Returns a copy made under the lock, so a test can compare it while the kit's thread adds
    // further events.
    return events_;
  }
  bool allOnMain() const {
    base::LockGuard lock(mutex_);
    // Also true when nothing has been reported yet, so it means something only together with a
    // check of events().
    return onMain_;
  }

 private:
  void record(std::string event) {
    base::LockGuard lock(mutex_);
    events_.push_back(std::move(event));
    // Once one report has come on another thread the value stays false, whatever follows.
    onMain_ = onMain_ && base::RunLoop::main().isCurrent();
  }

  mutable base::Mutex mutex_;
  std::vector<std::string> events_ ORV_GUARDED_BY(mutex_);
  bool onMain_ ORV_GUARDED_BY(mutex_) = true;
};

// The Hub login controller's listener.
class RecordingAuthDelegate final : public ORVHubAuthDelegate {
 public:
  void didAuthenticate(const ORVHubAuthResult&) override { events.push_back("authenticated"); }
  void FBauthenticateFailed(const ORVHubAuthResult& result) override {
    events.push_back(result.userCancelled ? "failed, cancelled" : "failed");
  }
  // This and the calls below leave no record, so the list holds just the ends of a login.
  void authenticationExpired() override {}
  void dialogMessage(const std::string&) override {}
  void profileAlreadyAuth(const ORVHubAuthRequest*) override {}
  void hideProgressBar() override {}
  void showProgressBar() override {}
  std::vector<std::string> events;
};

// Recording versions of the kit, the compose sheets and the analytics clients are put into the
// program's shared places. The manager is made on the first manager() call, with the kit and
// settings present at that moment, so these must be set before. Tests then act on the manager,
// play the network's side through session(), and read the results from the recorded calls, the
// secret store and the page views.
class SharingSessionTest : public hubtest::FacadeTest {
 protected:
  void SetUp() override {
    FacadeTest::SetUp();
    // Prepares the settings without making a manager, so the recording kit can still be installed
    // afterwards and is the one the manager uses.
    configure("com.orvane.citymaps", appIds());
    kit_ = std::make_shared<device::RecordingSocialNetworkKit>();
    device::SocialNetworkKit::install(kit_);
    sheets_ = std::make_shared<device::RecordingComposeSheets>();
    device::ComposeSheets::install(sheets_);
    web_ = std::make_shared<analytics::RecordingWebAnalyticsClient>();
    // The lambda holds the web recorder too, so the analytics object and the test share one
    // record. TearDown replaces the factory with an empty one, which lets this hold go.
    ORVAnalytics::setClientFactory([web = web_](const std::string& token) {
      return ORVAnalytics::Clients{
          std::make_shared<analytics::RecordingEventAnalyticsClient>(token), web};
    });
    // The shared object is dropped after the factory is set, so that the next use builds it with
    // the recording clients.
    ORVAnalytics::resetSharedInstanceForTesting();
    base::UserDefaults::standard().setBool(ORVAnalytics::kUsageTrackingKey, true);
    viewController_ = std::make_shared<ui::ViewController>();
  }

  void TearDown() override {
    // Runs what is still waiting on the main run loop while the manager, the kit and the listeners
    // exist.
    ui::testing::pump();
    // The account code's reference goes first, then the shared objects, and the kit under them
    // last.
    ORVFacebookManager::install(nullptr);
    ORVHubAuthController::resetSharedInstanceForTesting();
    Post::resetSharedInstanceForTesting();
    Manager::resetSharedKitInstanceForTesting();
    device::SocialNetworkKit::install(nullptr);
    device::ComposeSheets::install(nullptr);
    ORVAnalytics::resetSharedInstanceForTesting();
    ORVAnalytics::setClientFactory({});
    FacadeTest::TearDown();
  }

  // The edition and settings of the package; the manager made afresh.
  void configure(const std::string& bundleIdentifier, const std::string& settings) {
    ORVFacebookManager::install(nullptr);
    // The old manager goes before the settings change. It took its id and suffix from them when it
    // was made, so a manager kept across this call would still belong to the edition before.
    Manager::resetSharedKitInstanceForTesting();
    writeInfo(bundleIdentifier, settings);
    // Fetched anew after the package information is written, since secrets() goes through this
    // pointer.
    hub_ = ORVHubPersistController::sharedInstance();
  }

  // The kit's manager, installed for the account code.
  std::shared_ptr<Manager> manager() {
    // Between two configure() calls this gives the same manager, so tests may call it as often as
    // they like without making a new session.
    auto made = Manager::sharedKitInstance();
    ORVFacebookManager::install(made);
    return made;
  }
  std::shared_ptr<device::RecordingSocialSession> session() {
    // The kit's session is created along with the manager, so the manager has to exist before the
    // kit is asked.
    manager();
    return kit_->session();
  }
  crypto::SecretStore& secrets() { return hub_->secretStore(); }

  std::vector<std::string> calls() const { return kit_->calls(); }
  bool called(const std::string& call) const {
    // One copy is kept for the whole search, as calls() returns a new vector each time and
    // iterators from two of them must not be mixed. The text must match as a whole, arguments
    // included.
    const auto all = calls();
    return std::find(all.begin(), all.end(), call) != all.end();
  }

  // The page views sent so far.
  std::vector<std::string> pageViews() {
    // Page views are sent from the tracker's queue; without waiting for it the recorder could
    // still lack the latest ones.
    ORVAnalytics::sharedInstance()->waitForTrackerQueue();
    std::vector<std::string> views;
    for (const auto& call : web_->calls()) {
      // The text before the slash is eleven characters long, so cutting there keeps the slash:
      // "screenView /tweet/sent" becomes "/tweet/sent".
      if (call.rfind("screenView /", 0) == 0) views.push_back(call.substr(11));
    }
    return views;
  }
  bool waitForPageView(const std::string& view) {
    // Some page views follow from work on the main run loop, so the loop is kept running and the
    // views are read again until the wanted one is there.
    return runMainUntil([&] {
      const auto views = pageViews();
      return std::find(views.begin(), views.end(), view) != views.end();
    });
  }

  // The active user with that login kind and name.
  std::shared_ptr<ORVHubUser> activeUser(std::int32_t lastLogin,
                                         std::optional<std::string> name = std::nullopt) {
    auto user = facade()->activeUser();
    user->setLastLogin(lastLogin);
    // A call without a name clears the name, so a test does not inherit one from an earlier step.
    user->setName(std::move(name));
    return user;
  }

  std::shared_ptr<device::RecordingSocialNetworkKit> kit_;
  std::shared_ptr<device::RecordingComposeSheets> sheets_;
  std::shared_ptr<analytics::RecordingWebAnalyticsClient> web_;
  std::shared_ptr<ui::ViewController> viewController_;
};

// --- The edition's application id and login replies -------------------------------------------

TEST_F(SharingSessionTest, EachEditionHasItsApplicationIdSuffixAndLoginReplyScheme) {
  struct Reply {
    const char* url;
    bool isReply;
  };
  struct Case {
    const char* bundle;
    const char* appId;
    const char* suffix;
    bool installReported;
    std::vector<Reply> replies;
  };
  // Scheme and host are compared without regard to letter case, and what follows "authorize" does
  // not matter. The host must be "authorize" behind "://", and the scheme must have both this
  // edition's id and its suffix: a suffix one letter short or the other application's id is
  // refused.
  const Case cases[] = {
      {"com.orvane.citymaps",
       kMainAppId,
       "citymaps",
       true,
       {{"fb111111111111111citymaps://authorize#access_token=t&expires_in=0", true},
        {"FB111111111111111CityMaps://Authorize?code=1", true},
        {"fb111111111111111citymaps://authorize", true},
        {"fb111111111111111citymaps://share", false},
        {"fb111111111111111citymap://authorize", false},
        {"fb222222222222222orvanecitys://authorize", false},
        {"orvane://tellafriend", false},
        {"fb111111111111111citymaps:authorize", false}}},
      // The main editions keep their short identifier as it is, marker and all.
      {"com.orvane.citymapslite",
       kMainAppId,
       "citymapslite",
       true,
       {{"fb111111111111111citymapslite://authorize#access_token=t", true},
        {"fb111111111111111citymaps://authorize", false}}},
      {"com.orvane.portomap",
       kGuideAppId,
       "orvaneporto",
       false,
       {{"fb222222222222222orvaneporto://authorize#access_token=t", true},
        {"fb222222222222222portomap://authorize", false},
        {"fb111111111111111orvaneporto://authorize", false}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bundle);
    // Emptied before the manager is made, so the expected list covers exactly the calls of making
    // it.
    kit_->clearCalls();
    configure(c.bundle, appIds());
    const auto made = manager();
    EXPECT_EQ(made->appId(), c.appId);
    EXPECT_EQ(made->urlSchemeSuffix(), c.suffix);
    std::vector<std::string> expected;
    // For a main edition the installation is reported before the session is created; for the guide
    // the session is the first and only call.
    if (c.installReported) expected.push_back(std::string("publishInstall ") + c.appId);
    expected.push_back(std::string("createSession ") + c.appId + " " + c.suffix);
    EXPECT_EQ(calls(), expected) << "the installation is reported for the main application only";
    for (const auto& reply : c.replies) {
      EXPECT_EQ(made->isLoginReplyURL(reply.url), reply.isReply) << reply.url;
    }
  }

  // Without the setting nothing is reported, no reply is this program's and
  // a login ends at once, not finished, without reaching the kit.
  kit_->clearCalls();
  configure("com.orvane.citymaps", "");
  const auto bare = manager();
  // The two blanks are not a slip: the application id between them is empty.
  EXPECT_EQ(calls(), std::vector<std::string>{"createSession  citymaps"});
  // This is the scheme that an empty id would give. It must be refused all the same, or a program
  // without an id would accept replies.
  EXPECT_FALSE(bare->isLoginReplyURL("fbcitymaps://authorize"));
  auto events = std::make_shared<SessionEvents>();
  bare->setSessionListener(events);
  bare->login();
  // The answer comes through the main run loop, so the loop has to run before the event can be
  // seen.
  ASSERT_TRUE(runMainUntil([&] { return !events->events().empty(); }));
  EXPECT_EQ(events->events(), std::vector<std::string>{"not logged in"});
  EXPECT_FALSE(called("authorize offline_access,email"));
}

TEST_F(SharingSessionTest, TheGuideSuffixDropsEveryMarkerAndLowerCases) {
  // The marker "map" is dropped wherever it stands, in any letter case and as often as it occurs:
  // "mapmapvienna" leaves "vienna". The rest is put in lower case behind "orvane", and an empty
  // identifier leaves that word alone.
  const std::pair<const char*, const char*> cases[] = {
      {"portomap", "orvaneporto"},
      {"PortoMap", "orvaneporto"},
      {"mapmapvienna", "orvanevienna"},
      {"Lisbon", "orvanelisbon"},
      {"", "orvane"},
  };
  for (const auto& [identifier, suffix] : cases) {
    EXPECT_EQ(Manager::getFBUrlSuffixSchema(identifier), suffix) << identifier;
  }
  // The first name is the text before the first blank. No name stays no name and is not turned
  // into an empty text; the name template further down relies on this difference.
  const std::pair<std::optional<std::string>, std::optional<std::string>> names[] = {
      {"Ana Maria Lopes", "Ana"}, {"Ana", "Ana"}, {"", ""}, {std::nullopt, std::nullopt}};
  for (const auto& [name, first] : names) {
    EXPECT_EQ(Manager::getFirstNameFromNameString(name), first) << name.value_or("(none)");
  }
}

TEST_F(SharingSessionTest, ALoginReplyHandedOverOnAnotherThreadStoresTheToken) {
  const auto made = manager();
  auto delegate = std::make_shared<CountingLoginDelegate>();
  made->setLoginDelegate(delegate);
  bool handled = false;
  std::thread shell([&] {
    // Written on the other thread and read after join(), which makes the value visible here
    // without a lock.
    handled = made->handleOpenFacebookCallbackURL(
        "fb111111111111111citymaps://authorize#access_token=url-token");
  });
  shell.join();
  EXPECT_TRUE(handled);
  // A reply with another application's id is not handled, and the token and the count of one login
  // below show that it changed nothing.
  EXPECT_FALSE(made->handleOpenFacebookCallbackURL("fb999citymaps://authorize"));
  EXPECT_EQ(secrets().item(kTokenKey), "url-token");
  EXPECT_EQ(secrets().item(kExpiryKey), "4000000000.000");
  // No run loop has been turned since the thread ended, so the delegate was told before the call
  // returned, not through the main run loop.
  EXPECT_EQ(delegate->logins.load(), 1);
  EXPECT_FALSE(made->loginDelegate()) << "the login delegate is told once";
  EXPECT_FALSE(base::UserDefaults::standard().has(kTokenKey)) << "never in the user defaults";

  // An extended token is stored too, also while the account code listens.
  session()->extendToken("longer", 4'100'000'000.0);
  EXPECT_EQ(secrets().item(kTokenKey), "longer");
  auto events = std::make_shared<SessionEvents>();
  made->setSessionListener(events);
  session()->extendToken("longest", 4'200'000'000.5);
  EXPECT_EQ(secrets().item(kTokenKey), "longest");
  // The expiry is stored as text in seconds with three decimals: 4'200'000'000.5 becomes
  // "4200000000.500".
  EXPECT_EQ(secrets().item(kExpiryKey), "4200000000.500");
  // The token is stored at once, while the listener hears of it through the main run loop; hence
  // the wait here and none before the two checks above.
  ASSERT_TRUE(runMainUntil([&] { return !events->events().empty(); }));
  EXPECT_EQ(events->events(), std::vector<std::string>{"extended"});
}

TEST_F(SharingSessionTest, TheProfileReplyFillsTheUserHandedOver) {
  const auto made = manager();
  hubtest::NotificationCounter changes({"profileChange"});
  // Without a user there is nothing to fill, so the reply is dropped and no change is announced.
  made->requestDidLoad({{"name", "Eva Lima"}});
  EXPECT_EQ(changes.count("profileChange"), 0) << "no user handed over yet";

  auto user = activeUser(ORVHubAuthController::kLoginFacebook, "Ana");
  made->updateActiveUserProfile(user);
  made->requestDidLoad({{"name", "Eva Lima"}, {"gender", "female"}});
  EXPECT_EQ(user->name(), "Eva Lima");
  // A profile may announce more than one change, so just a lower bound is required. The count is
  // kept because the picture below must add exactly one.
  const int afterName = changes.count("profileChange");
  EXPECT_GE(afterName, 1);
  ASSERT_TRUE(user->id());
  // Reads the user again by its local id, so the name must have been stored and not merely set on
  // the object in hand.
  EXPECT_EQ(ORVHubUser::initWithLocalID(*user->id())->name(), "Eva Lima") << "persisted";

  made->requestDidLoadData("picture bytes");
  EXPECT_EQ(user->picture(), "picture bytes");
  EXPECT_EQ(changes.count("profileChange"), afterName + 1);
}

// --- The stored session --------------------------------------------------------------------

TEST_F(SharingSessionTest, AStoredTokenIsRestoredOnlyWithBothValuesAndMovesOutOfTheUserDefaults) {
  struct Case {
    const char* name;
    std::optional<std::string> secretToken, secretExpiry;
    std::optional<std::string> defaultsToken;
    std::optional<double> defaultsExpiry;
    bool restored;
    // What the secret store holds after the manager has been made. With one value missing or
    // damaged the other is kept as it was, so a failed restore does not remove anything.
    std::optional<std::string> tokenAfter, expiryAfter;
  };
  // The two places are brought together before the pair is judged: a token from the user defaults
  // and an expiry from the secret store make a valid session. A lone token is moved as well,
  // although it restores nothing.
  const Case cases[] = {
      {"both stored", "tok", "4000000000.000", {}, {}, true, "tok", "4000000000.000"},
      {"token only", "tok", {}, {}, {}, false, "tok", {}},
      {"expiry only", {}, "4000000000.000", {}, {}, false, {}, "4000000000.000"},
      {"a damaged expiry", "tok", "soon", {}, {}, false, "tok", "soon"},
      {"both in the user defaults", {}, {}, "old", 3'900'000'000.0, true, "old", "3900000000.000"},
      {"the token in the user defaults",
       {},
       "4000000000.000",
       "old",
       {},
       true,
       "old",
       "4000000000.000"},
      {"only the token in the user defaults", {}, {}, "old", {}, false, "old", {}},
      {"nothing", {}, {}, {}, {}, false, {}, {}},
  };
  auto& defaults = base::UserDefaults::standard();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    configure("com.orvane.citymaps", appIds());
    // The values left by the case before are removed first, since a new manager reads whatever the
    // store holds.
    secrets().removeItem(kTokenKey);
    secrets().removeItem(kExpiryKey);
    if (c.secretToken) secrets().setItem(kTokenKey, *c.secretToken);
    if (c.secretExpiry) secrets().setItem(kExpiryKey, *c.secretExpiry);
    if (c.defaultsToken) defaults.setString(kTokenKey, *c.defaultsToken);
    if (c.defaultsExpiry) defaults.setDate(kExpiryKey, *c.defaultsExpiry);
    kit_->clearCalls();
    // The stored values are read while the manager is made, so the case's values have to be in
    // place before this line.
    const auto made = manager();
    EXPECT_EQ(made->isSessionValid(), c.restored);
    // The recorded call names the token, so this also shows that the right one was handed to the
    // kit.
    EXPECT_EQ(called("restore " + c.tokenAfter.value_or("")), c.restored);
    EXPECT_EQ(called("extend"), c.restored) << "a restored token is extended when due";
    EXPECT_EQ(secrets().item(kTokenKey), c.tokenAfter);
    EXPECT_EQ(secrets().item(kExpiryKey), c.expiryAfter);
    // Holds for each case, whether a session was restored or not: making the manager empties the
    // old place in any event.
    EXPECT_FALSE(defaults.has(kTokenKey));
    EXPECT_FALSE(defaults.has(kExpiryKey));
  }
}

TEST_F(SharingSessionTest, LogoutForgetsTheTokenOnlyOfAValidSession) {
  for (const bool valid : {false, true}) {
    SCOPED_TRACE(valid ? "valid" : "not valid");
    configure("com.orvane.citymaps", appIds());
    secrets().setItem(kTokenKey, "tok");
    secrets().setItem(kExpiryKey, "4000000000.000");
    kit_->clearCalls();
    const auto made = manager();
    // Takes the session from the kit alone. The stored values remain, which lets the checks below
    // see whether logout touches them.
    if (!valid) session()->setSession(std::nullopt, std::nullopt);
    made->logout();
    EXPECT_EQ(called("logout"), valid);
    // With no valid session logout does nothing: the kit is not called and both stored values
    // stay. With a valid one both go.
    EXPECT_EQ(secrets().item(kTokenKey).has_value(), !valid);
    EXPECT_EQ(secrets().item(kExpiryKey).has_value(), !valid);
  }

  // A login logs a valid session out first.
  kit_->clearCalls();
  // No configure() in between, so this is the manager of the last turn, whose session was just
  // logged out; the next line makes it valid again.
  const auto made = manager();
  session()->setSession(std::string("tok"), 4e9);
  made->login();
  // The order counts: the old session is ended before the new login is asked for.
  EXPECT_EQ(calls(), (std::vector<std::string>{"logout", "authorize offline_access,email"}));
}

TEST_F(SharingSessionTest, TheExtendedPermissionAlreadyGrantedAnswersAtOnce) {
  struct Case {
    const char* name;
    std::vector<std::string> granted;
    bool listener;
    bool asks;
  };
  // When the permission is there, the answer goes to one party: to the session's listener if one
  // is set, otherwise the manager hears it and tells its login delegate. When it is missing, the
  // kit is asked and neither hears anything yet.
  const Case cases[] = {
      {"granted, the manager listens", {"email", "read_friendlists"}, false, false},
      {"granted, the friend finder listens", {"read_friendlists"}, true, false},
      {"not granted", {"email"}, false, true},
      {"not granted, the friend finder listens", {}, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto made = manager();
    session()->setSession(std::string("tok"), 4e9, c.granted);
    auto delegate = std::make_shared<CountingLoginDelegate>();
    made->setLoginDelegate(delegate);
    auto events = std::make_shared<SessionEvents>();
    // Null makes the manager itself the listener. It is set in each turn because the same manager
    // serves all four cases.
    made->setSessionListener(c.listener ? events : nullptr);
    kit_->clearCalls();
    made->extendedPermissions();
    // The answer is delivered by the main run loop; without this the counts below could be read
    // too early.
    ui::testing::pump();
    EXPECT_EQ(called("authorize offline_access,email,read_friendlists"), c.asks);
    // Checked beside the text of the call so that a second, different call would be noticed too.
    EXPECT_EQ(calls().size(), c.asks ? 1U : 0U) << "no screen when granted";
    EXPECT_EQ(delegate->logins.load(), !c.asks && !c.listener ? 1 : 0);
    EXPECT_EQ(events->events(), !c.asks && c.listener ? std::vector<std::string>{"login"}
                                                      : std::vector<std::string>{});
    EXPECT_TRUE(events->allOnMain());
  }
}

// --- Posting -------------------------------------------------------------------------------

TEST_F(SharingSessionTest, TheSystemSheetCarriesOnlyTheMessageAndTheLink) {
  const auto made = manager();
  // This switch picks the route: with a system sheet the post goes there, without one it goes to
  // the feed dialog, which needs a login.
  sheets_->setFacebookSheetAvailable(true);
  EXPECT_TRUE(Manager::isSystemComposeSheetAvailable());
  made->postSimpleMessageWithCaptionMessageNameMessageUrlImageUrlOnViewController(
      "Caption", "Name", "Look at Porto", "https://example.org/porto", "https://example.org/p.png",
      viewController_);
  ASSERT_EQ(sheets_->presented().size(), 1U);
  const auto& shown = sheets_->presented().front();
  EXPECT_EQ(shown.sheet, "facebook");
  // The caption, the name and the picture are passed in above but have no place in this sheet; the
  // message and the link are what it carries.
  EXPECT_EQ(shown.content.initialText, "Look at Porto");
  EXPECT_EQ(shown.content.url, "https://example.org/porto");
  EXPECT_TRUE(shown.animated);
  EXPECT_TRUE(sheets_->finish(device::ComposeSheets::kResultDone));
  ui::testing::pump();
  EXPECT_TRUE(session()->dialogs().empty());
  // These two calls come from making the manager, so the post itself did not reach the kit.
  EXPECT_EQ(calls(), (std::vector<std::string>{"publishInstall 111111111111111",
                                               "createSession 111111111111111 citymaps"}))
      << "no login, no dialog";
  EXPECT_TRUE(pageViews().empty());
  // The feed dialog's route makes the post the login delegate; this route must leave that place
  // empty.
  EXPECT_FALSE(made->loginDelegate());
}

TEST_F(SharingSessionTest, TheFeedDialogRouteLogsInAsTheActiveUserDid) {
  const auto post = [&] {
    manager()->postSimpleMessageWithCaptionMessageNameMessageUrlImageUrlOnViewController(
        "Caption", "Name", "Message", "https://example.org/l", "https://example.org/p.png",
        viewController_);
  };
  // The dialogs add up over the whole test, so each step expects one more than before, or the same
  // number when nothing may open.
  const auto dialogs = [&] { return session()->dialogs().size(); };
  const auto auth = ORVHubAuthController::sharedInstance();

  // A valid session: the dialog at once.
  session()->setSession(std::string("tok"), 4e9);
  post();
  EXPECT_EQ(dialogs(), 1U);
  EXPECT_EQ(session()->dialogs().front().action, "feed");
  // The post is made the login delegate even when the session is valid and no login follows.
  EXPECT_EQ(manager()->loginDelegate(), Post::sharedInstance());

  // Someone logged in before, the manager listens: the kit logs in with an
  // empty permission and the login delegate posts on the main run loop.
  session()->setSession(std::nullopt, std::nullopt);
  activeUser(ORVHubAuthController::kLoginEmail);
  kit_->clearCalls();
  post();
  // The blank at the end stands before an empty permission: the list has one entry, an empty text,
  // as the next line shows.
  EXPECT_EQ(calls(), std::vector<std::string>{"authorize "});
  EXPECT_EQ(session()->authorizations().back(), std::vector<std::string>{""});
  EXPECT_TRUE(manager()->postMessage());
  // Ends the login on a thread of its own, as a kit may do. After join() the main run loop has not
  // run yet, so the count must still be one.
  std::thread kitThread([&] { session()->finishLogin("new", 4e9); });
  kitThread.join();
  EXPECT_EQ(dialogs(), 1U) << "not on the kit's thread";
  // The dialog is opened from the main run loop, which has to run before it can appear.
  ASSERT_TRUE(runMainUntil([&] { return dialogs() == 2U; }));
  EXPECT_EQ(secrets().item(kTokenKey), "new");

  // The same with the Hub login controller listening: it posts and clears
  // the pending flag.
  session()->setSession(std::nullopt, std::nullopt);
  auth->facebookLogout();  // the controller becomes the session's listener
  post();
  EXPECT_TRUE(manager()->postMessage());
  session()->finishLogin("newer", 4e9);
  ASSERT_TRUE(runMainUntil([&] { return dialogs() == 3U; }));
  // On this way the Hub login controller makes the post and clears the flag, so a later login does
  // not post a second time.
  EXPECT_FALSE(manager()->postMessage());
  EXPECT_EQ(secrets().item(kTokenKey), "newer");

  // Nobody logged in: the Hub's login with this post as its delegate; a
  // failed login is a cancelled post.
  session()->setSession(std::nullopt, std::nullopt);
  activeUser(ORVHubAuthController::kLoginNone);
  // Set beforehand so that the false below is the work of post() and not simply the value it had.
  manager()->setPostMessage(true);
  kit_->clearCalls();
  post();
  EXPECT_FALSE(manager()->postMessage());
  EXPECT_EQ(auth->delegate(), Post::sharedInstance());
  EXPECT_EQ(calls(), (std::vector<std::string>{"receiver", "authorize offline_access,email"}));
  // The false says that the user did not cancel. The post counts as cancelled nevertheless, since
  // without a login there is nothing to post with.
  session()->failLogin(false);
  ASSERT_TRUE(waitForPageView(Post::kCanceledPageView));
  EXPECT_EQ(dialogs(), 3U);

  // The Hub login's end stores the session and posts, whatever its result,
  // and lets the controller go.
  session()->setSession(std::string("hub-login"), 4'300'000'000.0);
  // The result says failure and the call comes from another thread, yet the session is stored at
  // once and the dialog opens later on the main run loop. What counts is that the login has ended.
  std::thread worker([] { Post::sharedInstance()->didAuthenticate({.success = false}); });
  worker.join();
  EXPECT_EQ(secrets().item(kTokenKey), "hub-login");
  EXPECT_EQ(secrets().item(kExpiryKey), "4300000000.000");
  EXPECT_FALSE(auth->delegate());
  ASSERT_TRUE(runMainUntil([&] { return dialogs() == 4U; }));
}

TEST_F(SharingSessionTest, TheNameTemplateTakesTheActiveUsersFirstNameOnce) {
  struct Case {
    const char* name;
    std::optional<std::string> userName;
    std::optional<std::string> nameTemplate;
    const char* posted;
  };
  // "%@" is the place of the first name: "Ana Maria Lopes" turns "%@ recommends Porto" into "Ana
  // recommends Porto". Without a user name or without a template the plain name of the post is
  // used, so the placeholder is not posted as it stands.
  const Case cases[] = {
      {"three words", "Ana Maria Lopes", "%@ recommends Porto", "Ana recommends Porto"},
      {"one word", "Ana", "Join %@ in Porto", "Join Ana in Porto"},
      {"no name", std::nullopt, "%@ recommends Porto", "Name"},
      {"no template", "Ana", std::nullopt, "Name"},
  };
  const auto made = manager();
  session()->setSession(std::string("tok"), 4e9);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    activeUser(ORVHubAuthController::kLoginFacebook, c.userName);
    // A case without a template sets nothing, so it passes only if the post before it cleared its
    // own. All cases share one post object.
    if (c.nameTemplate) made->setMessageNameForUnknownUser(*c.nameTemplate);
    made->postSimpleMessageWithCaptionMessageNameMessageUrlImageUrlOnViewController(
        "Caption", "Name", "Message", "https://example.org/l", "", viewController_);
    const auto dialog = session()->dialogs().back();
    ASSERT_EQ(dialog.parameters.front().first, "name");
    EXPECT_EQ(dialog.parameters.front().second, c.posted);
    EXPECT_FALSE(Post::sharedInstance()->nameTemplate()) << "cleared after the post";
  }
}

TEST_F(SharingSessionTest, TheFeedDialogGetsItsParametersInOrderAndItsEndsAreReported) {
  const auto made = manager();
  session()->setSession(std::string("tok"), 4e9);
  made->postSimpleMessageWithCaptionMessageNameMessageUrlImageUrlOnViewController(
      "Porto \"Ribeira\" & more", "Porto guide", "Offline map of Porto",
      "https://example.org/porto?ref=fb", "https://example.org/porto.png", viewController_);
  const auto dialog = session()->dialogs().back();
  std::vector<std::string> keys;
  for (const auto& [key, value] : dialog.parameters) keys.push_back(key);
  // The order is compared too, since the parameters are a list of pairs and not a map.
  EXPECT_EQ(keys, (std::vector<std::string>{"name", "caption", "description", "link", "picture",
                                            "actions"}));
  EXPECT_EQ(dialog.parameters[0].second, "Porto guide");
  EXPECT_EQ(dialog.parameters[1].second, "Porto \"Ribeira\" & more");
  EXPECT_EQ(dialog.parameters[2].second, "Offline map of Porto");
  EXPECT_EQ(dialog.parameters[3].second, "https://example.org/porto?ref=fb");
  EXPECT_EQ(dialog.parameters[4].second, "https://example.org/porto.png");
  // Compared as parsed values, so spacing and the order of members do not matter, while wrongly
  // escaped quotes in the caption would fail to parse. The action's name is the caption, not the
  // name of the post.
  const auto actions = nlohmann::json::parse(dialog.parameters[5].second);
  EXPECT_EQ(actions, nlohmann::json::parse(R"([{"name": "Porto \"Ribeira\" & more",
                                               "link": "https://example.org/porto?ref=fb"}])"));
  // The dialog refers to its receiver weakly. The lock keeps it alive while the cases below call
  // it directly.
  const auto receiver = dialog.receiver.lock();
  ASSERT_TRUE(receiver);

  struct Case {
    const char* name;
    std::function<void()> end;
    std::vector<std::string> views;
    // Says whether this end takes the delegate from the Hub login controller; clearsPending says
    // the same of the manager's flag for a waiting post.
    bool clearsDelegate;
    bool clearsPending;
  };
  // The ends differ in small ways: a dialog given up is reported as cancelled only when it ends
  // with a link, a failure is the one end that also clears the pending flag, and a completed
  // dialog leaves both alone. A link inside is not opened in another browser.
  const Case cases[] = {
      {"completed", [&] { receiver->dialogDidComplete(); }, {}, false, false},
      {"completed with a link",
       [&] { receiver->dialogCompleteWithUrl("fbconnect://success"); },
       {},
       false,
       false},
      {"not completed with a link",
       [&] { receiver->dialogDidNotCompleteWithUrl("fbconnect://cancel"); },
       {Post::kCanceledPageView},
       true,
       false},
      {"not completed", [&] { receiver->dialogDidNotComplete(); }, {}, true, false},
      {"failed",
       [&] { receiver->dialogDidFailWithError("offline"); },
       {Post::kErrorPageView},
       true,
       true},
      {"a link inside",
       [&] { EXPECT_FALSE(receiver->dialogShouldOpenURLInExternalBrowser("https://example.org")); },
       {},
       true,
       false},
  };
  const auto auth = ORVHubAuthController::sharedInstance();
  auto other = std::make_shared<RecordingAuthDelegate>();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Both are set again for each case, because an earlier end may have cleared them.
    auth->setDelegate(other);
    made->setPostMessage(true);
    // The views add up over the cases; the count taken here lets the comparison look at those of
    // this end alone.
    const auto before = pageViews().size();
    c.end();
    const auto views = pageViews();
    EXPECT_EQ(
        std::vector<std::string>(views.begin() + static_cast<std::ptrdiff_t>(before), views.end()),
        c.views);
    EXPECT_EQ(auth->delegate() == nullptr, c.clearsDelegate);
    EXPECT_EQ(made->postMessage(), !c.clearsPending);
  }
}

// --- Tweets --------------------------------------------------------------------------------

TEST_F(SharingSessionTest, TheTweetSheetReportsItsResultAndGoes) {
  struct Case {
    std::optional<std::string> text, url;
    int result;
    const char* view;
  };
  // Result 1 is reported as sent and 0 as cancelled. Others, here 7 and -1, share the default
  // view, so an unknown result is still counted. A missing text or link reaches the sheet as
  // missing, not as an empty text.
  const Case cases[] = {
      {"Porto offline", "https://example.org/porto", 1, "/tweet/sent"},
      {std::nullopt, "https://example.org/porto", 0, "/tweet/cancelled"},
      {"Porto offline", std::nullopt, 7, "/tweet/default"},
      {std::nullopt, std::nullopt, -1, "/tweet/default"},
  };
  EXPECT_FALSE(ORVTwitter::isTwitterAllowed());
  // Without an account the call just returns; callers need not check first.
  ORVTwitter::twitterViewControllerUrl("text", viewController_, std::nullopt);
  EXPECT_TRUE(sheets_->presented().empty()) << "no account, no sheet";
  EXPECT_FALSE(manager()->isTwitterAllowed());

  sheets_->setCanSendTweet(true);
  EXPECT_TRUE(manager()->isTwitterAllowed()) << "the friend finder's check";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.view);
    const auto before = sheets_->presented().size();
    ORVTwitter::twitterViewControllerUrl(c.text, viewController_, c.url);
    ASSERT_EQ(sheets_->presented().size(), before + 1);
    const auto& shown = sheets_->presented().back();
    EXPECT_EQ(shown.sheet, "tweet");
    EXPECT_EQ(shown.content.initialText, c.text);
    EXPECT_EQ(shown.content.url, c.url);
    EXPECT_TRUE(shown.animated);
    // Each earlier sheet was dismissed once and this one is still up, so the number of dismissals
    // equals the number of sheets before it.
    EXPECT_TRUE(sheets_->dismissals().size() == before);
    ASSERT_TRUE(sheets_->finish(c.result));
    EXPECT_EQ(pageViews().back(), c.view);
    // The sheet is taken down as part of its result, whatever that result was.
    EXPECT_EQ(sheets_->dismissals().back(), "animated");
  }
}

// --- This system's stand-in kit ------------------------------------------------------------

TEST_F(SharingSessionTest, TheStandInKitEndsEveryLoginUnfinishedForTheAccountCode) {
  // With the recording objects gone, this system's own kit and sheets take over. configure()
  // follows so that the next manager is made on them and not on the recorders.
  device::SocialNetworkKit::install(nullptr);
  device::ComposeSheets::install(nullptr);
  configure("com.orvane.citymaps", "");
  // The lines may come from other threads. The mutex and the list are declared before the capture,
  // so they outlive the handler that refers to them.
  base::Mutex linesMutex;
  std::vector<std::string> lines;
  base::LogCapture capture([&](base::LogLevel, const std::string&, const std::string& line) {
    base::LockGuard lock(linesMutex);
    lines.push_back(line);
  });
  const auto logged = [&](const std::string& text) {
    base::LockGuard lock(linesMutex);
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
      return line.find(text) != std::string::npos;
    });
  };
  const auto made = manager();
  EXPECT_FALSE(made->isSessionValid());
  EXPECT_FALSE(made->accessToken());
  EXPECT_FALSE(made->isTwitterAllowed());
  EXPECT_FALSE(Manager::isSystemComposeSheetAvailable());

  // The Hub login controller's Facebook login: failed, not cancelled.
  const auto auth = ORVHubAuthController::sharedInstance();
  auto delegate = std::make_shared<RecordingAuthDelegate>();
  auth->setDelegate(delegate);
  auth->facebookAForceSwitch("", true);
  // Even a login that cannot start answers through the main run loop, so the caller gets its end
  // later and not inside its own call.
  ASSERT_TRUE(runMainUntil([&] { return !delegate->events.empty(); }));
  EXPECT_EQ(delegate->events, std::vector<std::string>{"failed"});
  // A login that is not available counts as failed; the controller must not take it for one the
  // user gave up.
  EXPECT_FALSE(auth->canceled());
  EXPECT_TRUE(logged("the social-network login is not available on this system"));
  auth->facebookLogout();

  // The friend finder's way: listener, then the extended permission.
  auto events = std::make_shared<SessionEvents>();
  // Takes the place of the Hub login controller, which the logout above made the session's
  // listener; otherwise the event would go there.
  made->setSessionListener(events);
  made->extendedPermissions();
  ASSERT_TRUE(runMainUntil([&] { return !events->events().empty(); }));
  EXPECT_EQ(events->events(), std::vector<std::string>{"not logged in"});
  EXPECT_TRUE(events->allOnMain());

  // A post without anyone logged in: the Hub login fails, the post is
  // reported cancelled.
  activeUser(ORVHubAuthController::kLoginNone);
  made->postSimpleMessageWithCaptionMessageNameMessageUrlImageUrlOnViewController(
      "Caption", "Name", "Message", "https://example.org", "", viewController_);
  // The login itself failed without being cancelled, but for the post that is a cancellation, the
  // same as with the recording kit.
  ASSERT_TRUE(waitForPageView(Post::kCanceledPageView));
  // Nothing is checked after this: with no tweet account on this system the call has to return
  // quietly.
  ORVTwitter::twitterViewControllerUrl("text", viewController_, std::nullopt);
}

}  // namespace
