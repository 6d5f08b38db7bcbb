/*
 * Answers a tile request from the cheapest source that has it: the stored PNG, the image still
 * waiting to be written, then a fresh drawing. For a drawing, the maps' values are first copied
 * into MapFacts under the catalogue lock; that lock is released before render() takes the render
 * lock and paints backgrounds, then map contents, into one bitmap. A finished image goes to the
 * caller and, if no error was noted, to the cache. Separately, one setter computes the rectangle
 * of tiles around a map, and the geometry getters read the result under geometryMutex_.
 */
#include "mapview/tiles/ORVMapTileDataSource.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "catalogue/lists/ORVMapCatalogue.h"
#include "catalogue/model/ORVMap.h"
#include "mapview/tiles/ORVInstalledMapsTileLookup.h"
#include "mapview/tiles/ORVTileCache.h"
#include "mapview/tiles/ORVTileRenderer.h"
#include "platform/base/Files.h"
#include "platform/base/Log.h"
#include "platform/base/Memory.h"
#include "platform/base/Mutex.h"
#include "platform/device/DeviceFacts.h"
#include "platform/gfx/BitmapContext.h"
#include "platform/gfx/ImageIO.h"
#include "platform/gfx/PixelMemory.h"
#include "renderer/renderer_tile_params.h"
#include "shell/ORVDeviceInformationSingleton.h"

namespace {

constexpr const char* kMapTileDataSourceLog = "tilesource";
// The heap a tile's drawing takes besides its bitmap, about.
constexpr std::size_t kHeapPerTile = 768 * 1024;
// The zoom of the binary map's base tiles.
constexpr int kBaseZoom = 13;
// Points a boundary grows by for every tile of margin at the maximum zoom.
constexpr double kBoundaryFactor = 0.3;

// Gives the edges in the order west, south, east, north, each times 100. The origin is the
// top-left corner, so the height is subtracted: origin (10, 50) with size 4 x 6 gives {1000, 4400,
// 1400, 5000}. The sums are done in double and narrowed to float last.
ORVRendererRect rendererRectFromTopLeft(const ORVMercatorRect& r) {
  const double e = r.origin.easting;
  const double n = r.origin.northing;
  return {static_cast<float>(e * 100), static_cast<float>((n - r.size.height) * 100),
          static_cast<float>((e + r.size.width) * 100), static_cast<float>(n * 100)};
}

// Same edge order and factor for a rectangle whose origin is its bottom-left corner, so the height
// is added: origin (10, 44) with size 4 x 6 gives the same {1000, 4400, 1400, 5000}. Mixing up the
// two helpers shifts the box by its own height.
ORVRendererRect rendererRectFromBottomLeft(const ORVMercatorRect& r) {
  const double e = r.origin.easting;
  const double n = r.origin.northing;
  return {static_cast<float>(e * 100), static_cast<float>(n * 100),
          static_cast<float>((e + r.size.width) * 100),
          static_cast<float>((n + r.size.height) * 100)};
}

// Whether a tile (origin at its top-left corner) lies wholly inside a map's
// rectangle (origin at its bottom-left corner).
bool tileInsideMap(const ORVMercatorRect& tile, const ORVMercatorRect& map) {
  // The comparisons include equality, so a tile flush with the map's edge counts as inside. The
  // tile reaches down from its origin and the map up from its own, hence the opposite signs on the
  // heights.
  return tile.origin.easting >= map.origin.easting &&
         tile.origin.easting + tile.size.width <= map.origin.easting + map.size.width &&
         tile.origin.northing - tile.size.height >= map.origin.northing &&
         tile.origin.northing <= map.origin.northing + map.size.height;
}

// The pointer borrows from the optional and lives only as long as it does, unchanged. Pass a
// stored optional: a plain std::string would make a temporary one and leave the pointer dangling.
// Unset text gives null.
const char* cString(const std::optional<std::string>& text) {
  return text ? text->c_str() : nullptr;
}

bool isGridTile(const ORVTileCoord& tile) {
  // The zoom is tested first because it becomes a shift count in the next line; a negative or too
  // large count would be undefined. At zoom 3 the columns and rows run from 0 to 7.
  if (tile.zoom < ORVTileGrid::kMinZoom || tile.zoom > ORVTileGrid::kMaxZoom) return false;
  const std::uint32_t side = 1u << tile.zoom;
  return tile.x < side && tile.y < side;
}

// The base tiles (zoom 13) under a tile, relative to the map's first base
// tile; for maps whose renderer version does not carry the range itself.
void fillBaseTileRange(renderer_tile_params& params, const ORVTileCoord& tile,
                       const ORVTileCoord& topLeft) {
  // Below the base zoom a tile spans a square of base tiles: column 5 at zoom 11 has s = 2 and
  // covers columns 20 to 23, both ends included. From the base zoom up it lies within a single
  // one: column 22 at zoom 15 gives 22 >> 2 = 5 for start and end.
  std::int64_t startX, startY, endX, endY;
  if (tile.zoom < kBaseZoom) {
    const int s = kBaseZoom - tile.zoom;
    startX = static_cast<std::int64_t>(tile.x) << s;
    startY = static_cast<std::int64_t>(tile.y) << s;
    endX = startX + (std::int64_t{1} << s) - 1;
    endY = startY + (std::int64_t{1} << s) - 1;
  } else {
    const int s = tile.zoom - kBaseZoom;
    startX = endX = tile.x >> s;
    startY = endY = tile.y >> s;
  }
  // The differences are taken in 64 bits and can be negative where the tile begins west or north
  // of the map's first base tile: start 20 with first column 22 gives -2.
  params.startX = static_cast<std::int32_t>(startX - topLeft.x);
  params.startY = static_cast<std::int32_t>(startY - topLeft.y);
  params.endX = static_cast<std::int32_t>(endX - topLeft.x);
  params.endY = static_cast<std::int32_t>(endY - topLeft.y);
}

}  // namespace

