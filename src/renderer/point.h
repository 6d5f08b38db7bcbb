#pragma once

#include "renderer/geometry.h"

namespace orvane {

// A single position; it has no vertex store. Its `vertex` yields the position
// with SEG_END, so a point adds nothing to a drawn path.
class point : public geometry {
 public:
  using geometry::label_position;

  int type() const override { return POINT_TYPE; }
  void label_position(double& x, double& y) const override;
  // Stores the position. With the outside test on, false (the reader drops
  // the feature) unless both coordinates lie in [-mapWidthHalf, mapWidth2].
  bool move_to(double x, double y) override;
  void line_to(double, double) override {}
  unsigned num_points() const override { return 1; }
  unsigned vertex(double& x, double& y) override;
  void rewind(unsigned) override {}
  void set_capacity(unsigned long) override {}

  double x() const { return x_; }
  double y() const { return y_; }

 private:
  double x_ = 0.0;
  double y_ = 0.0;
};

}  // namespace orvane
