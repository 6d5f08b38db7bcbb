// The program's answers to outside events: URLs (login reply, mailed rating,
// invitation, position), push registration and the device token, remote and
// local notifications, background fetch. The Hub, the location service and
// the token store are recording fakes; alerts are the real ones.
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/LoggedLines.h"
#include "app/ORVAppOutsideEvents.h"
#include "app/ORVOutsideEventHandlers.h"
#include "app/ORVProgramOutsideEventServices.h"
#include "platform/base/Log.h"
#include "platform/base/Mutex.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "platform/base/SerialQueue.h"
#include "platform/device/PushService.h"
#include "platform/device/TestPushService.h"
#include "platform/gfx/Font.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/ApplicationDelegate.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/UITesting.h"
#include "shell/ui/ORVPlatformExtensions.h"
#include "support/BuildPaths.h"

namespace {

using ui::ApplicationState;
using ui::BackgroundFetchResult;
using Calls = std::vector<std::string>;

// What the fakes were asked, in order, and every call made on the wrong
// thread. Any thread.
class CallLog {
 public:
  // Records the call in calls_ in any case, and a second time in wrongThread_ when the thread
  // differs from what the fake expects. The check works both ways: a call logged with mustBeMain
  // false that runs on the main thread counts as wrong too. Nothing fails here; the fixture's
  // TearDown compares wrongThread() with an empty list.
  void add(const std::string& call, bool mustBeMain) {
    base::MutexLock lock(mutex_);
    calls_.push_back(call);
    if (base::RunLoop::isMainThread() != mustBeMain) wrongThread_.push_back(call);
  }
  // Returns a copy made under the lock, so a test can compare it while other threads still add
  // calls.
  Calls calls() const {
    base::MutexLock lock(mutex_);
    return calls_;
  }
  Calls wrongThread() const {
    base::MutexLock lock(mutex_);
    return wrongThread_;
  }
  // Empties calls_ only. wrongThread_ is kept, so a wrong thread in an early table case still
  // fails the test in TearDown, although the loop clears the log before the next case.
  void clear() {
    base::MutexLock lock(mutex_);
    calls_.clear();
  }

 private:
  mutable base::Mutex mutex_;
  Calls calls_ ORV_GUARDED_BY(mutex_);
  Calls wrongThread_ ORV_GUARDED_BY(mutex_);
};

// The lines logged while it lives, from any thread.
using apptest::LoggedLines;

constexpr const char* kLoginReplyPrefix = "fb4711://authorize";

// Stands in for what the events object hands on. Each answer goes to the shared log with the
// thread it must come on: the login and the token upload off the main thread, the dialog, the
// shown message and the progress bar on it.
class RecordingHandlers : public ORVOutsideEventHandlers {
 public:
  explicit RecordingHandlers(CallLog& log) : log_(log) {}
  bool isFacebookLoginReply(const std::string& url) override {
    return url.starts_with(kLoginReplyPrefix);
  }
  void handleFaceBookLogin(const std::string& url) override { log_.add("login " + url, false); }
  // The root is compared by identity with the one SetUp showed in the window. A null root is
  // logged as "invite over another", even if expectedRoot were null as well.
  void startInviteFriendsDialog(const std::shared_ptr<ui::ViewController>& root) override {
    log_.add(root && root == expectedRoot ? "invite over the root" : "invite over another", true);
  }
  bool uploadDevice(const std::string& token, const std::string& language) override {
    log_.add("upload " + token + " " + language, false);
    return uploadAnswer.load();
  }
  void handleNotification(std::int64_t type, std::int64_t messageId) override {
    log_.add("show " + std::to_string(type) + " " + std::to_string(messageId), true);
  }
  void hideProgressBar() override { log_.add("hide progress bar", true); }

  // Has no lock: SetUp writes it before the events object exists, and the dialog that reads it is
  // expected on the main thread.
  std::shared_ptr<ui::ViewController> expectedRoot;
  // Atomic because the test sets it on the main thread while uploadDevice reads it on the thread
  // that uploads.
  std::atomic<bool> uploadAnswer{true};

