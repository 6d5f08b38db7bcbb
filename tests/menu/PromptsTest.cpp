// The prompts over the map screen, driven as a user answers them on the
// virtual clock: the order trigger follows and the time stamps it leaves;
// the usage question from the second start, once; the rating dialog's
// schedule in both kinds of edition, its answers, the store address and the
// feedback mail; the push pre-ask's schedule over starts with a stand-in
// push service, its texts, its events and the registration result 15 s
// later; no pre-ask without a push service. Snapshots of each prompt under
// build/test-output/menu.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "catalogue/lists/ORVMapDatabasePool.h"
#include "catalogue/lists/ORVMapsList.h"
#include "hub/HubTestSupport.h"
#include "hub/ORVHubObjectController.h"
#include "hub/ORVHubSyncPolicyController.h"
#include "hub/ORVHubUser.h"
#include "hub/OrvHubCommunicationModel.h"
#include "menu/analytics/ORVAnalytics.h"
#include "menu/analytics/ORVHubEventStore.h"
#include "menu/prompts/ORVPushNotification.h"
#include "platform/analytics/RecordingEventAnalyticsClient.h"
#include "platform/analytics/RecordingWebAnalyticsClient.h"
#include "platform/base/Clock.h"
#include "platform/base/Dates.h"
#include "platform/base/Files.h"
#include "platform/base/Log.h"
#include "platform/base/Mutex.h"
#include "platform/base/RunLoop.h"
#include "platform/base/SerialQueue.h"
#include "platform/base/UserDefaults.h"
#include "platform/device/PushService.h"
#include "platform/device/TestPushService.h"
#include "platform/gfx/Font.h"
#include "platform/net/support/TestHttpServer.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/SystemURLOpener.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/UITesting.h"
#include "shell/ORVDocumentStorage.h"
#include "shell/ORVGuideConfigurationFactory.h"
#include "shell/ui/ORVHelpWebBrowserViewController.h"
#include "shell/ui/ORVShellLayouts.h"
#include "shell/ui/ORVUINavigationController.h"
#include "shell/ui/ORVWebBrowserViewController.h"
#include "social/notifications/ORVArventoUtil.h"
#include "social/notifications/ORVArventoWebBrowserViewController.h"
#include "support/BuildPaths.h"
#include "support/TempDir.h"

namespace {

using Prompts = ORVPushNotification;
using Strings = std::vector<std::string>;

constexpr double kDay = 86400;
// The edition that asks the usage question; a guide edition leaves it out and reaches its rating
// dialog sooner.
constexpr const char* kMultiCity = "com.orvane.citymaps";
// A guide edition, shown as "Vienna".
constexpr const char* kGuide = "com.orvane.viennamap";

// The facade of the tests: the web events it is handed, as
// "category|action|label|value" (the real facade drops them).
class PromptsRecordingAnalytics final : public ORVAnalytics {
 public:
  using ORVAnalytics::ORVAnalytics;
  void trackWebEventActionLabelValue(const std::string& category, const std::string& action,
                                     const std::optional<std::string>& label,
                                     std::int64_t value) override {
    base::LockGuard lock(mutex_);
    // A missing label is written as "-", so a line such as "rating_notification|later|-|-1" still
    // has four parts.
    webEvents_.push_back(category + "|" + action + "|" + label.value_or("-") + "|" +
                         std::to_string(value));
  }
  Strings webEvents() const {
    base::LockGuard lock(mutex_);
    // The copy is made under the lock, so the caller can go through it while other threads add
    // events.
    return webEvents_;
  }

 private:
  mutable base::Mutex mutex_;
  Strings webEvents_;
};

// The Hub events stored, by name with their properties. Any thread.
class PromptsHubEvents final : public ORVHubEventStore {
 public:
  // Stores at once on the calling thread, in spite of its name, so an event can be read as soon as
  // the call returns.
  void persistEventAsync(const std::string& name, const nlohmann::json& properties) override {
    base::LockGuard lock(mutex_);
    events_.push_back({name, properties});
  }
  std::vector<std::pair<std::string, nlohmann::json>> events() const {
    base::LockGuard lock(mutex_);
    return events_;
  }

 private:
  mutable base::Mutex mutex_;
  std::vector<std::pair<std::string, nlohmann::json>> events_;
};

// A mail composer that keeps what it was given.
class PromptsMailComposer final : public ORVSupportMailComposer {
 public:
  void setCurrentController(std::weak_ptr<ui::ViewController> controller) override {
    // The weak reference is turned into a strong one, so that a test can compare the presenter
    // with the map screen later.
    presenter = controller.lock();
  }
  void setToRecipients(std::vector<std::string> value) override { recipients = std::move(value); }
  void setSubject(std::string value) override { subject = std::move(value); }
  void setMessage(std::string value) override { message = std::move(value); }
  void setMessageIsHTML(bool value) override { html = value; }
  void showComposeSupportEmail() override { ++shown; }

  std::shared_ptr<ui::ViewController> presenter;
  Strings recipients;
  std::string subject;
  std::string message;
  // Starts as true, so that a false value in a test proves that the prompts asked for plain text.
  bool html = true;
  int shown = 0;
};

// Hands out recording composers and keeps each of them, so the size of `made` tells how many mails
// were begun.
class PromptsMailComposers final : public ORVSupportMailComposers {
 public:
  std::shared_ptr<ORVSupportMailComposer> makeComposer() override {
    made.push_back(std::make_shared<PromptsMailComposer>());
    return made.back();
  }
  // A fixed text, so that the whole message can be compared, including the place where this part
  // is appended.
  std::string deviceAndAppInfoBody() override { return "Device: test\nApp: Orvane 2.3.1"; }
  std::vector<std::shared_ptr<PromptsMailComposer>> made;
};

// Title and buttons of an alert, "title [b0|b1|...]" ("none" without one).
std::string describe(const std::shared_ptr<ui::AlertView>& alert) {
  if (!alert) return "none";
  std::string text = alert->title();
  // The usage question and the rating steps carry their whole text in the title; a pre-ask has a
  // title and a message, joined here by " / ".
  if (!alert->message().empty()) text += " / " + alert->message();
  text += " [";
  for (int i = 0; i < alert->numberOfButtons(); ++i) {
    text += (i ? "|" : "") + alert->buttonTitleAtIndex(i);
  }
  return text + "]";
}

// Drives the prompts as a user would: `user` writes the stored defaults, `trigger` and `press` act
// and answer with the alert then on top, and `advance` moves the virtual clock. Events, opened
// addresses and mails end up in recorders. The take methods hand out only what is new since their
// last call.
class PromptsTest : public hubtest::HubTest {
 protected:
  void SetUp() override {
    // The clock first: everything the shell sets up reads it.
    clockOverride_ = std::make_unique<base::ScopedClockOverride>(clock_);
    HubTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(linkPackageImagesAndStrings());
    gfx::Font::setFontTablePath(std::string(ORV_SOURCE_DIR) + "/resources/fonts.json");
    configureEdition(kMultiCity);
    // Keeps the address instead of passing it to the system, and answers true as an opener that
    // succeeded.
    ui::setSystemURLOpener([this](const std::string& url) {
      opened_.push_back(url);
      return true;
    });
    composers_ = std::make_shared<PromptsMailComposers>();
    ORVHelpWebBrowserViewController::setMailComposers(composers_);
  }
  void TearDown() override {
    ui::testing::resetForTesting();
    ui::testing::pump();
    window_.reset();
    map_.reset();
    // Work still queued in the background is finished before the prompts and the facade it may use
    // are released.
    base::drainGlobalQueues();
    // The registration result is due 15 s after the request. A test that ends earlier would leave
    // it on the main run loop, which the following tests share.
    base::RunLoop::main().cancelPerforms(Prompts::kRegistrationResultPerformKey);
    prompts_.reset();
    // Waits for events still under way in the facade before it is released. The pointer is null
    // when SetUp stopped early.
    if (analytics_) analytics_->waitForTrackerQueue();
    analytics_.reset();
    ui::setSystemURLOpener(nullptr);
    ORVHelpWebBrowserViewController::setMailComposers(nullptr);
    device::PushService::install(nullptr);
    ui::clearImageCache();
    HubTest::TearDown();
    // Last, as the counterpart of SetUp: the shell's own teardown still runs on the virtual clock.
    clockOverride_.reset();
  }

