// The rating screens as a traveller meets them on a desktop: Porto imported
// and installed on a fresh storage, the Torre dos Clérigos known to the Hub
// and rated by Rui Costa, whom the device's user follows; then `orvane` in
// its window under a virtual X server against the scripted Hub, which
// recommends two users for Porto. The user types "Bolsa", picks the Palácio
// da Bolsa and taps its callout; "Rate": the heart and a text, Save. The
// place screen shows the rating's row, which opens its detail; the map's
// ratings button opens the overview with both ratings, where Rui Costa's
// gets Agree and the recommended users are expanded. The pushes that Save
// and Agree start send the rating and the agreement (the Hub's script
// expects them), which come back with Hub ids. Phone and tablet;
// screenshots in build/test-output/desktop/ratings-screens/.
#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>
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
// and the tablet's at scale 1 (768 x 1024), whose place screen and ratings
// open in popovers, every later screen pushed inside them.
struct RatePoint {
  int x = 0, y = 0;
};
struct RateRect {
  int x = 0, y = 0, w = 0, h = 0;
};
struct RateWindow {
  const char* name;
  std::vector<std::string> arguments;
  RatePoint map;           // the middle of the map, zoomed into
  RatePoint search;        // the search field
  RatePoint result;        // the first search result
  RatePoint callout;       // the result's callout on the map
  RatePoint rate;          // the place screen's "Rate"
  RatePoint heart;         // Rate's heart mark
  RatePoint text;          // Rate's text
  RatePoint save;          // Rate's Save
  RatePoint scroll;        // where the place screen is scrolled down
  RateRect ownHeart;       // the own rating row's heart, scrolled into sight
  RatePoint ownRating;     // that row
  RatePoint back;          // the Back button of the screens pushed
  int backsToMap;          // how often Back leads from the detail to the map
  RatePoint ratings;       // the ratings button
  RatePoint followed;      // Rui Costa's rating in the overview
  RatePoint agree;         // the detail's "Agree"
  RatePoint users;         // the overview's "Recommended Users", after Agree
  RateRect followButtons;  // their follow buttons, expanded
};
const RateWindow kRatePhone{.name = "phone",
                            .arguments = {},
                            .map = {320, 560},
                            .search = {320, 84},
                            .result = {250, 190},
                            .callout = {400, 500},
                            .rate = {532, 980},
                            .heart = {155, 198},
                            .text = {320, 450},
                            .save = {583, 84},
                            .scroll = {320, 700},
                            .ownHeart = {570, 730, 60, 50},
                            .ownRating = {320, 775},
                            .back = {60, 84},
                            .backsToMap = 2,
                            .ratings = {480, 1078},
                            .followed = {320, 742},
                            .agree = {320, 552},
                            .users = {290, 172},
                            .followButtons = {560, 232, 60, 180}};
const RateWindow kRateTablet{.name = "tablet",
                             .arguments = {"--idiom", "tablet", "--window-scale", "1"},
                             .map = {384, 560},
                             .search = {224, 42},
                             .result = {240, 104},
                             .callout = {376, 452},
                             .rate = {498, 985},
                             .heart = {309, 607},
                             .text = {390, 780},
                             .save = {523, 551},
                             .scroll = {390, 800},
                             .ownHeart = {510, 868, 40, 34},
                             .ownRating = {390, 893},
                             .back = {305, 92},
                             .backsToMap = 0,
                             .ratings = {447, 41},
                             .followed = {446, 420},
                             .agree = {446, 326},
                             .users = {430, 136},
                             .followButtons = {555, 150, 50, 130}};

// The rows the account's sync at start answers.
constexpr std::size_t kRateStartRows = 15;

// Pixels of the heart mark's red in the rectangle.
int rateRedPixels(const gfx::Image& shot, int x0, int y0, int w, int h) {
  int red = 0;
  for (int y = y0; y < y0 + h && y < shot.height(); ++y) {
    for (int x = x0; x < x0 + w && x < shot.width(); ++x) {
      const gfx::Rgba8 p = shot.pixel(x, y);
      if (p.r > 180 && p.g < 90 && p.b < 110) ++red;
    }
  }
  return red;
}

