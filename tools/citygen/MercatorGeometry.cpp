/*
 * Projects between degrees and spherical-mercator metres, and measures and clips shapes on that
 * plane. Ring functions join the last vertex back to the first themselves, while run functions
 * stop at the last point, so the same vector gives different results as a Ring and as a Run. The
 * larger functions build on the smaller ones: insidePoint tries centroid and tests it with
 * contains, halfway starts from length, and clipRing relies on inside and crossing agreeing about
 * a box side. No state is kept between calls.
 */
#include "citygen/MercatorGeometry.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace citygen::geo {

namespace {

constexpr double kRadius = 6378137.0;
// At this latitude y comes to about pi * kRadius, the same as x at 180 degrees, so the map is a
// square. Towards the poles y grows without bound, hence the clamp in toMercator.
constexpr double kMaxLatitude = 85.0511287798;

// One side of the box, as Sutherland-Hodgman clips against it.
enum class Side { West, East, South, North };

// A point exactly on the side counts as inside. clipRing cuts an edge only when its two ends get
// different answers here.
bool inside(const MercatorPoint& p, Side side, const MercatorBox& box) {
  switch (side) {
    case Side::West:
      return p.x >= box.minX;
    case Side::East:
      return p.x <= box.maxX;
    case Side::South:
      return p.y >= box.minY;
    case Side::North:
      return p.y <= box.maxY;
  }
  return true;
}

// The ends must lie on different sides of the line, which keeps the divisor from being zero. The
// clipped coordinate is taken from the box, not computed, so the result passes inside() exactly.
// With a (0, 0), b (10, 20) and a west side at x = 4, t is 0.4 and the crossing (4, 8).
MercatorPoint crossing(const MercatorPoint& a, const MercatorPoint& b, Side side,
                       const MercatorBox& box) {
  if (side == Side::West || side == Side::East) {
    const double x = side == Side::West ? box.minX : box.maxX;
    const double t = (x - a.x) / (b.x - a.x);
    return {x, a.y + t * (b.y - a.y)};
  }
  const double y = side == Side::South ? box.minY : box.maxY;
  const double t = (y - a.y) / (b.y - a.y);
  return {a.x + t * (b.x - a.x), y};
}

}  // namespace

MercatorPoint toMercator(const osm::LonLat& position) {
  // Only the latitude is limited; a longitude beyond 180 degrees gives an x beyond the map's edge.
  const double lat = std::clamp(position.lat, -kMaxLatitude, kMaxLatitude);
  const double x = kRadius * position.lon * std::numbers::pi / 180.0;
  // lat * pi / 360 is half the latitude in radians. At the equator the tangent is 1 and its
  // logarithm 0, so y is 0 there.
  const double y =
      kRadius * std::log(std::tan(std::numbers::pi / 4 + lat * std::numbers::pi / 360.0));
  return {x, y};
}

// Undoes toMercator, except that a latitude clamped there comes back as the clamped one.
osm::LonLat toLonLat(const MercatorPoint& point) {
  const double lon = point.x / kRadius * 180.0 / std::numbers::pi;
  const double lat = (2 * std::atan(std::exp(point.y / kRadius)) - std::numbers::pi / 2) * 180.0 /
                     std::numbers::pi;
  return {lon, lat};
}

// Two corners are enough because x depends on longitude alone and y on latitude alone, both
// increasing.
MercatorBox toMercator(const osm::Bounds& bounds) {
  const MercatorPoint sw = toMercator(osm::LonLat{bounds.west, bounds.south});
  const MercatorPoint ne = toMercator(osm::LonLat{bounds.east, bounds.north});
  return {sw.x, sw.y, ne.x, ne.y};
}

double signedArea(const Ring& ring) {
  if (ring.size() < 3) return 0;
  // Relative to the first vertex, so that large coordinates lose no precision.
  const MercatorPoint o = ring[0];
  double sum = 0;
  for (std::size_t i = 0; i < ring.size(); ++i) {
    const MercatorPoint& a = ring[i];
    const MercatorPoint& b = ring[(i + 1) % ring.size()];
    // Shoelace terms, each twice the signed area of the triangle o, a, b. A square of side 2 gives
    // 0 + 4 + 4 + 0, halved to 4. A repeated closing vertex adds 0.
    sum += (a.x - o.x) * (b.y - o.y) - (b.x - o.x) * (a.y - o.y);
  }
  return sum / 2;
}

