// The own profile's account flows: the log-out with its warnings (the
// unsynced-data alert's "No" only skips the sync, the deletion warning's
// "No" cancels), the e-mail verification's resend and its failures, the
// verification poll (every 60 s on the virtual clock, never twice, ended by
// the verified state or by its screen going), and the log-in entry.
#include <atomic>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "OwnProfileScreensFixture.h"
#include "accounts/ORVHubAuthController.h"
#include "accounts/own/ORVChangePasswordTableViewController.h"
#include "accounts/own/ORVEditUserProfileTableViewController.h"
#include "accounts/own/ORVOwnUserProfileTableViewController.h"
#include "accounts/own/ORVPredefinedImagePickerViewController.h"
#include "accounts/screens/ORVLoginTableViewController.h"
#include "accounts/screens/ORVSignUpTableViewController.h"
#include "guide/ORVGuideServices.h"
#include "hub/HubPeer.h"
#include "hub/ORVHubObjectController.h"
#include "hub/ORVHubSyncPolicyController.h"
#include "hub/ORVHubUser.h"
#include "hub/sync/ORVHubChangeSetRecords.h"
#include "hub/sync/ORVHubController.h"
#include "hub/sync/ORVHubFacadeNeighbours.h"
#include "platform/base/Clock.h"
#include "platform/base/Database.h"
#include "platform/base/Log.h"
#include "platform/base/Mutex.h"
#include "platform/base/NotificationCenter.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/UITesting.h"
#include "shell/ui/ORVUIActivityIndicatorView.h"

namespace {

using ownprofiletest::OwnScreensTest;
using Own = ORVOwnUserProfileTableViewController;

// Keeps the lines logged while it lives (any thread).
class FlowLoggedLines {
 public:
  FlowLoggedLines()
      : capture_([this](base::LogLevel, const std::string&, const std::string& line) {
          base::LockGuard lock(mutex_);
          lines_.push_back(line);
        }) {}
  bool has(const std::string& part) const {
    base::LockGuard lock(mutex_);
    for (const auto& line : lines_) {
      if (line.find(part) != std::string::npos) return true;
    }
    return false;
  }

