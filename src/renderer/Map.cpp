/*
 * Hands out copies of the stored extent, in double or integer form, so callers can change the
 * result without touching the map.
 */
#include "renderer/Map.h"

namespace orvane {

Map::Map(int width, int height, std::string srs)
    : width_(width), height_(height), srs_(std::move(srs)) {}

Envelope<double> Map::getCurrentExtentDouble() const {
  if (!currentExtent_) return Envelope<double>();
  const Envelope<int>& e = *currentExtent_;
  Envelope<double> result(e.minx(), e.miny(), e.maxx(), e.maxy());
  // The constructor call above passes only the four bounds, so the tile range has to be carried
  // over separately.
  result.setTile(e.getTile_X(), e.getTile_Y(), e.getTile_EndX(), e.getTile_EndY(),
                 e.getMaxTile_PerMax());
  return result;
}

Envelope<int> Map::get_buffered_extent() const {
  if (!currentExtent_) return Envelope<int>();
  Envelope<int> result(*currentExtent_);
  result.setTile(result.getTile_X(), result.getTile_Y(), result.getTile_EndX(),
                 result.getTile_EndY(), result.getMaxTile_PerMax());
  return result;
}

}  // namespace orvane
