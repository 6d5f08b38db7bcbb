#pragma once

#include <cstdint>
#include <string>

#include "platform/gfx/Image.h"
#include "support/DesktopControl.h"

// Pictures of program windows: comparing them, finding what they show, the
// photos that tests give the program, and the screenshots kept for people.
namespace orvtest {

// How many pixels differ between two pictures of one size within a rectangle.
int changedPixels(const gfx::Image& a, const gfx::Image& b, int x, int y, int w, int h);
// The share of a phone window's map (between the navigation bar and the
// buttons at the foot) that is the grey of a tile without a map.
double greyMapShare(const gfx::Image& shot);
// The WCAG contrast ratio of two colours (1 to 21).
double contrastRatio(const gfx::Rgba8& a, const gfx::Rgba8& b);
// How well what is drawn in `box` (a title, a button's text) reads against
// the background there: the highest contrast of a pixel of the box against
// the box's most common colour, its background.
double inkContrast(const gfx::Image& shot, const PixelBox& box);
// The same against a `background` given: the highest contrast of a pixel of
// the box against it.
double inkContrast(const gfx::Image& shot, const PixelBox& box, const gfx::Rgba8& background);
// Writes `image` as build/test-output/desktop/<name>.png (`name` may hold
// folders, "startup/map"); the path written, or empty when it failed.
std::string saveScreenshot(const gfx::Image& image, const std::string& name);
// A JPEG photo of `width` x `height` pixels in one colour, as a screenshot
// tells apart; with `band`, a white band across its middle (a tenth of its
// height).
std::string colourPhoto(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b,
                        bool band = false);

}  // namespace orvtest
