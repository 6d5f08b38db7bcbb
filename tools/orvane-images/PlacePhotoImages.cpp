// The artwork of the place screen's photo area: the upload placeholder (a
// camera over a soft landscape), the backgrounds of the photo counter and of
// the author overlay, and the like button's two hearts.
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

void photoPlaceholderArt(GraphicsContext& c) {
  for (int y = 0; y < 240; ++y) {
    const double t = y / 239.0;
    c.setFillColor({0.36 + 0.1 * t, 0.45 + 0.08 * t, 0.55 - 0.05 * t, 1});
    c.fillRect({0, double(y), 320, 1});
  }
  // Hills.
  c.setFillColor(Color::rgb255(80, 104, 96));
  c.beginPath();
  c.moveTo(0, 240);
  c.addLineTo(0, 190);
  c.addQuadCurveTo(90, 150, 170, 185);
  c.addQuadCurveTo(250, 160, 320, 180);
  c.addLineTo(320, 240);
  c.closePath();
  c.fillPath();
  // A camera in the upper middle, white and half transparent.
  c.setStrokeColor(Color::white(1, 0.85));
  c.setLineWidth(3);
  gfx::Path body;
  body.addRoundedRect({125, 48, 70, 48}, 8);
  c.beginPath();
  c.addPath(body);
  c.strokePath();
  c.beginPath();
  c.moveTo(145, 48);
  c.addLineTo(150, 38);
  c.addLineTo(170, 38);
  c.addLineTo(175, 48);
  c.strokePath();
  c.beginPath();
  c.addEllipseInRect({145, 57, 30, 30});
  c.strokePath();
  c.setFillColor(Color::white(1, 0.85));
  c.fillEllipseInRect({182, 54, 6, 6});
}

void photoCounterBackground(GraphicsContext& c) {
  gfx::Path p;
  p.addRoundedRect({3, 3, 33, 16}, 8);
  c.setFillColor(Color::black().withAlpha(0.55));
  c.beginPath();
  c.addPath(p);
  c.fillPath();
}

void photoOverlayBackground(GraphicsContext& c) {
  for (int y = 0; y < 38; ++y) {
    c.setFillColor(Color::black().withAlpha(0.65 * y / 37.0));
    c.fillRect({0, double(y), 320, 1});
  }
}

void likeHeart(GraphicsContext& c, bool filled) {
  c.setLineJoin(gfx::LineJoin::Round);
  c.setLineWidth(1.8);
  c.beginPath();
  c.moveTo(23, 29);
  c.addCurveTo(13, 22, 11, 17, 14, 13);
  c.addCurveTo(17, 9, 21, 10, 23, 14);
  c.addCurveTo(25, 10, 29, 9, 32, 13);
  c.addCurveTo(35, 17, 33, 22, 23, 29);
  c.closePath();
  c.setStrokeColor(Color::white(1));
  if (filled) {
    c.setFillColor(Color::rgb255(235, 72, 61));
    c.drawPath();
  } else {
    c.strokePath();
  }
}

}  // namespace

ImageList placePhotoImages() {
  return {
      {"photo_placeholder", {320, 240}, photoPlaceholderArt, nullptr},
      {"photo_counter_background", {39, 22}, photoCounterBackground, nullptr},
      {"photo_detail_background_bottom", {320, 38}, photoOverlayBackground, nullptr},
      {"like_photo_icon_filled", {46, 38}, [](GraphicsContext& c) { likeHeart(c, true); }, nullptr},
      {"like_photo_icon_empty", {46, 38}, [](GraphicsContext& c) { likeHeart(c, false); }, nullptr},
  };
}

}  // namespace packageimages
