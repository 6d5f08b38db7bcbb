// The application object: lifecycle with its delegate and notifications,
// URLs, notifications stand-ins, background work, device facts and flags.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "UiTestSupport.h"
#include "platform/base/Clock.h"
#include "platform/base/Log.h"
#include "platform/base/NotificationCenter.h"
#include "platform/device/TestPushService.h"
#include "platform/ui/Application.h"
#include "platform/ui/ApplicationDelegate.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace uitest {
namespace {

using namespace ui;

// Drives the shared application object through launch, state changes, URLs, notifications and
// background work, and checks what reaches its delegate. The recording delegate turns most
// callbacks into a string in one vector, so a test can compare both the content and the order of
// what it heard. The fixture makes a fresh delegate for each test but does not attach it; a test
// calls setDelegate before the events it wants recorded. Push delivery also depends on the
// installed push service, which is shared state that the teardown puts back.
struct AppDelegate : ApplicationDelegate {
  std::vector<std::string> calls;
  nlohmann::json launchOptions;
  std::string token;
  // Becomes the answer to an incoming URL: handleOpenURL returns true in the URL test because the
  // delegate returns this value.
  bool handleUrls = true;
  // Handed to the completion of a background fetch; the fetch test expects to get exactly this
  // value.
  BackgroundFetchResult fetchAnswer = BackgroundFetchResult::NewData;

  bool applicationDidFinishLaunchingWithOptions(Application&, const nlohmann::json& o) override {
    calls.push_back("didFinishLaunching");
    launchOptions = o;
    return true;
  }
  void applicationDidBecomeActive(Application&) override { calls.push_back("didBecomeActive"); }
  void applicationWillResignActive(Application&) override { calls.push_back("willResignActive"); }
  void applicationDidEnterBackground(Application&) override {
    calls.push_back("didEnterBackground");
  }
  void applicationWillEnterForeground(Application&) override {
    calls.push_back("willEnterForeground");
  }
  void applicationWillTerminate(Application&) override { calls.push_back("willTerminate"); }
  void applicationDidReceiveMemoryWarning(Application&) override {
    calls.push_back("memoryWarning");
  }
  // Keeps the URL and the source application in one string, so a single comparison covers both.
  // The annotation is not recorded.
  bool applicationOpenURLSourceApplicationAnnotation(Application&, const std::string& url,
                                                     const std::string& source,
                                                     const nlohmann::json&) override {
    calls.push_back("openURL " + url + " from " + source);
    return handleUrls;
  }
  void applicationDidRegisterForRemoteNotificationsWithDeviceToken(Application&,
                                                                   const std::string& t) override {
    token = t;
  }
  void applicationDidFailToRegisterForRemoteNotificationsWithError(Application&,
                                                                   const std::string& e) override {
    calls.push_back("registrationFailed " + e);
  }
  // Only the "i" entry is kept, so {"i": "42", "t": 7} is recorded as "push 42". A missing key
  // gives an empty string here, but a value of another type would throw from the JSON library.
  void applicationDidReceiveRemoteNotification(Application&, const nlohmann::json& info) override {
    calls.push_back("push " + info.value("i", std::string()));
  }
  void applicationDidReceiveLocalNotification(Application&, const LocalNotification& n) override {
    calls.push_back("local " + n.alertBody);
  }
  // Answers before returning, so a test can check the result right after performBackgroundFetch
  // without running a loop.
  void applicationPerformFetchWithCompletionHandler(
      Application&, std::function<void(BackgroundFetchResult)> done) override {
    calls.push_back("fetch");
    done(fetchAnswer);
    done(fetchAnswer);  // a second answer is ignored
  }
};

class ApplicationTest : public UiTest {
 protected:
  // Takes out the push service a test may have installed, so that the fake one does not reach the
  // test that needs an unavailable service.
  void TearDown() override {
    device::PushService::install(nullptr);
    UiTest::TearDown();
  }

