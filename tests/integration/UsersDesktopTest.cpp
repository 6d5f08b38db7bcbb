// The users' screens as a traveller meets them on a desktop tablet: Porto
// imported and installed on a fresh storage, then `orvane` in its window
// under a virtual X server against the scripted Hub, whose own user has 120
// followers. The toolbar's user button opens the own profile ("Me"); its
// followers count opens the followers list, which, scrolled to its end,
// holds all 120 rows after three page requests, each row with its picture.
// A row opens that follower's profile; "Follow" turns into a green "I am
// following" and the sync it starts sends the follow.
// Screenshots in build/test-output/integration/users/.
#include <algorithm>
#include <chrono>
#include <cstddef>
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

const std::string kUsersSource = ORV_SOURCE_DIR;
const std::string kUsersExtract = orvtest::portoExtract();

// Where the traveller taps, in window pixels of the tablet at one pixel a
// point: the own profile opens in a popover below the toolbar's user
// button, and every later screen is pushed inside that popover.
struct UsersTablet {
  int userX = 540, userY = 41;  // the toolbar's user button, after the ratings item
  int popoverX = 380, popoverY = 72;
  int popoverW = 316, popoverH = 928;
  int followersX = 643, followersY = 295;  // the own profile's followers count
  int listX = 538, listY = 500;            // the middle of the followers list
  int pictureX = 392, pictureW = 42;       // the rows' pictures
  int thirdRowX = 496, thirdRowY = 243;    // the third follower's row (Eva Costa)
  int followX = 416, followY = 260;        // the follower's "Follow" row
};
const UsersTablet kUsersAt;

// The rows answered: the sync at start, then each page of followers, then
// the follower's counts, then the follow's sync.
constexpr std::size_t kUsersStartRows = 15;
constexpr std::size_t kUsersPagesRows = kUsersStartRows + 3;
constexpr std::size_t kUsersProfileRows = kUsersPagesRows + 1;

std::string usersTable() {
  return kUsersSource + "/tests/data/hub/users-desktop.json";
}

// Pixels of a green like the follow row's "I am following" (115, 197, 23)
// in the rectangle.
int greenPixels(const gfx::Image& shot, int x0, int y0, int w, int h) {
  int count = 0;
  for (int y = y0; y < y0 + h && y < shot.height(); ++y) {
    for (int x = x0; x < x0 + w && x < shot.width(); ++x) {
      const gfx::Rgba8 p = shot.pixel(x, y);
      if (p.g > 150 && p.r > 70 && p.r < 160 && p.b < 90) ++count;
    }
  }
  return count;
}

// Pixels of the follow row's blue "Follow" (0, 122, 255) in the rectangle.
int bluePixels(const gfx::Image& shot, int x0, int y0, int w, int h) {
  int count = 0;
  for (int y = y0; y < y0 + h && y < shot.height(); ++y) {
    for (int x = x0; x < x0 + w && x < shot.width(); ++x) {
      const gfx::Rgba8 p = shot.pixel(x, y);
      if (p.b > 200 && p.r < 80 && p.g > 90 && p.g < 160) ++count;
    }
  }
  return count;
}

// Strongly coloured pixels (the avatars' discs and tiles) in the rectangle.
int colouredPixels(const gfx::Image& shot, int x0, int y0, int w, int h) {
  int count = 0;
  for (int y = y0; y < y0 + h && y < shot.height(); ++y) {
    for (int x = x0; x < x0 + w && x < shot.width(); ++x) {
      const gfx::Rgba8 p = shot.pixel(x, y);
      const int high = std::max({p.r, p.g, p.b});
      const int low = std::min({p.r, p.g, p.b});
      if (high - low > 80) ++count;
    }
  }
  return count;
}

class UsersDesktopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!base::files::exists(kUsersExtract)) {
      GTEST_SKIP() << "no OpenStreetMap extract at " << kUsersExtract;
    }
    auto server = orvtest::XvfbServer::start(1400, 1400);
    ASSERT_TRUE(server) << "the test needs a virtual X server: " << server.error();
    server_ = std::move(*server);
    storage_ = dir_.file("storage");
    ASSERT_TRUE(base::files::createDirectories(storage_ + "/Documents"));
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
    if (!shot.isNull()) saveShot(shot, name);
    return shot;
  }
  // Waits until the popover shows something else than `before` (on a busy
  // machine the program may answer a tap while the map beside it still
  // draws, which a settled picture cannot tell apart), then takes the
  // settled picture.
  gfx::Image steadyOnceThePopoverChanged(orvtest::DesktopProgram& program, const gfx::Image& before,
                                         const std::string& name) {
    const UsersTablet& at = kUsersAt;
    const auto start = std::chrono::steady_clock::now();
    while (!before.isNull() &&
           std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() < 30) {
      const gfx::Image now = program.capture();
      if (!now.isNull() && orvtest::changedPixels(before, now, at.popoverX, at.popoverY,
                                                  at.popoverW, at.popoverH) > 5000) {
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return steady(program, name);
  }
  static void saveShot(const gfx::Image& shot, const std::string& name) {
    const std::string folder = orvtest::outputDirectory("integration") + "/users";
    base::files::createDirectories(folder);
    EXPECT_TRUE(gfx::writePngFile(shot, folder + "/" + name + ".png")) << name;
  }

  orvtest::TempDir dir_;
  std::unique_ptr<orvtest::XvfbServer> server_;
  std::string storage_;
};

TEST_F(UsersDesktopTest, OnATabletTheOwnFollowersPageToTheEndAndOneIsFollowed) {
  ASSERT_EQ(orvtest::importAndInstallPorto(storage_, dir_.path()), "");
  ASSERT_EQ(orvtest::answerUsageQuestionBeforehand(storage_), "");
  auto peer = orvtest::HubPeerProgram::start(usersTable());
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
  const UsersTablet& at = kUsersAt;
  ASSERT_TRUE(orvtest::pollUntil(30, [&] { return (*peer)->answered() >= kUsersStartRows; }))
      << (*peer)->output() << program->log();
  const gfx::Image map = steady(*program, "1-porto");

  // The user button: the own profile, "Me", with its 120 followers.
  const gfx::Image profile = clickAndSteady(*program, at.userX, at.userY, "2-own-profile");
  ASSERT_FALSE(map.isNull() || profile.isNull());
  EXPECT_GT(
      orvtest::changedPixels(map, profile, at.popoverX, at.popoverY, at.popoverW, at.popoverH),
      5000)
      << "the user button opened nothing";

  // The followers count: the list's first page.
  program->click(at.followersX, at.followersY);
  ASSERT_TRUE(orvtest::pollUntil(30, [&] { return (*peer)->answered() >= kUsersStartRows + 1; }))
      << (*peer)->output() << program->log();
  const gfx::Image firstPage = steadyOnceThePopoverChanged(*program, profile, "3-followers");
  ASSERT_FALSE(firstPage.isNull());
  EXPECT_GT(orvtest::changedPixels(profile, firstPage, at.popoverX, at.popoverY, at.popoverW,
                                   at.popoverH),
            5000)
      << "the followers count opened nothing";

  // Scrolled to its end the list asks for the two further pages, then for
  // no more: 120 rows after three requests.
  for (int i = 0; i < 200 && (*peer)->answered() < kUsersPagesRows; ++i) {
    program->wheel(at.listX, at.listY, -10);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_TRUE(orvtest::pollUntil(30, [&] { return (*peer)->answered() >= kUsersPagesRows; }))
      << (*peer)->output() << program->log();
  // The last page's rows arrive after its answer: scroll on until the list
  // stands still at its end.
  gfx::Image end;
  for (int round = 0; round < 10; ++round) {
    for (int i = 0; i < 40; ++i) program->wheel(at.listX, at.listY, -10);
    const gfx::Image shot = program->captureWhenSteady(30, 0.5, 3);
    const bool still =
        !end.isNull() && !shot.isNull() &&
        orvtest::changedPixels(end, shot, at.popoverX, at.popoverY, at.popoverW, at.popoverH) < 50;
    end = shot;
    if (still) break;
  }
  ASSERT_FALSE(end.isNull());
  saveShot(end, "4-followers-end");
  // Every row shows its follower's picture beside the name.
  EXPECT_GT(colouredPixels(end, at.pictureX, at.popoverY + 50, at.pictureW, at.popoverH - 60), 8000)
      << "the rows show no pictures";
  EXPECT_EQ((*peer)->answered(), kUsersPagesRows) << "the end of the list asked again:\n"
                                                  << (*peer)->output();

  // Back at the top, the third row opens Eva Costa's profile.
  for (int i = 0; i < 80; ++i) program->wheel(at.listX, at.listY, 10);
  steady(*program, "5-followers-top");
  program->click(at.thirdRowX, at.thirdRowY);
  ASSERT_TRUE(orvtest::pollUntil(30, [&] { return (*peer)->answered() >= kUsersProfileRows; }))
      << (*peer)->output() << program->log();
  const gfx::Image follower = steady(*program, "6-follower-profile");
  ASSERT_FALSE(follower.isNull());
  EXPECT_GT(bluePixels(follower, at.popoverX, at.followY - 20, at.popoverW, 40), 100)
      << "no blue \"Follow\"";

  // Follow: a green "I am following", and the sync it starts sends it.
  program->click(at.followX, at.followY);
  const gfx::Image followed = steady(*program, "7-follower-followed");
  ASSERT_FALSE(followed.isNull());
  EXPECT_GT(greenPixels(followed, at.popoverX, at.followY - 20, at.popoverW, 40), 100)
      << "no green \"I am following\"";
  EXPECT_TRUE((*peer)->waitUntilAllAnswered(60))
      << (*peer)->answered() << " of " << (*peer)->rowCount() << " rows answered:\n"
      << (*peer)->output() << program->log();

  program->close();
  EXPECT_EQ(program->waitForExit(60), 0) << program->log();
  (*peer)->stop();
  EXPECT_EQ((*peer)->answered(), (*peer)->rowCount()) << (*peer)->output();
  for (const std::string& failure : (*peer)->failures()) {
    EXPECT_EQ(failure.find("FAILED: row"), std::string::npos) << (*peer)->output();
  }
  EXPECT_EQ(
      orvtest::hubValue(storage_, "select count(*) from FollowingUser where followedUserID=1003"),
      1);
}

}  // namespace
