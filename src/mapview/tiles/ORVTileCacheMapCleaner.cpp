/*
 * Forwards each call to a temporary ORVTileCache, which returns once its deletes have run.
 */
#include "mapview/tiles/ORVTileCacheMapCleaner.h"

#include "mapview/tiles/ORVTileCache.h"

void ORVTileCacheMapCleaner::clearLowZoomCache() {
  ORVTileCache().clearLowZoomCache();
}

bool ORVTileCacheMapCleaner::cleanCacheForMap(const ORVMap& map) {
  return ORVTileCache().cleanCacheForMap(map);
}
