// The login overview, the e-mail login with its password reset and the
// e-mail sign-up, driven as a user does: the input checks in their order,
// the alert of every outcome code, the page views, the Facebook ways through
// the device's account store, the worker that keeps the main loop running
// while the Hub answers, the login against a Hub peer, snapshots of each
// screen on both idioms and orvane-screen's account screens.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "accounts/ORVHubAuthController.h"
#include "accounts/screens/ORVAccountScreenLayouts.h"
#include "accounts/screens/ORVHelpScreenFactory.h"
#include "accounts/screens/ORVLoginTableViewController.h"
#include "accounts/screens/ORVLoginWithEmailTableViewController.h"
#include "accounts/screens/ORVSignUpTableViewController.h"
#include "hub/HubPeer.h"
#include "hub/HubTestSupport.h"
#include "hub/ORVHubObjectController.h"
#include "hub/ORVHubResponse.h"
#include "hub/ORVHubUser.h"
#include "hub/OrvHubCommunicationModel.h"
#include "menu/analytics/ORVAnalytics.h"
#include "platform/analytics/RecordingEventAnalyticsClient.h"
#include "platform/analytics/RecordingWebAnalyticsClient.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "platform/base/SerialQueue.h"
#include "platform/base/UserDefaults.h"
#include "platform/device/AccountStore.h"
#include "platform/device/TestAccountStore.h"
#include "platform/gfx/Font.h"
#include "platform/net/CurlHttpClient.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Nib.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/UITesting.h"
#include "shell/ORVDeviceInformationSingleton.h"
#include "shell/ui/ORVLockedViewController.h"
#include "shell/ui/ORVUIActivityIndicatorView.h"
#include "shell/ui/ORVUserInterfaceUtil.h"
#include "support/BuildPaths.h"
#include "support/ProgramRun.h"
#include "support/TempDir.h"

namespace {

// SetUp() writes this address into the app's info, and the "Please contact" alerts must show it,
// so those checks also cover the way from the info to the text.
constexpr const char* kSupport = "help@orvane.example";
// A std::string rather than a literal pointer, so that the expected alerts can be put together
// with +.
const std::string kConnection =
    "Could not connect to Orvane Hub. Please check your Internet connection.";

// Counts one notification while alive.
class Counter {
 public:
  explicit Counter(const std::string& name)
      : token_(base::NotificationCenter::defaultCenter().addObserver(
            name, nullptr, [this](const base::Notification&) { count_.fetch_add(1); })) {}
  int count() const { return count_.load(); }

 private:
  // Declared before token_, so the count exists before the observer can be called and is destroyed
  // after the token. The atomic also makes the class impossible to copy, which matters because the
  // observer holds this object's address.
  std::atomic<int> count_{0};
  base::ObserverToken token_;
};

// A help screen factory that makes plain screens titled by their file.
class TestHelpScreens : public ORVHelpScreenFactory {
 public:
  std::shared_ptr<ui::ViewController> helpScreen(const std::string& helpFile,
                                                 const std::string& title) override {
    // File and title are kept as one entry, so a single comparison covers the pairing, the order
    // and the number of requests.
    asked.push_back(helpFile + " " + title);
    auto screen = std::make_shared<ui::ViewController>();
    screen->setTitle(title);
    return screen;
  }
  std::vector<std::string> asked;
};

// Whether the controller on this branch is the real one (the placeholder
// digests nothing).
bool realAuthController() {
  return !ORVHubAuthController::sha1OfPassword("secret").empty();
}

class LoginScreensTest : public hubtest::HubTest {
 protected:
  void SetUp() override {
    HubTest::SetUp();
    writeInfo("com.orvane.citymaps", std::string("\"SUPPORT_EMAIL\": \"") + kSupport + "\"");
    gfx::Font::setFontTablePath(std::string(ORV_SOURCE_DIR) + "/resources/fonts.json");
    ui::testing::resetForTesting();
    // Earlier registrations are dropped before the layouts of the account screens are added. The
    // other way round, the layouts just registered would be lost.
    ui::Nib::unregisterAllForTesting();
    ORVAccountScreenLayouts::registerLayouts();
    ORVUserInterfaceUtil::installShellHooks();
    // The shared controller holds the delegate and the canceled flag, which several tests read, so
    // each test starts with a new one.
    ORVHubAuthController::resetSharedInstanceForTesting();
    web_ = std::make_shared<analytics::RecordingWebAnalyticsClient>();
    // The factory captures its own copy of the pointer, so the facade writes into the same
    // recorder that pageViews() reads. It is set before the shared instance is reset, so the next
    // instance is built with it.
    ORVAnalytics::setClientFactory([web = web_](const std::string& token) {
      return ORVAnalytics::Clients{
          std::make_shared<analytics::RecordingEventAnalyticsClient>(token), web};
    });
    ORVAnalytics::resetSharedInstanceForTesting();
    // Page views are part of what is checked here, so usage tracking is switched on explicitly
    // rather than left to the stored default.
    base::UserDefaults::standard().setBool(ORVAnalytics::kUsageTrackingKey, true);
  }
  void TearDown() override {
    // The screens go first, then the posted main-loop work and the global queues are run out. Only
    // after that are the account store, the controller, the HTTP client and the peer taken away,
    // so that late work does not find them half removed.
    window_.reset();
    nav_.reset();
    ui::testing::resetForTesting();
    ui::testing::pump();
    base::drainGlobalQueues();
    device::AccountStore::install(nullptr);
    ORVHelpScreenFactory::install(nullptr);
    ORVHubAuthController::resetSharedInstanceForTesting();
    ORVAnalytics::resetSharedInstanceForTesting();
    // An empty factory replaces the one that holds this test's recorder.
    ORVAnalytics::setClientFactory({});
    ORVHubObjectController::setHttpClient(nullptr);
    OrvHubCommunicationModel::setServerAddress(std::nullopt);
    peer_.reset();
    ui::Nib::unregisterAllForTesting();
    ui::clearImageCache();
    HubTest::TearDown();
  }

