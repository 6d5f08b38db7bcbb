#pragma once

// The vector map renderer (namespace orvane): process-wide state.
//
// Threading contract of the whole renderer module: it is single-threaded.
// Every renderer entry runs under the tile source's render lock, one thread at
// a time, so these globals, the caches, the data sources, the binary map
// reader and the UTF-8 transcoder have no locks of their own. Nothing outside
// an entry call may touch them.
//
// Geometry vertices are tile-bitmap pixels with y downward; everything handed
// to drawing and every collision box uses y upward (mapHeight minus y).

#include <string>
#include <string_view>

#include "renderer/Map.h"
#include "renderer/color.h"

namespace orvane {

class orvbin_featureset;

// Bitmap size in pixels (square) and the bounds derived from it.
extern int mapWidth;
extern int mapHeight;
extern int mapWidth2;  // twice the side
extern int mapHeight2;
extern int mapWidthHalf;  // half the side, rounded toward zero
extern int mapHeightHalf;
extern int mapWidth1Half;  // 1.5 times the side, truncated
extern int mapHeight1Half;
// Screen content scale: style sizes in points are multiplied by it.
extern double mapContentScaleFactor;
// `version` of the open binary map file; -1043 until a header was read.
extern int mapVersion;

// Caption language ("en", "de", "fr", "it" or "es"), the user's language,
// both as codes 1 to 5 (0 until set), and the caption mode (0, 1 or 2).
extern std::string orv_language;
extern std::string orv_user_language;
extern int orv_lang;
extern int orv_user_lang;
extern int orv_showLanguageName;

// Maps are drawn from the binary map file (callers always pass true).
extern bool orv_isBinaryMap;
// Path of the map database; the binary map and add-on paths derive from it.
extern std::string orvdbPath;
// The style database and its directory (icons are found below it).
extern std::string stylesheetPath;
extern std::string stylesheetDirectoryPath;
// The base path; kept, read by no operation.
extern std::string fennix_prefix;

// The one map frame of the renderer.
extern Map m;
// Background colour of the current style.
extern color bgColor;
// bgColor has been read from a style (it is not the start value).
extern bool bgColorFromStyle;
// The background has been read since the last style load.
extern bool initBackgroundColor;
// Layer id up to which symbolizers are drawn at once.
extern int splitLayer;
// The open binary map reader; created and deleted by the entry functions.
extern orvbin_featureset* dbFeatureSet;

// The background used before any style was read.
inline constexpr float default_background_red = 0.647059f;
inline constexpr float default_background_green = 0.74902f;
inline constexpr float default_background_blue = 0.866667f;

// The content languages in code order 1 to 5.
inline constexpr const char orv_en[] = "en";
inline constexpr const char orv_de[] = "de";
inline constexpr const char orv_fr[] = "fr";
inline constexpr const char orv_it[] = "it";
inline constexpr const char orv_es[] = "es";

// The separator between the caption-language name and the name of a label.
inline const std::u16string SPACE_Struct = u"  ";

// The code (1 en, 2 de, 3 fr, 4 it, 5 es) of a language text, or 0 when the
// text is none of them (compared exactly).
int languageCode(std::string_view language);

// Sets mapWidth and mapHeight and every bound derived from them.
void setMapSize(int width, int height);

// Puts every global back to its start value. dbFeatureSet is only set to
// null: its owner must have deleted the reader. For tests.
void resetRendererGlobalsForTesting();

}  // namespace orvane
