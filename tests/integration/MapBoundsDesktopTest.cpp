// The map held to its bounds on a desktop: under a virtual X server, orvane
// over an installed town is zoomed out with many wheel steps and dragged far
// past each of the town's edges; after each the map still fills the window
// between the bars, with no grey left around it. Screenshots in
// build/test-output/desktop/map-bounds/.
#include <string>

#include <gtest/gtest.h>

#include "DesktopTown.h"
#include "platform/gfx/Image.h"
#include "support/DesktopControl.h"
#include "support/DesktopFixture.h"
#include "support/DesktopPictures.h"
#include "support/DesktopProgram.h"

namespace {

class MapBoundsDesktop : public orvtest::DesktopFixture {
 protected:
  MapBoundsDesktop() : DesktopFixture("map-bounds") {}
};

TEST_F(MapBoundsDesktop, ZoomingOutAndDraggingAwayStopAtTheMapsEdges) {
  ASSERT_EQ(desktoptown::install(storage_, dir_.file("install.log")), "");
  auto program = startProgram("orvane.log");
  ASSERT_TRUE(program);
  auto& control = program->control();
  ASSERT_FALSE(screenshot(*program, "start").isNull());
  const auto map = control.frame("map");
  ASSERT_TRUE(map) << control.error();
  const int midX = map->x + map->width / 2, midY = map->y + map->height / 2;

  // Thirty wheel steps down: far beyond what the town needs to fill the
  // window.
  for (int i = 0; i < 6; ++i) program->wheel(midX, midY, -5);
  const gfx::Image out = screenshot(*program, "zoomed-out");
  ASSERT_FALSE(out.isNull());
  EXPECT_LT(orvtest::greyMapShare(out), 0.02) << "grey around the map after zooming out";

  // Long drags past each edge, three times each.
  struct Drag {
    const char* name;
    int dx, dy;
  };
  for (const Drag& d : {Drag{"dragged-east", -1, 0}, Drag{"dragged-west", 1, 0},
                        Drag{"dragged-south", 0, -1}, Drag{"dragged-north", 0, 1}}) {
    SCOPED_TRACE(d.name);
    const int reachX = map->width * 2 / 5, reachY = map->height / 4;
    for (int i = 0; i < 3; ++i) {
      program->drag(midX - d.dx * reachX / 2, midY - d.dy * reachY / 2, midX + d.dx * reachX / 2,
                    midY + d.dy * reachY / 2);
    }
    const gfx::Image shot = screenshot(*program, d.name);
    ASSERT_FALSE(shot.isNull());
    EXPECT_LT(orvtest::greyMapShare(shot), 0.02) << "grey beside the map";
  }
  stopProgram(*program);
}

}  // namespace