  // Call it after resetForTesting() and before the screen is made, as the tests below do, so that
  // the screen loads with the tablet idiom.
  void useTablet() {
    ui::Application::sharedApplication().setUserInterfaceIdiom(ui::UserInterfaceIdiom::Pad);
  }
  // The screen pushed above a plain root screen, shown and appeared.
  void push(const std::shared_ptr<ui::ViewController>& screen) {
    // Each call builds a new root, navigation controller and window, so a test that loops over
    // cases gives every case its own stack. root_ is kept because a successful login or sign-up is
    // recognised by top() being this very object again.
    root_ = std::make_shared<ui::ViewController>();
    root_->setTitle("Saved Places");
    nav_ = std::make_shared<ui::NavigationController>(root_);
    window_ = ui::testing::showInWindow(nav_);
    nav_->pushViewControllerAnimated(screen, false);
    ui::testing::pump();
    ui::testing::pump();
  }
  std::shared_ptr<ui::ViewController> top() const { return nav_->topViewController(); }
  void snapshot(const std::string& name, bool pumpFirst = true) {
    // The snapshot of the "Processing" alert passes false: a pump there could bring in the login's
    // outcome and take the alert away before the picture is written.
    if (pumpFirst) ui::testing::pump();
    const std::string path = orvtest::outputDirectory("accounts") + "/" + name;
    ASSERT_TRUE(window_->writeSnapshot(path)) << path;
  }
  // The page views sent so far ("/me/..."), once the tracker queue ran.
  // The page views sent so far. Screens post them from the main loop and
  // the workers, and the facade hands them to the web client on its own
  // queue: a short pump lets posted work run, and each read waits for both
  // queues, so that a slow machine loses no view.
  std::vector<std::string> pageViews() {
    std::vector<std::string> views;
    // The function always returns false, so pumpUntil() does not stop early and keeps reading
    // until its 0.2 seconds are over. A call to pageViews() is therefore a wait that runs the main
    // loop, not a plain getter, and it can bring in alerts and results.
    const auto read = [&] {
      base::drainGlobalQueues();
      ORVAnalytics::sharedInstance()->waitForTrackerQueue();
      // The recorder keeps its calls and the function runs repeatedly, so without the clear each
      // view would be listed several times.
      views.clear();
      for (const auto& call : web_->calls()) {
        // The prefix is 12 characters long but only 11 are cut, which keeps the slash: "screenView
        // /me/signup" becomes "/me/signup". Recorded calls of another kind are left out.
        if (call.rfind("screenView /", 0) == 0) views.push_back(call.substr(11));
      }
      return false;
    };
    ui::testing::pumpUntil(read, 0.2);
    // One more read after the pump picks up views posted by its last pass.
    read();
    return views;
  }
  static bool has(const std::vector<std::string>& views, const std::string& view) {
    return std::find(views.begin(), views.end(), view) != views.end();
  }
  // The alert on top: "title|message|buttons".
  static std::string alertText() {
    auto alert = ui::testing::topAlert();
    // No alert reads "-". An alert with a title only has nothing between its bars, as in
    // "Title||Ok", and several buttons are joined by commas, as in "No,Yes".
    if (!alert) return "-";
    std::string text = alert->title() + "|" + alert->message() + "|";
    for (int i = 0; i < alert->numberOfButtons(); ++i) {
      text += (i ? "," : "") + alert->buttonTitleAtIndex(i);
    }
    return text;
  }
  // Waits until the alert on top reads `text` ("title|message|buttons"), so
  // that an alert shown on the way (the "Processing" alert of a login still
  // running) does not end the wait for the answer; says what is on top
  // otherwise.
  static ::testing::AssertionResult alertShows(const std::string& text, double seconds = 5) {
    // The text is compared again on each pass of the main loop, so the wait ends as soon as the
    // right alert is on top and the limit only costs time on a failure.
    if (ui::testing::pumpUntil([&] { return alertText() == text; }, seconds)) {
      return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "the alert on top reads \"" << alertText() << "\", not \"" << text << "\"";
  }
  static void closeAlerts() {
    // Alerts can be stacked, so this goes on until none is left. It presses the first button as a
    // user would, which also runs that button's handler. The break prevents an endless loop when
    // an alert cannot be pressed.
    while (auto alert = ui::testing::topAlert()) {
      if (!ui::testing::pressAlertButton(*alert, 0)) break;
      ui::testing::pump();
    }
  }
  static bool focused(const std::shared_ptr<ui::TextField>& field) {
    // A missing field counts as not focused, so a screen that failed to load gives a failed check
    // instead of a crash.
    return field && field->isFirstResponder();
  }
  // Installs a real HTTP client along with the peer. The test of the second login attempt does
  // without this call and relies on its logins ending with the connection alert.
  void startPeer(const std::string& table) {
    peer_ = hubtest::startHubPeer(table);
    ORVHubObjectController::setHttpClient(std::make_shared<net::CurlHttpClient>());
  }

  std::shared_ptr<analytics::RecordingWebAnalyticsClient> web_;
  std::shared_ptr<ui::ViewController> root_;
  std::shared_ptr<ui::NavigationController> nav_;
  std::shared_ptr<ui::Window> window_;
  std::unique_ptr<hubtest::HubPeer> peer_;
};

// --- The e-mail login --------------------------------------------------------------------

TEST_F(LoginScreensTest, EmailLoginChecksTheInputInOrderAndSendsNothingOnAnError) {
  struct Case {
    const char* email;
    const char* password;
    const char* alert;
    const char* focus;  // "email", "password" or "" (unchanged)
  };
  // The first row has both fields empty and "ana@" comes with an empty password, yet both expect
  // the alert about the address. This fixes the order: address present, address well formed,
  // password present.
  const Case cases[] = {
      {"", "", "Please enter an email address to proceed.", "email"},
      {"", "secret-pass", "Please enter an email address to proceed.", "email"},
      {"ana@", "", "Please enter a valid email address to proceed.", ""},
      {"ana@example.org", "", "Please enter your password to proceed.", "password"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.email) + " / " + c.password);
    auto screen = std::make_shared<ORVLoginWithEmailTableViewController>();
    push(screen);
    ASSERT_TRUE(screen->emailTextField() && screen->passwordTextField());
    EXPECT_TRUE(focused(screen->emailTextField())) << "the address takes the keyboard first";
    screen->emailTextField()->setText(c.email);
    screen->passwordTextField()->setText(c.password);
    // Moves the keyboard away from the address, which has it from the start. Otherwise the rows
    // that expect "email" would pass even if the alert did not move the focus.
    screen->passwordTextField()->becomeFirstResponder();
    ASSERT_TRUE(ui::testing::tapBarItem(*screen->navigationItem()->rightBarButtonItem()));
    ui::testing::pump();
    EXPECT_EQ(alertText(), std::string(c.alert) + "||Ok");
    EXPECT_EQ(ui::testing::visibleAlerts().size(), 1u) << "one alert at a time";
    if (std::string(c.focus) == "email") {
      EXPECT_TRUE(focused(screen->emailTextField()));
    }
    if (std::string(c.focus) == "password") {
      EXPECT_TRUE(focused(screen->passwordTextField()));
    }
    EXPECT_FALSE(screen->loginActivityView()) << "nothing was sent";
    EXPECT_FALSE(screen->requestRunning());
    // The next row expects exactly one visible alert, so this one has to be gone by then.
    closeAlerts();
  }
}

TEST_F(LoginScreensTest, EmailLoginShowsTheAlertOfEveryOutcomeCode) {
  struct Case {
    std::int64_t code;
    std::string alert;
  };
  // The codes go straight into handleLoginResult(), without a request. Code 42 stands for one
  // without a text of its own and gets the general text with the support address. Code 16 sets
  // only a title, so its message stays empty.
  const Case cases[] = {
      {15, "Login failed|Please verify your email address and password and try again.|Ok"},
      {17,
       "Deactivated User|This user was deactivated by Orvane. All user data was deleted on your "
       "device. Please contact Orvane support if you have questions.|Ok"},
      {18,
       "Log-out|The user you were using on this device has been deleted recently. Your user "
       "profile and data has been reset.|Ok"},
      {-5, "Connection error|" + kConnection + "|Ok"},
      {16, "Orvane Hub Database connection error.||Ok"},
      {42, std::string("Login failed|An error occurred during login. Please contact ") + kSupport +
               "|Ok"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    auto screen = std::make_shared<ORVLoginWithEmailTableViewController>();
    push(screen);
    // The recorder collects across all rows, and loading the screen sends a view as well. Reading
    // here first makes sure that the load's view has arrived, so the outcome must add exactly one.
    const auto before = pageViews().size();
    screen->handleLoginResult(c.code);
    ui::testing::pump();
    EXPECT_EQ(alertText(), c.alert);
    EXPECT_EQ(top(), screen) << "the screen stays open";
    const auto views = pageViews();
    ASSERT_EQ(views.size(), before + 1);
    EXPECT_EQ(views.back(), "/me/signup/emaillogin/error");
    closeAlerts();
  }
}

TEST_F(LoginScreensTest, EmailLoginSuccessPostsUserDidLoginOnceAndReturnsToTheRoot) {
  Counter logins("userDidLogin");
  auto screen = std::make_shared<ORVLoginWithEmailTableViewController>();
  push(screen);
  EXPECT_EQ(screen->title(), "Login");
  EXPECT_EQ(screen->orv_nameForScreenTracking(), "Login With Email");
  EXPECT_EQ(screen->supportedInterfaceOrientations(), ui::kInterfaceOrientationMaskPortrait);
  // Code 0 is the success value: the notification is posted, no alert appears and the stack
  // returns to the root.
  screen->handleLoginResult(0);
  ui::testing::pump();
  EXPECT_EQ(logins.count(), 1);
  EXPECT_EQ(top(), root_);
  EXPECT_FALSE(ui::testing::topAlert());
  const auto views = pageViews();
  // The whole list is compared, so an extra view fails too. The order is the load, then the
  // outcome, then the "back" view of leaving the screen.
  const std::vector<std::string> expected{
      "/me/signup/emaillogin", "/me/signup/emaillogin/successful", "/me/signup/emaillogin/back"};
  EXPECT_EQ(views, expected);
}

TEST_F(LoginScreensTest, ASecondLoginAttemptShowsTheProcessingAlertWhoseCancelSetsTheFlag) {
  for (const bool tablet : {false, true}) {
    SCOPED_TRACE(tablet ? "tablet" : "phone");
    ui::testing::resetForTesting();
    if (tablet) useTablet();
    auto screen = std::make_shared<ORVLoginWithEmailTableViewController>();
    push(screen);
    screen->emailTextField()->setText("ana@example.org");
    screen->passwordTextField()->setText("secret-pass");

    // The first attempt: the overlay; no Hub answers (-5).
    screen->toggleEmailAuthentication();
    // Checked without a pump, because the overlay must be up when the call returns. The outcome
    // needs the main loop and cannot have removed it yet.
    ASSERT_TRUE(screen->loginActivityView());
    EXPECT_FALSE(screen->authenticateAlertView());
    ASSERT_TRUE(alertShows("Connection error|" + kConnection + "|Ok"));
    EXPECT_TRUE(window_->isUserInteractionEnabled()) << "the overlay let go of the touches";
    closeAlerts();

    // The second: the "Processing" alert with its spinner, in place of the
    // overlay; the outcome has not come back yet.
    screen->toggleEmailAuthentication();
    // Taken at once, before any pump, since the next pass of the main loop may deliver the outcome
    // and dismiss this alert.
    auto processing = screen->authenticateAlertView();
    ASSERT_TRUE(processing);
    EXPECT_EQ(processing->title(), "Processing");
    EXPECT_EQ(processing->message(), "Please wait...\n\n\n");
    EXPECT_EQ(processing->tag(), 0);
    auto spinner = ui::testing::findView<ui::ActivityIndicatorView>(*processing);
    ASSERT_TRUE(spinner);
    EXPECT_EQ(spinner->frame(), ui::Rect(121, 75, 36, 36));
    snapshot(tablet ? "email_login_processing_tablet.png" : "email_login_processing_phone.png",
             false);

    // "Cancel" tapped sets the canceled flag; the running login still ends
    // with its alert.
    EXPECT_FALSE(ORVHubAuthController::sharedInstance()->canceled());
    ASSERT_TRUE(ui::testing::pressAlertButton(*processing, "Cancel"));
    EXPECT_TRUE(ORVHubAuthController::sharedInstance()->canceled());
    ASSERT_TRUE(alertShows("Connection error|" + kConnection + "|Ok"));
    // The alert can be on top before the screen has marked its request as ended. The next attempt
    // must not start while this one still counts as running.
    ASSERT_TRUE(ui::testing::pumpUntil([&] { return !screen->requestRunning(); }));
    closeAlerts();
    // The flag stays set after "Cancel". Left alone, it would make the check after the dismissal
    // from code fail.
    ORVHubAuthController::sharedInstance()->setCanceled(false);

    // A dismissal from code (the controller's report) leaves the flag alone.
    screen->toggleEmailAuthentication();
    ASSERT_TRUE(screen->authenticateAlertView());
    // The report is made from another thread, as a worker would make it. Joining on the main
    // thread only works while didAuthenticate() hands its work to the main loop without waiting
    // for it; a hand-over that blocks would hang here.
    std::thread([screen] { screen->didAuthenticate({}); }).join();
    ASSERT_TRUE(ui::testing::pumpUntil([&] { return !screen->authenticateAlertView(); }));
    EXPECT_FALSE(ORVHubAuthController::sharedInstance()->canceled());
    // The third attempt has its own outcome coming. It is awaited and its alert closed, so that
    // nothing of it reaches the pass for the next idiom.
    ASSERT_TRUE(ui::testing::pumpUntil([&] { return !screen->requestRunning(); }));
    ui::testing::pump();
    closeAlerts();
  }
}

TEST_F(LoginScreensTest, TheKeyboardBarMovesBetweenTheTwoLoginFields) {
  auto screen = std::make_shared<ORVLoginWithEmailTableViewController>();
  push(screen);
  auto email = screen->emailTextField();
  auto password = screen->passwordTextField();
  ASSERT_TRUE(email->inputAccessoryView());
  // Both fields share one bar, so its buttons have to find the focused field at the moment they
  // are pressed.
  EXPECT_EQ(email->inputAccessoryView(), password->inputAccessoryView());
  EXPECT_EQ(email->placeholder(), "Email");
  EXPECT_EQ(password->placeholder(), "Password");
  EXPECT_EQ(email->frame(), ui::Rect(10, 0, 300, 44));
  ASSERT_TRUE(focused(email));
  // With two fields, Next and Previous both wrap around: Next goes from the address to the
  // password and back to the address, and Previous from the address lands on the password.
  screen->goToNextTextField();
  EXPECT_TRUE(focused(password));
  screen->goToNextTextField();
  EXPECT_TRUE(focused(email));
  screen->gotToPreviousTextField();
  EXPECT_TRUE(focused(password));
  screen->hideKeyboard();
  EXPECT_FALSE(focused(email) || focused(password));
  screen->gotToPreviousTextField();
  EXPECT_FALSE(focused(email) || focused(password)) << "nothing moves without a focus";
}

TEST_F(LoginScreensTest, TheTimeoutReportShowsItsAlertAndItsOkSetsTheCanceledFlag) {
  auto screen = std::make_shared<ORVLoginWithEmailTableViewController>();
  push(screen);
  // The report arrives on a second thread and the alert appears only when the main loop runs,
  // which is why it is awaited and not read directly.
  std::thread([screen] { screen->authenticationExpired(); }).join();
  ASSERT_TRUE(alertShows("Timeout|Connection error to Orvane Hub. Please try again.|Ok"));
  // Pressing the button is what sets the flag here, in contrast to an alert that code dismisses,
  // which leaves the flag as it was.
  ASSERT_TRUE(ui::testing::pressAlertButton(*ui::testing::topAlert(), "Ok"));
  EXPECT_TRUE(ORVHubAuthController::sharedInstance()->canceled());
}

TEST_F(LoginScreensTest, TheResetShowsTheAlertOfEveryOutcome) {
  // An empty address: the alert, nothing sent.
  auto screen = std::make_shared<ORVLoginWithEmailTableViewController>();
  push(screen);
  // The address has the keyboard after loading. Moving it away first makes the focus check below
  // prove that the alert brought it back.
  screen->passwordTextField()->becomeFirstResponder();
  ASSERT_TRUE(ui::testing::tap(*screen->forgotPasswordButton()));
  ui::testing::pump();
  EXPECT_EQ(alertText(), "Please enter your email address to reset your password.||Ok");
  EXPECT_TRUE(focused(screen->emailTextField()));
  EXPECT_FALSE(screen->requestRunning());
  closeAlerts();

  struct Case {
    bool success;
    std::int64_t code;
    std::string alert;
    const char* view;
  };
  // Code 7 has no text of its own here and falls to the general text with the support address.
  // Only the connection error has both a title and a message; the other texts are titles, hence
  // the two bars before "Ok".
  const Case cases[] = {
      {true, 0,
       "To reset your password, please follow the steps in the email we just sent you.||Ok",
       "/me/signup/emaillogin/forgotpassword/successful"},
      {false, -5, "Connection error|" + kConnection + "|Ok",
       "/me/signup/emaillogin/forgotpassword/error"},
      {false, 16, "Orvane Hub Database connection error.||Ok",
       "/me/signup/emaillogin/forgotpassword/error"},
      {false, 12, "User not found. Please verify your email address and try again.||Ok",
       "/me/signup/emaillogin/forgotpassword/error"},
      {false, 19,
       "An error occurred while sending email. Please check the email address you entered.||Ok",
       "/me/signup/emaillogin/forgotpassword/error"},
      {false, 7,
       std::string("An error occurred during password retrieval. Please contact ") + kSupport +
           "||Ok",
       "/me/signup/emaillogin/forgotpassword/error"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    ORVHubResponse response;
    response.setSuccess(c.success);
    // A successful response is left without a code, so the 0 in the first row is only a filler for
    // the table.
    if (!c.success) response.setErrorCode(c.code);
    screen->handleForgotPasswordResponse(response);
    ui::testing::pump();
    EXPECT_EQ(alertText(), c.alert);
    // One screen handles all the rows and its views pile up, so the newest is the one that belongs
    // to this row.
    EXPECT_EQ(pageViews().back(), c.view);
    closeAlerts();
  }
}

TEST_F(LoginScreensTest, TheResetOfAMalformedAddressIsSentOnTheWorker) {
  // The path ends in the device's language, so the table asks the same function that names it; a
  // fixed language would fail on a machine set to another. "hold" keeps the reply back until
  // release(), which gives the test a steady moment to look at the overlay.
  startPeer(R"([{"call": "POST user/profile/forgotpassword/)" +
            ORVDeviceInformationSingleton::getSupportedLanguageString() + R"(", "hold": true,
                 "expect": {"body": {"email": "not an address"}},
                 "envelope": {"success": false, "errorCode": 12, "errorMessage": "no user"}}])");
  auto screen = std::make_shared<ORVLoginWithEmailTableViewController>();
  push(screen);
  // The login refuses a malformed address itself, while the reset stops only at an empty one and
  // leaves the judgement to the Hub, which answers with code 12 here.
  screen->emailTextField()->setText("not an address");
  ASSERT_TRUE(ui::testing::tap(*screen->forgotPasswordButton()));
  // Only the real reset reaches the Hub; the placeholder answers at once.
  ASSERT_TRUE(ui::testing::pumpUntil(
      [&] { return peer_->requests().size() == 1 || !screen->requestRunning(); }));
  if (peer_->requests().empty()) {
    ui::testing::pump();
    closeAlerts();
    GTEST_SKIP() << "the reset request is not built on this branch";
  }
  // The request has arrived and its reply is held, so the overlay cannot disappear between the
  // wait and this check.
  EXPECT_FALSE(window_->isUserInteractionEnabled()) << "the overlay holds the touches";
  peer_->release();
  ASSERT_TRUE(alertShows("User not found. Please verify your email address and try again.||Ok"));
  EXPECT_TRUE(window_->isUserInteractionEnabled());
}