// What a tile request reads of one map, under one hold of the catalogue lock.
struct ORVMapTileDataSource::MapFacts {
  std::int64_t mapId = 0;
  // When false, the file name, style directory, caption flag, tiles per row and first base tile
  // keep their defaults; the id, style path and rectangle are still filled in.
  bool hasStyle = false;
  std::optional<std::string> fileName;
  std::optional<std::string> stylePath;
  std::optional<std::string> styleDirectoryPath;
  bool nonLatin = false;
  std::int64_t tilesPerRow = 0;
  ORVTileCoord topLeftBaseTile;
  ORVMercatorRect mercatorRect;  // origin at the south-west corner
};

// A null image means that nothing can be served, whatever the other two members hold.
struct ORVMapTileDataSource::RenderOutcome {
  gfx::Image image;
  std::int64_t cacheMapId = 0;
  // A map drew with an error, or the background is not the style's: keep
  // the tile out of the cache.
  bool renderError = false;
};

base::SharedMutex& ORVMapTileDataSource::renderLock() {
  // Built on the first call, which the language makes thread-safe, and shared by all tile sources
  // of the process.
  static base::SharedMutex lock;
  return lock;
}

// With a tile side of 320 points, scale 1 gives 320, scale 1.5 gives 480, scale 2 gives 2 / 1.25 *
// 320 = 512 and scale 3 gives 768. A fraction is cut off.
std::int32_t ORVMapTileDataSource::renderSizeInPixelsForScale(double s) {
  return static_cast<std::int32_t>(s >= 2 ? s / 1.25 * ORVTileGrid::kTileSide
                                          : s * ORVTileGrid::kTileSide);
}

void ORVMapTileDataSource::prepareTileBitmaps(double screenScale, double widthPixels,
                                              double heightPixels) {
  const double side = renderSizeInPixelsForScale(screenScale);
  // Written as negated comparisons so that NaN is turned away along with zero and negative sizes.
  if (!(side > 0) || !(widthPixels > 0) || !(heightPixels > 0)) return;
  // The tiles a screen shows at most: one more column and row than it
  // holds whole, where the tiles do not line up with its edges.
  const double tiles = (std::ceil(widthPixels / side) + 1) * (std::ceil(heightPixels / side) + 1);
  // Four bytes per pixel: 512 x 512 takes 1,048,576 bytes. A screen of 1536 x 2048 pixels at scale
  // 2 then counts (3 + 1) * (4 + 1) = 20 tiles.
  const auto bytes = static_cast<std::size_t>(side) * static_cast<std::size_t>(side) * 4;
  // Never more than half of what the pixel memory keeps, so that a screen
  // of large tiles does not push out every other kept block.
  const double most = static_cast<double>(gfx::kRetainedPixelBytes / 2 / bytes);
  // The cap holds for the bitmaps alone; the heap below is prepared for the full tile count, 20 *
  // 768 KiB = 15 MiB in the example above.
  gfx::preparePixelMemory(bytes, static_cast<int>(std::min(tiles, most)));
  // What the drawing threads allocate for a screen's tiles besides their
  // bitmaps (features, paths, labels): some 12 MB on a tablet's first frame.
  base::prepareHeap(static_cast<std::size_t>(tiles) * kHeapPerTile);
}