  // The shell of an edition (Info.json with the version "2.3.1", the display
  // name "Vienna" and the feedback address unless `extraKeys` says
  // otherwise), fresh prompts and facade, the network by Wi-Fi, and a plain
  // screen standing for the map screen in a phone window.
  void configureEdition(const std::string& bundleIdentifier,
                        const std::string& extraKeys =
                            "\"FEEDBACK_EMAIL\": \"feedback@orvane.test\", \"SUPPORT_EMAIL\": "
                            "\"support@orvane.test\"") {
    // The old window goes before the new one is built, so a test may call this method again, for
    // instance once for each case of a loop.
    window_.reset();
    map_.reset();
    std::string info = "{\"CFBundleIdentifier\": \"" + bundleIdentifier +
                       "\", \"CFBundleDisplayName\": \"Vienna\", \"CFBundleName\": \"Orvane\", "
                       "\"CFBundleShortVersionString\": \"2.3.1\"";
    // With empty extra keys the edition has no mail address at all, which a feedback case relies
    // on.
    if (!extraKeys.empty()) info += ", " + extraKeys;
    info += "}";
    // Info.json is written before configureShell, so that the shell starts with this edition's
    // names, version and addresses.
    ASSERT_TRUE(base::files::writeFileAtomically(
        base::files::join(resourcesDirectory(), "Info.json"), info));
    configureShell(bundleIdentifier);
    ui::testing::resetForTesting();
    // Without a network the rating dialog is not due, so Wi-Fi is the normal state and a test that
    // wants another sets it afterwards.
    ORVHubSyncPolicyController::sharedInstance()->setNetStatus(
        ORVHubSyncPolicyController::kNetWifi);
    events_ = std::make_shared<analytics::RecordingEventAnalyticsClient>();
    analytics_ = std::make_shared<PromptsRecordingAnalytics>(
        ORVAnalytics::Clients{events_, std::make_shared<analytics::RecordingWebAnalyticsClient>()});
    hubEvents_ = std::make_shared<PromptsHubEvents>();
    analytics_->setHubEventStore(hubEvents_);
    // The recorders above are new and empty. Reading positions left from the old ones would hide
    // the first new events.
    seen_ = 0;
    seenWeb_ = 0;
    prompts_ = std::make_shared<Prompts>();
    prompts_->setAnalytics(analytics_);
    map_ = std::make_shared<ui::ViewController>();
    map_->setTitle("Map");
    map_->view()->setBackgroundColor(ui::Color::rgb(0.87, 0.91, 0.84));
    window_ = ui::testing::showInWindow(std::make_shared<ui::NavigationController>(map_));
    // Comes after the window is built, so that the prompts get a map screen that is on display.
    prompts_->setMapViewControllerDelegate(map_);
  }

  // A user at start `starts`, installed `days` days ago, whose first-use
  // defaults were set then; `asked`: the usage question was answered.
  void user(std::int64_t starts, double days, bool asked = true) {
    auto& defaults = defaults_();
    // Both stamps are set to this moment: with `days` at 6 the last rating prompt counts as 6 days
    // old, past the limit of 5.
    const double installed = now() - days * kDay;
    defaults.setInteger(Prompts::kAppStartsKey, starts);
    defaults.setDouble(Prompts::kLastMessageShownKey, installed);
    defaults.setDouble(Prompts::kLastRatingShownKey, installed);
    // Consent is reset on each call, so a case that wants it given has to set it after calling
    // this method.
    defaults.setBool(Prompts::kUsageTrackingKey, false);
    defaults.setBool(Prompts::kReviewQuestion1AppearedKey, false);
    if (asked) {
      defaults.setBool(Prompts::kUsageQuestionShownKey, true);
    } else {
      // Removed rather than set to false, so that the tests can tell by `has` whether the question
      // left any trace.
      defaults.removeObjectForKey(Prompts::kUsageQuestionShownKey);
    }
  }
  static base::UserDefaults& defaults_() { return base::UserDefaults::standard(); }
  // Now in seconds since the reference date.
  double now() const { return base::dates::toReferenceDate(clock_.now()); }
  // Moves the clock at once (the due performs run with the next pump).
  void advance(double seconds) {
    clock_.advance(seconds);
    // One pump after the jump: performs that came due on the way run at the new time, not at their
    // own.
    base::RunLoop::main().pump();
  }
  void startApp() {
    defaults_().setInteger(Prompts::kAppStartsKey,
                           defaults_().integerForKey(Prompts::kAppStartsKey) + 1);
  }

  // trigger as after a sync; the prompt it shows.
  std::string trigger() {
    prompts_->trigger();
    // The pump lets the alert come up; before it, the alert on top could still be the one from
    // before.
    ui::testing::pump();
    return describe(ui::testing::topAlert());
  }
  // Presses a button of the alert on top; the alert now on top.
  std::string press(const std::string& button) {
    auto alert = ui::testing::topAlert();
    // The check for an alert comes first, so a missing one is reported as a failure with the
    // button's title instead of being dereferenced. EXPECT is used because ASSERT cannot leave a
    // function that returns a value.
    EXPECT_TRUE(alert && ui::testing::pressAlertButton(*alert, button)) << button;
    ui::testing::pump();
    return describe(ui::testing::topAlert());
  }
  int topTag() const {
    auto alert = ui::testing::topAlert();
    // No alert gives -1, which the tests compare with as "nothing shown".
    return alert ? alert->tag() : -1;
  }
  // Names of the events tracked, with their "Review dialog button
  // selection" when they have one; forgets them.
  Strings takeEvents() {
    Strings names;
    for (const auto& event : events_->queue()) {
      std::string name = event.name;
      if (event.properties.contains("Review dialog button selection")) {
        name += " = " + event.properties["Review dialog button selection"].get<std::string>();
      }
      names.push_back(name);
    }
    // The queue itself is not emptied; the names are cut at the position reached last time. The
    // minimum keeps the start inside the list should the queue have become shorter.
    Strings fresh(names.begin() + static_cast<std::ptrdiff_t>(std::min(seen_, names.size())),
                  names.end());
    seen_ = names.size();
    return fresh;
  }
  Strings takeWebEvents() {
    const Strings all = analytics_->webEvents();
    Strings fresh(all.begin() + static_cast<std::ptrdiff_t>(std::min(seenWeb_, all.size())),
                  all.end());
    // The web events have a position of their own, so taking one kind does not use up the other.
    seenWeb_ = all.size();
    return fresh;
  }
  std::optional<std::int64_t> answerCode() const {
    // No answer yet is kept apart from a stored 0, which integerForKey alone could not show.
    if (!defaults_().has(Prompts::kLastReviewAnswerKey)) return std::nullopt;
    return defaults_().integerForKey(Prompts::kLastReviewAnswerKey);
  }
  void snapshot(const std::string& name) {
    // Pending layout and alerts are brought on screen before the window is drawn to the file.
    ui::testing::pump();
    const std::string path = orvtest::outputDirectory("menu") + "/" + name;
    ASSERT_TRUE(window_ && window_->writeSnapshot(path)) << path;
  }

