// The program on a desktop: under a virtual X server that the test starts,
// `orvane` over an installed town opens its window with the map screen; the
// screenshot is kept; a click and a key of the X server reach its search field; closing the
// window (as a window manager asks) ends the program cleanly, with the tiles it drew written to
// its tile cache.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DesktopTown.h"
#include "mapview/TileTestCity.h"
#include "platform/base/Database.h"
#include "platform/base/Files.h"
#include "platform/gfx/Image.h"
#include "support/BuildPaths.h"
#include "support/DesktopFixture.h"
#include "support/DesktopProgram.h"
#include "support/DesktopStorage.h"
#include "support/ProgramRun.h"
#include "support/TempDir.h"

namespace {

using desktoptown::town;

// The program in a window, with its control channel, over the installed
// town, on a virtual display of `width` x `height` pixels.
class DesktopProgramWindow : public orvtest::DesktopFixture {
 protected:
  explicit DesktopProgramWindow(int width = 1400, int height = 1400)
      : DesktopFixture("program", width, height) {}

  void SetUp() override {
    DesktopFixture::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(desktoptown::install(storage_, dir_.file("install.log")), "");
  }
};

class DesktopProgramOnAWideDisplay : public DesktopProgramWindow {
 protected:
  DesktopProgramOnAWideDisplay() : DesktopProgramWindow(1920, 1200) {}
};

bool contains(const std::vector<std::string>& texts, const std::string& text) {
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// A click of the X server's pointer into the map's search field and a key
// typed on its keyboard: the field shows the letter.
void typeIntoTheSearchField(orvtest::DesktopProgram& program) {
  auto& control = program.control();
  const auto field = control.frame("map.search");
  ASSERT_TRUE(field) << control.error();
  program.click(field->x + field->width / 2, field->y + field->height / 2);
  ASSERT_TRUE(control.waitForIdle()) << control.error();
  program.typeText("Q");
  ASSERT_TRUE(control.waitForIdle()) << control.error();
  EXPECT_TRUE(contains(control.texts("map.search"), "Q"))
      << "the typed letter is not in the search field";
}

TEST_F(DesktopProgramWindow, OrvaneShowsTheMapScreenInAWindowAndEndsCleanlyWhenItIsClosed) {
  // No Hub answers here, so the program is told it has no network and does
  // not try to sync.
  auto program = startProgram("orvane.log");
  ASSERT_TRUE(program);
  const gfx::Image shot = screenshot(*program, "orvane-window");
  ASSERT_FALSE(shot.isNull());
  EXPECT_EQ(shot.width(), 640);
  EXPECT_EQ(shot.height(), 1136);
  // The red navigation bar under the status bar, and the map below it.
  const gfx::Rgba8 bar = shot.pixel(10, 60);
  EXPECT_GT(bar.r, 200);
  EXPECT_LT(bar.g, 120);
  const gfx::Rgba8 land = shot.pixel(320, 600);
  EXPECT_FALSE(land.r > 200 && land.g < 120) << "no map below the bar";

  // A click of the X server's pointer into the search field and a key typed
  // on its keyboard reach the program: the field shows the letter.
  ASSERT_NO_FATAL_FAILURE(typeIntoTheSearchField(*program));
  screenshot(*program, "orvane-typed");

  // The window manager's close: the program stops its loop and ends.
  stopProgram(*program);
  const std::string log = program->log();
  // The one error expected: opening the search reads the place counts that
  // the tile tests' town does not carry.
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);) {
    if (line.find("no such table: obj_type_counts") != std::string::npos) continue;
    EXPECT_EQ(line.find("error"), std::string::npos) << line;
  }
  // The tiles drawn for the window are in the tile cache.
  std::int64_t tiles = 0;
  for (const char* name : {"lowCache54.sqlite", "highCache54.sqlite"}) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(storage_)) {
      if (entry.path().filename() != name) continue;
      base::Database db;
      ASSERT_TRUE(db.open(entry.path().string(), base::OpenMode::ReadOnly));
      auto rows = db.query("SELECT count(*) AS n FROM TILES");
      if (rows.next()) tiles += rows.int64Value("n");
    }
  }
  EXPECT_GT(tiles, 0) << "no tile was written to the tile cache";
}

// On a desktop without a session bus (none named, none in the runtime
// directory) the start forks no dbus-launch to start one: it would cost the
// start a fork of the whole program, and where dbus-launch is installed leave
// a bus daemon behind. A dbus-launch of the test's own, first on PATH, notes
// each run. The search field still takes a key of the X server's keyboard.
TEST_F(DesktopProgramWindow, AStartWithoutASessionBusLaunchesNoBus) {
  const std::string bin = dir_.file("bin");
  const std::string runtime = dir_.file("runtime");
  const std::string launched = dir_.file("dbus-launch-ran");
  ASSERT_TRUE(base::files::createDirectories(bin));
  ASSERT_TRUE(base::files::createDirectories(runtime));
  {
    std::ofstream script(bin + "/dbus-launch");
    script << "#!/bin/sh\necho \"$@\" >> '" << launched << "'\nexit 1\n";
  }
  std::filesystem::permissions(bin + "/dbus-launch", std::filesystem::perms::owner_all);
  const char* path = std::getenv("PATH");
  auto program = startProgram("no-bus.log", {},
                              {{"DBUS_SESSION_BUS_ADDRESS", ""},
                               {"XDG_RUNTIME_DIR", runtime},
                               {"PATH", bin + ":" + (path ? path : "/usr/bin:/bin")}});
  ASSERT_TRUE(program);
  ASSERT_NO_FATAL_FAILURE(typeIntoTheSearchField(*program));
  stopProgram(*program);
  EXPECT_FALSE(std::filesystem::exists(launched))
      << "dbus-launch ran: " << base::files::readFile(launched).value_or("");
}

