#pragma once

#include "mapview/tiles/ORVTileMapLookup.h"

// The tile lookup of the installed-map pool (ORVMapDatabasePool).
class ORVInstalledMapsTileLookup final : public ORVTileMapLookup {
 public:
  std::optional<ORVMapSet> mapsForTileGoogleCoordsRectMapCoverWholeTile(
      const ORVTileCoord& tile, const ORVMercatorRect& tileRect, bool& mapCoverWholeTile) override;
};
