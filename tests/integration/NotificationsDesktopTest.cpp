// Hub notifications in the running program: orvane in its window over the
// tile tests' town under a virtual X server, against the scripted Hub whose
// table answers the first sync's notification fetch with three unread
// notifications. The fetch's answer waits until the map screen has been
// seen without a badge; once it goes, the phone's menu button shows the
// white badge with the count 3, the tablet's notification button its yellow
// mark, and the Hub store holds the three unread rows. The test drives the
// program through its control channel; the held answer is let go at once
// after the look without a badge, well within the program's 10 s request
// time-out. Screenshots in build/test-output/desktop/notifications/.
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "DesktopTown.h"
#include "platform/gfx/Image.h"
#include "support/BuildPaths.h"
#include "support/DesktopControl.h"
#include "support/DesktopFixture.h"
#include "support/DesktopPictures.h"
#include "support/DesktopProgram.h"
#include "support/DesktopStorage.h"
#include "support/HubPeerProgram.h"

namespace {

const std::string kNotifSource = ORV_SOURCE_DIR;

// The tablet's notification button with news: its yellow dot.
bool notifBubbleYellow(const gfx::Rgba8& p) {
  return std::abs(p.r - 255) <= 6 && std::abs(p.g - 214) <= 6 && std::abs(p.b - 10) <= 12;
}

// The first sync's rows up to and with the held notification fetch.
constexpr std::size_t kNotifFetchRow = 5;

// Yellow pixels of the notification button's dot inside a frame.
int yellowPixels(const gfx::Image& shot, const orvtest::PixelBox& r) {
  int n = 0;
  for (int y = std::max(0, r.y); y < std::min(shot.height(), r.y + r.height); ++y) {
    for (int x = std::max(0, r.x); x < std::min(shot.width(), r.x + r.width); ++x) {
      n += notifBubbleYellow(shot.pixel(x, y)) ? 1 : 0;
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
    network_ = "wifi";
  }

  // orvane against the scripted Hub, started while the Hub answers its
  // first sync; returned once the notification fetch is held.
  std::unique_ptr<orvtest::DesktopProgram> startHeld(
      const std::vector<std::string>& window, std::unique_ptr<orvtest::HubPeerProgram>& peer) {
    auto started =
        orvtest::HubPeerProgram::start(kNotifSource + "/tests/data/hub/notifications-desktop.json");
    EXPECT_TRUE(started) << started.error();
    if (!started) return nullptr;
    peer = std::move(*started);
    std::vector<std::string> more{"--hub-url", peer->url()};
    more.insert(more.end(), window.begin(), window.end());
    auto program = startProgram("orvane.log", more, {}, false);
    if (!program) return nullptr;
    // The sync has asked for the notifications; their answer waits.
    EXPECT_TRUE(orvtest::pollUntil(60, [&] { return peer->answered() >= kNotifFetchRow - 1; }))
        << peer->output() << program->log();
    return program;
  }

  // The rest of the sync answered, the program closed, the Hub's table
  // answered in full and the three notifications stored unread.
  void finish(orvtest::DesktopProgram& program, orvtest::HubPeerProgram& peer,
              const std::string& prefix) {
    EXPECT_TRUE(peer.waitUntilAllAnswered(60))
        << peer.answered() << " of " << peer.rowCount() << " rows answered:\n"
        << peer.output() << program.log();
    screenshot(program, prefix + "3-after-sync");
    stopProgram(program);
    peer.stop();
    EXPECT_EQ(peer.answered(), peer.rowCount()) << peer.output();
    for (const std::string& failure : peer.failures()) {
      EXPECT_EQ(failure.find("FAILED: row"), std::string::npos) << peer.output();
    }
    EXPECT_EQ(orvtest::hubValue(storage_, "select count(*) from Notification where notif_status=0"),
              3);
  }
};

TEST_F(NotificationsDesktopTest, OnAPhoneTheMenuButtonShowsTheCountOfUnreadNotifications) {
  std::unique_ptr<orvtest::HubPeerProgram> peer;
  auto program = startHeld({}, peer);
  ASSERT_TRUE(program && peer);
  auto& control = program->control();
  // The map screen without a badge, then the answer goes at once.
  ASSERT_TRUE(control.frame("nav.menu")) << control.error();
  EXPECT_FALSE(control.frame("menu.badge")) << "a badge before the notifications came";
  peer->release();
  screenshot(*program, "phone-1-fetch-released");
  // The menu button's white badge with the count.
  ASSERT_TRUE(control.waitForView("menu.badge")) << control.error() << "\n"
                                                 << peer->output() << program->log();
  EXPECT_EQ(control.texts("menu.badge"), std::vector<std::string>{"3"});
  screenshot(*program, "phone-2-badge");
  finish(*program, *peer, "phone-");
}

TEST_F(NotificationsDesktopTest, OnATabletTheNotificationButtonShowsThereAreUnreadNotifications) {
  std::unique_ptr<orvtest::HubPeerProgram> peer;
  auto program = startHeld({"--idiom", "tablet", "--window-scale", "1"}, peer);
  ASSERT_TRUE(program && peer);
  auto& control = program->control();
  // The notification button as it is now, without news: no yellow dot (the
  // picture is the point); then the answer goes at once.
  const auto button = control.frame("map.notifications");
  ASSERT_TRUE(button) << control.error();
  const gfx::Image before = program->capture();
  ASSERT_FALSE(before.isNull());
  EXPECT_LT(yellowPixels(before, *button), 10) << "news shown before the notifications came";
  peer->release();
  orvtest::saveScreenshot(before, "notifications/tablet-1-before-fetch");
  // The button with news: its yellow dot.
  gfx::Image after;
  const bool shown = orvtest::pollUntil(60, [&] {
    const auto now = control.frame("map.notifications");
    after = screenshot(*program, "tablet-2-badge");
    return now && !after.isNull() && yellowPixels(after, *now) >= 30;
  });
  EXPECT_TRUE(shown) << "no yellow dot on the notification button\n"
                     << peer->output() << program->log();
  finish(*program, *peer, "tablet-");
}

}  // namespace
