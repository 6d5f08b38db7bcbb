// The program on a desktop: under a virtual X server that the test starts,
// `orvane` over an installed town opens its window with the map screen; the
// screenshot is kept; closing the window (as a window manager asks) ends the
// program cleanly, with the tiles it drew written to its tile cache.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mapview/TileTestCity.h"
#include "platform/base/Database.h"
#include "platform/base/Files.h"
#include "platform/gfx/Image.h"
#include "support/DesktopProgram.h"
#include "support/ProgramRun.h"
#include "support/TempDir.h"
#include "support/XvfbServer.h"

namespace {

std::string resources() {
  return std::string(ORV_BUILD_DIR) + "/share/orvane";
}

tiletest::TestMap town() {
  return {101, "north_town", {60.190, 24.910}, {60.150, 24.990}, 44};
}

TEST(DesktopProgram, OrvaneShowsTheMapScreenInAWindowAndEndsCleanlyWhenItIsClosed) {
  auto server = orvtest::XvfbServer::start(1400, 1400);
  ASSERT_TRUE(server) << "the test needs a virtual X server: " << server.error();
  orvtest::TempDir dir;
  const std::string storage = dir.file("storage");
  const std::string maps = storage + "/Documents";
  ASSERT_TRUE(base::files::createDirectories(maps));
  ASSERT_TRUE(tiletest::writeMapFiles(maps, town()).ok());
  ASSERT_TRUE(tiletest::writeStyle(maps).ok());
  const std::vector<std::string> common{"--storage", storage, "--resources", resources()};
  std::vector<std::string> install = common;
  install.insert(install.end(), {"--headless", "--install", "north_town.orvdb", "--map-id", "101",
                                 "--map-name", "North Town", "--country", "FI"});
  const orvtest::ToolRun installed = orvtest::runProgram("orvane", install, dir.file("install.log"),
                                                         orvtest::Captured::OutputAndErrors);
  ASSERT_EQ(installed.exitStatus, 0) << installed.output;

  std::string problem;
  auto program =
      orvtest::DesktopProgram::start(**server, "orvane", common, dir.file("orvane.log"), &problem);
  ASSERT_TRUE(program) << problem;
  ASSERT_TRUE(program->waitForWindow("Orvane", 60))
      << "no window titled Orvane: " << program->log();

  // Once every tile is in, the picture stops changing.
  const gfx::Image shot = program->captureWhenSteady(60, 0.5, 5);
  ASSERT_FALSE(shot.isNull()) << "the window's picture did not settle";
  EXPECT_EQ(shot.width(), 640);
  EXPECT_EQ(shot.height(), 1136);
  orvtest::saveScreenshot(shot, "orvane-window");
  // The red navigation bar under the status bar, and the map below it.
  const gfx::Rgba8 bar = shot.pixel(10, 60);
  EXPECT_GT(bar.r, 200);
  EXPECT_LT(bar.g, 120);
  const gfx::Rgba8 land = shot.pixel(320, 600);
  EXPECT_FALSE(land.r > 200 && land.g < 120) << "no map below the bar";

  // The window manager's close: the program stops its loop and ends.
  program->close();
  const int status = program->waitForExit(60);
  const std::string log = program->log();
  EXPECT_EQ(status, 0) << log;
  EXPECT_EQ(log.find("error"), std::string::npos) << log;
  // The tiles drawn for the window are in the tile cache.
  std::int64_t tiles = 0;
  for (const char* name : {"lowCache54.sqlite", "highCache54.sqlite"}) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(storage)) {
      if (entry.path().filename() != name) continue;
      base::Database db;
      ASSERT_TRUE(db.open(entry.path().string(), base::OpenMode::ReadOnly));
      auto rows = db.query("SELECT count(*) AS n FROM TILES");
      if (rows.next()) tiles += rows.int64Value("n");
    }
  }
  EXPECT_GT(tiles, 0) << "no tile was written to the tile cache";
}

}  // namespace
