#include "renderer/renderer_entry.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <exception>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/base/Log.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/GraphicsContext.h"
#include "renderer/DSSingelton.h"
#include "renderer/Map.h"
#include "renderer/config_error.h"
#include "renderer/envelope.h"
#include "renderer/load_map.h"
#include "renderer/orvbin_featureset.h"
#include "renderer/orvrenderer_binmap.h"
#include "renderer/quartz_freetype_engine.h"
#include "renderer/renderer_caches.h"
#include "renderer/renderer_globals.h"
#include "renderer/saved_gstate.h"
#include "renderer/sqlite_datasource.h"
#include "renderer/style_error.h"

using namespace orvane;

namespace {

constexpr const char kComponent[] = "renderer";
constexpr const char kStartSrs[] = "+proj=latlong +datum=WGS84";

std::string text(const char* s) {
  return s ? std::string(s) : std::string();
}

// A mercator rectangle in centimetres as given (left, bottom, right, top).
Envelope<double> rectangle(float left, float bottom, float right, float top) {
  return Envelope<double>(left, bottom, right, top);
}

int truncatedToInt(float value) {
  if (!(value >= static_cast<float>(std::numeric_limits<int>::min()))) {
    return std::numeric_limits<int>::min();
  }
  if (value >= static_cast<float>(std::numeric_limits<int>::max())) {
    return std::numeric_limits<int>::max();
  }
  return static_cast<int>(value);
}

// The label faces every renderer registers at its start: font name and key.
struct label_face {
  const char* name;
  const char* key;
};
constexpr label_face kLabelFaces[] = {
    {"Helvetica", "N"}, {"Helvetica-Oblique", "I"}, {"Helvetica-Bold", "B"}};

// Deletes the thread's binary map reader when the thread ends.
struct reader_owner {
  reader_owner() = default;
  reader_owner(const reader_owner&) = delete;
  reader_owner& operator=(const reader_owner&) = delete;
  ~reader_owner() {
    delete dbFeatureSet;
    dbFeatureSet = nullptr;
  }
};

// Counts the memory warnings: a thread whose count differs empties its
// feature caches.
std::atomic<unsigned> featureCacheRound{0};
thread_local unsigned featureCacheRoundSeen = 0;

void emptyFeatureCaches() {
  featureCacheRoundSeen = featureCacheRound.load(std::memory_order_acquire);
  featureMapCacheLevel1().clear();
  featureMapCacheLevel2().clear();
}

// Opens the binary map of `mapPath` as the renderer's reader, replacing the
// one in use; mapVersion follows its header.
void openBinaryMap(const std::string& mapPath) {
  thread_local reader_owner owner;
  delete dbFeatureSet;
  dbFeatureSet = nullptr;
  dbFeatureSet = new orvbin_featureset(mapPath);
  if (const orvbin_header* header = dbFeatureSet->getMapHeader()) {
    mapVersion = static_cast<int>(header->version);
  } else if (dbFeatureSet->hasFile()) {
    // A binary map that is there but cannot be read would draw empty tiles.
    throw std::runtime_error("the binary map of " + mapPath + " cannot be read");
  }
}

// The loaded style's background becomes the one every tile is painted in.
void takeStyleBackground() {
  if (const color* background = m.background()) {
    bgColor = *background;
    bgColorFromStyle = true;
  }
}

// Forgets the map and style in use after a failed open, so that the next
// call opens them again from the start.
void forgetMapAfterFailure() {
  DSSingelton::resetDSConnections();
  ruleGroupCache().clear();
  rulesMapCache().clear();
  orvdbPath.clear();
  stylesheetPath.clear();
  initBackgroundColor = false;
}

// Runs an opening step; any failure is logged and becomes
// RENDERER_OPEN_FAILED.
template <typename Step>
int guardedOpen(const char* entry, Step&& step) {
  try {
    return step();
  } catch (const std::exception& e) {
    base::logError(kComponent) << entry << ": " << e.what();
  } catch (const style_error& e) {
    base::logError(kComponent) << entry << ": " << e.what();
  } catch (...) {
    base::logError(kComponent) << entry << ": an unknown error";
  }
  forgetMapAfterFailure();
  return RENDERER_OPEN_FAILED;
}

}  // namespace