 private:
  mutable base::Mutex mutex_;
  std::vector<std::string> lines_ ORV_GUARDED_BY(mutex_);
  base::LogCapture capture_;
};

class OwnProfileFlowsTest : public OwnScreensTest {
 protected:
  // The device user logged in by e-mail (Hub id 500, "Ana"), with the
  // address verified or not.
  std::shared_ptr<ORVHubUser> logInByEmail(bool verified) {
    auto user = logInMainUser();
    setLogin(2, verified ? 1 : 2);
    return user;
  }
  static std::shared_ptr<ui::AlertView> waitForAlert(const std::string& title) {
    std::shared_ptr<ui::AlertView> found;
    waitFor([&] {
      found = ui::testing::topAlert();
      return found && found->title() == title;
    });
    return found && found->title() == title ? found : nullptr;
  }
  static bool windowsTakeTouches() {
    for (ui::Window* window : ui::Application::sharedApplication().windows()) {
      if (!window->isUserInteractionEnabled()) return false;
    }
    return true;
  }
  static std::int64_t requestsTo(const hubtest::HubPeer& peer, const std::string& path) {
    std::int64_t count = 0;
    for (const auto& request : peer.requests()) {
      if (request.path.find(path) != std::string::npos) ++count;
    }
    return count;
  }
};

// From the logout row: the confirmation sheet, the unsynced-data alert
// (only with unsynced changes; "Yes" syncs first, "No" skips the sync), the
// deletion warning ("No" cancels), then the log-out leaves the anonymous
// profile without a logout row.
TEST_F(OwnProfileFlowsTest, LogOutPaths) {
  struct Case {
    const char* what;
    bool unsynced;
    const char* sheet;           // "Log out" or "Cancel"
    const char* unsyncedAnswer;  // at the unsynced-data alert
    const char* warningAnswer;   // at the deletion warning
    bool synced;
    bool loggedOut;
  };
  const Case cases[] = {
      {"sheet cancelled", false, "Cancel", nullptr, nullptr, false, false},
      {"nothing unsynced, warning No", false, "Log out", nullptr, "No", false, false},
      {"nothing unsynced, logged out", false, "Log out", nullptr, "Yes", false, true},
      {"unsynced, No skips the sync", true, "Log out", "No", "Yes", false, true},
      {"unsynced, Yes syncs first", true, "Log out", "Yes", "Yes", true, true},
      {"unsynced, synced, warning No", true, "Log out", "Yes", "No", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    logInByEmail(true);
    ORVHubSyncPolicyController::sharedInstance()->setHasChangedData(c.unsynced);
    auto profile = showOwnProfile(false);
    ASSERT_EQ(rowsBySection(*profile).back(), 1);
    FlowLoggedLines logged;

    ASSERT_TRUE(tapRow(*profile, Own::kLogoutSection, 0));
    auto sheet = ui::testing::topActionSheet();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->title(), "Do you really want to log out?");
    EXPECT_EQ(sheet->tag(), Own::kLogoutSheetTag);
    ASSERT_TRUE(ui::testing::pressActionSheetButton(*sheet, c.sheet));
    ui::testing::pump();
    if (c.unsyncedAnswer) {
      auto alert = waitForAlert("Unsynced Data Found");
      ASSERT_TRUE(alert);
      ASSERT_TRUE(ui::testing::pressAlertButton(*alert, c.unsyncedAnswer));
      ui::testing::pump();
    }
    if (c.warningAnswer) {
      auto alert = waitForAlert("Attention!");
      ASSERT_TRUE(alert) << "the deletion warning follows";
      EXPECT_TRUE(windowsTakeTouches()) << "the sync's overlay is gone";
      ASSERT_TRUE(ui::testing::pressAlertButton(*alert, c.warningAnswer));
      ui::testing::pump();
    } else {
      EXPECT_FALSE(ui::testing::topAlert());
    }
    EXPECT_EQ(logged.has("no sync controller"), c.synced);
    if (c.loggedOut) {
      ASSERT_TRUE(sentPageView("/me/logout/successful"));
      const auto user = ORVHubObjectController::sharedInstance()->activeUser();
      ASSERT_TRUE(user);
      EXPECT_EQ(user->lastLogin(), 0);
      EXPECT_EQ(profile->hubUser(), user);
      EXPECT_EQ(rowsBySection(*profile).back(), 0) << "no logout row";
      EXPECT_EQ(profile->outlets().userNameLabel->text(), "Your Name");
      EXPECT_EQ(profile->signupAndLoginLabel()->text(), "Sign up and share your ratings");
      EXPECT_FALSE(profile->logoutActivityView() &&
                   profile->logoutActivityView()->view()->superview())
          << "the overlay is removed";
    } else {
      EXPECT_TRUE(sentPageView("/me/logout/cancel"));
      EXPECT_EQ(ORVHubObjectController::sharedInstance()->activeUser()->lastLogin(), 2);
      EXPECT_EQ(rowsBySection(*profile).back(), 1);
    }
    EXPECT_FALSE(profile->tableView()->indexPathForSelectedRow());
    window_.reset();
    nav_.reset();
    ui::testing::pump();
  }
}

// "Email address not yet verified" offers the resend: "No" sends nothing;
// "Yes" sends the request while the overlay holds the touches; the Hub's
// refusal shows the fixed text with the support address, a lost connection
// the connection text; a success shows nothing.
TEST_F(OwnProfileFlowsTest, TheVerificationResendShowsOnlyFailures) {
  startPeer(R"([
    {"call": "POST user/profile/reverifyemail",
     "envelope": {"success": false, "errorCode": 19, "errorMessage": "no mail"}},
    {"call": "POST user/profile/reverifyemail", "envelope": {"success": true}, "drop": 3},
    {"call": "POST user/profile/reverifyemail", "envelope": {"success": true}}
  ])");
  setSyncAllowed(false);  // no poll meanwhile
  logInByEmail(false);
  auto profile = showOwnProfile(false);
  ASSERT_EQ(profile->signupAndLoginLabel()->text(), "Email address not yet verified");

