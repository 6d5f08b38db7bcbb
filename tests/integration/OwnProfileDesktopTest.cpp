// The own profile as a traveller meets it on a desktop tablet: Porto
// imported and installed on a fresh storage, then `orvane` in its window
// under a virtual X server against the scripted Hub. The toolbar's user
// button opens the anonymous own profile; its "Sign up and share your
// ratings" leads through the login overview to the e-mail sign-up. The
// address shows "not yet verified" until the poll, a minute later, finds it
// verified: "Logged in with Email". The editor takes a longer name and an
// about text, and a photo of the library (`--photos`) as avatar: the
// avatar's sheet, "Choose Photo", the photo, the scaling screen's "Choose".
// Save pushes the profile with the custom picture mark, then uploads the
// picture (the table checks the body, the test the uploaded PNG). The logout row
// asks, warns that the data on the device goes (nothing is left unsent), and
// leaves the anonymous profile as at first.
// Screenshots in build/test-output/integration/ownprofile/, those of the
// avatar's choice in build/test-output/accounts/ownprofile-desktop/.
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
#include "platform/gfx/BitmapContext.h"
#include "platform/gfx/Image.h"
#include "platform/gfx/ImageIO.h"
#include "support/DesktopProgram.h"
#include "support/HubPeerProgram.h"
#include "support/PhotoLibraryFixture.h"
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
  int avatarX = 427, avatarY = 163;            // the editor's avatar
  int choosePhotoX = 429, choosePhotoY = 320;  // the avatar sheet's "Choose Photo"
  int albumX = 430, albumY = 344;              // the library's "Porto" album
  int photoX = 311, photoY = 295;              // its first photo
  int scaleChooseX = 560, scaleChooseY = 670;  // the scaling screen's "Save"
  int saveX = 668, saveY = 92;                 // "Save"
  int sheetLogoutX = 538, sheetLogoutY = 95;   // the sheet's "Log out"
  int deletionYesX = 451, deletionYesY = 597;  // the deletion warning's "Yes"
};
const OwnTablet kOwnAt;

// The rows of the table that the sync at start answers, then those of the
// sign-up with the sync after it.
constexpr std::size_t kOwnStartRows = 15;
constexpr std::size_t kOwnSignUpRows = 34;
// The poll's two rows, then the push after Save (the profile, the picture
// and the push's rows).
constexpr std::size_t kOwnSavedRows = 46;
// The row of the picture upload.
constexpr std::size_t kOwnPictureRow = 38;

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

