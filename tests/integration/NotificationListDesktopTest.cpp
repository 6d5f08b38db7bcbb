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
#include "support/DesktopProgram.h"
#include "support/HubPeerProgram.h"
#include "support/ProgramRun.h"
#include "support/TempDir.h"
#include "support/XvfbServer.h"

namespace {

const std::string kNotifListSource = ORV_SOURCE_DIR;

// The first sync's rows up to and with the held notification fetch; the
// rows of the first sync and the pass after it.
constexpr std::size_t kNotifListFetchRow = 5;
constexpr std::size_t kNotifListFirstSyncRows = 15;

// The tablet window (768 x 1024 at scale 1): the notification button in the
// top toolbar and its yellow mark for news; "Done" at the right of the
// list's bar in the popover.
struct NotifListTablet {
  int buttonX = 0, buttonY = 0;
  int markX = 0, markY = 0, markW = 0, markH = 0;
  int doneX = 0, doneY = 0;
};
const NotifListTablet kNotifListTablet{501, 41, 490, 22, 35, 25, 632, 92};

bool notifListYellow(const gfx::Rgba8& p) {
  return std::abs(p.r - 255) <= 6 && std::abs(p.g - 214) <= 6 && std::abs(p.b - 10) <= 12;
}

int notifListCount(const gfx::Image& shot, int x0, int y0, int w, int h,
                   bool (*test)(const gfx::Rgba8&)) {
  int n = 0;
  for (int y = std::max(0, y0); y < std::min(shot.height(), y0 + h); ++y) {
    for (int x = std::max(0, x0); x < std::min(shot.width(), x0 + w); ++x) {
      n += test(shot.pixel(x, y)) ? 1 : 0;
    }
  }
  return n;
}

class NotificationListDesktopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto server = orvtest::XvfbServer::start(1400, 1400);
    ASSERT_TRUE(server) << "the test needs a virtual X server: " << server.error();
    server_ = std::move(*server);
    storage_ = dir_.file("storage");
    ASSERT_EQ(desktoptown::install(storage_, dir_.file("install.log")), "");
  }

  gfx::Image steady(orvtest::DesktopProgram& program, const std::string& name) {
    const gfx::Image shot = program.captureWhenSteady(30, 0.5, 3);
    EXPECT_FALSE(shot.isNull()) << "the picture did not settle: " << name;
    if (!shot.isNull()) orvtest::saveScreenshot(shot, "notification-list/" + name);
    return shot;
  }

  // orvane against the peer, its window shown; the peer waits at the
  // notification fetch.
  std::unique_ptr<orvtest::DesktopProgram> start(const std::vector<std::string>& more) {
    auto peer = orvtest::HubPeerProgram::start(kNotifListSource +
                                               "/tests/data/hub/notification-list-desktop.json");
    EXPECT_TRUE(peer) << peer.error();
    if (!peer) return nullptr;
    peer_ = std::move(*peer);
    std::vector<std::string> arguments{
        "--storage", storage_, "--resources", orvtest::packageResources(),
        "--network", "wifi",   "--hub-url",   peer_->url()};
    arguments.insert(arguments.end(), more.begin(), more.end());
    std::string problem;
    auto program = orvtest::DesktopProgram::start(*server_, "orvane", arguments,
                                                  dir_.file("orvane.log"), &problem);
    EXPECT_TRUE(program) << problem;
    if (!program) return nullptr;
    EXPECT_TRUE(program->waitForWindow("Orvane", 60)) << program->log();
    EXPECT_TRUE(orvtest::pollUntil(60, [&] { return peer_->answered() >= kNotifListFetchRow - 1; }))
        << peer_->output() << program->log();
    return program;
  }

  // Closes the program and the peer; `rows` answered as the table says.
  void finish(orvtest::DesktopProgram& program, std::size_t rows) {
    program.close();
    EXPECT_EQ(program.waitForExit(60), 0) << program.log();
    peer_->stop();
    EXPECT_EQ(peer_->answered(), rows) << peer_->output();
    for (const std::string& failure : peer_->failures()) {
      EXPECT_EQ(failure.find("FAILED: row"), std::string::npos) << peer_->output();
    }
  }

  orvtest::TempDir dir_;
  std::unique_ptr<orvtest::XvfbServer> server_;
  std::unique_ptr<orvtest::HubPeerProgram> peer_;
  std::string storage_;
};

TEST_F(NotificationListDesktopTest, OnATabletTheToolbarButtonOpensTheListAndDoneMarksAllRead) {
  auto program = start({"--idiom", "tablet", "--window-scale", "1"});
  ASSERT_TRUE(program);
  peer_->release();
  ASSERT_TRUE(orvtest::pollUntil(60, [&] { return peer_->answered() >= kNotifListFirstSyncRows; }))
      << peer_->output() << program->log();

  // The sync has ended: the usage question, answered "No".
  gfx::Image question;
  const bool answered = orvtest::answerAlert(*program, 0, 2, 60, &question);
  orvtest::saveScreenshot(question, "notification-list/tablet-1-usage-question");
  ASSERT_TRUE(answered) << "no usage question\n" << program->log();
  const gfx::Image news = steady(*program, "tablet-2-news");
  const NotifListTablet& at = kNotifListTablet;
  EXPECT_GT(notifListCount(news, at.markX, at.markY, at.markW, at.markH, notifListYellow), 30)
      << "no mark for the unread notifications";

  // The button opens the list over the map.
  ASSERT_TRUE(orvtest::clickAndWaitForChange(*program, at.buttonX, at.buttonY));
  steady(*program, "tablet-3-list");

  // "Done" closes it: all read, the mark gone.
  ASSERT_TRUE(orvtest::clickAndWaitForChange(*program, at.doneX, at.doneY));
  const gfx::Image closed = steady(*program, "tablet-4-closed");
  EXPECT_LT(notifListCount(closed, at.markX, at.markY, at.markW, at.markH, notifListYellow), 5)
      << "the mark stayed";
  EXPECT_FALSE(orvtest::alertBox(closed)) << "the question came again";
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
  // The sync waits at the fetch: no question yet.
  const gfx::Image syncing = steady(*program, "phone-1-syncing");
  EXPECT_FALSE(orvtest::alertBox(syncing)) << "a prompt before the sync ended";
  peer_->release();
  ASSERT_TRUE(orvtest::pollUntil(60, [&] { return peer_->answered() >= kNotifListFirstSyncRows; }))
      << peer_->output() << program->log();

  // The question, answered "Yes".
  gfx::Image question;
  const bool answered = orvtest::answerAlert(*program, 1, 2, 60, &question);
  orvtest::saveScreenshot(question, "notification-list/phone-2-usage-question");
  ASSERT_TRUE(answered) << "no usage question\n" << program->log();
  EXPECT_FALSE(orvtest::alertBox(steady(*program, "phone-3-answered")));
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
