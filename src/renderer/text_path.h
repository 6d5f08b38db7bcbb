#pragma once

#include <cstddef>
#include <vector>

namespace orvane {

// One character of a placed label: the UTF-16 code unit (as in the label's
// string_info), its offset from the label's start and its angle.
struct character_node {
  unsigned c = 0;
  double x = 0.0;
  double y = 0.0;
  double angle = 0.0;
};

// One placed label, made by label placement (placement_finder) and drawn by
// label drawing.
//
// Contract for drawing:
// - starting_x and starting_y are the label's start in bitmap pixels with y
//   downward (the geometry's space);
// - each node's x and y are offsets from the start with y positive upward
//   (the drawing convention): the character's drawing position (the glyph
//   origin on its baseline) is (starting_x + x, mapHeight - starting_y + y);
// - angle is the character's rotation in radians, counter-clockwise in the
//   drawing coordinates (0 for labels at points);
// - nodes are in drawing order; for a label along a line that was turned to
//   read left to right they run from the last character of the text to the
//   first;
// - a label of N characters has N nodes; characters without a glyph are
//   among them (drawing skips them).
// vertex() reads the nodes in order from a read position that rewind() puts
// back to the first.
class text_path {
 public:
  text_path(double startX, double startY) : starting_x(startX), starting_y(startY) {}

  void add_node(unsigned c, double x, double y, double angle) {
    nodes_.push_back({c, x, y, angle});
  }
  // The node at the read position, which then advances; false (outputs
  // untouched) after the last node.
  bool vertex(unsigned* c, double* x, double* y, double* angle) {
    if (itr_ >= nodes_.size()) return false;
    const character_node& n = nodes_[itr_++];
    *c = n.c;
    *x = n.x;
    *y = n.y;
    *angle = n.angle;
    return true;
  }
  void rewind() { itr_ = 0; }
  int num_nodes() const { return static_cast<int>(nodes_.size()); }
  const std::vector<character_node>& nodes() const { return nodes_; }

  double starting_x;
  double starting_y;

 private:
  std::vector<character_node> nodes_;
  std::size_t itr_ = 0;
};

}  // namespace orvane