 private:
  CallLog& log_;
};

// The program's services with the Hub, the position and the token store
// replaced; alerts stay the program's.
class FakeServices : public ORVProgramOutsideEventServices {
 public:
  explicit FakeServices(CallLog& log) : log_(log) {}
  // Only the query "123" is accepted; "999" and an empty query are refused. That lets the URL
  // table cover both outcomes without further setup.
  bool emailRecommendation(const std::string& query) override {
    log_.add("rating " + query, false);
    return query == "123";
  }
  void manualAsyncWithHub() override { log_.add("manual sync", true); }
  bool syncNotification() override {
    log_.add("fetch notifications", false);
    return true;
  }
  bool pushToIOSBackgroundSync() override {
    log_.add("background sync", false);
    return backgroundSyncAnswer.load();
  }
  // A stream prints up to six significant digits and no trailing zeros, so 48.2 and 16.37 give
  // "location 48.2 16.37" and 90 and -180 give "location 90 -180". std::to_string would give
  // 48.200000, and the expected texts in the URL table would no longer match.
  void setFixedLocation(const device::Coordinate& c) override {
    std::ostringstream text;
    text << "location " << c.latitude << " " << c.longitude;
    log_.add(text.str(), true);
  }
  // Reading the token is not logged, so the expected call lists name uploads and stores only.
  std::optional<std::string> storedDeviceToken() override {
    base::MutexLock lock(tokenMutex_);
    return token_;
  }
  // The log entry is finished before tokenMutex_ is taken, so the log's lock and this one are not
  // held together.
  void storeDeviceToken(const std::string& token) override {
    log_.add("store " + token, false);
    base::MutexLock lock(tokenMutex_);
    token_ = token;
  }
  // This text ends each expected upload line, as in "upload 1234 de-AT".
  std::string currentUserLanguageString() override { return "de-AT"; }

  void setStoredToken(std::optional<std::string> token) {
    base::MutexLock lock(tokenMutex_);
    token_ = std::move(token);
  }

  std::atomic<bool> backgroundSyncAnswer{true};

 private:
  CallLog& log_;
  base::Mutex tokenMutex_;
  std::optional<std::string> token_ ORV_GUARDED_BY(tokenMutex_);
};

// The application's delegate as the program's forwards these events (to
// the test's present events object, with the test's window).
class ForwardingDelegate : public ui::ApplicationDelegate {
 public:
  // Keeps references to the fixture's pointers, not copies of them. When a test replaces events_
  // or window_, the next event therefore reaches the new object without a new delegate. Both
  // pointers must outlive the delegate.
  ForwardingDelegate(const std::unique_ptr<ORVAppOutsideEvents>& events,
                     const std::shared_ptr<ui::Window>& window)
      : events_(events), window_(window) {}
  bool applicationOpenURLSourceApplicationAnnotation(ui::Application& app, const std::string& url,
                                                     const std::string& source,
                                                     const nlohmann::json& annotation) override {
    return events().applicationOpenURL(app, url, source, annotation, window_, nullptr);
  }
  void applicationDidRegisterForRemoteNotificationsWithDeviceToken(
      ui::Application& app, const std::string& token) override {
    events().didRegisterForRemoteNotificationsWithDeviceToken(app, token);
  }
  void applicationDidFailToRegisterForRemoteNotificationsWithError(
      ui::Application& app, const std::string& error) override {
    events().didFailToRegisterForRemoteNotificationsWithError(app, error);
  }
  void applicationDidReceiveRemoteNotification(ui::Application& app,
                                               const nlohmann::json& userInfo) override {
    events().didReceiveRemoteNotification(app, userInfo);
  }
  void applicationDidReceiveLocalNotification(ui::Application& app,
                                              const ui::LocalNotification& n) override {
    events().didReceiveLocalNotification(app, n);
  }
  void applicationPerformFetchWithCompletionHandler(
      ui::Application& app, std::function<void(BackgroundFetchResult)> done) override {
    events().performFetchWithCompletionHandler(app, std::move(done));
  }

