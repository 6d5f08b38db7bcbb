// The program orvane started headless: its report of the start-up steps and
// of the root interface per idiom, what the start leaves in the storage, and
// its refusal of a wrong Hub address.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "mapview/TileTestCity.h"
#include "platform/base/Database.h"
#include "platform/base/Files.h"
#include "support/BuildPaths.h"
#include "support/ProgramRun.h"
#include "support/TempDir.h"

namespace {

std::string resources() {
  return std::string(ORV_BUILD_DIR) + "/share/orvane";
}

// Runs the program with the built resources and no display. Output and errors are captured
// together, so the tests find reports and complaints in one text. The caller picks the storage;
// passing the same one again is how a test makes a second start.
orvtest::ToolRun orvane(const orvtest::TempDir& dir, const std::string& storage,
                        std::vector<std::string> arguments) {
  std::vector<std::string> all = {"--storage", storage, "--resources", resources(), "--headless"};
  all.insert(all.end(), arguments.begin(), arguments.end());
  return orvtest::runProgram("orvane", all, dir.file("orvane.log"),
                             orvtest::Captured::OutputAndErrors);
}

// Where each of `lines` first appears in `output`, in order; npos for a line
// missing or out of order.
bool inOrder(const std::string& output, const std::vector<std::string>& lines) {
  std::size_t at = 0;
  for (const auto& line : lines) {
    // The newline ties the match to the end of a line: "start-up: catalogue" is not met by
    // "start-up: catalogue copy". The next search begins behind this match, so a line listed twice
    // has to appear twice. Other output may stand in between.
    at = output.find(line + "\n", at);
    if (at == std::string::npos) return false;
    at += line.size();
  }
  return true;
}

TEST(OrvaneProgram, HeadlessItReportsEachStepAndTheRootOfItsIdiom) {
  struct Case {
    const char* idiom;
    const char* root;
  };
  const Case cases[] = {
      {"phone",
       "root: ui::DrawerController > ORVUINavigationController > "
       "ORVDownloadMapsTableViewController (no map)"},
      {"tablet", "root: ORVMapViewControllerWithMapChooser (no map)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.idiom);
    // A new directory for each idiom makes both runs first starts without an installed map, which
    // the "(no map)" in the expected roots relies on.
    orvtest::TempDir dir;
    const std::string storage = dir.file("storage");
    const auto run = orvane(dir, storage,
                            {"--idiom", c.idiom, "--exit-after-start", "--open-url",
                             "orvane://map?location=41.14,-8.61"});
    ASSERT_EQ(run.exitStatus, 0) << run.output;
    // The search thread on the catalogue is expected twice, the second time after the background
    // fetch interval. The root comes last, once all steps are reported.
    EXPECT_TRUE(inOrder(run.output, {"start-up: appearance",
                                     "start-up: old web-analytics store",
                                     "start-up: services",
                                     "start-up: Hub store",
                                     "start-up: reachability monitor",
                                     "start-up: local maps list",
                                     "start-up: catalogue copy",
                                     "start-up: catalogue",
                                     "start-up: map names in the content language",
                                     "start-up: installed-map pool",
                                     "start-up: search thread on the catalogue",
                                     "start-up: launch URL",
                                     "start-up: legacy files",
                                     "start-up: tile cache",
                                     "start-up: installed maps",
                                     "start-up: Hub sync thread",
                                     "start-up: analytics thread",
                                     "start-up: push registration",
                                     "start-up: background fetch interval",
                                     "start-up: search thread on the catalogue",
                                     c.root}))
        << run.output;
    // Looks through the whole captured text, so a single line with this word in lower case fails
    // the test, even if the exit status is 0.
    EXPECT_EQ(run.output.find("error"), std::string::npos) << run.output;

    // The catalogue lies in the storage directory. The packaged information
    // file names no Hub, so no usage upload can run and the start and its
    // end are not stored as Hub events.
    EXPECT_TRUE(base::files::exists(storage + "/Documents/LumivoDownloadList_60.sqlite"));
    base::Database hub;
    // Read-only, so the check cannot create the store it is looking for: a missing file fails
    // here.
    ASSERT_TRUE(hub.open(storage + "/Documents/hub.sqlite", base::OpenMode::ReadOnly));
    auto events = hub.query("select ev_name from EventName order by rowid");
    std::vector<std::string> usage;
    while (events.next()) {
      const std::string name = events.textValue("ev_name");
      // rfind at position 0 is a prefix test. Names are collected instead of counted, so a failure
      // prints which events were stored.
      if (name.rfind("HUB_USER_USAGE_EVENT_APP_", 0) == 0) usage.push_back(name);
    }
    EXPECT_EQ(usage, std::vector<std::string>{});
  }
}

TEST(OrvaneProgram, ASecondStartCountsAndKeepsTheFirstStart) {
  orvtest::TempDir dir;
  const std::string storage = dir.file("storage");
  ASSERT_EQ(orvane(dir, storage, {"--exit-after-start"}).exitStatus, 0);
  // Read before the second start, which updates the same file; this copy is what the later values
  // are compared with.
  const auto first = base::files::readFile(storage + "/Preferences/com.orvane.citymaps.json");
  ASSERT_TRUE(first);
  const auto before = nlohmann::json::parse(*first, nullptr, false);
  ASSERT_EQ(orvane(dir, storage, {"--exit-after-start"}).exitStatus, 0);
  const auto second = base::files::readFile(storage + "/Preferences/com.orvane.citymaps.json");
  ASSERT_TRUE(second);
  const auto after = nlohmann::json::parse(*second, nullptr, false);
  EXPECT_EQ(before["noappstarts"], 1);
  EXPECT_EQ(after["noappstarts"], 2);
  EXPECT_EQ(after["frstappstart"], before["frstappstart"]);
}

TEST(OrvaneProgram, AHubAddressThatIsNeitherHttpsNorLoopbackIsRefused) {
  orvtest::TempDir dir;
  // Plain http to a named host meets neither condition. Besides the exit status, the output must
  // name the option, so that whoever started the program learns which argument was refused.
  const auto run = orvane(dir, dir.file("storage"),
                          {"--hub-url", "http://hub.example.com/", "--exit-after-start"});
  EXPECT_EQ(run.exitStatus, 2);
  EXPECT_NE(run.output.find("--hub-url"), std::string::npos) << run.output;
}

// A start that ends at once, whatever an outside event opened meanwhile,
// stops its drawing threads before what they draw from goes: a dialog over
// the root kept the map screen, whose tiles were still being drawn, alive
// past the exit.
TEST(OrvaneProgram, EachOutsideEventThenAnExitAtOnceEndsCleanly) {
  orvtest::TempDir dir;
  const std::string storage = dir.file("storage");
  // The id and name return in the install arguments below, as 101 and north_town.orvdb, and have
  // to agree with them. The bounds run from 60.150 to 60.190 and from 24.910 to 24.990, so the
  // location 60.17,24.95 in the addresses falls inside this map.
  const tiletest::TestMap town{101, "north_town", {60.190, 24.910}, {60.150, 24.990}, 44};
  ASSERT_TRUE(base::files::createDirectories(storage + "/Documents"));
  ASSERT_TRUE(tiletest::writeMapFiles(storage + "/Documents", town).ok());
  ASSERT_TRUE(tiletest::writeStyle(storage + "/Documents").ok());
  // The map is installed once, and all the starts below use this storage. Without the map there
  // would be no tiles being drawn when the program exits, which is the situation under test.
  const auto installed = orvane(dir, storage,
                                {"--network", "none", "--install", "north_town.orvdb", "--map-id",
                                 "101", "--map-name", "North Town", "--country", "FI"});
  ASSERT_EQ(installed.exitStatus, 0) << installed.output;
  // Six addresses with two idioms each make twelve starts. They cover a known address with and
  // without a location, an unknown one and one of another scheme; all must end with status 0.
  for (const char* url : {"orvane://tellafriend", "orvane://tellafriend?location=60.17,24.95",
                          "orvane://hubrec?12345", "orvane://map?location=60.17,24.95",
                          "orvane://somewhere-else", "fb1234://authorize#access_token=x"}) {
    SCOPED_TRACE(url);
    for (const char* idiom : {"phone", "tablet"}) {
      SCOPED_TRACE(idiom);
      const auto run =
          orvane(dir, storage,
                 {"--network", "none", "--idiom", idiom, "--open-url", url, "--exit-after-start"});
      EXPECT_EQ(run.exitStatus, 0) << run.output;
      // These two texts mark the reports of the address, thread and undefined-behaviour
      // sanitizers. The last of these by default prints its report and lets the program go on, so
      // the exit status alone would not show it. In a build without sanitizers only the exit
      // status tells.
      EXPECT_EQ(run.output.find("Sanitizer"), std::string::npos) << run.output;
      EXPECT_EQ(run.output.find("runtime error"), std::string::npos) << run.output;
    }
  }
}

TEST(OrvaneProgram, HeadlessItCanEndAtItsFirstMapFrameOnceTheTilesInSightAreDrawn) {
  struct Case {
    const char* name;
    bool mapInstalled;
    bool tutorialRun;
    int exitStatus;
    const char* says;
  };
  // Only the first case reaches a frame. The other two must end with status 1 and say why, instead
  // of waiting for a frame that cannot come. `says` is a part of the output, so the first one
  // stops before the part that varies.
  const Case cases[] = {
      {"a map installed", true, true, 0, "first map frame: "},
      {"no map", false, true, 1, "orvane: no map is installed"},
      {"a map installed, the tutorial not run yet", true, false, 1,
       "orvane: the first-run tutorial is showing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    orvtest::TempDir dir;
    const std::string storage = dir.file("storage");
    if (c.mapInstalled) {
      const tiletest::TestMap town{101, "north_town", {60.190, 24.910}, {60.150, 24.990}, 44};
      ASSERT_TRUE(base::files::createDirectories(storage + "/Documents"));
      ASSERT_TRUE(tiletest::writeMapFiles(storage + "/Documents", town).ok());
      ASSERT_TRUE(tiletest::writeStyle(storage + "/Documents").ok());
      const auto installed =
          orvane(dir, storage,
                 {"--network", "none", "--install", "north_town.orvdb", "--map-id", "101",
                  "--map-name", "North Town", "--country", "FI"});
      ASSERT_EQ(installed.exitStatus, 0) << installed.output;
    }
    // The install above ran the program once already, as after that start.
    if (!c.tutorialRun) {
      // Written after the install, because that run would otherwise leave the tutorial marked as
      // run. Empty text is the result the test takes for success.
      ASSERT_EQ(orvtest::storeUserDefaults(storage, {{"generalTutorialDidRunKey", false}}), "");
    }
    // This setting lasts beyond the one run, so it has to be chosen for each case, and must agree
    // with the value stored above.
    orvtest::setTutorialRunBeforeOrvaneStarts(c.tutorialRun);
    const auto run = orvane(dir, storage, {"--network", "none", "--exit-after-first-frame"});
    // Put back before the checks, so that the install of the next case and the tests after this
    // one find it at true again.
    orvtest::setTutorialRunBeforeOrvaneStarts(true);
    EXPECT_EQ(run.exitStatus, c.exitStatus) << run.output;
    EXPECT_NE(run.output.find(c.says), std::string::npos) << run.output;
    // The cases that end early drew no frame, so there are no tiles to count.
    if (!c.mapInstalled || !c.tutorialRun) continue;
    // The tiles of that frame were drawn, not grey stand-ins: the tile cache
    // keeps them.
    std::int64_t tiles = 0;
    // Both caches must exist, but either may be empty: the tiles are added up, and a sum above 0
    // is enough.
    for (const char* name : {"lowCache54.sqlite", "highCache54.sqlite"}) {
      base::Database cache;
      ASSERT_TRUE(cache.open(storage + "/Caches/" + name, base::OpenMode::ReadOnly));
      auto rows = cache.query("SELECT count(*) AS n FROM TILES");
      if (rows.next()) tiles += rows.int64Value("n");
    }
    EXPECT_GT(tiles, 0) << run.output;
  }
}

}  // namespace