  // A fixed moment, so that days and stamps come out the same on each run; time moves only when a
  // test advances it.
  base::VirtualClock clock_{1'800'000'000.0};
  std::unique_ptr<base::ScopedClockOverride> clockOverride_;
  std::shared_ptr<analytics::RecordingEventAnalyticsClient> events_;
  std::shared_ptr<PromptsRecordingAnalytics> analytics_;
  std::shared_ptr<PromptsHubEvents> hubEvents_;
  std::shared_ptr<Prompts> prompts_;
  std::shared_ptr<PromptsMailComposers> composers_;
  std::shared_ptr<ui::ViewController> map_;
  std::shared_ptr<ui::Window> window_;
  Strings opened_;
  std::size_t seen_ = 0;
  std::size_t seenWeb_ = 0;
};

// Texts of the prompts as a user reads them.
constexpr const char* kUsageQuestionText =
    "Contribute and help improve this app by donating information about your usage. Is it ok "
    "that we track your app usage?\n\nYou can always disable tracking in settings. [No|Yes]";
constexpr const char* kReview1 =
    "Thanks for using Wendora! Do you like our app? [No|Yes|Not sure yet]";
// Shown directly after "Yes" in the first step. The variant below is for a user who passed that
// step on an earlier occasion.
constexpr const char* kReview2NewFan =
    "That\u2019s awesome, thanks! Would you be so kind and take a minute to rate Wendora in the "
    "App "
    "Store? [No|Yes, sure!|Maybe later]";
constexpr const char* kReview2Returning =
    "Thanks for using Wendora! We\u2019d really appreciate a rating in the App Store. [No|Yes, "
    "sure!|Maybe later]";
// Follows "No" in the first step and has two buttons, whereas the rating steps have three.
constexpr const char* kFeedbackQuestionText =
    "Sorry to hear that. Would you tell us by e-mail what we could do better? [No|Yes]";

}  // namespace

// --- trigger -----------------------------------------------------------------------------

TEST_F(PromptsTest, TriggerWithNothingDueShowsNothingAndPutsTheNextMessage12HoursAhead) {
  // First start, installed now: too early for the usage question, which needs two starts, and for
  // the rating dialog, which needs 7 starts and more than 5 days.
  user(1, 0, /*asked=*/false);
  EXPECT_EQ(trigger(), "none");
  // 43200 s are 12 hours. The stamp lies in the future although nothing was shown.
  EXPECT_DOUBLE_EQ(defaults_().doubleForKey(Prompts::kLastMessageShownKey), now() + 43200);
  EXPECT_FALSE(defaults_().boolForKey(Prompts::kUsageQuestionShownKey));
  EXPECT_EQ(takeEvents(), Strings{});
}

TEST_F(PromptsTest, TriggerAsksTheUsageQuestionBeforeTheRatingDialogAndShowsOnePromptAtATime) {
  // Both are due: the usage question comes first, alone, and leaves the
  // message stamp as it was.
  user(8, 6, /*asked=*/false);
  // Read before the trigger, since the comparison needs the value from the installation 6 days
  // ago.
  const double stamp = defaults_().doubleForKey(Prompts::kLastMessageShownKey);
  EXPECT_EQ(trigger(), kUsageQuestionText);
  EXPECT_EQ(ui::testing::visibleAlerts().size(), 1u);
  EXPECT_DOUBLE_EQ(defaults_().doubleForKey(Prompts::kLastMessageShownKey), stamp);
  // The answer does not bring up the next prompt by itself; the rating dialog waits for the next
  // trigger.
  EXPECT_EQ(press("No"), "none");
  // After the next sync the rating dialog, which stamps now.
  EXPECT_EQ(trigger(), kReview1);
  EXPECT_EQ(ui::testing::visibleAlerts().size(), 1u);
  EXPECT_DOUBLE_EQ(defaults_().doubleForKey(Prompts::kLastMessageShownKey), now());
  // The rating dialog writes both stamps at the moment it is shown and does not wait for an
  // answer.
  EXPECT_DOUBLE_EQ(defaults_().doubleForKey(Prompts::kLastRatingShownKey), now());
}

TEST_F(PromptsTest, TriggerShowsNothingAndKeepsTheStampWhileThePreAskIsOnScreen) {
  // Without an installed push service the pre-ask would not be shown, and there would be nothing
  // to hold the trigger back.
  device::PushService::install(std::make_shared<device::TestPushService>());
  defaults_().setString(Prompts::kPreAskTestGroupKey, Prompts::kPreAskGroupA);
  defaults_().setInteger(Prompts::kPreAskDisplayCountKey, 0);
  user(8, 6, /*asked=*/false);
  prompts_->showPushNotificationPreAskIfNecessary();
  ASSERT_TRUE(prompts_->isDisplayingPushPreAskAlertView());
  const std::string preAsk = describe(ui::testing::topAlert());
  const double stamp = defaults_().doubleForKey(Prompts::kLastMessageShownKey);
  // Not "none": trigger describes the alert on top, which is still the pre-ask.
  EXPECT_EQ(trigger(), preAsk);
  EXPECT_EQ(ui::testing::visibleAlerts().size(), 1u);
  EXPECT_DOUBLE_EQ(defaults_().doubleForKey(Prompts::kLastMessageShownKey), stamp);
  // The question held back is not marked as shown, so it is still due after the pre-ask has been
  // answered.
  EXPECT_FALSE(defaults_().boolForKey(Prompts::kUsageQuestionShownKey));
  // Answered, the next trigger goes on as usual.
  press("No thanks");
  EXPECT_FALSE(prompts_->isDisplayingPushPreAskAlertView());
  EXPECT_EQ(trigger(), kUsageQuestionText);
}

// The opt-in page of a qualified user on a phone comes before every question.
class PromptsOptInTest : public PromptsTest {
 protected:
  // Adds what the page needs to the setup of the base: layouts, a local server that answers each
  // request with the same small page, an access token and a list of maps.
  void SetUp() override {
    PromptsTest::SetUp();
    ORVShellLayouts::registerLayouts();
    ASSERT_TRUE(server_.isRunning());
    server_.handleAny([](const orvtest::TestHttpServer::Request&) {
      orvtest::TestHttpServer::Response r;
      r.contentType = "text/html";
      r.body = "<html><head><title>Panel</title></head><body><p>Join the panel</p></body></html>";
      return r;
    });
    OrvHubCommunicationModel::setServerAddress(server_.url("/hub/"));
    OrvHubCommunicationModel::sharedInstance()->setAccessToken("TOKEN17");
    // An empty list of installed maps, which the page address names.
    const std::string listPath =
        base::files::join(ORVDocumentStorage::storagePath(), ORVMapsList::kFileName);
    ASSERT_TRUE(ORVMapsList::initDB(listPath));
    ORVMapDatabasePool::sharedInstance()->setMapsFileDBPath(listPath);
  }
  void TearDown() override {
    // The page is taken down while the window still exists, since the base teardown releases the
    // window. Without a window there is nothing to dismiss.
    if (auto nav = window_ ? window_->rootViewController() : nullptr;
        nav && nav->presentedViewController()) {
      nav->dismissViewControllerAnimatedCompletion(false, nullptr);
    }
    ui::testing::pump();
    // Held answers are let go before the queues are drained, so that draining does not wait for a
    // request the server is still holding.
    server_.releaseStalls();
    base::drainGlobalQueues();
    ORVMapsList::resetForTesting();
    ORVMapDatabasePool::sharedInstance()->resetForTesting();
    OrvHubCommunicationModel::setServerAddress(std::nullopt);
    PromptsTest::TearDown();
  }