extern "C" {

void setLangEnum() {
  if (const int code = languageCode(orv_language)) orv_lang = code;
  if (dbFeatureSet) dbFeatureSet->setLanguageBits();
}

void setUserLangEnum() {
  if (const int code = languageCode(orv_user_language)) orv_user_lang = code;
}

int renderer_init(const char* basePath, const char* mapPath, const char* styleDirectoryPath,
                  const char* stylePath, const char* captionLanguage, int captionMode,
                  const char* userLanguage, int width, double contentScale, int height,
                  bool isBinaryMap) {
  return guardedOpen("renderer_init", [&] {
    setMapSize(width, height);
    orv_lang = 0;
    orv_isBinaryMap = isBinaryMap;
    mapContentScaleFactor = contentScale;

    orv_language = text(captionLanguage);
    orv_showLanguageName = captionMode;
    orv_user_language = text(userLanguage);
    fennix_prefix = text(basePath);
    stylesheetDirectoryPath = text(styleDirectoryPath);
    if (mapPath) orvdbPath = mapPath;
    stylesheetPath = text(stylePath);
    setLangEnum();
    setUserLangEnum();

    if (isBinaryMap) {
      if (mapPath) {
        openBinaryMap(mapPath);
      } else {
        base::logError(kComponent) << "renderer_init: a binary map needs a map path";
      }
    }
    m = Map(width, height, kStartSrs);

    // The label faces; the sizes made follow the content scale set above.
    quartz_freetype_engine& fonts = quartz_freetype_engine::instance();
    for (const label_face& face : kLabelFaces) fonts.register_font(face.name, face.key, false);

    if (mapPath) {
      load_map(m);
      takeStyleBackground();
    }
    return mapVersion;
  });
}

int renderer_useDatabases(const char* basePath, const char* mapPath, const char* styleDirectoryPath,
                          const char* stylePath, int isBinaryMap) {
  const bool binary = isBinaryMap != 0;
  if ((!mapPath || orvdbPath == mapPath) && (!stylePath || stylesheetPath == stylePath) &&
      binary == orv_isBinaryMap) {
    return mapVersion;
  }
  return guardedOpen("renderer_useDatabases", [&] {
    fennix_prefix = text(basePath);
    stylesheetDirectoryPath = text(styleDirectoryPath);
    const bool hadMap = !orvdbPath.empty();
    // Without a map path the map in use stays; only the style changes.
    if (mapPath) orvdbPath = mapPath;
    if (stylePath) stylesheetPath = stylePath;
    orv_isBinaryMap = binary;

    if (binary && !orvdbPath.empty()) openBinaryMap(orvdbPath);
    if (!binary) {
      featureMapCacheLevel1().clear();
      featureMapCacheLevel2().clear();
    }
    if (hadMap) {
      DSSingelton::resetDSConnections();
      ruleGroupCache().clear();
      rulesMapCache().clear();
      load_map(m);
      takeStyleBackground();
      initBackgroundColor = false;
    } else {
      ruleGroupCache().clear();
      load_map(m);
      takeStyleBackground();
    }
    return mapVersion;
  });
}

int renderer_setMapUserLanguage(const char* captionLanguage, int captionMode) {
  if (captionMode == orv_showLanguageName &&
      (!captionLanguage || orv_language == captionLanguage)) {
    return 0;
  }
  if (captionLanguage) orv_language = captionLanguage;
  orv_showLanguageName = captionMode;
  setLangEnum();
  return 1;
}

void calcBound(double* x0, double* y0, double* x1, double* y1, int width, int height,
               float tileLeft, float tileBottom, float tileRight, float tileTop, float mapLeft,
               float mapBottom, float mapRight, float mapTop) {
  const Envelope<double> tile = rectangle(tileLeft, tileBottom, tileRight, tileTop);
  const Envelope<double> map = rectangle(mapLeft, mapBottom, mapRight, mapTop);
  double bounds[4] = {0, 0, 0, 0};
  // Outside the tile (or for a tile without area) there is nothing to cover.
  if (tile.width() > 0 && tile.height() > 0 && tile.intersects(map)) {
    const Envelope<double> part = tile.intersect(map);
    auto column = [&](double x) { return (x - tile.minx()) * width / tile.width(); };
    auto row = [&](double y) { return height - (tile.maxy() - y) * height / tile.height(); };
    bounds[0] = column(part.minx());
    bounds[1] = row(part.miny());
    bounds[2] = column(part.maxx());
    bounds[3] = row(part.maxy());
  }
  if (x0) *x0 = bounds[0];
  if (y0) *y0 = bounds[1];
  if (x1) *x1 = bounds[2];
  if (y1) *y1 = bounds[3];
}

int renderer_map_google(gfx::GraphicsContext* context, int coverWholeTile,
                        renderer_tile_params* params, float tileLeft, float tileBottom,
                        float tileRight, float tileTop, float mapLeft, float mapBottom,
                        float mapRight, float mapTop) {
  if (!context || !params) {
    base::logError(kComponent) << "renderer_map_google: no context or no tile parameters";
    return RENDERER_FAILED;
  }
  orv_isBinaryMap = params->isBinaryMap != 0;
  if (featureCacheRoundSeen != featureCacheRound.load(std::memory_order_acquire)) {
    emptyFeatureCaches();
  }

  Envelope<int> tile(truncatedToInt(tileLeft), truncatedToInt(tileBottom),
                     truncatedToInt(tileRight), truncatedToInt(tileTop));
  tile.setTile(params->startX, params->startY, params->endX, params->endY, params->tilesPerRow);
  tile.tileOffSet(params->topLeftX, params->topLeftY);
  tile.currentTile(params->tileX, params->tileY, params->zoom);
  m.zoomToBox(tile);

  saved_gstate saved(*context);
  Envelope<double> clip(0, 0, mapWidth, mapHeight);
  if (coverWholeTile == 0) {
    double x0 = 0;
    double y0 = 0;
    double x1 = 0;
    double y1 = 0;
    calcBound(&x0, &y0, &x1, &y1, mapWidth, mapHeight, tileLeft, tileBottom, tileRight, tileTop,
              mapLeft, mapBottom, mapRight, mapTop);
    clip = Envelope<double>(std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1));
  }
  const std::uint64_t damagedBefore = dbFeatureSet ? dbFeatureSet->damagedReads() : 0;
  try {
    context->clipToRect(gfx::Rect(clip.minx(), clip.miny(), clip.width(), clip.height()));
    orvrenderer_binmap pass(m, *context, clip, params->zoom);
    pass.apply();
  } catch (const config_error& e) {
    base::logError(kComponent) << "MapRenderer config exception: " << e.what();
    return RENDERER_CONFIG_ERROR;
  } catch (const std::exception& e) {
    base::logError(kComponent) << "MapRenderer exception: " << e.what();
    return RENDERER_STANDARD_ERROR;
  } catch (const style_error& e) {
    base::logError(kComponent) << "MapRenderer failure: " << e.what();
    return RENDERER_FAILED;
  } catch (...) {
    base::logError(kComponent) << "MapRenderer failure: an unknown error";
    return RENDERER_FAILED;
  }
  // Parts of the binary map were skipped as damaged (each logged): the tile
  // lacks what they hold, a truncated file giving an empty one.
  if (dbFeatureSet && dbFeatureSet->damagedReads() != damagedBefore) {
    base::logError(kComponent) << "MapRenderer exception: the binary map " << dbFeatureSet->path()
                               << " could not be read in full";
    return RENDERER_STANDARD_ERROR;
  }
  return RENDERER_DRAWN;
}

