// The own profile as a traveller meets it on a desktop tablet: Porto
// imported and installed on a fresh storage, then `orvane` in its window
// under a virtual X server against the scripted Hub. The toolbar's user
// button opens the anonymous own profile; its "Sign up and share your
// ratings" leads through the login overview to the e-mail sign-up. The
// address shows "not yet verified" until the poll, a minute later, finds it
// verified: "Logged in with Email". The editor takes a longer name and an
// about text; Save pushes them (the table checks the body). The logout row
// asks, warns that the data on the device goes (nothing is left unsent), and
// leaves the anonymous profile as at first.
// Screenshots in build/test-output/integration/ownprofile/.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/base/Files.h"
#include "platform/gfx/Image.h"
#include "platform/gfx/ImageIO.h"
#include "support/DesktopProgram.h"
#include "support/HubPeerProgram.h"
#include "support/ProgramRun.h"
#include "support/TempDir.h"
#include "support/XvfbServer.h"

namespace {

const std::string kOwnSource = ORV_SOURCE_DIR;
const std::string kOwnExtract = orvtest::portoExtract();

// Where the traveller taps, in window pixels of the tablet at one pixel a
// point: the own profile opens in a popover below the toolbar's user
// button, and every later screen is pushed inside that popover.
struct OwnTablet {
  int userX = 540, userY = 41;  // the toolbar's user button, after the ratings item
  int popoverX = 380, popoverY = 72;
  int popoverW = 316, popoverH = 928;
  int signUpX = 571, signUpY = 194;            // "Sign up and share your ratings"
  int emailX = 538, emailY = 230;              // the overview's "Sign up with Email"
  int termsYesX = 451, termsYesY = 585;        // the terms alert's "Yes"
  int nameX = 538, nameY = 171;                // the sign-up's user-name field
  int addressX = 538, addressY = 235;          // its e-mail field
  int passwordX = 538, passwordY = 279;        // its password field
  int joinX = 672, joinY = 92;                 // "Join"
  int stateX = 475, stateY = 182;              // the login state's icon
  int logoutX = 538, logoutY = 532;            // the logout row
  int editX = 400, editY = 92;                 // "Edit"
  int nameEndX = 666, nameEndY = 245;          // the editor's name field, after the text
  int aboutX = 538, aboutY = 380;              // its about text
  int saveX = 668, saveY = 92;                 // "Save"
  int sheetLogoutX = 538, sheetLogoutY = 95;   // the sheet's "Log out"
  int deletionYesX = 451, deletionYesY = 597;  // the deletion warning's "Yes"
};
const OwnTablet kOwnAt;

// The rows of the table that the sync at start answers, then those of the
// sign-up with the sync after it.
constexpr std::size_t kOwnStartRows = 12;
constexpr std::size_t kOwnSignUpRows = 28;
// The poll's two rows, then the push after Save.
constexpr std::size_t kOwnSavedRows = 37;

template <typename Condition>
bool ownPollUntil(double seconds, Condition condition) {
  const auto start = std::chrono::steady_clock::now();
  while (!condition()) {
    if (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() > seconds)
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

// Pixels of the login hint's yellow disc in the rectangle.
int yellowPixels(const gfx::Image& shot, int x0, int y0, int w, int h) {
  int count = 0;
  for (int y = y0; y < y0 + h && y < shot.height(); ++y) {
    for (int x = x0; x < x0 + w && x < shot.width(); ++x) {
      const gfx::Rgba8 p = shot.pixel(x, y);
      if (p.r > 200 && p.g > 160 && p.b < 80) ++count;
    }
  }
  return count;
}

// Pixels of the check mark's green disc in the rectangle.
int greenPixels(const gfx::Image& shot, int x0, int y0, int w, int h) {
  int count = 0;
  for (int y = y0; y < y0 + h && y < shot.height(); ++y) {
    for (int x = x0; x < x0 + w && x < shot.width(); ++x) {
      const gfx::Rgba8 p = shot.pixel(x, y);
      if (p.g > 150 && p.r > 60 && p.r < 170 && p.b < 90) ++count;
    }
  }
  return count;
}

class OwnProfileDesktopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!base::files::exists(kOwnExtract)) {
      GTEST_SKIP() << "no OpenStreetMap extract at " << kOwnExtract;
    }
    auto server = orvtest::XvfbServer::start(1400, 1400);
    ASSERT_TRUE(server) << "the test needs a virtual X server: " << server.error();
    server_ = std::move(*server);
    storage_ = dir_.file("storage");
    ASSERT_TRUE(base::files::createDirectories(storage_ + "/Documents"));
  }

  gfx::Image steady(orvtest::DesktopProgram& program, const std::string& name) {
    const gfx::Image shot = program.captureWhenSteady(30, 0.5, 3);
    EXPECT_FALSE(shot.isNull()) << "the picture did not settle: " << name;
    if (!shot.isNull()) {
      const std::string folder = orvtest::outputDirectory("integration") + "/ownprofile";
      base::files::createDirectories(folder);
      EXPECT_TRUE(gfx::writePngFile(shot, folder + "/" + name + ".png")) << name;
    }
    return shot;
  }

  orvtest::TempDir dir_;
  std::unique_ptr<orvtest::XvfbServer> server_;
  std::string storage_;
};

