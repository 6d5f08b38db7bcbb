#pragma once

#include "renderer/envelope.h"

namespace orvane {

// The render pass's coordinate transform from a tile's extent (spherical
// mercator centimetres) to bitmap pixels with y downward:
//   pixel x = (X - min x) * scale x / 100,  pixel y = (max y - Y) * scale y / 100,
// where scale = bitmap size * 100 / extent size. The binary map reader and
// the add-on data source turn every vertex through it while they read.
class CoordTransformDouble {
 public:
  // An extent without area gives scales of 0 (every point maps to the edge)
  // rather than infinities.
  CoordTransformDouble(int width, int height, const Envelope<double>& extent);

  // Turns (x, y) in the extent's units into pixels, in place.
  void forward(double& x, double& y) const {
    x = (x - minX_) * scaleX_ / 100.0;
    y = (maxY_ - y) * scaleY_ / 100.0;
  }

  int width() const { return width_; }
  int height() const { return height_; }
  double scaleX() const { return scaleX_; }
  double scaleY() const { return scaleY_; }
  double minX() const { return minX_; }
  double minY() const { return minY_; }
  double maxX() const { return maxX_; }
  double maxY() const { return maxY_; }
  double extentHeight() const { return extentHeight_; }

 private:
  int width_;
  int height_;
  double scaleX_;
  double scaleY_;
  double minX_;
  double minY_;
  double maxX_;
  double maxY_;
  double extentHeight_;
};

}  // namespace orvane
