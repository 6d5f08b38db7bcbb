// The password and e-mail changes driven as a user does: the input checks in
// their order (one alert, nothing sent), the request through the
// authentication controller against a Hub peer with the alert and page views
// of every result, the confirmation that closes the screen, and the worker
// that keeps the main loop running while a sync holds the Hub; snapshots of
// both screens with an alert on phone and tablet.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "OwnProfileFixture.h"
#include "accounts/ORVHubAuthController.h"
#include "accounts/own/ORVChangeEmailTableViewController.h"
#include "accounts/own/ORVChangePasswordTableViewController.h"
#include "hub/sync/ORVHubController.h"
#include "platform/base/RunLoop.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/UITesting.h"
#include "shell/ui/ORVUIActivityIndicatorView.h"

namespace {

using ownprofile::LoginKind;

// Only the message part of the alert. The tests write an alert as title|message|button, so one
// with a single text has an empty middle, as in "text||Ok".
const std::string kCredentialConnection =
    "Could not connect to Orvane Hub. Please check your Internet connection.";

// A reply table of one "POST user/profile" answer: success, a Hub error
// code, or (code -5) a dropped connection.
std::string profileReply(std::int64_t code, bool hold = false) {
  // Builds one row as JSON text and wraps it in an array at the end. Code 14 gives an envelope
  // with success false and errorCode 14.
  std::string row = R"({"call": "POST user/profile", )";
  // A held answer waits until the test calls release() on the peer, which leaves time to remove
  // the screen while the request is still open.
  if (hold) row += R"("hold": true, )";
  if (code == 0) {
    row += R"("envelope": {"success": true}})";
  } else if (code == -5) {
    // The envelope says success, so an error alert in this case can come only from the dropped
    // connection and not from a code sent by the Hub.
    row += R"("envelope": {"success": true}, "drop": 3})";
  } else {
    row += R"("envelope": {"success": false, "errorCode": )" + std::to_string(code) + "}}";
  }
  return "[" + row + "]";
}

class CredentialScreensTest : public ownprofile::OwnProfileFixture {
 protected:
  void SetUp() override {
    // The base fixture is set up first, as the login builds on it. Each test here starts logged
    // in, and the e-mail screen shows that account's address.
    OwnProfileFixture::SetUp();
    logInAs(LoginKind::EmailVerified);
  }

