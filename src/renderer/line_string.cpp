#include "renderer/line_string.h"

#include <cmath>

#include "renderer/renderer_globals.h"

namespace orvane {
namespace {

double segmentLength(double ax, double ay, double bx, double by) {
  const double dx = bx - ax;
  const double dy = by - ay;
  return std::sqrt(dx * dx + dy * dy);
}

}  // namespace

void line_string::label_position(double& x, double& y) const {
  const vertex_vector2& v = vertices();
  const unsigned n = v.size();
  if (n == 0) return;
  double x0 = 0;
  double y0 = 0;
  v.get_vertex(0, x0, y0);
  if (n == 1) {
    x = x0;
    y = y0;
    return;
  }
  if (n == 2) {
    double x1 = 0;
    double y1 = 0;
    v.get_vertex(1, x1, y1);
    x = (x0 + x1) / 2.0;
    y = (y0 + y1) / 2.0;
    return;
  }

  double total = 0;
  for (unsigned i = 1; i < n; ++i) {
    double ax = 0, ay = 0, bx = 0, by = 0;
    v.get_vertex(i - 1, ax, ay);
    v.get_vertex(i, bx, by);
    total += segmentLength(ax, ay, bx, by);
  }
  const double half = total / 2.0;
  double covered = 0;
  for (unsigned i = 1; i < n; ++i) {
    double ax = 0, ay = 0, bx = 0, by = 0;
    v.get_vertex(i - 1, ax, ay);
    v.get_vertex(i, bx, by);
    const double length = segmentLength(ax, ay, bx, by);
    if (covered + length >= half) {
      // A line of zero length has its middle at its first vertex; the
      // fraction would otherwise be 0 / 0.
      const double fraction = length > 0 ? (half - covered) / length : 0.0;
      x = ax + (bx - ax) * fraction;
      y = ay + (by - ay) * fraction;
      return;
    }
    covered += length;
  }
  // Rounding can leave the sum a hair below half; the middle is then the end.
  v.get_vertex(n - 1, x, y);
}

double line_string::bottomBound() const {
  return mapHeight1Half;
}
double line_string::rightBound() const {
  return mapWidth1Half;
}

}  // namespace orvane