// Pixels of the follow buttons' blue (0, 122, 255) in the rectangle.
int rateBluePixels(const gfx::Image& shot, int x0, int y0, int w, int h) {
  int blue = 0;
  for (int y = y0; y < y0 + h && y < shot.height(); ++y) {
    for (int x = x0; x < x0 + w && x < shot.width(); ++x) {
      const gfx::Rgba8 p = shot.pixel(x, y);
      if (p.b > 200 && p.r < 80 && p.g > 90 && p.g < 160) ++blue;
    }
  }
  return blue;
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
    ASSERT_EQ(orvtest::answerUsageQuestionBeforehand(storage_), "");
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
    // A settled picture taken right after the click may still show the
    // window before it answered, on a busy machine.
    orvtest::clickAndWaitForChange(program, x, y, 20);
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
    EXPECT_TRUE(orvtest::pollUntil(30, [&] { return (*peer)->answered() >= kRateStartRows; }))
        << (*peer)->output() << program->log();
    const gfx::Image porto = steady(*program, prefix + "1-porto");

    // "Bolsa", the Palácio da Bolsa, its callout: the place screen.
    ASSERT_TRUE(program->zoomInWithDoubleClicks(window.map.x, window.map.y, 3));
    program->click(window.search.x, window.search.y);
    program->captureWhenSteady(20, 0.3);
    program->typeText("Bolsa");
    steady(*program, prefix + "2-search");
    clickAndCapture(*program, window.result.x, window.result.y, prefix + "3-result");
    const gfx::Image place =
        clickAndCapture(*program, window.callout.x, window.callout.y, prefix + "4-place");
    ASSERT_FALSE(porto.isNull() || place.isNull());
    EXPECT_GT(orvtest::changedPixels(porto, place, 0, 0, place.width(), place.height()), 20000)
        << "the callout opened nothing";

    // "Rate": the heart and a text, Save.
    clickAndCapture(*program, window.rate.x, window.rate.y, prefix + "5-rate");
    program->click(window.heart.x, window.heart.y);
    program->click(window.text.x, window.text.y);
    program->captureWhenSteady(20, 0.3);
    program->typeText("Grand rooms, book the tour");
    steady(*program, prefix + "6-rate-filled");
    clickAndCapture(*program, window.save.x, window.save.y, prefix + "7-place-rated");
    // Below the actions, the place's ratings: the own one, with its heart.
    program->wheel(window.scroll.x, window.scroll.y, -4);
    const gfx::Image rated = steady(*program, prefix + "8-place-rating-row");
    EXPECT_GT(rateRedPixels(rated, window.ownHeart.x, window.ownHeart.y, window.ownHeart.w,
                            window.ownHeart.h),
              200)
        << "no rating row with its heart";
    // The row opens its detail.
    clickAndCapture(*program, window.ownRating.x, window.ownRating.y, prefix + "9-rating-detail");
    // Back on the map, the ratings button: the overview.
    if (window.backsToMap == 0) {
      // The tablet's popover closes with a tap on the map.
      clickAndCapture(*program, window.map.x, 150, prefix + "9a-map");
    }
    for (int i = 0; i < window.backsToMap; ++i) {
      clickAndCapture(*program, window.back.x, window.back.y,
                      prefix + "9" + std::string(1, static_cast<char>('a' + i)) + "-back");
    }
    clickAndCapture(*program, window.ratings.x, window.ratings.y, prefix + "10-overview");
    // Rui Costa's rating of the Torre: its detail.
    clickAndCapture(*program, window.followed.x, window.followed.y, prefix + "11-followed-detail");
    // Agree: its push sends the agreement.
    clickAndCapture(*program, window.agree.x, window.agree.y, prefix + "12-agreed");
    EXPECT_TRUE((*peer)->waitUntilAllAnswered(30))
        << (*peer)->answered() << " of " << (*peer)->rowCount() << " rows answered:\n"
        << (*peer)->output() << program->log();
    // Back in the overview, the recommended users expanded.
    clickAndCapture(*program, window.back.x, window.back.y, prefix + "13-overview");
    const gfx::Image users =
        clickAndCapture(*program, window.users.x, window.users.y, prefix + "14-recommended-users");
    EXPECT_GT(rateBluePixels(users, window.followButtons.x, window.followButtons.y,
                             window.followButtons.w, window.followButtons.h),
              300)
        << "no recommended users with their follow buttons";

    program->close();
    EXPECT_EQ(program->waitForExit(60), 0) << program->log();
    (*peer)->stop();
    EXPECT_EQ((*peer)->answered(), (*peer)->rowCount()) << (*peer)->output();
    for (const std::string& failure : (*peer)->failures()) {
      EXPECT_EQ(failure.find("FAILED: row"), std::string::npos) << (*peer)->output();
    }
    // Both sent and acknowledged: the own heart with its text, and the
    // agreement with Rui Costa's rating.
    EXPECT_EQ(orvtest::hubValue(storage_,
                                "select count(*) from Recommendation where hub_id=2001 and "
                                "persistState=0 and rating=0 and message='Grand rooms, book the "
                                "tour'"),
              1);
    EXPECT_EQ(orvtest::hubValue(storage_,
                                "select count(*) from Recommendation where hub_id=2002 and "
                                "persistState=0 and recommendationID=3001"),
              1);
  }

  orvtest::TempDir dir_;
  std::unique_ptr<orvtest::XvfbServer> server_;
  std::string storage_;
};

TEST_F(RatingScreensDesktopTest, OnAPhoneARatingIsWrittenShownAndSentWithAnAgreement) {
  runScenario(kRatePhone);
}

TEST_F(RatingScreensDesktopTest, OnATabletARatingIsWrittenShownAndSentWithAnAgreement) {
  runScenario(kRateTablet);
}

}  // namespace
