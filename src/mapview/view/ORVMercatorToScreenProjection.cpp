/*
 * Converts between mercator metres and map points with a single scale derived from two rectangles,
 * the projected and the screen bounds. Both setters end in computeMetersPerPoint, so the scale
 * stays in step with the rectangles, and both need non-zero sizes before pointForMercator divides
 * by it.
 */
#include "mapview/view/ORVMercatorToScreenProjection.h"

#include <cmath>

ORVMercatorToScreenProjection::ORVMercatorToScreenProjection(const ui::Rect& screenBounds) {
  setScreenBounds(screenBounds);
}

void ORVMercatorToScreenProjection::setScreenBounds(const ui::Rect& screenBounds) {
  screenBounds_ = screenBounds;
  computeMetersPerPoint();
}

void ORVMercatorToScreenProjection::setProjectedBounds(const ORVMercatorRect& projectedBounds) {
  projectedBounds_ = projectedBounds;
  computeMetersPerPoint();
}

void ORVMercatorToScreenProjection::computeMetersPerPoint() {
  const float across = static_cast<float>(projectedBounds_.size.width / screenBounds_.width);
  const float down = static_cast<float>(projectedBounds_.size.height / screenBounds_.height);
  metersPerPoint_ = static_cast<float>((across + down) * 0.5);
}

ui::Point ORVMercatorToScreenProjection::pointForMercator(const ORVMercatorPoint& point) const {
  const double m = metersPerPoint_;
  const ORVMercatorPoint& origin = projectedBounds_.origin;
  // With origin (1000, 2000) and a scale of 2 on a screen 200 high, (1100, 2100) gives x = 50 and
  // y = 200 - 50 = 150; the subtraction flips northing, which grows upwards.
  return {(point.easting - origin.easting) / m,
          screenBounds_.height - (point.northing - origin.northing) / m};
}

ORVMercatorPoint ORVMercatorToScreenProjection::mercatorForPoint(const ui::Point& point) const {
  const double m = metersPerPoint_;
  const ORVMercatorPoint& origin = projectedBounds_.origin;
  return {ORVTileGrid::wrapEasting(origin.easting + m * point.x),
          origin.northing + m * (screenBounds_.height - point.y)};
}

float ORVMercatorToScreenProjection::reportedMetersPerPoint(double centreLatitude) const {
  return static_cast<float>(metersPerPoint_ *
                            std::cos(centreLatitude * ORVTileGrid::kDegreesToRadians));
}
