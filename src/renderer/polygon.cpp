/*
 * Places a polygon's label by its centroid and supplies the two map limits that its outside test
 * compares with.
 */
#include "renderer/polygon.h"

#include "renderer/renderer_globals.h"

namespace orvane {

void polygon::label_position(double& x, double& y) const {
  const vertex_vector2& v = vertices();
  const unsigned n = v.size();
  if (n == 0) return;
  double x0 = 0;
  double y0 = 0;
  v.get_vertex(0, x0, y0);
  if (n < 3) {
    x = x0;
    y = y0;
    return;
  }
  // Relative to the first vertex, to keep the products small.
  double area = 0;
  double cx = 0;
  double cy = 0;
  // No closing edge is added, as one back to the first vertex, the origin here, has cross product
  // 0. For (0,0), (4,0), (4,2) the area is 8, twice the true one, and x is 64 / 24, about 2.67.
  for (unsigned i = 0; i + 1 < n; ++i) {
    double ax = 0, ay = 0, bx = 0, by = 0;
    v.get_vertex(i, ax, ay);
    v.get_vertex(i + 1, bx, by);
    ax -= x0;
    ay -= y0;
    bx -= x0;
    by -= y0;
    const double a = ax * by - bx * ay;
    area += a;
    cx += (ax + bx) * a;
    cy += (ay + by) * a;
  }
  if (area != 0) {
    x = x0 + cx / (3.0 * area);
    y = y0 + cy / (3.0 * area);
  } else {
    v.get_vertex(n - 2, x, y);
  }
}

double polygon::bottomBound() const {
  return mapHeight;
}
double polygon::rightBound() const {
  return mapWidth;
}

}  // namespace orvane