// --- The e-mail sign-up ------------------------------------------------------------------

TEST_F(LoginScreensTest, SignUpChecksTheInputInOrderAndSendsNothingOnAnError) {
  struct Case {
    const char* name;
    const char* email;
    const char* password;
    const char* alert;  // null: accepted
    const char* focus;
  };
  // A named string because the table keeps only its c_str() pointer, which must stay valid as long
  // as the rows are used.
  const std::string twenty(20, 'p');
  // The rows sit on both sides of each limit. "Anas" has 4 characters and is refused, "Ana S" has
  // 5 with its space and passes; a password of 7 is refused, while 8 and 20 pass. Rows with
  // several faults expect only the alert of the first: name, then address, then password.
  const Case cases[] = {
      {"", "", "", "Please enter a user name to proceed.", "name"},
      {"Anas", "ana@example.org", "secret-pass",
       "Please enter a user name with a minimum length of 5 characters.", ""},
      {"Ana S", "", "", "Please enter an email address to proceed.", "email"},
      {"Ana S", "ana.example.org", "", "Please enter a valid email address to proceed.", ""},
      {"Ana S", "ana@example.org", "", "Please enter your password to proceed.", "password"},
      {"Ana S", "ana@example.org", "1234567",
       "Please enter a password with a minimum length of 8 characters.", ""},
      {"Ana S", "ana@example.org", "12345678", nullptr, ""},
      {"Ana S", "ana@example.org", twenty.c_str(), nullptr, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " / " + c.email + " / " + c.password);
    auto screen = std::make_shared<ORVSignUpTableViewController>();
    push(screen);
    screen->userNameTextField()->setText(c.name);
    screen->emailTextField()->setText(c.email);
    screen->passwordTextField()->setText(c.password);
    ASSERT_TRUE(ui::testing::tapBarItem(*screen->navigationItem()->rightBarButtonItem()));
    if (c.alert) {
      ui::testing::pump();
      EXPECT_EQ(alertText(), std::string(c.alert) + "||Ok");
      EXPECT_EQ(ui::testing::visibleAlerts().size(), 1u);
      EXPECT_FALSE(screen->signUpActivityView()) << "nothing was sent";
      const std::string focus = c.focus;
      if (focus == "name") {
        EXPECT_TRUE(focused(screen->userNameTextField()));
      }
      if (focus == "email") {
        EXPECT_TRUE(focused(screen->emailTextField()));
      }
      if (focus == "password") {
        EXPECT_TRUE(focused(screen->passwordTextField()));
      }
    } else {
      // Checked right after the tap and before any pump, while the outcome cannot have come
      // through the main loop yet.
      EXPECT_TRUE(screen->signUpActivityView()) << "the sign-up started";
      // The worker must be done before the next row replaces the screen, or its alert could turn
      // up in that row's checks.
      ASSERT_TRUE(ui::testing::pumpUntil([&] { return !screen->requestRunning(); }));
      ui::testing::pump();
      // How the attempt ends depends on the authentication controller built in, so the test only
      // rules out the input alerts, which all begin with "Please enter". No alert at all, read as
      // "-", passes too.
      const std::string shown = alertText();
      EXPECT_EQ(shown.find("Please enter"), std::string::npos) << shown;
    }
    closeAlerts();
  }
}