  orvtest::TestHttpServer server_;
};

TEST_F(PromptsOptInTest, TheOptInPageComesFirstAndStopsTheTrigger) {
  user(8, 6, /*asked=*/false);
  auto active = ORVHubObjectController::sharedInstance()->activeUser();
  ASSERT_TRUE(active);
  // The feature's value is the address of the page, and giving it to the active user is what makes
  // the user qualified.
  active->addFeatureStringValue(ORVArventoUtil::kFeatureShowOptIn, server_.url("/optin"));
  const double stamp = defaults_().doubleForKey(Prompts::kLastMessageShownKey);
  // "none" because the opt-in is a presented page and no alert; the lines below look for it in the
  // window.
  EXPECT_EQ(trigger(), "none");
  auto presented = std::dynamic_pointer_cast<ORVUINavigationController>(
      window_->rootViewController()->presentedViewController());
  ASSERT_TRUE(presented && !presented->viewControllers().empty()) << "the opt-in page";
  auto browser = std::dynamic_pointer_cast<ORVArventoWebBrowserViewController>(
      presented->viewControllers().front());
  ASSERT_TRUE(browser);
  // Only the start is compared: the address is followed by a "?" and parameters that this test
  // leaves open.
  EXPECT_EQ(browser->webpageURL().rfind(server_.url("/optin") + "?", 0), 0u)
      << browser->webpageURL();
  EXPECT_FALSE(defaults_().has(Prompts::kUsageQuestionShownKey));
  // The trigger ended at the page, so the stamp was neither set to now nor moved 12 hours ahead.
  EXPECT_DOUBLE_EQ(defaults_().doubleForKey(Prompts::kLastMessageShownKey), stamp);
  EXPECT_EQ(takeEvents(), Strings{});
}

// --- The usage question -------------------------------------------------------------------

TEST_F(PromptsTest, TheUsageQuestionComesFromTheSecondStartUnlessAskedOrConsentGiven) {
  struct Case {
    const char* name;
    std::int64_t starts;
    bool asked;
    bool consent;
    bool shown;
  };
  // Each of the two last cases has enough starts and fails for one reason only: the question was
  // shown before, or consent was already given.
  const Case cases[] = {
      {"first start", 1, false, false, false},
      {"second start", 2, false, false, true},
      {"tenth start", 10, false, false, true},
      {"asked before", 5, true, false, false},
      {"consent given in settings", 5, false, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Takes away the alert of the case before, which would otherwise still be on top.
    ui::testing::resetForTesting();
    user(c.starts, 0, c.asked);
    // Has to follow user(), which sets the consent to false.
    defaults_().setBool(Prompts::kUsageTrackingKey, c.consent);
    EXPECT_EQ(prompts_->trackingNotification(), c.shown);
    ui::testing::pump();
    EXPECT_EQ(describe(ui::testing::topAlert()), c.shown ? kUsageQuestionText : "none");
    if (c.shown) {
      EXPECT_EQ(topTag(), Prompts::kUsageQuestionTag);
      // Marked as shown when it appears, before any answer, so a question left unanswered is not
      // repeated either.
      EXPECT_TRUE(defaults_().boolForKey(Prompts::kUsageQuestionShownKey));
    }
  }
}

TEST_F(PromptsTest, TheUsageQuestionIsAskedOnceAndStoresTheAnswer) {
  for (const bool yes : {true, false}) {
    SCOPED_TRACE(yes ? "Yes" : "No");
    ui::testing::resetForTesting();
    user(2, 0, /*asked=*/false);
    ASSERT_EQ(trigger(), kUsageQuestionText);
    EXPECT_EQ(press(yes ? "Yes" : "No"), "none");
    // Both answers are written to the consent key; the shown mark alone tells a "No" from a
    // question not yet asked.
    EXPECT_EQ(defaults_().boolForKey(Prompts::kUsageTrackingKey), yes);
    // Later starts never ask again.
    startApp();
    // Nothing else can come up here: the user has 3 starts and was installed on the same day, so
    // the rating dialog is not due.
    EXPECT_EQ(trigger(), "none");
    startApp();
    EXPECT_FALSE(prompts_->trackingNotification());
  }
}

TEST_F(PromptsTest, TheGuideEditionsNeverAskTheUsageQuestion) {
  configureEdition(kGuide);
  // The same user is asked in the multi-city edition, so only the edition makes the difference.
  user(2, 0, /*asked=*/false);
  EXPECT_FALSE(prompts_->trackingNotification());
  EXPECT_EQ(trigger(), "none");
  // The question is passed over without being marked as shown.
  EXPECT_FALSE(defaults_().has(Prompts::kUsageQuestionShownKey));
}

// --- The rating dialog --------------------------------------------------------------------

TEST_F(PromptsTest, TheRatingDialogIsDueAfterItsStartsAndDaysWithNetwork) {
  struct Case {
    const char* name;
    const char* edition;
    std::int64_t starts;
    double seconds;  // since the last rating prompt (the installation)
    std::int32_t net;
    bool shown;
  };
  constexpr std::int32_t kWifi = ORVHubSyncPolicyController::kNetWifi;
  // The starts need to reach their limit (7, or 4 in a guide), while the days need to exceed
  // theirs (5, or 3): exactly 5 days is not enough, a second more is. Any network will do, mobile
  // data included.
  const Case cases[] = {
      {"7 starts, 5 days and a second", kMultiCity, 7, 5 * kDay + 1, kWifi, true},
      {"7 starts, 6 days, mobile data", kMultiCity, 7, 6 * kDay,
       ORVHubSyncPolicyController::kNetCellular, true},
      {"7 starts, 5 days exactly", kMultiCity, 7, 5 * kDay, kWifi, false},
      {"6 starts, 6 days", kMultiCity, 6, 6 * kDay, kWifi, false},
      {"7 starts, 6 days, no network", kMultiCity, 7, 6 * kDay,
       ORVHubSyncPolicyController::kNetNotReachable, false},
      {"guide: 4 starts, 3 days and a second", kGuide, 4, 3 * kDay + 1, kWifi, true},
      {"guide: 4 starts, 3 days exactly", kGuide, 4, 3 * kDay, kWifi, false},
      {"guide: 3 starts, 4 days", kGuide, 3, 4 * kDay, kWifi, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Builds new prompts and recorders for each case, so neither an alert nor an event of the case
    // before is left.
    configureEdition(c.edition);
    user(c.starts, c.seconds / kDay);
    // Set after configureEdition, which puts the status back to Wi-Fi.
    ORVHubSyncPolicyController::sharedInstance()->setNetStatus(c.net);
    const double stamp = defaults_().doubleForKey(Prompts::kLastRatingShownKey);
    EXPECT_EQ(prompts_->ratingNotification(), c.shown);
    ui::testing::pump();
    EXPECT_EQ(topTag(), c.shown ? Prompts::kReviewQuestion1Tag : -1);
    // The stamp moves only when the dialog is shown, so a check that comes too early does not put
    // the dialog off.
    EXPECT_DOUBLE_EQ(defaults_().doubleForKey(Prompts::kLastRatingShownKey),
                     c.shown ? now() : stamp);
    EXPECT_EQ(takeEvents(), c.shown ? Strings{"on_screen: review question 1"} : Strings{});
  }
}

TEST_F(PromptsTest, WithoutAStorePageTheRatingDialogIsNeverDue) {
  // An empty store address leaves nothing to open for a rating. The user below would be due in any
  // other respect, with 7 starts and 6 days.
  configureEdition(kMultiCity,
                   "\"FEEDBACK_EMAIL\": \"feedback@orvane.test\", \"APP_STORE_URL\": \"\"");
  user(7, 6);
  const double stamp = defaults_().doubleForKey(Prompts::kLastRatingShownKey);
  EXPECT_FALSE(prompts_->ratingNotification());
  ui::testing::pump();
  EXPECT_EQ(topTag(), -1);
  EXPECT_DOUBLE_EQ(defaults_().doubleForKey(Prompts::kLastRatingShownKey), stamp);
  EXPECT_EQ(takeEvents(), Strings{});
}

TEST_F(PromptsTest, TheRatingDialogNamesTheGuideEdition) {
  configureEdition(kGuide);
  user(4, 4);
  EXPECT_EQ(trigger(),
            "Thanks for using the Orvane Vienna guide! Do you like our app? [No|Yes|Not sure yet]");
  EXPECT_EQ(
      press("Yes"),
      "That\u2019s awesome, thanks! Would you be so kind and take a minute to rate the app in "
      "the App Store? [No|Yes, sure!|Maybe later]");
  press("Maybe later");
  // The answer moves the stamp 7 days ahead and a guide waits 3 more: 10 days exactly would not be
  // enough, hence the extra second.
  advance(10 * kDay + 1);
  // The first question was answered with "Yes" before, so the dialog returns at the second step,
  // in the wording for returning users.
  EXPECT_EQ(trigger(),
            "Thanks for using the Orvane Vienna guide! We\u2019d really appreciate a rating in the "
            "App Store. [No|Yes, sure!|Maybe later]");
}

TEST_F(PromptsTest, NotSureYetMovesTheRatingDialogSevenDays) {
  user(7, 6);
  ASSERT_EQ(trigger(), kReview1);
  // The virtual clock stands still between showing and answering, so this value holds for both
  // moments.
  const double shownAt = now();
  EXPECT_EQ(press("Not sure yet"), "none");
  EXPECT_DOUBLE_EQ(defaults_().doubleForKey(Prompts::kLastRatingShownKey), shownAt + 7 * kDay);
  EXPECT_EQ(answerCode(), Prompts::kAnswerNotSureYet);
  EXPECT_DOUBLE_EQ(defaults_().doubleForKey(Prompts::kLastReviewAnswerDateKey), shownAt);
  // The version "2.3.1" is kept as a number from its first two parts. It went through a float, and
  // 2.3f widened to double is not equal to 2.3, so the expected value is made the same way.
  EXPECT_DOUBLE_EQ(defaults_().doubleForKey(Prompts::kLastReviewVersionKey),
                   static_cast<double>(2.3f));
  // The button reads "Not sure yet", but the event carries "Maybe later", the name shared with the
  // second step.
  EXPECT_EQ(takeEvents(), (Strings{"on_screen: review question 1",
                                   "tap: button in review dialog 1 = Maybe later"}));
  EXPECT_EQ(takeWebEvents(), Strings{"rating_notification|later|-|-1"});
  // Only "Yes" marks the first question as passed, so the dialog comes back at the first step.
  EXPECT_FALSE(defaults_().boolForKey(Prompts::kReviewQuestion1AppearedKey));
  // Due again five days after the moved stamp, at the first step.
  advance(12 * kDay);
  EXPECT_EQ(trigger(), "none");
  advance(1);
  EXPECT_EQ(trigger(), kReview1);
}

TEST_F(PromptsTest, YesThenMaybeLaterReturnsAtTheSecondStepWithTheReturningUserTitle) {
  user(7, 6);
  ASSERT_EQ(trigger(), kReview1);
  EXPECT_EQ(press("Yes"), kReview2NewFan);
  EXPECT_EQ(topTag(), Prompts::kReviewQuestion2Tag);
  // Written on "Yes" at once, so the first step is skipped later even though the second has not
  // been answered yet.
  EXPECT_TRUE(defaults_().boolForKey(Prompts::kReviewQuestion1AppearedKey));
  // The store address is kept only while the second step is open. Its answer takes the address
  // away again, whichever button was pressed.
  EXPECT_EQ(prompts_->messageURI(), ORVGuideConfigurationFactory::ratingURI("Rate-popup"));
  const double answeredAt = now();
  EXPECT_EQ(press("Maybe later"), "none");
  EXPECT_EQ(prompts_->messageURI(), std::nullopt);
  // Counted from the answer, and 7 days as for "Not sure yet"; only the stored answer code
  // differs.
  EXPECT_DOUBLE_EQ(defaults_().doubleForKey(Prompts::kLastRatingShownKey), answeredAt + 7 * kDay);
  EXPECT_EQ(answerCode(), Prompts::kAnswerMaybeLater);
  EXPECT_EQ(
      takeEvents(),
      (Strings{"on_screen: review question 1", "tap: button in review dialog 1 = Yes",
               "on_screen: review question 2", "tap: button in review dialog 2 = Maybe later"}));
  // One web event for the whole dialog: the "Yes" of the first step sends none.
  EXPECT_EQ(takeWebEvents(), Strings{"rating_notification|later|-|-1"});
  EXPECT_TRUE(opened_.empty());

  advance(12 * kDay + 1);
  EXPECT_EQ(trigger(), kReview2Returning);
  // A dialog that goes straight to the second step still tracks both on-screen events, so the
  // first event counts showings and not readings of the first question.
  EXPECT_EQ(takeEvents(),
            (Strings{"on_screen: review question 1", "on_screen: review question 2"}));
}

TEST_F(PromptsTest, YesSureOpensTheStoreAddressAndEndsTheDialogForGood) {
  user(7, 6);
  ASSERT_EQ(trigger(), kReview1);
  press("Yes");
  // Called for its effect: the events of the first step are dropped, so that the check below sees
  // those of the second alone.
  takeEvents();
  const double ratedAt = now();
  EXPECT_EQ(press("Yes, sure!"), "none");
  const std::string address = ORVGuideConfigurationFactory::ratingURI("Rate-popup");
  EXPECT_EQ(address.rfind("https://", 0), 0u) << address;
  // The opener installed in SetUp and the application's own record must agree on exactly one
  // address.
  EXPECT_EQ(opened_, Strings{address});
  EXPECT_EQ(ui::Application::sharedApplication().openedURLs(), Strings{address});
  EXPECT_EQ(prompts_->messageURI(), std::nullopt);
  // No lapse of time can pass this stamp. That is what ends the dialog, not a separate flag.
  EXPECT_DOUBLE_EQ(defaults_().doubleForKey(Prompts::kLastRatingShownKey), Prompts::kDistantFuture);
  EXPECT_DOUBLE_EQ(defaults_().doubleForKey(Prompts::kLastAppReviewDateKey), ratedAt);
  EXPECT_DOUBLE_EQ(defaults_().doubleForKey(Prompts::kLastReviewVersionKey),
                   static_cast<double>(2.3f));
  EXPECT_EQ(answerCode(), Prompts::kAnswerRated);
  // The event says "Yes" where the button reads "Yes, sure!".
  EXPECT_EQ(takeEvents(), Strings{"tap: button in review dialog 2 = Yes"});
  EXPECT_EQ(takeWebEvents(), Strings{"rating_notification|rate|-|-1"});
  // With 1000 days and 500 starts both limits are long exceeded, so only the stamp in the distant
  // future holds the dialog back.
  advance(1000 * kDay);
  defaults_().setInteger(Prompts::kAppStartsKey, 500);
  EXPECT_EQ(trigger(), "none");
}

TEST_F(PromptsTest, NoInTheSecondStepNeverAsksAgain) {
  user(7, 6);
  ASSERT_EQ(trigger(), kReview1);
  press("Yes");
  takeEvents();
  EXPECT_EQ(press("No"), "none");
  EXPECT_TRUE(opened_.empty());
  // The same end as after a rating; the answer code and the web event tell the two apart.
  EXPECT_DOUBLE_EQ(defaults_().doubleForKey(Prompts::kLastRatingShownKey), Prompts::kDistantFuture);
  EXPECT_EQ(answerCode(), Prompts::kAnswerNeverAgain);
  EXPECT_EQ(takeEvents(), Strings{"tap: button in review dialog 2 = No"});
  EXPECT_EQ(takeWebEvents(), Strings{"rating_notification|never_again|-|-1"});
  advance(1000 * kDay);
  EXPECT_EQ(trigger(), "none");
}

TEST_F(PromptsTest, NoInTheFirstStepAsksForFeedbackAndWritesTheMail) {
  user(7, 6);
  ASSERT_EQ(trigger(), kReview1);
  // Taken before the answers, to show below that none of them moves the stamp.
  const double shownAt = now();
  EXPECT_EQ(press("No"), kFeedbackQuestionText);
  EXPECT_EQ(topTag(), Prompts::kFeedbackQuestionTag);
  EXPECT_EQ(press("Yes"), "none");
  EXPECT_EQ(takeEvents(),
            (Strings{"on_screen: review question 1", "tap: button in review dialog 1 = No",
                     "on_screen: not sadisfied feedback dialog",
                     "tap: button in not sadisfied feedback question = Yes"}));
  // This way through the dialog sends no web event, unlike later, rate and never again.
  EXPECT_EQ(takeWebEvents(), Strings{});
  // The stored code is that of the feedback question, the last one answered.
  EXPECT_EQ(answerCode(), Prompts::kAnswerFeedbackYes);
  // The stamp stays at the showing: the first step returns after 5 days.
  EXPECT_DOUBLE_EQ(defaults_().doubleForKey(Prompts::kLastRatingShownKey), shownAt);

  ASSERT_EQ(composers_->made.size(), 1u);
  const auto& mail = composers_->made.front();
  // The prompts keep the composer they were given, so it lives on after the call that opened it.
  EXPECT_EQ(prompts_->mailController(), mail);
  EXPECT_EQ(mail->presenter, map_);
  EXPECT_EQ(mail->recipients, Strings{"feedback@orvane.test"});
  EXPECT_EQ(mail->subject, "My feedback and suggestions");
  // The request, empty lines to write in, then the device and app details as the composers
  // supplied them.
  EXPECT_EQ(mail->message,
            "Please write your feedback and suggestions here:\n\n\n\n\n\nDevice: test\nApp: "
            "Orvane 2.3.1");
  EXPECT_FALSE(mail->html);
  EXPECT_EQ(mail->shown, 1);
}

TEST_F(PromptsTest, NoToTheFeedbackQuestionWritesNoMail) {
  user(7, 6);
  ASSERT_EQ(trigger(), kReview1);
  press("No");
  // The first "No" answered the rating question; this one answers the feedback question that came
  // up in its place.
  EXPECT_EQ(press("No"), "none");
  EXPECT_EQ(answerCode(), Prompts::kAnswerFeedbackNo);
  EXPECT_TRUE(composers_->made.empty());
  const Strings events = takeEvents();
  // The last event belongs to the second "No"; the earlier ones are checked in the test above.
  EXPECT_EQ(events.back(), "tap: button in not sadisfied feedback question = No");
}

TEST_F(PromptsTest, TheFeedbackMailGoesToTheSupportAddressOrIsLeftWithOneLoggedLine) {
  struct Case {
    const char* name;
    std::string keys;
    bool composers;
    Strings recipients;  // empty: no mail
    const char* logged;
  };
  // The feedback address has priority, and an empty one counts as missing, so the support address
  // is used. With no address, or with no composers, there is no mail and one logged line gives the
  // reason.
  const Case cases[] = {
      {"support address only",
       "\"SUPPORT_EMAIL\": \"support@orvane.test\"",
       true,
       {"support@orvane.test"},
       nullptr},
      {"empty feedback address",
       "\"FEEDBACK_EMAIL\": \"\", \"SUPPORT_EMAIL\": \"s@orvane.test\"",
       true,
       {"s@orvane.test"},
       nullptr},
      {"no address", "", true, {}, "no feedback address is set"},
      {"no composers",
       "\"FEEDBACK_EMAIL\": \"feedback@orvane.test\"",
       false,
       {},
       "no mail composer is installed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    configureEdition(kMultiCity, c.keys);
    // The composers outlive configureEdition, so the mails of the case before are removed by hand.
    composers_->made.clear();
    ORVHelpWebBrowserViewController::setMailComposers(c.composers ? composers_ : nullptr);
    Strings lines;
    {
      base::LogCapture capture([&lines](base::LogLevel, const std::string&,
                                        const std::string& line) { lines.push_back(line); });
      // Called directly, without the dialog, so the captured lines can only come from writing the
      // mail.
      prompts_->showFeedbackMail();
    }
    if (c.recipients.empty()) {
      EXPECT_TRUE(composers_->made.empty());
      // When the mail is left out, the prompts hold no composer either.
      EXPECT_EQ(prompts_->mailController(), nullptr);
      ASSERT_EQ(lines.size(), 1u);
      EXPECT_NE(lines.front().find(c.logged), std::string::npos) << lines.front();
    } else {
      ASSERT_EQ(composers_->made.size(), 1u);
      EXPECT_EQ(composers_->made.front()->recipients, c.recipients);
      EXPECT_EQ(composers_->made.front()->shown, 1);
      EXPECT_TRUE(lines.empty());
    }
  }
  ORVHelpWebBrowserViewController::setMailComposers(composers_);
}

// --- The push pre-ask ---------------------------------------------------------------------

namespace {

class PushPreAskTest : public PromptsTest {
 protected:
  void SetUp() override {
    PromptsTest::SetUp();
    // Created after the base setup and installed before a test can make the map screen appear.
    push_ = std::make_shared<device::TestPushService>();
    device::PushService::install(push_);
  }
  // The first-use defaults of a user drawn into `group` at the first start.
  void drawn(const char* group) {
    defaults_().setInteger(Prompts::kAppStartsKey, 1);
    defaults_().setString(Prompts::kPreAskTestGroupKey, group);
    defaults_().setInteger(Prompts::kPreAskDisplayCountKey, 0);
    // Together with the count of 0 this is a user who has neither seen a pre-ask nor the system's
    // request.
    defaults_().setBool(Prompts::kPushRequestShownKey, false);
  }
  // The map screen appears; the pre-ask it shows ("none").
  std::string appear() {
    prompts_->showPushNotificationPreAskIfNecessary();
    ui::testing::pump();
    return describe(ui::testing::topAlert());
  }
  // The pre-ask events: "<selection> count <n> <group> on <screen>", with
  // the Hub copy checked.
  Strings takeSelections() {
    Strings found;
    for (const auto& event : events_->queue()) {
      if (event.name != "tap: push notification pre-ask button") continue;
      const auto& p = event.properties;
      found.push_back(p["Push Notification Pre-ask button selection"].get<std::string>() +
                      " count " +
                      std::to_string(p["Push Notification Pre-ask Count"].get<std::int64_t>()) +
                      " " + p["A/B test selection"].get<std::string>() + " on " +
                      p["Orvane screen type"].get<std::string>());
    }
    std::size_t onHub = 0;
    for (const auto& [name, properties] : hubEvents_->events()) {
      if (name == "tap: push notification pre-ask button") ++onHub;
    }
    // Compares the totals since the recorders were made, not only the new ones, so a missing or
    // doubled Hub copy shows up at the next call too.
    EXPECT_EQ(onHub, found.size());
    Strings fresh(
        found.begin() + static_cast<std::ptrdiff_t>(std::min(seenSelections_, found.size())),
        found.end());
    // A position separate from that of takeEvents: each method goes through the whole queue on its
    // own.
    seenSelections_ = found.size();
    return fresh;
  }
  // The registration results sent, each with its Hub copy.
  Strings registrationResults() {
    // The result may still be on its way through a background queue, so the queues are drained
    // before reading.
    base::drainGlobalQueues();
    Strings results;
    for (const auto& event : events_->queue()) {
      if (event.name == "push notification registration result event") {
        results.push_back(event.properties["Push notification registration result"]);
      }
    }
    std::size_t onHub = 0;
    for (const auto& [name, properties] : hubEvents_->events()) {
      if (name == "push notification registration result event") ++onHub;
    }
    EXPECT_EQ(onHub, results.size());
    return results;
  }
  std::size_t lastResortEvents() const {
    std::size_t n = 0;
    for (const auto& [name, properties] : hubEvents_->events()) {
      if (name == "last resort push notification request event") ++n;
    }
    // The last-resort event goes to the Hub store alone, so finding it in the event client's queue
    // is a failure.
    for (const auto& event : events_->queue()) {
      EXPECT_NE(event.name, "last resort push notification request event");
    }
    return n;
  }

  std::shared_ptr<device::TestPushService> push_;
  std::size_t seenSelections_ = 0;
};

constexpr const char* kExclusiveContent =
    "Exclusive travel tips / Allow notifications and we will send you tips and offers for the "
    "cities you visit, available only in this app. [No thanks|Yes, show me tips]";
constexpr const char* kUpToDate =
    "Stay up to date / Allow notifications to hear when friends follow you, agree with your "
    "ratings or like your photos. [No thanks|Yes, notify me]";

}  // namespace

TEST_F(PushPreAskTest, TheScheduleOverStartsAsksTwiceThenRequestsOnce) {
  drawn(Prompts::kPreAskGroupA);
  // Start: the pre-ask shown at each appearance of the map screen.
  const std::vector<std::pair<std::int64_t, std::string>> schedule = {
      {1, kExclusiveContent},
      {2, "none"},
      {3, kUpToDate},
      {4, "none"},
      {5, "none"},  // the last-resort request instead
      {6, "none"},
      {7, "none"},
      {9, "none"}};
  for (const auto& [starts, shown] : schedule) {
    SCOPED_TRACE("start " + std::to_string(starts));
    // The starts are set directly, so the table can leave out start 8.
    defaults_().setInteger(Prompts::kAppStartsKey, starts);
    EXPECT_EQ(appear(), shown);
    if (shown != "none") {
      EXPECT_TRUE(prompts_->isDisplayingPushPreAskAlertView());
      // Appearing again while it is up shows no second alert.
      EXPECT_EQ(appear(), shown);
      EXPECT_EQ(ui::testing::visibleAlerts().size(), 1u);
      EXPECT_EQ(press("No thanks"), "none");
      EXPECT_FALSE(prompts_->isDisplayingPushPreAskAlertView());
      // Remembers the start at which the user was asked. The next step follows two starts later:
      // 1, 3, then 5.
      EXPECT_EQ(defaults_().integerForKey(Prompts::kLastPreAskStartKey), starts);
    }
    if (starts == 1) {
      EXPECT_EQ(takeSelections(), Strings{"No count 1 Case A for A/B test on map"});
    }
    if (starts == 3) {
      EXPECT_EQ(takeSelections(), Strings{"No count 2 Case A for A/B test on map"});
    }
    // From start 5 on the number stays at 1: the request is made once and not repeated at starts
    // 6, 7 and 9.
    EXPECT_EQ(lastResortEvents(), starts >= 5 ? 1u : 0u);
    EXPECT_EQ(push_->registrations(), starts >= 5 ? 1 : 0);
    EXPECT_EQ(defaults_().boolForKey(Prompts::kPushRequestShownKey), starts >= 5);
  }
  // Two pre-asks and the last-resort request, which counts as the third step and leaves its start
  // number, 5, as well.
  EXPECT_EQ(defaults_().integerForKey(Prompts::kPreAskDisplayCountKey), 3);
  EXPECT_EQ(defaults_().integerForKey(Prompts::kLastPreAskStartKey), 5);
  EXPECT_EQ(takeSelections(), Strings{});
}

TEST_F(PushPreAskTest, GroupBShowsTheTextsTheOtherWayRound) {
  drawn(Prompts::kPreAskGroupB);
  EXPECT_EQ(appear(), kUpToDate);
  press("No thanks");
  defaults_().setInteger(Prompts::kAppStartsKey, 3);
  // Start 3 is the second step for this group as well; the groups differ in the order of the
  // texts, not in the schedule.
  EXPECT_EQ(appear(), kExclusiveContent);
  press("No thanks");
  EXPECT_EQ(takeSelections(), (Strings{"No count 1 Case B for A/B test on map",
                                       "No count 2 Case B for A/B test on map"}));
}

TEST_F(PushPreAskTest, YesRegistersAndTheResultFollows15SecondsLater) {
  for (const bool tokenArrives : {true, false}) {
    SCOPED_TRACE(tokenArrives ? "token delivered" : "no token");
    // Brings new prompts, recorders and an empty screen for the second round; the push service and
    // the defaults are renewed by the lines after it.
    configureEdition(kMultiCity);
    push_ = std::make_shared<device::TestPushService>();
    device::PushService::install(push_);
    drawn(Prompts::kPreAskGroupA);
    // The recorder is new, so the position has to go back to 0, or the first selection of this
    // round would be skipped.
    seenSelections_ = 0;
    ASSERT_EQ(appear(), kExclusiveContent);
    EXPECT_EQ(press("Yes, show me tips"), "none");
    EXPECT_EQ(takeSelections(), Strings{"Yes count 1 Case A for A/B test on map"});
    // Pressing "Yes" registers immediately; only the report of the result waits.
    EXPECT_EQ(push_->registrations(), 1);
    EXPECT_TRUE(defaults_().boolForKey(Prompts::kPushRequestShownKey));
    // Delivered before the 15 s are over, since the result reports the state found at that moment.
    if (tokenArrives) ui::Application::sharedApplication().deliverDeviceToken("token");
    advance(14.9);
    // At 14.9 s there must be no result yet; the remaining 0.1 s below makes it due.
    EXPECT_EQ(registrationResults(), Strings{});
    advance(0.1);
    EXPECT_EQ(registrationResults(), Strings{tokenArrives ? "Push Enabled" : "Push Not Enabled"});
    // The series has ended.
    defaults_().setInteger(Prompts::kAppStartsKey, 10);
    EXPECT_EQ(appear(), "none");
    EXPECT_EQ(push_->registrations(), 1);
  }
}

TEST_F(PushPreAskTest, TheControlGroupIsNeverAsked) {
  // No stored group means the control group. The ten starts cover the steps at 1, 3 and 5 that the
  // other groups go through.
  defaults_().removeObjectForKey(Prompts::kPreAskTestGroupKey);
  for (std::int64_t starts = 1; starts <= 10; ++starts) {
    defaults_().setInteger(Prompts::kAppStartsKey, starts);
    EXPECT_EQ(appear(), "none") << starts;
  }
  EXPECT_EQ(push_->registrations(), 0);
  EXPECT_TRUE(hubEvents_->events().empty());
  // Without a group the tutorial has no texts for the pre-ask either.
  EXPECT_EQ(prompts_->localizedTitleKeyForPreAskInTutorial(), std::nullopt);
  EXPECT_EQ(prompts_->localizedMessageKeyForPreAskInTutorial(), std::nullopt);
  EXPECT_EQ(prompts_->localizedConfirmationButtonTitleKeyForPreAskInTutorial(), std::nullopt);
}

TEST_F(PushPreAskTest, NothingIsAskedOncePushIsOnOrRequested) {
  drawn(Prompts::kPreAskGroupA);
  // Each reason is tried alone: first the mark that the request was made, then, with the mark
  // taken back, a registration with its token.
  defaults_().setBool(Prompts::kPushRequestShownKey, true);
  EXPECT_EQ(appear(), "none");
  defaults_().setBool(Prompts::kPushRequestShownKey, false);
  ui::Application::sharedApplication().registerForRemoteNotifications();
  ui::Application::sharedApplication().deliverDeviceToken("token");
  EXPECT_EQ(appear(), "none");
}

TEST_F(PushPreAskTest, WithoutAPushServiceThePreAskIsNeverShownAndOneLineSaysWhy) {
  device::PushService::install(nullptr);
  drawn(Prompts::kPreAskGroupA);
  Strings lines;
  {
    base::LogCapture capture([&lines](base::LogLevel, const std::string&, const std::string& line) {
      lines.push_back(line);
    });
    // Covers start 5 too: the last-resort request is also left out when there is no service to
    // answer it.
    for (std::int64_t starts = 1; starts <= 6; ++starts) {
      defaults_().setInteger(Prompts::kAppStartsKey, starts);
      EXPECT_EQ(appear(), "none") << starts;
    }
  }
  // One line for six appearances: the reason is logged the first time and not repeated.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines.front().find("no push service"), std::string::npos) << lines.front();
  // The count stays at 0, so no step of the series is used up while nothing can be shown.
  EXPECT_EQ(defaults_().integerForKey(Prompts::kPreAskDisplayCountKey), 0);
  EXPECT_FALSE(defaults_().boolForKey(Prompts::kPushRequestShownKey));
  EXPECT_EQ(ui::Application::sharedApplication().remoteNotificationRegistrationRequests(), 0);
}

TEST_F(PushPreAskTest, TheTextKeysFollowTheGroupAndTheCount) {
  struct Case {
    const char* group;
    int count;
    std::optional<std::string> title, message, confirmation;
  };
  // The count is the number of pre-asks shown so far: 0 and 1 select a text, and the two groups
  // have them in opposite order. Past the second, below zero or without a group there are no keys.
  const Case cases[] = {
      {Prompts::kPreAskGroupA, 0, "exc_content_title", "exc_content_message", "Yes, show me tips"},
      {Prompts::kPreAskGroupA, 1, "up_to_date_title", "up_to_date_message", "Yes, notify me"},
      {Prompts::kPreAskGroupA, 2, std::nullopt, std::nullopt, std::nullopt},
      {Prompts::kPreAskGroupB, 0, "up_to_date_title", "up_to_date_message", "Yes, notify me"},
      {Prompts::kPreAskGroupB, 1, "exc_content_title", "exc_content_message", "Yes, show me tips"},
      {Prompts::kPreAskGroupB, -1, std::nullopt, std::nullopt, std::nullopt},
      {"", 0, std::nullopt, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.group) + " " + std::to_string(c.count));
    if (*c.group) {
      defaults_().setString(Prompts::kPreAskTestGroupKey, c.group);
    } else {
      defaults_().removeObjectForKey(Prompts::kPreAskTestGroupKey);
    }
    EXPECT_EQ(prompts_->localizedTitleKeyForPreAskForPreAskCount(c.count), c.title);
    EXPECT_EQ(prompts_->localizedMessageKeyForPreAskForPreAskCount(c.count), c.message);
    EXPECT_EQ(prompts_->localizedConfirmationButtonTitleKeyForPreAskCount(c.count), c.confirmation);
    // The button to refuse has one title for all cases, even where the other keys are missing.
    EXPECT_EQ(prompts_->localizedNoButtonTitleKeyForPreAskCount(c.count), "No thanks");
  }
  defaults_().setString(Prompts::kPreAskTestGroupKey, Prompts::kPreAskGroupA);
  // The tutorial takes no count and uses keys of its own for title and message, those of the
  // group's first text.
  EXPECT_EQ(prompts_->localizedTitleKeyForPreAskInTutorial(), "attr_exc_content_title");
  EXPECT_EQ(prompts_->localizedMessageKeyForPreAskInTutorial(), "attr_exc_content_message");
  EXPECT_EQ(prompts_->localizedConfirmationButtonTitleKeyForPreAskInTutorial(), "push_ok");
  defaults_().setString(Prompts::kPreAskTestGroupKey, Prompts::kPreAskGroupB);
  EXPECT_EQ(prompts_->localizedTitleKeyForPreAskInTutorial(), "attr_up_to_date_title");
  EXPECT_EQ(prompts_->localizedMessageKeyForPreAskInTutorial(), "attr_up_to_date_message");
  EXPECT_EQ(prompts_->localizedConfirmationButtonTitleKeyForPreAskInTutorial(), "Yes, notify me");
}

TEST_F(PushPreAskTest, TheTutorialReportsItsSelectionFromItsOwnScreen) {
  drawn(Prompts::kPreAskGroupB);
  // The count is handed over as the number shown before, from 0, and reported from 1: 0 becomes
  // "count 1".
  prompts_->trackPreAskSelectionFromScreenNamedWithPreAskCount(false, "Tutorial", 0);
  EXPECT_EQ(takeSelections(), Strings{"No count 1 Case B for A/B test on Tutorial"});
}

// --- Snapshots -----------------------------------------------------------------------------

TEST_F(PushPreAskTest, SnapshotsOfEachPrompt) {
  // Due for both the usage question and the rating dialog, so one user leads through all their
  // pictures.
  user(7, 6, /*asked=*/false);
  ASSERT_EQ(trigger(), kUsageQuestionText);
  snapshot("prompt-usage-question.png");
  press("Yes");
  ASSERT_EQ(trigger(), kReview1);
  snapshot("prompt-rating-step1.png");
  ASSERT_EQ(press("No"), kFeedbackQuestionText);
  snapshot("prompt-feedback-question.png");
  press("No");
  // The feedback answer left the stamp at the showing, so 6 days are enough. The dialog starts at
  // its first step again, because "Yes" has not been pressed in it so far.
  advance(6 * kDay);
  ASSERT_EQ(trigger(), kReview1);
  ASSERT_EQ(press("Yes"), kReview2NewFan);
  snapshot("prompt-rating-step2.png");
  press("Maybe later");
  // Back to a first start with no pre-ask shown, whatever the prompts above have stored.
  drawn(Prompts::kPreAskGroupA);
  ASSERT_EQ(appear(), kExclusiveContent);
  snapshot("prompt-pre-ask.png");
  press("No thanks");
  // The tablet's map screen.
  ui::Application::sharedApplication().setUserInterfaceIdiom(ui::UserInterfaceIdiom::Pad);
  auto tabletMap = std::make_shared<ui::ViewController>();
  tabletMap->setTitle("Map");
  tabletMap->view()->setBackgroundColor(ui::Color::rgb(0.87, 0.91, 0.84));
  // Replaces the phone window, so the snapshot below shows the tablet's.
  window_ = ui::testing::showInWindow(std::make_shared<ui::NavigationController>(tabletMap));
  // Start 3 makes the second pre-ask due, since the first was answered at start 1.
  defaults_().setInteger(Prompts::kAppStartsKey, 3);
  ASSERT_EQ(appear(), kUpToDate);
  snapshot("prompt-pre-ask-tablet.png");
}

TEST_F(PromptsTest, YesSureWithoutARatingAddressDoesNothing) {
  // The second step's answer arrives when no address is kept (it was
  // answered already).
  user(7, 6);
  // Built by hand and not shown. The button at index 0 is "No", so index 1 below stands for "Yes,
  // sure!".
  ui::AlertView stale("", "", {}, "No", {"Yes, sure!", "Maybe later"});
  // The tag tells the handler which prompt an answer belongs to; the titles of this alert are left
  // empty.
  stale.setTag(Prompts::kReviewQuestion2Tag);
  const double stamp = defaults_().doubleForKey(Prompts::kLastRatingShownKey);
  // The handler is called directly, since no alert is on screen that could be pressed. With no
  // address kept it must return before storing, tracking or opening anything.
  prompts_->alertViewClickedButtonAtIndex(stale, 1);
  EXPECT_TRUE(opened_.empty());
  EXPECT_EQ(takeEvents(), Strings{});
  EXPECT_EQ(takeWebEvents(), Strings{});
  // The answer code is missing altogether, not merely unchanged.
  EXPECT_EQ(answerCode(), std::nullopt);
  EXPECT_DOUBLE_EQ(defaults_().doubleForKey(Prompts::kLastRatingShownKey), stamp);
  EXPECT_FALSE(defaults_().has(Prompts::kLastAppReviewDateKey));
}