MercatorPoint centroid(const Ring& ring) {
  if (ring.empty()) return {};
  const MercatorPoint o = ring[0];
  // Holds twice the signed area, so the final divisor is 3 * area rather than the textbook 6. A
  // clockwise ring flips the sign of the sums and of the area alike, leaving the centre unchanged.
  double area = 0;
  double cx = 0;
  double cy = 0;
  for (std::size_t i = 0; i < ring.size(); ++i) {
    const double ax = ring[i].x - o.x;
    const double ay = ring[i].y - o.y;
    const double bx = ring[(i + 1) % ring.size()].x - o.x;
    const double by = ring[(i + 1) % ring.size()].y - o.y;
    const double cross = ax * by - bx * ay;
    area += cross;
    cx += (ax + bx) * cross;
    cy += (ay + by) * cross;
  }
  // Rings of one or two points or of collinear points have no area to divide by.
  if (std::abs(area) < 1e-9) {
    double sx = 0;
    double sy = 0;
    for (const auto& p : ring) {
      sx += p.x;
      sy += p.y;
    }
    return {sx / static_cast<double>(ring.size()), sy / static_cast<double>(ring.size())};
  }
  return {o.x + cx / (3 * area), o.y + cy / (3 * area)};
}

bool contains(const Ring& ring, const MercatorPoint& p) {
  bool in = false;
  // For an empty ring j wraps to a huge index, but the body never runs.
  for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
    const MercatorPoint& a = ring[i];
    const MercatorPoint& b = ring[j];
    // Counts edges crossed by a ray towards larger x. Because one comparison is the same strict
    // test at both ends, a vertex shared by two edges is not counted twice and a horizontal edge
    // is skipped, so b.y - a.y is never zero here.
    if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) {
      in = !in;
    }
  }
  return in;
}

MercatorPoint insidePoint(const Ring& outer, const std::vector<Ring>& inners) {
  const MercatorPoint centre = centroid(outer);
  const auto insidePolygon = [&](const MercatorPoint& p) {
    if (!contains(outer, p)) return false;
    return std::none_of(inners.begin(), inners.end(),
                        [&](const Ring& hole) { return contains(hole, p); });
  };
  if (outer.size() < 3 || insidePolygon(centre)) return centre;
  // Where the horizontal line through the centre crosses the rings; the
  // stretches between alternate crossings are inside.
  std::vector<double> xs;
  // Uses the same edge test as contains, so each closed ring adds an even number of crossings and
  // the sorted list pairs up.
  const auto crossings = [&](const Ring& ring) {
    for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
      const MercatorPoint& a = ring[i];
      const MercatorPoint& b = ring[j];
      if ((a.y > centre.y) != (b.y > centre.y)) {
        xs.push_back((b.x - a.x) * (centre.y - a.y) / (b.y - a.y) + a.x);
      }
    }
  };
  crossings(outer);
  for (const Ring& hole : inners) crossings(hole);
  std::sort(xs.begin(), xs.end());
  // Starts below zero so that even a stretch of no width is taken over the centre. If outer
  // crosses at 0 and 10 and a hole at 2 and 5, the pairs are 0-2 and 5-10, and the result has x =
  // 7.5.
  double best = -1;
  MercatorPoint result = centre;
  for (std::size_t i = 0; i + 1 < xs.size(); i += 2) {
    if (xs[i + 1] - xs[i] > best) {
      best = xs[i + 1] - xs[i];
      result = {(xs[i] + xs[i + 1]) / 2, centre.y};
    }
  }
  return result;
}

MercatorBox boxOf(const std::vector<Run>& runs) {
  // Starts inverted so that the first point sets all four limits. Without points it stays inverted
  // and contains nothing.
  MercatorBox box{std::numeric_limits<double>::max(), std::numeric_limits<double>::max(),
                  std::numeric_limits<double>::lowest(), std::numeric_limits<double>::lowest()};
  for (const Run& run : runs) {
    for (const MercatorPoint& p : run) {
      box = {std::min(box.minX, p.x), std::min(box.minY, p.y), std::max(box.maxX, p.x),
             std::max(box.maxY, p.y)};
    }
  }
  return box;
}