TEST_F(LoginScreensTest, ThePasswordFieldTakesAtMostTwentyCharacters) {
  auto screen = std::make_shared<ORVSignUpTableViewController>();
  push(screen);
  auto password = screen->passwordTextField();
  EXPECT_EQ(password->tag(), ORVSignUpTableViewController::kPasswordFieldTag);
  // 22 characters are typed. The 19 letters and the "b" make 20, and the "c" and "d" that follow
  // are both refused.
  ASSERT_TRUE(ui::testing::typeText(*password, std::string(19, 'a') + "bcd"));
  EXPECT_EQ(password->text(), std::string(19, 'a') + "b") << "the 21st character is refused";

  // Pastes: one that would make it longer than 20 is refused whole, counted
  // in UTF-16 code units; a replacement that keeps it at 20 is taken.
  struct Case {
    ui::Range range;
    std::string replacement;
    bool accepted;
  };
  // The field holds 20 units, and the result is 20 less the range's length plus the replacement.
  // "xy" over 2 gives 20 and passes, "xyz" over 2 gives 21 and does not. The emoji counts 2: over
  // 3 units it gives 19, over 1 it gives 21. The last row empties the field.
  const Case cases[] = {
      {{20, 0}, "x", false},
      {{0, 2}, "xy", true},
      {{0, 2}, "xyz", false},
      {{0, 3}, "\xF0\x9F\x98\x80", true},   // one character, two code units
      {{0, 1}, "\xF0\x9F\x98\x80", false},  // 21 code units
      {{0, 20}, "", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.replacement);
    // The method is asked directly and only answers yes or no. The text is not edited here, so
    // each row is judged against the same 20 characters.
    EXPECT_EQ(screen->textFieldShouldChangeCharactersInRangeReplacementString(*password, c.range,
                                                                              c.replacement),
              c.accepted);
  }
  // The other fields take any length.
  const std::string longName(40, 'n');
  ASSERT_TRUE(ui::testing::typeText(*screen->userNameTextField(), longName));
  EXPECT_EQ(screen->userNameTextField()->text(), longName);
}

