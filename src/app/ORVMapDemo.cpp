#include "app/ORVMapDemo.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "catalogue/install/ORVDownloadMapService.h"
#include "catalogue/install/ORVMapFileCheck.h"
#include "catalogue/lists/ORVMapDatabasePool.h"
#include "catalogue/lists/ORVMapsList.h"
#include "catalogue/model/ORVMap.h"
#include "catalogue/model/ORVMapFiles.h"
#include "catalogue/model/ORVTileGeometry.h"
#include "mapview/tiles/ORVMapTileDataSource.h"
#include "menu/tutorial/ORVTutorialManager.h"
#include "platform/base/Clock.h"
#include "platform/base/Database.h"
#include "platform/base/Files.h"
#include "platform/base/RunLoop.h"
#include "platform/base/TestSteps.h"
#include "platform/gfx/BitmapContext.h"
#include "platform/gfx/ImageIO.h"
#include "platform/ui/TiledLayer.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"
#include "shell/ORVDocumentStorage.h"

namespace orvapp {

namespace {

constexpr int kMosaicSide = 3;

// The licence notice on a light box in the bottom right corner.
void drawAttribution(gfx::BitmapContext& context, const std::string& text) {
  const gfx::TextStyle style{gfx::UIFont::system(20)};
  const gfx::Size size = gfx::measureText(text, style);
  constexpr double kPadding = 6;
  const double width = size.width + 2 * kPadding;
  const double height = size.height + 2 * kPadding;
  const gfx::Rect box(context.width() - width, context.height() - height, width, height);
  context.setFillColor(gfx::Color::white(1.0, 0.8));
  context.fillRect(box);
  context.setFillColor(gfx::Color::white(0.2));
  context.drawText(text, gfx::Point(box.x + kPadding, box.y + kPadding), style);
}

std::string baseNameOf(const std::string& fileName) {
  const auto dot = fileName.find('.');
  return dot == std::string::npos ? fileName : fileName.substr(0, dot);
}

}  // namespace

base::Status installActiveMap(const MapToInstall& request) {
  const std::string listPath =
      base::files::join(ORVDocumentStorage::storagePath(), ORVMapsList::kFileName);
  if (!ORVMapsList::initDB(listPath)) {
    return base::Status::failure("the local maps list " + listPath + " cannot be opened");
  }
  auto pool = ORVMapDatabasePool::sharedInstance();
  pool->setMapsFileDBPath(listPath);

  auto map = std::make_shared<ORVMap>();
  map->setMapId(request.mapId);
  map->setName(request.name);
  map->setName_localized(request.name);
  map->setCountry(request.country);
  map->setVersion(request.version);
  map->setFileName(request.fileName);
  map->setDownloadDate(base::clock().now());
  const auto path = map->getFullDBPath();
  if (!path || !base::files::exists(*path)) {
    return base::Status::failure("no map database \"" + request.fileName +
                                 "\" in the maps directory " + ORVMap::mapsDirectoryPath());
  }
  // Everything the active map must be is checked before the list changes:
  // a map that fails here leaves the working one active.
  {
    base::Database db;
    if (!db.open(*path, base::OpenMode::ReadOnly) ||
        !db.queryInt64("select count(*) from sqlite_master")) {
      return base::Status::failure("the map database " + *path +
                                   " does not open: " + db.lastErrorMessage());
    }
  }
  map->readAdditionalPropertiesFromMapDB();
  if (!map->didReadAdditionalPropertiesFromMapDB()) {
    return base::Status::failure("the map database " + *path +
                                 " has no map configuration (MAP_CONFIG)");
  }
  // A map's files belong to its id.
  for (const auto& [key, installed] : ORVMapsList::getLocalMapsDictionary()) {
    for (const auto& other : installed) {
      const auto otherFile = other->fileName();
      if (other->mapId() != request.mapId && otherFile &&
          baseNameOf(*otherFile) == baseNameOf(request.fileName)) {
        return base::Status::failure("the map files \"" + baseNameOf(request.fileName) +
                                     "\" belong to the installed map " +
                                     std::to_string(other->mapId()));
      }
    }
  }
  // Every file of the map opens whole with its own reader; the binary map,
  // from which every tile is drawn, must be there.
  const std::string stem = ORVMapFiles::deletingPathExtension(*path);
  for (const char* extension : ORVMapFiles::kMapFileExtensions) {
    const std::string file = stem + extension;
    if (!base::files::exists(file)) {
      if (std::string_view(extension) == ".orvbin") {
        return base::Status::failure("the map file " + file + " is missing");
      }
      continue;
    }
    if (const auto problem = ORVMapFileCheck::problemWithFile(file)) {
      return base::Status::failure("the map file " + file + " is refused: " + *problem);
    }
  }
  if (!map->existStyleSheetLocally()) {
    return base::Status::failure("the style sheet " + map->orvaneStylesheetDirectory() +
                                 " of the map is not in the maps directory");
  }
  // A map searched through its database has no index files; its database gets
  // the indexes its queries need, as a download gives them.
  const bool searchedThroughDatabase = !map->supportsQuarrix();
  if (searchedThroughDatabase) {
    base::Database db;
    bool indexed = db.open(*path, base::OpenMode::ReadWrite);
    for (const char* statement : ORVDownloadMapService::kIndexStatements) {
      indexed = indexed && db.execute(statement);
    }
    if (!indexed) {
      return base::Status::failure("the map database " + *path +
                                   " cannot be indexed: " + db.lastErrorMessage());
    }
  }
  // Articles unpacked into the storage beside the map, as a download leaves
  // them, are the map's installed articles.
  map->setIsWikipediaDownloaded(base::files::isDirectory(
      base::files::join(ORVMap::wikiDirectoryPath(), map->getWikipediaDirectory())));
  base::teststeps::reached("install-checked");
  // Registered and made active in one step: an interruption leaves the list as it was.
  // Start-up restores only a map searched through an index as the active map,
  // so a map searched through its database is registered without the flag.
  const bool registered = ORVMapsList::inTransaction([&] {
    if (!ORVMapsList::saveToLocaleMaps(*map)) return false;
    base::teststeps::reached("install-registered");
    return searchedThroughDatabase || ORVMapsList::setActive(*map);
  });
  if (!registered) {
    return base::Status::failure("the map cannot be registered in " + listPath +
                                 "; the active map stays as it was");
  }
  if (searchedThroughDatabase) {
    // The pool's record of the new row becomes the active map of this run.
    std::shared_ptr<ORVMap> installed;
    for (const auto& member : pool->maps().value_or(ORVMapSet{})) {
      if (member->mapId() == request.mapId) installed = member;
    }
    // The pool loaded at start-up does not hold the new row yet.
    if (!installed) {
      pool->addMap(map);
      installed = map;
    }
    pool->setActiveMap(installed);
    std::printf(
        "installed %s (map %lld, version %lld) from %s, searched through its database; it is "
        "the active map of this run only (start-up restores only maps searched through an "
        "index), the stored active map stays as it was\n",
        request.name.c_str(), static_cast<long long>(request.mapId),
        static_cast<long long>(request.version), path->c_str());
    std::fflush(stdout);
    return base::Status();
  }
  base::teststeps::reached("install-activated");
  // Read back as start-up does.
  auto active = ORVMapsList::getActiveMap();
  if (!active || active->mapId() != request.mapId) {
    return base::Status::failure("the map is registered but is not read back as the active map");
  }
  pool->addMap(active);
  pool->setActiveMap(active);
  std::printf("installed %s (map %lld, version %lld) from %s as the active map\n",
              request.name.c_str(), static_cast<long long>(request.mapId),
              static_cast<long long>(request.version), path->c_str());
  std::fflush(stdout);
  return base::Status();
}

device::Coordinate densestPart(const std::string& mapDatabasePath,
                               const device::Coordinate& fallback) {
  base::Database db;
  if (!db.open(mapDatabasePath, base::OpenMode::ReadOnly)) return fallback;
  struct Cell {
    int places = 0;
    double latitude = 0;
    double longitude = 0;
  };
  std::map<std::pair<std::uint32_t, std::uint32_t>, Cell> cells;
  auto rows = db.query("select LATITUDE, LONGITUDE from mm_object");
  while (rows.next()) {
    const double latitude = rows.doubleValue("LATITUDE");
    const double longitude = rows.doubleValue("LONGITUDE");
    if (!std::isfinite(latitude) || !std::isfinite(longitude)) continue;
    const ORVTileCoord tile =
        ORVTileGrid::pointToTile(ORVTileGrid::mercatorFromCoordinate(latitude, longitude), 15);
    Cell& cell = cells[{tile.x, tile.y}];
    ++cell.places;
    cell.latitude += latitude;
    cell.longitude += longitude;
  }
  const Cell* best = nullptr;
  for (const auto& [key, cell] : cells) {
    if (!best || cell.places > best->places) best = &cell;
  }
  if (!best) return fallback;
  return {best->latitude / best->places, best->longitude / best->places};
}

namespace {

// The processor time of the calling thread so far, in seconds.
double processorSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

}  // namespace

base::Status writeMosaics(const std::string& directory, const std::vector<int>& zooms,
                          const std::string& attribution) {
  const auto map = ORVMapDatabasePool::sharedInstance()->activeMap();
  if (!map || !map->fileName()) {
    return base::Status::failure("there is no active map");
  }
  if (!base::files::createDirectories(directory)) {
    return base::Status::failure("cannot create " + directory);
  }
  ORVMapTileDataSource source;
  const int side = source.mapRenderSizeInPixels();
  const auto path = map->getFullDBPath();
  const device::Coordinate centre = densestPart(path.value_or(""), map->center());
  int drawnInAll = 0;
  double drawingSeconds = 0;
  for (const int zoom : zooms) {
    const ORVTileCoord middle = source.coordToTileAtResolution(centre, zoom);
    auto mosaic =
        gfx::BitmapContext::create(side * kMosaicSide, side * kMosaicSide, gfx::BitmapFormat::RGBX);
    if (!mosaic) {
      return base::Status::failure("no bitmap for the mosaic");
    }
    // A tile that no map covers has no image; it shows the grey that the
    // tile source paints beside a map.
    mosaic->setFillColor(gfx::Color::white(1.0 / 3));
    mosaic->fillRect(gfx::Rect(0, 0, side * kMosaicSide, side * kMosaicSide));
    int drawn = 0;
    int cached = 0;
    int empty = 0;
    for (int row = 0; row < kMosaicSide; ++row) {
      for (int column = 0; column < kMosaicSide; ++column) {
        const ORVTileCoord tile{middle.x + column - 1, middle.y + row - 1, middle.zoom};
        const double before = processorSeconds();
        const auto served = source.serveTile(tile);
        const double spent = processorSeconds() - before;
        if (served.image.isNull()) {
          ++empty;
          continue;
        }
        if (served.origin == ORVMapTileDataSource::TileOrigin::Cache) {
          ++cached;
        } else {
          ++drawn;
          drawingSeconds += spent;
        }
        mosaic->drawImage(served.image, gfx::Rect(column * side, row * side, side, side));
      }
    }
    if (empty == kMosaicSide * kMosaicSide) {
      return base::Status::failure("no tile of zoom " + std::to_string(zoom) +
                                   " around the map's centre has an image");
    }
    if (!attribution.empty()) drawAttribution(*mosaic, attribution);
    const std::string path = base::files::join(
        directory, baseNameOf(*map->fileName()) + "-" + std::to_string(zoom) + ".png");
    if (!gfx::writePngFile(mosaic->makeImage(), path)) {
      return base::Status::failure("cannot write " + path);
    }
    std::printf(
        "wrote %s: the %d x %d tiles of zoom %d around %.5f, %.5f (columns %u to %u, rows %u "
        "to %u; %d drawn, %d from the tile cache, %d beyond the map), %d pixels each\n",
        path.c_str(), kMosaicSide, kMosaicSide, zoom, centre.latitude, centre.longitude,
        middle.x - 1, middle.x + 1, middle.y - 1, middle.y + 1, drawn, cached, empty, side);
    std::fflush(stdout);
    drawnInAll += drawn;
  }
  if (drawnInAll > 0 && drawingSeconds > 0) {
    std::printf("drew %d tiles in %.3f s of processor time: %.1f tiles per second\n", drawnInAll,
                drawingSeconds, drawnInAll / drawingSeconds);
    std::fflush(stdout);
  }
  return base::Status();
}

namespace {

// The layers of the views below `view` whose content is drawn tile by tile
// (the map's).
void collectTiledLayers(const ui::View& view, std::vector<ui::TiledLayer*>& layers) {
  if (ui::TiledLayer* layer = view.tiledLayer()) layers.push_back(layer);
  for (const auto& subview : view.subviews()) collectTiledLayers(*subview, layers);
}

// The tiles in sight of the shown tiled layers when every one of them is
// drawn; 0 while one is missing (those are asked for again), or when none
// is in sight.
int tilesInSightWhenDrawn(ui::Window& window) {
  std::vector<ui::TiledLayer*> layers;
  collectTiledLayers(window, layers);
  int tiles = 0;
  bool complete = true;
  for (ui::TiledLayer* layer : layers) {
    if (!layer->visibleRect()) continue;
    if (!layer->tilesInSightDrawn()) {
      layer->display();
      complete = false;
    }
    tiles += static_cast<int>(layer->tilesInSight().size());
  }
  return complete ? tiles : 0;
}

}  // namespace

base::Result<int> drawFirstMapFrame(ui::Window& window, double timeoutSeconds) {
  // The first-run tutorial covers the window until the user closes it: no
  // map screen is made before that, whether a map is installed or not.
  if (ORVTutorialManager::sharedInstance()->isShown()) {
    return base::Status::failure(
        "the first-run tutorial is showing: there is no map frame to draw until it is closed");
  }
  if (!ORVMapDatabasePool::sharedInstance()->activeMap()) {
    return base::Status::failure("no map is installed: there is no map frame to draw");
  }
  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                            std::chrono::duration<double>(timeoutSeconds));
  for (;;) {
    // A frame: the layout, then the drawing, in which the map view shows the
    // tiles it has and asks for the missing ones.
    const int tiles = tilesInSightWhenDrawn(window);
    window.snapshot();
    if (tiles > 0) return tiles;
    const double left =
        std::chrono::duration<double>(deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) {
      return base::Status::failure("the map's tiles in sight were not all drawn within " +
                                   std::to_string(static_cast<int>(timeoutSeconds)) + " s");
    }
    base::RunLoop::main().runUntil([&] { return tilesInSightWhenDrawn(window) > 0; }, left);
  }
}

}  // namespace orvapp
