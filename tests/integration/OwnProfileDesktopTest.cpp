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
// Screenshots in build/test-output/desktop/ownprofile/.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/base/Files.h"
#include "platform/gfx/Image.h"
#include "platform/gfx/ImageIO.h"
#include "support/BuildPaths.h"
#include "support/DesktopControl.h"
#include "support/DesktopFixture.h"
#include "support/DesktopPictures.h"
#include "support/DesktopProgram.h"
#include "support/DesktopStorage.h"
#include "support/HubPeerProgram.h"
#include "support/PhotoLibraryFixture.h"
#include "support/ProgramRun.h"

namespace {

const std::string kOwnSource = ORV_SOURCE_DIR;
const std::string kOwnExtract = orvtest::portoExtract();

// The rows of the table that the sync at start answers, then those of the
// sign-up with the sync after it.
constexpr std::size_t kOwnStartRows = 15;
constexpr std::size_t kOwnSignUpRows = 34;
// The poll's two rows, then the push after Save (the profile, the picture
// and the push's rows).
constexpr std::size_t kOwnSavedRows = 46;
// The row of the picture upload.
constexpr std::size_t kOwnPictureRow = 38;

// The texts of the profile's login state.
constexpr const char* kSignUpHint = "Sign up and share your ratings";
constexpr const char* kUnverified = "Email address not yet verified";
constexpr const char* kVerified = "Logged in with Email";

// Pixels of the library photo's red in a box of the picture.
int redPixels(const gfx::Image& shot, const orvtest::PixelBox& box) {
  int count = 0;
  for (int y = box.y; y < box.y + box.height && y < shot.height(); ++y) {
    for (int x = box.x; x < box.x + box.width && x < shot.width(); ++x) {
      const gfx::Rgba8 p = shot.pixel(x, y);
      if (p.r > 150 && p.g < 90 && p.b < 90) ++count;
    }
  }
  return count;
}

class OwnProfileDesktopTest : public orvtest::DesktopFixture {
 protected:
  OwnProfileDesktopTest() : DesktopFixture("ownprofile") {}

  void SetUp() override {
    if (!base::files::exists(kOwnExtract)) {
      GTEST_SKIP() << "no OpenStreetMap extract at " << kOwnExtract;
    }
    DesktopFixture::SetUp();
    if (HasFatalFailure()) return;
    // The library: a camera roll photo, and the Porto album with a red
    // photo of the river front (the avatar's).
    library_ = dir_.file("Pictures");
    phototest::writePhotoLibrary(library_, {{"Camera Roll", "street.jpg", 1200, 900}});
    const std::string red = orvtest::colourPhoto(1200, 900, 200, 40, 40);
    ASSERT_FALSE(red.empty());
    ASSERT_TRUE(base::files::createDirectories(library_ + "/Porto"));
    ASSERT_TRUE(base::files::writeFileAtomically(library_ + "/Porto/ribeira.jpg", red));
    ASSERT_EQ(orvtest::importAndInstallPorto(storage_, dir_.path()), "");
    ASSERT_EQ(orvtest::answerUsageQuestionBeforehand(storage_), "");
  }