  struct Step {
    const char* answer;
    std::string shown;  // the error alert's message, or nothing
  };
  const Step steps[] = {
      {"No", ""},
      {"Yes", std::string("An error occurred while sending verification email. Please contact ") +
                  userscreens::kSupportAddress},
      {"Yes", "Could not connect to Orvane Hub. Please check your Internet connection."},
      {"Yes", ""},
  };
  std::size_t sent = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE(std::string(step.answer) + " " + step.shown);
    ASSERT_TRUE(ui::testing::tap(*profile->signupAndLoginLabel()));
    auto alert = waitForAlert("Verify your email address");
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message(),
              "To verify your email address, please click on the verification link in the email "
              "we sent you after signup. \n\nResend verification email?");
    if (sent == 1) snapshot("ownprofile-resend-alert.png");
    ASSERT_TRUE(ui::testing::pressAlertButton(*alert, step.answer));
    if (std::string(step.answer) == "Yes") ++sent;
    ASSERT_TRUE(waitFor([&] { return peer_->requests().size() == sent; }));
    if (!step.shown.empty()) {
      std::shared_ptr<ui::AlertView> error;
      ASSERT_TRUE(waitFor([&] {
        error = ui::testing::topAlert();
        return error && error->message() == step.shown;
      })) << (error ? error->message() : "no alert");
      EXPECT_EQ(error->title(), "");
      ASSERT_TRUE(ui::testing::pressAlertButton(*error, "Ok"));
    } else {
      // The answer (if any) has come, the overlay is gone, and nothing else
      // shows.
      EXPECT_TRUE(waitFor([&] { return windowsTakeTouches(); }));
      ui::testing::pump();
      EXPECT_FALSE(ui::testing::topAlert());
    }
    ui::testing::pump();
    EXPECT_EQ(profile->signupAndLoginLabel()->text(), "Email address not yet verified");
  }
  const auto views = pageViews();
  EXPECT_TRUE(has(views, "/me/verificationemail"));
  EXPECT_TRUE(has(views, "/me/verificationemail/cancel"));
  EXPECT_TRUE(has(views, "/me/verificationemail/resend"));
  EXPECT_TRUE(peer_->failures().empty()) << ::testing::PrintToString(peer_->failures());
}

// The poll starts with the first "profileChange" or end of a sync of an
// unverified address while syncing is allowed, asks the Hub every 60 s of the virtual clock
// however many notifications arrive, ends once the verified state came, and
// ends with its screen.
TEST_F(OwnProfileFlowsTest, ThePollRunsOnceEveryMinuteUntilVerified) {
  base::VirtualClock clock;
  base::ScopedClockOverride virtualTime(clock);
  const auto profileRow = [](int authenticated, int updated) {
    return R"({"call": "GET user/profile/en", "envelope": {"success": true, "whoami": 500,
               "return": {"id": 500, "name": "Ana", "email": "ana@example.org",
                          "authenticated": )" +
           std::to_string(authenticated) + R"(, "updated": )" + std::to_string(updated) + "}}}";
  };
  startPeer("[" + profileRow(2, 100) + "," + profileRow(2, 100) + "," + profileRow(1, 200) + "," +
            profileRow(2, 300) + "]");
  logInByEmail(false);
  setSyncAllowed(false);
  auto profile = showOwnProfile(false);
  base::NotificationCenter::defaultCenter().post("profileChange");
  ui::testing::pump();
  EXPECT_FALSE(profile->profileLoopRunning()) << "not without the right to sync";

  // The end of a sync with syncing allowed starts it (a log-in posts its
  // "profileChange" while syncing is not yet allowed); later notifications
  // start no second poll.
  setSyncAllowed(true);
  base::NotificationCenter::defaultCenter().post("syncFinished");
  ASSERT_TRUE(waitFor([&] { return profile->profileLoopRunning(); }));
  for (int i = 0; i < 3; ++i) base::NotificationCenter::defaultCenter().post("profileChange");
  ASSERT_TRUE(waitFor([&] { return requestsTo(*peer_, "user/profile/en") == 1; }));
  snapshot("ownprofile-poll-unverified.png");
  const auto pollAfter = [&](double seconds, std::int64_t expected) {
    advance(clock, seconds);
    waitFor([&] { return requestsTo(*peer_, "user/profile/en") >= expected; });
    if (auto facade = ORVHubObjectController::sharedInstance()) facade->waitForWorkerForTesting();
    for (int i = 0; i < 5; ++i) ui::testing::pump();
    EXPECT_EQ(requestsTo(*peer_, "user/profile/en"), expected) << "after " << seconds << " s";
  };
  pollAfter(59, 1);
  pollAfter(1, 2);
  for (int i = 0; i < 3; ++i) base::NotificationCenter::defaultCenter().post("profileChange");
  pollAfter(60, 3);
  // The third answer brings the verified state.
  ASSERT_TRUE(
      waitFor([&] { return profile->signupAndLoginLabel()->text() == "Logged in with Email"; }));
  snapshot("ownprofile-poll-verified.png");
  pollAfter(60, 3);
  pollAfter(120, 3);

  // A second screen polls again for a new unverified address; when the
  // screen goes, its poll ends.
  setLogin(2, 2);
  auto second = showOwnProfile(false);
  base::NotificationCenter::defaultCenter().post("profileChange");
  ASSERT_TRUE(waitFor([&] { return requestsTo(*peer_, "user/profile/en") == 4; }));
  std::weak_ptr<Own> gone = second;
  profile.reset();
  second.reset();
  window_.reset();
  nav_.reset();
  ui::testing::pump();
  ASSERT_TRUE(waitFor([&] { return gone.expired(); }));
  pollAfter(180, 4);
  EXPECT_TRUE(peer_->failures().empty()) << ::testing::PrintToString(peer_->failures());
  EXPECT_EQ(peer_->rowsLeft(), 0u);
}

