#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/model/ORVTileGeometry.h"
#include "mapview/tiles/ORVOpenStreetMapProjection.h"
#include "mapview/tiles/TiledMapScrollViewDataSource.h"
#include "platform/base/Mutex.h"
#include "platform/device/Location.h"
#include "platform/gfx/Geometry.h"
#include "platform/gfx/Image.h"

class ORVTileCache;
class ORVTileMapLookup;
class ORVTileRenderer;

// The tile source: answers which image shows a tile, from the tile cache
// when it can, otherwise by drawing every installed map that covers the tile
// with the vector renderer into one bitmap, which then goes to the cache. It
// also holds the geometry of the scrollable map: the rectangle of tiles
// around a map (the map widened by 2^(min - 4) tiles of the minimum zoom on
// every side), its origin tile per zoom, its size in points and the four
// boundary distances the map view re-centres by.
//
// A drawn tile is handed to the cache under the id of the map drawn last,
// unless the renderer reported an error for one of its maps (then it is
// served but not kept); the cache writes it 2 s later on the tile-cache
// thread (ORVTileCacheThread::sharedInstance()->flushPendingWork() writes
// at once). A tile that no map with a style covers, or whose drawing
// failed, has no image.
//
// Tiles are drawn at 320 pixels on single-density screens (renderer scale
// 1.25 x the screen scale) and at 256 pixels per screen-scale unit on denser
// screens (512 at scale 2, 768 at scale 3; renderer scale = screen scale).
//
// Threads and locks:
//  - tileImageForTileCoord(), serveTile() and originTileAtResolution() are
//    called on drawing threads, several at a time; the other operations on
//    the main thread. All are safe from any thread.
//  - Each drawing thread draws with a renderer state of its own (see
//    ORVTileRenderer), so tiles are drawn on several cores at once. The
//    render lock (renderLock(), process-wide) is held shared around every
//    renderer call; pointing the thread's renderer at a map and drawing it
//    happen within one hold. What must wait for every drawing thread (the
//    memory warning) holds it alone.
//  - The catalogue lock (ORVMapCatalogue::catalogueLock()) is held around the
//    map lookup and the reading of the maps' values for a tile.
//  - The two are never held at the same time. Callers must hold neither when
//    they call in.
//  - The map rectangle and the origin-tile cache are guarded by
//    geometryMutex_, a leaf lock.
//  - No exception leaves a tile request: one that escapes the renderer is
//    logged and the request serves no image.
class ORVMapTileDataSource final : public TiledMapScrollViewDataSource {
 public:
  // What a tile source works with; each unset member gets the program's own.
  struct Collaborators {
    // The vector renderer of the process (ORVVectorTileRenderer).
    std::shared_ptr<ORVTileRenderer> renderer;
    // The installed-map pool (ORVInstalledMapsTileLookup).
    std::shared_ptr<ORVTileMapLookup> maps;
    // A cache of its own in the caches directory.
    std::shared_ptr<ORVTileCache> cache;
    // The screen scale of the device facts.
    std::optional<double> screenScale;
    // The maps directory (ORVMap::mapsDirectoryPath()).
    std::optional<std::string> mapsPath;
    // The device's content language code.
    std::optional<std::string> userLanguage;
  };

  enum class TileOrigin {
    None,      // no image: no map covers the tile, the pool sleeps, no style, or drawing failed
    Cache,     // decoded from the tile cache
    Rendered,  // drawn now
  };
  struct TileResult {
    gfx::Image image;
    TileOrigin origin = TileOrigin::None;
    // A drawn tile went to the cache (drawn tiles with a renderer error do not).
    bool handedToCache = false;
  };

  ORVMapTileDataSource();
  explicit ORVMapTileDataSource(Collaborators collaborators);
  ~ORVMapTileDataSource() override;
  ORVMapTileDataSource(const ORVMapTileDataSource&) = delete;
  ORVMapTileDataSource& operator=(const ORVMapTileDataSource&) = delete;

  // The render lock of the process.
  static base::SharedMutex& renderLock();

  // The side of the tile bitmap in pixels at a screen scale.
  static std::int32_t renderSizeInPixelsForScale(double screenScale);
  // Gives the pixel memory the tile bitmaps of a first frame on a screen of
  // `widthPixels` x `heightPixels` at `screenScale` take its pages ahead of
  // that frame, on the calling thread (gfx::preparePixelMemory): for the
  // program's start-up worker. Any thread.
  static void prepareTileBitmaps(double screenScale, double widthPixels, double heightPixels);

