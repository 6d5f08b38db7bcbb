#pragma once

#include <vector>

#include "citygen/BaseTileGrid.h"
#include "citygen/OsmExtract.h"

// Plane geometry of the city importer in spherical-mercator metres (x east,
// y north): the projection from WGS84 degrees, clipping to a box, and the
// measures the importer needs (area, centre, length).
namespace citygen::geo {

using grid::MercatorPoint;
using Ring = std::vector<MercatorPoint>;
using Run = std::vector<MercatorPoint>;

struct MercatorBox {
  double minX = 0;
  double minY = 0;
  double maxX = 0;
  double maxY = 0;

  double width() const { return maxX - minX; }
  double height() const { return maxY - minY; }
  bool contains(const MercatorPoint& p) const {
    return p.x >= minX && p.x <= maxX && p.y >= minY && p.y <= maxY;
  }
  bool intersects(const MercatorBox& o) const {
    return minX <= o.maxX && o.minX <= maxX && minY <= o.maxY && o.minY <= maxY;
  }
  MercatorBox grown(double by) const { return {minX - by, minY - by, maxX + by, maxY + by}; }
};

// The sphere of radius 6378137 m; latitudes are held within ±85.0511°.
MercatorPoint toMercator(const osm::LonLat& position);
osm::LonLat toLonLat(const MercatorPoint& point);
MercatorBox toMercator(const osm::Bounds& bounds);

// The signed area of a ring (positive when counter-clockwise).
double signedArea(const Ring& ring);
// The centre of a ring's area; the mean of its vertices when it has none.
MercatorPoint centroid(const Ring& ring);
// Whether a point lies inside a ring (even-odd rule).
bool contains(const Ring& ring, const MercatorPoint& p);
// A point inside the polygon of `outer` without `inners`: its centre when that
// lies inside, else the middle of the widest inside stretch of the
// horizontal line through the centre.
MercatorPoint insidePoint(const Ring& outer, const std::vector<Ring>& inners);
double length(const Run& run);
// The box around every point of the runs.
MercatorBox boxOf(const std::vector<Run>& runs);
// The distance from a point to the segment from a to b.
double distanceToSegment(const MercatorPoint& p, const MercatorPoint& a, const MercatorPoint& b);
// The point halfway along a run.
MercatorPoint halfway(const Run& run);

// The part of a ring inside a box (Sutherland-Hodgman), with the ring's
// orientation; fewer than 3 points when nothing of it is inside.
Ring clipRing(const Ring& ring, const MercatorBox& box);
// The parts of a run inside a box, in order; each has at least 2 points.
std::vector<Run> clipRun(const Run& run, const MercatorBox& box);

}  // namespace citygen::geo
