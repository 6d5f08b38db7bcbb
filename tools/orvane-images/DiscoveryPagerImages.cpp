// The discovery pager's artwork: the pin button's two faces, the corner tabs
// of Done (at the right edge) and Show on Map (at the left edge), stretched
// with 7-point caps, the same buttons rounded at both ends for a tablet,
// where they stand clear of the edges, the shade that keeps the overlay's white texts legible
// over any photo, and the page buttons at the sides.
#include "orvane-images/PackageImages.h"
#include "platform/gfx/Color.h"
#include "platform/gfx/GraphicsContext.h"
#include "platform/gfx/Path.h"

namespace packageimages {

namespace {

using gfx::Color;
using gfx::GraphicsContext;

// A map pin in a 40-point circle: outlined on a dark disc when not saved,
// white on red when saved.
void discoveryPin(GraphicsContext& c, bool pinned) {
  c.setFillColor(pinned ? Color::rgb255(214, 48, 49) : Color::black().withAlpha(0.45));
  c.fillEllipseInRect({1, 1, 38, 38});
  c.setStrokeColor(Color::white(1));
  c.setLineWidth(1.5);
  c.beginPath();
  c.addEllipseInRect({1.75, 1.75, 36.5, 36.5});
  c.strokePath();
  // The pin: a round head on a point.
  c.beginPath();
  c.moveTo(20, 31);
  c.addCurveTo(14, 23, 12.5, 20, 12.5, 16.5);
  c.addArc(20, 16.5, 7.5, 3.14159265358979, 0, false);
  c.addCurveTo(27.5, 20, 26, 23, 20, 31);
  c.closePath();
  if (pinned) {
    c.setFillColor(Color::white(1));
    c.fillPath();
    c.setFillColor(Color::rgb255(214, 48, 49));
    c.fillEllipseInRect({17, 13.5, 6, 6});
  } else {
    c.setLineWidth(2);
    c.strokePath();
    c.setFillColor(Color::white(1));
    c.fillEllipseInRect({17.5, 14, 5, 5});
  }
}

// A dark, half-transparent tab rounded on one side (the other side lies on
// the screen edge), with a thin light rim; dark enough that a white title,
// or a dimmed one, reads over any photo.
void discoveryCornerTab(GraphicsContext& c, bool roundedLeft) {
  gfx::Path tab;
  // The square side runs past the image's edge, so that it is flush with
  // the screen's.
  tab.addRoundedRect({roundedLeft ? 0.5 : -10.0, 0.5, 39.5, 33}, 7);
  c.setFillColor(Color::black().withAlpha(0.7));
  c.beginPath();
  c.addPath(tab);
  c.fillPath();
  c.setStrokeColor(Color::white(1, 0.35));
  c.setLineWidth(1);
  c.beginPath();
  c.addPath(tab);
  c.strokePath();
}

// The tab rounded at both ends, with its rim all round;
// dark enough that a white title, or a dimmed one, reads over any photo.
void discoveryButton(GraphicsContext& c) {
  gfx::Path button;
  button.addRoundedRect({0.5, 0.5, 29, 33}, 7);
  c.setFillColor(Color::black().withAlpha(0.7));
  c.beginPath();
  c.addPath(button);
  c.fillPath();
  c.setStrokeColor(Color::white(1, 0.35));
  c.setLineWidth(1);
  c.beginPath();
  c.addPath(button);
  c.strokePath();
}

// Clear at the top, dark at the bottom, stretched over the overlay.
void discoveryShade(GraphicsContext& c) {
  for (int y = 0; y < 200; ++y) {
    const double t = y / 199.0;
    const double alpha = t < 0.25 ? 0.45 * t / 0.25 : 0.45 + 0.4 * (t - 0.25) / 0.75;
    c.setFillColor(Color::black().withAlpha(alpha));
    c.fillRect({0, double(y), 4, 1});
  }
}

// A chevron pointing left or right on a dark disc.
void discoveryPageButton(GraphicsContext& c, bool next) {
  c.setFillColor(Color::black().withAlpha(0.4));
  c.fillEllipseInRect({2, 2, 40, 40});
  c.setStrokeColor(Color::white(1));
  c.setLineWidth(3);
  c.setLineCap(gfx::LineCap::Round);
  c.setLineJoin(gfx::LineJoin::Round);
  c.beginPath();
  if (next) {
    c.moveTo(18, 12);
    c.addLineTo(28, 22);
    c.addLineTo(18, 32);
  } else {
    c.moveTo(26, 12);
    c.addLineTo(16, 22);
    c.addLineTo(26, 32);
  }
  c.strokePath();
}

}  // namespace

ImageList discoveryPagerImages() {
  return {
      {"Pin", {40, 40}, [](GraphicsContext& c) { discoveryPin(c, false); }, nullptr},
      {"Pinned", {40, 40}, [](GraphicsContext& c) { discoveryPin(c, true); }, nullptr},
      {"Done_Corner", {30, 34}, [](GraphicsContext& c) { discoveryCornerTab(c, true); }, nullptr},
      {"Show_On_Map_Corner",
       {30, 34},
       [](GraphicsContext& c) { discoveryCornerTab(c, false); },
       nullptr},
      {"Discovery_Button", {30, 34}, discoveryButton, nullptr},
      {"Discovery_Shade", {4, 200}, discoveryShade, nullptr},
      {"Discovery_Previous",
       {44, 44},
       [](GraphicsContext& c) { discoveryPageButton(c, false); },
       nullptr},
      {"Discovery_Next",
       {44, 44},
       [](GraphicsContext& c) { discoveryPageButton(c, true); },
       nullptr},
  };
}

}  // namespace packageimages
