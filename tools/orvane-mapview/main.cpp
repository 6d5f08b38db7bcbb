// orvane-mapview [start-up options] [--center LAT,LON] [--zoom Z] [--size WxH] -o VIEW.png
//
// Shows the maps installed in the storage directory in the map view, as the
// map screen does: a tile source aimed at the active map (else the first
// installed one) with zooms 10 to 18, the map scroll view centred on the
// given coordinate (default: the map's centre) at the given zoom (default
// 16), its tiled layer drawing every tile in sight on its own threads. It
// prints the zoom, the resolution, the centre and the tiles the view asked
// the tile source for, then writes the view as a PNG at the screen scale.
// Drawn tiles are written to the tile cache before the program ends.
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "catalogue/lists/ORVMapDatabasePool.h"
#include "catalogue/model/ORVMap.h"
#include "common/InstalledMaps.h"
#include "mapview/tiles/ORVMapTileDataSource.h"
#include "mapview/tiles/ORVTileCacheThread.h"
#include "mapview/view/ORVMapTiledLayerView.h"
#include "mapview/view/ORVMapTiledScrollView.h"
#include "platform/base/CommandLine.h"
#include "platform/base/ProgramMain.h"
#include "platform/base/RunLoop.h"
#include "platform/base/Status.h"
#include "platform/device/DeviceFacts.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TiledLayer.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "shell/ORVLaunchOptions.h"
#include "shell/ORVShellSetup.h"