int drawBackColor(gfx::GraphicsContext* context, int coverWholeTile, int width, int height,
                  int isFirstMap, const char* stylePath, float tileLeft, float tileBottom,
                  float tileRight, float tileTop, float mapLeft, float mapBottom, float mapRight,
                  float mapTop) {
  if (!context) return 0;
  if (!initBackgroundColor) {
    if (stylesheetPath.empty()) stylesheetPath = text(stylePath);
    try {
      DSSingelton::resetDSConnections();
      // Kept as the style's background: the next tile may be painted before
      // renderer_init has loaded the style (a thread paints its first tile
      // before it starts its renderer), and must not fall back to the start
      // colour. Without a background row the style's is
      // the one style loading gives it.
      bgColor = initOsmDSInstance().backgroundColor().value_or(default_style_background);
      bgColorFromStyle = true;
      initBackgroundColor = true;
    } catch (const std::exception& e) {
      base::logError(kComponent) << "drawBackColor: the style's background cannot be read: "
                                 << e.what();
    } catch (const style_error& e) {
      base::logError(kComponent) << "drawBackColor: the style's background cannot be read: "
                                 << e.what();
    }
  }
  const color background = bgColor;
  const int fromStyle = bgColorFromStyle ? 1 : 0;
  const gfx::Color fill = gfx::Color::rgb(background.red, background.green, background.blue, 1.0);

  saved_gstate saved(*context);
  if (coverWholeTile != 0) {
    context->setFillColor(fill);
    context->fillRect(gfx::Rect(0, 0, width, height));
    return fromStyle;
  }
  if (isFirstMap != 0) {
    context->setFillColor(gfx::Color::rgb(1.0 / 3, 1.0 / 3, 1.0 / 3, 1.0));
    context->fillRect(gfx::Rect(0, 0, width, height));
  }
  double x0 = 0;
  double y0 = 0;
  double x1 = 0;
  double y1 = 0;
  calcBound(&x0, &y0, &x1, &y1, width, height, tileLeft, tileBottom, tileRight, tileTop, mapLeft,
            mapBottom, mapRight, mapTop);
  context->setFillColor(fill);
  context->beginPath();
  context->moveTo(x0, y0);
  context->addLineTo(x1, y0);
  context->addLineTo(x1, y1);
  context->addLineTo(x0, y1);
  context->closePath();
  context->fillPath();
  return fromStyle;
}

void freeFeatureCaches() {
  featureCacheRound.fetch_add(1, std::memory_order_acq_rel);
  emptyFeatureCaches();
}

void setFeatureCacheSize(int) {}

void renderer_warmLabelFonts() {
  try {
    for (const label_face& face : kLabelFaces) {
      // The size does not matter: outlines are kept per face, in font units.
      const auto font = gfx::Font::create(face.name, 12.0);
      if (!font) continue;
      for (char32_t c = 0x20; c <= 0x24f; ++c) {
        if (c >= 0x7f && c < 0xa0) continue;  // control characters
        if (const auto glyph = font->glyphForCodePoint(c)) font->boundingRect(*glyph);
      }
    }
  } catch (const std::exception& e) {
    base::logError(kComponent) << "renderer_warmLabelFonts: " << e.what();
  }
}

}  // extern "C"
