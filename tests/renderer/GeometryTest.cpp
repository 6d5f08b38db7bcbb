/*
 * Checks point, line_string and polygon through their public calls: where a label goes, which
 * shapes count as wholly outside the tile, and how vertices are read back. Most tests walk a table
 * of cases; build() feeds a case's vertices into a geometry in the order listed, and the test
 * compares what the geometry then reports. The outside test depends on a flag in the geometry and
 * on the global orv_isBinaryMap, so the fixture resets the globals around each test and switches
 * that one on.
 */
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "RendererTestSupport.h"
#include "renderer/line_string.h"
#include "renderer/point.h"
#include "renderer/polygon.h"
#include "renderer/renderer_globals.h"

namespace orvane {
namespace {

struct Vertex {
  double x;
  double y;
  bool move = false;  // begins a new part or ring
};

// The outside flag is set before any vertex goes in, so each move_to and line_to already runs with
// it. The first vertex opens a part even when unmarked; a table marks only the start of later
// parts.
template <typename G>
std::unique_ptr<G> build(const std::vector<Vertex>& vertices, bool testOutside = false) {
  auto g = std::make_unique<G>();
  g->setTestOutside(testOutside);
  bool first = true;
  for (const Vertex& v : vertices) {
    if (first || v.move) {
      g->move_to(v.x, v.y);
    } else {
      g->line_to(v.x, v.y);
    }
    first = false;
  }
  return g;
}

class Geometry : public ::testing::Test {
 protected:
  void SetUp() override {
    renderertest::resetRendererState();
    // The reset leaves this false, and then no geometry is reported as outside.
    orv_isBinaryMap = true;
  }
  void TearDown() override { renderertest::resetRendererState(); }
};

// The label sits at half the length walked along the vertices. For (0,0), (10,0), (10,30) the
// length is 40, so the middle is 20 along: 10 use up the first segment and 10 more lead up the
// second, to (10,10).
TEST_F(Geometry, LineLabelPosition) {
  struct Case {
    const char* tag;
    std::vector<Vertex> vertices;
    double x, y;
  };
  const Case cases[] = {
      {"one vertex", {{7, 9}}, 7, 9},
      {"two vertices: midpoint", {{0, 0}, {10, 4}}, 5, 2},
      {"middle falls on a vertex", {{0, 0}, {10, 0}, {20, 0}}, 10, 0},
      {"middle inside the second segment", {{0, 0}, {10, 0}, {10, 30}}, 10, 10},
      {"corner", {{0, 0}, {0, 10}, {10, 10}, {10, 20}}, 5, 10},
      // Parts are joined end to start: the jump from (10,0) to (10,20) counts.
      {"two parts", {{0, 0}, {10, 0}, {10, 20, true}, {20, 20}}, 10, 10},
      // Zero length: the middle is the first vertex, not 0 / 0.
      {"all vertices equal", {{3, 4}, {3, 4}, {3, 4}}, 3, 4},
  };
  for (const Case& c : cases) {
    auto line = build<line_string>(c.vertices);
    // No case expects -1, so a call that leaves the inputs alone fails here.
    double x = -1, y = -1;
    line->label_position(x, y);
    EXPECT_DOUBLE_EQ(x, c.x) << c.tag;
    EXPECT_DOUBLE_EQ(y, c.y) << c.tag;
  }
}

// A ring with an area gets its centroid, in either winding: the triangle gives (0 + 30 + 0) / 3 =
// 10 on both axes. Tables don't repeat the first vertex at the end.
TEST_F(Geometry, PolygonLabelPosition) {
  struct Case {
    const char* tag;
    std::vector<Vertex> vertices;
    double x, y;
  };
  const Case cases[] = {
      {"one vertex", {{7, 9}}, 7, 9},
      {"two vertices: the first", {{1, 2}, {5, 6}}, 1, 2},
      {"square", {{10, 10}, {30, 10}, {30, 30}, {10, 30}}, 20, 20},
      {"square the other way round", {{10, 10}, {10, 30}, {30, 30}, {30, 10}}, 20, 20},
      {"triangle", {{0, 0}, {30, 0}, {0, 30}}, 10, 10},
      // Zero area: vertex n - 2, the middle one of three collinear vertices.
      {"collinear ring", {{0, 0}, {5, 0}, {10, 0}}, 5, 0},
      {"collinear ring, middle out of order", {{0, 0}, {10, 10}, {5, 5}}, 10, 10},
  };
  for (const Case& c : cases) {
    auto area = build<polygon>(c.vertices);
    double x = -1, y = -1;
    area->label_position(x, y);
    EXPECT_NEAR(x, c.x, 1e-9) << c.tag;
    EXPECT_NEAR(y, c.y, 1e-9) << c.tag;
  }
}

TEST_F(Geometry, LabelPositionOfNothingLeavesTheInputs) {
  line_string line;
  polygon area;
  double x = 3.5, y = -2;
  line.label_position(x, y);
  area.label_position(x, y);
  EXPECT_EQ(x, 3.5);
  EXPECT_EQ(y, -2);
  int ix = 12, iy = 13;
  area.label_position(ix, iy);
  EXPECT_EQ(ix, 12);
  EXPECT_EQ(iy, 13);
}

// The midpoints are (2.5, 1.5) and (-2.5, -1.5). The negative one tells truncation from rounding
// down, which would give -3 and -2.
TEST_F(Geometry, IntegerLabelPositionTruncatesTowardZero) {
  auto positive = build<line_string>({{0, 0}, {5, 3}});
  int x = 0, y = 0;
  positive->label_position(x, y);
  EXPECT_EQ(x, 2);
  EXPECT_EQ(y, 1);
  auto negative = build<line_string>({{-5, -3}, {0, 0}});
  negative->label_position(x, y);
  EXPECT_EQ(x, -2);
  EXPECT_EQ(y, -1);
}

TEST_F(Geometry, PointOutsideTest) {
  // The drawing area of a point runs from -mapWidthHalf (-128) to mapWidth2
  // (512) on both axes.
  struct Case {
    double x, y;
    bool kept;
  };
  // Both bounds are inclusive: -128 and 512 are kept, while -128.5 is already refused.
  for (const Case& c :
       {Case{-128, 512, true}, Case{512, -128, true}, Case{0, 0, true}, Case{-129, 0, false},
        Case{0, 513, false}, Case{513, 100, false}, Case{100, -128.5, false}}) {
    point p;
    p.setTestOutside(true);
    EXPECT_EQ(p.move_to(c.x, c.y), c.kept) << c.x << "," << c.y;
    EXPECT_EQ(p.x(), c.x) << "the position is stored either way";

    point untested;
    EXPECT_TRUE(untested.move_to(c.x, c.y)) << "outside test off";
  }
  orv_isBinaryMap = false;
  point p;
  p.setTestOutside(true);
  EXPECT_TRUE(p.move_to(-1000, -1000)) << "no test without a binary map";
}

// Being outside takes all vertices beyond the same side. In "spans the bitmap" both vertices are
// outside, one left at x -10 and one right at x 600, yet the shape crosses the tile and has to be
// kept.
TEST_F(Geometry, LinesAndPolygonsWhollyOutside) {
  // Lines lie outside beyond 1.5 bitmap sides (384) to the right and below,
  // polygons already beyond one side (256); both above y 0 and left of x 0.
  struct Case {
    const char* tag;
    std::vector<Vertex> vertices;
    bool lineOutside;
    bool polygonOutside;
  };
  const Case cases[] = {
      {"all below one side", {{10, 300}, {50, 380}, {90, 260}}, false, true},
      {"all below 1.5 sides", {{10, 400}, {50, 390}, {90, 500}}, true, true},
      {"all right of one side", {{300, 10}, {260, 200}, {370, 90}}, false, true},
      {"all right of 1.5 sides", {{400, 10}, {390, 200}}, true, true},
      {"all above", {{10, -1}, {500, -20}}, true, true},
      {"all left", {{-1, 10}, {-30, 500}}, true, true},
      {"one vertex inside", {{-100, -100}, {100, 100}, {900, 900}}, false, false},
      {"spans the bitmap", {{-10, 100}, {600, 100}}, false, false},
      {"on the top edge", {{10, 0}, {50, 0}}, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(build<line_string>(c.vertices, true)->allPointsOutside(), c.lineOutside) << c.tag;
    EXPECT_EQ(build<polygon>(c.vertices, true)->allPointsOutside(), c.polygonOutside) << c.tag;
    EXPECT_FALSE(build<line_string>(c.vertices, false)->allPointsOutside()) << c.tag;
    EXPECT_FALSE(build<polygon>(c.vertices, false)->allPointsOutside()) << c.tag;
  }
  // These vertices are above and left of the tile, so only the cleared global makes the answer
  // false.
  orv_isBinaryMap = false;
  EXPECT_FALSE(build<polygon>({{-5, -5}, {-6, -6}}, true)->allPointsOutside());
}

TEST_F(Geometry, VertexIteration) {
  auto area = build<polygon>({{1, 2}, {3, 4}, {5, 6, true}});
  EXPECT_EQ(area->type(), POLYGON_TYPE);
  EXPECT_EQ(area->num_points(), 3u);
  std::vector<unsigned> commands;
  double x = 0, y = 0;
  // Each call writes the next vertex and returns its command; the geometry itself keeps the
  // reading position, so a second pass needs rewind.
  for (unsigned cmd; (cmd = area->vertex(x, y)) != SEG_END;) commands.push_back(cmd);
  EXPECT_EQ(commands, (std::vector<unsigned>{SEG_MOVETO, SEG_LINETO, SEG_MOVETO}));
  EXPECT_EQ(x, 5);
  x = y = -7;
  EXPECT_EQ(area->vertex(x, y), SEG_END);
  EXPECT_EQ(x, -7) << "past the end the coordinates stay untouched";
  area->rewind(0);
  EXPECT_EQ(area->vertex(x, y), SEG_MOVETO);
  EXPECT_EQ(x, 1);
  EXPECT_EQ(y, 2);

  // Unlike a finished polygon, a point fills in its coordinates although it returns SEG_END.
  point p;
  p.move_to(8, 9);
  EXPECT_EQ(p.type(), POINT_TYPE);
  EXPECT_EQ(p.num_points(), 1u);
  EXPECT_EQ(p.vertex(x, y), SEG_END) << "a point adds nothing to a path";
  EXPECT_EQ(x, 8);
  EXPECT_EQ(y, 9);
  EXPECT_FALSE(p.allPointsOutside());

  line_string line;
  EXPECT_EQ(line.type(), LINESTRING_TYPE);
  EXPECT_EQ(line.vertex(x, y), SEG_END);
}

}  // namespace
}  // namespace orvane
