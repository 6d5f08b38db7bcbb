#pragma once

#include "renderer/geometry.h"

namespace orvane {

// A line of one or more parts (each begun by a move). For the outside test a
// vertex lies below the drawing area when y > mapHeight1Half and right of it
// when x > mapWidth1Half.
class line_string : public vertex_geometry {
 public:
  using geometry::label_position;

  int type() const override { return LINESTRING_TYPE; }
  // One vertex: that vertex; two: their midpoint; more: the point at half the
  // length of the polyline, parts joined end to start.
  void label_position(double& x, double& y) const override;

 protected:
  double bottomBound() const override;
  double rightBound() const override;
};

}  // namespace orvane
