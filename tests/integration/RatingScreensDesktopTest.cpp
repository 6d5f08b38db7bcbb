// The rating screens as a traveller meets them on a desktop: Porto imported
// and installed on a fresh storage, the Torre dos Clérigos known to the Hub
// and rated by Rui Costa, whom the device's user follows; then `orvane` in
// its window under a virtual X server against the scripted Hub, which
// recommends two users for Porto. The user types "Bolsa", picks the Palácio
// da Bolsa and taps its callout: the place screen opens. Phone and tablet;
// screenshots in build/test-output/desktop/ratings-screens/.
#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/base/Database.h"
#include "platform/base/Files.h"
#include "platform/gfx/Image.h"
#include "support/DesktopProgram.h"
#include "support/HubPeerProgram.h"
#include "support/ProgramRun.h"
#include "support/TempDir.h"
#include "support/XvfbServer.h"

namespace {

const std::string kRateSource = ORV_SOURCE_DIR;
const std::string kRateExtract = orvtest::portoExtract();
// The Torre dos Clérigos, Porto's place 2500, which Rui Costa rated.
constexpr const char* kRateFollowedPlace = "900102500";

// Where the traveller taps, in window pixels: the phone window (640 x 1136)
// and the tablet's at scale 1 (768 x 1024), whose place screen opens in a
// popover below the callout.
struct RateWindow {
  const char* name;
  std::vector<std::string> arguments;
  int mapX, mapY;          // the middle of the map, zoomed into
  int searchX, searchY;    // the search field
  int resultX, resultY;    // the first search result
  int calloutX, calloutY;  // the result's callout on the map
};
const RateWindow kRatePhone{"phone", {}, 320, 560, 320, 84, 250, 190, 400, 500};
const RateWindow kRateTablet{
    "tablet", {"--idiom", "tablet", "--window-scale", "1"}, 384, 560, 224, 42, 240, 104, 376, 452};

// The rows the account's sync at start answers.
constexpr std::size_t kRateStartRows = 12;

template <typename Condition>
bool ratePollUntil(double seconds, Condition condition) {
  const auto start = std::chrono::steady_clock::now();
  while (!condition()) {
    if (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() > seconds)
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

class RatingScreensDesktopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!base::files::exists(kRateExtract)) {
      GTEST_SKIP() << "no OpenStreetMap extract at " << kRateExtract;
    }
    auto server = orvtest::XvfbServer::start(1400, 1400);
    ASSERT_TRUE(server) << "the test needs a virtual X server: " << server.error();
    server_ = std::move(*server);
    storage_ = dir_.file("storage");
    ASSERT_TRUE(base::files::createDirectories(storage_ + "/Documents"));
  }

  orvtest::ToolRun hubTool(const std::vector<std::string>& words, const std::string& logName) {
    std::vector<std::string> arguments{
        "--storage", storage_, "--resources", orvtest::packageResources(), "--map", "9001"};
    arguments.insert(arguments.end(), words.begin(), words.end());
    return orvtest::runProgram("orvane-hub", arguments, dir_.file(logName),
                               orvtest::Captured::OutputAndErrors);
  }

  // Porto installed; the Torre in the place cache with its Hub id 480;
  // Rui Costa (Hub id 501) followed, with his rating 3001 of it.
  void installPortoWithAFollowedRating() {
    ASSERT_EQ(orvtest::importAndInstallPorto(storage_, dir_.path()), "");
    const orvtest::ToolRun pinned = hubTool({"pin", kRateFollowedPlace}, "pin.log");
    ASSERT_EQ(pinned.exitStatus, 0) << pinned.output;
    base::Database hub;
    ASSERT_TRUE(hub.open(storage_ + "/Documents/hub.sqlite", base::OpenMode::ReadWrite));
    ASSERT_TRUE(hub.update("update MapObject set Hub_MapObj_ID=480, persistState=0"));
    ASSERT_TRUE(
        hub.update("insert into User (user_id, user_hub_id, u_name, self, temporary, persistState, "
                   "lastUpdated) values (20, 501, 'Rui Costa', 0, 0, 0, 0)"));
    ASSERT_TRUE(
        hub.update("insert into FollowingUser (followedUserID, user_id, lastUpdated, "
                   "persistState) values (501, 20, 0, 0)"));
    ASSERT_TRUE(hub.update(
        "insert into Recommendation (r_id, hub_id, mapobj_id, author_id, date, message, rating, "
        "languageDetected, persistState, lastUpdated) values (30, 3001, 1, 20, 1700000050, "
        "'Climb it at sunset', 0, 'en', 0, 0)"));
  }

  gfx::Image steady(orvtest::DesktopProgram& program, const std::string& name) {
    const gfx::Image shot = program.captureWhenSteady(30, 0.5, 3);
    EXPECT_FALSE(shot.isNull()) << "the picture did not settle: " << name;
    if (!shot.isNull()) orvtest::saveScreenshot(shot, "ratings-screens/" + name);
    return shot;
  }
  gfx::Image clickAndCapture(orvtest::DesktopProgram& program, int x, int y,
                             const std::string& name) {
    program.click(x, y);
    return steady(program, name);
  }

  void runScenario(const RateWindow& window) {
    ASSERT_NO_FATAL_FAILURE(installPortoWithAFollowedRating());
    auto peer = orvtest::HubPeerProgram::start(kRateSource +
                                               "/tests/data/hub/ratings-screens-desktop.json");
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
    // The account's sync at start, with Porto's recommended users.
    EXPECT_TRUE(ratePollUntil(30, [&] { return (*peer)->answered() >= kRateStartRows; }))
        << (*peer)->output() << program->log();
    const gfx::Image porto = steady(*program, prefix + "1-porto");

    // "Bolsa", the Palácio da Bolsa, its callout: the place screen.
    ASSERT_TRUE(program->zoomInWithDoubleClicks(window.mapX, window.mapY, 3));
    program->click(window.searchX, window.searchY);
    program->captureWhenSteady(20, 0.3);
    program->typeText("Bolsa");
    steady(*program, prefix + "2-search");
    clickAndCapture(*program, window.resultX, window.resultY, prefix + "3-result");
    const gfx::Image place =
        clickAndCapture(*program, window.calloutX, window.calloutY, prefix + "4-place");
    ASSERT_FALSE(porto.isNull() || place.isNull());
    EXPECT_GT(orvtest::changedPixels(porto, place, 0, 0, place.width(), place.height()), 20000)
        << "the callout opened nothing";

    program->close();
    EXPECT_EQ(program->waitForExit(60), 0) << program->log();
    (*peer)->stop();
    EXPECT_EQ((*peer)->answered(), (*peer)->rowCount()) << (*peer)->output();
    for (const std::string& failure : (*peer)->failures()) {
      EXPECT_EQ(failure.find("FAILED: row"), std::string::npos) << (*peer)->output();
    }
  }

  orvtest::TempDir dir_;
  std::unique_ptr<orvtest::XvfbServer> server_;
  std::string storage_;
};

TEST_F(RatingScreensDesktopTest, OnAPhoneThePalacioDaBolsaIsFoundAndOpened) {
  runScenario(kRatePhone);
}

TEST_F(RatingScreensDesktopTest, OnATabletThePalacioDaBolsaIsFoundAndOpened) {
  runScenario(kRateTablet);
}

}  // namespace