ORVMapTileDataSource::ORVMapTileDataSource() : ORVMapTileDataSource(Collaborators()) {}

ORVMapTileDataSource::ORVMapTileDataSource(Collaborators c)
    : renderer_(std::move(c.renderer)), maps_(std::move(c.maps)), tilecache_(std::move(c.cache)) {
  mapsPath_ = c.mapsPath ? *c.mapsPath : ORVMap::mapsDirectoryPath();
  const double s = c.screenScale.value_or(device::facts().scale);
  mapRenderSizeInPixels_ = renderSizeInPixelsForScale(s);
  contentScaleFactor_ = s >= 2 ? s : s * 1.25;
  // For 320 pixels a row is 1280 bytes and the tile 409,600; for 512 pixels they are 2048 and
  // 1,048,576.
  tileBytesPerRow_ = mapRenderSizeInPixels_ * 4;
  tileSizeInBytes_ = tileBytesPerRow_ * mapRenderSizeInPixels_;
  renderLock();  // made before any drawing thread can ask for it
  // The collaborators were moved out of `c` in the initialiser list, so the members are tested
  // from here on, not `c`.
  if (!renderer_) renderer_ = ORVTileRenderer::vectorRenderer();
  if (!maps_) maps_ = std::make_shared<ORVInstalledMapsTileLookup>();
  if (!tilecache_) tilecache_ = std::make_shared<ORVTileCache>();
  userLanguage_ = c.userLanguage ? *c.userLanguage
                                 : ORVDeviceInformationSingleton::getSupportedLanguageString();
}

ORVMapTileDataSource::~ORVMapTileDataSource() = default;

ORVTileCoord ORVMapTileDataSource::mercatorToTileAtResolution(const ORVMercatorPoint& point,
                                                              double zoom) const {
  return osmProjection_.pointToTileAtResolution(point, zoom);
}

ORVTileCoord ORVMapTileDataSource::coordToTileAtResolution(const device::Coordinate& coordinate,
                                                           double zoom) const {
  return osmProjection_.coordToTileAtResolution(coordinate, zoom);
}

gfx::Image ORVMapTileDataSource::tileImageForTileCoord(const ORVTileCoord& tile) {
  return serveTile(tile).image;
}

