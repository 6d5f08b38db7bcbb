/*
 * Defines the state that the entry functions set and the drawing reads, one copy per thread.
 * Opening a map fills the paths, language codes, reader and background here, and later calls on
 * the same thread rely on them. A new thread therefore begins with the start values below,
 * whatever other threads have loaded.
 */
#include "renderer/renderer_globals.h"

namespace orvane {

namespace {
constexpr const char kStartSrs[] = "+proj=latlong +datum=WGS84";
constexpr color kDefaultBackground{default_background_red, default_background_green,
                                   default_background_blue, 1.0f};
}  // namespace

// The eight sizes start as setMapSize(256, 256) would leave them.
constinit thread_local int mapWidth = 256;
constinit thread_local int mapHeight = 256;
constinit thread_local int mapWidth2 = 512;
constinit thread_local int mapHeight2 = 512;
constinit thread_local int mapWidthHalf = 128;
constinit thread_local int mapHeightHalf = 128;
constinit thread_local int mapWidth1Half = 384;
constinit thread_local int mapHeight1Half = 384;
constinit thread_local double mapContentScaleFactor = 1.0;
constinit thread_local int mapVersion = -1043;

thread_local std::string orv_language;
thread_local std::string orv_user_language;
constinit thread_local int orv_lang = 0;
constinit thread_local int orv_user_lang = 0;
constinit thread_local int orv_showLanguageName = 0;

constinit thread_local bool orv_isBinaryMap = false;
thread_local std::string orvdbPath;
thread_local std::string stylesheetPath;
thread_local std::string stylesheetDirectoryPath;
thread_local std::string fennix_prefix;

thread_local Map m(256, 256, kStartSrs);
constinit thread_local color bgColor = kDefaultBackground;
constinit thread_local bool bgColorFromStyle = false;
// While false, drawBackColor reads the background from the style; it turns true only once that
// read succeeds.
constinit thread_local bool initBackgroundColor = false;
constinit thread_local int splitLayer = 16;
constinit thread_local orvbin_featureset* dbFeatureSet = nullptr;

// The code is the position in kCodes plus one, so reordering the table changes every code. The
// match is exact and case-sensitive.
int languageCode(std::string_view language) {
  static constexpr std::string_view kCodes[] = {orv_en, orv_de, orv_fr, orv_it, orv_es};
  for (int i = 0; i < 5; ++i) {
    if (language == kCodes[i]) return i + 1;
  }
  // Zero means no match; setLangEnum and setUserLangEnum then keep the previous code.
  return 0;
}

// Sets the derived sizes along with the base size; assigning mapWidth alone would leave them
// stale.
void setMapSize(int width, int height) {
  mapWidth = width;
  mapHeight = height;
  mapWidth2 = width * 2;
  mapHeight2 = height * 2;
  mapWidthHalf = width / 2;
  mapHeightHalf = height / 2;
  // Fractions are cut off: a width of 257 gives 385 here and 128 for the half.
  mapWidth1Half = static_cast<int>(width * 1.5);
  mapHeight1Half = static_cast<int>(height * 1.5);
}

// Repeats the start values above, so a changed default must be changed in both places. Affects the
// calling thread only and leaves the renderer caches filled.
void resetRendererGlobalsForTesting() {
  setMapSize(256, 256);
  mapContentScaleFactor = 1.0;
  mapVersion = -1043;
  orv_language.clear();
  orv_user_language.clear();
  orv_lang = 0;
  orv_user_lang = 0;
  orv_showLanguageName = 0;
  orv_isBinaryMap = false;
  orvdbPath.clear();
  stylesheetPath.clear();
  stylesheetDirectoryPath.clear();
  fennix_prefix.clear();
  m = Map(256, 256, kStartSrs);
  bgColor = kDefaultBackground;
  bgColorFromStyle = false;
  initBackgroundColor = false;
  splitLayer = 16;
  dbFeatureSet = nullptr;
}

}  // namespace orvane
