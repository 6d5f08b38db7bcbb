#pragma once

namespace orvane {

// A colour in device RGB with components from 0 to 1, kept in single
// precision as the style stores them.
struct color {
  float red = 0.0f;
  float green = 0.0f;
  float blue = 0.0f;
  float alpha = 1.0f;

  friend bool operator==(const color&, const color&) = default;
};

}  // namespace orvane