// The early returns for a bad tile, no maps or a failed drawing hand back the default result: null
// image, TileOrigin::None, handedToCache false. No lock of this class is held while the tile cache
// is asked or filled.
ORVMapTileDataSource::TileResult ORVMapTileDataSource::serveTile(const ORVTileCoord& tile) {
  TileResult result;
  if (!isGridTile(tile)) {
    base::logError(kMapTileDataSourceLog)
        << "no tile " << tile.x << "," << tile.y << "," << tile.zoom << ": outside the tile grid";
    return result;
  }

  // The unwritten image is looked for only when no stored row was found. After a row that did not
  // decode is removed, control goes straight on to drawing.
  if (const auto data = tilecache_->cacheLookupForTileCoord(tile)) {
    // The decoder never throws: bytes that do not decode give no image.
    result.image = gfx::decodePng(*data);
    if (!result.image.isNull()) {
      result.origin = TileOrigin::Cache;
      return result;
    }
    // The stored row would keep the tile from ever being cached again.
    tilecache_->removeTileForTileCoord(tile);
  } else if (gfx::Image unwritten = tilecache_->unwrittenTileForTileCoord(tile);
             !unwritten.isNull()) {
    // Drawn a moment ago (a screen's redraw as it appears) and still on its
    // way to the file: the same picture, not drawn again.
    result.image = std::move(unwritten);
    // Reported as a cache answer although nothing was decoded; handedToCache stays false because
    // this request adds nothing.
    result.origin = TileOrigin::Cache;
    return result;
  }

  const ORVMercatorRect tileRect = osmProjection_.tileToRect(tile);
  bool cover = false;
  std::vector<MapFacts> maps;
  try {
    // The guard lasts to the end of the try block, so the lock is gone before render() starts.
    // What drawing needs is therefore copied by value; keeping the map objects for later would
    // mean reading them outside the lock.
    base::LockGuard catalogue(ORVMapCatalogue::catalogueLock());
    const auto found = maps_->mapsForTileGoogleCoordsRectMapCoverWholeTile(tile, tileRect, cover);
    // An unset answer ends the request here; an empty set, or one of null entries alone, ends it
    // at the maps.empty() test below.
    if (!found) return result;
    for (const auto& map : *found) {
      if (!map) continue;
      MapFacts facts;
      const ORVMap::Files files = map->files();
      const ORVMap::StyleSheet style = map->styleSheet();
      const ORVMap::Bounds bounds = map->bounds();
      facts.mapId = files.mapId;
      facts.hasStyle = style.existsLocally;
      // Copied even for a map without a local style, because the background pass in render() goes
      // over all maps and needs the style path and the rectangle.
      facts.stylePath = style.path;
      facts.mercatorRect = bounds.mercatorRect;
      if (facts.hasStyle) {
        facts.fileName = files.fileName;
        facts.styleDirectoryPath = style.directoryPath;
        facts.nonLatin = map->nonLatinMapForCurrentUserLang();
        facts.tilesPerRow = bounds.tilesPerRow;
        facts.topLeftBaseTile = bounds.topLeftBaseTile;
      }
      maps.push_back(std::move(facts));
    }
  } catch (const std::exception& e) {
    base::logError(kMapTileDataSourceLog) << "maps of tile " << tile.x << "," << tile.y << ","
                                          << tile.zoom << " not read: " << e.what();
    return result;
  }
  // The first map decides: if it has no local style the tile gets no image, even when a later map
  // has one.
  if (maps.empty() || !maps.front().hasStyle) return result;
  // The lookup counts a tile whose centre and one corner lie in a map as
  // covered; drawn so, the map's ground would fill the part of the tile beyond
  // the map. Such a tile is drawn clipped to the map, grey beside it, as every
  // other tile at the map's edge.
  if (cover && !tileInsideMap(tileRect, maps.front().mercatorRect)) cover = false;

  RenderOutcome outcome;
  try {
    outcome = render(tile, tileRect, cover, maps);
  } catch (const std::exception& e) {
    base::logError(kMapTileDataSourceLog)
        << "tile " << tile.x << "," << tile.y << "," << tile.zoom << " not drawn: " << e.what();
    return result;
  } catch (...) {
    base::logError(kMapTileDataSourceLog) << "tile " << tile.x << "," << tile.y << "," << tile.zoom
                                          << " not drawn: unknown exception";
    return result;
  }
  // Covers a bitmap that could not be made and a map that could not be opened or drawn. Nothing is
  // cached, so the next request for the tile tries again.
  if (outcome.image.isNull()) return result;

  // Copied rather than moved, since the same image is handed to the cache just below.
  result.image = outcome.image;
  result.origin = TileOrigin::Rendered;
  // A tile with an error is still shown, but as it is not kept, the next request draws it anew.
  if (!outcome.renderError) {
    tilecache_->addToCacheWithTileCoordMapID(outcome.image, tile, outcome.cacheMapId);
    result.handedToCache = true;
  }
  return result;
}

