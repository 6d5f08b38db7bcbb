#pragma once

class ORVMap;

// What the download engine asks of the tile cache when maps change: the
// low-zoom tiles, which several maps share, are dropped when a map is
// installed, and a map's own tiles when it is installed again, updated or
// removed. The tile road installs the real cleaner with
// ORVMap::setTileCacheCleaner() at start-up; while none is installed no
// cached tile is dropped.
//
// Called on the main thread with no lock of the map model held; the cleaner
// does its work on the tile cache's own queues.
class ORVTileCacheCleaner {
 public:
  virtual ~ORVTileCacheCleaner() = default;
  virtual void clearLowZoomCache() = 0;
  // Whether every tile of the map is gone. On false the cleaner has made sure
  // that no stale tile of the map is shown (see ORVTileCache::cleanCacheForMap).
  virtual bool cleanCacheForMap(const ORVMap& map) = 0;
};
