#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/Image.h"

namespace gfx {
class GraphicsContext;
}

// What a tile costs at the least: the features the renderer reads for a
// tile, drawn straight onto the graphics layer.
//  - the plain floor: areas filled and lines stroked 1 pixel wide in one
//    colour, points as small squares;
//  - the styled floor: each feature drawn with the fills, stroke widths,
//    dashes, caps, joins, colours and patterns that its rules pick at the
//    tile's zoom (hairlines antialiased coarsely, as the renderer draws
//    them), in the render pass's order (sorted by kind, then reading
//    order; the rules above the split layer after all others), but without
//    labels, icons, shields, rule lookups (the steps are looked up once per
//    rule group and zoom before drawing) or graphics-state saves.
// Both read the same binary map as the renderer. Use after the renderer was
// opened on that map (its style and globals are in place); one at a time.
namespace renderfloors {

struct Tile {
  unsigned x;
  unsigned y;
  int zoom;
};

// Four tiles around the centre (`lon`, `lat` in degrees) at each of zooms
// 13 to 17.
std::vector<Tile> fourTilesAtEachZoom(double lon, double lat);

class Floors {
 public:
  // The binary map beside the map database, drawn at `size` pixels.
  Floors(const std::string& binaryMapPath, int size);
  ~Floors();
  Floors(const Floors&) = delete;
  Floors& operator=(const Floors&) = delete;

  // Looks the style's steps up for the zooms of `tiles`.
  void prepare(const std::vector<Tile>& tiles);

  // Reads the tile's features and throws them away; the number read.
  int readOnly(const Tile& tile);
  void drawPlain(gfx::GraphicsContext& context, const Tile& tile);
  void drawStyled(gfx::GraphicsContext& context, const Tile& tile);
  // A new bitmap of the floor's size for one tile.
  std::unique_ptr<gfx::GraphicsContext> newContext() const;
  gfx::Image imageOf(gfx::GraphicsContext& context) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace renderfloors
