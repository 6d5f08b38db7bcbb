#pragma once

// A colour of the place model (category colours, pin colours): device RGB
// with straight alpha, each part 0..1. The map view turns it into its own
// drawing colour.
struct ORVColor {
  double red = 0;
  double green = 0;
  double blue = 0;
  double alpha = 1;

  // From parts 0..255.
  static ORVColor fromRGBA255(int red, int green, int blue, int alpha) {
    return {red / 255.0, green / 255.0, blue / 255.0, alpha / 255.0};
  }
  static ORVColor redColor() { return {1, 0, 0, 1}; }

  bool operator==(const ORVColor&) const = default;
};