// Works in two passes on one bitmap: first the background of all maps, then the contents of each
// styled map over it in list order. The shared lock is taken anew for the background and for each
// map, so memoryWarning() can get its exclusive turn in between, but not between choosing a map
// and drawing it.
ORVMapTileDataSource::RenderOutcome ORVMapTileDataSource::render(
    const ORVTileCoord& tile, const ORVMercatorRect& tileRect, bool cover,
    const std::vector<MapFacts>& maps) {
  RenderOutcome outcome;
  outcome.cacheMapId = maps.front().mapId;
  const int size = mapRenderSizeInPixels_;
  auto context =
      gfx::BitmapContext::create(size, size, gfx::BitmapFormat::RGBX, gfx::Origin::BottomLeft);
  if (!context) {
    base::logError(kMapTileDataSourceLog) << "no memory for a tile bitmap of " << size << " pixels";
    return outcome;
  }
  const ORVRendererRect tileBox = rendererRectFromTopLeft(tileRect);

  {
    base::SharedLock render(renderLock());
    bool styleBackground = true;
    // A covered tile needs one background, the first map's, over the whole bitmap, so empty
    // rectangles are passed. Otherwise each map is given with the tile's box and its own.
    if (cover) {
      styleBackground = renderer_->drawBackColor(*context, 1, size, size, 1,
                                                 cString(maps.front().stylePath), {}, {});
    } else {
      bool first = true;
      for (const MapFacts& map : maps) {
        // `&=` does not short-circuit, so the remaining maps are still painted after one call
        // returned false; `&&` with the call on its right would skip them. The style path may be
        // null here.
        styleBackground &=
            renderer_->drawBackColor(*context, 0, size, size, first ? 1 : 0, cString(map.stylePath),
                                     tileBox, rendererRectFromBottomLeft(map.mercatorRect));
        first = false;
      }
    }
    // A tile painted before any style was read shows the renderer's start
    // colour instead of the ground: shown once, never kept.
    if (!styleBackground) {
      base::logError(kMapTileDataSourceLog)
          << "tile " << tile.x << "," << tile.y << "," << tile.zoom
          << " painted before its style was read; not cached";
      outcome.renderError = true;
    }
  }

  for (const MapFacts& map : maps) {
    if (!map.hasStyle) continue;
    if (!map.fileName || !map.stylePath) {
      base::logError(kMapTileDataSourceLog)
          << "map " << map.mapId << " skipped: no map file or style path";
      continue;
    }
    // Overwritten by each map that gets this far, so the last one drawn gives the id the tile is
    // cached under.
    outcome.cacheMapId = map.mapId;
    const std::string mapPath = base::files::join(mapsPath_, *map.fileName);
    const std::string styleDirectory = map.styleDirectoryPath.value_or("");
    const int captionMode = map.nonLatin ? 2 : 0;
    const ORVRendererRect mapBox = rendererRectFromBottomLeft(map.mercatorRect);

    base::SharedLock render(renderLock());
    std::optional<int> version;
    // A started renderer is only pointed at this map's files; one not yet started goes through the
    // full initialisation. Both ways yield the version tested below, and an unset one means the
    // map did not open.
    if (renderer_->started()) {
      renderer_->setMapUserLanguage("en", captionMode);
      version = renderer_->useDatabases("", mapPath.c_str(), styleDirectory.c_str(),
                                        map.stylePath->c_str(), 1);
    } else {
      version = initRenderEngine(mapPath.c_str(), "en", "", styleDirectory.c_str(), *map.stylePath,
                                 captionMode);
    }
    if (!version) {
      base::logError(kMapTileDataSourceLog)
          << "tile " << tile.x << "," << tile.y << "," << tile.zoom
          << " not drawn: the renderer cannot open map " << map.mapId;
      // Returns an empty outcome, dropping the background and the maps already drawn, so that a
      // tile lacking one of its maps is neither shown nor stored.
      return {};
    }

    renderer_tile_params params;
    // Must compare the version of the map just opened: maps in one tile can differ, and params is
    // built afresh for each. Above 30 the start and end fields keep their defaults.
    if (*version <= 30) fillBaseTileRange(params, tile, map.topLeftBaseTile);
    params.tilesPerRow = static_cast<std::int32_t>(map.tilesPerRow);
    params.tileX = static_cast<std::int32_t>(tile.x);
    params.tileY = static_cast<std::int32_t>(tile.y);
    params.zoom = tile.zoom;
    params.topLeftX = static_cast<std::int32_t>(map.topLeftBaseTile.x);
    params.topLeftY = static_cast<std::int32_t>(map.topLeftBaseTile.y);
    params.isBinaryMap = 1;
    const ORVTileRenderResult code =
        renderer_->mapGoogle(*context, cover ? 1 : 0, params, tileBox, mapBox);
    // Two grades of failure: Failed throws the whole tile away, while any other code but Drawn
    // keeps the picture, bars it from the cache and goes on with the next map.
    if (code == ORVTileRenderResult::Failed) {
      base::logError(kMapTileDataSourceLog)
          << "tile " << tile.x << "," << tile.y << "," << tile.zoom
          << " not drawn: the renderer failed on map " << map.mapId;
      return {};
    }
    if (code != ORVTileRenderResult::Drawn) {
      base::logError(kMapTileDataSourceLog)
          << "renderer_map_google failed with exit code " << static_cast<int>(code);
      outcome.renderError = true;
    }
  }

  outcome.image = context->takeImage();
  return outcome;
}