  std::string library_;
};

TEST_F(OwnProfileDesktopTest, OnATabletSignUpVerificationAndLogOut) {
  const std::string kept = dir_.file("kept");
  auto peer = orvtest::HubPeerProgram::start(kOwnSource + "/tests/data/hub/ownprofile-desktop.json",
                                             15, kept);
  ASSERT_TRUE(peer) << peer.error();
  network_ = "wifi";
  auto program = startProgram("orvane.log", {"--hub-url", (*peer)->url(), "--idiom", "tablet",
                                             "--window-scale", "1", "--photos", library_});
  ASSERT_TRUE(program);
  auto& control = program->control();
  ASSERT_TRUE(orvtest::pollUntil(60, [&] { return (*peer)->answered() >= kOwnStartRows; }))
      << (*peer)->output() << program->log();
  screenshot(*program, "1-porto");

  // The user button: the anonymous own profile, which asks to sign up.
  ASSERT_TRUE(control.tapWhenShown("map.user")) << control.error();
  ASSERT_TRUE(control.waitForView("profile.loginState")) << control.error();
  EXPECT_THAT(control.texts("profile.loginState"), ::testing::Contains(kSignUpHint));
  EXPECT_FALSE(control.frame("profile.logout")) << "a logout row without an account";
  screenshot(*program, "2-own-profile");

  // Its login state leads to the login overview and the e-mail sign-up.
  ASSERT_TRUE(control.tap("profile.loginState")) << control.error();
  ASSERT_TRUE(control.waitForView("loginOverview.email")) << control.error();
  screenshot(*program, "3-login-overview");
  ASSERT_TRUE(control.tap("loginOverview.email")) << control.error();
  ASSERT_TRUE(control.waitForAlert("Terms and Conditions and Privacy Policy"))
      << "no terms alert: " << control.error();
  screenshot(*program, "4-terms");
  ASSERT_TRUE(control.tapTitled("alert.button.", "Yes")) << control.error();
  ASSERT_TRUE(control.waitForView("signUp.userName")) << control.error();
  ASSERT_TRUE(control.type("signUp.userName", "Marta Silva")) << control.error();
  ASSERT_TRUE(control.type("signUp.email", "marta@example.org")) << control.error();
  ASSERT_TRUE(control.type("signUp.password", "ribeira2026")) << control.error();
  screenshot(*program, "5-sign-up-typed");
  ASSERT_TRUE(control.tap("signUp.join")) << control.error();
  ASSERT_TRUE(orvtest::pollUntil(60, [&] { return (*peer)->answered() >= kOwnSignUpRows; }))
      << (*peer)->output() << program->log();
  EXPECT_TRUE(control.waitForText(kUnverified)) << control.error();
  screenshot(*program, "6-unverified");

  // The sync after the sign-up ends with the address unverified: the poll
  // asks the Hub at once, a minute later again, when the address is
  // verified: "Logged in with Email".
  ASSERT_TRUE(orvtest::pollUntil(30, [&] { return (*peer)->answered() >= kOwnSignUpRows + 1; }))
      << (*peer)->output() << program->log();
  ASSERT_TRUE(control.waitForIdle()) << control.error();
  EXPECT_THAT(control.texts("profile.loginState"), ::testing::Contains(kUnverified));
  screenshot(*program, "7-still-unverified");
  ASSERT_TRUE(orvtest::pollUntil(90, [&] { return (*peer)->answered() >= kOwnSignUpRows + 2; }))
      << (*peer)->output() << program->log();
  EXPECT_TRUE(control.waitForText(kVerified)) << control.error();
  EXPECT_THAT(control.texts("profile.loginState"), ::testing::Contains(kVerified));
  screenshot(*program, "8-verified");

  // The editor: a longer name and an about text; Save asks for a push that
  // sends them (the table checks the body).
  ASSERT_TRUE(control.tap("profile.edit")) << control.error();
  ASSERT_TRUE(control.waitForView("profileEditor.name")) << control.error();
  ASSERT_TRUE(control.type("profileEditor.name", " Costa")) << control.error();
  EXPECT_THAT(control.texts("profileEditor.name"), ::testing::Contains("Marta Silva Costa"));
  ASSERT_TRUE(control.type("profileEditor.about", "Walks Porto every morning.")) << control.error();
  screenshot(*program, "9-editor-typed");

  // The avatar: its sheet, "Choose Photo", the library, the Porto album's
  // red photo, the scaling screen, whose "Choose" puts the cut square into
  // the editor.
  ASSERT_TRUE(control.tap("profileEditor.avatar")) << control.error();
  screenshot(*program, "10-avatar-sheet");
  ASSERT_TRUE(control.tapTitled("sheet.button.", "Choose Photo")) << control.error();
  ASSERT_TRUE(control.waitForView("picker.album.0")) << control.error();
  screenshot(*program, "11-library");
  std::optional<std::string> porto;
  for (int i = 0; control.frame("picker.album." + std::to_string(i)); ++i) {
    const std::string id = "picker.album." + std::to_string(i);
    if (::testing::Matches(::testing::Contains("Porto"))(control.texts(id))) porto = id;
  }
  ASSERT_TRUE(porto) << "no Porto album in the library";
  ASSERT_TRUE(control.tap(*porto)) << control.error();
  ASSERT_TRUE(control.waitForView("picker.photo.0")) << control.error();
  screenshot(*program, "12-album");
  ASSERT_TRUE(control.tap("picker.photo.0")) << control.error();
  ASSERT_TRUE(control.waitForView("scaleAvatar.choose")) << control.error();
  screenshot(*program, "13-scaling");
  ASSERT_TRUE(control.tap("scaleAvatar.choose")) << control.error();
  ASSERT_TRUE(control.waitForView("profileEditor.save")) << control.error();
  // The picture is the point here: the avatar shows the red photo.
  const gfx::Image withPhoto = screenshot(*program, "14-editor-with-photo");
  const auto avatar = control.frame("profileEditor.avatar");
  ASSERT_TRUE(avatar && !withPhoto.isNull()) << control.error();
  EXPECT_GT(redPixels(withPhoto, *avatar), avatar->width * avatar->height / 3)
      << "the editor does not show the photo as avatar";

  ASSERT_TRUE(control.tap("profileEditor.save")) << control.error();
  ASSERT_TRUE(orvtest::pollUntil(60, [&] { return (*peer)->answered() >= kOwnSavedRows; }))
      << (*peer)->output() << program->log();
  screenshot(*program, "15-saved");
  // The picture went up as the PNG of the cut square, red.
  const auto uploaded =
      base::files::readFile(kept + "/row-" + std::to_string(kOwnPictureRow) + ".body");
  ASSERT_TRUE(uploaded) << "no picture went up\n" << (*peer)->output();
  const gfx::Image picture = gfx::decodeImage(*uploaded);
  ASSERT_FALSE(picture.isNull()) << "the uploaded picture is no image";
  EXPECT_EQ(picture.width(), picture.height());
  EXPECT_GE(picture.width(), 160);
  EXPECT_GT(redPixels(picture, {0, 0, picture.width(), picture.height()}),
            picture.width() * picture.height() * 9 / 10);

  // Log out: the confirmation sheet, then the deletion warning. When the
  // sync has not yet sent the saved profile's change, the program first asks
  // whether to sync; "No" goes on to the warning without a request the
  // recorded Hub does not hold.
  // The sync that sends the saved profile ends first: the log-out makes the
  // store anew, and a sync still applying its replies is not what it tests.
  ASSERT_TRUE((*peer)->waitUntilAllAnswered(180))
      << (*peer)->answered() << " of " << (*peer)->rowCount() << " rows answered:\n"
      << (*peer)->output();
  ASSERT_TRUE(control.tapWhenShown("profile.logout")) << control.error();
  screenshot(*program, "16-logout-sheet");
  ASSERT_TRUE(control.tapTitled("sheet.button.", "Log out")) << control.error();
  // The question about unsynced data comes first when there is some,
  // otherwise the warning at once.
  ASSERT_TRUE(orvtest::pollUntil(
      60,
      [&] { return control.showsText("Unsynced Data Found") || control.showsText("Attention!"); }))
      << "no deletion warning: " << control.error();
  if (control.showsText("Unsynced Data Found")) {
    ASSERT_TRUE(control.tapTitled("alert.button.", "No")) << control.error();
  }
  ASSERT_TRUE(control.waitForText("Attention!")) << "no deletion warning: " << control.error();
  screenshot(*program, "17-deletion-warning");
  // "Yes": the store is made anew and the profile is the anonymous one
  // again, without the logout row.
  ASSERT_TRUE(control.tapTitled("alert.button.", "Yes")) << control.error();
  // Making the store anew takes long under ThreadSanitizer on a busy machine.
  const bool fresh = orvtest::pollUntil(120, [&] {
    return orvtest::hubValue(storage_, "select lastLoginMethod from User where self=1") ==
           std::optional<std::int64_t>(0);
  });
  screenshot(*program, "18-after-yes");
  ASSERT_TRUE(fresh)
      << "no fresh store after the log-out; users: "
      << orvtest::hubValue(storage_, "select count(*) from User").value_or(-1) << ", own: "
      << orvtest::hubValue(storage_, "select count(*) from User where self=1").value_or(-1)
      << ", its log-in: "
      << orvtest::hubValue(storage_,
                           "select ifnull(lastLoginMethod, -2) from User where "
                           "self=1")
             .value_or(-1)
      << "; idle: " << control.waitForIdle(5) << " " << control.error() << "\n"
      << (*peer)->output() << program->log();
  EXPECT_TRUE(control.waitForText(kSignUpHint)) << control.error();
  EXPECT_THAT(control.texts("profile.loginState"), ::testing::Contains(kSignUpHint));
  EXPECT_FALSE(control.frame("profile.logout")) << "the logout row stayed";
  screenshot(*program, "19-anonymous-again");

  stopProgram(*program);
  (*peer)->stop();
  EXPECT_EQ((*peer)->answered(), (*peer)->rowCount()) << (*peer)->output();
  for (const std::string& failure : (*peer)->failures()) {
    EXPECT_EQ(failure.find("FAILED: row"), std::string::npos) << (*peer)->output();
  }
}

}  // namespace
