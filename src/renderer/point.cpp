/*
 * Keeps one position, which a move overwrites even when the outside test then rejects it, and
 * hands it back as label position and as end vertex.
 */
#include "renderer/point.h"

#include "renderer/renderer_globals.h"

namespace orvane {

void point::label_position(double& x, double& y) const {
  x = x_;
  y = y_;
}

bool point::move_to(double x, double y) {
  x_ = x;
  y_ = y;
  if (!outsideTestOn()) return true;
  const double low = -mapWidthHalf;
  const double high = mapWidth2;
  return x >= low && x <= high && y >= low && y <= high;
}

unsigned point::vertex(double& x, double& y) {
  x = x_;
  y = y_;
  return SEG_END;
}

}  // namespace orvane