double distanceToSegment(const MercatorPoint& p, const MercatorPoint& a, const MercatorPoint& b) {
  const double dx = b.x - a.x;
  const double dy = b.y - a.y;
  const double lengthSquared = dx * dx + dy * dy;
  // t is the foot of the perpendicular as a fraction of the segment, held to its ends. When a and
  // b coincide it stays 0 and the distance to a results.
  double t = 0;
  if (lengthSquared > 0)
    t = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / lengthSquared, 0.0, 1.0);
  return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

double length(const Run& run) {
  double total = 0;
  for (std::size_t i = 1; i < run.size(); ++i) {
    total += std::hypot(run[i].x - run[i - 1].x, run[i].y - run[i - 1].y);
  }
  return total;
}

MercatorPoint halfway(const Run& run) {
  if (run.empty()) return {};
  const double half = length(run) / 2;
  double covered = 0;
  for (std::size_t i = 1; i < run.size(); ++i) {
    const double step = std::hypot(run[i].x - run[i - 1].x, run[i].y - run[i - 1].y);
    // A repeated point has a step of 0 and would divide by zero. With steps of 3 and 7, half is 5,
    // so the second step is used with t = 2/7.
    if (covered + step >= half && step > 0) {
      const double t = (half - covered) / step;
      return {run[i - 1].x + t * (run[i].x - run[i - 1].x),
              run[i - 1].y + t * (run[i].y - run[i - 1].y)};
    }
    covered += step;
  }
  // Reached when the run has no length: one point, or the same point repeated.
  return run.front();
}

Ring clipRing(const Ring& ring, const MercatorBox& box) {
  Ring current = ring;
  // Each pass clips the previous pass's whole output against one side. A concave ring that falls
  // into several pieces stays one ring, its pieces joined by edges along the box.
  for (Side side : {Side::West, Side::East, Side::South, Side::North}) {
    if (current.empty()) break;
    Ring next;
    next.reserve(current.size() + 4);
    for (std::size_t i = 0; i < current.size(); ++i) {
      const MercatorPoint& a = current[(i + current.size() - 1) % current.size()];
      const MercatorPoint& b = current[i];
      const bool aIn = inside(a, side, box);
      const bool bIn = inside(b, side, box);
      if (bIn) {
        // The entry point must come before b to keep the vertex order, and with it the
        // orientation.
        if (!aIn) next.push_back(crossing(a, b, side, box));
        next.push_back(b);
      } else if (aIn) {
        next.push_back(crossing(a, b, side, box));
      }
    }
    current = std::move(next);
  }
  return current;
}

std::vector<Run> clipRun(const Run& run, const MercatorBox& box) {
  std::vector<Run> parts;
  Run current;
  const auto flush = [&] {
    // A lone point is no line and is dropped. Clearing afterwards gives the moved-from vector a
    // known state.
    if (current.size() >= 2) parts.push_back(std::move(current));
    current.clear();
  };
  for (std::size_t i = 0; i + 1 < run.size(); ++i) {
    // Liang-Barsky: the stretch [t0, t1] of the segment inside the box.
    const MercatorPoint a = run[i];
    const MercatorPoint b = run[i + 1];
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    double t0 = 0;
    double t1 = 1;
    bool visible = true;
    // Side k allows the t for which p[k] * t <= q[k]: a negative p enters through that side, a
    // positive one leaves, and zero runs parallel to it. From x = -5 to 5 with minX = 0, p[0] is
    // -10 and q[0] -5, so t0 becomes 0.5.
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a.x - box.minX, box.maxX - a.x, a.y - box.minY, box.maxY - a.y};
    for (int k = 0; k < 4 && visible; ++k) {
      if (p[k] == 0) {
        if (q[k] < 0) visible = false;
      } else {
        const double t = q[k] / p[k];
        if (p[k] < 0) {
          t0 = std::max(t0, t);
        } else {
          t1 = std::min(t1, t);
        }
        if (t0 > t1) visible = false;
      }
    }
    if (!visible) {
      flush();
      continue;
    }
    // An unclipped end is the original vertex, not a recomputed one, so the exact comparison below
    // recognises that this segment continues the last.
    const MercatorPoint start = t0 > 0 ? MercatorPoint{a.x + t0 * dx, a.y + t0 * dy} : a;
    const MercatorPoint end = t1 < 1 ? MercatorPoint{a.x + t1 * dx, a.y + t1 * dy} : b;
    if (current.empty() || !(current.back() == start)) {
      flush();
      current.push_back(start);
    }
    current.push_back(end);
    if (t1 < 1) flush();
  }
  flush();
  return parts;
}

}  // namespace citygen::geo
