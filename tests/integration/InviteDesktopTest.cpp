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

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/base/Files.h"
#include "platform/gfx/Image.h"
#include "support/DesktopProgram.h"
#include "support/TempDir.h"
#include "support/XvfbServer.h"

namespace {

const std::string kInviteExtract = orvtest::portoExtract();
constexpr const char* kInviteURL = "orvane://tellafriend?location=41.1496,-8.6110";
constexpr const char* kInviteLinkSetting = "https://www.orvane.test/get";
// The phone window (640 x 1136): the location button at the map's bottom left;
// the map's centre, below the navigation bar.
constexpr int kInviteLocateX = 58, kInviteBottomButtonsY = 1078;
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

class InviteDesktopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!base::files::exists(kInviteExtract)) {
      GTEST_SKIP() << "no OpenStreetMap extract at " << kInviteExtract;
    }
    auto server = orvtest::XvfbServer::start(1400, 1400);
    ASSERT_TRUE(server) << "the test needs a virtual X server: " << server.error();
    server_ = std::move(*server);
    storage_ = dir_.file("storage");
    ASSERT_TRUE(base::files::createDirectories(storage_ + "/Documents"));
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

  orvtest::TempDir dir_;
  std::unique_ptr<orvtest::XvfbServer> server_;
  std::string storage_;
  std::string resources_;
  std::string opened_;
  std::string path_;
};

TEST_F(InviteDesktopTest, TheInvitationLinkOffersMailAndTheMapGoesToItsPosition) {
  std::string problem;
  auto program =
      orvtest::DesktopProgram::start(*server_, "orvane",
                                     {"--storage", storage_, "--resources", resources_, "--network",
                                      "none", "--open-url", kInviteURL},
                                     dir_.file("orvane.log"), &problem, {{"PATH", path_}});
  ASSERT_TRUE(program) << problem;
  ASSERT_TRUE(program->waitForWindow("Orvane", 60)) << program->log();

  // The choice: "Cancel" on the left, "Email" on the right.
  gfx::Image choice;
  ASSERT_TRUE(orvtest::answerAlert(*program, 1, 2, 90, &choice))
      << "no channel choice came or it stayed\n"
      << program->log();
  EXPECT_NE(orvtest::saveScreenshot(choice, "invite/1-choice"), "");

  // One mail address with the invitation, handed to the desktop's opener.
  EXPECT_TRUE(orvtest::pollUntil(60, [&] { return !orvtest::fileLines(opened_).empty(); }))
      << program->log();
  const auto opened = orvtest::fileLines(opened_);
  ASSERT_EQ(opened.size(), 1u) << program->log();
  EXPECT_EQ(opened[0].rfind("mailto:", 0), 0u) << opened[0];
  EXPECT_NE(opened[0].find("subject="), std::string::npos) << opened[0];
  EXPECT_NE(opened[0].find("orvane.test"), std::string::npos) << opened[0];

  // The location button: the map goes to the link's position.
  const gfx::Image before = program->captureWhenSteady(60, 0.5, 3);
  EXPECT_NE(orvtest::saveScreenshot(before, "invite/2-after-mail"), "");
  ASSERT_TRUE(orvtest::clickAndWaitForChange(*program, kInviteLocateX, kInviteBottomButtonsY, 60))
      << program->log();
  const gfx::Image centred = program->captureWhenSteady(60, 0.5, 3);
  ASSERT_FALSE(centred.isNull());
  EXPECT_NE(orvtest::saveScreenshot(centred, "invite/3-centred"), "");
  EXPECT_FALSE(positionDotNear(before, kInviteMapCentreX, kInviteMapCentreY));
  EXPECT_TRUE(positionDotNear(centred, kInviteMapCentreX, kInviteMapCentreY))
      << "the position is not at the map's centre";

  program->close();
  EXPECT_EQ(program->waitForExit(60), 0) << program->log();
}

}  // namespace