  // False when the screen has no right bar item or the tap is not taken. Callers assert it, so a
  // missing Save button fails there and not later as a missing alert.
  static bool save(ui::ViewController& screen) {
    const auto item = screen.navigationItem()->rightBarButtonItem();
    return item && ui::testing::tapBarItem(*item);
  }
  // A null cell gives a null field, so callers need to check only the field.
  static std::shared_ptr<ui::TextField> fieldOf(const std::shared_ptr<ui::TableViewCell>& cell) {
    return cell ? ui::testing::findView<ui::TextField>(*cell) : nullptr;
  }
  // Types into the field as the user does (focus, then keys).
  static void type(const std::shared_ptr<ui::TextField>& field, const std::string& text) {
    // A fatal check leaves only this helper. The calling test is marked as failed but carries on
    // with its next line.
    ASSERT_TRUE(field);
    field->becomeFirstResponder();
    // Cleared first, so the typed text replaces what the field held and is not added to it.
    field->setText("");
    // An empty text still leaves the field focused and empty. The input checks rely on this: the
    // field passed to type() last has the focus when Save is tapped, even if nothing was typed.
    if (!text.empty()) {
      ASSERT_TRUE(ui::testing::typeText(*field, text));
    }
  }
  // The requests of the changes the peer took.
  std::size_t profileRequests() const {
    std::size_t count = 0;
    // Adds 1 for a matching path and 0 otherwise. Counting by path leaves out other calls that
    // reach the same peer, such as those of the sync engine.
    for (const auto& request : peer_->requests()) count += request.path == "/user/profile";
    return count;
  }
  // Waits for the request's outcome on the main run loop: the request ended
  // and its answer, the alert that reads `alert`, on top.
  static ::testing::AssertionResult settled(const std::function<bool()>& running,
                                            const std::string& alert) {
    // The two steps are kept apart so that a failure tells a request that never ended from one
    // that ended with the wrong alert. The predicate is polled, so it must stay callable until
    // this returns.
    if (!waitFor([&] { return !running(); })) {
      return ::testing::AssertionFailure() << "the request still runs";
    }
    return alertShows(alert);
  }
};

// --- Change password -----------------------------------------------------------------------------

TEST_F(CredentialScreensTest, ThePasswordScreenIsSetUpAsTheLayoutSays) {
  for (const auto idiom : ownprofile::kBothIdioms) {
    SCOPED_TRACE(ownprofile::idiomName(idiom));
    useIdiom(idiom);
    auto screen = std::make_shared<ORVChangePasswordTableViewController>();
    push(screen);
    EXPECT_EQ(screen->title(), "Change Password");
    EXPECT_EQ(screen->orv_nameForScreenTracking(), "Change Password");
    EXPECT_EQ(screen->supportedInterfaceOrientations(), ui::kInterfaceOrientationMaskPortrait);
    const auto item = screen->navigationItem()->rightBarButtonItem();
    // Fatal, because the item is dereferenced in the next lines.
    ASSERT_TRUE(item);
    EXPECT_EQ(item->systemItem(), ui::BarButtonSystemItem::Save);
    EXPECT_EQ(item->style(), ui::BarButtonItemStyle::Done);
    auto table = screen->tableView();
    ASSERT_EQ(table->numberOfSections(), 1);
    ASSERT_EQ(table->numberOfRowsInSection(0), 2);
    const char* placeholders[] = {"Old Password", "New Password"};
    for (int row = 0; row < 2; ++row) {
      auto field = fieldOf(table->cellForRowAtIndexPath({0, row}));
      ASSERT_TRUE(field) << row;
      EXPECT_EQ(field->placeholder(), placeholders[row]);
      EXPECT_EQ(field->frame(), ui::Rect(10, 2, 300, 44));
      EXPECT_EQ(field->font().size, 17);
      EXPECT_EQ(field->borderStyle(), ui::TextBorderStyle::None);
      EXPECT_TRUE(field->isSecureTextEntry());
    }
    // The field found in the first row must be the very object the accessor returns, since the
    // other tests type through the accessors and not through the table.
    EXPECT_EQ(fieldOf(table->cellForRowAtIndexPath({0, 0})), screen->oldPasswordTextField());
    // The return key closes the keyboard.
    screen->oldPasswordTextField()->becomeFirstResponder();
    EXPECT_TRUE(screen->textFieldShouldReturn(*screen->oldPasswordTextField()));
    EXPECT_FALSE(focused(screen->oldPasswordTextField()));
    // Rows do not take a selection.
    EXPECT_FALSE(screen->tableViewWillSelectRowAtIndexPath(*table, {0, 1}));
  }
}

TEST_F(CredentialScreensTest, PasswordSaveChecksTheInputInOrderAndSendsNothingOnAnError) {
  // An empty reply table: the peer runs only to show, after all the cases, that no request reached
  // it.
  startPeer("[]");
  struct Case {
    std::string oldPassword;
    std::string newPassword;
    const char* alert;
    const char* focus;  // "old", "new" or "" (where it was: the new field)
  };
  const Case cases[] = {
      {"", "", "Please enter your old password to proceed.", "old"},
      {"", "new-secret", "Please enter your old password to proceed.", "old"},
      {"x", "", "Please enter your new password to proceed.", "new"},
      {"x", "1234567", "Please enter a password with a minimum length of 8 characters.", ""},
      {"x", std::string(21, 'p'), "Please enter a password with a minimum length of 8 characters.",
       ""},
  };
  // Seven characters and twenty-one are refused with the same text. The one-character old password
  // gets past its own check, since the alert is then about the new one.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.oldPassword + " / " + c.newPassword);
    auto screen = std::make_shared<ORVChangePasswordTableViewController>();
    push(screen);
    type(screen->oldPasswordTextField(), c.oldPassword);
    type(screen->futurePasswordTextField(), c.newPassword);
    // Fixes the starting point: the focus is in the new field before Save, so finding it in the
    // old field afterwards means that Save moved it.
    ASSERT_TRUE(focused(screen->futurePasswordTextField()));
    ASSERT_TRUE(save(*screen));
    ui::testing::pump();
    // The list must hold exactly one alert. With both fields empty only the old password is asked
    // for, so the checks stop at the first error.
    EXPECT_EQ(alertTexts(), std::vector<std::string>{std::string(c.alert) + "||Ok"});
    const std::string focus = c.focus;
    EXPECT_EQ(focused(screen->oldPasswordTextField()), focus == "old");
    // The cases "new" and "" look alike here, because the focus was already in the new field when
    // Save was tapped.
    EXPECT_EQ(focused(screen->futurePasswordTextField()), focus != "old");
    EXPECT_FALSE(screen->activityView()) << "nothing was sent";
    EXPECT_EQ(top(), screen);
    // An alert left open would still be listed in the next case, where exactly one is expected.
    closeAlerts();
  }
  EXPECT_TRUE(peer_->requests().empty());
}