TEST_F(LoginScreensTest, SignUpPrefillsTheActiveUsersNameAndFocusesTheFirstEmptyField) {
  {
    // At this point the active user has no name, so the field starts empty and takes the focus
    // itself.
    auto screen = std::make_shared<ORVSignUpTableViewController>();
    push(screen);
    EXPECT_EQ(screen->userNameTextField()->text(), "");
    EXPECT_TRUE(focused(screen->userNameTextField())) << "without a name the name comes first";
  }
  auto user = ORVHubObjectController::sharedInstance()->activeUser();
  ASSERT_TRUE(user);
  // Set before the next screen is made, because the name is filled in when the screen loads. With
  // the name present, the address is the first empty field.
  user->setName("Ana Sousa");
  auto screen = std::make_shared<ORVSignUpTableViewController>();
  push(screen);
  EXPECT_EQ(screen->title(), "Sign Up");
  EXPECT_EQ(screen->orv_nameForScreenTracking(), "Signup With Email");
  EXPECT_EQ(screen->userNameTextField()->text(), "Ana Sousa");
  EXPECT_TRUE(focused(screen->emailTextField()));
  EXPECT_EQ(screen->tableView()->numberOfSections(), 2);
  EXPECT_EQ(screen->userNameTextField()->placeholder(), "User Name");

  // The keyboard bar: Next goes name, e-mail, password, name; Previous back.
  screen->goToNextTextField();
  EXPECT_TRUE(focused(screen->passwordTextField()));
  screen->goToNextTextField();
  EXPECT_TRUE(focused(screen->userNameTextField()));
  screen->gotToPreviousTextField();
  EXPECT_TRUE(focused(screen->passwordTextField()));
  screen->gotToPreviousTextField();
  EXPECT_TRUE(focused(screen->emailTextField()));
}

TEST_F(LoginScreensTest, SignUpShowsTheAlertOfEveryReportFromAnyThread) {
  struct Case {
    bool success;
    std::int64_t code;
    std::string alert;
  };
  // The connection title is written "Connection Error" here and "Connection error" on the login
  // screens. The texts are compared letter by letter, so a title shared between the screens would
  // break one of the tests.
  const Case cases[] = {
      {false, -5, "Connection Error|" + kConnection + "|Ok"},
      {false, 16, "Orvane Hub Database connection error.||Ok"},
      {false, 19,
       "An error occurred while sending email. Please check the email address you entered.||Ok"},
      {false, 1,
       std::string("An error occurred during email signup. Please contact ") + kSupport + "||Ok"},
  };
  auto screen = std::make_shared<ORVSignUpTableViewController>();
  push(screen);
  EXPECT_EQ(ORVHubAuthController::sharedInstance()->delegate(), screen)
      << "the screen listens from its load";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    ORVHubAuthResult result;
    result.success = c.success;
    result.errorCode = c.code;
    // The screen is called directly, not through the controller, so each outcome can be given
    // without a request. It runs on a second thread because reports may come from a worker.
    std::thread([screen, result] { screen->didAuthenticate(result); }).join();
    ASSERT_TRUE(alertShows(c.alert));
    EXPECT_EQ(pageViews().back(), "/me/signup/email/error");
    closeAlerts();
  }
  // An address that is already taken comes as a separate call, not as an error code of
  // didAuthenticate(). The user may be null; the alert does not need one.
  std::thread([screen] { screen->profileAlreadyAuth(nullptr); }).join();
  ASSERT_TRUE(alertShows("Another user is already using this email!||Ok"));
  closeAlerts();

  ORVHubAuthResult success;
  success.success = true;
  std::thread([screen, success] { screen->didAuthenticate(success); }).join();
  ASSERT_TRUE(ui::testing::pumpUntil([&] { return top() == root_; }));
  const auto views = pageViews();
  ASSERT_GE(views.size(), 2u);
  // Only the last two views are compared, since the error views of the rows above come before
  // them. The names are matched as spelled: "successfull" here, but "successful" for the e-mail
  // login.
  EXPECT_EQ(views[views.size() - 2], "/me/signup/email/successfull");
  EXPECT_EQ(views.back(), "/me/signup/email/back");
  EXPECT_FALSE(ui::testing::topAlert());
}

// --- The login overview ------------------------------------------------------------------

