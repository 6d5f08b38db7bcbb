/*
 * Stores the vertices of lines and polygons and runs the outside test while they arrive. Each
 * vertex clears the flags of the edges it does not lie beyond, so allPointsOutside() needs no
 * second pass.
 */
#include "renderer/geometry.h"

#include "renderer/renderer_globals.h"

namespace orvane {

geometry::~geometry() = default;

void geometry::label_position(int& x, int& y) const {
  double dx = x;
  double dy = y;
  label_position(dx, dy);
  x = static_cast<int>(dx);
  y = static_cast<int>(dy);
}

bool geometry::outsideTestOn() const {
  return testOutside_ != 0 && orv_isBinaryMap;
}

bool vertex_geometry::move_to(double x, double y) {
  add(x, y, SEG_MOVETO);
  return true;
}

void vertex_geometry::line_to(double x, double y) {
  add(x, y, SEG_LINETO);
}

void vertex_geometry::add(double x, double y, unsigned command) {
  if (outsideTestOn()) {
    if (!(y < 0)) allAbove_ = false;
    if (!(y > bottomBound())) allBelow_ = false;
    if (!(x < 0)) allLeft_ = false;
    if (!(x > rightBound())) allRight_ = false;
  }
  vertices_.add(x, y, command);
}

unsigned vertex_geometry::vertex(double& x, double& y) {
  unsigned command = vertices_.get_vertex(readPos_, x, y);
  // The position stays put at the end, so further calls keep returning SEG_END until rewind().
  if (command != SEG_END) ++readPos_;
  return command;
}

bool vertex_geometry::allPointsOutside() const {
  return outsideTestOn() && (allAbove_ || allBelow_ || allLeft_ || allRight_);
}

}  // namespace orvane
