#include "citygen/BaseTileGrid.h"

#include <algorithm>
#include <cmath>

namespace citygen::grid {

namespace {

int clampToGrid(double index) {
  if (!(index >= 0)) return 0;
  return static_cast<int>(std::min(index, static_cast<double>(kTilesPerSide - 1)));
}

// The column or row as a fraction of the grid, in single precision as the
// render pass computes it.
double fraction(int index) {
  return static_cast<double>(static_cast<float>(index) * (1.0f / 8192.0f));
}

}  // namespace

int tileColumn(double x) {
  return clampToGrid(std::floor((x + kHalfSide) / kTileSide));
}

int tileRow(double y) {
  return clampToGrid(std::floor((kHalfSide - y) / kTileSide));
}

std::int32_t originX(int column) {
  return static_cast<std::int32_t>(
      std::trunc((fraction(column) * kHalfSide * 2 - kHalfSide) * 100));
}

std::int32_t originY(int row) {
  return static_cast<std::int32_t>(
      std::trunc((-kTileSide - ((fraction(row) - 1) * kHalfSide * 2 + kHalfSide)) * 100));
}

}  // namespace citygen::grid
