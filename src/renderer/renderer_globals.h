#pragma once

// The vector map renderer (namespace orvane): its state, one per thread.
//
// Threading contract of the whole renderer module: every thread that calls
// the renderer has a renderer of its own. These globals, the caches, the data
// sources, the binary map reader, the font engine and the UTF-8 transcoder
// are thread-local and have no locks: each drawing thread opens the map files
// itself (the pages of the files are shared through the operating system)
// and loads the style itself, so that threads draw at the same time. Nothing
// outside an entry call may touch them; a state is read and written only by
// its own thread (a thread's state ends with the thread).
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
extern constinit thread_local int mapWidth;
extern constinit thread_local int mapHeight;
extern constinit thread_local int mapWidth2;  // twice the side
extern constinit thread_local int mapHeight2;
extern constinit thread_local int mapWidthHalf;  // half the side, rounded toward zero
extern constinit thread_local int mapHeightHalf;
extern constinit thread_local int mapWidth1Half;  // 1.5 times the side, truncated
extern constinit thread_local int mapHeight1Half;
// Screen content scale: style sizes in points are multiplied by it.
extern constinit thread_local double mapContentScaleFactor;
// `version` of the open binary map file; -1043 until a header was read.
extern constinit thread_local int mapVersion;

// Caption language ("en", "de", "fr", "it" or "es"), the user's language,
// both as codes 1 to 5 (0 until set), and the caption mode (0, 1 or 2).
extern thread_local std::string orv_language;
extern thread_local std::string orv_user_language;
extern constinit thread_local int orv_lang;
extern constinit thread_local int orv_user_lang;
extern constinit thread_local int orv_showLanguageName;

// Maps are drawn from the binary map file (callers always pass true).
extern constinit thread_local bool orv_isBinaryMap;
// Path of the map database; the binary map and add-on paths derive from it.
extern thread_local std::string orvdbPath;
// The style database and its directory (icons are found below it).
extern thread_local std::string stylesheetPath;
extern thread_local std::string stylesheetDirectoryPath;
// The base path; kept, read by no operation.
extern thread_local std::string fennix_prefix;

// The one map frame of the renderer.
extern thread_local Map m;
// Background colour of the current style.
extern constinit thread_local color bgColor;
// bgColor has been read from a style (it is not the start value).
extern constinit thread_local bool bgColorFromStyle;
// The background has been read since the last style load.
extern constinit thread_local bool initBackgroundColor;
// Layer id up to which symbolizers are drawn at once.
extern constinit thread_local int splitLayer;
// The open binary map reader; created and deleted by the entry functions.
extern constinit thread_local orvbin_featureset* dbFeatureSet;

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
