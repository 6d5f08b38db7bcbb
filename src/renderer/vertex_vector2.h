#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace orvane {

// Commands of a geometry's vertices. SEG_END is what reading past the last
// vertex yields; it ends every iteration.
enum vertex_command : unsigned { SEG_END = 0, SEG_MOVETO = 1, SEG_LINETO = 2 };

// The vertex store of lines and polygons: an ordered growable array of
// vertices, each with x, y (bitmap pixels, y down) and a command.
class vertex_vector2 {
 public:
  void add(double x, double y, unsigned command);
  unsigned size() const { return static_cast<unsigned>(vertices_.size()); }
  // The command of vertex `pos` with its coordinates through x and y, or
  // SEG_END past the end (x and y untouched).
  unsigned get_vertex(unsigned pos, double& x, double& y) const;
  void reserve(std::size_t n) { vertices_.reserve(n); }

 private:
  struct entry {
    double x;
    double y;
    std::uint8_t command;
  };
  std::vector<entry> vertices_;
};

}  // namespace orvane
