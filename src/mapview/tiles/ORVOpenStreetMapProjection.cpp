/*
 * Projects coordinates and leaves the choice of a tile to ORVTileGrid, while rectangles and cache
 * keys are computed here from a tile's zoom, column and row alone.
 */
#include "mapview/tiles/ORVOpenStreetMapProjection.h"

#include <cmath>

ORVTileCoord ORVOpenStreetMapProjection::pointToTileAtResolution(const ORVMercatorPoint& point,
                                                                 double zoom) const {
  return ORVTileGrid::pointToTile(point, zoom);
}

ORVTileCoord ORVOpenStreetMapProjection::coordToTileAtResolution(
    const device::Coordinate& coordinate, double zoom) const {
  return pointToTileAtResolution(
      ORVTileGrid::mercatorFromCoordinate(coordinate.latitude, coordinate.longitude), zoom);
}

ORVMercatorRect ORVOpenStreetMapProjection::tileToRect(const ORVTileCoord& tile) const {
  const double n = std::ldexp(1.0, tile.zoom);
  const double side = ORVTileGrid::kPlanetSide / n;
  const double west = ORVTileGrid::kPlanetOrigin + (tile.x / n) * ORVTileGrid::kPlanetSide;
  // Rows count southwards, so northing falls as y grows: at zoom 1, row 1 starts half a
  // kPlanetSide below row 0.
  const double north = -ORVTileGrid::kPlanetOrigin - (tile.y / n) * ORVTileGrid::kPlanetSide;
  return {{west, north}, {side, side}};
}

bool ORVOpenStreetMapProjection::tileRectContainsPoint(const ORVMercatorRect& rect,
                                                       const ORVMercatorPoint& point) {
  const double west = rect.origin.easting;
  const double north = rect.origin.northing;
  return west <= point.easting && point.easting < west + rect.size.width &&
         north - rect.size.height < point.northing && point.northing <= north;
}

std::uint64_t ORVOpenStreetMapProjection::tileHash(const ORVTileCoord& tile) {
  // Zoom 31 sets bit 62 at most, so the key stays positive as a signed 64-bit integer; zoom 32
  // would shift by 64, which is undefined.
  if (tile.zoom < 0 || tile.zoom > 31) return 0;
  std::uint64_t hash = 0;
  for (int i = 0; i < tile.zoom; ++i) {
    hash |= static_cast<std::uint64_t>((tile.x >> i) & 1u) << (2 * i);
    hash |= static_cast<std::uint64_t>((tile.y >> i) & 1u) << (2 * i + 1);
  }
  // The marker bit keeps zooms apart: tile (0, 0) gives 4 at zoom 1 and 16 at zoom 2.
  return hash | (std::uint64_t{1} << (2 * tile.zoom));
}
