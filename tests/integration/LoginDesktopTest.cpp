// Signing up as a traveller meets it on a desktop tablet: Porto imported and
// installed on a fresh storage (as `make run` does), then `orvane` in its
// window under a virtual X server against the scripted Hub. The bookmark
// button opens the saved places, whose sign-up banner opens the login
// overview. "Sign in with Facebook" and the terms alert's "Yes" say that it
// is not available on this system. "Sign up with Email", "Yes", a typed user
// name, address and password and "Join" sign up: the table checks the
// profile push with the name, the sign-up's body (with the digest of the
// typed password, never the password), the account check, the profile
// synchronisation and the sync that follows; the program comes back to the
// saved places. Closed, the store holds the account: `orvane-hub user`
// shows its Hub id, the store its address, not yet verified.
// Screenshots in build/test-output/desktop/login/.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/base/Database.h"
#include "platform/base/Files.h"
#include "support/BuildPaths.h"
#include "support/DesktopControl.h"
#include "support/DesktopFixture.h"
#include "support/DesktopProgram.h"
#include "support/DesktopStorage.h"
#include "support/HubPeerProgram.h"
#include "support/ProgramRun.h"

namespace {

const std::string kLoginSource = ORV_SOURCE_DIR;
const std::string kLoginExtract = orvtest::portoExtract();

// What the traveller types; the table expects the SHA-1 digest of the
// password, never the password itself.
constexpr const char* kUserName = "Marta Silva";
constexpr const char* kEmail = "marta@example.org";
constexpr const char* kPassword = "ribeira2026";
constexpr std::int64_t kHubId = 7001;

// The rows of the table that the sync at start answers.
constexpr std::size_t kStartRows = 15;

std::string loginTable() {
  return kLoginSource + "/tests/data/hub/login-desktop.json";
}

// One text the Hub store of `storage` answers; nothing when it cannot be
// read or the value is null.
std::optional<std::string> hubText(const std::string& storage, const std::string& sql) {
  base::Database db;
  if (!db.open(storage + "/Documents/hub.sqlite", base::OpenMode::ReadOnly)) return std::nullopt;
  auto rows = db.query(sql);
  if (!rows.next() || rows.isNull(0)) return std::nullopt;
  return rows.getText(0);
}

class LoginDesktopTest : public orvtest::DesktopFixture {
 protected:
  LoginDesktopTest() : DesktopFixture("login") {}

  void SetUp() override {
    if (!base::files::exists(kLoginExtract)) {
      GTEST_SKIP() << "no OpenStreetMap extract at " << kLoginExtract;
    }
    DesktopFixture::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(orvtest::importAndInstallPorto(storage_, dir_.path()), "");
    ASSERT_EQ(orvtest::answerUsageQuestionBeforehand(storage_), "");
  }

