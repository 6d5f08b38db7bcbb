// The users' screens as a traveller meets them on a desktop tablet: Porto
// imported and installed on a fresh storage, then `orvane` in its window
// under a virtual X server against the scripted Hub, whose own user has 120
// followers. The toolbar's user button opens the own profile; its
// followers count opens the followers list, which, scrolled to its end,
// holds all 120 rows after three page requests, each row with its picture.
// A row opens that follower's profile; "Follow" turns into a green "I am
// following" and the sync it starts sends the follow.
// Screenshots in build/test-output/desktop/users/.
#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/base/Files.h"
#include "platform/gfx/Image.h"
#include "support/BuildPaths.h"
#include "support/DesktopControl.h"
#include "support/DesktopFixture.h"
#include "support/DesktopProgram.h"
#include "support/DesktopStorage.h"
#include "support/HubPeerProgram.h"

namespace {

const std::string kUsersSource = ORV_SOURCE_DIR;
const std::string kUsersExtract = orvtest::portoExtract();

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

class UsersDesktopTest : public orvtest::DesktopFixture {
 protected:
  UsersDesktopTest() : DesktopFixture("users") {}

  void SetUp() override {
    if (!base::files::exists(kUsersExtract)) {
      GTEST_SKIP() << "no OpenStreetMap extract at " << kUsersExtract;
    }
    DesktopFixture::SetUp();
  }
};

TEST_F(UsersDesktopTest, OnATabletTheOwnFollowersPageToTheEndAndOneIsFollowed) {
  ASSERT_EQ(orvtest::importAndInstallPorto(storage_, dir_.path()), "");
  ASSERT_EQ(orvtest::answerUsageQuestionBeforehand(storage_), "");
  auto peer = orvtest::HubPeerProgram::start(usersTable());
  ASSERT_TRUE(peer) << peer.error();
  network_ = "wifi";
  auto program = startProgram(
      "orvane.log", {"--hub-url", (*peer)->url(), "--idiom", "tablet", "--window-scale", "1"});
  ASSERT_TRUE(program);
  auto& control = program->control();
  const auto onScreen = [&] { return ::testing::PrintToString(control.texts()); };
  ASSERT_TRUE(orvtest::pollUntil(120, [&] { return (*peer)->answered() >= kUsersStartRows; }))
      << (*peer)->output() << program->log();
  screenshot(*program, "1-porto");

  // The user button: the own profile, "My Profile", with its 120 followers. On a
  // tablet it opens in a popover, and every later screen inside it.
  ASSERT_TRUE(control.tap("map.user")) << control.error();
  ASSERT_TRUE(control.waitForView("profile.followers")) << control.error() << "\n" << onScreen();
  screenshot(*program, "2-own-profile");
  EXPECT_TRUE(control.showsText("My Profile")) << onScreen();
  EXPECT_TRUE(control.showsText("120")) << onScreen();

  // The followers count: the list's first page.
  ASSERT_TRUE(control.tap("profile.followers")) << control.error();
  ASSERT_TRUE(orvtest::pollUntil(120, [&] { return (*peer)->answered() >= kUsersStartRows + 1; }))
      << (*peer)->output() << program->log();
  ASSERT_TRUE(control.waitForView("users.row.0")) << control.error() << "\n" << onScreen();
  screenshot(*program, "3-followers");

  // Scrolled to its end the list asks for the two further pages, then for
  // no more: 120 rows after three requests. The last page's rows arrive
  // after its answer: the list is scrolled on until its last row shows.
  EXPECT_TRUE(orvtest::pollUntil(300,
                                 [&] {
                                   return control.scroll("users.list", 0, 3000) &&
                                          control.waitForIdle() &&
                                          (*peer)->answered() >= kUsersPagesRows &&
                                          control.frame("users.row.119");
                                 }))
      << control.error() << "\n"
      << (*peer)->output() << onScreen();
  EXPECT_FALSE(control.frame("users.row.120")) << "more than 120 rows";
  const auto list = control.frame("users.list");
  ASSERT_TRUE(list) << control.error();
  const gfx::Image end = screenshot(*program, "4-followers-end");
  ASSERT_FALSE(end.isNull());
  // Every row shows its follower's picture beside the name.
  EXPECT_GT(colouredPixels(end, list->x, list->y, 60, list->height), 8000)
      << "the rows show no pictures";
  EXPECT_EQ((*peer)->answered(), kUsersPagesRows) << "the end of the list asked again:\n"
                                                  << (*peer)->output();

  // Back at the top, the third row opens Eva Costa's profile with a blue
  // "Follow".
  ASSERT_TRUE(control.scroll("users.list", 0, -100000)) << control.error();
  ASSERT_TRUE(control.waitForView("users.row.2")) << control.error();
  EXPECT_THAT(control.texts("users.row.2"), ::testing::Contains("Eva Costa"));
  screenshot(*program, "5-followers-top");
  ASSERT_TRUE(control.tap("users.row.2")) << control.error();
  ASSERT_TRUE(orvtest::pollUntil(120, [&] { return (*peer)->answered() >= kUsersProfileRows; }))
      << (*peer)->output() << program->log();
  ASSERT_TRUE(control.waitForView("profile.follow")) << control.error() << "\n" << onScreen();
  screenshot(*program, "6-follower-profile");
  EXPECT_TRUE(control.showsText("Eva Costa")) << onScreen();
  EXPECT_THAT(control.texts("profile.follow"), ::testing::ElementsAre("Follow"));

  // Follow: a green "I am following", and the sync it starts sends it.
  ASSERT_TRUE(control.tap("profile.follow")) << control.error();
  ASSERT_TRUE(control.waitForIdle()) << control.error();
  EXPECT_THAT(control.texts("profile.follow"), ::testing::ElementsAre("I am following"));
  const auto follow = control.frame("profile.follow");
  ASSERT_TRUE(follow) << control.error();
  EXPECT_GT(greenPixels(screenshot(*program, "7-follower-followed"), follow->x, follow->y,
                        follow->width, follow->height),
            100)
      << "\"I am following\" is not green";
  EXPECT_TRUE((*peer)->waitUntilAllAnswered(120))
      << (*peer)->answered() << " of " << (*peer)->rowCount() << " rows answered:\n"
      << (*peer)->output() << program->log();

  stopProgram(*program);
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
