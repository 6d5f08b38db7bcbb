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
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/base/Database.h"
#include "platform/base/Files.h"
#include "platform/gfx/Image.h"
#include "support/BuildPaths.h"
#include "support/DesktopControl.h"
#include "support/DesktopFixture.h"
#include "support/DesktopPictures.h"
#include "support/DesktopProgram.h"
#include "support/DesktopStorage.h"
#include "support/HubPeerProgram.h"
#include "support/ProgramRun.h"

namespace {

const std::string kRateSource = ORV_SOURCE_DIR;
const std::string kRateExtract = orvtest::portoExtract();
// The Torre dos Clérigos, Porto's place 2500, which Rui Costa rated.
constexpr const char* kRateFollowedPlace = "900102500";
// The text of the own rating, and as the screens quote it.
constexpr const char* kRateText = "Grand rooms, book the tour";
constexpr const char* kRateQuoted = "“Grand rooms, book the tour”";

// The phone window (640 x 1136) and the tablet's at scale 1 (768 x 1024),
// whose place screen and ratings open in popovers, every later screen pushed
// inside them.
struct RateWindow {
  const char* name;
  std::vector<std::string> arguments;
  int backsToMap;  // how often Back leads from the rating's detail to the map
};
const RateWindow kRatePhone{.name = "phone", .arguments = {}, .backsToMap = 2};
const RateWindow kRateTablet{
    .name = "tablet", .arguments = {"--idiom", "tablet", "--window-scale", "1"}, .backsToMap = 0};

// The rows the account's sync at start answers.
constexpr std::size_t kRateStartRows = 15;

// Pixels of the heart mark's red in a box of the picture.
int rateRedPixels(const gfx::Image& shot, const orvtest::PixelBox& box) {
  int red = 0;
  for (int y = box.y; y < box.y + box.height && y < shot.height(); ++y) {
    for (int x = box.x; x < box.x + box.width && x < shot.width(); ++x) {
      const gfx::Rgba8 p = shot.pixel(x, y);
      if (p.r > 180 && p.g < 90 && p.b < 110) ++red;
    }
  }
  return red;
}

class RatingScreensDesktopTest : public orvtest::DesktopFixture {
 protected:
  RatingScreensDesktopTest() : DesktopFixture("ratings-screens") {}

  void SetUp() override {
    if (!base::files::exists(kRateExtract)) {
      GTEST_SKIP() << "no OpenStreetMap extract at " << kRateExtract;
    }
    DesktopFixture::SetUp();
  }

