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
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/base/Database.h"
#include "platform/base/Files.h"
#include "platform/gfx/Image.h"
#include "support/DesktopProgram.h"
#include "support/HubPeerProgram.h"
#include "support/ProgramRun.h"
#include "support/TempDir.h"
#include "support/XvfbServer.h"

namespace {

const std::string kLoginSource = ORV_SOURCE_DIR;
const std::string kLoginExtract = orvtest::portoExtract();

// What the traveller types; the table expects the SHA-1 digest of the
// password, never the password itself.
constexpr const char* kUserName = "Marta Silva";
constexpr const char* kEmail = "marta@example.org";
constexpr const char* kPassword = "ribeira2026";
constexpr std::int64_t kHubId = 7001;

// Where the traveller taps, in window pixels of the tablet at one pixel a
// point: the saved places open in a popover below the map's bookmark
// button, and every later screen is pushed inside that popover.
struct LoginTablet {
  int savedX = 390, savedY = 41;      // the map's saved-places button
  int popoverX = 232, popoverY = 72;  // the popover's content
  int popoverW = 316, popoverH = 928;
  int bannerX = 390, bannerY = 937;      // the sign-up banner at the popover's foot
  int facebookX = 390, facebookY = 151;  // "Sign in with Facebook"
  int emailX = 390, emailY = 230;        // "Sign up with Email"
  int termsYesX = 451, termsYesY = 585;  // the terms alert's "Yes"
  int alertOkX = 384, alertOkY = 561;    // the one-button alert's "Ok"
  int nameX = 390, nameY = 171;          // the user-name field
  int addressX = 390, addressY = 235;    // the e-mail field
  int passwordX = 390, passwordY = 279;  // the password field
  int joinX = 524, joinY = 92;           // "Join"
};
const LoginTablet kTablet;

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

class LoginDesktopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!base::files::exists(kLoginExtract)) {
      GTEST_SKIP() << "no OpenStreetMap extract at " << kLoginExtract;
    }
    auto server = orvtest::XvfbServer::start(1400, 1400);
    ASSERT_TRUE(server) << "the test needs a virtual X server: " << server.error();
    server_ = std::move(*server);
    storage_ = dir_.file("storage");
    ASSERT_TRUE(base::files::createDirectories(storage_ + "/Documents"));
  }

  orvtest::ToolRun hubTool(const std::vector<std::string>& words, const std::string& logName) {
    std::vector<std::string> arguments{"--storage", storage_, "--resources",
                                       orvtest::packageResources()};
    arguments.insert(arguments.end(), words.begin(), words.end());
    return orvtest::runProgram("orvane-hub", arguments, dir_.file(logName),
                               orvtest::Captured::OutputAndErrors);
  }

  gfx::Image steady(orvtest::DesktopProgram& program, const std::string& name) {
    const gfx::Image shot = program.captureWhenSteady(30, 0.5, 3);
    EXPECT_FALSE(shot.isNull()) << "the picture did not settle: " << name;
    if (!shot.isNull()) orvtest::saveScreenshot(shot, "login/" + name);
    return shot;
  }

  orvtest::TempDir dir_;
  std::unique_ptr<orvtest::XvfbServer> server_;
  std::string storage_;
};

