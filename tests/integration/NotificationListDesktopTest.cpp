// The notification list and the usage question in the running program:
// orvane in its window over the tile tests' town under a virtual X server,
// against the scripted Hub whose table answers the first sync's
// notification fetch with one unread notification of each type. The town
// was installed by a headless run of the program, its first start, so the
// window's start is the second: once its first sync has ended the usage
// question comes, once. On a tablet the toolbar's notification button opens
// the list; "Done" closes it, all notifications are read, the read marks go
// to the Hub and the button's mark goes. On a phone the question comes only after the sync's end
// and its "Yes" is kept. Screenshots in build/test-output/desktop/notification-list/.
#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "DesktopTown.h"
#include "platform/base/Files.h"
#include "platform/gfx/Image.h"
#include "support/BuildPaths.h"
#include "support/DesktopControl.h"
#include "support/DesktopFixture.h"
#include "support/DesktopProgram.h"
#include "support/DesktopStorage.h"
#include "support/HubPeerProgram.h"

namespace {

const std::string kNotifListSource = ORV_SOURCE_DIR;

// The first sync's rows up to and with the held notification fetch; the
// rows of the first sync and the pass after it.
constexpr std::size_t kNotifListFetchRow = 5;
constexpr std::size_t kNotifListFirstSyncRows = 15;
// How the question about the usage data begins.
constexpr const char* kNotifListUsageQuestion = "Contribute and help improve this app";

// The yellow mark of the tablet's notification button for news.
bool notifListYellow(const gfx::Rgba8& p) {
  return std::abs(p.r - 255) <= 6 && std::abs(p.g - 214) <= 6 && std::abs(p.b - 10) <= 12;
}

int notifListCount(const gfx::Image& shot, const orvtest::PixelBox& box,
                   bool (*test)(const gfx::Rgba8&)) {
  int n = 0;
  for (int y = std::max(0, box.y); y < std::min(shot.height(), box.y + box.height); ++y) {
    for (int x = std::max(0, box.x); x < std::min(shot.width(), box.x + box.width); ++x) {
      n += test(shot.pixel(x, y)) ? 1 : 0;
    }
  }
  return n;
}

class NotificationListDesktopTest : public orvtest::DesktopFixture {
 protected:
  NotificationListDesktopTest() : DesktopFixture("notification-list") {}

  void SetUp() override {
    DesktopFixture::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(desktoptown::install(storage_, dir_.file("install.log")), "");
  }

  // orvane against the peer, its window shown; the peer waits at the
  // notification fetch.
  std::unique_ptr<orvtest::DesktopProgram> start(const std::vector<std::string>& more) {
    auto peer = orvtest::HubPeerProgram::start(kNotifListSource +
                                               "/tests/data/hub/notification-list-desktop.json");
    EXPECT_TRUE(peer) << peer.error();
    if (!peer) return nullptr;
    peer_ = std::move(*peer);
    network_ = "wifi";
    std::vector<std::string> arguments{"--hub-url", peer_->url()};
    arguments.insert(arguments.end(), more.begin(), more.end());
    // The fetch is held only a few seconds before the program gives up on
    // it: the test goes on as soon as the fetch waits.
    auto program = startProgram("orvane.log", arguments, {}, /*settle=*/false);
    if (!program) return nullptr;
    EXPECT_TRUE(orvtest::pollUntil(60, [&] { return peer_->answered() >= kNotifListFetchRow - 1; }))
        << peer_->output() << program->log();
    return program;
  }

  // Closes the program and the peer; `rows` answered as the table says.
  void finish(orvtest::DesktopProgram& program, std::size_t rows) {
    stopProgram(program);
    peer_->stop();
    EXPECT_EQ(peer_->answered(), rows) << peer_->output();
    for (const std::string& failure : peer_->failures()) {
      EXPECT_EQ(failure.find("FAILED: row"), std::string::npos) << peer_->output();
    }
  }