  // A reference to the one shared object, not a copy: whatever a test sets on it is set for the
  // whole process.
  Application& app = Application::sharedApplication();
  // Made for each test but left unattached, because the URL test first checks what happens without
  // a delegate.
  std::shared_ptr<AppDelegate> delegate = std::make_shared<AppDelegate>();
};

TEST_F(ApplicationTest, LifecycleCallsTheDelegateThenPostsTheNotifications) {
  app.setDelegate(delegate);
  std::vector<std::string> posted;
  // The observer is bound to this application as the sender and writes into posted by reference.
  // The token is declared after the vector, so it is destroyed first, while the vector still
  // exists.
  auto token = base::NotificationCenter::defaultCenter().addObserver(
      "", &app, [&](const base::Notification& n) { posted.push_back(n.name); });
  const nlohmann::json options = {
      {Application::kLaunchOptionsURLKey, "orvane://map?location=48.2,16.3"}};
  EXPECT_TRUE(app.launchWithOptions(options));
  EXPECT_EQ(app.applicationState(), ApplicationState::Active);
  EXPECT_EQ(delegate->launchOptions, options);
  // One call makes two steps from the active state: the delegate hears willResignActive and then
  // didEnterBackground.
  app.enterBackground();
  EXPECT_EQ(app.applicationState(), ApplicationState::Background);
  // Also two steps, willEnterForeground and then didBecomeActive. The program is therefore active
  // again, and the resignActive that follows has a state to leave.
  app.enterForeground();
  app.resignActive();
  app.becomeActive();
  app.receiveMemoryWarning();
  app.terminate();
  EXPECT_EQ(delegate->calls,
            (std::vector<std::string>{"didFinishLaunching", "didBecomeActive", "willResignActive",
                                      "didEnterBackground", "willEnterForeground",
                                      "didBecomeActive", "willResignActive", "didBecomeActive",
                                      "memoryWarning", "willTerminate"}));
  // The same ten steps seen through the notification center: one name for each delegate call, in
  // the same order.
  EXPECT_EQ(
      posted,
      (std::vector<std::string>{
          Application::kDidFinishLaunchingNotification, Application::kDidBecomeActiveNotification,
          Application::kWillResignActiveNotification, Application::kDidEnterBackgroundNotification,
          Application::kWillEnterForegroundNotification, Application::kDidBecomeActiveNotification,
          Application::kWillResignActiveNotification, Application::kDidBecomeActiveNotification,
          Application::kDidReceiveMemoryWarningNotification,
          Application::kWillTerminateNotification}));
}

TEST_F(ApplicationTest, UrlsGoOutToTheSystemAndComeInToTheDelegate) {
  EXPECT_TRUE(app.openURL("http://www.example.org/help"));
  // An upper-case scheme is accepted too, and the list of opened URLs keeps the spelling it was
  // given.
  EXPECT_TRUE(app.openURL("MAILTO:support@example.org"));
  // Asking and opening must agree: a scheme not known as openable is refused by both, and so is
  // text without a scheme.
  EXPECT_FALSE(app.canOpenURL("fb://profile"));
  EXPECT_FALSE(app.openURL("fb://profile"));
  EXPECT_FALSE(app.openURL("no scheme"));
  // Refused URLs leave no trace, so of the four attempts only the two accepted ones are listed, in
  // call order.
  EXPECT_EQ(app.openedURLs(), (std::vector<std::string>{"http://www.example.org/help",
                                                        "MAILTO:support@example.org"}));
  // Declares the scheme as openable, which turns the refusal above into acceptance for the same
  // URL.
  app.setOpenableURLSchemes({"fb"});
  EXPECT_TRUE(app.canOpenURL("fb://profile"));

  EXPECT_FALSE(app.handleOpenURL("orvane://x", "other", nullptr)) << "no delegate";
  app.setDelegate(delegate);
  EXPECT_TRUE(app.handleOpenURL("orvane://hubrec?id=3", "com.example.mail", nullptr));
  EXPECT_EQ(delegate->calls.back(), "openURL orvane://hubrec?id=3 from com.example.mail");
}

TEST_F(ApplicationTest, RemoteNotificationRegistrationAndDelivery) {
  // The test keeps its own pointer to the fake service so that it can count the registrations that
  // reached it at the end.
  auto push = std::make_shared<device::TestPushService>();
  device::PushService::install(push);
  app.setDelegate(delegate);
  EXPECT_FALSE(app.isRegisteredForRemoteNotifications());
  // The settings name the wanted types first; the registration that follows carries no types of
  // its own and uses these.
  app.registerUserNotificationSettings(
      {kRemoteNotificationTypeBadge | kRemoteNotificationTypeAlert, {}});
  app.registerForRemoteNotifications();
  EXPECT_TRUE(app.isRemoteNotificationRegistrationPending());
  // A wanted type is not yet an enabled one. While the request is pending the answer stays None,
  // and only the device token turns it into badge and alert.
  EXPECT_EQ(app.enabledRemoteNotificationTypes(), kRemoteNotificationTypeNone);
  // The token is raw bytes, not text. The explicit length of 3 fixes its size, so no byte value
  // can cut it short.
  app.deliverDeviceToken(std::string("\x01\x02\xfe", 3));
  EXPECT_EQ(delegate->token, std::string("\x01\x02\xfe", 3));
  EXPECT_TRUE(app.isRegisteredForRemoteNotifications());
  EXPECT_EQ(app.enabledRemoteNotificationTypes(),
            kRemoteNotificationTypeBadge | kRemoteNotificationTypeAlert);

  // The older way by types; a failed registration.
  app.registerForRemoteNotificationTypes(kRemoteNotificationTypeSound);
  // The program was registered by the earlier token, so this also checks that a later failure
  // takes that registration away.
  app.failRemoteNotificationRegistration("no network");
  EXPECT_FALSE(app.isRegisteredForRemoteNotifications());
  // Both ways of asking count: one request by settings and one by types make 2, in the application
  // and in the service alike.
  EXPECT_EQ(app.remoteNotificationRegistrationRequests(), 2);
  EXPECT_EQ(push->registrations(), 2);

  // The recording delegate overrides only the form without a completion, yet both effects are
  // expected: the plain callback records the push and the completion gets NoData, not fetchAnswer.
  // The optional starts empty, so a completion that is never called fails the check.
  std::optional<BackgroundFetchResult> answer;
  app.deliverRemoteNotification({{"i", "42"}, {"t", 7}},
                                [&](BackgroundFetchResult r) { answer = r; });
  EXPECT_EQ(delegate->calls.back(), "push 42");
  EXPECT_EQ(answer, BackgroundFetchResult::NoData) << "the default answer of the delegate";
  app.setApplicationIconBadgeNumber(3);
  EXPECT_EQ(app.applicationIconBadgeNumber(), 3);
}

TEST_F(ApplicationTest, WithoutAPushServiceEveryRegistrationFailsAtOnceWithOneLine) {
  // Everything below rests on an unavailable service, so the test stops here if one is available.
  ASSERT_FALSE(device::PushService::installed()->available()) << "the system's, as on Linux";
  app.setDelegate(delegate);
  std::vector<std::string> lines;
  // Lines are kept whatever their level, so the count of two below also fails if a registration
  // logs something extra.
  base::LogCapture capture(
      [&](base::LogLevel, const std::string&, const std::string& line) { lines.push_back(line); });
  // Both ways of asking: by settings, and by types.
  app.registerUserNotificationSettings({kRemoteNotificationTypeBadge, {}});
  app.registerForRemoteNotifications();
  app.registerForRemoteNotificationTypes(kRemoteNotificationTypeSound);
  // Both attempts must fail with this same text, and before the call returns, since nothing is run
  // between asking and checking.
  const std::string failed =
      std::string("registrationFailed ") + Application::kPushServiceUnavailableError;
  EXPECT_EQ(delegate->calls, (std::vector<std::string>{failed, failed}));
  EXPECT_EQ(lines.size(), 2u) << "one line a registration";
  EXPECT_FALSE(app.isRemoteNotificationRegistrationPending());
  EXPECT_FALSE(app.isRegisteredForRemoteNotifications());
  // A failed attempt still counts as a request, although nothing stays pending or registered.
  EXPECT_EQ(app.remoteNotificationRegistrationRequests(), 2);
}

TEST_F(ApplicationTest, LocalNotificationsAndBackgroundWork) {
  // With the time fixed at 1000, the fire date of 2000 lies ahead and the notification stays
  // scheduled until it is cancelled.
  base::VirtualClock clock(1000);
  // Declared after the clock so that the override ends before the clock it refers to is destroyed.
  base::ScopedClockOverride use(clock);
  app.setDelegate(delegate);
  LocalNotification later{2000.0, "Sync soon", "Open", "", 1, {{"task", "sync"}}};
  app.scheduleLocalNotification(later);
  ASSERT_EQ(app.scheduledLocalNotifications().size(), 1u);
  EXPECT_EQ(app.scheduledLocalNotifications().front().userInfo["task"], "sync");
  app.cancelAllLocalNotifications();
  EXPECT_TRUE(app.scheduledLocalNotifications().empty());
  // A notification due now is presented at once; an active program hears it.
  app.launchWithOptions(nullptr);
  // No fire date means due now. The 5 is the badge value, which the icon takes over when the
  // notification is presented.
  app.scheduleLocalNotification({std::nullopt, "Now", "", "", 5, nullptr});
  EXPECT_EQ(app.presentedLocalNotifications().size(), 1u);
  EXPECT_EQ(app.applicationIconBadgeNumber(), 5);
  EXPECT_EQ(delegate->calls.back(), "local Now");

  app.setMinimumBackgroundFetchInterval(12 * 3600);
  EXPECT_EQ(app.minimumBackgroundFetchInterval(), 43200);
  int answers = 0;
  std::vector<std::string> warnings;
  {
    // The inner block ends the capture before the background task checks, so only warnings from
    // the fetch are counted.
    base::LogCapture capture(
        [&](base::LogLevel level, const std::string&, const std::string& line) {
          if (level == base::LogLevel::Warning) warnings.push_back(line);
        });
    // The delegate completes twice with the same value. The first answer reaches this handler and
    // the second leaves only a warning, hence one answer and one warning.
    app.performBackgroundFetch([&](BackgroundFetchResult r) {
      ++answers;
      EXPECT_EQ(r, BackgroundFetchResult::NewData);
    });
  }
  EXPECT_EQ(answers, 1) << "a second completion is ignored";
  EXPECT_EQ(warnings.size(), 1u);

  bool expired = false;
  // The first task is ended in the normal way. The second is left open, so expiry has a handler to
  // run and must bring the active count back to 0.
  const auto task = app.beginBackgroundTaskWithExpirationHandler([&] { expired = true; });
  EXPECT_NE(task, Application::kInvalidBackgroundTask);
  app.endBackgroundTask(task);
  app.beginBackgroundTaskWithExpirationHandler([&] { expired = true; });
  app.expireBackgroundTasks();
  EXPECT_TRUE(expired);
  EXPECT_EQ(app.activeBackgroundTaskCount(), 0u);
}

TEST_F(ApplicationTest, DeviceFactsFlagsAndWindows) {
  EXPECT_EQ(app.userInterfaceIdiom(), UserInterfaceIdiom::Phone);
  EXPECT_EQ(app.screenScale(), 2);
  // Changing the idiom also changes the main screen: isPad() turns true and the bounds become 768
  // by 1024.
  app.setUserInterfaceIdiom(UserInterfaceIdiom::Pad);
  app.setScreenScale(1);
  EXPECT_TRUE(isPad());
  EXPECT_EQ(Screen::mainScreen().bounds(), Rect(0, 0, 768, 1024));
  EXPECT_EQ(Screen::mainScreen().scale(), 1);

  app.setNetworkActivityIndicatorVisible(true);
  app.setIdleTimerDisabled(true);
  EXPECT_TRUE(app.isNetworkActivityIndicatorVisible());
  EXPECT_TRUE(app.isIdleTimerDisabled());
  // The bar takes the width of the pad screen set above, and hiding it makes the frame empty.
  EXPECT_EQ(app.statusBarFrame(), Rect(0, 0, 768, 20));
  app.setStatusBarHidden(true);
  EXPECT_TRUE(app.statusBarFrame().isEmpty());

  // Windows are listed as soon as they are constructed, before either of them is shown or made
  // key.
  auto a = std::make_shared<Window>();
  auto b = std::make_shared<Window>();
  EXPECT_EQ(app.windows().size(), 2u);
  b->makeKeyAndVisible();
  EXPECT_EQ(app.keyWindow(), b.get());
  EXPECT_TRUE(b->isKeyWindow());
  // The application does not keep windows alive. Dropping the last pointer removes the window from
  // the list and clears the key window; the remaining window does not take over by itself.
  b.reset();
  EXPECT_EQ(app.keyWindow(), nullptr);
  EXPECT_EQ(app.windows().size(), 1u);

  // While the program ignores interaction, touches do not land.
  a->setRootViewController(std::make_shared<ViewController>());
  a->makeKeyAndVisible();
  app.beginIgnoringInteractionEvents();
  // The injection reports whether the touch landed, so the same touch returns false here and true
  // once interaction is allowed again.
  EXPECT_FALSE(a->injectTouchesBegan({{10, 10}}, 1));
  app.endIgnoringInteractionEvents();
  EXPECT_TRUE(a->injectTouchesBegan({{10, 10}}, 1));
  // Ends the accepted touch so that no sequence is left open in the window.
  a->injectTouchesEnded(1.1);
}

}  // namespace
}  // namespace uitest
