/*
 * Draws single map tiles by placing a tile and its map on one mercator plane and passing both
 * rectangles to the renderer. A successful open() has to come first: it finds the style database,
 * reads the map's rectangle and starts the renderer or switches its databases. render() then makes
 * a bitmap and lets renderInto() draw the background and the map into it, while renderInto() also
 * serves contexts supplied by the caller. Whether the renderer has started is kept per process,
 * not per object.
 */
#include "orvane-render/TileRendering.h"

#include <cmath>
#include <numbers>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/base/Database.h"
#include "platform/base/Files.h"
#include "platform/base/Log.h"
#include "platform/gfx/BitmapContext.h"
#include "renderer/renderer_entry.h"
#include "renderer/renderer_tile_params.h"

namespace orvrender {
namespace {

constexpr double kEarthRadius = 6378137.0;
// Both the west and the south edge of the square plane; the side is twice its absolute value,
// which puts longitude 0 and the equator in the middle.
constexpr double kPlanetOrigin = -20037508.34;
constexpr double kPlanetSide = 40075016.68;
constexpr double kDegreesToRadians = 0.017453292519943295;
// Metres the map's corners move inward, as the map model keeps them.
constexpr double kMapInset = 20.0;
constexpr int kBaseZoom = 13;

// Whether the renderer was started in this process (renderer_init runs once).
bool rendererStarted = false;

double easting(double longitude) {
  return kEarthRadius * longitude * kDegreesToRadians;
}

// Gives 0 at the equator, where the tangent is 1, and grows without bound towards the poles.
double northing(double latitude) {
  return kEarthRadius * std::log(std::tan(std::numbers::pi / 4 + latitude * kDegreesToRadians / 2));
}

// The zoom-13 column and row holding a point, as the map display's grid
// computes them.
std::pair<long long, long long> baseTile(double x, double y) {
  // At zoom 13 there are 8192 tiles a side, so the point (0, 0) gives 0.5 * 8192 = 4096 for both
  // column and row. Rows count down from the north edge, hence the reversed sign of y.
  const double n = 1 << kBaseZoom;
  return {static_cast<long long>(std::trunc((x - kPlanetOrigin) / kPlanetSide * n)),
          static_cast<long long>(std::trunc(((kPlanetOrigin - y) / kPlanetSide + 1) * n))};
}

// Shared edges count as inside, so a box contains itself; renderInto() relies on this for maps
// without corners.
bool contains(const MercatorBox& outer, const MercatorBox& inner) {
  return inner.west >= outer.west && inner.east <= outer.east && inner.south >= outer.south &&
         inner.north <= outer.north;
}

bool endsWith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

}  // namespace

// For example, tile (1, 0) at zoom 1 has half the planet as its side: west is 0, north is
// 20037508.34 and south is 0. As n is a double, x / n keeps its fraction.
MercatorBox tileBox(unsigned x, unsigned y, int zoom) {
  const double n = std::ldexp(1.0, zoom);
  const double side = kPlanetSide / n;
  const double west = x / n * kPlanetSide + kPlanetOrigin;
  const double north = kPlanetOrigin + kPlanetSide * (1 - y / n);
  return {west, north - side, west + side, north};
}

std::optional<MercatorBox> mapBox(const std::string& mapDatabasePath) {
  base::Database db;
  if (!base::files::exists(mapDatabasePath) ||
      !db.open(mapDatabasePath, base::OpenMode::ReadOnly)) {
    base::logError("render") << "cannot open the map database " << mapDatabasePath;
    return std::nullopt;
  }
  base::ResultSet rows = db.query(
      "SELECT CORD1_LATITUDE, CORD1_LONGITUDE, CORD2_LATITUDE, CORD2_LONGITUDE FROM MAP_CONFIG");
  if (!rows.next()) {
    base::logError("render") << mapDatabasePath << " has no MAP_CONFIG row";
    return std::nullopt;
  }
  // NULL columns read as 0, so a row with no corner values ends in the same "no map corners" case
  // as one of zeros.
  const double lat1 = rows.getDouble(0).value_or(0);
  const double lon1 = rows.getDouble(1).value_or(0);
  const double lat2 = rows.getDouble(2).value_or(0);
  const double lon2 = rows.getDouble(3).value_or(0);
  if (lat1 == 0 && lon1 == 0 && lat2 == 0 && lon2 == 0) {
    base::logError("render") << mapDatabasePath << " has no map corners";
    return std::nullopt;
  }
  // The fields run west, south, east, north, so the south edge comes from the second corner and
  // the north edge from the first. The inset is added in the west and south and subtracted in the
  // east and north.
  return MercatorBox{easting(lon1) + kMapInset, northing(lat2) + kMapInset,
                     easting(lon2) - kMapInset, northing(lat1) - kMapInset};
}

std::optional<std::string> styleDatabaseIn(const std::string& styleDirectory) {
  std::string name = base::files::normalize(styleDirectory);
  while (name.size() > 1 && name.back() == '/') name.pop_back();
  // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, which keeps the whole name.
  name = name.substr(name.find_last_of('/') + 1);
  // Cutting at the last underscore lets the name itself contain some: "old_town_5" leads to
  // "old_town.rsdb".
  if (const std::size_t cut = name.find_last_of('_'); cut != std::string::npos) {
    const std::string path = base::files::join(styleDirectory, name.substr(0, cut) + ".rsdb");
    if (base::files::exists(path) && !base::files::isDirectory(path)) return path;
  }
  std::vector<std::string> found;
  for (const std::string& entry : base::files::listDirectory(styleDirectory)) {
    if (endsWith(entry, ".rsdb")) found.push_back(base::files::join(styleDirectory, entry));
  }
  if (found.size() != 1) return std::nullopt;
  return found.front();
}

TileRenderer::TileRenderer(std::string mapDatabasePath, std::string styleDirectory, int size)
    : mapPath_(std::move(mapDatabasePath)),
      styleDirectory_(std::move(styleDirectory)),
      size_(size) {}

void TileRenderer::resetForTesting() {
  rendererStarted = false;
}

bool TileRenderer::open() {
  // Cleared first, so a reopen that fails leaves rendering off instead of going on with the
  // earlier state.
  open_ = false;
  const std::optional<std::string> style = styleDatabaseIn(styleDirectory_);
  if (!style) {
    base::logError("render") << "no style database (.rsdb) in " << styleDirectory_;
    return false;
  }
  stylePath_ = *style;
  // A missing rectangle does not stop the opening; renderInto() has a fallback for it.
  map_ = mapBox(mapPath_);
  if (!rendererStarted) {
    mapVersion_ = renderer_init("", mapPath_.c_str(), styleDirectory_.c_str(), stylePath_.c_str(),
                                "en", 0, "en", size_, size_ / 256.0, size_, true);
    // Set only on success, so after a failed start the next open() calls renderer_init again
    // rather than switching databases.
    rendererStarted = mapVersion_ != RENDERER_OPEN_FAILED;
  } else {
    renderer_setMapUserLanguage("en", 0);
    mapVersion_ =
        renderer_useDatabases("", mapPath_.c_str(), styleDirectory_.c_str(), stylePath_.c_str(), 1);
  }
  open_ = mapVersion_ != RENDERER_OPEN_FAILED;
  return open_;
}

// Callers should test the image, not just the result: the early returns leave the result at its
// initial 0.
RenderedTile TileRenderer::render(unsigned x, unsigned y, int zoom) {
  RenderedTile tile;
  if (!open_) return tile;
  auto context =
      gfx::BitmapContext::create(size_, size_, gfx::BitmapFormat::RGBX, gfx::Origin::BottomLeft);
  if (!context) return tile;
  context->setInterpolationQuality(gfx::InterpolationQuality::Low);
  tile.result = renderInto(*context, x, y, zoom);
  if (tile.result == RENDERER_FAILED) return tile;
  tile.image = context->takeImage();
  return tile;
}

int TileRenderer::renderInto(gfx::GraphicsContext& context, unsigned x, unsigned y, int zoom) {
  if (!open_) return RENDERER_FAILED;
  const MercatorBox box = tileBox(x, y, zoom);
  // Both rectangles go to the renderer in hundredths of the plane's metres.
  const float tileRect[4] = {
      static_cast<float>(box.west * 100), static_cast<float>(box.south * 100),
      static_cast<float>(box.east * 100), static_cast<float>(box.north * 100)};
  // A map without known corners is taken to cover every tile.
  const MercatorBox map = map_.value_or(box);
  const float mapRect[4] = {static_cast<float>(map.west * 100), static_cast<float>(map.south * 100),
                            static_cast<float>(map.east * 100),
                            static_cast<float>(map.north * 100)};
  // Compared in doubles, before the narrowing to float matters. A tile wholly inside the map needs
  // no rectangles for its background, so zeros are passed; one that crosses or misses the map's
  // edge needs both.
  const int cover = contains(map, box) ? 1 : 0;
  if (cover) {
    drawBackColor(&context, 1, size_, size_, 1, stylePath_.c_str(), 0, 0, 0, 0, 0, 0, 0, 0);
  } else {
    drawBackColor(&context, 0, size_, size_, 1, stylePath_.c_str(), tileRect[0], tileRect[1],
                  tileRect[2], tileRect[3], mapRect[0], mapRect[1], mapRect[2], mapRect[3]);
  }

  renderer_tile_params params;
  params.tileX = static_cast<int>(x);
  params.tileY = static_cast<int>(y);
  params.zoom = zoom;
  params.isBinaryMap = 1;
  // The map's north-west corner gives the first column and row of its zoom-13 grid. Both end
  // columns belong to the map, hence the + 1 in the row length.
  const auto [firstColumn, firstRow] = baseTile(map.west, map.north);
  const auto [lastColumn, lastRow] = baseTile(map.east, map.south);
  params.topLeftX = static_cast<int>(firstColumn);
  params.topLeftY = static_cast<int>(firstRow);
  params.tilesPerRow = static_cast<int>(lastColumn - firstColumn + 1);
  if (mapVersion_ <= 30) {
    // Older maps take the base-tile range from the caller.
    long long startX = x, startY = y, endX = x, endY = y;
    // A tile above the base zoom covers a square of base tiles: at zoom 11, x = 5 gives s = 2 and
    // columns 20 to 23. The widening to long long comes before the shift so that the unsigned
    // value cannot wrap.
    if (zoom < kBaseZoom) {
      const int s = kBaseZoom - zoom;
      startX = static_cast<long long>(x) << s;
      startY = static_cast<long long>(y) << s;
      endX = startX + (1LL << s) - 1;
      endY = startY + (1LL << s) - 1;
    } else if (zoom > kBaseZoom) {
      // Deeper tiles lie within a single base tile: at zoom 15, x = 22 gives 22 >> 2 = 5 as both
      // start and end.
      startX = endX = x >> (zoom - kBaseZoom);
      startY = endY = y >> (zoom - kBaseZoom);
    }
    // The range is relative to the map's first column and row, so it turns negative where the tile
    // begins west or north of them.
    params.startX = static_cast<int>(startX - firstColumn);
    params.startY = static_cast<int>(startY - firstRow);
    params.endX = static_cast<int>(endX - firstColumn);
    params.endY = static_cast<int>(endY - firstRow);
  }
  return renderer_map_google(&context, cover, &params, tileRect[0], tileRect[1], tileRect[2],
                             tileRect[3], mapRect[0], mapRect[1], mapRect[2], mapRect[3]);
}

}  // namespace orvrender