TEST_F(LoginScreensTest, TheOverviewShowsItsRowsAndCountsItsLoads) {
  // The stored count is preset to 4, so one load must give 5 and the tablet's load at the end 6.
  // This shows that it counts up from the stored value, once for each load.
  base::UserDefaults::standard().setInteger(ORVLoginTableViewController::kLoginScreenShowsKey, 4);
  auto screen = std::make_shared<ORVLoginTableViewController>();
  push(screen);
  EXPECT_EQ(base::UserDefaults::standard().integerForKey(
                ORVLoginTableViewController::kLoginScreenShowsKey),
            5);
  EXPECT_EQ(screen->title(), "Login");
  EXPECT_EQ(screen->orv_nameForScreenTracking(), "Signup/Login Overview");
  EXPECT_EQ(ORVHubAuthController::sharedInstance()->delegate(), screen);
  auto table = screen->tableView();
  ASSERT_EQ(table->numberOfSections(), 4);
  // The outer index is the section. The other tests tap by these positions: {0, 0} is Facebook,
  // {1, 0} the sign-up, {2, 0} the login and {3, 0} and {3, 1} the two legal texts, so moving a
  // row means changing them too.
  const std::vector<std::vector<std::string>> rows{{"Sign in with Facebook"},
                                                   {"Sign up with Email"},
                                                   {"Log In"},
                                                   {"Terms and Conditions", "Privacy Policy"}};
  for (int section = 0; section < 4; ++section) {
    ASSERT_EQ(table->numberOfRowsInSection(section), static_cast<int>(rows[section].size()));
    for (int row = 0; row < table->numberOfRowsInSection(section); ++row) {
      // The cell is requested from the screen itself, so rows that are scrolled out of view are
      // checked as well.
      auto cell = screen->tableViewCellForRowAtIndexPath(*table, {section, row});
      EXPECT_EQ(cell->textLabel()->text(), rows[section][row]);
      EXPECT_EQ(cell->accessoryType(), ui::TableViewCellAccessoryType::DisclosureIndicator);
    }
  }
  EXPECT_EQ(screen->emailSignUpDescriptionLabel()->text(), "or");
  EXPECT_EQ(screen->emailSignUpDescriptionLabel()->frame(), ui::Rect(0, 70, 320, 15));
  EXPECT_EQ(screen->loginDescriptionLabel()->text(), "Already have an account?");
  EXPECT_EQ(screen->loginDescriptionLabel()->frame(), ui::Rect(0, 170, 320, 15));
  EXPECT_EQ(pageViews(), std::vector<std::string>{"/me/signup"});
  snapshot("login_overview_phone.png");

  ui::testing::resetForTesting();
  useTablet();
  auto tablet = std::make_shared<ORVLoginTableViewController>();
  push(tablet);
  snapshot("login_overview_tablet.png");
  EXPECT_EQ(base::UserDefaults::standard().integerForKey(
                ORVLoginTableViewController::kLoginScreenShowsKey),
            6);
}

TEST_F(LoginScreensTest, TheOverviewAsksForTheTermsBeforeEitherSignUpButNotBeforeTheLogin) {
  auto screen = std::make_shared<ORVLoginTableViewController>();
  push(screen);
  auto table = screen->tableView();

  // "Log In": the e-mail login, no alert.
  ASSERT_TRUE(ui::testing::selectRow(*table, {2, 0}));
  ui::testing::pump();
  EXPECT_FALSE(ui::testing::topAlert());
  EXPECT_TRUE(std::dynamic_pointer_cast<ORVLoginWithEmailTableViewController>(top()));
  ASSERT_TRUE(ui::testing::tapBackButton(*nav_));
  ui::testing::pump();
  EXPECT_EQ(top(), screen);

  // "No" leaves the screen as it was, the row deselected.
  ASSERT_TRUE(ui::testing::selectRow(*table, {1, 0}));
  EXPECT_EQ(alertText(),
            "Terms and Conditions and Privacy Policy|By signing up as Orvane user you are "
            "accepting our terms and conditions and privacy policy.|No,Yes");
  EXPECT_EQ(ui::testing::topAlert()->tag(), ORVLoginTableViewController::kTermsAlertTag);
  ASSERT_TRUE(ui::testing::pressAlertButton(*ui::testing::topAlert(), "No"));
  ui::testing::pump();
  EXPECT_EQ(top(), screen);
  // A row left selected would stay highlighted after "No"; the test taps this same row again right
  // below.
  EXPECT_FALSE(table->indexPathForSelectedRow());

  // "Yes" for the e-mail way: the sign-up.
  ASSERT_TRUE(ui::testing::selectRow(*table, {1, 0}));
  // Both sign-up ways ask for the terms first, so the screen has to remember the tapped way while
  // the alert is open. "Yes" then follows authMethod().
  EXPECT_EQ(screen->authMethod(), ORVLoginTableViewController::kAuthMethodEmail);
  ASSERT_TRUE(ui::testing::pressAlertButton(*ui::testing::topAlert(), "Yes"));
  ui::testing::pump();
  EXPECT_TRUE(std::dynamic_pointer_cast<ORVSignUpTableViewController>(top()));
  ASSERT_TRUE(ui::testing::tapBackButton(*nav_));
  ui::testing::pump();

  // "Yes" for Facebook on this system (no account store): not available.
  ASSERT_TRUE(ui::testing::selectRow(*table, {0, 0}));
  EXPECT_EQ(screen->authMethod(), ORVLoginTableViewController::kAuthMethodFacebook);
  ASSERT_TRUE(ui::testing::pressAlertButton(*ui::testing::topAlert(), "Yes"));
  ASSERT_TRUE(alertShows("Sign in with Facebook is not available on this system.||Ok"));
  EXPECT_FALSE(table->indexPathForSelectedRow());
  EXPECT_EQ(top(), screen);
}

TEST_F(LoginScreensTest, TheTermsRowsOpenTheHelpScreensOrNothingWithoutAFactory) {
  auto screen = std::make_shared<ORVLoginTableViewController>();
  push(screen);
  // The terms rows need an installed factory. Without one, tapping must leave the stack as it is.
  ASSERT_TRUE(ui::testing::selectRow(*screen->tableView(), {3, 0}));
  ui::testing::pump();
  EXPECT_EQ(top(), screen) << "no help screen without a factory";

  auto help = std::make_shared<TestHelpScreens>();
  ORVHelpScreenFactory::install(help);
  ASSERT_TRUE(ui::testing::selectRow(*screen->tableView(), {3, 0}));
  ui::testing::pump();
  EXPECT_EQ(top()->title(), "Terms and Conditions");
  ASSERT_TRUE(ui::testing::tapBackButton(*nav_));
  ui::testing::pump();
  ASSERT_TRUE(ui::testing::selectRow(*screen->tableView(), {3, 1}));
  ui::testing::pump();
  EXPECT_EQ(top()->title(), "Privacy Policy");
  // Two entries only: the tap made before the factory was installed must not have been kept and
  // passed on later.
  const std::vector<std::string> asked{"TermsAndConditions Terms and Conditions",
                                       "PrivacyPolicy Privacy Policy"};
  EXPECT_EQ(help->asked, asked);
}

