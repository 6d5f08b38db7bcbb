// An invitation link opened in orvane's window under a virtual X server, on
// Porto: "orvane://tellafriend?location=41.1496,-8.6110" shows the channel
// choice, of which this system offers "Email" beside "Cancel"; "Email" hands
// one "mailto:" address with the invitation to the desktop's opener (the
// test's own "xdg-open", first on the program's PATH, records it); the
// location button then centres the map on the link's position. Screenshots
// in build/test-output/desktop/invite/.
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/base/Files.h"
#include "platform/gfx/Image.h"
#include "support/DesktopControl.h"
#include "support/DesktopFixture.h"
#include "support/DesktopPictures.h"
#include "support/DesktopProgram.h"
#include "support/DesktopStorage.h"

namespace {

const std::string kInviteExtract = orvtest::portoExtract();
constexpr const char* kInviteURL = "orvane://tellafriend?location=41.1496,-8.6110";
constexpr const char* kInviteLinkSetting = "https://www.orvane.test/get";
// The map's centre in the phone window (640 x 1136), below the navigation bar.
constexpr int kInviteMapCentreX = 320, kInviteMapCentreY = 632;

// Whether the position's blue dot covers a pixel within 6 pixels of (x, y).
bool positionDotNear(const gfx::Image& shot, int x, int y) {
  if (shot.isNull()) return false;
  for (int dy = -6; dy <= 6; ++dy) {
    for (int dx = -6; dx <= 6; ++dx) {
      const gfx::Rgba8 p = shot.pixel(x + dx, y + dy);
      if (p.b > 180 && p.r < 90 && p.g < 150) return true;
    }
  }
  return false;
}

class InviteDesktopTest : public orvtest::DesktopFixture {
 protected:
  InviteDesktopTest() : DesktopFixture("invite") {}

  void SetUp() override {
    if (!base::files::exists(kInviteExtract)) {
      GTEST_SKIP() << "no OpenStreetMap extract at " << kInviteExtract;
    }
    DesktopFixture::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(orvtest::importAndInstallPorto(storage_, dir_.path()), "");
    ASSERT_EQ(orvtest::answerUsageQuestionBeforehand(storage_), "");
    makeResources();
    makeOpener();
  }

  // This build's package with the invitation link set in its information
  // file.
  void makeResources() {
    resources_ = dir_.file("resources");
    ASSERT_TRUE(base::files::createDirectories(resources_));
    const std::filesystem::path package = orvtest::packageResources();
    for (const auto& entry : std::filesystem::directory_iterator(package)) {
      if (entry.path().filename() == "Info.json") continue;
      std::error_code error;
      std::filesystem::create_symlink(entry.path(), resources_ / entry.path().filename(), error);
      ASSERT_FALSE(error) << error.message();
    }
    const auto info = base::files::readFile((package / "Info.json").string());
    ASSERT_TRUE(info);
    auto json = nlohmann::json::parse(*info);
    json["INVITATION_LINK"] = kInviteLinkSetting;
    ASSERT_TRUE(base::files::writeFileAtomically(resources_ + "/Info.json", json.dump(2)));
  }

  // "xdg-open" that appends its one argument to opened.txt.
  void makeOpener() {
    const auto opener = orvtest::makeRecordingOpener(dir_.path());
    ASSERT_TRUE(opener);
    opened_ = opener->record;
    path_ = opener->path;
  }

  std::string opened_;
  std::string path_;
};

TEST_F(InviteDesktopTest, TheInvitationLinkOffersMailAndTheMapGoesToItsPosition) {
  auto program = startProgram("orvane.log", {"--open-url", kInviteURL}, {{"PATH", path_}});
  ASSERT_TRUE(program);
  auto& control = program->control();

  // The choice: "Cancel" on the left, "Email" on the right.
  ASSERT_TRUE(control.waitForAlert("Choose your preferred invite method."))
      << "no channel choice came\n"
      << control.error() << program->log();
  EXPECT_THAT(control.texts("alert.button.0"), ::testing::Contains("Cancel"));
  EXPECT_THAT(control.texts("alert.button.1"), ::testing::Contains("Email"));
  screenshot(*program, "1-choice");
  ASSERT_TRUE(control.tap("alert.button.1")) << control.error();
  ASSERT_TRUE(control.waitForIdle()) << control.error();
  EXPECT_FALSE(control.frame("alert.button.1")) << "the choice stayed";

  // One mail address with the invitation, handed to the desktop's opener.
  EXPECT_TRUE(orvtest::pollUntil(60, [&] { return !orvtest::fileLines(opened_).empty(); }))
      << program->log();
  const auto opened = orvtest::fileLines(opened_);
  ASSERT_EQ(opened.size(), 1u) << program->log();
  EXPECT_EQ(opened[0].rfind("mailto:", 0), 0u) << opened[0];
  EXPECT_NE(opened[0].find("subject="), std::string::npos) << opened[0];
  EXPECT_NE(opened[0].find("orvane.test"), std::string::npos) << opened[0];

  // The location button: the map goes to the link's position.
  const gfx::Image before = screenshot(*program, "2-after-mail");
  ASSERT_TRUE(control.tap("map.locate")) << control.error();
  const gfx::Image centred = screenshot(*program, "3-centred");
  ASSERT_FALSE(before.isNull() || centred.isNull());
  EXPECT_FALSE(positionDotNear(before, kInviteMapCentreX, kInviteMapCentreY));
  EXPECT_TRUE(positionDotNear(centred, kInviteMapCentreX, kInviteMapCentreY))
      << "the position is not at the map's centre";
  stopProgram(*program);
}

}  // namespace