namespace {

// Ends with "options:" because ORVLaunchOptions::usage() is printed straight after it for --help
// and for a wrong argument.
constexpr const char* kUsage =
    "usage: orvane-mapview [options] [--center LAT,LON] [--zoom Z] [--size WxH] -o VIEW.png\n"
    "  --center  the coordinate in the middle of the view (default: the map's centre)\n"
    "  --zoom    the map's zoom level, 9.7 to 18, fractions allowed (default 16)\n"
    "  --size    the view in points (default 320x480)\n"
    "  -o        the PNG to write, at the screen scale (--scale, default 2)\n"
    "options:\n";

// The longest wait for the tiles in sight. When it runs out, the view is still written as it
// stands, and the exit code becomes 1.
constexpr double kTileTimeoutSeconds = 120;

// Splits at the first "x", so "320x480" becomes 320 by 480 points. Both sides must be whole
// numbers from 64 to 4096, limits included. Anything else gives nullopt, which run() reports as a
// usage error.
std::optional<ui::Size> parseSize(const std::string& text) {
  const auto x = text.find('x');
  if (x == std::string::npos) return std::nullopt;
  const auto w = base::CommandLine::parseWholeNumber(text.substr(0, x));
  const auto h = base::CommandLine::parseWholeNumber(text.substr(x + 1));
  if (!w || !h || *w < 64 || *h < 64 || *w > 4096 || *h > 4096) return std::nullopt;
  return ui::Size{static_cast<double>(*w), static_cast<double>(*h)};
}

// The whole text must be one finite number. strtod leaves end at the first character it cannot
// use: "16.5" is read to its end, "16x" stops at the "x" and is refused, and an empty text leaves
// end at its start. strtod also accepts "inf" and "nan", which isfinite turns away.
std::optional<double> parseZoom(const std::string& text) {
  char* end = nullptr;
  const double z = std::strtod(text.c_str(), &end);
  if (end == text.c_str() || *end != '\0' || !std::isfinite(z)) return std::nullopt;
  return z;
}

// The active map wins. Otherwise the map with the lowest id is taken, so the choice does not
// depend on the order of the set: ids 12, 5, 9 give 12, then 5, and 9 does not replace it. Null
// when there is no active map and the pool has no maps, which run() must check.
std::shared_ptr<ORVMap> mapToShow() {
  auto pool = ORVMapDatabasePool::sharedInstance();
  if (auto active = pool->activeMap()) return active;
  std::shared_ptr<ORVMap> first;
  if (auto maps = pool->maps()) {
    for (const auto& map : *maps) {
      if (!first || map->mapId() < first->mapId()) first = map;
    }
  }
  return first;
}

// Checks the whole command line before it configures the shell or opens a map, so a wrong argument
// ends with 2 and touches no storage. Later failures end with 1.
int run(int argc, char** argv) {
  const base::CommandLine args(argc, argv, {"help"});
  if (args.has("help")) {
    std::printf("%s%s", kUsage, ORVLaunchOptions::usage());
    return 0;
  }
  std::optional<std::string> out = args.value("out");
  const auto& rest = args.positional();
  // The short form arrives as two positional words, "-o" and the file name. It is accepted just in
  // that shape, and it overrides a value given with --out.
  if (rest.size() == 2 && rest[0] == "-o") out = rest[1];
  const bool restUnderstood = rest.empty() || (rest.size() == 2 && rest[0] == "-o");
  std::optional<device::Coordinate> center;
  if (auto text = args.value("center")) center = device::parseCoordinate(*text);
  const auto zoom = parseZoom(args.value("zoom", "16"));
  const auto size = parseSize(args.value("size", "320x480"));
  // The first problem found is the one reported, since each later test runs only while the text is
  // empty. Past this block zoom, size and out are known to hold values, and the code below
  // dereferences them without asking again.
  std::string problem = args.error();
  // A missing --center is no error, as the map's centre stands in for it below. One that was given
  // but did not parse is.
  if (problem.empty() && args.has("center") && !center) problem = "--center takes LAT,LON";
  if (problem.empty() && !zoom) problem = "--zoom takes a number";
  if (problem.empty() && !size) problem = "--size takes WxH points, each 64 to 4096";
  if (problem.empty() && (!out || !restUnderstood))
    problem = "say where to write the view: -o FILE";
  if (!problem.empty()) {
    std::fprintf(stderr, "orvane-mapview: %s\n%s%s", problem.c_str(), kUsage,
                 ORVLaunchOptions::usage());
    return 2;
  }
  const auto options = ORVLaunchOptions::fromCommandLine(args);
  if (!options) {
    std::fprintf(stderr, "orvane-mapview: %s\n%s", options.error().c_str(), kUsage);
    return 2;
  }
  base::RunLoop::bindMainToCurrentThread();
  if (const base::Status configured = ORVShellSetup::configure(*options); !configured) {
    std::fprintf(stderr, "orvane-mapview: %s\n", configured.error().c_str());
    return 1;
  }
  ui::Application& app = ui::Application::sharedApplication();
  app.setScreenScale(device::facts().scale);
  app.setStatusBarHidden(true);
  ui::Screen::mainScreen().setBounds({0, 0, size->width, size->height});
  if (!orvtools::openInstalledMaps("orvane-mapview")) return 1;
  const std::shared_ptr<ORVMap> map = mapToShow();
  if (!map) {
    std::fprintf(stderr, "orvane-mapview: no map is installed in the storage directory\n");
    return 1;
  }

  // A map whose corners the maps list does not hold yet reads them first.
  if (!map->didReadCoordinatesFromDB()) map->saveBoundingCoordinatesToMapsListDB();
  // Made after the corners have been read, because they bound the area the source serves. They are
  // used again below for the default centre.
  auto source = std::make_shared<ORVMapTileDataSource>();
  source->setMapCordinateTopLeftBottomRightMinResolutionMaxResolution(map->coordinateTL(),
                                                                      map->coordinateBR(), 10, 18);
  auto window = std::make_shared<ui::Window>(ui::Rect(0, 0, size->width, size->height));
  auto root = std::make_shared<ui::ViewController>();
  window->setRootViewController(root);
  window->makeKeyAndVisible();
  auto mapView = ORVMapTiledScrollView::create(window->bounds(), 0, source, {}, false, false);
  // Tested before the tiled layer is reached through this pointer further down.
  if (!mapView->mapView()) {
    std::fprintf(stderr, "orvane-mapview: the map rectangle of %s is too small to show\n",
                 map->name().value_or("the map").c_str());
    return 1;
  }
  root->view()->addSubview(mapView);
  mapView->setZoom(*zoom);
  // Halfway between the two corners, taken separately for each axis: latitudes 41.2 and 41.0 give
  // 41.1.
  const device::Coordinate c = center.value_or(
      device::Coordinate{(map->coordinateTL().latitude + map->coordinateBR().latitude) / 2,
                         (map->coordinateTL().longitude + map->coordinateBR().longitude) / 2});
  mapView->setCenterCoordinate(c);
  // Zoom, centre and layout are settled before the wait, so that it waits for the tiles of the
  // final view and not for those of an earlier position.
  window->layoutIfNeeded();

  ui::TiledLayer& layer = *mapView->mapView()->tiledLayer();
  // The result is kept rather than acted on at once: the report and the PNG are still produced
  // when tiles are missing, and the last line turns it into the exit code.
  const bool drawn = layer.waitUntilTilesInSightDrawn(kTileTimeoutSeconds);
  // Read back from the view, so that the printed centre is the one the view holds, not the one
  // asked for.
  const device::Coordinate shown = mapView->centerCoordinate();
  std::printf("map %s (%lld)\n", map->name().value_or("").c_str(),
              static_cast<long long>(map->mapId()));
  std::printf("zoom %.2f, resolution %d, centre %.5f, %.5f\n", mapView->zoom(),
              mapView->resolution(), shown.latitude, shown.longitude);
  const auto tiles = layer.tilesInSight();
  if (!tiles.empty()) {
    // Tile columns and rows count from the view's offset, and adding it gives the numbers on the
    // whole grid: offset 31000 and column 3 make 31003. The first and last tiles stand for the two
    // ends of the range, which relies on the order of tilesInSight().
    const long long col0 = mapView->colOffset() + tiles.front().column;
    const long long row0 = mapView->rowOffset() + tiles.front().row;
    const long long col1 = mapView->colOffset() + tiles.back().column;
    const long long row1 = mapView->rowOffset() + tiles.back().row;
    std::printf("tiles requested: %zu of zoom %d, columns %lld to %lld, rows %lld to %lld\n",
                tiles.size(), mapView->resolution(), col0, col1, row0, row1);
  }
  if (!drawn) {
    std::fprintf(stderr, "orvane-mapview: tiles still missing after %.0f s\n", kTileTimeoutSeconds);
  }
  // Comes before the snapshot, so that tiles already drawn reach the cache even when the PNG
  // cannot be written and the function returns early.
  if (auto thread = ORVTileCacheThread::sharedInstance()) thread->flushPendingWork();
  if (!window->writeSnapshot(*out)) {
    std::fprintf(stderr, "orvane-mapview: cannot write %s\n", out->c_str());
    return 1;
  }
  // Points times scale: 320 by 480 at scale 2 is reported as 640 by 960 pixels.
  const ui::Size pixels{size->width * app.screenScale(), size->height * app.screenScale()};
  std::printf("written %s (%.0f x %.0f pixels)\n", out->c_str(), pixels.width, pixels.height);
  return drawn ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  return base::runMain("orvane-mapview", [&] { return run(argc, argv); });
}