std::optional<int> ORVMapTileDataSource::initRenderEngine(const char* mapPath,
                                                          const char* captionLanguage,
                                                          const char* basePath,
                                                          const char* stylesheetDirectoryPath,
                                                          const std::string& stylesheetPath,
                                                          int howToRenderCaptionsOnMap) {
  // The caption language comes from the caller, while userLanguage_ is the one fixed at
  // construction. Both are passed, in separate positions.
  const std::optional<int> version =
      renderer_->init(basePath, mapPath, stylesheetDirectoryPath, stylesheetPath.c_str(),
                      captionLanguage, howToRenderCaptionsOnMap, userLanguage_.c_str(),
                      mapRenderSizeInPixels_, contentScaleFactor_, mapRenderSizeInPixels_, true);
  // A renderer that could not open its first map is started again by the
  // next tile, as if it had never run.
  if (!version) return version;
  const std::int32_t model = ORVDeviceInformationSingleton::getDeviceInformation().device;
  renderer_->setFeatureCacheSize(model == 1 || model == 2 ? 2500 : 5000);
  // Comes last, so that a failed init or an exception above leaves the renderer unstarted and
  // render() takes the initialising branch again.
  renderer_->setStarted();
  return version;
}

void ORVMapTileDataSource::setMapCordinateTopLeftBottomRightMinResolutionMaxResolution(
    const device::Coordinate& topLeft, const device::Coordinate& bottomRight,
    std::int32_t minResolution, std::int32_t maxResolution) {
  // The zooms reach the grid through single precision.
  const double minZoom = static_cast<float>(minResolution);
  const double maxZoom = static_cast<float>(maxResolution);
  const double side = ORVTileGrid::kTileSide;

  // Widens the corner to the whole minimum-zoom tile that holds it. The 10 units inward keep the
  // point off the shared tile border, where rounding could pick the neighbour at the maximum zoom.
  const ORVMercatorRect r0 =
      osmProjection_.tileToRect(osmProjection_.coordToTileAtResolution(topLeft, minZoom));
  ORVTileCoord tl = osmProjection_.pointToTileAtResolution(
      {r0.origin.easting + 10, r0.origin.northing - 10}, maxZoom);
  // The margin in maximum-zoom tiles, which comes to 2^(max - 4): zooms 10 to 14 give 16 * 64 =
  // 1024. A maximum zoom below 4 gives a fraction, cut to 0.
  const double margin = std::trunc(std::ldexp(1.0, maxResolution - minResolution) *
                                   std::ldexp(1.0, minResolution - 4));
  // Stops at column and row 0, which also keeps a negative double from being converted to
  // unsigned. Column 300 with margin 1024 becomes 0.
  const std::uint32_t left = tl.x > margin ? static_cast<std::uint32_t>(tl.x - margin) : 0;
  const std::uint32_t top = tl.y > margin ? static_cast<std::uint32_t>(tl.y - margin) : 0;
  // Counts the tiles really gained, not the full margin, so it must run before tl is overwritten
  // below. At 0.3 * 320 = 96 points per tile, going from column 300 to 0 gives 28,800.
  const double boundaryLeft = (tl.x - left) * kBoundaryFactor * side;
  const double boundaryTop = (tl.y - top) * kBoundaryFactor * side;
  tl.x = left;
  tl.y = top;

  // The same for the opposite corner. A tile's origin is its top-left, so width is added and
  // height subtracted to reach the bottom-right before stepping 10 units inward.
  const ORVMercatorRect r1 =
      osmProjection_.tileToRect(osmProjection_.coordToTileAtResolution(bottomRight, minZoom));
  ORVTileCoord br = osmProjection_.pointToTileAtResolution(
      {r1.origin.easting + r1.size.width - 10, r1.origin.northing - r1.size.height + 10}, maxZoom);
  // The last column and row of the grid, 16,383 at zoom 14. Column 16,000 with margin 1024 stops
  // there, and the boundary is 383 * 96 = 36,768 points.
  const double last = std::ldexp(1.0, br.zoom) - 1;
  const auto right = static_cast<std::uint32_t>(std::min(br.x + margin, last));
  const auto bottom = static_cast<std::uint32_t>(std::min(br.y + margin, last));
  const double boundaryRight = (right - static_cast<double>(br.x)) * kBoundaryFactor * side;
  const double boundaryBottom = (bottom - static_cast<double>(br.y)) * kBoundaryFactor * side;
  br.x = right;
  br.y = bottom;

  const ORVMercatorRect a = osmProjection_.tileToRect(tl);
  const ORVMercatorRect b = osmProjection_.tileToRect(br);

  // All values were worked out in locals, so the lock spans plain assignments and a reader that
  // takes it sees either the old rectangle or the new one.
  base::LockGuard lock(geometryMutex_);
  // The cached tile is matched by zoom alone, so without this reset the old rectangle's origin
  // would be returned for the new one.
  tlTileAtResolutionCached_ = ORVTileCoord::empty();
  minResolution_ = minResolution;
  maxResolution_ = maxResolution;
  tlTile_ = tl;
  brTile_ = br;
  boundaryLeft_ = boundaryLeft;
  boundaryTop_ = boundaryTop;
  boundaryRight_ = boundaryRight;
  boundaryBottom_ = boundaryBottom;
  // Two units inside the outer corners, so that converting the points back lands in the corner
  // tiles and not beyond them. getProjectedBounds() is therefore 2 units smaller on each side than
  // the tiles.
  tlPoint_ = {a.origin.easting + 2, a.origin.northing - 2};
  brPoint_ = {b.origin.easting + b.size.width - 2, b.origin.northing - b.size.height + 2};
}