  orvtest::ToolRun hubTool(const std::vector<std::string>& words, const std::string& logName) {
    std::vector<std::string> arguments{"--storage", storage_, "--resources", resources_};
    arguments.insert(arguments.end(), words.begin(), words.end());
    return orvtest::runProgram("orvane-hub", arguments, dir_.file(logName),
                               orvtest::Captured::OutputAndErrors);
  }
};

TEST_F(LoginDesktopTest, OnATabletTheSavedPlacesBannerSignsUpByEmail) {
  auto peer = orvtest::HubPeerProgram::start(loginTable());
  ASSERT_TRUE(peer) << peer.error();
  network_ = "wifi";
  auto program = startProgram(
      "orvane.log", {"--hub-url", (*peer)->url(), "--idiom", "tablet", "--window-scale", "1"});
  ASSERT_TRUE(program);
  auto& control = program->control();
  // The account's first sync, at start.
  ASSERT_TRUE(orvtest::pollUntil(60, [&] { return (*peer)->answered() >= kStartRows; }))
      << (*peer)->output() << program->log();
  screenshot(*program, "1-porto");

  // The saved places show the sign-up banner; it opens the login overview.
  ASSERT_TRUE(control.tapWhenShown("map.bookmarks")) << control.error();
  const bool banner = control.waitForView("savedPlaces.signUpBanner");
  screenshot(*program, "2-saved-places");
  ASSERT_TRUE(banner) << "the saved places ask for no sign-up: " << control.error();
  ASSERT_TRUE(control.tap("savedPlaces.signUpBanner")) << control.error();
  ASSERT_TRUE(control.waitForView("loginOverview.email")) << control.error();
  screenshot(*program, "3-login-overview");

  // The social network's sign-in: after the terms, the alert that this
  // system has none; its "Ok" leaves the overview as it was, nothing sent.
  ASSERT_TRUE(control.tap("loginOverview.facebook")) << control.error();
  screenshot(*program, "4-facebook-terms");
  ASSERT_TRUE(control.tapTitled("alert.button.", "Yes")) << control.error();
  EXPECT_TRUE(control.waitForText("Sign in with Facebook is not available on this system."))
      << control.error();
  screenshot(*program, "5-facebook-not-available");
  ASSERT_TRUE(control.tapTitled("alert.button.", "Ok")) << control.error();
  EXPECT_FALSE(control.frame("alert.button.0")) << "the alert stayed";
  EXPECT_TRUE(control.frame("loginOverview.facebook")) << "the overview went";
  screenshot(*program, "6-facebook-closed");
  EXPECT_EQ((*peer)->answered(), kStartRows) << (*peer)->output();

  // The e-mail sign-up: the terms, then the form.
  ASSERT_TRUE(control.tap("loginOverview.email")) << control.error();
  screenshot(*program, "7-email-terms");
  ASSERT_TRUE(control.tapTitled("alert.button.", "Yes")) << control.error();
  ASSERT_TRUE(control.waitForView("signUp.userName")) << control.error();
  ASSERT_TRUE(control.type("signUp.userName", kUserName)) << control.error();
  ASSERT_TRUE(control.type("signUp.email", kEmail)) << control.error();
  ASSERT_TRUE(control.type("signUp.password", kPassword)) << control.error();
  screenshot(*program, "8-sign-up-typed");
  ASSERT_TRUE(control.tap("signUp.join")) << control.error();
  EXPECT_TRUE((*peer)->waitUntilAllAnswered(60))
      << (*peer)->answered() << " of " << (*peer)->rowCount() << " rows answered:\n"
      << (*peer)->output() << program->log();
  // Back in the saved places, but for the banner: an account exists, if
  // not yet verified, so it no longer asks to sign up.
  EXPECT_TRUE(orvtest::pollUntil(
      20,
      [&] {
        return orvtest::hubValue(storage_, "select authenticated from User where self=1") ==
               std::optional<std::int64_t>(2);
      }))
      << (*peer)->output() << program->log();
  ASSERT_TRUE(control.waitForIdle()) << control.error();
  EXPECT_FALSE(control.frame("signUp.join")) << "the sign-up did not close";
  EXPECT_FALSE(control.frame("savedPlaces.signUpBanner")) << "the banner still asks to sign up";
  screenshot(*program, "9-saved-places-signed-up");

  stopProgram(*program);
  // Every row answered as the table says. The program may sync again
  // afterwards: such later calls find no row and are not the subject here.
  (*peer)->stop();
  EXPECT_EQ((*peer)->answered(), (*peer)->rowCount()) << (*peer)->output();
  for (const std::string& failure : (*peer)->failures()) {
    EXPECT_EQ(failure.find("FAILED: row"), std::string::npos) << (*peer)->output();
  }

  // The store holds the account: its Hub id and name, its address not yet
  // verified.
  const orvtest::ToolRun user = hubTool({"user"}, "user.log");
  ASSERT_EQ(user.exitStatus, 0) << user.output;
  EXPECT_NE(user.output.find("Hub id " + std::to_string(kHubId) + ", name \"" + kUserName + "\""),
            std::string::npos)
      << user.output;
  EXPECT_NE(
      user.output.find(std::string("e-mail \"") + kEmail + "\", authenticated 2, login method 2"),
      std::string::npos)
      << user.output;
  EXPECT_EQ(hubText(storage_, "select email from User where self=1"), kEmail);
  EXPECT_EQ(orvtest::hubValue(storage_, "select authenticated from User where self=1"), 2);
  EXPECT_EQ(orvtest::hubValue(storage_, "select lastLoginMethod from User where self=1"), 2);
}

}  // namespace
