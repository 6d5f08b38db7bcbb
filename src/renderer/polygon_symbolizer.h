#pragma once

#include "renderer/color.h"

namespace orvane {

// An area fill (style type 5): the fill colour (red, green, blue, opacity)
// and the opacity.
class polygon_symbolizer {
 public:
  polygon_symbolizer(const color& fill, float opacity) : fill_(fill), opacity_(opacity) {}

  const color& getColorRef() const { return fill_; }
  float get_opacity() const { return opacity_; }

 private:
  color fill_;
  float opacity_;
};

}  // namespace orvane
