// Hub notifications in the running program: orvane in its window over the
// tile tests' town under a virtual X server, against the scripted Hub whose
// table answers the first sync's notification fetch with three unread
// notifications. The fetch's answer waits until the map screen has been
// seen without a badge; once it goes, the phone's menu button shows the
// white badge with the count 3, the tablet's notification button its yellow
// mark, and the Hub store holds the three unread rows. Screenshots in
// build/test-output/desktop/notifications/.
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "DesktopTown.h"
#include "platform/base/Files.h"
#include "platform/gfx/Image.h"
#include "support/DesktopProgram.h"
#include "support/HubPeerProgram.h"
#include "support/ProgramRun.h"
#include "support/TempDir.h"
#include "support/XvfbServer.h"

namespace {

const std::string kNotifSource = ORV_SOURCE_DIR;

// A rectangle of window pixels.
struct NotifRect {
  int x = 0, y = 0, w = 0, h = 0;
};

// What the badge looks like where it appears, per window.
struct NotifWindow {
  const char* name;
  std::vector<std::string> arguments;
  NotifRect badge;                        // where the badge appears
  bool (*badgePixel)(const gfx::Rgba8&);  // a pixel of the badge there
  int least;                              // how many more such pixels the badge adds
};

// The phone's badge: the white pill behind the count, on the red bar.
bool notifBadgeWhite(const gfx::Rgba8& p) {
  return p.r >= 235 && p.g >= 235 && p.b >= 235;
}
// The tablet's notification button with news: its yellow dot.
bool notifBubbleYellow(const gfx::Rgba8& p) {
  return std::abs(p.r - 255) <= 6 && std::abs(p.g - 214) <= 6 && std::abs(p.b - 10) <= 12;
}

// The phone window (640 x 1136): the menu button at the bar's left; the
// tablet's (768 x 1024 at scale 1): its top toolbar.
const NotifWindow kNotifPhone{"phone", {}, {0, 40, 240, 90}, notifBadgeWhite, 400};
const NotifWindow kNotifTablet{
    "tablet", {"--idiom", "tablet", "--window-scale", "1"}, {0, 0, 768, 80}, notifBubbleYellow, 30};

// The first sync's rows up to and with the held notification fetch.
constexpr std::size_t kNotifFetchRow = 5;

int notifCount(const gfx::Image& shot, const NotifRect& r, bool (*test)(const gfx::Rgba8&)) {
  int n = 0;
  for (int y = std::max(0, r.y); y < std::min(shot.height(), r.y + r.h); ++y) {
    for (int x = std::max(0, r.x); x < std::min(shot.width(), r.x + r.w); ++x) {
      n += test(shot.pixel(x, y)) ? 1 : 0;
    }
  }
  return n;
}

class NotificationsDesktopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto server = orvtest::XvfbServer::start(1400, 1400);
    ASSERT_TRUE(server) << "the test needs a virtual X server: " << server.error();
    server_ = std::move(*server);
    storage_ = dir_.file("storage");
    ASSERT_EQ(desktoptown::install(storage_, dir_.file("install.log")), "");
    ASSERT_EQ(orvtest::answerUsageQuestionBeforehand(storage_), "");
  }

  gfx::Image steady(orvtest::DesktopProgram& program, const std::string& name) {
    const gfx::Image shot = program.captureWhenSteady(30, 0.5, 3);
    EXPECT_FALSE(shot.isNull()) << "the picture did not settle: " << name;
    if (!shot.isNull()) orvtest::saveScreenshot(shot, "notifications/" + name);
    return shot;
  }

  void runScenario(const NotifWindow& window) {
    auto peer =
        orvtest::HubPeerProgram::start(kNotifSource + "/tests/data/hub/notifications-desktop.json");
    ASSERT_TRUE(peer) << peer.error();
    std::vector<std::string> arguments{
        "--storage", storage_, "--resources", orvtest::packageResources(),
        "--network", "wifi",   "--hub-url",   (*peer)->url()};
    arguments.insert(arguments.end(), window.arguments.begin(), window.arguments.end());
    std::string problem;
    auto program = orvtest::DesktopProgram::start(*server_, "orvane", arguments,
                                                  dir_.file("orvane.log"), &problem);
    ASSERT_TRUE(program) << problem;
    ASSERT_TRUE(program->waitForWindow("Orvane", 60)) << program->log();
    const std::string prefix = std::string(window.name) + "-";

    // The sync has asked for the notifications; their answer waits.
    ASSERT_TRUE(orvtest::pollUntil(60, [&] { return (*peer)->answered() >= kNotifFetchRow - 1; }))
        << (*peer)->output() << program->log();
    const gfx::Image before = steady(*program, prefix + "1-before-fetch");
    ASSERT_FALSE(before.isNull());
    const int plain = notifCount(before, window.badge, window.badgePixel);

    // The answer goes: the badge appears.
    (*peer)->release();
    gfx::Image after;
    const bool shown = orvtest::pollUntil(60, [&] {
      after = program->capture();
      return !after.isNull() &&
             notifCount(after, window.badge, window.badgePixel) >= plain + window.least;
    });
    after = steady(*program, prefix + "2-badge");
    EXPECT_TRUE(shown) << "no badge: " << notifCount(after, window.badge, window.badgePixel)
                       << " badge pixels, " << plain << " before\n"
                       << (*peer)->output() << program->log();
    EXPECT_TRUE((*peer)->waitUntilAllAnswered(60))
        << (*peer)->answered() << " of " << (*peer)->rowCount() << " rows answered:\n"
        << (*peer)->output() << program->log();
    steady(*program, prefix + "3-after-sync");

    program->close();
    EXPECT_EQ(program->waitForExit(60), 0) << program->log();
    (*peer)->stop();
    EXPECT_EQ((*peer)->answered(), (*peer)->rowCount()) << (*peer)->output();
    for (const std::string& failure : (*peer)->failures()) {
      EXPECT_EQ(failure.find("FAILED: row"), std::string::npos) << (*peer)->output();
    }
    EXPECT_EQ(orvtest::hubValue(storage_, "select count(*) from Notification where notif_status=0"),
              3);
  }

  orvtest::TempDir dir_;
  std::unique_ptr<orvtest::XvfbServer> server_;
  std::string storage_;
};

TEST_F(NotificationsDesktopTest, OnAPhoneTheMenuButtonShowsTheCountOfUnreadNotifications) {
  runScenario(kNotifPhone);
}

TEST_F(NotificationsDesktopTest, OnATabletTheNotificationButtonShowsThereAreUnreadNotifications) {
  runScenario(kNotifTablet);
}

}  // namespace
