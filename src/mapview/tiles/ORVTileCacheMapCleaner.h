#pragma once

#include "catalogue/model/ORVTileCacheCleaner.h"

// The download engine's tile-cache cleaner: each call opens the cache files
// of the caches directory (ORVTileCache) and drops the tiles on their queues.
// Programs that install or update maps install it at start-up with
// ORVMap::setTileCacheCleaner().
class ORVTileCacheMapCleaner : public ORVTileCacheCleaner {
 public:
  void clearLowZoomCache() override;
  bool cleanCacheForMap(const ORVMap& map) override;
};
