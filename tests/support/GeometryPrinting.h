#pragma once

#include <ostream>

#include "platform/gfx/Geometry.h"

// Readable points, sizes and rectangles in test failures.
namespace gfx {
inline void PrintTo(const Point& p, std::ostream* os) {
  *os << "(" << p.x << ", " << p.y << ")";
}
inline void PrintTo(const Size& s, std::ostream* os) {
  *os << s.width << " x " << s.height;
}
inline void PrintTo(const Rect& r, std::ostream* os) {
  *os << "(" << r.x << ", " << r.y << ", " << r.width << ", " << r.height << ")";
}
}  // namespace gfx
