#pragma once

// What the map view tells the map legend (the scale bar of the map screen):
// the ground metres per view point after every zoom change, then that the
// legend must be drawn again. Main thread.
class ORVMapLegendDelegate {
 public:
  virtual ~ORVMapLegendDelegate() = default;

  virtual void setMetersPerPixel(double metersPerPixel) = 0;
  // The legend asks for its redraw (a view's setNeedsDisplay()).
  virtual void redraw() = 0;
};
