// The artwork of the place screen's photo area: the upload placeholder (a
// camera over a soft landscape), the backgrounds of the photo counter and of
// the author overlay, and the like button's two hearts; and of the
// full-screen photo viewer: its top bar's background, the delete and report
// buttons and the pin beside the place's name.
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

// Dark at the top edge, clear at the bottom: the author bar over the photo.
void photoTopBackground(GraphicsContext& c) {
  for (int y = 0; y < 60; ++y) {
    c.setFillColor(Color::black().withAlpha(0.7 * (59 - y) / 59.0));
    c.fillRect({0, double(y), 320, 1});
  }
}

// A waste bin in white outline.
void deleteIcon(GraphicsContext& c) {
  c.setStrokeColor(Color::white(1));
  c.setLineWidth(1.8);
  c.setLineJoin(gfx::LineJoin::Round);
  c.beginPath();
  c.moveTo(15, 12);
  c.addLineTo(31, 12);
  c.moveTo(20, 12);
  c.addLineTo(20, 9);
  c.addLineTo(26, 9);
  c.addLineTo(26, 12);
  c.moveTo(16.5, 14);
  c.addLineTo(18, 29);
  c.addLineTo(28, 29);
  c.addLineTo(29.5, 14);
  c.moveTo(21, 17);
  c.addLineTo(21.3, 26);
  c.moveTo(25, 17);
  c.addLineTo(24.7, 26);
  c.strokePath();
}

// A flag in white outline.
void reportIcon(GraphicsContext& c) {
  c.setStrokeColor(Color::white(1));
  c.setLineWidth(1.8);
  c.setLineJoin(gfx::LineJoin::Round);
  c.beginPath();
  c.moveTo(17, 30);
  c.addLineTo(17, 9);
  c.addLineTo(30, 12);
  c.addLineTo(17, 19);
  c.strokePath();
}

// A small white map pin.
void pinIcon(GraphicsContext& c) {
  c.setFillColor(Color::white(1));
  c.beginPath();
  c.moveTo(7, 19);
  c.addCurveTo(3, 13, 1, 10, 1, 7);
  c.addCurveTo(1, 3, 4, 1, 7, 1);
  c.addCurveTo(10, 1, 13, 3, 13, 7);
  c.addCurveTo(13, 10, 11, 13, 7, 19);
  c.closePath();
  c.fillPath();
  c.setFillColor(Color::rgb255(60, 60, 60));
  c.fillEllipseInRect({4.5, 4.5, 5, 5});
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
      {"photo_detail_background_top", {320, 60}, photoTopBackground, nullptr},
      {"delete_photo_icon", {46, 38}, deleteIcon, nullptr},
      {"report_photo_icon", {46, 38}, reportIcon, nullptr},
      {"photo_pin_icon", {14, 20}, pinIcon, nullptr},
      {"like_photo_icon_filled", {46, 38}, [](GraphicsContext& c) { likeHeart(c, true); }, nullptr},
      {"like_photo_icon_empty", {46, 38}, [](GraphicsContext& c) { likeHeart(c, false); }, nullptr},
  };
}

}  // namespace packageimages