TEST_F(LoginScreensTest, FacebookWithTheDeviceAccountRenewsOnceThenShowsTheCodesText) {
  device::TestAccountStore::Setup setup;
  // The single account's token is the one that the peer expects in the body of both requests.
  setup.facebookAccounts = std::vector<device::DeviceAccount>{{"acct-1", "ana", "token-1"}};
  auto store = std::make_shared<device::TestAccountStore>(setup);
  device::AccountStore::install(store);
  // The Hub refuses the account's token twice; the second code has a text.
  startPeer(R"([
    {"call": "POST user/profile/login", "expect": {"body": {"facebookAccessToken": "token-1"}},
     "envelope": {"success": false, "errorCode": 15}},
    {"call": "POST user/profile/login", "expect": {"body": {"facebookAccessToken": "token-1"}},
     "envelope": {"success": false, "errorCode": 12}}
  ])");
  auto screen = std::make_shared<ORVLoginTableViewController>();
  push(screen);
  // The tap and the "Yes" start the whole chain: access to the account store, the Hub login with
  // the account's token, the refusal, the renewal and the second login.
  ASSERT_TRUE(ui::testing::selectRow(*screen->tableView(), {0, 0}));
  ASSERT_TRUE(ui::testing::pressAlertButton(*ui::testing::topAlert(), "Yes"));

  // The first refusal renews the credentials and signs in once more with
  // retried set; the second ends with the code's text.
  ASSERT_TRUE(
      alertShows("User not found. Please verify your email address and try again.||Ok", 20));
  EXPECT_EQ(peer_->requests().size(), 2u);
  EXPECT_TRUE(peer_->failures().empty());
  base::drainGlobalQueues();
  // The two rounds of access and account look-ups are alike, with one "renew" between them. None
  // follows the second round, which shows that a refusal after the retry ends the attempt rather
  // than renewing again.
  const std::vector<std::string> calls{
      "access facebook  email", "accounts facebook", "accounts facebook", "renew acct-1",
      "access facebook  email", "accounts facebook", "accounts facebook"};
  EXPECT_EQ(store->calls(), calls);
  const auto views = pageViews();
  EXPECT_EQ(std::count(views.begin(), views.end(), "/me/signup/facebook/renewToken"), 2);
  EXPECT_EQ(views.back(), "/me/signup/facebook/error");
  EXPECT_TRUE(window_->isUserInteractionEnabled()) << "the overlay is gone";
  EXPECT_FALSE(screen->processingView());
  closeAlerts();

  // Failures after the retry: the code's text, else "Login failed" (the
  // server's code reaches the screen rather than being dropped).
  struct Case {
    std::int64_t code;
    std::string alert;
  };
  // Code 15 has no text of its own on this screen and gets the general "Login failed", whereas the
  // e-mail login asks the user to check address and password for the same code.
  const Case cases[] = {
      {-5, kConnection + "||Ok"},
      {12, "User not found. Please verify your email address and try again.||Ok"},
      {15, std::string("Login failed|An error occurred during login. Please contact ") + kSupport +
               "|Ok"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    ORVHubAuthResult result;
    result.errorCode = c.code;
    // Marks the result as coming from the second try. The unretried code 15 above led to a
    // renewal; with this set, the same code must end in an alert.
    result.retried = true;
    std::thread([screen, result] { screen->didAuthenticate(result); }).join();
    ASSERT_TRUE(alertShows(c.alert));
    EXPECT_EQ(pageViews().back(), "/me/signup/facebook/error");
    EXPECT_TRUE(window_->isUserInteractionEnabled()) << "the overlay is gone";
    EXPECT_FALSE(screen->processingView());
    closeAlerts();
  }

  // Success: "userDidLogin" once, back to the root.
  Counter logins("userDidLogin");
  ORVHubAuthResult success;
  success.success = true;
  std::thread([screen, success] { screen->didAuthenticate(success); }).join();
  ASSERT_TRUE(ui::testing::pumpUntil([&] { return top() == root_; }));
  EXPECT_EQ(logins.count(), 1);
  EXPECT_TRUE(has(pageViews(), "/me/signup/facebook/successfull"));
}

TEST_F(LoginScreensTest, FacebookAccessRefusedShowsTheLockedNoticeOrTheLibraryLogin) {
  struct Case {
    std::int32_t error;
    bool locked;
  };
  // Access is refused in both rows, and only the store's error code decides the way on: the
  // account-not-found error leads to the Facebook library's login, the other one to the locked
  // notice.
  for (const Case c : {Case{7, true}, Case{device::AccountStore::kAccountNotFoundError, false}}) {
    SCOPED_TRACE(c.error);
    device::TestAccountStore::Setup setup;
    setup.granted = false;
    setup.errorCode = c.error;
    device::AccountStore::install(std::make_shared<device::TestAccountStore>(setup));
    auto screen = std::make_shared<ORVLoginTableViewController>();
    push(screen);
    // Views of the previous row are still in the recorder, so this row must be seen to add to
    // them.
    const auto before = pageViews().size();
    // Called directly, which passes over the terms alert that a tap on the row would open first.
    screen->toggleFacebookAuthentication(false);
    if (c.locked) {
      ASSERT_TRUE(ui::testing::pumpUntil(
          [&] { return std::dynamic_pointer_cast<ORVLockedViewController>(top()) != nullptr; }));
      auto locked = std::dynamic_pointer_cast<ORVLockedViewController>(top());
      EXPECT_EQ(locked->primaryText(), "This app does not have access to your Facebook account.");
      EXPECT_EQ(locked->secondaryText(), "You can enable access in the Facebook settings.");
    } else {
      // The Facebook library's login: on this system it ends unfinished, and
      // the screen says that the login failed.
      ASSERT_TRUE(alertShows(std::string("Login failed|An error occurred during login. Please "
                                         "contact ") +
                             kSupport + "|Ok"));
      const auto views = pageViews();
      ASSERT_GT(views.size(), before);
      EXPECT_TRUE(has(views, "/me/signup/facebook"));
      closeAlerts();
      EXPECT_EQ(top(), screen);
    }
    // The library's login that did not complete: cancelled or failed.
    screen->FBauthenticateFailed(ORVHubAuthResult{false, {}, true, 0, false});
    EXPECT_EQ(pageViews().back(), "/me/signup/facebook/cancel");
    EXPECT_FALSE(ui::testing::topAlert());
    screen->FBauthenticateFailed(ORVHubAuthResult{});
    EXPECT_EQ(pageViews().back(), "/me/signup/facebook/error");
    EXPECT_EQ(alertText(), std::string("Login failed|An error occurred during login. Please "
                                       "contact ") +
                               kSupport + "|Ok");
    closeAlerts();
  }
}