  std::unique_ptr<orvtest::HubPeerProgram> peer_;
};

TEST_F(NotificationListDesktopTest, OnATabletTheToolbarButtonOpensTheListAndDoneMarksAllRead) {
  auto program = start({"--idiom", "tablet", "--window-scale", "1"});
  ASSERT_TRUE(program);
  auto& control = program->control();
  peer_->release();
  ASSERT_TRUE(orvtest::pollUntil(60, [&] { return peer_->answered() >= kNotifListFirstSyncRows; }))
      << peer_->output() << program->log();

  // The sync has ended: the usage question, answered "No".
  ASSERT_TRUE(control.waitForAlert(kNotifListUsageQuestion))
      << "no usage question: " << control.error() << "\n"
      << program->log();
  screenshot(*program, "tablet-1-usage-question");
  ASSERT_TRUE(control.tap("alert.button.0")) << control.error();
  ASSERT_TRUE(control.waitForIdle()) << control.error();
  EXPECT_FALSE(control.frame("alert.button.0")) << "the question stayed";
  const gfx::Image news = screenshot(*program, "tablet-2-news");
  ASSERT_FALSE(news.isNull());
  const auto button = control.frame("map.notifications");
  ASSERT_TRUE(button) << control.error();
  EXPECT_GT(notifListCount(news, *button, notifListYellow), 30)
      << "no mark for the unread notifications";

  // The button opens the list over the map.
  ASSERT_TRUE(control.tap("map.notifications")) << control.error();
  ASSERT_TRUE(control.waitForView("notifications.done")) << control.error();
  screenshot(*program, "tablet-3-list");

  // "Done" closes it: all read, the mark gone.
  ASSERT_TRUE(control.tap("notifications.done")) << control.error();
  ASSERT_TRUE(control.waitForIdle()) << control.error();
  EXPECT_FALSE(control.frame("notifications.done")) << "the list stayed";
  const gfx::Image closed = screenshot(*program, "tablet-4-closed");
  ASSERT_FALSE(closed.isNull());
  const auto after = control.frame("map.notifications");
  ASSERT_TRUE(after) << control.error();
  EXPECT_LT(notifListCount(closed, *after, notifListYellow), 5) << "the mark stayed";
  EXPECT_FALSE(control.frame("alert.button.0")) << "the question came again";
  // The sync the read marks started sends them.
  EXPECT_TRUE(peer_->waitUntilAllAnswered(60)) << peer_->output() << program->log();
  finish(*program, peer_->rowCount());
  EXPECT_EQ(orvtest::hubValue(storage_, "select count(*) from Notification where notif_status=0"),
            0);
  EXPECT_EQ(orvtest::hubValue(storage_, "select count(*) from Notification"), 11);
  // The package has no usage upload pass phrase: the opened list's step,
  // a usage record, is not written.
  EXPECT_EQ(orvtest::hubValue(storage_,
                              "select count(*) from Notification_step where "
                              "notifstep_step_id=6"),
            0)
      << "the opened list's step";
}

TEST_F(NotificationListDesktopTest, OnAPhoneTheSecondStartAsksTheUsageQuestionAfterTheFirstSync) {
  auto program = start({});
  ASSERT_TRUE(program);
  auto& control = program->control();
  // The sync waits at the fetch: no question yet.
  EXPECT_FALSE(control.frame("alert.button.0")) << "a prompt before the sync ended";
  peer_->release();
  screenshot(*program, "phone-1-syncing");
  ASSERT_TRUE(orvtest::pollUntil(60, [&] { return peer_->answered() >= kNotifListFirstSyncRows; }))
      << peer_->output() << program->log();

  // The question, answered "Yes".
  ASSERT_TRUE(control.waitForAlert(kNotifListUsageQuestion))
      << "no usage question: " << control.error() << "\n"
      << program->log();
  screenshot(*program, "phone-2-usage-question");
  ASSERT_TRUE(control.tap("alert.button.1")) << control.error();
  ASSERT_TRUE(control.waitForIdle()) << control.error();
  EXPECT_FALSE(control.frame("alert.button.1")) << "the question stayed";
  screenshot(*program, "phone-3-answered");
  finish(*program, kNotifListFirstSyncRows);

  const auto preferences =
      base::files::readFile(storage_ + "/Preferences/com.orvane.citymaps.json");
  ASSERT_TRUE(preferences);
  const auto defaults = nlohmann::json::parse(*preferences, nullptr, false);
  EXPECT_EQ(defaults.value("noappstarts", 0), 2);
  EXPECT_EQ(defaults.value("usagetrmsgnew", false), true) << "asked once";
  EXPECT_EQ(defaults.value("usagetrnew", false), true) << "the answer";
}

}  // namespace
