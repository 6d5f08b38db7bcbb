/*
 * Passes a tile's map lookup unchanged to the shared map pool and returns its answer; it keeps no
 * state itself.
 */
#include "mapview/tiles/ORVInstalledMapsTileLookup.h"

#include "catalogue/lists/ORVMapDatabasePool.h"

std::optional<ORVMapSet> ORVInstalledMapsTileLookup::mapsForTileGoogleCoordsRectMapCoverWholeTile(
    const ORVTileCoord& tile, const ORVMercatorRect& tileRect, bool& mapCoverWholeTile) {
  return ORVMapDatabasePool::sharedInstance()->mapsForTileGoogleCoordsRectMapCoverWholeTile(
      tile, tileRect, mapCoverWholeTile);
}
