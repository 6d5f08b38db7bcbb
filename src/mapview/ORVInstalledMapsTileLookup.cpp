/*
 * Hands each tile lookup unchanged to the shared map database pool, whose answer and whole-tile
 * flag go straight back.
 */
#include "mapview/ORVInstalledMapsTileLookup.h"

#include "catalogue/ORVMapDatabasePool.h"

std::optional<ORVMapSet> ORVInstalledMapsTileLookup::mapsForTileGoogleCoordsRectMapCoverWholeTile(
    const ORVTileCoord& tile, const ORVMercatorRect& tileRect, bool& mapCoverWholeTile) {
  return ORVMapDatabasePool::sharedInstance()->mapsForTileGoogleCoordsRectMapCoverWholeTile(
      tile, tileRect, mapCoverWholeTile);
}
