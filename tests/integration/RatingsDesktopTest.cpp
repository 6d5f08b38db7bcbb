// Ratings in the saved places as a user meets them on a desktop: Porto
// imported and installed on a fresh storage (as `make run` does), the Palácio
// da Bolsa pinned and rated with `orvane-hub`; then `orvane` in its window
// under a virtual X server against the scripted Hub. The account's first sync
// at start pulls, then finds the Hub busy; the user opens the saved places (the bookmark
// button), where the own rating shows as "Me: …" with its mark, and pulls the
// list down: that sync pushes the rating (the table checks its body) and
// brings a followed user's pin and rating of the Torre dos Clérigos, whose row
// then shows the user's text and mark. Afterwards nothing is left to push.
// Phone and tablet; screenshots in build/test-output/desktop/ratings/.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/base/Database.h"
#include "platform/base/Files.h"
#include "platform/gfx/Image.h"
#include "support/BuildPaths.h"
#include "support/DesktopControl.h"
#include "support/DesktopFixture.h"
#include "support/DesktopProgram.h"
#include "support/DesktopStorage.h"
#include "support/HubPeerProgram.h"
#include "support/ProgramRun.h"
#include "support/TempDir.h"

namespace {

const std::string kRatingsSource = ORV_SOURCE_DIR;
const std::string kRatingsExtract = orvtest::portoExtract();
// The Palácio da Bolsa, Porto's place 360.
constexpr const char* kRatedPlace = "900100360";
// The Torre dos Clérigos, Porto's place 2500, which a followed user rated.
constexpr const char* kFollowedUsersPlace = "900102500";
constexpr const char* kOwnText = "Grand rooms, book the tour";

// The column of the rating lines' marks in the saved places (between the
// places' icons and the texts), per window, in window pixels.
struct RatingsWindow {
  const char* name;
  std::vector<std::string> arguments;
  int marksX, marksY, marksW, marksH;  // the marks' column below the sort bar
};

const RatingsWindow kRatingsPhone{"phone", {}, 72, 380, 24, 700};
// The tablet's saved places open in a popover below the button.
const RatingsWindow kRatingsTablet{
    "tablet", {"--idiom", "tablet", "--window-scale", "1"}, 264, 180, 14, 600};

// The header of the list while the sync it started runs.
constexpr const char* kSyncing = "Syncing with Orvane Hub ...";

// Pixels of the heart mark's red in a rectangle (the smiley is yellow).
int ratingsHeartPixels(const gfx::Image& image, const RatingsWindow& window) {
  int red = 0;
  if (image.isNull()) return 0;
  for (int j = window.marksY; j < window.marksY + window.marksH; ++j) {
    for (int i = window.marksX; i < window.marksX + window.marksW; ++i) {
      const gfx::Rgba8 p = image.pixel(i, j);
      if (p.r > 180 && p.g < 90 && p.b < 110) ++red;
    }
  }
  return red;
}

// The rows of the table the sync at start answers: the pull, then a push the
// Hub is too busy for.
constexpr std::size_t kPullRows = 4;

std::string ratingsTable() {
  return kRatingsSource + "/tests/data/hub/ratings-desktop.json";
}

class RatingsDesktopTest : public orvtest::DesktopFixture {
 protected:
  RatingsDesktopTest() : DesktopFixture("ratings") {}

  void SetUp() override {
    if (!base::files::exists(kRatingsExtract)) {
      GTEST_SKIP() << "no OpenStreetMap extract at " << kRatingsExtract;
    }
    DesktopFixture::SetUp();
  }

  orvtest::ToolRun hubTool(const std::vector<std::string>& words, const std::string& logName) {
    std::vector<std::string> arguments{
        "--storage", storage_, "--resources", orvtest::packageResources(), "--map", "9001"};
    arguments.insert(arguments.end(), words.begin(), words.end());
    return orvtest::runProgram("orvane-hub", arguments, dir_.file(logName),
                               orvtest::Captured::OutputAndErrors);
  }