TEST_F(CredentialScreensTest, PasswordResultsShowTheirAlertsAndPageViews) {
  struct Case {
    std::int64_t hubCode;  // 0: success; -5: the connection drops
    std::string alert;
    bool closes;
  };
  const Case cases[] = {
      {0, "Your password has been changed successfully.||Ok", true},
      {14, "The old password is incorrect.||Ok", false},
      {-5, "Connection Error|" + kCredentialConnection + "|Ok", false},
      {5, "An error occurred during password change. Please try again.||Ok", false},
      {20, "An error occurred during password change. Please try again.||Ok", false},
      {12, "An error occurred during password change. Please try again.||Ok", false},
  };
  // Codes 5 and 20 have texts of their own on the e-mail screen but fall under the general text
  // here. Only 14 and the dropped connection are told apart.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hubCode);
    // A new peer for each case, so its one row is unused and request 0 is the one this case sends.
    startPeer(profileReply(c.hubCode));
    auto screen = std::make_shared<ORVChangePasswordTableViewController>();
    push(screen);
    type(screen->oldPasswordTextField(), "old-secret");
    // Equal to the old one: nothing compares them.
    type(screen->futurePasswordTextField(), c.hubCode == 12 ? "old-secret" : "new-secret");
    // Page views pile up over the cases. This count marks where the views of the present case
    // begin.
    const auto before = pageViews(1).size();
    ASSERT_TRUE(save(*screen));
    ASSERT_TRUE(settled([&] { return screen->requestRunning(); }, c.alert));
    EXPECT_EQ(alertTexts(), std::vector<std::string>{c.alert});
    // No row left means that the peer really gave the prepared answer, so the alert was not raised
    // without asking the Hub.
    EXPECT_EQ(peer_->rowsLeft(), 0u);
    const auto body = peer_->requestJson(0);
    // Exactly two members, so anything else added to the body fails. The body is printed to show
    // what was sent.
    EXPECT_EQ(body.size(), 2u) << body.dump();
    // Both passwords are sent as the digest made by sha1OfPassword(), not as typed. A missing
    // member reads as an empty string and fails the comparison.
    EXPECT_EQ(body.value("oldPassword", ""), ORVHubAuthController::sha1OfPassword("old-secret"));
    EXPECT_EQ(body.value("password", ""),
              ORVHubAuthController::sha1OfPassword(c.hubCode == 12 ? "old-secret" : "new-secret"));
    EXPECT_TRUE(window_->isUserInteractionEnabled()) << "the overlay let go of the touches";
    std::vector<std::string> expected;
    if (c.closes) {
      // Success records two views, the result and then the way back, because the screen closes
      // itself. An error records one and the screen stays.
      expected = {"/me/edit/changepassword/successful", "/me/edit/changepassword/back"};
      // The closing is awaited before the views are read, since the last expected view belongs to
      // leaving the screen.
      ASSERT_TRUE(waitFor([&] { return top() == root_; }));
      EXPECT_TRUE(ui::testing::topAlert()) << "the confirmation stays over the previous screen";
    } else {
      expected = {"/me/edit/changepassword/error"};
      EXPECT_EQ(top(), screen);
      EXPECT_EQ(screen->oldPasswordTextField()->text(), "old-secret") << "the texts stay";
    }
    const auto views = pageViews(before + expected.size());
    // The exact total is checked before the slice is taken, so an extra view fails as well as a
    // missing one.
    ASSERT_EQ(views.size(), before + expected.size());
    EXPECT_EQ(std::vector<std::string>(views.begin() + before, views.end()), expected);
    closeAlerts();
  }
}

