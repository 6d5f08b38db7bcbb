#pragma once

#include <optional>
#include <string>

#include "platform/gfx/Image.h"

namespace gfx {
class GraphicsContext;
}

// Rendering single tiles of one city map outside the map view: what the
// tile source does for one map, without its cache and map pool. Used by
// orvane-render, the renderer's benchmark and its image tests.
namespace orvrender {

// A rectangle of the spherical-mercator plane in metres.
struct MercatorBox {
  double west = 0;
  double south = 0;
  double east = 0;
  double north = 0;
};

// The tile (x, y) of zoom z: the grid of the map display (a square planet of
// side 40 075 016.68 m from -20 037 508.34 m, rows from the north).
MercatorBox tileBox(unsigned x, unsigned y, int zoom);

// The map's rectangle from the first MAP_CONFIG row of its map database
// (corners CORD1 north-west and CORD2 south-east in degrees), 20 m inside
// the corners as the map model keeps it; nothing (logged) when the database
// or the row is missing or the corners are all 0.
std::optional<MercatorBox> mapBox(const std::string& mapDatabasePath);

// The style database of a style directory "<name>_<time stamp>":
// "<name>.rsdb" when it exists, else the directory's only ".rsdb" file;
// nothing when there is none or several.
std::optional<std::string> styleDatabaseIn(const std::string& styleDirectory);

struct RenderedTile {
  gfx::Image image;  // null when the tile could not be drawn
  int result = 0;    // the renderer's result code (renderer_entry.h)
};

// Renders tiles of one map with one style at one bitmap size. The content
// scale is size / 256 (320 -> 1.25, 512 -> 2, 768 -> 3), as the tile source
// chooses it. The renderer is process-wide: use one TileRenderer at a time,
// on one thread.
class TileRenderer {
 public:
  TileRenderer(std::string mapDatabasePath, std::string styleDirectory, int size = 512);

  // Starts the renderer on the map (the first call) or points it at it.
  // False, logged, when the map or the style cannot be opened.
  bool open();
  // One tile: the background (grey outside the map), then the map. A null
  // image when the renderer is not open or reports RENDERER_FAILED.
  RenderedTile render(unsigned x, unsigned y, int zoom);
  // The same into a context of the renderer's size (a recording, for
  // instance); the renderer's result code (RENDERER_FAILED when not open).
  int renderInto(gfx::GraphicsContext& context, unsigned x, unsigned y, int zoom);

  // Forgets that the renderer was started, so that the next open() starts it
  // again (after a test put the renderer's state back to its start).
  static void resetForTesting();

  int size() const { return size_; }
  int mapVersion() const { return mapVersion_; }

 private:
  std::string mapPath_;
  std::string styleDirectory_;
  std::string stylePath_;
  int size_;
  int mapVersion_ = 0;
  bool open_ = false;
  std::optional<MercatorBox> map_;
};

}  // namespace orvrender
