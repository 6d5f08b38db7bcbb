// The artwork of the place screen: the save (pin), photo and rate buttons of
// its action row, the note row's icon and the lists row's add and check
// buttons. Link blue is the screen's colour for what can be tapped.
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

const Color kLinkBlue = Color::rgb(0, 122.0 / 255, 1);

// A map pin about (15, 3) to (15, 27): the head a circle, the point below.
void pin(GraphicsContext& c, bool filled) {
  c.setLineJoin(gfx::LineJoin::Round);
  c.setLineWidth(1.6);
  c.beginPath();
  c.addArc(15, 11, 8, std::numbers::pi * 0.8, std::numbers::pi * 0.2, false);
  c.addLineTo(15, 27);
  c.closePath();
  c.setStrokeColor(kLinkBlue);
  if (filled) {
    c.setFillColor(kLinkBlue);
    c.drawPath();
  } else {
    c.strokePath();
  }
  c.setFillColor(filled ? Color::white(1) : kLinkBlue);
  c.fillEllipseInRect({12, 8, 6, 6});
}

void filledPin(GraphicsContext& c) {
  pin(c, true);
}
void emptyPin(GraphicsContext& c) {
  pin(c, false);
}

void camera(GraphicsContext& c) {
  gfx::Path body;
  body.addRoundedRect({2.5, 8.5, 25, 17}, 3);
  c.setStrokeColor(kLinkBlue);
  c.setLineWidth(1.6);
  c.beginPath();
  c.addPath(body);
  c.strokePath();
  c.beginPath();
  c.moveTo(10, 8.5);
  c.addLineTo(12, 5);
  c.addLineTo(18, 5);
  c.addLineTo(20, 8.5);
  c.strokePath();
  c.beginPath();
  c.addEllipseInRect({10, 11, 10, 10});
  c.strokePath();
}

void heart(GraphicsContext& c) {
  c.setStrokeColor(kLinkBlue);
  c.setLineWidth(1.6);
  c.setLineJoin(gfx::LineJoin::Round);
  c.beginPath();
  c.moveTo(15, 26);
  c.addCurveTo(4, 18, 2, 12, 5, 8);
  c.addCurveTo(8, 4, 13, 5, 15, 10);
  c.addCurveTo(17, 5, 22, 4, 25, 8);
  c.addCurveTo(28, 12, 26, 18, 15, 26);
  c.closePath();
  c.strokePath();
}

// The sheet is 24 points wide but sits on a 30-point canvas like the other
// row icons, so that the texts beside it line up with theirs.
void addNote(GraphicsContext& c) {
  c.translateCTM(3, 3);
  gfx::Path sheet;
  sheet.addRoundedRect({3.5, 2.5, 17, 20}, 2);
  c.setStrokeColor(kLinkBlue);
  c.setLineWidth(1.4);
  c.beginPath();
  c.addPath(sheet);
  c.strokePath();
  for (double y : {8.0, 12.0, 16.0}) {
    c.beginPath();
    c.moveTo(7, y);
    c.addLineTo(17, y);
    c.strokePath();
  }
}

void addBlue(GraphicsContext& c) {
  c.setFillColor(kLinkBlue);
  c.fillEllipseInRect({1, 1, 20, 20});
  c.setStrokeColor(Color::white(1));
  c.setLineWidth(2.4);
  c.beginPath();
  c.moveTo(11, 5.5);
  c.addLineTo(11, 16.5);
  c.moveTo(5.5, 11);
  c.addLineTo(16.5, 11);
  c.strokePath();
}

void checkGreen(GraphicsContext& c) {
  c.setFillColor(Color::rgb255(52, 170, 70));
  c.fillEllipseInRect({1, 1, 20, 20});
  c.setStrokeColor(Color::white(1));
  c.setLineWidth(2.4);
  c.setLineJoin(gfx::LineJoin::Round);
  c.setLineCap(gfx::LineCap::Round);
  c.beginPath();
  c.moveTo(6, 11.5);
  c.addLineTo(9.5, 15);
  c.addLineTo(16, 7.5);
  c.strokePath();
}

}  // namespace

ImageList placeScreenImages() {
  return {
      {"filled_pinned_pin_icon", {30, 30}, filledPin, nullptr},
      {"empty_pinned_pin_icon", {30, 30}, emptyPin, nullptr},
      {"camera_icon_large", {30, 30}, camera, nullptr},
      {"heart_icon_large", {30, 30}, heart, nullptr},
      {"add_note", {30, 30}, addNote, nullptr},
      {"add_blue", {22, 22}, addBlue, nullptr},
      {"check_green", {22, 22}, checkGreen, nullptr},
  };
}

}  // namespace packageimages