// --- Change e-mail -------------------------------------------------------------------------------

TEST_F(CredentialScreensTest, TheEmailScreenShowsTheCurrentAddressFadedAndDisabled) {
  for (const auto idiom : ownprofile::kBothIdioms) {
    SCOPED_TRACE(ownprofile::idiomName(idiom));
    useIdiom(idiom);
    auto screen = std::make_shared<ORVChangeEmailTableViewController>();
    push(screen);
    EXPECT_EQ(screen->title(), "Change Email");
    EXPECT_EQ(screen->orv_nameForScreenTracking(), "Change Email");
    EXPECT_EQ(screen->supportedInterfaceOrientations(), ui::kInterfaceOrientationMaskPortrait);
    const auto item = screen->navigationItem()->rightBarButtonItem();
    ASSERT_TRUE(item);
    EXPECT_EQ(item->systemItem(), ui::BarButtonSystemItem::Save);
    EXPECT_EQ(item->style(), ui::BarButtonItemStyle::Done);
    auto table = screen->tableView();
    // Section 0 holds only the current address. Section 1 holds the two inputs, the new address
    // above the password.
    ASSERT_EQ(table->numberOfSections(), 2);
    EXPECT_EQ(table->numberOfRowsInSection(0), 1);
    EXPECT_EQ(table->numberOfRowsInSection(1), 2);
    auto current = fieldOf(table->cellForRowAtIndexPath({0, 0}));
    ASSERT_TRUE(current);
    // The text comes from the account that SetUp() logged in, not from anything typed on this
    // screen.
    EXPECT_EQ(current->text(), ownprofile::kUserEmail);
    EXPECT_TRUE(current->placeholder().empty());
    EXPECT_FALSE(current->isEnabled());
    EXPECT_FALSE(current->isUserInteractionEnabled());
    EXPECT_DOUBLE_EQ(current->alpha(), 0.439216);
    EXPECT_EQ(current->frame(), ui::Rect(10, 2, 300, 44));
    auto future = fieldOf(table->cellForRowAtIndexPath({1, 0}));
    auto password = fieldOf(table->cellForRowAtIndexPath({1, 1}));
    // Fatal for both fields at once, because the loop below dereferences each of them.
    ASSERT_TRUE(future && password);
    EXPECT_EQ(future->placeholder(), "New Email Address");
    EXPECT_EQ(password->placeholder(), "Password");
    EXPECT_TRUE(password->isSecureTextEntry());
    for (const auto& field : {future, password}) {
      EXPECT_EQ(field->frame(), ui::Rect(10, 2, 300, 44));
      EXPECT_EQ(field->font().size, 17);
      EXPECT_TRUE(field->isEnabled());
    }
    // Tapping the current address gives it no keyboard.
    EXPECT_FALSE(ui::testing::tap(*current) && focused(current));
    EXPECT_FALSE(screen->tableViewWillSelectRowAtIndexPath(*table, {1, 0}));
  }
}

