/*
 * Appends vertices and reads them back by position; the command is kept in one byte, so it must
 * not exceed 255.
 */
#include "renderer/vertex_vector2.h"

namespace orvane {

void vertex_vector2::add(double x, double y, unsigned command) {
  vertices_.push_back({x, y, static_cast<std::uint8_t>(command)});
}

unsigned vertex_vector2::get_vertex(unsigned pos, double& x, double& y) const {
  if (pos >= vertices_.size()) return SEG_END;
  const entry& v = vertices_[pos];
  x = v.x;
  y = v.y;
  return v.command;
}

}  // namespace orvane
