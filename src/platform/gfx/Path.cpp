/*
 * Builds a path as a flat list of elements. moveTo(), lineTo(), curveTo() and closeSubpath() are
 * the only methods that append to it, and the shapes, arcs and copies go through them. These four
 * also keep the current point and the subpath's start in step with the list. Because a line or
 * curve without a current point first adds a move, a path that is not empty begins with a Move.
 */
#include "platform/gfx/Path.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace gfx {

void Path::moveTo(Point p) {
  elements_.push_back({Op::Move, {p, {}, {}}});
  current_ = p;
  subpathStart_ = p;
}

void Path::lineTo(Point p) {
  if (!current_) {
    moveTo(p);
    return;
  }
  elements_.push_back({Op::Line, {p, {}, {}}});
  current_ = p;
}

void Path::curveTo(Point c1, Point c2, Point end) {
  // A curve needs a starting point, so without one it starts at its first control point.
  if (!current_) moveTo(c1);
  elements_.push_back({Op::Curve, {c1, c2, end}});
  current_ = end;
}

void Path::quadCurveTo(Point control, Point end) {
  // Without a current point the control serves as the start; `c1` then equals it, and curveTo()
  // moves there.
  const Point start = current_.value_or(control);
  // The cubic with the same shape as the quadratic.
  const Point c1{start.x + 2.0 / 3.0 * (control.x - start.x),
                 start.y + 2.0 / 3.0 * (control.y - start.y)};
  // Each cubic control lies two thirds of the way from an end to the quadratic's control. From (0,
  // 0) by (3, 3) to (6, 0) they are (2, 2) and (4, 2).
  const Point c2{end.x + 2.0 / 3.0 * (control.x - end.x), end.y + 2.0 / 3.0 * (control.y - end.y)};
  curveTo(c1, c2, end);
}

void Path::addArc(Point c, double r, double a0, double a1, bool clockwise) {
  const double twoPi = 2 * std::numbers::pi;
  double sweep = a1 - a0;
  // The direction decides which way round; a sweep beyond a full turn draws
  // the full circle once.
  if (!clockwise) {
    // From 0 to -π/2 with growing angles, the sweep of -π/2 becomes 3π/2, the long way round to
    // the same end. Clockwise mirrors this.
    if (sweep < 0) sweep = std::fmod(sweep, twoPi) + twoPi;
    if (a1 - a0 >= twoPi) sweep = twoPi;
  } else {
    if (sweep > 0) sweep = std::fmod(sweep, twoPi) - twoPi;
    if (a0 - a1 >= twoPi) sweep = -twoPi;
  }
  const Point start{c.x + r * std::cos(a0), c.y + r * std::sin(a0)};
  if (current_)
    lineTo(start);
  else
    moveTo(start);
  // With equal angles or no radius, just the line or move to the start is added.
  if (r <= 0 || sweep == 0) return;
  const int pieces =
      std::max(1, static_cast<int>(std::ceil(std::fabs(sweep) / (std::numbers::pi / 2) - 1e-9)));
  const double step = sweep / pieces;
  // Each piece of at most a quarter turn as one cubic curve.
  const double k = 4.0 / 3.0 * std::tan(step / 4);
  double a = a0;
  for (int i = 0; i < pieces; ++i) {
    const double b = a + step;
    const double ca = std::cos(a), sa = std::sin(a), cb = std::cos(b), sb = std::sin(b);
    // The controls lie on the tangents at both ends, `k` radii away. `k` has the sign of the step,
    // so the same formula serves both directions.
    curveTo({c.x + r * (ca - k * sa), c.y + r * (sa + k * ca)},
            {c.x + r * (cb + k * sb), c.y + r * (sb - k * cb)}, {c.x + r * cb, c.y + r * sb});
    a = b;
  }
}

void Path::addArcToPoint(Point p1, Point p2, double r) {
  if (!current_) {
    moveTo(p1);
    return;
  }
  const Point p0 = *current_;
  const double v1x = p0.x - p1.x, v1y = p0.y - p1.y, v2x = p2.x - p1.x, v2y = p2.y - p1.y;
  const double l1 = std::hypot(v1x, v1y), l2 = std::hypot(v2x, v2y);
  const double cross = v1x * v2y - v1y * v2x;
  // Dividing by both lengths makes this a test of the angle, whatever the size of the figure.
  // Nearly parallel sides have no usable tangent circle, and the divisions below would break down.
  if (r <= 0 || l1 == 0 || l2 == 0 || std::fabs(cross) < 1e-12 * l1 * l2) {
    lineTo(p1);
    return;
  }
  const double cosTheta = (v1x * v2x + v1y * v2y) / (l1 * l2);
  const double theta = std::acos(std::clamp(cosTheta, -1.0, 1.0));
  // For a right angle at (10, 0) between (0, 0) and (10, 10) with radius 2, this is 2. The tangent
  // points are (8, 0) and (10, 2), the centre (8, 2).
  const double dist = r / std::tan(theta / 2);  // from p1 to each tangent point
  const Point t1{p1.x + v1x / l1 * dist, p1.y + v1y / l1 * dist};
  const Point t2{p1.x + v2x / l2 * dist, p1.y + v2y / l2 * dist};
  // The centre lies on the bisector, r / sin(theta/2) away from p1.
  const double bx = v1x / l1 + v2x / l2, by = v1y / l1 + v2y / l2;
  const double bl = std::hypot(bx, by);
  const double cd = r / std::sin(theta / 2);
  const Point center{p1.x + bx / bl * cd, p1.y + by / bl * cd};
  const double a0 = std::atan2(t1.y - center.y, t1.x - center.x);
  const double a1 = std::atan2(t2.y - center.y, t2.x - center.x);
  // The arc between the tangent points runs the short way round.
  double sweep = a1 - a0;
  // atan2 jumps at ±π: from 3π/4 to -3π/4 the difference is -3π/2, corrected to π/2.
  if (sweep > std::numbers::pi) sweep -= 2 * std::numbers::pi;
  if (sweep < -std::numbers::pi) sweep += 2 * std::numbers::pi;
  lineTo(t1);
  addArc(center, r, a0, a0 + sweep, sweep < 0);
}