TEST_F(CredentialScreensTest, EmailSaveChecksTheInputInOrderAndSendsNothingOnAnError) {
  // As for the password screen, the peer has no replies and is there to show that nothing was
  // sent.
  startPeer("[]");
  struct Case {
    const char* email;
    const char* password;
    const char* alert;
    const char* focus;  // "email", "password" or "" (where it was: the password field)
  };
  const Case cases[] = {
      {"", "", "Please specify a new email address to proceed.", "email"},
      {"", "secret", "Please specify a new email address to proceed.", "email"},
      {"ana.example.org", "", "Please enter a valid email address to proceed.", ""},
      {"ana@", "secret", "Please enter a valid email address to proceed.", ""},
      {"new@example.org", "", "Please enter your password to proceed.", "password"},
  };
  // The case "ana.example.org" with no password gets the address alert, so the form of the address
  // is checked before the password is missed. "ana@" shows that an at sign alone is not enough.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.email) + " / " + c.password);
    auto screen = std::make_shared<ORVChangeEmailTableViewController>();
    push(screen);
    type(screen->futureEmailTextField(), c.email);
    // The password field is typed into last, so it has the focus at Save even when its text is
    // empty.
    type(screen->passwordTextField(), c.password);
    ASSERT_TRUE(save(*screen));
    ui::testing::pump();
    EXPECT_EQ(alertTexts(), std::vector<std::string>{std::string(c.alert) + "||Ok"});
    const std::string focus = c.focus;
    EXPECT_EQ(focused(screen->futureEmailTextField()), focus == "email");
    // A malformed address leaves the focus in the password field; only an empty address moves it
    // to the address field. The cases "password" and "" therefore look the same here.
    EXPECT_EQ(focused(screen->passwordTextField()), focus != "email");
    EXPECT_FALSE(screen->activityView()) << "nothing was sent";
    closeAlerts();
  }
  EXPECT_TRUE(peer_->requests().empty());
}

TEST_F(CredentialScreensTest, EmailResultsShowTheirAlertsAndPageViews) {
  struct Case {
    std::int64_t hubCode;  // 0: success; -5: the connection drops
    std::string alert;
    bool closes;
  };
  const std::string general = "An error occurred during email change. Please try again.||Ok";
  const Case cases[] = {
      {0, "Email changed|You changed your email address successfully.|Ok", true},
      {5, "The password was incorrect! Please try again.||Ok", false},
      {20, "Another user is already using this email!||Ok", false},
      {-5, general, false},  // no connection message here
      {14, general, false},
      {12, general, false},
  };
  // The codes mean something else than on the password screen: 5 is the wrong password and 20 a
  // taken address, while 14 gets only the general text.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hubCode);
    // A new peer with one unused row, so the checks on request 0 and on the rows left concern this
    // case alone.
    startPeer(profileReply(c.hubCode));
    auto screen = std::make_shared<ORVChangeEmailTableViewController>();
    push(screen);
    // The current address again (result 5): nothing compares them; a short
    // password is not refused here.
    type(screen->futureEmailTextField(),
         c.hubCode == 5 ? ownprofile::kUserEmail : "new@example.org");
    type(screen->passwordTextField(), "pw");
    const auto before = pageViews(1).size();
    ASSERT_TRUE(save(*screen));
    ASSERT_TRUE(settled([&] { return screen->requestRunning(); }, c.alert));
    EXPECT_EQ(alertTexts(), std::vector<std::string>{c.alert});
    EXPECT_EQ(peer_->rowsLeft(), 0u);
    const auto body = peer_->requestJson(0);
    // The address is sent as typed, in clear text, unlike the password, which is sent as its
    // digest.
    EXPECT_EQ(body.value("email", ""), c.hubCode == 5 ? ownprofile::kUserEmail : "new@example.org");
    EXPECT_EQ(body.value("password", ""), ORVHubAuthController::sha1OfPassword("pw"));
    EXPECT_TRUE(window_->isUserInteractionEnabled()) << "the overlay let go of the touches";
    std::vector<std::string> expected;
    if (c.closes) {
      expected = {"/me/edit/changeemail/successful", "/me/edit/changeemail/back"};
      // Success closes the screen by itself. Waiting for the root screen makes sure that the
      // "back" view has its cause before the views are counted.
      ASSERT_TRUE(waitFor([&] { return top() == root_; }));
      EXPECT_TRUE(ui::testing::topAlert()) << "the confirmation stays over the previous screen";
    } else {
      expected = {"/me/edit/changeemail/error"};
      EXPECT_EQ(top(), screen);
      EXPECT_EQ(screen->passwordTextField()->text(), "pw") << "the texts stay";
    }
    // The total from before plus this case's views: two after a success, one after an error.
    const auto views = pageViews(before + expected.size());
    ASSERT_EQ(views.size(), before + expected.size());
    EXPECT_EQ(std::vector<std::string>(views.begin() + before, views.end()), expected);
    closeAlerts();
  }
}

