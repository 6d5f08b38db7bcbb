// Hub notifications in the running program: orvane in its window over the
// tile tests' town under a virtual X server, against the scripted Hub whose
// table answers the first sync's notification fetch with three unread
// notifications. The fetch's answer waits until the map screen has been
// seen without a badge; once it goes, the phone's menu button shows the
// white badge with the count 3, the tablet's notification button its yellow
// mark, and the Hub store holds the three unread rows. Screenshots in
// build/test-output/desktop/notifications/.
#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "DesktopTown.h"
#include "platform/gfx/Image.h"
#include "support/DesktopControl.h"
#include "support/DesktopFixture.h"
#include "support/DesktopPictures.h"
#include "support/DesktopProgram.h"
#include "support/DesktopStorage.h"
#include "support/HubPeerProgram.h"

namespace {

const std::string kNotifSource = ORV_SOURCE_DIR;

// Where the news shows, per window, and what it looks like there.
struct NotifWindow {
  const char* name;
  std::vector<std::string> arguments;
  const char* news;                       // the badge's view, with the count (empty: none)
  const char* count;                      // the count it shows
  const char* drawnIn;                    // the view in whose frame the news is drawn
  bool (*badgePixel)(const gfx::Rgba8&);  // a pixel of the news there
  int least;                              // how many such pixels it has at least
};

// The phone's badge: the white pill behind the count, on the red bar.
bool notifBadgeWhite(const gfx::Rgba8& p) {
  return p.r >= 235 && p.g >= 235 && p.b >= 235;
}
// The tablet's notification button with news: its yellow dot.
bool notifBubbleYellow(const gfx::Rgba8& p) {
  return std::abs(p.r - 255) <= 6 && std::abs(p.g - 214) <= 6 && std::abs(p.b - 10) <= 12;
}

// The phone window (640 x 1136): the badge on the menu button at the bar's
// left; the tablet's (768 x 1024 at scale 1): the notification button in
// its top toolbar.
const NotifWindow kNotifPhone{"phone", {}, "menu.badge", "3", "menu.badge", notifBadgeWhite, 200};
const NotifWindow kNotifTablet{"tablet",
                               {"--idiom", "tablet", "--window-scale", "1"},
                               "",
                               "",
                               "map.notifications",
                               notifBubbleYellow,
                               30};

// The first sync's rows up to and with the held notification fetch.
constexpr std::size_t kNotifFetchRow = 5;

int notifCount(const gfx::Image& shot, const orvtest::PixelBox& r,
               bool (*test)(const gfx::Rgba8&)) {
  int n = 0;
  for (int y = std::max(0, r.y); y < std::min(shot.height(), r.y + r.height); ++y) {
    for (int x = std::max(0, r.x); x < std::min(shot.width(), r.x + r.width); ++x) {
      n += test(shot.pixel(x, y)) ? 1 : 0;
    }
  }
  return n;
}

class NotificationsDesktopTest : public orvtest::DesktopFixture {
 protected:
  NotificationsDesktopTest() : DesktopFixture("notifications") {}

  void SetUp() override {
    DesktopFixture::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(desktoptown::install(storage_, dir_.file("install.log")), "");
    ASSERT_EQ(orvtest::answerUsageQuestionBeforehand(storage_), "");
  }

  void runScenario(const NotifWindow& window) {
    auto peer =
        orvtest::HubPeerProgram::start(kNotifSource + "/tests/data/hub/notifications-desktop.json");
    ASSERT_TRUE(peer) << peer.error();
    network_ = "wifi";
    std::vector<std::string> arguments{"--hub-url", (*peer)->url()};
    arguments.insert(arguments.end(), window.arguments.begin(), window.arguments.end());
    // The fetch is held only a few seconds before the program gives up on
    // it: the window is looked at as soon as the fetch waits.
    auto program = startProgram("orvane.log", arguments, {}, /*settle=*/false);
    ASSERT_TRUE(program);
    auto& control = program->control();
    const std::string prefix = std::string(window.name) + "-";

    // The sync has asked for the notifications; their answer waits.
    ASSERT_TRUE(orvtest::pollUntil(60, [&] { return (*peer)->answered() >= kNotifFetchRow - 1; }))
        << (*peer)->output() << program->log();
    if (*window.news) {
      EXPECT_FALSE(control.frame(window.news)) << "a badge before the fetch";
    } else if (const auto drawn = control.frame(window.drawnIn)) {
      const gfx::Image before = program->capture();
      ASSERT_FALSE(before.isNull());
      orvtest::saveScreenshot(before, "notifications/" + prefix + "1-before-fetch");
      EXPECT_LT(notifCount(before, *drawn, window.badgePixel), 5) << "news before the fetch";
    }

    // The answer goes: the badge appears, on the phone with the count.
    (*peer)->release();
    if (*window.news) {
      ASSERT_TRUE(control.waitForView(window.news)) << "no badge: " << control.error() << "\n"
                                                    << (*peer)->output() << program->log();
      EXPECT_THAT(control.texts(window.news), ::testing::ElementsAre(window.count));
    }
    EXPECT_TRUE((*peer)->waitUntilAllAnswered(60))
        << (*peer)->answered() << " of " << (*peer)->rowCount() << " rows answered:\n"
        << (*peer)->output() << program->log();
    const gfx::Image after = screenshot(*program, prefix + "2-badge");
    ASSERT_FALSE(after.isNull());
    const auto drawn = control.frame(window.drawnIn);
    ASSERT_TRUE(drawn) << control.error();
    EXPECT_GE(notifCount(after, *drawn, window.badgePixel), window.least)
        << "the news is not drawn";

    stopProgram(*program);
    (*peer)->stop();
    EXPECT_EQ((*peer)->answered(), (*peer)->rowCount()) << (*peer)->output();
    for (const std::string& failure : (*peer)->failures()) {
      EXPECT_EQ(failure.find("FAILED: row"), std::string::npos) << (*peer)->output();
    }
    EXPECT_EQ(orvtest::hubValue(storage_, "select count(*) from Notification where notif_status=0"),
              3);
  }
};

TEST_F(NotificationsDesktopTest, OnAPhoneTheMenuButtonShowsTheCountOfUnreadNotifications) {
  runScenario(kNotifPhone);
}

TEST_F(NotificationsDesktopTest, OnATabletTheNotificationButtonShowsThereAreUnreadNotifications) {
  runScenario(kNotifTablet);
}

}  // namespace
