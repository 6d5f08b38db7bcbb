#pragma once

#include <cstdint>

namespace quarrix {

// One text of an entry: a slice (start, length in UTF-16 units) of the
// entry's text buffer, and its attribute number. Texts of one entry come in
// non-decreasing attribute order; an attribute's words get the positions
// fieldID * 1000 + their number inside the attribute.
struct StringToIndex {
  uint32_t start = 0;
  uint32_t length = 0;
  uint32_t fieldID = 0;
};

}  // namespace quarrix