// --- The worker ----------------------------------------------------------------------------------

TEST_F(CredentialScreensTest, TheMainLoopKeepsRunningWhileASyncHoldsTheHub) {
  // Installed once and used by both rounds. Its lock is the one that the credential request has to
  // wait for.
  auto sync = installSyncEngine();
  for (const bool email : {false, true}) {
    SCOPED_TRACE(email ? "e-mail" : "password");
    startPeer(profileReply(0));
    // Both flags are shared between the two threads, hence atomic: the thread sets "held" once it
    // has the lock, and the test sets "release" to let it go.
    std::atomic<bool> held{false};
    std::atomic<bool> release{false};
    // The lock is held on a thread of its own, because the main thread must stay free to run the
    // loop and the screens.
    std::thread running([&] {
      sync->withSyncLock([&] {
        // Set inside the lock, so a true value means that the sync really holds it.
        held = true;
        while (!release.load()) std::this_thread::yield();
      });
    });
    // Without this wait the request could take the lock before the sync does, and the checks below
    // would then fail or pass by chance.
    ASSERT_TRUE(waitFor([&] { return held.load(); }));

    // Both pointers live outside the branches because "busy" captures them by reference and is
    // called until the end of the round. Only the one in use is set.
    std::shared_ptr<ORVChangePasswordTableViewController> password;
    std::shared_ptr<ORVChangeEmailTableViewController> address;
    std::function<bool()> busy;
    if (email) {
      address = std::make_shared<ORVChangeEmailTableViewController>();
      push(address);
      type(address->futureEmailTextField(), "new@example.org");
      type(address->passwordTextField(), "secret");
      ASSERT_TRUE(save(*address));
      busy = [&] { return address->requestRunning(); };
    } else {
      password = std::make_shared<ORVChangePasswordTableViewController>();
      push(password);
      type(password->oldPasswordTextField(), "old-secret");
      type(password->futurePasswordTextField(), "new-secret");
      ASSERT_TRUE(save(*password));
      busy = [&] { return password->requestRunning(); };
    }
    // The request waits for the sync; the main loop still runs its work and
    // the overlay holds the touches meanwhile.
    EXPECT_TRUE(busy());
    EXPECT_FALSE(window_->isUserInteractionEnabled());
    bool ran = false;
    // A posted task that runs proves that the loop still turns while the request waits for the
    // lock.
    base::RunLoop::main().post([&] { ran = true; });
    EXPECT_TRUE(waitFor([&] { return ran; }));
    // Gives a request that does not wait the time to show up. The condition is not expected to
    // come true, so the result is ignored and the count is checked next.
    base::RunLoop::main().runUntil([&] { return profileRequests() > 0; }, 0.3);
    EXPECT_EQ(profileRequests(), 0u) << "nothing reaches the Hub during the sync";
    EXPECT_TRUE(busy());
    EXPECT_FALSE(ui::testing::topAlert());

    // The flag must be set before the join: the thread spins inside the lock until it sees it, so
    // joining first would wait forever.
    release = true;
    // Joined within the round, as the thread uses flags that live only until the end of this loop
    // body.
    running.join();
    ASSERT_TRUE(settled(busy, email
                                  ? "Email changed|You changed your email address successfully.|Ok"
                                  : "Your password has been changed successfully.||Ok"));
    // (A changed address also lets the sync engine ask for the user's counts.)
    EXPECT_EQ(profileRequests(), 1u);
    EXPECT_TRUE(window_->isUserInteractionEnabled());
    ASSERT_TRUE(waitFor([&] { return top() == root_; }));
    closeAlerts();
  }
}