ORVTileCoord ORVMapTileDataSource::originTileAtResolution(int zoom) {
  base::LockGuard lock(geometryMutex_);
  // Holds one zoom at a time: asking for another replaces the entry, and going back computes it
  // again.
  if (tlTileAtResolutionCached_.zoom != zoom) {
    tlTileAtResolutionCached_ = osmProjection_.pointToTileAtResolution(tlPoint_, zoom);
  }
  return tlTileAtResolutionCached_;
}

gfx::Size ORVMapTileDataSource::mapSize() const {
  base::LockGuard lock(geometryMutex_);
  const std::uint32_t side = ORVTileGrid::kTileSide;
  // Both corner tiles belong to the map, hence the extra side: columns 10 to 13 give 3 * 320 + 320
  // = 1280 points. Even the full width at zoom 18, 262,144 * 320 = 83,886,080, fits in 32 bits.
  return {static_cast<double>((brTile_.x - tlTile_.x) * side + side),
          static_cast<double>((brTile_.y - tlTile_.y) * side + side)};
}

ORVMercatorRect ORVMapTileDataSource::getProjectedBounds() const {
  base::LockGuard lock(geometryMutex_);
  // The origin is the south-west corner, made of the left point's easting and the lower point's
  // northing: corners (10, 90) and (50, 20) give origin (10, 20) and size 40 x 70.
  return {{tlPoint_.easting, brPoint_.northing},
          {brPoint_.easting - tlPoint_.easting, tlPoint_.northing - brPoint_.northing}};
}

// This getter and those below lock for a single value each. Two calls in a row can see different
// rectangles if the setter runs in between.
std::int32_t ORVMapTileDataSource::minResolution() const {
  base::LockGuard lock(geometryMutex_);
  return minResolution_;
}

std::int32_t ORVMapTileDataSource::maxResolution() const {
  base::LockGuard lock(geometryMutex_);
  return maxResolution_;
}

// Zero when the rectangle gained no column on this side, as when the map already starts at column
// 0; the other three distances behave alike at their own edges.
double ORVMapTileDataSource::boundaryLeft() const {
  base::LockGuard lock(geometryMutex_);
  return boundaryLeft_;
}

double ORVMapTileDataSource::boundaryTop() const {
  base::LockGuard lock(geometryMutex_);
  return boundaryTop_;
}

double ORVMapTileDataSource::boundaryRight() const {
  base::LockGuard lock(geometryMutex_);
  return boundaryRight_;
}

double ORVMapTileDataSource::boundaryBottom() const {
  base::LockGuard lock(geometryMutex_);
  return boundaryBottom_;
}

ORVTileCoord ORVMapTileDataSource::tlTile() const {
  base::LockGuard lock(geometryMutex_);
  return tlTile_;
}

ORVTileCoord ORVMapTileDataSource::brTile() const {
  base::LockGuard lock(geometryMutex_);
  return brTile_;
}

void ORVMapTileDataSource::memoryWarning() {
  // The exclusive hold waits until no thread is inside a renderer call and keeps new ones out, so
  // caches are not emptied while a tile is being drawn from them. The caller can be blocked for as
  // long as the drawings under way take.
  base::LockGuard render(renderLock());
  renderer_->freeFeatureCaches();
}