// Pixels of the library photo's red in the rectangle.
int redPixels(const gfx::Image& shot, int x0, int y0, int w, int h) {
  int count = 0;
  for (int y = y0; y < y0 + h && y < shot.height(); ++y) {
    for (int x = x0; x < x0 + w && x < shot.width(); ++x) {
      const gfx::Rgba8 p = shot.pixel(x, y);
      if (p.r > 150 && p.g < 90 && p.b < 90) ++count;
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
    // The library: a camera roll photo, and the Porto album with a red
    // photo of the river front (the avatar's).
    library_ = dir_.file("Pictures");
    phototest::writePhotoLibrary(library_, {{"Camera Roll", "street.jpg", 1200, 900}});
    auto context = gfx::BitmapContext::create(1200, 900, gfx::BitmapFormat::RGBX);
    context->setFillColor(gfx::Color::rgb255(200, 40, 40));
    context->fillRect({0, 0, 1200, 900});
    const auto red = gfx::encodeJpeg(context->makeImage());
    ASSERT_TRUE(red);
    ASSERT_TRUE(base::files::createDirectories(library_ + "/Porto"));
    ASSERT_TRUE(base::files::writeFileAtomically(library_ + "/Porto/ribeira.jpg", *red));
  }

  // Clicks, waits until the window shows the answer (on a busy machine the
  // program may draw it only a while later), then takes the settled
  // picture.
  gfx::Image clickAndSteady(orvtest::DesktopProgram& program, int x, int y,
                            const std::string& name) {
    const gfx::Image before = program.capture();
    program.click(x, y);
    const auto start = std::chrono::steady_clock::now();
    while (!before.isNull() &&
           std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() < 30) {
      const gfx::Image now = program.capture();
      if (!now.isNull() &&
          orvtest::changedPixels(before, now, 0, 0, now.width(), now.height()) > 500) {
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return steady(program, name);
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
  // A settled picture of the avatar's choice.
  gfx::Image avatarStep(orvtest::DesktopProgram& program, const std::string& name) {
    const gfx::Image shot = program.captureWhenSteady(30, 0.5, 3);
    EXPECT_FALSE(shot.isNull()) << "the picture did not settle: " << name;
    if (!shot.isNull()) {
      const std::string folder = orvtest::outputDirectory("accounts") + "/ownprofile-desktop";
      base::files::createDirectories(folder);
      EXPECT_TRUE(gfx::writePngFile(shot, folder + "/" + name + ".png")) << name;
    }
    return shot;
  }

  orvtest::TempDir dir_;
  std::unique_ptr<orvtest::XvfbServer> server_;
  std::string storage_;
  std::string library_;
};

TEST_F(OwnProfileDesktopTest, OnATabletSignUpVerificationAndLogOut) {
  ASSERT_EQ(orvtest::importAndInstallPorto(storage_, dir_.path()), "");
  ASSERT_EQ(orvtest::answerUsageQuestionBeforehand(storage_), "");
  const std::string kept = dir_.file("kept");
  auto peer = orvtest::HubPeerProgram::start(kOwnSource + "/tests/data/hub/ownprofile-desktop.json",
                                             15, kept);
  ASSERT_TRUE(peer) << peer.error();
  const std::vector<std::string> arguments{
      "--storage", storage_, "--resources",    orvtest::packageResources(),
      "--network", "wifi",   "--hub-url",      (*peer)->url(),
      "--idiom",   "tablet", "--window-scale", "1",
      "--photos",  library_};
  std::string problem;
  auto program = orvtest::DesktopProgram::start(*server_, "orvane", arguments,
                                                dir_.file("orvane.log"), &problem);
  ASSERT_TRUE(program) << problem;
  ASSERT_TRUE(program->waitForWindow("Orvane", 60)) << program->log();
  const OwnTablet& at = kOwnAt;
  ASSERT_TRUE(orvtest::pollUntil(30, [&] { return (*peer)->answered() >= kOwnStartRows; }))
      << (*peer)->output() << program->log();
  const gfx::Image map = steady(*program, "1-porto");

  // The user button: the anonymous own profile.
  const gfx::Image profile = clickAndSteady(*program, at.userX, at.userY, "2-own-profile");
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
  ASSERT_TRUE(orvtest::pollUntil(60, [&] { return (*peer)->answered() >= kOwnSignUpRows; }))
      << (*peer)->output() << program->log();
  // On a busy machine the window may still show the sign-up's wait for a
  // moment after the Hub's last answer: wait for the profile's hint.
  orvtest::pollUntil(
      30, [&] { return yellowPixels(program->capture(), at.stateX, at.stateY, 24, 24) > 20; });
  const gfx::Image unverified = steady(*program, "7-unverified");

  // The sync after the sign-up ends with the address unverified: the poll
  // asks the Hub at once, a minute later again, when the address is
  // verified: "Logged in with Email" with its check.
  ASSERT_TRUE(orvtest::pollUntil(30, [&] { return (*peer)->answered() >= kOwnSignUpRows + 1; }))
      << (*peer)->output() << program->log();
  const gfx::Image stillUnverified = steady(*program, "8-still-unverified");
  ASSERT_TRUE(orvtest::pollUntil(90, [&] { return (*peer)->answered() >= kOwnSignUpRows + 2; }))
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

  // The avatar: its sheet, "Choose Photo", the library, the Porto album's
  // red photo, the scaling screen, whose "Choose" puts the cut square into
  // the editor.
  program->click(at.avatarX, at.avatarY);
  avatarStep(*program, "1-avatar-sheet");
  program->click(at.choosePhotoX, at.choosePhotoY);
  avatarStep(*program, "2-library");
  program->click(at.albumX, at.albumY);
  avatarStep(*program, "3-album");
  program->click(at.photoX, at.photoY);
  const gfx::Image scaling = avatarStep(*program, "4-scaling");
  program->click(at.scaleChooseX, at.scaleChooseY);
  orvtest::pollUntil(30, [&] {
    return redPixels(program->capture(), at.avatarX - 30, at.avatarY - 30, 60, 60) > 1500;
  });
  const gfx::Image withPhoto = avatarStep(*program, "5-editor-with-photo");
  ASSERT_FALSE(scaling.isNull() || withPhoto.isNull());
  EXPECT_GT(redPixels(withPhoto, at.avatarX - 30, at.avatarY - 30, 60, 60), 1500)
      << "the editor does not show the photo as avatar";
  program->click(at.saveX, at.saveY);
  ASSERT_TRUE(orvtest::pollUntil(60, [&] { return (*peer)->answered() >= kOwnSavedRows; }))
      << (*peer)->output() << program->log();
  steady(*program, "12-saved");
  // The picture went up as the PNG of the cut square, red.
  const auto uploaded =
      base::files::readFile(kept + "/row-" + std::to_string(kOwnPictureRow) + ".body");
  ASSERT_TRUE(uploaded) << "no picture went up\n" << (*peer)->output();
  const gfx::Image picture = gfx::decodeImage(*uploaded);
  ASSERT_FALSE(picture.isNull()) << "the uploaded picture is no image";
  EXPECT_EQ(picture.width(), picture.height());
  EXPECT_GE(picture.width(), 160);
  EXPECT_GT(redPixels(picture, 0, 0, picture.width(), picture.height()),
            picture.width() * picture.height() * 9 / 10);

  // Log out: the confirmation sheet, then the deletion warning.
  clickAndSteady(*program, at.logoutX, at.logoutY, "13-logout-sheet");
  // Nothing is left unsent: the deletion warning at once.
  clickAndSteady(*program, at.sheetLogoutX, at.sheetLogoutY, "14-deletion-warning");
  // "Yes": the store is made anew and the profile is the anonymous one
  // again, without the logout row.
  program->click(at.deletionYesX, at.deletionYesY);
  // Making the store anew takes long under ThreadSanitizer on a busy machine.
  ASSERT_TRUE(orvtest::pollUntil(120, [&] {
    return orvtest::hubValue(storage_, "select lastLoginMethod from User where self=1") ==
           std::optional<std::int64_t>(0);
  })) << program->log();
  // The profile is redrawn as the new store's user arrives: the settled
  // picture of the anonymous profile is waited for.
  orvtest::pollUntil(60, [&] {
    const gfx::Image shot = program->captureWhenSteady(30, 0.5, 3);
    return !shot.isNull() && orvtest::changedPixels(profile, shot, at.popoverX, at.popoverY,
                                                    at.popoverW, at.popoverH) < 50;
  });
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