TEST_F(CredentialScreensTest, AScreenGoneBeforeTheAnswerGivesTheTouchesBack) {
  // The answer is held and carries code 14, which would raise an alert if the screen were still
  // there to receive it.
  startPeer(profileReply(14, true));
  auto screen = std::make_shared<ORVChangePasswordTableViewController>();
  push(screen);
  type(screen->oldPasswordTextField(), "old-secret");
  type(screen->futurePasswordTextField(), "new-secret");
  ASSERT_TRUE(save(*screen));
  // The screen must leave while its request is open, so the test first waits until the peer has
  // taken it.
  ASSERT_TRUE(waitFor([&] { return peer_->requests().size() == 1; }));
  EXPECT_FALSE(window_->isUserInteractionEnabled());
  // The screen leaves by code (say, its popover is closed) while the Hub waits.
  nav_->popViewControllerAnimated(false);
  ui::testing::pump();
  // Once the test gives up its own pointer, an expired weak pointer shows that nothing else keeps
  // the screen alive, not even the running request.
  std::weak_ptr<ORVChangePasswordTableViewController> gone = screen;
  screen.reset();
  // Lets the main loop finish pending work that may still refer to the screen.
  ui::testing::pump();
  EXPECT_TRUE(gone.expired());
  // Released only after the screen is gone, so the answer finds no screen to return to.
  peer_->release();
  // The touches must come back without the screen's help. The wait is needed because the answer
  // arrives some time after the release.
  EXPECT_TRUE(waitFor([&] { return window_->isUserInteractionEnabled(); }));
  ui::testing::pump();
  EXPECT_FALSE(ui::testing::topAlert()) << "no screen is left to explain the answer";
}

// --- Snapshots -----------------------------------------------------------------------------------

TEST_F(CredentialScreensTest, SnapshotsOfBothScreensWithAnAlert) {
  for (const auto idiom : ownprofile::kBothIdioms) {
    SCOPED_TRACE(ownprofile::idiomName(idiom));
    useIdiom(idiom);
    // An error answer is chosen on purpose: after a success the screen would close and the picture
    // would show the previous one behind the alert.
    startPeer(profileReply(14));
    auto password = std::make_shared<ORVChangePasswordTableViewController>();
    push(password);
    type(password->oldPasswordTextField(), "old-secret");
    type(password->futurePasswordTextField(), "new-secret");
    ASSERT_TRUE(save(*password));
    ASSERT_TRUE(
        settled([&] { return password->requestRunning(); }, "The old password is incorrect.||Ok"));
    // The focus is given up before the picture is taken, so that it does not show a field being
    // edited.
    password->futurePasswordTextField()->resignFirstResponder();
    snapshotFor("change_password_alert");
    closeAlerts();

    useIdiom(idiom);
    // The first peer's only row was used by the password request, so the e-mail request needs a
    // peer of its own.
    startPeer(profileReply(20));
    auto address = std::make_shared<ORVChangeEmailTableViewController>();
    push(address);
    type(address->futureEmailTextField(), "taken@example.org");
    type(address->passwordTextField(), "secret");
    ASSERT_TRUE(save(*address));
    // The picture is taken only after the request has ended and its alert is up, so it does not
    // catch the activity overlay.
    ASSERT_TRUE(settled([&] { return address->requestRunning(); },
                        "Another user is already using this email!||Ok"));
    address->passwordTextField()->resignFirstResponder();
    snapshotFor("change_email_alert");
    closeAlerts();
  }
}

}  // namespace