TEST_F(OwnProfileDesktopTest, OnATabletSignUpVerificationAndLogOut) {
  ASSERT_EQ(orvtest::importAndInstallPorto(storage_, dir_.path()), "");
  auto peer =
      orvtest::HubPeerProgram::start(kOwnSource + "/tests/data/hub/ownprofile-desktop.json");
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
  const OwnTablet& at = kOwnAt;
  ASSERT_TRUE(ownPollUntil(30, [&] { return (*peer)->answered() >= kOwnStartRows; }))
      << (*peer)->output() << program->log();
  const gfx::Image map = steady(*program, "1-porto");

  // The user button: the anonymous own profile.
  program->click(at.userX, at.userY);
  const gfx::Image profile = steady(*program, "2-own-profile");
  ASSERT_FALSE(map.isNull() || profile.isNull());
  EXPECT_GT(
      orvtest::changedPixels(map, profile, at.popoverX, at.popoverY, at.popoverW, at.popoverH),
      5000)
      << "the user button opened nothing";

  // Its login state leads to the login overview and the e-mail sign-up.
  program->click(at.signUpX, at.signUpY);
  steady(*program, "3-login-overview");
  program->click(at.emailX, at.emailY);
  steady(*program, "4-terms");
  program->click(at.termsYesX, at.termsYesY);
  steady(*program, "5-sign-up");
  program->click(at.nameX, at.nameY);
  program->typeText("Marta Silva");
  program->click(at.addressX, at.addressY);
  program->typeText("marta@example.org");
  program->click(at.passwordX, at.passwordY);
  program->typeText("ribeira2026");
  steady(*program, "6-sign-up-typed");
  program->click(at.joinX, at.joinY);
  ASSERT_TRUE(ownPollUntil(60, [&] { return (*peer)->answered() >= kOwnSignUpRows; }))
      << (*peer)->output() << program->log();
  const gfx::Image unverified = steady(*program, "7-unverified");

  // The sync after the sign-up ends with the address unverified: the poll
  // asks the Hub at once, a minute later again, when the address is
  // verified: "Logged in with Email" with its check.
  ASSERT_TRUE(ownPollUntil(30, [&] { return (*peer)->answered() >= kOwnSignUpRows + 1; }))
      << (*peer)->output() << program->log();
  const gfx::Image stillUnverified = steady(*program, "8-still-unverified");
  ASSERT_TRUE(ownPollUntil(90, [&] { return (*peer)->answered() >= kOwnSignUpRows + 2; }))
      << (*peer)->output() << program->log();
  const gfx::Image verified = steady(*program, "9-verified");
  ASSERT_FALSE(unverified.isNull() || stillUnverified.isNull() || verified.isNull());
  EXPECT_GT(yellowPixels(unverified, at.stateX, at.stateY, 24, 24), 20)
      << "no hint before the address is verified";
  EXPECT_GT(yellowPixels(stillUnverified, at.stateX, at.stateY, 24, 24), 20);
  EXPECT_GT(greenPixels(verified, at.stateX, at.stateY, 24, 24), 20)
      << "no check mark once verified";

  // The editor: a longer name and an about text; Save asks for a push that
  // sends them (the table checks the body).
  program->click(at.editX, at.editY);
  steady(*program, "10-editor");
  program->click(at.nameEndX, at.nameEndY);
  program->typeText(" Costa");
  program->click(at.aboutX, at.aboutY);
  program->typeText("Walks Porto every morning.");
  steady(*program, "11-editor-typed");
  program->click(at.saveX, at.saveY);
  ASSERT_TRUE(ownPollUntil(60, [&] { return (*peer)->answered() >= kOwnSavedRows; }))
      << (*peer)->output() << program->log();
  steady(*program, "12-saved");

  // Log out: the confirmation sheet, then the deletion warning.
  program->click(at.logoutX, at.logoutY);
  steady(*program, "13-logout-sheet");
  program->click(at.sheetLogoutX, at.sheetLogoutY);
  // Nothing is left unsent: the deletion warning at once.
  steady(*program, "14-deletion-warning");
  // "Yes": the store is made anew and the profile is the anonymous one
  // again, without the logout row.
  program->click(at.deletionYesX, at.deletionYesY);
  ASSERT_TRUE(ownPollUntil(30, [&] {
    return orvtest::hubValue(storage_, "select lastLoginMethod from User where self=1") ==
           std::optional<std::int64_t>(0);
  })) << program->log();
  const gfx::Image anonymous = steady(*program, "15-anonymous-again");
  ASSERT_FALSE(anonymous.isNull());
  EXPECT_GT(yellowPixels(anonymous, at.stateX, at.stateY, 24, 24), 20) << "no sign-up hint";
  EXPECT_LT(orvtest::changedPixels(profile, anonymous, at.popoverX, at.popoverY, at.popoverW,
                                   at.popoverH),
            50)
      << "the anonymous profile does not look as at first";

  program->close();
  EXPECT_EQ(program->waitForExit(60), 0) << program->log();
  (*peer)->stop();
  EXPECT_EQ((*peer)->answered(), (*peer)->rowCount()) << (*peer)->output();
  for (const std::string& failure : (*peer)->failures()) {
    EXPECT_EQ(failure.find("FAILED: row"), std::string::npos) << (*peer)->output();
  }
}

}  // namespace
