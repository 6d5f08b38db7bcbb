#pragma once

#include <cstdint>

#include "catalogue/model/ORVTileGeometry.h"
#include "platform/device/Location.h"

// The tile-grid object of the map display: converts geographic coordinates
// (degrees), mercator points (metres) and tiles of the shared grid (320-point
// tiles, zooms 1 to 18; see ORVTileGrid) into one another, and gives each
// tile its rectangle and its cache key. The mercator projection is the closed
// spherical formula on a sphere of radius 6 378 137 m, so the grid does not
// depend on a projection library's version.
//
// Stateless after construction; any thread.
class ORVOpenStreetMapProjection {
 public:
  ORVOpenStreetMapProjection() = default;

  // The tile that holds `point` at `zoom`: the zoom is narrowed to single
  // precision, rounded to the nearest whole number (halves away from zero)
  // and limited to 1..18; an easting beyond the planet's edges wraps round; a
  // negative column or row becomes 0.
  ORVTileCoord pointToTileAtResolution(const ORVMercatorPoint& point, double zoom) const;
  // The coordinate projected to mercator, then pointToTileAtResolution().
  ORVTileCoord coordToTileAtResolution(const device::Coordinate& coordinate, double zoom) const;
  // The tile's rectangle with its origin at the north-west corner (width east,
  // height south). The zoom is used as given (2^zoom tiles a side).
  ORVMercatorRect tileToRect(const ORVTileCoord& tile) const;

  // Whether `point` lies in the tile rectangle `rect` (origin at its
  // north-west corner). The west and north edges belong to the rectangle, the
  // east and south edges to its neighbours, exactly as pointToTileAtResolution
  // assigns points, so a point on a border belongs to one tile.
  static bool tileRectContainsPoint(const ORVMercatorRect& rect, const ORVMercatorPoint& point);

  // The key of a tile in the tile cache: bit i of x goes to bit 2i and bit i
  // of y to bit 2i + 1 for every i below the zoom, then bit 2 x zoom is set.
  // (1, 0, 1) -> 5, (0, 1, 1) -> 6, (3, 5, 3) -> 103, (0, 0, 0) -> 1. A zoom
  // outside 0..31 has no key: 0, which no tile of the grid hashes to.
  static std::uint64_t tileHash(const ORVTileCoord& tile);
};