// "Sign up and share your ratings" leads to the log-in overview; without
// the right to sync the online prompt asks first ("Cancel" stays).
TEST_F(OwnProfileFlowsTest, TheLoginEntryLeadsToTheLoginOverview) {
  setSyncAllowed(false);
  auto profile = showOwnProfile(false);
  ASSERT_EQ(profile->signupAndLoginLabel()->text(), "Sign up and share your ratings");
  for (const char* answer : {"Cancel", "Go online"}) {
    SCOPED_TRACE(answer);
    ASSERT_TRUE(ui::testing::tap(*profile->signupAndLoginLabel()));
    ui::testing::pump();
    auto sheet = ui::testing::topActionSheet();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->tag(), Own::kLoginPromptTag);
    EXPECT_EQ(sheet->title(), "This feature needs Internet access.");
    ASSERT_TRUE(ui::testing::pressActionSheetButton(*sheet, answer));
    ui::testing::pump();
  }
  EXPECT_TRUE(std::dynamic_pointer_cast<ORVLoginTableViewController>(top()));
  nav_->popViewControllerAnimated(false);
  ui::testing::pump();
  setSyncAllowed(true);
  ASSERT_TRUE(ui::testing::tap(*profile->signupAndLoginLabel()));
  ui::testing::pump();
  EXPECT_FALSE(ui::testing::topActionSheet());
  EXPECT_TRUE(std::dynamic_pointer_cast<ORVLoginTableViewController>(top()));
}

}  // namespace

// --- The whole flow against the Hub on Porto -------------------------------------------------

namespace {

class OwnProfileHubFlowTest : public OwnProfileFlowsTest {
 protected:
  void TearDown() override {
    if (sync_) {
      sync_->stop();
      ORVHubController::setSharedInstance(nullptr);
      sync_.reset();
    }
    OwnProfileFlowsTest::TearDown();
  }
  // The sync thread as the program starts it.
  void startSync() {
    sync_ = std::make_shared<ORVHubController>(std::make_shared<ORVHubChangeSetRecords>(),
                                               std::make_shared<ORVHubFacadeNeighbours>());
    ORVHubController::setSharedInstance(sync_);
    sync_->initBackgroundTask(true);
    ORVHubSyncPolicyController::sharedInstance()->setNetStatus(
        ORVHubSyncPolicyController::kNetWifi);
  }
  void step(const std::string& idiom, int number, const std::string& what) {
    snapshot("ownprofile-flow-" + idiom + "-" + std::to_string(number) + "-" + what + ".png");
  }
  std::string peerReport() const {
    std::string text;
    for (const auto& failure : peer_->failures()) text += failure + "\n";
    for (const auto& request : peer_->requests())
      text += request.method + " " + request.path + "\n";
    return text;
  }
  void runFlow(bool tablet);

