#pragma once

// What the map view tells the map legend (the scale bar of the map screen):
// the ground metres per view point after every zoom change, then that the
// legend must be drawn again (which shows it); and the metres per point alone
// when a scroll changed the latitude at the view's centre. Main thread.
class ORVMapLegendDelegate {
 public:
  virtual ~ORVMapLegendDelegate() = default;

  virtual void setMetersPerPixel(double metersPerPixel) = 0;
  // After a zoom: the legend is drawn again and shown.
  virtual void redraw() = 0;
};
