#include "renderer/renderer_globals.h"

namespace orvane {

namespace {
constexpr const char kStartSrs[] = "+proj=latlong +datum=WGS84";
constexpr color kDefaultBackground{default_background_red, default_background_green,
                                   default_background_blue, 1.0f};
}  // namespace

int mapWidth = 256;
int mapHeight = 256;
int mapWidth2 = 512;
int mapHeight2 = 512;
int mapWidthHalf = 128;
int mapHeightHalf = 128;
int mapWidth1Half = 384;
int mapHeight1Half = 384;
double mapContentScaleFactor = 1.0;
int mapVersion = -1043;

std::string orv_language;
std::string orv_user_language;
int orv_lang = 0;
int orv_user_lang = 0;
int orv_showLanguageName = 0;

bool orv_isBinaryMap = false;
std::string orvdbPath;
std::string stylesheetPath;
std::string stylesheetDirectoryPath;
std::string fennix_prefix;

Map m(256, 256, kStartSrs);
color bgColor = kDefaultBackground;
bool bgColorFromStyle = false;
bool initBackgroundColor = false;
int splitLayer = 16;
orvbin_featureset* dbFeatureSet = nullptr;

int languageCode(std::string_view language) {
  static constexpr std::string_view kCodes[] = {orv_en, orv_de, orv_fr, orv_it, orv_es};
  for (int i = 0; i < 5; ++i) {
    if (language == kCodes[i]) return i + 1;
  }
  return 0;
}

void setMapSize(int width, int height) {
  mapWidth = width;
  mapHeight = height;
  mapWidth2 = width * 2;
  mapHeight2 = height * 2;
  mapWidthHalf = width / 2;
  mapHeightHalf = height / 2;
  mapWidth1Half = static_cast<int>(width * 1.5);
  mapHeight1Half = static_cast<int>(height * 1.5);
}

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
