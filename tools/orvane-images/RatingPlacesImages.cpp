// The ratings buttons of the map screen (the tablet's toolbar item in white
// on the red bar, the phone's floating button in red on the light round
// tile): a speech bubble holding a heart; and "map_icon", the folded city
// map in front of each city of the rated places, which the map detail screen
// shows large as "map_icon_large".
#include "orvane-images/PackageImages.h"
#include "platform/gfx/Color.h"
#include "platform/gfx/GraphicsContext.h"

namespace packageimages {

namespace {

using gfx::Color;
using gfx::GraphicsContext;

const Color kRatingsRed = Color::rgb255(247, 70, 61);

// A heart whose top edge is at y, `width` wide, centred on cx.
void ratingsHeart(GraphicsContext& c, double cx, double y, double width, const Color& fill) {
  const double s = width / 10;
  c.beginPath();
  c.moveTo(cx, y + 9 * s);
  c.addCurveTo(cx - 6 * s, y + 5 * s, cx - 5.5 * s, y - 0.5 * s, cx - 2.6 * s, y);
  c.addCurveTo(cx - 1.2 * s, y + 0.2 * s, cx, y + 1.5 * s, cx, y + 2.2 * s);
  c.addCurveTo(cx, y + 1.5 * s, cx + 1.2 * s, y + 0.2 * s, cx + 2.6 * s, y);
  c.addCurveTo(cx + 5.5 * s, y - 0.5 * s, cx + 6 * s, y + 5 * s, cx, y + 9 * s);
  c.closePath();
  c.setFillColor(fill);
  c.fillPath();
}

// The speech bubble's outline in a box of `side` points at the origin.
void ratingsBubble(GraphicsContext& c, double side, const Color& ink, double lineWidth) {
  const double s = side / 26;
  c.beginPath();
  c.moveTo(7 * s, 4 * s);
  c.addLineTo(19 * s, 4 * s);
  c.addQuadCurveTo(23 * s, 4 * s, 23 * s, 8 * s);
  c.addLineTo(23 * s, 14 * s);
  c.addQuadCurveTo(23 * s, 18 * s, 19 * s, 18 * s);
  c.addLineTo(11 * s, 18 * s);
  c.addLineTo(6 * s, 22.5 * s);
  c.addLineTo(7 * s, 18 * s);
  c.addQuadCurveTo(3 * s, 18 * s, 3 * s, 14 * s);
  c.addLineTo(3 * s, 8 * s);
  c.addQuadCurveTo(3 * s, 4 * s, 7 * s, 4 * s);
  c.closePath();
  c.setStrokeColor(ink);
  c.setLineWidth(lineWidth);
  c.setLineJoin(gfx::LineJoin::Round);
  c.strokePath();
}

void ratingsToolbarItem(GraphicsContext& c) {
  ratingsBubble(c, 26, Color::white(1), 2);
  ratingsHeart(c, 13, 7.5, 9, Color::white(1));
}

void ratingsFloatingButton(GraphicsContext& c) {
  ratingsBubble(c, 30, kRatingsRed, 2.2);
  ratingsHeart(c, 15, 8.8, 10, kRatingsRed);
}

// Three panels of a folded map, the middle one shaded, with a red pin.
void ratedPlacesMapIcon(GraphicsContext& c) {
  const Color paper = Color::rgb255(236, 244, 231);
  const Color shade = Color::rgb255(205, 226, 196);
  const Color edge = Color::rgb255(120, 150, 110);
  const double xs[4] = {3, 12, 20, 29};
  const double top[4] = {7, 4, 7, 4};
  for (int panel = 0; panel < 3; ++panel) {
    c.beginPath();
    c.moveTo(xs[panel], top[panel]);
    c.addLineTo(xs[panel + 1], top[panel + 1]);
    c.addLineTo(xs[panel + 1], top[panel + 1] + 21);
    c.addLineTo(xs[panel], top[panel] + 21);
    c.closePath();
    c.setFillColor(panel == 1 ? shade : paper);
    c.fillPath();
  }
  c.beginPath();
  for (int i = 0; i < 4; ++i) {
    if (i == 0) {
      c.moveTo(xs[i], top[i]);
    } else {
      c.addLineTo(xs[i], top[i]);
    }
  }
  for (int i = 3; i >= 0; --i) c.addLineTo(xs[i], top[i] + 21);
  c.closePath();
  c.moveTo(xs[1], top[1]);
  c.addLineTo(xs[1], top[1] + 21);
  c.moveTo(xs[2], top[2]);
  c.addLineTo(xs[2], top[2] + 21);
  c.setStrokeColor(edge);
  c.setLineWidth(1.2);
  c.setLineJoin(gfx::LineJoin::Round);
  c.strokePath();
  // The pin over the middle panel.
  c.beginPath();
  c.moveTo(16, 22);
  c.addQuadCurveTo(11, 16, 11, 13);
  c.addQuadCurveTo(11, 8, 16, 8);
  c.addQuadCurveTo(21, 8, 21, 13);
  c.addQuadCurveTo(21, 16, 16, 22);
  c.closePath();
  c.setFillColor(kRatingsRed);
  c.fillPath();
  c.setFillColor(Color::white(1));
  c.fillEllipseInRect({14, 11, 4, 4});
}

}  // namespace

ImageList ratingPlacesImages() {
  return {
      {"ToolbarRatings", {26, 26}, ratingsToolbarItem, nullptr},
      {"ratings_icon", {30, 30}, ratingsFloatingButton, nullptr},
      {"map_icon", {32, 32}, ratedPlacesMapIcon, nullptr},
      {"map_icon_large",
       {60, 60},
       [](GraphicsContext& c) {
         c.scaleCTM(60.0 / 32, 60.0 / 32);
         ratedPlacesMapIcon(c);
       },
       nullptr},
  };
}

}  // namespace packageimages
