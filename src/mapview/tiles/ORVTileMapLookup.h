#pragma once

#include <optional>

#include "catalogue/model/ORVMap.h"
#include "catalogue/model/ORVTileGeometry.h"

// What the tile source asks of the installed maps: which maps cover a tile.
// The real one is the installed-map pool (ORVInstalledMapsTileLookup).
//
// Called by the drawing threads while they hold the catalogue lock
// (ORVMapCatalogue::catalogueLock()); the tile source reads the maps'
// values under the same hold.
class ORVTileMapLookup {
 public:
  virtual ~ORVTileMapLookup() = default;

  // The maps that cover the tile whose rectangle (origin at its north-west
  // corner) is `tileRect`, and in `mapCoverWholeTile` whether one map covers
  // it whole; nothing while the maps are not available (the pool sleeps).
  virtual std::optional<ORVMapSet> mapsForTileGoogleCoordsRectMapCoverWholeTile(
      const ORVTileCoord& tile, const ORVMercatorRect& tileRect, bool& mapCoverWholeTile) = 0;
};
