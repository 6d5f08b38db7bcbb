#pragma once

// The renderer's entry functions: the only way into the vector map renderer.
//
// Contract for the caller (the tile source):
// - Every thread has a renderer of its own: the globals and caches the
//   functions set and read are the calling thread's (see
//   renderer_globals.h), so threads draw at the same time without locks.
//   Pointing the renderer at a map (renderer_useDatabases) and drawing that
//   map (renderer_map_google) on one thread never meet another thread's
//   switch. The caller keeps a map's files in place while a thread draws it
//   (the tile source's render lock).
// - No exception leaves these functions. Failures come back as result codes
//   (below) with one logged line each.
// - Rectangles are four floats, left, bottom, right, top, in spherical-
//   mercator metres times 100. Bitmap coordinates count pixels from the
//   bottom-left corner.
// - The graphics context is the tile bitmap (gfx::BitmapContext, RGBX, of
//   the width and height given to renderer_init) in the y-up mode
//   (gfx::Origin::BottomLeft), with no transform or clip of the caller in
//   force; the renderer restores the graphics state it found.
// - Strings are zero-terminated UTF-8; a null string means "not given".

#include <climits>

#include "renderer/renderer_tile_params.h"

namespace gfx {
class GraphicsContext;
}

// What renderer_map_google returns.
enum renderer_result : int {
  // The map was drawn.
  RENDERER_DRAWN = 0,
  // A standard error ended the drawing, or parts of the binary map were
  // skipped as damaged; the bitmap keeps what was drawn ("MapRenderer
  // exception: <message>" logged).
  RENDERER_STANDARD_ERROR = 1,
  // The style asks for something the renderer cannot draw with, such as a
  // label face without fonts ("MapRenderer config exception: <message>").
  RENDERER_CONFIG_ERROR = 2,
  // Any other failure (for example the style database vanished while a
  // rule's symbolizers were loading). The tile is not usable: do not keep
  // or cache it.
  RENDERER_FAILED = 3,
};

// What renderer_init and renderer_useDatabases return instead of a map
// version when the map or its style could not be opened or read (logged): a
// style database whose rules cannot be read, a binary map file whose header
// is damaged (a missing binary map file is no failure: nothing is drawn). The
// renderer then draws nothing until a later call opens a map; the next call
// with the same paths tries again.
inline constexpr int RENDERER_OPEN_FAILED = INT_MIN;

extern "C" {

// Starts the renderer: bitmap size (square) and content scale, caption
// language ("en", "de", "fr", "it", "es") and caption mode (0 the name, 1
// the name in the caption language, 2 both), the user's language, the map
// database path (the binary map "<base>.orvbin" and the add-on database
// "<base>.orvdbAddon" lie beside it; may be null), the style directory and
// the style database inside it. Registers the label fonts and loads the
// style when a map is given. Returns the binary map's version (-1043 until a
// map header was read), or RENDERER_OPEN_FAILED. Called once per thread;
// later maps come in through renderer_useDatabases.
int renderer_init(const char* basePath, const char* mapPath, const char* styleDirectoryPath,
                  const char* stylePath, const char* captionLanguage, int captionMode,
                  const char* userLanguage, int width, double contentScale, int height,
                  bool isBinaryMap);

// Points the renderer at a map and style. Costs nothing and returns the map
// version when they are the ones in use; otherwise opens the binary map and
// loads the style (a switch from one map to another first closes every data
// source and empties the style caches). Returns the map version, or
// RENDERER_OPEN_FAILED.
int renderer_useDatabases(const char* basePath, const char* mapPath, const char* styleDirectoryPath,
                          const char* stylePath, int isBinaryMap);

// Changes the caption language (null: keep it) and mode. 0 when neither
// changed; otherwise a value without meaning.
int renderer_setMapUserLanguage(const char* captionLanguage, int captionMode);

// Draws the map in use into the tile: the tile's rectangle and the map's,
// the tile and base-tile fields of `params`. With coverWholeTile 0 drawing
// is clipped to the map's part of the tile (calcBound). Returns a
// renderer_result.
int renderer_map_google(gfx::GraphicsContext* context, int coverWholeTile,
                        renderer_tile_params* params, float tileLeft, float tileBottom,
                        float tileRight, float tileTop, float mapLeft, float mapBottom,
                        float mapRight, float mapTop);

// Paints the background of one map's part of the tile in the current
// style's background colour (read from the style the first time after a
// style load; the style at `stylePath` when none is loaded yet). With
// coverWholeTile non-zero the whole bitmap; otherwise the map's part, after
// painting the whole bitmap grey (1/3) when isFirstMap is non-zero. The
// colour read becomes the style's background for every later tile, also for
// those painted before renderer_init. A style that cannot be read is logged
// and the last known background is used. Returns 1 when the colour painted
// is a style's, 0 when no style has been read yet (the start colour).
int drawBackColor(gfx::GraphicsContext* context, int coverWholeTile, int width, int height,
                  int isFirstMap, const char* stylePath, float tileLeft, float tileBottom,
                  float tileRight, float tileTop, float mapLeft, float mapBottom, float mapRight,
                  float mapTop);

// Empties the feature caches (on memory warnings): the calling thread's at
// once, every other thread's at its next renderer_map_google.
void freeFeatureCaches();

// Loads, for the whole process, what the label fonts' first use would load
// while a tile is drawn: the font matching of the three label faces and the
// outlines of the Latin letters, digits and signs (U+0020 to U+024F) in each.
// Touches no renderer state of the calling thread; any thread, at any time.
void renderer_warmLabelFonts();

// Accepted and ignored.
void setFeatureCacheSize(int size);

// The part of a width x height tile bitmap that the map covers: the
// intersection of the two rectangles in bitmap pixels with y counted from
// the bottom, (x0, y0) its lower-left and (x1, y1) its upper-right corner.
// A map that does not meet the tile (or an empty tile rectangle) gives
// (0, 0, 0, 0).
void calcBound(double* x0, double* y0, double* x1, double* y1, int width, int height,
               float tileLeft, float tileBottom, float tileRight, float tileTop, float mapLeft,
               float mapBottom, float mapRight, float mapTop);

// Recompute the caption-language code (and the binary map's language
// flags) and the user-language code from the language texts; a text that
// is none of the five languages leaves its code as it was.
void setLangEnum();
void setUserLangEnum();

}  // extern "C"