 private:
  // Dereferences without a check, so no event may arrive while events_ is empty. TearDown and
  // finishTokenWork take the delegate off the application before they reset events_.
  ORVAppOutsideEvents& events() const { return *events_; }

  const std::unique_ptr<ORVAppOutsideEvents>& events_;
  const std::shared_ptr<ui::Window>& window_;
};

// Sets up a real application object, window and alerts around one events object with fake
// services. Tests send events through app(), let the resulting work end with settle(), then
// compare the log, the visible alerts and the badge with what they expect.
class OutsideEventsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gfx::Font::setFontTablePath(std::string(ORV_SOURCE_DIR) + "/resources/fonts.json");
    ui::testing::resetForTesting();
    root_ = std::make_shared<ui::ViewController>();
    window_ = ui::testing::showInWindow(root_);
    handlers_->expectedRoot = root_;
    events_ = std::make_unique<ORVAppOutsideEvents>(handlers_, services_);
    delegate_ = std::make_shared<ForwardingDelegate>(events_, window_);
    app().setDelegate(delegate_);
  }
  // The order matters. settle() comes first so that late calls are in the log before the threads
  // are checked; the delegate goes before the events object it forwards to; the push service is
  // uninstalled because it is shared by the whole process and the next test may count on having
  // none.
  void TearDown() override {
    settle();
    EXPECT_EQ(log_.wrongThread(), Calls{}) << "calls made on the wrong thread";
    app().setDelegate(nullptr);
    events_.reset();
    device::PushService::install(nullptr);
    ui::testing::resetForTesting();
    ui::testing::pump();
  }

  static ui::Application& app() { return ui::Application::sharedApplication(); }
  // Puts the application into `state` (it starts inactive, as at launch).
  static void enter(ApplicationState state) {
    // Nothing to do for Inactive, but only because the caller has just reset the application; this
    // function cannot bring an active one back. Background is reached by way of the launch, so
    // both other states launch first.
    if (state == ApplicationState::Inactive) return;
    app().launchWithOptions(nullptr);
    if (state == ApplicationState::Background) app().enterBackground();
    // A failed ASSERT leaves only this function, not the test that called it.
    ASSERT_EQ(app().applicationState(), state);
  }
  // Lets the work handed to other threads end and its answers on the main
  // queue run.
  void settle() {
    // One round is not enough, as an answer on the main queue can start more work. A mailed
    // rating, for example, goes to another thread and comes back to the main one for its alert and
    // the manual sync.
    for (int i = 0; i < 3; ++i) {
      base::drainGlobalQueues();
      ui::testing::pump();
    }
  }
  // Waits for the token uploads: the object's destructor ends its queue.
  void finishTokenWork() {
    // The delegate is removed first, since it would otherwise forward to an object that is gone.
    // After this call the test can send no more events through the application; TearDown repeats
    // both steps without harm.
    app().setDelegate(nullptr);
    events_.reset();
    settle();
  }
  // Writes each visible alert as title, message and button titles joined by "|". An alert with a
  // title, no message and one button reads "title||Ok"; one without a title starts with "|".
  Calls alertTexts() {
    Calls texts;
    for (const auto& alert : ui::testing::visibleAlerts()) {
      std::string text = alert->title() + "|" + alert->message();
      for (int i = 0; i < alert->numberOfButtons(); ++i) text += "|" + alert->buttonTitleAtIndex(i);
      texts.push_back(text);
    }
    return texts;
  }

  // Declared before the fakes, which keep a reference to it: members are destroyed in reverse
  // order, so the log outlives the fixture's hold on them.
  CallLog log_;
  std::shared_ptr<RecordingHandlers> handlers_ = std::make_shared<RecordingHandlers>(log_);
  std::shared_ptr<FakeServices> services_ = std::make_shared<FakeServices>(log_);
  std::unique_ptr<ORVAppOutsideEvents> events_;
  std::shared_ptr<ForwardingDelegate> delegate_;
  std::shared_ptr<ui::ViewController> root_;
  std::shared_ptr<ui::Window> window_;
};

