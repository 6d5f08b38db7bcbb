#pragma once

#include <cstdint>

namespace orvane {

// The base grid of the binary map: the tiles of zoom 13 (8192 x 8192 over
// the spherical-mercator square of half-side 20037508.34 m). A base tile's
// origin is its south-west corner in mercator centimetres; feature
// coordinates in the file are steps from it.
inline constexpr int kBaseGridZoom = 13;
inline constexpr double kMercatorHalfSide = 20037508.34;
// One base tile's side in metres (2 x half-side / 8192).
inline constexpr double kBaseTileSide = 4891.9698095703125;

// West edge of base tile column `ax`, in centimetres, truncated toward zero.
std::int32_t baseTileOriginX(int ax);
// South edge of base tile row `ay` (rows counted from the north), in
// centimetres, truncated toward zero.
std::int32_t baseTileOriginY(int ay);

}  // namespace orvane
