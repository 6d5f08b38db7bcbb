/*
 * Checks the arithmetic beneath drawing: affine transforms, rectangles and vector paths, against
 * values small enough to work out by hand. The path tests build a Path, then walk its elements or
 * take its control bounds, so they depend on which points each operation stores as well as on the
 * final shape. Each test makes its own values and shares no state with the others.
 */
#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "platform/gfx/Geometry.h"
#include "platform/gfx/Path.h"

namespace gfx {
namespace {

TEST(AffineTransformTest, StepsApplyInTheOrderOfTheContextCalls) {
  // translate then scale, as a context would: the scale applies to points first.
  const AffineTransform t = AffineTransform{}.translated(10, 20).scaled(2, 3);
  // (1, 1) scales to (2, 3), then moves to (12, 23); the opposite order would give (22, 63).
  EXPECT_EQ(t.apply({1, 1}), (Point{12, 23}));
  const AffineTransform r = AffineTransform{}.rotated(std::numbers::pi / 2);
  const Point p = r.apply({1, 0});
  EXPECT_NEAR(p.x, 0, 1e-12);
  EXPECT_NEAR(p.y, 1, 1e-12);
  const Point back = t.inverted().apply(t.apply({5, -7}));
  EXPECT_NEAR(back.x, 5, 1e-12);
  EXPECT_NEAR(back.y, -7, 1e-12);
  // A zero scale on one axis has no inverse, and inverted() then answers the identity.
  EXPECT_TRUE(AffineTransform::scaling(0, 1).inverted().isIdentity());
}

TEST(RectTest, IntersectionUnionAndIntegral) {
  const Rect a(0, 0, 10, 10), b(5, 5, 10, 10);
  EXPECT_EQ(a.intersection(b), Rect(5, 5, 5, 5));
  EXPECT_TRUE(a.intersection(Rect(20, 20, 1, 1)).isEmpty());
  EXPECT_EQ(a.united(b), Rect(0, 0, 15, 15));
  EXPECT_EQ(Rect().united(b), b);
  // Edges round outwards: 0.5 to 1.5 becomes 0 to 2, and 0.2 to 1.2 becomes 0 to 2.
  EXPECT_EQ(Rect(0.5, 0.2, 1, 1).integral(), Rect(0, 0, 2, 2));
  EXPECT_EQ(Rect(10, 10, -4, -2).standardized(), Rect(6, 8, 4, 2));
}

TEST(PathTest, ArcsFollowTheirDirectionAndRadius) {
  struct Case {
    const char* name;
    double start, end;
    bool clockwise;
    Point mid;  // a point the arc passes through
  };
  const double pi = std::numbers::pi;
  // Clockwise from 0 to pi / 2 the angle falls through 270 degrees, passing -pi at (-1, 0).
  const Case cases[] = {
      {"quarter counter-clockwise", 0, pi / 2, false, {std::cos(pi / 4), std::sin(pi / 4)}},
      {"quarter clockwise goes the long way", 0, pi / 2, true, {-1, 0}},
      {"full circle", 0, 2 * pi, false, {-1, 0}},
  };
  for (const auto& c : cases) {
    Path p;
    p.addArc({0, 0}, 1, c.start, c.end, c.clockwise);
    ASSERT_FALSE(p.isEmpty()) << c.name;
    // Sample the curves; every sample lies on the unit circle and one comes
    // close to the expected point.
    double best = 1e9;
    // A curve element holds two control points and its end, so its start has to be carried over
    // from the element before.
    Point prev{};
    for (const auto& e : p.elements()) {
      if (e.op == Path::Op::Move) prev = e.p[0];
      if (e.op != Path::Op::Curve) continue;
      for (int i = 0; i <= 16; ++i) {
        const double t = i / 16.0, u = 1 - t;
        const Point q{u * u * u * prev.x + 3 * u * u * t * e.p[0].x + 3 * u * t * t * e.p[1].x +
                          t * t * t * e.p[2].x,
                      u * u * u * prev.y + 3 * u * u * t * e.p[0].y + 3 * u * t * t * e.p[1].y +
                          t * t * t * e.p[2].y};
        // Cubic curves only approximate a circle, hence the looser tolerance.
        EXPECT_NEAR(std::hypot(q.x, q.y), 1, 1e-3) << c.name;
        best = std::min(best, std::hypot(q.x - c.mid.x, q.y - c.mid.y));
      }
      prev = e.p[2];
    }
    EXPECT_LT(best, 0.1) << c.name;
  }
}

TEST(PathTest, RoundedRectStaysInsideItsRectangleAndTouchesEachSide) {
  Path p;
  p.addRoundedRect(Rect(10, 20, 100, 40), 7);
  const Rect b = p.controlBounds();
  EXPECT_NEAR(b.minX(), 10, 1e-9);
  EXPECT_NEAR(b.minY(), 20, 1e-9);
  EXPECT_NEAR(b.maxX(), 110, 1e-9);
  EXPECT_NEAR(b.maxY(), 60, 1e-9);
  // The first corner does not reach the rectangle's corner point.
  for (const auto& e : p.elements()) {
    if (e.op != Path::Op::Close) {
      EXPECT_FALSE(e.p[0] == (Point{10, 20}));
    }
  }
}

// With no turn at (5, 0) there is no corner to round, so the path stops there and never reaches
// (10, 0).
TEST(PathTest, ArcToPointWithCollinearPointsIsALine) {
  Path p;
  p.moveTo({0, 0});
  p.addArcToPoint({5, 0}, {10, 0}, 3);
  ASSERT_EQ(p.elements().size(), 2u);
  EXPECT_EQ(p.elements()[1].op, Path::Op::Line);
  EXPECT_EQ(p.currentPoint(), (Point{5, 0}));
}

}  // namespace
}  // namespace gfx
