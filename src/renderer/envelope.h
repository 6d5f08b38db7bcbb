#pragma once

#include <algorithm>
#include <cstdint>

namespace orvane {

// A point of a box, as `center` returns it.
struct coord2d {
  double x = 0.0;
  double y = 0.0;
};

// An axis-aligned box (`Envelope<int>` for tile rectangles in mercator
// centimetres, `Envelope<double>` for pixel boxes), which also carries the
// tile range being drawn: the render entry and the binary map reader fill the
// tile fields, the render pass reads them.
//
// The empty box is (0, 0, -1, -1). The constructors and `init` put each axis
// in order (the smaller value becomes the minimum); copying keeps a box as it
// stands, tile fields included.
template <typename T>
class Envelope {
 public:
  Envelope() = default;
  Envelope(T x0, T y0, T x1, T y1) { init(x0, y0, x1, y1); }
  // Copies another box with each axis put in order, and every tile field.
  explicit Envelope(const Envelope* other) : Envelope(*other) {
    init(other->minx_, other->miny_, other->maxx_, other->maxy_);
  }

  // Sets the box, each axis in order; the tile fields stay.
  void init(T x0, T y0, T x1, T y1) {
    minx_ = std::min(x0, x1);
    maxx_ = std::max(x0, x1);
    miny_ = std::min(y0, y1);
    maxy_ = std::max(y0, y1);
  }

  T minx() const { return minx_; }
  T miny() const { return miny_; }
  T maxx() const { return maxx_; }
  T maxy() const { return maxy_; }
  T width() const { return maxx_ - minx_; }
  T height() const { return maxy_ - miny_; }
  coord2d center() const {
    return {(static_cast<double>(minx_) + static_cast<double>(maxx_)) / 2.0,
            (static_cast<double>(miny_) + static_cast<double>(maxy_)) / 2.0};
  }

  // Lowers a minimum or raises a maximum so that the point lies in the box.
  void expand_to_include(T x, T y) {
    minx_ = std::min(minx_, x);
    miny_ = std::min(miny_, y);
    maxx_ = std::max(maxx_, x);
    maxy_ = std::max(maxy_, y);
  }
  // True when `other` lies inside this box, edges included.
  bool contains(const Envelope& other) const {
    return other.minx_ >= minx_ && other.maxx_ <= maxx_ && other.miny_ >= miny_ &&
           other.maxy_ <= maxy_;
  }
  // False only when the boxes are separated; boxes that touch intersect.
  bool intersects(const Envelope& other) const {
    return !(other.minx_ > maxx_ || other.maxx_ < minx_ || other.miny_ > maxy_ ||
             other.maxy_ < miny_);
  }
  // The overlap of the two boxes (tile fields 0), or the empty box when they
  // do not intersect. Boxes that only touch give the degenerate shared edge.
  Envelope intersect(const Envelope& other) const {
    if (!intersects(other)) return Envelope();
    Envelope result;
    result.minx_ = std::max(minx_, other.minx_);
    result.miny_ = std::max(miny_, other.miny_);
    result.maxx_ = std::min(maxx_, other.maxx_);
    result.maxy_ = std::min(maxy_, other.maxy_);
    return result;
  }

  // The relative base-zoom tile range: columns as given, rows in order.
  void setTile(int startX, int y0, int endX, int y1, int tilesPerRow) {
    tileX_ = startX;
    tileEndX_ = endX;
    tileY_ = std::min(y0, y1);
    tileEndY_ = std::max(y0, y1);
    tilesPerRow_ = tilesPerRow;
  }
  // The absolute base-zoom tile range: columns as given, rows in order.
  void setTileAbsolute(int startX, int y0, int endX, int y1) {
    tileAbsX_ = startX;
    tileAbsEndX_ = endX;
    tileAbsY_ = std::min(y0, y1);
    tileAbsEndY_ = std::max(y0, y1);
  }
  // The map's first (top-left) base tile.
  void tileOffSet(int x, int y) {
    topLeftX_ = x;
    topLeftY_ = y;
  }
  // The tile being drawn.
  void currentTile(int x, int y, int zoom) {
    currentTileX_ = x;
    currentTileY_ = y;
    currentZoom_ = zoom;
  }

  int getTile_X() const { return tileX_; }
  int getTile_Y() const { return tileY_; }
  int getTile_EndX() const { return tileEndX_; }
  int getTile_EndY() const { return tileEndY_; }
  int getTileAbs_X() const { return tileAbsX_; }
  int getTileAbs_Y() const { return tileAbsY_; }
  int getTileAbs_EndX() const { return tileAbsEndX_; }
  int getTileAbs_EndY() const { return tileAbsEndY_; }
  int getTopLeftXPoint() const { return topLeftX_; }
  int getTopLeftYPoint() const { return topLeftY_; }
  int getMaxTile_PerMax() const { return tilesPerRow_; }
  int getCurrentTileX() const { return currentTileX_; }
  int getCurrentTileY() const { return currentTileY_; }
  int getCurrentZoomLevel() const { return currentZoom_; }

 private:
  T minx_ = 0;
  T miny_ = 0;
  T maxx_ = -1;
  T maxy_ = -1;
  std::int32_t tileX_ = 0;
  std::int32_t tileY_ = 0;
  std::int32_t tileEndX_ = 0;
  std::int32_t tileEndY_ = 0;
  std::int32_t tileAbsX_ = 0;
  std::int32_t tileAbsY_ = 0;
  std::int32_t tileAbsEndX_ = 0;
  std::int32_t tileAbsEndY_ = 0;
  std::int32_t topLeftX_ = 0;
  std::int32_t topLeftY_ = 0;
  std::int32_t tilesPerRow_ = 0;
  std::int32_t currentTileX_ = 0;
  std::int32_t currentTileY_ = 0;
  std::int32_t currentZoom_ = 0;
};

}  // namespace orvane