  orvtest::ToolRun hubTool(const std::vector<std::string>& words, const std::string& logName) {
    std::vector<std::string> arguments{"--storage", storage_, "--resources",
                                       resources_,  "--map",  "9001"};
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

  // The identifier of the overview's row that says `text` ("ratings.S.R"),
  // or nothing.
  static std::optional<std::string> overviewRowSaying(orvtest::ControlChannel& control,
                                                      const std::string& text) {
    for (int section = 0; section < 6; ++section) {
      for (int row = 0; row < 6; ++row) {
        const std::string id = "ratings." + std::to_string(section) + "." + std::to_string(row);
        if (!control.frame(id)) continue;
        const auto shown = control.texts(id);
        for (const std::string& t : shown) {
          if (t.find(text) != std::string::npos) return id;
        }
      }
    }
    return std::nullopt;
  }

  void runScenario(const RateWindow& window) {
    ASSERT_NO_FATAL_FAILURE(installPortoWithAFollowedRating());
    auto peer = orvtest::HubPeerProgram::start(kRateSource +
                                               "/tests/data/hub/ratings-screens-desktop.json");
    ASSERT_TRUE(peer) << peer.error();
    network_ = "wifi";
    std::vector<std::string> options{"--hub-url", (*peer)->url()};
    options.insert(options.end(), window.arguments.begin(), window.arguments.end());
    const std::string prefix = std::string(window.name) + "-";
    auto program = startProgram(prefix + "orvane.log", options);
    ASSERT_TRUE(program);
    auto& control = program->control();
    const auto onScreen = [&] { return ::testing::PrintToString(control.texts()); };
    // The account's sync at start, with Porto's recommended users.
    EXPECT_TRUE(orvtest::pollUntil(120, [&] { return (*peer)->answered() >= kRateStartRows; }))
        << (*peer)->output() << program->log();
    screenshot(*program, prefix + "1-porto");

    // "Bolsa", the Palácio da Bolsa, its callout: the place screen. At the
    // widest zoom the callout cannot be shown whole: the user zooms in first
    // with double clicks at the map's middle.
    const auto map = control.frame("map");
    ASSERT_TRUE(map) << control.error();
    for (int i = 0; i < 3; ++i) {
      program->click(map->x + map->width / 2, map->y + map->height / 2);
      program->click(map->x + map->width / 2, map->y + map->height / 2);
      ASSERT_TRUE(control.waitForIdle()) << control.error();
    }
    ASSERT_TRUE(control.type("map.search", "Bolsa")) << control.error();
    ASSERT_TRUE(control.waitForView("search.result.0")) << control.error();
    screenshot(*program, prefix + "2-search");
    ASSERT_TRUE(control.tap("search.result.0")) << control.error();
    ASSERT_TRUE(control.waitForView("map.callout")) << control.error();
    screenshot(*program, prefix + "3-result");
    // The map takes the clicks on its callouts itself: the user clicks the
    // callout's body, its upper half (the pointer hangs below it).
    const auto callout = control.frame("map.callout");
    ASSERT_TRUE(callout) << control.error();
    program->click(callout->x + callout->width / 2, callout->y + callout->height / 4);
    EXPECT_TRUE(control.waitForIdle()) << control.error();
    screenshot(*program, prefix + "4-place");
    ASSERT_TRUE(control.waitForView("place.rate")) << control.error() << "\n" << onScreen();
    EXPECT_TRUE(control.showsText("Palácio da Bolsa")) << onScreen();

    // "Rate": the heart (the first of the four marks) and a text, Save.
    ASSERT_TRUE(control.tap("place.rate")) << control.error();
    ASSERT_TRUE(control.waitForView("rating.mark")) << control.error();
    const gfx::Image rate = screenshot(*program, prefix + "5-rate");
    // The screen's own title, "Rate" and the place's name, reads on its bar
    // (4.5:1, as WCAG AA asks of text).
    const auto title = control.frame("rating.title");
    ASSERT_TRUE(title && !rate.isNull()) << control.error();
    EXPECT_THAT(control.texts("rating.title"),
                ::testing::Contains(::testing::HasSubstr("Palácio da Bolsa")));
    EXPECT_GE(orvtest::inkContrast(rate, *title), 4.5) << "the title is hard to read on its bar";
    const auto marks = control.frame("rating.mark");
    ASSERT_TRUE(marks) << control.error();
    program->click(marks->x + marks->width / 8, marks->y + marks->height / 2);
    ASSERT_TRUE(control.waitForIdle()) << control.error();
    ASSERT_TRUE(control.type("rating.text", kRateText)) << control.error();
    ASSERT_TRUE(control.waitForIdle()) << control.error();
    screenshot(*program, prefix + "6-rate-filled");
    EXPECT_THAT(control.texts("rating.text"), ::testing::Contains(kRateText));
    ASSERT_TRUE(control.tap("rating.save")) << control.error();
    ASSERT_TRUE(control.waitForView("place.rate")) << control.error() << "\n" << onScreen();
    screenshot(*program, prefix + "7-place-rated");
    // Below the actions, the place's ratings: the own one, with its text and
    // its heart.
    ASSERT_TRUE(control.scroll("place.rate", 0, 400)) << control.error();
    ASSERT_TRUE(control.waitForView("place.rating.0")) << control.error() << "\n" << onScreen();
    const gfx::Image rated = screenshot(*program, prefix + "8-place-rating-row");
    EXPECT_THAT(control.texts("place.rating.0"), ::testing::Contains(kRateQuoted));
    const auto row = control.frame("place.rating.0");
    ASSERT_TRUE(row) << control.error();
    EXPECT_GT(rateRedPixels(rated, *row), 200) << "no rating row with its heart";
    // The row opens its detail.
    ASSERT_TRUE(control.tap("place.rating.0")) << control.error();
    ASSERT_TRUE(control.waitForView("ratingDetail.text")) << control.error() << "\n" << onScreen();
    EXPECT_THAT(control.texts("ratingDetail.text"), ::testing::Contains(kRateQuoted));
    screenshot(*program, prefix + "9-rating-detail");
    // Back on the map, the ratings button: the overview.
    if (window.backsToMap == 0) {
      // The tablet's popover closes with a click on the map above it.
      program->click(map->x + map->width / 2, map->y + 100);
      ASSERT_TRUE(control.waitForIdle()) << control.error();
      screenshot(*program, prefix + "9a-map");
    }
    for (int i = 0; i < window.backsToMap; ++i) {
      ASSERT_TRUE(control.tapWhenShown("nav.back")) << control.error();
      screenshot(*program, prefix + "9" + std::string(1, static_cast<char>('a' + i)) + "-back");
    }
    ASSERT_TRUE(control.tapWhenShown("map.ratings")) << control.error() << "\n" << onScreen();
    ASSERT_TRUE(control.waitForView("ratings.0.0")) << control.error() << "\n" << onScreen();
    screenshot(*program, prefix + "10-overview");
    // Both ratings are there: the own one and Rui Costa's of the Torre.
    EXPECT_TRUE(overviewRowSaying(control, kRateText)) << onScreen();
    const auto followed = overviewRowSaying(control, "Climb it at sunset");
    ASSERT_TRUE(followed) << onScreen();
    // Rui Costa's rating: its detail.
    ASSERT_TRUE(control.tap(*followed)) << control.error();
    ASSERT_TRUE(control.waitForView("ratingDetail.agree")) << control.error() << "\n" << onScreen();
    EXPECT_TRUE(control.showsText("Rui Costa")) << onScreen();
    screenshot(*program, prefix + "11-followed-detail");
    // Agree: its push sends the agreement.
    ASSERT_TRUE(control.tap("ratingDetail.agree")) << control.error();
    ASSERT_TRUE(control.waitForIdle()) << control.error();
    screenshot(*program, prefix + "12-agreed");
    EXPECT_TRUE((*peer)->waitUntilAllAnswered(120))
        << (*peer)->answered() << " of " << (*peer)->rowCount() << " rows answered:\n"
        << (*peer)->output() << program->log();
    // Back in the overview, the recommended users expanded, each with a
    // follow button.
    ASSERT_TRUE(control.tapWhenShown("nav.back")) << control.error();
    ASSERT_TRUE(control.waitForView("ratings.0.0")) << control.error() << "\n" << onScreen();
    screenshot(*program, prefix + "13-overview");
    ASSERT_TRUE(control.tap("ratings.0.0")) << control.error();
    ASSERT_TRUE(control.waitForView("ratings.follow.2")) << control.error() << "\n" << onScreen();
    screenshot(*program, prefix + "14-recommended-users");
    EXPECT_TRUE(control.frame("ratings.follow.1")) << control.error();
    for (const char* user : {"Tiago Sousa", "Rita Gomes"}) {
      EXPECT_TRUE(control.showsText(user)) << user << "\n" << onScreen();
    }

    stopProgram(*program);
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
};

TEST_F(RatingScreensDesktopTest, OnAPhoneARatingIsWrittenShownAndSentWithAnAgreement) {
  runScenario(kRatePhone);
}

TEST_F(RatingScreensDesktopTest, OnATabletARatingIsWrittenShownAndSentWithAnAgreement) {
  runScenario(kRateTablet);
}

}  // namespace
