// The map held to its bounds on a desktop: under a virtual X server, orvane
// over an installed town is zoomed out with many wheel steps and dragged far
// past each of the town's edges; after each the map still fills the window
// between the bars, with no grey left around it. Screenshots in
// build/test-output/desktop/map-bounds/.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DesktopTown.h"
#include "mapview/TileTestCity.h"
#include "platform/base/Files.h"
#include "platform/gfx/Image.h"
#include "support/DesktopProgram.h"
#include "support/ProgramRun.h"
#include "support/TempDir.h"
#include "support/XvfbServer.h"

namespace {

using desktoptown::town;

TEST(MapBoundsDesktop, ZoomingOutAndDraggingAwayStopAtTheMapsEdges) {
  auto server = orvtest::XvfbServer::start(1400, 1400);
  ASSERT_TRUE(server) << "the test needs a virtual X server: " << server.error();
  orvtest::TempDir dir;
  const std::string storage = dir.file("storage");
  ASSERT_EQ(desktoptown::install(storage, dir.file("install.log")), "");
  const std::vector<std::string> common = orvtest::orvaneArguments(storage);

  std::string problem;
  auto program =
      orvtest::DesktopProgram::start(**server, "orvane", common, dir.file("orvane.log"), &problem);
  ASSERT_TRUE(program) << problem;
  ASSERT_TRUE(program->waitForWindow("Orvane", 60)) << program->log();
  const gfx::Image first = program->captureWhenSteady(60, 0.5, 5);
  ASSERT_FALSE(first.isNull()) << "the window's picture did not settle";
  orvtest::saveScreenshot(first, "map-bounds/start");
  const int w = first.width(), h = first.height();
  const int midX = w / 2, midY = h / 2;

  // Thirty wheel steps down: far beyond what the town needs to fill the
  // window.
  for (int i = 0; i < 6; ++i) program->wheel(midX, midY, -5);
  const gfx::Image out = program->captureWhenSteady(60, 0.5, 3);
  ASSERT_FALSE(out.isNull()) << "the window's picture did not settle after the wheel";
  orvtest::saveScreenshot(out, "map-bounds/zoomed-out");
  EXPECT_LT(orvtest::greyMapShare(out), 0.02) << "grey around the map after zooming out";

  // Long drags past each edge, three times each.
  struct Drag {
    const char* name;
    int dx, dy;
  };
  for (const Drag& d : {Drag{"dragged-east", -1, 0}, Drag{"dragged-west", 1, 0},
                        Drag{"dragged-south", 0, -1}, Drag{"dragged-north", 0, 1}}) {
    SCOPED_TRACE(d.name);
    const int reachX = w * 2 / 5, reachY = h / 4;
    for (int i = 0; i < 3; ++i) {
      program->drag(midX - d.dx * reachX / 2, midY - d.dy * reachY / 2, midX + d.dx * reachX / 2,
                    midY + d.dy * reachY / 2);
    }
    const gfx::Image shot = program->captureWhenSteady(60, 0.5, 3);
    ASSERT_FALSE(shot.isNull()) << "the window's picture did not settle after the drags";
    orvtest::saveScreenshot(shot, std::string("map-bounds/") + d.name);
    EXPECT_LT(orvtest::greyMapShare(shot), 0.02) << "grey beside the map";
  }

  program->close();
  EXPECT_EQ(program->waitForExit(60), 0) << program->log();
}

}  // namespace
