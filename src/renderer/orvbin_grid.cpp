#include "renderer/orvbin_grid.h"

#include <cmath>
#include <cstdint>

namespace orvane {
namespace {

// The column or row as a fraction of the grid, in single precision as the
// render pass has always computed it.
double gridFraction(int index) {
  return static_cast<double>(static_cast<float>(index) * (1.0f / 8192.0f));
}

// Tiles outside the grid (a damaged header) are clamped to the int32 range.
std::int32_t truncated(double centimetres) {
  const double t = std::trunc(centimetres);
  if (t <= static_cast<double>(INT32_MIN)) return INT32_MIN;
  if (t >= static_cast<double>(INT32_MAX)) return INT32_MAX;
  return static_cast<std::int32_t>(t);
}

}  // namespace

std::int32_t baseTileOriginX(int ax) {
  const double r = kMercatorHalfSide;
  return truncated((gridFraction(ax) * r * 2 - r) * 100);
}

std::int32_t baseTileOriginY(int ay) {
  const double r = kMercatorHalfSide;
  return truncated((-kBaseTileSide - ((gridFraction(ay) - 1) * r * 2 + r)) * 100);
}

}  // namespace orvane
