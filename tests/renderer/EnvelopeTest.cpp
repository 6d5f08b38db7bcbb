/*
 * Checks the box the renderer works with and the map frame that keeps one as its current extent.
 * The Envelope tests look at the box alone: how its corners are put in order and which operations
 * carry the tile fields along with the coordinates. The MapFrame tests hand a box to a Map and
 * read it back in its int, double and buffered forms, then assign one map to another.
 */
#include <gtest/gtest.h>

#include "renderer/Map.h"
#include "renderer/envelope.h"

namespace orvane {
namespace {

// Box and bounds must agree on one T, so calls with a double box write 0.0 where 0 would not
// compile. The tag names the case, because a failure is reported at the lines in here.
template <typename T>
void expectBox(const Envelope<T>& box, T minx, T miny, T maxx, T maxy, const std::string& tag) {
  EXPECT_EQ(box.minx(), minx) << tag;
  EXPECT_EQ(box.miny(), miny) << tag;
  EXPECT_EQ(box.maxx(), maxx) << tag;
  EXPECT_EQ(box.maxy(), maxy) << tag;
}

TEST(Envelope, ConstructorsOrderEachAxis) {
  // The empty box has max -1 below min 0. It must not pass through the ordering of the other
  // constructors, which would make it -1 to 0 on both axes.
  expectBox(Envelope<int>(), 0, 0, -1, -1, "default int");
  expectBox(Envelope<double>(), 0.0, 0.0, -1.0, -1.0, "default double");
  expectBox(Envelope<int>(10, 40, 30, 20), 10, 20, 30, 40, "rows swapped");
  expectBox(Envelope<int>(30, 20, 10, 40), 10, 20, 30, 40, "columns swapped");
  expectBox(Envelope<double>(5.5, -1, -2.5, -7), -2.5, -7.0, 5.5, -1.0, "both swapped");

  Envelope<int> box(1, 2, 3, 4);
  box.setTile(1, 2, 3, 4, 5);
  box.init(9, 8, 7, 6);
  expectBox(box, 7, 6, 9, 8, "init");
  EXPECT_EQ(box.getMaxTile_PerMax(), 5) << "init keeps the tile fields";
  EXPECT_EQ(box.width(), 2);
  EXPECT_EQ(box.height(), 2);
}

TEST(Envelope, TileRangesOrderRowsOnly) {
  Envelope<int> box;
  // The arguments are start column, start row, end column, end row and a fifth value; rows 9 and 7
  // come back as 7 and 9.
  box.setTile(3, 9, 5, 7, 16);
  EXPECT_EQ(box.getTile_X(), 3);
  EXPECT_EQ(box.getTile_EndX(), 5);
  EXPECT_EQ(box.getTile_Y(), 7);
  EXPECT_EQ(box.getTile_EndY(), 9);
  EXPECT_EQ(box.getMaxTile_PerMax(), 16);

  box.setTileAbsolute(4200, 2710, 4201, 2700);
  EXPECT_EQ(box.getTileAbs_X(), 4200);
  EXPECT_EQ(box.getTileAbs_EndX(), 4201);
  EXPECT_EQ(box.getTileAbs_Y(), 2700);
  EXPECT_EQ(box.getTileAbs_EndY(), 2710);

  box.tileOffSet(4190, 2690);
  box.currentTile(8400, 5400, 14);
  EXPECT_EQ(box.getTopLeftXPoint(), 4190);
  EXPECT_EQ(box.getTopLeftYPoint(), 2690);
  EXPECT_EQ(box.getCurrentTileX(), 8400);
  EXPECT_EQ(box.getCurrentTileY(), 5400);
  EXPECT_EQ(box.getCurrentZoomLevel(), 14);

  // Copying from a pointer orders the box and keeps every tile field.
  Envelope<int> copy(&box);
  EXPECT_EQ(copy.getTileAbs_EndY(), 2710);
  EXPECT_EQ(copy.getCurrentZoomLevel(), 14);
  EXPECT_EQ(copy.getTopLeftXPoint(), 4190);
}

TEST(Envelope, IntersectionTable) {
  const Envelope<double> a(0, 0, 10, 10);
  struct Case {
    const char* tag;
    Envelope<double> b;
    bool intersects;
    bool contains;
    Envelope<double> overlap;
  };
  // Edges belong to the box: one that starts at x 10 still meets a, with an overlap of no width
  // from (10, 2) to (10, 8). At 10.5 there is a gap, and the overlap is the default empty box.
  const Case cases[] = {
      {"overlapping", {5, 5, 15, 15}, true, false, {5, 5, 10, 10}},
      {"inside", {2, 3, 4, 5}, true, true, {2, 3, 4, 5}},
      {"same box", {0, 0, 10, 10}, true, true, {0, 0, 10, 10}},
      {"touching edge", {10, 2, 20, 8}, true, false, {10, 2, 10, 8}},
      {"touching corner", {10, 10, 12, 12}, true, false, {10, 10, 10, 10}},
      {"separated", {10.5, 0, 20, 10}, false, false, {}},
      {"separated below", {0, -5, 10, -0.1}, false, false, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(a.intersects(c.b), c.intersects) << c.tag;
    EXPECT_EQ(c.b.intersects(a), c.intersects) << c.tag;
    EXPECT_EQ(a.contains(c.b), c.contains) << c.tag;
    Envelope<double> overlap = a.intersect(c.b);
    expectBox(overlap, c.overlap.minx(), c.overlap.miny(), c.overlap.maxx(), c.overlap.maxy(),
              c.tag);
  }
}

TEST(Envelope, IntersectionHasNoTileFields) {
  Envelope<double> a(0, 0, 10, 10);
  a.setTile(1, 2, 3, 4, 5);
  // Both operands carry the same tile fields, yet the result has them at zero, so a caller that
  // needs them must set them again.
  Envelope<double> overlap = a.intersect(a);
  EXPECT_EQ(overlap.getTile_X(), 0);
  EXPECT_EQ(overlap.getMaxTile_PerMax(), 0);
}

TEST(Envelope, ExpandAndCenter) {
  Envelope<double> box(0, 0, 2, 2);
  box.expand_to_include(-3, 5);
  expectBox(box, -3.0, 0.0, 2.0, 5.0, "expanded");
  box.expand_to_include(1, 1);
  expectBox(box, -3.0, 0.0, 2.0, 5.0, "inner point changes nothing");
  EXPECT_DOUBLE_EQ(box.center().x, -0.5);
  EXPECT_DOUBLE_EQ(box.center().y, 2.5);
}

TEST(MapFrame, CurrentExtentIsAHeldCopy) {
  Map map(512, 512, "+proj=latlong +datum=WGS84");
  // Until zoomToBox is called the pointer form is null, while the double form returns the empty
  // box by value.
  EXPECT_EQ(map.getCurrentExtent(), nullptr);
  EXPECT_EQ(map.buffer_size(), 0);
  expectBox(map.getCurrentExtentDouble(), 0.0, 0.0, -1.0, -1.0, "no extent yet");

  {
    Envelope<int> tile(100, 200, 300, 400);
    tile.setTile(2, 5, 3, 4, 16);
    tile.currentTile(8, 9, 14);
    map.zoomToBox(tile);
  }  // the caller's envelope is gone; the map keeps its own copy
  ASSERT_NE(map.getCurrentExtent(), nullptr);
  expectBox(*map.getCurrentExtent(), 100, 200, 300, 400, "held");
  EXPECT_EQ(map.getCurrentExtent()->getCurrentZoomLevel(), 14);

  // Conversion to double takes the tile fields along, unlike intersect; setTile had already put
  // rows 5 and 4 in order.
  Envelope<double> asDouble = map.getCurrentExtentDouble();
  expectBox(asDouble, 100.0, 200.0, 300.0, 400.0, "double");
  EXPECT_EQ(asDouble.getTile_Y(), 4);
  EXPECT_EQ(asDouble.getTile_EndY(), 5);
  EXPECT_EQ(asDouble.getMaxTile_PerMax(), 16);

  Envelope<int> buffered = map.get_buffered_extent();
  expectBox(buffered, 100, 200, 300, 400, "buffered: no buffer applied");
  EXPECT_EQ(buffered.getTile_X(), 2);
  EXPECT_EQ(buffered.getTile_EndX(), 3);
  EXPECT_EQ(buffered.getCurrentTileY(), 9);
}

TEST(MapFrame, BackgroundAndAssignment) {
  Map map(256, 256, "a");
  EXPECT_EQ(map.background(), nullptr);
  map.set_background(color{0.1f, 0.2f, 0.3f, 1.0f});
  map.set_srs("+proj=merc +datum=WGS84 +k=1.0 +units=m +over +no_defs");
  map.zoomToBox(Envelope<int>(1, 2, 3, 4));

  Map other(512, 512, "b");
  other = map;
  EXPECT_EQ(other.getWidth(), 256);
  EXPECT_EQ(other.srs(), "+proj=merc +datum=WGS84 +k=1.0 +units=m +over +no_defs");
  ASSERT_NE(other.background(), nullptr);
  // The inner parentheses keep the commas of the braces from splitting the macro's arguments.
  EXPECT_EQ(*other.background(), (color{0.1f, 0.2f, 0.3f, 1.0f}));
  // Changing the source after the assignment would reveal a colour shared by both maps.
  map.set_background(color{1, 1, 1, 1});
  EXPECT_EQ(other.background()->red, 0.1f) << "the copy owns its own colour";
  ASSERT_NE(other.getCurrentExtent(), nullptr);
  EXPECT_EQ(other.getCurrentExtent()->maxy(), 4);
}

}  // namespace
}  // namespace orvane
