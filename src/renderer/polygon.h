#pragma once

#include "renderer/geometry.h"

namespace orvane {

// A polygon whose rings share one vertex store, each ring begun by a move and
// not closed by an extra vertex. For the outside test a vertex lies below the
// drawing area when y > mapHeight and right of it when x > mapWidth.
class polygon : public vertex_geometry {
 public:
  using geometry::label_position;

  int type() const override { return POLYGON_TYPE; }
  // Fewer than three vertices: the first vertex. Otherwise the area centroid
  // of the whole vertex sequence (all rings as one), or vertex n - 2 when the
  // area is 0.
  void label_position(double& x, double& y) const override;

 protected:
  double bottomBound() const override;
  double rightBound() const override;
};

}  // namespace orvane