  // Porto installed, the Palácio da Bolsa pinned and rated "like" with a
  // text, neither sent.
  void installPortoWithARating() {
    ASSERT_EQ(orvtest::importAndInstallPorto(storage_, dir_.path()), "");
    ASSERT_EQ(orvtest::answerUsageQuestionBeforehand(storage_), "");
    const orvtest::ToolRun pinned = hubTool({"pin", kRatedPlace}, "pin.log");
    ASSERT_EQ(pinned.exitStatus, 0) << pinned.output;
    const orvtest::ToolRun torre = hubTool({"pin", kFollowedUsersPlace}, "pin-torre.log");
    ASSERT_EQ(torre.exitStatus, 0) << torre.output;
    const orvtest::ToolRun rated = hubTool({"rate", kRatedPlace, "1", kOwnText}, "rate.log");
    ASSERT_EQ(rated.exitStatus, 0) << rated.output;
    ASSERT_EQ(
        orvtest::hubValue(storage_, "select count(*) from Recommendation where persistState=1"), 1)
        << rated.output;
    // Made at a known time, for the push the table checks.
    base::Database hub;
    ASSERT_TRUE(hub.open(storage_ + "/Documents/hub.sqlite", base::OpenMode::ReadWrite));
    ASSERT_TRUE(hub.update("update Recommendation set date=1700000000"));
  }

  void runScenario(const RatingsWindow& window) {
    ASSERT_NO_FATAL_FAILURE(installPortoWithARating());
    auto peer = orvtest::HubPeerProgram::start(ratingsTable());
    ASSERT_TRUE(peer) << peer.error();
    network_ = "wifi";
    std::vector<std::string> arguments{"--hub-url", (*peer)->url()};
    arguments.insert(arguments.end(), window.arguments.begin(), window.arguments.end());
    auto program = startProgram("orvane.log", arguments);
    ASSERT_TRUE(program);
    auto& control = program->control();
    const std::string prefix = std::string(window.name) + "-";
    const auto onScreen = [&] { return ::testing::PrintToString(control.texts()); };
    // The account's first sync, at start, pulls but sends nothing.
    EXPECT_TRUE(orvtest::pollUntil(30, [&] { return (*peer)->answered() >= kPullRows; }))
        << (*peer)->output() << program->log();
    screenshot(*program, prefix + "1-porto");

    // The saved places before the sync: the own rating of the Palácio.
    ASSERT_TRUE(control.tap("map.bookmarks")) << control.error();
    ASSERT_TRUE(control.waitForView("savedPlaces.list")) << control.error();
    const gfx::Image before = screenshot(*program, prefix + "2-saved-places");

    // Pulling the list down syncs: the rating goes out, the followed user's
    // pin and rating come in.
    ASSERT_TRUE(control.scroll("savedPlaces.list", 0, -300)) << control.error();
    EXPECT_TRUE(control.showsText(kSyncing)) << "the pull started no sync: " << onScreen();
    EXPECT_TRUE((*peer)->waitUntilAllAnswered(30))
        << (*peer)->answered() << " of " << (*peer)->rowCount() << " rows answered:\n"
        << (*peer)->output() << program->log();
    EXPECT_TRUE(orvtest::pollUntil(10, [&] {
      return orvtest::hubValue(storage_,
                               "select count(*) from Recommendation where persistState>0") == 0;
    }));
    // The list has reloaded with what the sync brought once the sync's
    // header has gone.
    EXPECT_TRUE(orvtest::pollUntil(
        60, [&] { return control.waitForIdle() && !control.showsText(kSyncing); }))
        << "the sync did not end: " << onScreen();
    const gfx::Image after = screenshot(*program, prefix + "3-saved-places-synced");
    // Before the sync only the own "like" shows; afterwards the followed
    // user's heart too.
    EXPECT_EQ(ratingsHeartPixels(before, window), 0);
    EXPECT_GT(ratingsHeartPixels(after, window), 40) << "the followed user's rating shows no mark";
    EXPECT_EQ(orvtest::hubValue(
                  storage_,
                  "select count(*) from Recommendation r join User u on r.author_id=u.user_id "
                  "where u.user_hub_id=501 and r.hub_id=3001"),
              1);
    stopProgram(*program);
    // Every row answered as the table says. The program may sync again
    // afterwards (the table's time stamps are years old): such later calls
    // find no row and are not the subject here.
    (*peer)->stop();
    EXPECT_EQ((*peer)->answered(), (*peer)->rowCount()) << (*peer)->output();
    for (const std::string& failure : (*peer)->failures()) {
      EXPECT_EQ(failure.find("FAILED: row"), std::string::npos) << (*peer)->output();
    }

    const orvtest::ToolRun left = hubTool({"pushlists"}, "pushlists.log");
    ASSERT_EQ(left.exitStatus, 0) << left.output;
    EXPECT_NE(left.output.find("ratings to push: 0\n"), std::string::npos) << left.output;
    EXPECT_NE(left.output.find("annotations to push: 0\n"), std::string::npos) << left.output;
  }
};

TEST_F(RatingsDesktopTest, OnAPhoneTheSavedPlacesShowTheOwnAndTheFollowedUsersRatings) {
  runScenario(kRatingsPhone);
}

TEST_F(RatingsDesktopTest, OnATabletTheSavedPlacesShowTheOwnAndTheFollowedUsersRatings) {
  runScenario(kRatingsTablet);
}

// orvane-hub against the scripted Hub, on a Porto store: the Palácio rated,
// a followed user's rating of the Torre agreed with and reported, another
// user followed; `sync --push` sends the rating, the agreement and the follow
// with Hub ids (the table checks the bodies) and the report with the
// rating's Hub id; afterwards nothing is left to push.
class RatingsToolSyncTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!base::files::exists(kRatingsExtract)) {
      GTEST_SKIP() << "no OpenStreetMap extract at " << kRatingsExtract;
    }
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
  orvtest::TempDir dir_;
  std::string storage_;
};