TEST_F(LoginScreensTest, TheOverviewsOverlayHoldsEveryTouchUntilHidden) {
  auto screen = std::make_shared<ORVLoginTableViewController>();
  push(screen);
  // The overlay is requested from a second thread and appears once the main loop runs, so it has
  // to be awaited.
  std::thread([screen] { screen->showProgressBar(); }).join();
  ASSERT_TRUE(ui::testing::pumpUntil([&] { return screen->processingView() != nullptr; }));
  // Held separately because the screen drops its own pointer when it hides the overlay. Through
  // this one the test can still see that the view was also taken out of the table.
  auto overlay = screen->processingView();
  EXPECT_EQ(overlay->frame().width, 180);
  EXPECT_EQ(overlay->frame().height, 130);
  EXPECT_EQ(overlay->superview(), screen->tableView().get());
  EXPECT_TRUE(ui::testing::findViewWithText(*overlay, "Please wait..."));
  EXPECT_FALSE(window_->isUserInteractionEnabled());
  // The window accepts no touches while the overlay is up, so the simulated tap itself reports
  // that it had no effect.
  EXPECT_FALSE(ui::testing::selectRow(*screen->tableView(), {2, 0}));
  ui::testing::pump();
  EXPECT_EQ(top(), screen) << "a tap does nothing while the overlay is up";
  // Called on the main thread, where hiding takes effect before the call returns, so the checks
  // follow without a pump.
  screen->hideProgressBar();
  EXPECT_TRUE(window_->isUserInteractionEnabled());
  EXPECT_FALSE(screen->processingView());
  EXPECT_FALSE(overlay->superview());
}

// --- Against the Hub ---------------------------------------------------------------------

TEST_F(LoginScreensTest, AnEmailLoginAgainstTheHubPostsUserDidLoginOnceAndReturnsToTheRoot) {
  // The test compares the password sent with its digest, and the placeholder's digest is empty.
  if (!realAuthController()) GTEST_SKIP() << "the authentication controller is a placeholder";
  startPeer(R"([{"call": "POST user/profile/login",
                 "expect": {"body": {"email": "ana@example.org"}},
                 "envelope": {"success": true, "whoami": 4711}}])");
  Counter logins("userDidLogin");
  auto screen = std::make_shared<ORVLoginWithEmailTableViewController>();
  push(screen);
  ASSERT_TRUE(ui::testing::typeText(*screen->emailTextField(), "ana@example.org"));
  ASSERT_TRUE(ui::testing::typeText(*screen->passwordTextField(), "secret-pass"));
  ASSERT_TRUE(ui::testing::tapBarItem(*screen->navigationItem()->rightBarButtonItem()));
  ASSERT_TRUE(ui::testing::pumpUntil([&] { return top() == root_; }, 20));
  EXPECT_EQ(logins.count(), 1);
  // Other requests may follow a successful login, so only the lower bound is fixed and the first
  // request is the one examined.
  ASSERT_GE(peer_->requests().size(), 1u);
  const auto body = peer_->requestJson(0);
  // The password must travel as its digest and not as typed. If the member is missing, value()
  // gives an empty string and the comparison fails.
  EXPECT_EQ(body.value("password", ""), ORVHubAuthController::sha1OfPassword("secret-pass"));
  EXPECT_TRUE(window_->isUserInteractionEnabled());
  EXPECT_FALSE(ui::testing::topAlert());
}

TEST_F(LoginScreensTest, ASignUpWaitingForTheHubKeepsTheMainLoopRunning) {
  if (!realAuthController()) GTEST_SKIP() << "the authentication controller is a placeholder";
  startPeer(R"([{"call": "POST user/profile", "hold": true,
                 "envelope": {"success": false, "errorCode": 19}}])");
  auto screen = std::make_shared<ORVSignUpTableViewController>();
  push(screen);
  screen->userNameTextField()->setText("Ana Sousa");
  screen->emailTextField()->setText("ana@example.org");
  screen->passwordTextField()->setText("secret-pass");
  ASSERT_TRUE(ui::testing::tapBarItem(*screen->navigationItem()->rightBarButtonItem()));
  // Waits until the request has reached the peer. From here on the worker is waiting for the held
  // reply, which is the state the following checks are about.
  ASSERT_TRUE(ui::testing::pumpUntil([&] { return peer_->requests().size() == 1; }, 10));
  bool fired = false;
  // A timer on the main loop can only fire if that loop is not blocked by the waiting sign-up. It
  // comes due after 0.05 seconds, well within the 5 allowed.
  base::RunLoop::main().performAfter("test", 0.05, [&] { fired = true; });
  ASSERT_TRUE(ui::testing::pumpUntil([&] { return fired; }, 5)) << "the main loop runs";
  EXPECT_TRUE(screen->requestRunning());
  EXPECT_FALSE(window_->isUserInteractionEnabled()) << "the overlay holds the touches";
  EXPECT_FALSE(ui::testing::topAlert());
  peer_->release();
  ASSERT_TRUE(alertShows(
      "An error occurred while sending email. Please check the email address you entered.||Ok",
      20));
  // The alert may appear before the request counts as ended, so the end is awaited before the
  // window and the stack are checked.
  ASSERT_TRUE(ui::testing::pumpUntil([&] { return !screen->requestRunning(); }));
  ui::testing::pump();
  EXPECT_TRUE(window_->isUserInteractionEnabled());
  EXPECT_EQ(top(), screen);
}

// --- Snapshots and the tool --------------------------------------------------------------

TEST_F(LoginScreensTest, SnapshotsOfTheSignUpWithAnInputAlert) {
  for (const bool tablet : {false, true}) {
    SCOPED_TRACE(tablet ? "tablet" : "phone");
    ui::testing::resetForTesting();
    if (tablet) useTablet();
    auto screen = std::make_shared<ORVSignUpTableViewController>();
    push(screen);
    ASSERT_TRUE(ui::testing::typeText(*screen->userNameTextField(), "Ana Sousa"));
    ASSERT_TRUE(ui::testing::typeText(*screen->emailTextField(), "ana@example.org"));
    // With a valid name and address, the five characters of "short" reach the last check, the
    // minimum length of 8, so the pictures show filled fields behind the alert.
    ASSERT_TRUE(ui::testing::typeText(*screen->passwordTextField(), "short"));
    ASSERT_TRUE(ui::testing::tapBarItem(*screen->navigationItem()->rightBarButtonItem()));
    ui::testing::pump();
    EXPECT_EQ(alertText(), "Please enter a password with a minimum length of 8 characters.||Ok");
    snapshot(tablet ? "signup_input_alert_tablet.png" : "signup_input_alert_phone.png");
    closeAlerts();
  }
}

TEST_F(LoginScreensTest, OrvaneScreenWritesTheThreeScreens) {
  for (const std::string name : {"login", "emaillogin", "signup"}) {
    SCOPED_TRACE(name);
    const std::string png = temp_.file(name + ".png");
    // The tool runs as a program of its own and gets a separate storage directory for each screen,
    // so one run cannot start from what another has stored.
    const auto run = orvtest::runProgram(
        "orvane-screen",
        {name, "--storage", temp_.file("tool-storage-" + name), "--idiom", "tablet", "-o", png},
        temp_.file(name + ".txt"), orvtest::Captured::OutputAndErrors);
    ASSERT_EQ(run.exitStatus, 0) << run.output;
    EXPECT_NE(run.output.find("written " + png), std::string::npos) << run.output;
    // The overview and the e-mail login share the title "Login"; only the sign-up has a different
    // one. The name printed before the colon tells the first two apart.
    const std::string title = name == "signup" ? "Sign Up" : "Login";
    EXPECT_NE(run.output.find(name + ": " + title), std::string::npos) << run.output;
  }
}

}  // namespace
