// The artwork of the guide start screen: the city picture every edition
// without its own shows (a river town at dusk under an arched bridge), the
// shades that keep the header's white text legible over it, and the icons of
// the hotels and the tours rows.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "orvane-images/PackageImages.h"
#include "platform/gfx/Color.h"
#include "platform/gfx/GraphicsContext.h"
#include "platform/gfx/Path.h"

namespace packageimages {

namespace {

using gfx::Color;
using gfx::GraphicsContext;

// A vertical blend from `top` to `bottom` in one-point strips.
void verticalBlend(GraphicsContext& c, const gfx::Rect& r, const Color& top, const Color& bottom) {
  const int steps = static_cast<int>(std::ceil(r.height));
  for (int i = 0; i < steps; ++i) {
    const double t = steps > 1 ? static_cast<double>(i) / (steps - 1) : 0;
    c.setFillColor(
        {top.red + (bottom.red - top.red) * t, top.green + (bottom.green - top.green) * t,
         top.blue + (bottom.blue - top.blue) * t, top.alpha + (bottom.alpha - top.alpha) * t});
    c.fillRect({r.x, r.y + i, r.width, std::min(1.0, r.height - i)});
  }
}

void cityPicture(GraphicsContext& c) {
  verticalBlend(c, {0, 0, 320, 150}, Color::rgb255(44, 62, 112), Color::rgb255(238, 150, 96));
  // Houses climbing the far bank, with lit windows.
  const double roofs[][3] = {{0, 96, 30},   {26, 88, 24},  {48, 100, 28}, {74, 84, 22},
                             {94, 92, 30},  {122, 78, 18}, {138, 90, 26}, {162, 98, 30},
                             {190, 86, 24}, {212, 94, 28}, {238, 82, 20}, {256, 92, 30},
                             {284, 100, 36}};
  for (const auto& house : roofs) {
    const double x = house[0], y = house[1], w = house[2];
    c.setFillColor(Color::rgb255(70, 48, 58));
    c.beginPath();
    c.moveTo(x, 150);
    c.addLineTo(x, y + 8);
    c.addLineTo(x + w / 2, y);
    c.addLineTo(x + w, y + 8);
    c.addLineTo(x + w, 150);
    c.closePath();
    c.fillPath();
    c.setFillColor(Color::rgb255(250, 210, 120));
    for (double wy = y + 16; wy < 140; wy += 14) {
      c.fillRect({x + 5, wy, 4, 5});
      if (w > 22) c.fillRect({x + w - 9, wy + 4, 4, 5});
    }
  }
  // The tower on the hill.
  c.setFillColor(Color::rgb255(58, 40, 50));
  c.fillRect({126, 48, 10, 32});
  c.beginPath();
  c.moveTo(124, 50);
  c.addLineTo(131, 38);
  c.addLineTo(138, 50);
  c.closePath();
  c.fillPath();
  // The river with the evening light on it.
  verticalBlend(c, {0, 150, 320, 93}, Color::rgb255(196, 120, 92), Color::rgb255(30, 44, 78));
  c.setFillColor(Color::rgb255(255, 214, 150, 0.55));
  // Above the abstract's lines, which lie over the lower part.
  for (int i = 0; i < 3; ++i) c.fillRect({148 + i * 4.0, 154 + i * 6.0, 44 - i * 8.0, 2});
  // The arched iron bridge across.
  c.setStrokeColor(Color::rgb255(36, 30, 40));
  c.setLineWidth(5);
  c.beginPath();
  c.moveTo(-10, 118);
  c.addLineTo(330, 118);
  c.strokePath();
  c.setLineWidth(4);
  c.beginPath();
  c.moveTo(40, 206);
  c.addQuadCurveTo(160, 40, 280, 206);
  c.strokePath();
  c.setLineWidth(1.5);
  for (double x = 70; x <= 250; x += 20) {
    const double t = (x - 40) / 240;
    const double arch = (1 - t) * (1 - t) * 206 + 2 * (1 - t) * t * 40 + t * t * 206;
    c.beginPath();
    c.moveTo(x, 118);
    c.addLineTo(x, arch);
    c.strokePath();
  }
}

void topShade(GraphicsContext& c) {
  verticalBlend(c, {0, 0, 320, 36}, Color::black().withAlpha(0.55), Color::black().withAlpha(0));
}

void bottomShade(GraphicsContext& c) {
  verticalBlend(c, {0, 0, 320, 71}, Color::black().withAlpha(0), Color::black().withAlpha(0.75));
}

void roundedSquare(GraphicsContext& c, const Color& color) {
  gfx::Path p;
  p.addRoundedRect({1, 1, 30, 30}, 7);
  c.setFillColor(color);
  c.beginPath();
  c.addPath(p);
  c.fillPath();
}

// A bed on a blue tile.
void bookingIcon(GraphicsContext& c) {
  roundedSquare(c, Color::rgb255(30, 86, 160));
  c.setFillColor(Color::white(1));
  c.fillRect({7, 10, 2.5, 14});
  c.fillRect({7, 18, 18, 3});
  c.fillRect({22.5, 16, 2.5, 8});
  c.fillEllipseInRect({10, 13, 5, 4});
  gfx::Path pillow;
  pillow.addRoundedRect({15.5, 14, 9.5, 4}, 1.5);
  c.beginPath();
  c.addPath(pillow);
  c.fillPath();
}

// A ticket on an orange tile.
void toursIcon(GraphicsContext& c) {
  roundedSquare(c, Color::rgb255(240, 110, 40));
  c.setFillColor(Color::white(1));
  c.beginPath();
  c.moveTo(7, 10);
  c.addLineTo(25, 10);
  c.addLineTo(25, 14);
  c.addArc(25, 16, 2, -std::numbers::pi / 2, std::numbers::pi / 2, true);
  c.addLineTo(25, 22);
  c.addLineTo(7, 22);
  c.addLineTo(7, 18);
  c.addArc(7, 16, 2, std::numbers::pi / 2, -std::numbers::pi / 2, true);
  c.closePath();
  c.fillPath();
  c.setFillColor(Color::rgb255(240, 110, 40));
  for (double y : {12.0, 15.0, 18.0}) c.fillRect({18, y, 1.5, 1.5});
}

}  // namespace

ImageList guideStartImages() {
  return {
      {"city_image", {320, 243}, cityPicture, nullptr},
      {"city_image_top_overlay", {320, 36}, topShade, nullptr},
      {"city_image_bottom_overlay", {320, 71}, bottomShade, nullptr},
      {"booking_cell_icon", {32, 32}, bookingIcon, nullptr},
      {"gyg_cell_icon", {32, 32}, toursIcon, nullptr},
  };
}

}  // namespace packageimages