TEST_F(LoginDesktopTest, OnATabletTheSavedPlacesBannerSignsUpByEmail) {
  ASSERT_EQ(orvtest::importAndInstallPorto(storage_, dir_.path()), "");
  ASSERT_EQ(orvtest::answerUsageQuestionBeforehand(storage_), "");
  auto peer = orvtest::HubPeerProgram::start(loginTable());
  ASSERT_TRUE(peer) << peer.error();
  const std::vector<std::string> arguments{
      "--storage", storage_, "--resources",    orvtest::packageResources(),
      "--network", "wifi",   "--hub-url",      (*peer)->url(),
      "--idiom",   "tablet", "--window-scale", "1"};
  std::string problem;
  auto program = orvtest::DesktopProgram::start(*server_, "orvane", arguments,
                                                dir_.file("orvane.log"), &problem);
  ASSERT_TRUE(program) << problem;
  ASSERT_TRUE(program->waitForWindow("Orvane", 60)) << program->log();
  const LoginTablet& at = kTablet;
  // The account's first sync, at start.
  ASSERT_TRUE(orvtest::pollUntil(30, [&] { return (*peer)->answered() >= kStartRows; }))
      << (*peer)->output() << program->log();
  steady(*program, "1-porto");

  // The saved places show the sign-up banner; it opens the login overview.
  EXPECT_TRUE(orvtest::clickAndWaitForChange(*program, at.savedX, at.savedY))
      << "the saved places did not open";
  const gfx::Image savedPlaces = steady(*program, "2-saved-places");
  program->click(at.bannerX, at.bannerY);
  const gfx::Image overview = steady(*program, "3-login-overview");
  ASSERT_FALSE(savedPlaces.isNull() || overview.isNull());
  EXPECT_GT(orvtest::changedPixels(savedPlaces, overview, at.popoverX, at.popoverY, at.popoverW,
                                   at.popoverH),
            5000)
      << "the banner opened nothing";

  // The social network's sign-in: after the terms, the alert that this
  // system has none; its "Ok" leaves the overview as it was, nothing sent.
  program->click(at.facebookX, at.facebookY);
  steady(*program, "4-facebook-terms");
  program->click(at.termsYesX, at.termsYesY);
  const gfx::Image notAvailable = steady(*program, "5-facebook-not-available");
  program->click(at.alertOkX, at.alertOkY);
  const gfx::Image afterFacebook = steady(*program, "6-facebook-closed");
  ASSERT_FALSE(notAvailable.isNull() || afterFacebook.isNull());
  EXPECT_GT(
      orvtest::changedPixels(overview, notAvailable, 0, 0, overview.width(), overview.height()),
      2000)
      << "no alert showed";
  EXPECT_LT(orvtest::changedPixels(overview, afterFacebook, at.popoverX, at.popoverY, at.popoverW,
                                   at.popoverH),
            50)
      << "the overview did not come back as it was (a row still selected?)";
  EXPECT_EQ((*peer)->answered(), kStartRows) << (*peer)->output();

  // The e-mail sign-up: the terms, then the form.
  program->click(at.emailX, at.emailY);
  steady(*program, "7-email-terms");
  program->click(at.termsYesX, at.termsYesY);
  steady(*program, "8-sign-up");
  program->click(at.nameX, at.nameY);
  program->typeText(kUserName);
  program->click(at.addressX, at.addressY);
  program->typeText(kEmail);
  program->click(at.passwordX, at.passwordY);
  program->typeText(kPassword);
  steady(*program, "9-sign-up-typed");
  program->click(at.joinX, at.joinY);
  EXPECT_TRUE((*peer)->waitUntilAllAnswered(60))
      << (*peer)->answered() << " of " << (*peer)->rowCount() << " rows answered:\n"
      << (*peer)->output() << program->log();
  // Back in the saved places, which look as before but for the banner: an
  // account exists, if not yet verified, so it no longer asks to sign up.
  EXPECT_TRUE(orvtest::pollUntil(
      20,
      [&] {
        return orvtest::hubValue(storage_, "select authenticated from User where self=1") ==
               std::optional<std::int64_t>(2);
      }))
      << (*peer)->output() << program->log();
  const gfx::Image back = steady(*program, "10-saved-places-signed-up");
  ASSERT_FALSE(back.isNull());
  const int changed =
      orvtest::changedPixels(savedPlaces, back, at.popoverX, at.popoverY, at.popoverW, at.popoverH);
  EXPECT_GT(changed, 50) << "the banner still asks to sign up";
  EXPECT_LT(changed, 40000) << "the sign-up did not lead back to the saved places";

  program->close();
  EXPECT_EQ(program->waitForExit(60), 0) << program->log();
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
