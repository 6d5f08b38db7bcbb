#pragma once

#include "catalogue/model/ORVTileGeometry.h"
#include "platform/ui/Types.h"

// The map view's mapping between spherical-mercator metres and map points:
// the projected bounds (origin at their south-west corner) laid onto the
// screen bounds (map points, y down). One metres-per-point value serves both
// axes: the mean of the two axes' quotients, each narrowed to single
// precision and the mean stored in single precision, computed again whenever
// the projected or the screen bounds are set.
//
// A value; main thread.
class ORVMercatorToScreenProjection {
 public:
  ORVMercatorToScreenProjection() = default;
  explicit ORVMercatorToScreenProjection(const ui::Rect& screenBounds);

  void setScreenBounds(const ui::Rect& screenBounds);
  void setProjectedBounds(const ORVMercatorRect& projectedBounds);
  const ui::Rect& screenBounds() const { return screenBounds_; }
  const ORVMercatorRect& projectedBounds() const { return projectedBounds_; }

  // Metres per map point, single precision.
  float metersPerPoint() const { return metersPerPoint_; }

  // x = (easting - origin easting) / m, y = H - (northing - origin northing) / m.
  ui::Point pointForMercator(const ORVMercatorPoint& point) const;
  // easting = origin easting + m x, brought into the planet;
  // northing = origin northing + m (H - y).
  ORVMercatorPoint mercatorForPoint(const ui::Point& point) const;

  // The ground metres per map point that the legend and the location marker
  // are told: m x cos(latitude) at the latitude of the view's centre, in
  // single precision (mercator metres grow by 1 / cos(latitude) away from
  // the equator).
  float reportedMetersPerPoint(double centreLatitude) const;

 private:
  void computeMetersPerPoint();

  ui::Rect screenBounds_;
  ORVMercatorRect projectedBounds_;
  float metersPerPoint_ = 0;
};
