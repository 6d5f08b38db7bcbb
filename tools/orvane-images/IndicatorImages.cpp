// The loading indicators of the interface kit: twelve spokes fading round a
// circle, turned by the indicator as it spins; grey for light backgrounds and
// white for dark ones; and the search bar's spinner background.
#include <cmath>
#include <numbers>

#include "orvane-images/PackageImages.h"
#include "platform/gfx/Color.h"
#include "platform/gfx/GraphicsContext.h"
#include "platform/gfx/Path.h"

namespace packageimages {

namespace {

void spokes(gfx::GraphicsContext& c, const gfx::Color& color) {
  constexpr int kSpokes = 12;
  constexpr double kCentre = 10, kInner = 4.5, kOuter = 8.5;
  c.setLineWidth(2);
  c.setLineCap(gfx::LineCap::Round);
  for (int i = 0; i < kSpokes; ++i) {
    const double angle = 2 * std::numbers::pi * i / kSpokes - std::numbers::pi / 2;
    const double dx = std::cos(angle), dy = std::sin(angle);
    c.setStrokeColor(color.withAlpha(0.25 + 0.75 * i / (kSpokes - 1)));
    c.beginPath();
    c.moveTo(kCentre + kInner * dx, kCentre + kInner * dy);
    c.addLineTo(kCentre + kOuter * dx, kCentre + kOuter * dy);
    c.strokePath();
  }
}

}  // namespace

ImageList indicatorImages() {
  return {
      {"loading_indicator",
       {20, 20},
       [](gfx::GraphicsContext& c) { spokes(c, gfx::Color::white(0.35)); },
       nullptr},
      {"loading_indicator_white",
       {20, 20},
       [](gfx::GraphicsContext& c) { spokes(c, gfx::Color::white(1)); },
       nullptr},
      // Behind the search bar's spinner: the search field's white, so that
      // the spinner stands on the field's left end.
      {"ORVSearchBarActivityIndicatorBackground",
       {20, 20},
       [](gfx::GraphicsContext& c) {
         gfx::Path square;
         square.addRoundedRect(gfx::Rect(0, 0, 20, 20), 4);
         c.setFillColor(gfx::Color::white(1));
         c.beginPath();
         c.addPath(square);
         c.fillPath();
       },
       nullptr},
  };
}

}  // namespace packageimages