// --- URLs --------------------------------------------------------------------------------

TEST_F(OutsideEventsTest, URLsAreAnsweredAndDispatchedByHost) {
  const std::string added =
      "The direct recommendation you just opened was added to your list of ratings.||Ok";
  // A case that leaves out the last fields expects no alert, no login reply and no logged line. So
  // an ordinary URL, even one with an unknown parameter or without a location, must be handled
  // silently.
  struct Case {
    std::string url;
    bool answer;
    Calls calls;
    Calls alerts = {};
    bool loginReply = false;
    std::size_t loggedLines = 0;
  } cases[] = {
      {"", false, {}},
      {"orvane://tellafriend?location=48.2,16.37",
       true,
       {"location 48.2 16.37", "invite over the root"}},
      {"orvane://tellafriend", true, {"invite over the root"}},
      {"orvane://map?zoom=3&location=-33.9,151.2&location=1,2", true, {"location -33.9 151.2"}},
      {"orvane://map?location=90,-180#top", true, {"location 90 -180"}},
      {"orvane://map", true, {}},
      {"orvane://map?zoom=3&locations=1,2", true, {}},
      // A mailed rating: the request off the main thread, the alert and the
      // manual sync back on it; a refused one shows nothing.
      {"orvane://hubrec?123", true, {"rating 123", "manual sync"}, {added}},
      {"orvane://hubrec?999", true, {"rating 999"}},
      {"orvane://hubrec", true, {"rating "}},
      // The login reply goes to the login on a background thread and is
      // nothing else.
      {std::string(kLoginReplyPrefix) + "?code=x&location=1,2",
       true,
       {std::string("login ") + kLoginReplyPrefix + "?code=x&location=1,2"},
       {},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    log_.clear();
    // Cleared for each case, because the flag stays on the events object and the login reply's
    // case would otherwise show in a later one.
    events_->setFacebookLogin(false);
    LoggedLines logged;
    EXPECT_EQ(app().handleOpenURL(c.url, "com.example.mail", nullptr), c.answer);
    // Read before settle(), so the flag has to be set during the call itself and not by the work
    // on the background thread.
    EXPECT_EQ(events_->facebookLogin(), c.loginReply);
    settle();
    EXPECT_EQ(log_.calls(), c.calls);
    EXPECT_EQ(alertTexts(), c.alerts);
    EXPECT_EQ(logged.lines().size(), c.loggedLines);
    // Closes the alert so that the next case starts with none visible; alertTexts() would
    // otherwise still list it.
    for (const auto& alert : ui::testing::visibleAlerts()) {
      ASSERT_TRUE(ui::testing::pressAlertButton(*alert, "Ok"));
    }
    ui::testing::pump();
    EXPECT_EQ(log_.calls(), c.calls) << "the alert's button does nothing more";
  }
}

TEST_F(OutsideEventsTest, APositionThatIsNotTwoDecimalsInRangeIsIgnoredWithOneLine) {
  // Each value breaks one rule: too few or too many numbers, a wrong separator, out of range (91
  // for the latitude, 181 for the longitude), not finite, too large for a double (1e400), or
  // hexadecimal. "%34%38,16" would be the valid "48,16" if it were percent-decoded, so it also
  // shows that the value is read as it stands.
  const char* values[] = {"48.2",       "91,0",    "0,181",     "-90.5,0", "48.2,16.37,1",
                          "48.2;16.37", "abc,def", "nan,1",     "inf,0",   "1e400,1",
                          "0x10,1",     "",        "%34%38,16", "48.2,"};
  for (const char* value : values) {
    SCOPED_TRACE(value);
    log_.clear();
    LoggedLines logged;
    const std::string query = std::string("location=") + value;
    // A valid second location follows the bad one. If the reader fell back to it, the log would
    // hold "location 48.2 16.37".
    EXPECT_TRUE(app().handleOpenURL("orvane://map?" + query + "&location=48.2,16.37", "", nullptr));
    EXPECT_EQ(log_.calls(), Calls{}) << "only the first location counts";
    const Calls lines = logged.lines();
    // An ASSERT, because front() below needs at least one line.
    ASSERT_EQ(lines.size(), 1u);
    // An empty text is found at position 0 of any line, so the check can only be made for a value
    // with characters in it.
    if (*value) {
      EXPECT_EQ(lines.front().find(value), std::string::npos) << "the value is not logged";
    }
  }
  // Without "=" the parameter has an empty value.
  log_.clear();
  EXPECT_TRUE(app().handleOpenURL("orvane://map?location&location=1,2", "", nullptr));
  EXPECT_EQ(log_.calls(), Calls{});
}

// --- Push registration and the device token --------------------------------------------------

class NotificationRecorder {
 public:
  // The observers capture this, so a recorder must stay where it was built while it observes.
  // posted has no lock, unlike CallLog, and counts on the names being posted on the thread that
  // reads it.
  explicit NotificationRecorder(const std::vector<std::string>& names) {
    for (const auto& name : names) {
      tokens_.push_back(base::NotificationCenter::defaultCenter().addObserver(
          name, nullptr, [this](const base::Notification& n) { posted.push_back(n.name); }));
    }
  }
  Calls posted;

 private:
  std::vector<base::ObserverToken> tokens_;
};

TEST_F(OutsideEventsTest, WithoutAPushServiceRegistrationFailsAtOnce) {
  NotificationRecorder recorder({ORVAppOutsideEvents::kDidActivatePushNotifications,
                                 ORVAppOutsideEvents::kFailedToActivatePushNotifications});
  ORVPlatformExtensions::registerForPushNotifications();
  // Compared right after the call, without pumping the main queue, so the failure must be posted
  // before registration returns. The name is written out, which pins the constant's text as well.
  EXPECT_EQ(recorder.posted, Calls{"FailedToActivatePushNotifications"});
  EXPECT_FALSE(app().isRemoteNotificationRegistrationPending());
  EXPECT_FALSE(ORVPlatformExtensions::pushNotificationsEnabled());
  // Ends the token queue first; only then does an empty log prove that no upload was started.
  finishTokenWork();
  EXPECT_EQ(log_.calls(), Calls{});
}

TEST_F(OutsideEventsTest, TheSameTokenTwiceIsUploadedOnceAndNeverLogged) {
  auto push = std::make_shared<device::TestPushService>();
  device::PushService::install(push);
  NotificationRecorder recorder({ORVAppOutsideEvents::kDidActivatePushNotifications,
                                 ORVAppOutsideEvents::kFailedToActivatePushNotifications});
  LoggedLines logged;
  ORVPlatformExtensions::registerForPushNotifications();
  EXPECT_TRUE(app().isRemoteNotificationRegistrationPending());
  EXPECT_EQ(push->registrations(), 1);
  // The length is given because the bytes contain a zero: built from the pointer alone, the string
  // would end after four bytes. As two hex digits per byte, leading zeros kept, they read
  // 0abcff01007e.
  const std::string bytes("\x0a\xbc\xff\x01\x00\x7e", 6);
  app().deliverDeviceToken(bytes);
  EXPECT_TRUE(ORVPlatformExtensions::pushNotificationsEnabled());
  // At once again, before the first upload may have ended.
  app().deliverDeviceToken(bytes);
  finishTokenWork();
  // Two entries: activation is announced for both deliveries, although only the first leads to an
  // upload.
  EXPECT_EQ(recorder.posted, Calls(2, "DidActivatePushNotifications"));
  EXPECT_EQ(log_.calls(), (Calls{"upload 0abcff01007e de-AT", "store 0abcff01007e"}));
  EXPECT_EQ(services_->storedDeviceToken(), "0abcff01007e");
  for (const auto& line : logged.lines()) {
    EXPECT_EQ(line.find("0abcff01007e"), std::string::npos) << line;
    // The raw bytes are looked for too, as a line could show the token without turning it into
    // hex.
    EXPECT_EQ(line.find(bytes), std::string::npos) << line;
  }
}

TEST_F(OutsideEventsTest, ATokenIsStoredOnlyOnceTheHubTookIt) {
  // The steps build on each other, since services_ keeps the stored token from one to the next:
  // the second sends 1234 again because the first was refused, and the third sends nothing because
  // the second stored it. Changing their order changes what is expected.
  struct Step {
    const char* name;
    std::string bytes;
    bool hubTakes;
    Calls calls;
    std::optional<std::string> stored;
  } steps[] = {
      {"refused: not stored", "\x12\x34", false, {"upload 1234 de-AT"}, std::nullopt},
      {"so sent again", "\x12\x34", true, {"upload 1234 de-AT", "store 1234"}, "1234"},
      {"the stored one: not sent", "\x12\x34", true, {}, "1234"},
      {"a new one: sent", "\xab", true, {"upload ab de-AT", "store ab"}, "ab"},
      {"no bytes: nothing to send", "", true, {}, "ab"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    log_.clear();
    // A new events object for each step cannot remember an earlier upload, so whether a token is
    // sent has to follow from the stored one.
    events_ = std::make_unique<ORVAppOutsideEvents>(handlers_, services_);
    handlers_->uploadAnswer = step.hubTakes;
    NotificationRecorder recorder({ORVAppOutsideEvents::kDidActivatePushNotifications});
    events_->didRegisterForRemoteNotificationsWithDeviceToken(app(), step.bytes);
    // The destructor waits for the upload queue, so the log and the stored token are final in the
    // checks below.
    events_.reset();
    // Activation is announced whatever becomes of the token, even when the Hub refuses it or it
    // has no bytes.
    EXPECT_EQ(recorder.posted, Calls{"DidActivatePushNotifications"});
    EXPECT_EQ(log_.calls(), step.calls);
    EXPECT_EQ(services_->storedDeviceToken(), step.stored);
  }
}

// --- Remote notifications -----------------------------------------------------------------

TEST_F(OutsideEventsTest, ARemoteNotificationSetsTheBadgeThenShowsOrFetches) {
  // Inactive stands for a push the user opened: its message is shown and nothing is fetched. In
  // the active and background states the notifications are fetched instead, even when the payload
  // has an id. A badge that is missing, null or a text such as "7" counts as 0.
  struct Case {
    const char* name;
    ApplicationState state;
    nlohmann::json payload;
    std::int64_t badge;
    Calls calls;
  } cases[] = {
      {"opened, null badge",
       ApplicationState::Inactive,
       {{"aps", {{"badge", nullptr}}}, {"i", "42"}, {"t", 3}},
       0,
       {"show 3 42"}},
      {"opened, numbers", ApplicationState::Inactive, {{"i", 17}, {"t", "10"}}, 0, {"show 10 17"}},
      {"opened, null id",
       ApplicationState::Inactive,
       {{"aps", {{"badge", 5}}}, {"i", nullptr}},
       5,
       {}},
      {"active",
       ApplicationState::Active,
       {{"aps", {{"badge", 2}}}, {"i", "42"}, {"t", 3}},
       2,
       {"fetch notifications"}},
      {"background, badge not a number",
       ApplicationState::Background,
       {{"aps", {{"badge", "7"}}}},
       0,
       {"fetch notifications"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Resets to the inactive state, from which enter() can reach the other two; the delegate is
    // then set again for the new case.
    ui::testing::resetForTesting();
    app().setDelegate(delegate_);
    enter(c.state);
    log_.clear();
    // Starts from 9, a value no case expects, so a badge of 0 shows that it was written and not
    // merely left alone.
    app().setApplicationIconBadgeNumber(9);
    app().deliverRemoteNotification(c.payload);
    EXPECT_EQ(app().applicationIconBadgeNumber(), c.badge);
    settle();
    EXPECT_EQ(log_.calls(), c.calls);
  }
}

// The message id goes into a Hub request's path: an opened push reaches the
// handler only with a positive whole id and a whole type; any other is
// ignored with one line that shows none of the payload.
TEST_F(OutsideEventsTest, AnOpenedPushNeedsAPositiveWholeIdAndAWholeType) {
  // The application stays inactive as SetUp left it, so every payload here counts as opened. The
  // largest id is 2^63 - 1; one more no longer fits a signed 64-bit number and must be ignored,
  // not wrapped to a negative one. 4711.0 passes as a whole number, 47.5 does not.
  struct Case {
    const char* name;
    nlohmann::json payload;
    Calls calls;
  } cases[] = {
      {"integers", {{"i", 4711}, {"t", 7}}, {"show 7 4711"}},
      {"decimal texts", {{"i", "4711"}, {"t", "10"}}, {"show 10 4711"}},
      {"integral numbers", {{"i", 4711.0}, {"t", 3.0}}, {"show 3 4711"}},
      {"largest id", {{"i", 9223372036854775807LL}, {"t", 2}}, {"show 2 9223372036854775807"}},
      {"id as text", {{"i", "4711/../../user/profile"}, {"t", 7}}, {}},
      {"id as words", {{"i", "forty-two"}, {"t", 7}}, {}},
      {"id with a blank", {{"i", " 4711"}, {"t", 7}}, {}},
      {"id 0", {{"i", 0}, {"t", 7}}, {}},
      {"id \"0\"", {{"i", "0"}, {"t", 7}}, {}},
      {"negative id", {{"i", -4711}, {"t", 7}}, {}},
      {"negative id text", {{"i", "-4711"}, {"t", 7}}, {}},
      {"id a fraction", {{"i", 47.5}, {"t", 7}}, {}},
      {"id past 64 bits", {{"i", 9223372036854775808ULL}, {"t", 7}}, {}},
      {"id null", {{"i", nullptr}, {"t", 7}}, {}},
      {"id missing", {{"t", 7}}, {}},
      {"id an object", {{"i", {{"id", 4711}}}, {"t", 7}}, {}},
      {"type missing", {{"i", 4711}}, {}},
      {"type null", {{"i", 4711}, {"t", nullptr}}, {}},
      {"type a fraction", {{"i", 4711}, {"t", 7.5}}, {}},
      {"type as text", {{"i", 4711}, {"t", "promotion"}}, {}},
      {"not an object", nlohmann::json::array({4711, 7}), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log_.clear();
    LoggedLines logged;
    app().deliverRemoteNotification(c.payload);
    settle();
    EXPECT_EQ(log_.calls(), c.calls);
    const auto ignored = logged.containing("is ignored");
    EXPECT_EQ(ignored.size(), c.calls.empty() ? 1u : 0u) << ::testing::PrintToString(ignored);
    // Covers all logged lines, for accepted payloads as well as ignored ones, so the id must not
    // turn up in any other message either.
    for (const auto& line : logged.lines()) {
      EXPECT_EQ(line.find("4711"), std::string::npos) << line;
    }
  }
}

TEST_F(OutsideEventsTest, ANotificationAmongTheLaunchOptionsIsHandledAsOneReceived) {
  // The URL beside the notification must have no effect here: the expected calls hold "show 7 42"
  // and no location.
  const nlohmann::json options = {
      {ui::Application::kLaunchOptionsRemoteNotificationKey,
       {{"aps", {{"badge", 4}}}, {"i", "42"}, {"t", 7}}},
      {ui::Application::kLaunchOptionsURLKey, "orvane://map?location=1,2"}};
  events_->checkLaunchOptionForRemoteNotification(app(), options);
  // Options without a notification, and null ones, must change nothing: the badge stays 4 and no
  // second message is shown.
  events_->checkLaunchOptionForRemoteNotification(app(), {{"other", 1}});
  events_->checkLaunchOptionForRemoteNotification(app(), nullptr);
  settle();
  EXPECT_EQ(app().applicationIconBadgeNumber(), 4);
  EXPECT_EQ(log_.calls(), Calls{"show 7 42"});
}

// --- Local notifications ------------------------------------------------------------------

TEST_F(OutsideEventsTest, OnlyAnOpenedSyncReminderAsksAndOnlyYesSyncs) {
  const std::string question =
      "|There are unsynced changes in your profile! Sync them now?|Later|Yes";
  struct Case {
    const char* name;
    ApplicationState state;
    nlohmann::json userInfo;
    const char* button;  // null: no alert expected
    Calls calls;
  } cases[] = {
      {"opened, yes", ApplicationState::Inactive, {{"task", "sync"}}, "Yes", {"manual sync"}},
      {"opened, later", ApplicationState::Inactive, {{"task", "sync"}}, "Later", {}},
      {"active", ApplicationState::Active, {{"task", "sync"}}, nullptr, {}},
      {"background", ApplicationState::Background, {{"task", "sync"}}, nullptr, {}},
      {"another task", ApplicationState::Inactive, {{"task", "remind"}}, nullptr, {}},
      {"task not a text", ApplicationState::Inactive, {{"task", 1}}, nullptr, {}},
      {"no user info", ApplicationState::Inactive, nullptr, nullptr, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ui::testing::resetForTesting();
    // The reset is followed by a new window over the same root controller. The delegate sees it
    // through its reference to window_.
    window_ = ui::testing::showInWindow(root_);
    app().setDelegate(delegate_);
    enter(c.state);
    log_.clear();
    app().deliverLocalNotification({std::nullopt, "reminder", "", "", std::nullopt, c.userInfo});
    settle();
    if (!c.button) {
      EXPECT_EQ(alertTexts(), Calls{});
      EXPECT_EQ(log_.calls(), Calls{});
      // The rest of the loop needs an alert and a button title, and this case has neither.
      continue;
    }
    // An ASSERT, because topAlert() is dereferenced below. It also requires exactly one alert, so
    // a question asked twice would fail.
    ASSERT_EQ(alertTexts(), Calls{question});
    EXPECT_EQ(log_.calls(), Calls{}) << "nothing before the answer";
    ASSERT_TRUE(ui::testing::pressAlertButton(*ui::testing::topAlert(), c.button));
    ui::testing::pump();
    EXPECT_EQ(log_.calls(), c.calls);
    EXPECT_EQ(alertTexts(), Calls{});
  }
}

// --- Background fetch ---------------------------------------------------------------------

TEST_F(OutsideEventsTest, ABackgroundFetchReportsTheSyncsOutcomeOnTheMainThread) {
  // Both outcomes of the sync are covered: true must be reported as NewData and false as Failed.
  struct Case {
    bool synced;
    BackgroundFetchResult expected;
  } cases[] = {{true, BackgroundFetchResult::NewData}, {false, BackgroundFetchResult::Failed}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.synced);
    log_.clear();
    services_->backgroundSyncAnswer = c.synced;
    std::optional<BackgroundFetchResult> answer;
    bool answeredOnMain = false;
    app().performBackgroundFetch([&](BackgroundFetchResult result) {
      answer = result;
      answeredOnMain = base::RunLoop::isMainThread();
    });
    // Runs the main queue until the answer is there. The answer is due on this thread, so merely
    // blocking here would keep it from arriving.
    ASSERT_TRUE(ui::testing::pumpUntil([&] { return answer.has_value(); }));
    EXPECT_EQ(answer, c.expected);
    EXPECT_TRUE(answeredOnMain);
    // The fake logs this call as one that belongs off the main thread, so TearDown also checks
    // that the sync did not run on the thread that gets the answer.
    EXPECT_EQ(log_.calls(), Calls{"background sync"});
  }
}

}  // namespace