void Path::addRect(const Rect& r) {
  moveTo({r.minX(), r.minY()});
  lineTo({r.maxX(), r.minY()});
  lineTo({r.maxX(), r.maxY()});
  lineTo({r.minX(), r.maxY()});
  closeSubpath();
}

void Path::addEllipseInRect(const Rect& r) {
  const double k = 0.5522847498307936;  // 4/3·(√2−1): a quarter circle as one cubic
  const double cx = r.midX(), cy = r.midY(), rx = r.width / 2, ry = r.height / 2;
  // Starts at the middle of the right side and adds four quarter curves, each ending where the
  // next begins.
  moveTo({cx + rx, cy});
  curveTo({cx + rx, cy + k * ry}, {cx + k * rx, cy + ry}, {cx, cy + ry});
  curveTo({cx - k * rx, cy + ry}, {cx - rx, cy + k * ry}, {cx - rx, cy});
  curveTo({cx - rx, cy - k * ry}, {cx - k * rx, cy - ry}, {cx, cy - ry});
  curveTo({cx + k * rx, cy - ry}, {cx + rx, cy - k * ry}, {cx + rx, cy});
  closeSubpath();
}

void Path::addRoundedRect(const Rect& r, double radius) {
  // With at most half the shorter side, neighbouring corners cannot overlap: 100 × 20 with radius
  // 30 uses 10.
  radius = std::min({radius, r.width / 2, r.height / 2});
  if (radius <= 0) {
    addRect(r);
    return;
  }
  moveTo({r.minX() + radius, r.minY()});
  addArcToPoint({r.maxX(), r.minY()}, {r.maxX(), r.maxY()}, radius);
  addArcToPoint({r.maxX(), r.maxY()}, {r.minX(), r.maxY()}, radius);
  addArcToPoint({r.minX(), r.maxY()}, {r.minX(), r.minY()}, radius);
  addArcToPoint({r.minX(), r.minY()}, {r.maxX(), r.minY()}, radius);
  closeSubpath();
}

void Path::closeSubpath() {
  if (!current_) return;
  elements_.push_back({Op::Close, {}});
  // A line added next continues from the subpath's start without a new Move.
  current_ = subpathStart_;
}

void Path::addPath(const Path& other) {
  addPath(other, AffineTransform{});
}

void Path::addPath(const Path& other, const AffineTransform& t) {
  // Replaying through the methods keeps this path's current point right. The copy begins with its
  // own Move, so no line joins it to what was here before.
  for (const auto& e : other.elements_) {
    switch (e.op) {
      case Op::Move:
        moveTo(t.apply(e.p[0]));
        break;
      case Op::Line:
        lineTo(t.apply(e.p[0]));
        break;
      case Op::Curve:
        curveTo(t.apply(e.p[0]), t.apply(e.p[1]), t.apply(e.p[2]));
        break;
      case Op::Close:
        closeSubpath();
        break;
    }
  }
}

Path Path::transformed(const AffineTransform& t) const {
  Path p;
  p.addPath(*this, t);
  return p;
}

Rect Path::controlBounds() const {
  bool any = false;
  double l = 0, t = 0, r = 0, b = 0;
  auto add = [&](Point p) {
    // The first point sets all four sides, so a path far from the origin does not get a box
    // reaching back to (0, 0).
    if (!any) {
      l = r = p.x;
      t = b = p.y;
      any = true;
      return;
    }
    l = std::min(l, p.x);
    r = std::max(r, p.x);
    t = std::min(t, p.y);
    b = std::max(b, p.y);
  };
  for (const auto& e : elements_) {
    if (e.op == Op::Move || e.op == Op::Line) add(e.p[0]);
    // Controls can widen the box beyond the curve: from (0, 0) by (0, 4) and (4, 4) to (4, 0) the
    // curve rises to 3, the box to 4.
    if (e.op == Op::Curve)
      for (const auto& p : e.p) add(p);
  }
  return any ? Rect(l, t, r - l, b - t) : Rect();
}

int Path::vertexCount() const {
  int n = 0;
  for (const auto& e : elements_)
    if (e.op != Op::Close) ++n;
  return n;
}

void Path::clear() {
  elements_.clear();
  // Without these resets the next line would continue from a point no longer in the list.
  current_.reset();
  subpathStart_.reset();
}

}  // namespace gfx