  std::shared_ptr<ORVHubController> sync_;
};

void OwnProfileHubFlowTest::runFlow(bool tablet) {
  const std::string idiom = tablet ? "tablet" : "phone";
  base::VirtualClock clock;
  base::ScopedClockOverride virtualTime(clock);
  std::ifstream file(hubtest::hubReplyTablePath("ownprofile-flow.json"));
  std::stringstream table;
  table << file.rdbuf();
  startPeer(table.str());
  if (tablet) useTablet();
  // As in the program: the sync thread runs, and no sync is allowed while
  // an authentication runs.
  startSync();
  // The screens may sync once the traveller is online; the sign-up and the
  // sync after it happen before (their order is the Hub's table's).
  auto online = std::make_shared<std::atomic<bool>>(false);
  ORVGuideServices services;
  services.syncAllowed = [online] {
    return online->load() &&
           !ORVHubSyncPolicyController::sharedInstance()->authenticationProcessIsRunning();
  };
  ORVGuideServices::install(std::move(services));

  // 1. The anonymous own profile.
  auto profile = showOwnProfile(tablet);
  ASSERT_EQ(profile->signupAndLoginLabel()->text(), "Sign up and share your ratings");
  EXPECT_EQ(rowsBySection(*profile).back(), 0);
  if (tablet) {
    EXPECT_EQ(rowText(*profile, Own::kSettingsSection, 0), "Settings & More");
    ASSERT_TRUE(profile->navigationItem()->rightBarButtonItem());
    EXPECT_EQ(profile->navigationItem()->rightBarButtonItem()->systemItem(),
              ui::BarButtonSystemItem::Done);
  }
  step(idiom, 1, "anonymous");

  // 2. Sign-up through the log-in screens (offline the online prompt asks
  // first).
  ASSERT_TRUE(ui::testing::tap(*profile->signupAndLoginLabel()));
  ui::testing::pump();
  auto prompt = ui::testing::topActionSheet();
  ASSERT_TRUE(prompt);
  ASSERT_TRUE(ui::testing::pressActionSheetButton(*prompt, "Go online"));
  ui::testing::pump();
  auto login = std::dynamic_pointer_cast<ORVLoginTableViewController>(top());
  ASSERT_TRUE(login);
  ASSERT_TRUE(ui::testing::selectRow(*login->tableView(), {1, 0}));
  ASSERT_TRUE(ui::testing::pressAlertButton(*ui::testing::topAlert(), "Yes"));
  ui::testing::pump();
  auto signUp = std::dynamic_pointer_cast<ORVSignUpTableViewController>(top());
  ASSERT_TRUE(signUp);
  ASSERT_TRUE(ui::testing::typeText(*signUp->userNameTextField(), "Marta Silva"));
  ASSERT_TRUE(ui::testing::typeText(*signUp->emailTextField(), "marta@example.org"));
  ASSERT_TRUE(ui::testing::typeText(*signUp->passwordTextField(), "ribeira2026"));
  step(idiom, 2, "sign-up");
  ASSERT_TRUE(ui::testing::tapBarItem(*signUp->navigationItem()->rightBarButtonItem()));
  ASSERT_TRUE(waitFor([&] { return top() == profile; })) << peerReport();
  ASSERT_TRUE(waitFor([&] {
    return profile->signupAndLoginLabel()->text() == "Email address not yet verified";
  })) << peerReport();
  ASSERT_TRUE(waitFor([&] { return requestsTo(*peer_, "promoThirdParty") == 1; })) << peerReport();
  ASSERT_TRUE(waitFor([&] { return sync_ && !sync_->syncIsRunning(); }));
  for (int i = 0; i < 5; ++i) ui::testing::pump();
  EXPECT_FALSE(profile->profileLoopRunning());
  // Online, the next sync (the thread's periodic one, asked at once here)
  // ends with the address unverified: the poll starts.
  online->store(true);
  sync_->manualAsyncWithHubImmediate();
  ASSERT_TRUE(waitFor([&] { return profile->profileLoopRunning(); })) << peerReport();
  EXPECT_EQ(rowsBySection(*profile).back(), 1) << "the logout row";
  step(idiom, 3, "unverified");

  // The sync thread's periodic checks stay out of the minutes the poll
  // waits on the virtual clock.
  sync_->stop();
  ORVHubController::setSharedInstance(nullptr);
  sync_.reset();

  // 3. The resend alert; "Yes" sends the request.
  ASSERT_TRUE(ui::testing::tap(*profile->signupAndLoginLabel()));
  auto alert = waitForAlert("Verify your email address");
  ASSERT_TRUE(alert);
  step(idiom, 4, "resend-alert");
  ASSERT_TRUE(ui::testing::pressAlertButton(*alert, "Yes"));
  ASSERT_TRUE(waitFor([&] { return requestsTo(*peer_, "reverifyemail") == 1; })) << peerReport();
  ASSERT_TRUE(waitFor([&] { return windowsTakeTouches(); }));
  EXPECT_FALSE(ui::testing::topAlert());

  // 4. Polls every 60 s until the Hub reports the address verified.
  const auto polls = requestsTo(*peer_, "user/profile/en");
  advance(clock, 60);
  ASSERT_TRUE(waitFor([&] { return requestsTo(*peer_, "user/profile/en") == polls + 1; }))
      << peerReport();
  advance(clock, 60);
  ASSERT_TRUE(waitFor([&] { return requestsTo(*peer_, "user/profile/en") == polls + 2; }))
      << peerReport();
  ASSERT_TRUE(waitFor([&] {
    return profile->signupAndLoginLabel()->text() == "Logged in with Email";
  })) << peerReport();
  step(idiom, 5, "verified");
  advance(clock, 60);
  if (auto facade = ORVHubObjectController::sharedInstance()) facade->waitForWorkerForTesting();
  EXPECT_EQ(requestsTo(*peer_, "user/profile/en"), polls + 2) << "the poll ended";

  startSync();

  // 6. The editor: avatar 5 from the avatars' grid, an about text, Save,
  // which asks for a push (the table checks the profile it sends).
  const auto editButton = tablet ? profile->navigationItem()->leftBarButtonItem()
                                 : profile->navigationItem()->rightBarButtonItem();
  ASSERT_TRUE(editButton);
  ASSERT_TRUE(ui::testing::tapBarItem(*editButton));
  ui::testing::pump();
  auto editor = std::dynamic_pointer_cast<ORVEditUserProfileTableViewController>(top());
  ASSERT_TRUE(editor);
  ASSERT_TRUE(ui::testing::tapWithGesture(*editor->outlets().userAvatarImageView, 1, 1));
  auto avatarSheet = ui::testing::topActionSheet();
  ASSERT_TRUE(avatarSheet);
  ASSERT_TRUE(ui::testing::pressActionSheetButton(*avatarSheet, "Choose Avatar"));
  ui::testing::pump();
  auto picker = std::dynamic_pointer_cast<ORVPredefinedImagePickerViewController>(top());
  ASSERT_TRUE(picker);
  // Avatar 5: the right button of the fifth row.
  auto avatar5 = ui::testing::findViewWithTag(*picker->view(), 10);
  ASSERT_TRUE(avatar5);
  ASSERT_TRUE(ui::testing::tap(*avatar5));
  ASSERT_TRUE(waitFor([&] { return top() == editor; }));
  EXPECT_EQ(editor->selectedAvatarIdx(), 5);
  ASSERT_TRUE(ui::testing::typeText(*editor->outlets().aboutTextView, "Walks Porto."));
  step(idiom, 6, "editor-avatar-5");
  ASSERT_TRUE(ui::testing::tapBarItem(*editor->navigationItem()->rightBarButtonItem()));
  ASSERT_TRUE(waitFor([&] { return top() == profile; }));
  EXPECT_EQ(ORVHubObjectController::sharedInstance()->activeUser()->standardPicture(), 5);
  advance(clock, 2);
  ASSERT_TRUE(waitFor([&] { return requestsTo(*peer_, "promoThirdParty") == 3; })) << peerReport();
  ASSERT_TRUE(waitFor([&] { return !sync_->syncIsRunning(); }));
  step(idiom, 7, "saved");

  // 7. A password change from the editor.
  ASSERT_TRUE(ui::testing::tapBarItem(*editButton));
  ui::testing::pump();
  editor = std::dynamic_pointer_cast<ORVEditUserProfileTableViewController>(top());
  ASSERT_TRUE(editor);
  ASSERT_TRUE(ui::testing::selectRow(*editor->tableView(),
                                     {ORVEditUserProfileTableViewController::kPasswordSection, 0}));
  ui::testing::pump();
  auto password = std::dynamic_pointer_cast<ORVChangePasswordTableViewController>(top());
  ASSERT_TRUE(password);
  ASSERT_TRUE(ui::testing::typeText(*password->oldPasswordTextField(), "ribeira2026"));
  ASSERT_TRUE(ui::testing::typeText(*password->futurePasswordTextField(), "douro2027"));
  const auto changeAt = peer_->requests().size();
  ASSERT_TRUE(ui::testing::tapBarItem(*password->navigationItem()->rightBarButtonItem()));
  auto changed = waitForAlert("Your password has been changed successfully.");
  ASSERT_TRUE(changed) << peerReport();
  step(idiom, 8, "password-changed");
  const auto change = peer_->requestJson(changeAt);
  EXPECT_EQ(change.value("password", ""), ORVHubAuthController::sha1OfPassword("douro2027"));
  EXPECT_EQ(change.value("oldPassword", ""), ORVHubAuthController::sha1OfPassword("ribeira2026"));
  ASSERT_TRUE(ui::testing::pressAlertButton(*changed, "Ok"));
  ASSERT_TRUE(waitFor([&] { return top() == editor; }));
  nav_->popToViewControllerAnimated(profile.get(), false);
  ui::testing::pump();
  ASSERT_EQ(top(), profile);

  // 8. Log-out with unsynced data: the sync, the deletion warning, the store
  // made anew.
  ORVHubSyncPolicyController::sharedInstance()->setHasChangedData(true);
  ASSERT_TRUE(tapRow(*profile, Own::kLogoutSection, 0));
  auto sheet = ui::testing::topActionSheet();
  ASSERT_TRUE(sheet);
  ASSERT_TRUE(ui::testing::pressActionSheetButton(*sheet, "Log out"));
  ui::testing::pump();
  alert = waitForAlert("Unsynced Data Found");
  ASSERT_TRUE(alert);
  step(idiom, 9, "unsynced-data");
  ASSERT_TRUE(ui::testing::pressAlertButton(*alert, "Yes"));
  alert = waitForAlert("Attention!");
  ASSERT_TRUE(alert) << peerReport();
  // The push that Save asked for sent the edited profile.
  nlohmann::json pushed = nlohmann::json::object();
  for (std::size_t i = 0; i < peer_->requests().size(); ++i) {
    const auto body = peer_->requestJson(i);
    if (body.is_object() && body.contains("standardPicture") && body.contains("about")) {
      pushed = body;
    }
  }
  EXPECT_EQ(pushed.value("standardPicture", -1), 5) << pushed.dump() << peerReport();
  EXPECT_EQ(pushed.value("about", ""), "Walks Porto.") << pushed.dump();
  EXPECT_EQ(pushed.value("name", ""), "Marta Silva") << pushed.dump();
  step(idiom, 10, "deletion-warning");
  ASSERT_TRUE(ui::testing::pressAlertButton(*alert, "Yes"));
  ASSERT_TRUE(sentPageView("/me/logout/successful")) << peerReport();
  // 9. The anonymous profile again, without a logout row.
  EXPECT_EQ(profile->signupAndLoginLabel()->text(), "Sign up and share your ratings");
  EXPECT_EQ(rowsBySection(*profile).back(), 0);
  EXPECT_EQ(ORVHubObjectController::sharedInstance()->activeUser()->lastLogin(), 0);
  EXPECT_EQ(openHubDatabase()->queryInt64("select count(*) from User where email is not null"),
            std::optional<std::int64_t>(0))
      << "the store is made anew";
  step(idiom, 11, "anonymous-again");
  EXPECT_TRUE(peer_->failures().empty()) << peerReport();
  EXPECT_EQ(peer_->rowsLeft(), 0u) << peerReport();
}

TEST_F(OwnProfileHubFlowTest, OnAPhone) {
  runFlow(false);
}

TEST_F(OwnProfileHubFlowTest, OnATablet) {
  runFlow(true);
}

}  // namespace
