#pragma once

#include <cstdint>

// What the tile source tells the renderer about one tile of one map. A plain
// record, passed through the renderer's C-linkage entry functions.
struct renderer_tile_params {
  // Base-zoom tile range under the tile, relative to the map's first base
  // tile; filled for maps of version 30 and below only (newer maps take it
  // from the binary map file).
  std::int32_t startX = 0;
  std::int32_t startY = 0;
  std::int32_t endX = 0;
  std::int32_t endY = 0;
  std::int32_t tilesPerRow = 0;  // base tiles per row of the map
  // The tile being drawn.
  std::int32_t tileX = 0;
  std::int32_t tileY = 0;
  std::int32_t zoom = 0;
  // The map's first (north-west) base tile.
  std::int32_t topLeftX = 0;
  std::int32_t topLeftY = 0;
  std::uint8_t isBinaryMap = 1;
};
