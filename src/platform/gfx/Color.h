#pragma once

#include <cstdint>

namespace gfx {

// A device-RGB colour with straight (not premultiplied) alpha, each part 0..1.
struct Color {
  double red = 0;
  double green = 0;
  double blue = 0;
  double alpha = 1;

  static Color rgb(double r, double g, double b, double a = 1) { return {r, g, b, a}; }
  // From 0..255 parts.
  static Color rgb255(int r, int g, int b, double a = 1) {
    return {r / 255.0, g / 255.0, b / 255.0, a};
  }
  static Color white(double w, double a = 1) { return {w, w, w, a}; }
  static Color black() { return {0, 0, 0, 1}; }
  static Color clear() { return {0, 0, 0, 0}; }

  Color withAlpha(double a) const { return {red, green, blue, a}; }
  friend bool operator==(const Color&, const Color&) = default;
};

// One pixel as 8-bit parts with straight alpha, as read back from a bitmap.
struct Rgba8 {
  std::uint8_t r = 0, g = 0, b = 0, a = 0;
  friend bool operator==(const Rgba8&, const Rgba8&) = default;
};

}  // namespace gfx