TEST_F(RatingsToolSyncTest, ASyncPushSendsRatingAgreementFollowAndReportWithHubIds) {
  ASSERT_EQ(orvtest::importAndInstallPorto(storage_, dir_.path()), "");
  for (const char* place : {kRatedPlace, kFollowedUsersPlace}) {
    const orvtest::ToolRun pinned = hubTool({"pin", place}, "pin.log");
    ASSERT_EQ(pinned.exitStatus, 0) << pinned.output;
  }
  // The Torre (local place 2) has the Hub id 480, and Rui Costa (Hub id
  // 501, followed) rated it; Ana (502) is known but not followed.
  {
    base::Database hub;
    ASSERT_TRUE(hub.open(storage_ + "/Documents/hub.sqlite", base::OpenMode::ReadWrite));
    ASSERT_TRUE(
        hub.update("update MapObject set Hub_MapObj_ID=480, persistState=0 where "
                   "Local_MapObj_ID=2"));
    ASSERT_TRUE(hub.update(
        "insert into User (user_id, user_hub_id, u_name, self, temporary, persistState, "
        "lastUpdated) values (20, 501, 'Rui Costa', 0, 0, 0, 0), (21, 502, 'Ana', 0, 0, 0, 0)"));
    ASSERT_TRUE(
        hub.update("insert into FollowingUser (followedUserID, user_id, lastUpdated, "
                   "persistState) values (501, 20, 0, 0)"));
    ASSERT_TRUE(hub.update(
        "insert into Recommendation (r_id, hub_id, mapobj_id, author_id, date, message, rating, "
        "languageDetected, persistState, lastUpdated) values (30, 3001, 2, 20, 1700000050, "
        "'Climb it at sunset', 0, 'en', 0, 0)"));
  }
  const orvtest::ToolRun rated = hubTool({"rate", kRatedPlace, "1", kOwnText}, "rate.log");
  ASSERT_EQ(rated.exitStatus, 0) << rated.output;
  for (const auto& [words, log] : std::vector<std::pair<std::vector<std::string>, std::string>>{
           {{"agree", "30"}, "agree.log"},
           {{"follow", "502"}, "follow.log"},
           {{"report", "rating", "30"}, "report.log"}}) {
    const orvtest::ToolRun run = hubTool(words, log);
    ASSERT_EQ(run.exitStatus, 0) << words[0] << ": " << run.output;
  }

  // Both made at a known time, for the bodies the table checks.
  {
    base::Database hub;
    ASSERT_TRUE(hub.open(storage_ + "/Documents/hub.sqlite", base::OpenMode::ReadWrite));
    ASSERT_TRUE(hub.update("update Recommendation set date=1700000000 where r_id<>30"));
  }
  auto peer =
      orvtest::HubPeerProgram::start(kRatingsSource + "/tests/data/hub/ratings-tool-sync.json");
  ASSERT_TRUE(peer) << peer.error();
  const orvtest::ToolRun synced =
      hubTool({"--hub-url", (*peer)->url(), "sync", "--push"}, "sync.log");
  EXPECT_EQ(synced.exitStatus, 0) << synced.output;
  EXPECT_EQ((*peer)->stop(), 0) << (*peer)->output() << synced.output;
  const orvtest::ToolRun left = hubTool({"pushlists"}, "pushlists.log");
  ASSERT_EQ(left.exitStatus, 0) << left.output;
  for (const char* none :
       {"ratings to push: 0\n", "follows to push: 0\n", "reports to push: 0\n"}) {
    EXPECT_NE(left.output.find(none), std::string::npos) << left.output;
  }
}

}  // namespace
