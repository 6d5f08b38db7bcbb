#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/gfx/Geometry.h"

namespace gfx {

enum class FillRule { NonZero, EvenOdd };

// A path built from move, line, curve and close elements. Arcs, rectangles
// and ellipses are stored as the curves and lines that draw them, so every
// consumer (a bitmap, a recording, a bounding box) sees the same elements.
// A value type; not shared between threads while it is being built.
class Path {
 public:
  enum class Op : std::uint8_t { Move, Line, Curve, Close };
  struct Element {
    Op op;
    // Move and Line use p[0]; Curve uses p[0], p[1] (controls) and p[2] (end).
    Point p[3];
  };

  void moveTo(Point p);
  void lineTo(Point p);
  void quadCurveTo(Point control, Point end);
  void curveTo(Point control1, Point control2, Point end);
  // An arc of a circle around `center` from `startAngle` to `endAngle`
  // (radians; angles grow from the x axis towards the y axis). With
  // `clockwise` false the angle increases along the arc. A line joins the
  // current point to the arc's start; without one, the arc starts a subpath.
  void addArc(Point center, double radius, double startAngle, double endAngle, bool clockwise);
  // A line towards `p1` and an arc of `radius` tangent to the lines
  // current→p1 and p1→p2 (rounded corners). Degenerate cases add a line to p1.
  void addArcToPoint(Point p1, Point p2, double radius);
  void addRect(const Rect& r);
  void addEllipseInRect(const Rect& r);
  // A rectangle whose corners are rounded with the radius.
  void addRoundedRect(const Rect& r, double radius);
  void closeSubpath();
  void addPath(const Path& other);
  void addPath(const Path& other, const AffineTransform& t);

  bool isEmpty() const { return elements_.empty(); }
  const std::vector<Element>& elements() const { return elements_; }
  std::optional<Point> currentPoint() const { return current_; }
  // The path's points after a transform.
  Path transformed(const AffineTransform& t) const;
  // The box of every point of the path, control points included; empty for
  // a path without points.
  Rect controlBounds() const;
  // The number of points that start or end a segment (moves and line or
  // curve ends), as a renderer counts a geometry's vertices.
  int vertexCount() const;
  void clear();

 private:
  std::vector<Element> elements_;
  std::optional<Point> current_;
  std::optional<Point> subpathStart_;
};

}  // namespace gfx