  // The tile holding a mercator point, respectively a coordinate, at a zoom
  // (rounded and limited to 1..18).
  ORVTileCoord mercatorToTileAtResolution(const ORVMercatorPoint& point, double zoom) const;
  ORVTileCoord coordToTileAtResolution(const device::Coordinate& coordinate, double zoom) const;

  // One tile with where it came from. A tile outside the grid (zoom outside
  // 1..18, column or row beyond 2^zoom - 1) has no image.
  TileResult serveTile(const ORVTileCoord& tile);
  // serveTile(tile).image.
  gfx::Image tileImageForTileCoord(const ORVTileCoord& tile) override;

  void setMapCordinateTopLeftBottomRightMinResolutionMaxResolution(
      const device::Coordinate& topLeft, const device::Coordinate& bottomRight,
      std::int32_t minResolution, std::int32_t maxResolution) override;
  // Computed once per zoom after every change of the map rectangle.
  ORVTileCoord originTileAtResolution(int zoom) override;
  gfx::Size mapSize() const override;
  ORVMercatorRect getProjectedBounds() const override;
  std::int32_t minResolution() const override;
  std::int32_t maxResolution() const override;
  double boundaryLeft() const override;
  double boundaryTop() const override;
  double boundaryRight() const override;
  double boundaryBottom() const override;
  // Empties the renderer's feature caches, holding the render lock alone.
  void memoryWarning() override;

  // The widened rectangle's corner tiles at the maximum zoom.
  ORVTileCoord tlTile() const;
  ORVTileCoord brTile() const;

  // The side of the tile bitmap in pixels, its size and row length in bytes,
  // and the content scale handed to the renderer.
  std::int32_t mapRenderSizeInPixels() const { return mapRenderSizeInPixels_; }
  std::int32_t tileSizeInBytes() const { return tileSizeInBytes_; }
  std::int32_t tileBytesPerRow() const { return tileBytesPerRow_; }
  double contentScaleFactor() const { return contentScaleFactor_; }

  ORVTileCache& tilecache() { return *tilecache_; }

 private:
  struct MapFacts;
  struct RenderOutcome;

  // Draws the tile from `maps` (first map first); caller holds no lock.
  RenderOutcome render(const ORVTileCoord& tile, const ORVMercatorRect& tileRect, bool cover,
                       const std::vector<MapFacts>& maps);
  // Starts the calling thread's renderer; caller holds the render lock.
  std::optional<int> initRenderEngine(const char* mapPath, const char* captionLanguage,
                                      const char* basePath, const char* stylesheetDirectoryPath,
                                      const std::string& stylesheetPath,
                                      int howToRenderCaptionsOnMap);

  const ORVOpenStreetMapProjection osmProjection_;
  double contentScaleFactor_ = 1;
  std::int32_t mapRenderSizeInPixels_ = ORVTileGrid::kTileSide;
  std::int32_t tileSizeInBytes_ = 0;
  std::int32_t tileBytesPerRow_ = 0;
  std::string mapsPath_;
  std::string userLanguage_;
  std::shared_ptr<ORVTileRenderer> renderer_;
  std::shared_ptr<ORVTileMapLookup> maps_;
  std::shared_ptr<ORVTileCache> tilecache_;

  mutable base::Mutex geometryMutex_;
  // Guarded by geometryMutex_.
  std::int32_t maxResolution_ ORV_GUARDED_BY(geometryMutex_) = 0;
  std::int32_t minResolution_ ORV_GUARDED_BY(geometryMutex_) = 0;
  ORVMercatorPoint tlPoint_ ORV_GUARDED_BY(geometryMutex_);
  ORVMercatorPoint brPoint_ ORV_GUARDED_BY(geometryMutex_);
  ORVTileCoord tlTile_ ORV_GUARDED_BY(geometryMutex_);
  ORVTileCoord brTile_ ORV_GUARDED_BY(geometryMutex_);
  ORVTileCoord tlTileAtResolutionCached_ ORV_GUARDED_BY(geometryMutex_) = ORVTileCoord::empty();
  double boundaryLeft_ ORV_GUARDED_BY(geometryMutex_) = 0;
  double boundaryTop_ ORV_GUARDED_BY(geometryMutex_) = 0;
  double boundaryRight_ ORV_GUARDED_BY(geometryMutex_) = 0;
  double boundaryBottom_ ORV_GUARDED_BY(geometryMutex_) = 0;
};
