#include "mapview/tiles/ORVTileCacheMapCleaner.h"

#include "mapview/tiles/ORVTileCache.h"

void ORVTileCacheMapCleaner::clearLowZoomCache() {
  ORVTileCache().clearLowZoomCache();
}

void ORVTileCacheMapCleaner::cleanCacheForMap(const ORVMap& map) {
  ORVTileCache().cleanCacheForMap(map);
}