// A tablet's screen (768 x 1024 points, 1536 x 2048 pixels at its scale) on a
// 1920 x 1200 display: the first window opens whole, at fewer desktop pixels
// a point, in the tablet's shape, with the toolbar at its top and the map
// down to its bottom edge in sight. A phone's window, which fits, opens next
// at its full scale: the smaller scale is not kept.
TEST_F(DesktopProgramOnAWideDisplay, AFirstWindowFitsTheDisplay) {
  struct Case {
    const char* idiom;
    int width;
    int height;
  };
  for (const Case& c : {Case{"tablet", 768, 1024}, Case{"phone", 640, 1136}}) {
    SCOPED_TRACE(c.idiom);
    auto program = startProgram(std::string(c.idiom) + ".log", {"--idiom", c.idiom});
    ASSERT_TRUE(program);
    // A window reaching past the display cannot be captured whole.
    const gfx::Image shot = screenshot(*program, std::string("fits-1920x1200-") + c.idiom);
    ASSERT_FALSE(shot.isNull()) << "the window is not all on the display: " << program->log();
    EXPECT_EQ(shot.width(), c.width);
    EXPECT_EQ(shot.height(), c.height);
    // The red bar at the top, and the map (not the red of a bar, not the
    // black around a squeezed picture) at the bottom edge.
    const gfx::Rgba8 bar = shot.pixel(10, shot.height() * 40 / 1024);
    EXPECT_GT(bar.r, 200);
    EXPECT_LT(bar.g, 120);
    const gfx::Rgba8 bottom = shot.pixel(shot.width() / 2, shot.height() - 60);
    EXPECT_FALSE(bottom.r > 200 && bottom.g < 120) << "a bar at the bottom";
    EXPECT_GT(int{bottom.r} + bottom.g + bottom.b, 60) << "no picture at the bottom";
    stopProgram(*program);
  }
}

// A map installed while another is active (as `make run` installs its
// second map) stays the active map: the program that installs it moves its
// map screen onto it, so the position that screen saves as the program ends
// does not make the map it opened with active again. The next start opens
// on the map installed last.
TEST(DesktopProgram, TheMapInstalledLastIsTheActiveMap) {
  orvtest::TempDir dir;
  const std::string storage = dir.file("storage");
  const std::string maps = storage + "/Documents";
  ASSERT_TRUE(base::files::createDirectories(maps));
  const tiletest::TestMap south{102, "south_town", {60.110, 24.910}, {60.070, 24.990}, 44};
  ASSERT_TRUE(tiletest::writeMapFiles(maps, town()).ok());
  ASSERT_TRUE(tiletest::writeMapFiles(maps, south).ok());
  ASSERT_TRUE(tiletest::writeStyle(maps).ok());
  const std::vector<std::string> common = orvtest::orvaneArguments(storage);
  const auto runOrvane = [&](std::vector<std::string> extra, const std::string& log) {
    std::vector<std::string> arguments = common;
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    return orvtest::runProgram("orvane", arguments, dir.file(log),
                               orvtest::Captured::OutputAndErrors);
  };
  const orvtest::ToolRun first =
      runOrvane({"--headless", "--install", "north_town.orvdb", "--map-id", "101", "--map-name",
                 "North Town", "--country", "FI"},
                "first.log");
  ASSERT_EQ(first.exitStatus, 0) << first.output;
  const orvtest::ToolRun second =
      runOrvane({"--headless", "--install", "south_town.orvdb", "--map-id", "102", "--map-name",
                 "South Town", "--country", "FI"},
                "second.log");
  ASSERT_EQ(second.exitStatus, 0) << second.output;
  EXPECT_NE(second.output.find("(map 101, North Town)"), std::string::npos)
      << "the second install did not start on the first map:\n"
      << second.output;

  base::Database list;
  ASSERT_TRUE(list.open(maps + "/Lumivo.sqlite", base::OpenMode::ReadOnly));
  EXPECT_EQ(list.queryInt64("select MAP_ID from MAPS where ACTIVE = 1"), 102);
  list.close();
  const orvtest::ToolRun next = runOrvane({"--headless", "--exit-after-start"}, "next.log");
  ASSERT_EQ(next.exitStatus, 0) << next.output;
  EXPECT_NE(next.output.find("(map 102, South Town)"), std::string::npos) << next.output;
}

// `make run` installs its maps one after the other, and the last one
// installed is the active map that the window opens on: with the
// OpenStreetMap extracts that is Porto, the map its pictures and the README
// show, whatever else it installs before.
TEST(DesktopProgram, TheDemoInstallsPortoLast) {
  std::ifstream makefile(std::string(ORV_SOURCE_DIR) + "/Makefile");
  ASSERT_TRUE(makefile) << "no Makefile in " << ORV_SOURCE_DIR;
  // The recipe of `run` up to its branch without the extracts.
  std::vector<std::string> installed;
  bool inRun = false;
  for (std::string line; std::getline(makefile, line);) {
    if (line.rfind("run:", 0) == 0) inRun = true;
    if (!inRun) continue;
    const auto first = line.find_first_not_of(" \t");
    if (first != std::string::npos && line.compare(first, 5, "else ") == 0) break;
    const auto at = line.find("--install ");
    if (at == std::string::npos) continue;
    std::istringstream words(line.substr(at + 10));
    std::string file;
    words >> file;
    if (file.ends_with(".orvdb")) installed.push_back(file);
  }
  ASSERT_GE(installed.size(), 2u) << "the run recipe installs fewer maps than expected";
  EXPECT_EQ(installed.back(), "porto.orvdb");
  EXPECT_EQ(std::count(installed.begin(), installed.end(), "liechtenstein.orvdb"), 1);
}

}  // namespace
