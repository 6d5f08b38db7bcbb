#pragma once

#include <cstdint>

// The renderer's base grid, as the writers of the binary map and of the
// add-on database need it: the tiles of zoom 13 over the spherical-mercator
// square of half-side 20037508.34 m, columns from the west, rows from the
// north, and each tile's south-west corner in centimetres exactly as the
// render pass computes it.
namespace citygen::grid {

// A position in spherical-mercator metres: x grows east, y north.
struct MercatorPoint {
  double x = 0;
  double y = 0;
  friend bool operator==(const MercatorPoint&, const MercatorPoint&) = default;
};

inline constexpr int kBaseZoom = 13;
inline constexpr int kTilesPerSide = 1 << kBaseZoom;
inline constexpr double kHalfSide = 20037508.34;
inline constexpr double kTileSide = 4891.9698095703125;

// The column and row (clamped to the grid) of the base tile holding a
// position; a position on a shared edge belongs to the tile east or south
// of it.
int tileColumn(double x);
int tileRow(double y);

// The tile's south-west corner in centimetres, truncated toward zero.
std::int32_t originX(int column);
std::int32_t originY(int row);

}  // namespace citygen::grid
