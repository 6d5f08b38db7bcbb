#pragma once

#include <algorithm>
#include <cmath>

// Plain geometry values of the drawing layer: points, sizes, rectangles and
// affine transforms, in user-space units (points or bitmap pixels).
namespace gfx {

struct Point {
  double x = 0;
  double y = 0;

  constexpr Point() = default;
  constexpr Point(double x, double y) : x(x), y(y) {}
  friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
  double width = 0;
  double height = 0;

  constexpr Size() = default;
  constexpr Size(double width, double height) : width(width), height(height) {}
  friend bool operator==(const Size&, const Size&) = default;
};

// A rectangle with its origin at the corner of smallest x and y and a
// non-negative size (use standardized() on one that may be negative).
struct Rect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;

  Rect() = default;
  Rect(double x, double y, double width, double height)
      : x(x), y(y), width(width), height(height) {}
  Rect(Point origin, Size size)
      : x(origin.x), y(origin.y), width(size.width), height(size.height) {}

  double minX() const { return x; }
  double minY() const { return y; }
  double maxX() const { return x + width; }
  double maxY() const { return y + height; }
  double midX() const { return x + width / 2; }
  double midY() const { return y + height / 2; }
  Point origin() const { return {x, y}; }
  Size size() const { return {width, height}; }
  bool isEmpty() const { return !(width > 0) || !(height > 0); }

  Rect standardized() const {
    return Rect(width < 0 ? x + width : x, height < 0 ? y + height : y, std::fabs(width),
                std::fabs(height));
  }
  bool contains(Point p) const { return p.x >= x && p.x < maxX() && p.y >= y && p.y < maxY(); }
  // The common part, or an empty rectangle at the origin when there is none.
  Rect intersection(const Rect& o) const {
    const double l = std::max(x, o.x), t = std::max(y, o.y);
    const double r = std::min(maxX(), o.maxX()), b = std::min(maxY(), o.maxY());
    if (r <= l || b <= t) return {};
    return {l, t, r - l, b - t};
  }
  bool intersects(const Rect& o) const { return !intersection(o).isEmpty(); }
  // The smallest rectangle holding both; an empty operand is ignored.
  Rect united(const Rect& o) const {
    if (isEmpty()) return o;
    if (o.isEmpty()) return *this;
    const double l = std::min(x, o.x), t = std::min(y, o.y);
    return {l, t, std::max(maxX(), o.maxX()) - l, std::max(maxY(), o.maxY()) - t};
  }
  Rect insetBy(double dx, double dy) const {
    return {x + dx, y + dy, width - 2 * dx, height - 2 * dy};
  }
  Rect offsetBy(double dx, double dy) const { return {x + dx, y + dy, width, height}; }
  // The smallest rectangle of whole units that holds this one.
  Rect integral() const {
    const double l = std::floor(x), t = std::floor(y);
    return {l, t, std::ceil(maxX()) - l, std::ceil(maxY()) - t};
  }
  friend bool operator==(const Rect&, const Rect&) = default;
};

// x' = a·x + c·y + tx, y' = b·x + d·y + ty (the usual 2-D affine layout).
// A transform made by `then` applies this one first and the argument after.
struct AffineTransform {
  double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

  static AffineTransform identity() { return {}; }
  static AffineTransform translation(double dx, double dy) { return {1, 0, 0, 1, dx, dy}; }
  static AffineTransform scaling(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
  // Counter-clockwise in a y-up space (clockwise on a y-down screen).
  static AffineTransform rotation(double radians) {
    const double cs = std::cos(radians), sn = std::sin(radians);
    return {cs, sn, -sn, cs, 0, 0};
  }

  // This transform followed by `next`.
  AffineTransform then(const AffineTransform& n) const {
    return {a * n.a + b * n.c, a * n.b + b * n.d,          c * n.a + d * n.c,
            c * n.b + d * n.d, tx * n.a + ty * n.c + n.tx, tx * n.b + ty * n.d + n.ty};
  }
  // The same operations as the drawing context's translate, scale and rotate:
  // the new step applies to points before this transform.
  AffineTransform translated(double dx, double dy) const { return translation(dx, dy).then(*this); }
  AffineTransform scaled(double sx, double sy) const { return scaling(sx, sy).then(*this); }
  AffineTransform rotated(double radians) const { return rotation(radians).then(*this); }

  Point apply(Point p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
  // Applies only the linear part (for distances and directions).
  Point applyToVector(Point v) const { return {a * v.x + c * v.y, b * v.x + d * v.y}; }
  double determinant() const { return a * d - b * c; }
  bool isInvertible() const { return determinant() != 0; }
  // The inverse; the identity when the transform cannot be inverted.
  AffineTransform inverted() const {
    const double det = determinant();
    if (det == 0) return {};
    return {d / det, -b / det, -c / det, a / det, (c * ty - d * tx) / det, (b * tx - a * ty) / det};
  }
  bool isIdentity() const { return *this == AffineTransform{}; }
  friend bool operator==(const AffineTransform&, const AffineTransform&) = default;
};

// The bounding box of a rectangle after a transform.
inline Rect transformRect(const Rect& r, const AffineTransform& t) {
  const Point p[4] = {t.apply({r.minX(), r.minY()}), t.apply({r.maxX(), r.minY()}),
                      t.apply({r.minX(), r.maxY()}), t.apply({r.maxX(), r.maxY()})};
  double l = p[0].x, rr = p[0].x, tp = p[0].y, bt = p[0].y;
  for (const auto& q : p) {
    l = std::min(l, q.x);
    rr = std::max(rr, q.x);
    tp = std::min(tp, q.y);
    bt = std::max(bt, q.y);
  }
  return {l, tp, rr - l, bt - tp};
}

}  // namespace gfx
