// The artwork of the list screens: the pull-down sync header's arrow and its
// cloud loader (ten frames filling up), the rows' small direction arrow and
// position dot, the rating smileys and the icon of an address hit. The check
// of a row's right button is the place screen's ("check_green").
#include <cmath>
#include <cstdio>
#include <numbers>

#include "orvane-images/PackageImages.h"
#include "platform/gfx/Color.h"
#include "platform/gfx/GraphicsContext.h"

namespace packageimages {

namespace {

using gfx::Color;
using gfx::GraphicsContext;

const Color kListGrey = Color::white(0.45);
// Shared by the cloud's filling, the small arrow and the dot, so a change recolours all of them.
const Color kListBlue = Color::rgb(0.1, 0.4, 0.89);

// The shaft ends one point above the tip of the head, so that its round cap does not poke out
// below the point.
void loaderArrow(GraphicsContext& c) {
  c.setStrokeColor(kListGrey);
  c.setLineWidth(3);
  c.setLineCap(gfx::LineCap::Round);
  c.beginPath();
  c.moveTo(15.5, 4);
  c.addLineTo(15.5, 25);
  c.strokePath();
  c.beginPath();
  c.moveTo(8, 18);
  c.addLineTo(15.5, 26);
  c.addLineTo(23, 18);
  c.strokePath();
}

// Only builds the path; the caller paints it. The ellipses overlap, so it needs a fill rule that
// counts overlaps as inside: even-odd would leave holes there. Together they span y from 6 to 24,
// which the clip in cloud relies on.
void cloudPath(GraphicsContext& c) {
  c.beginPath();
  c.addEllipseInRect({3, 12, 12, 12});
  c.addEllipseInRect({9, 6, 14, 14});
  c.addEllipseInRect({17, 11, 11, 12});
  c.addEllipseInRect({8, 14, 16, 10});
}

// The cloud outline, filled from the bottom by `fraction`.
void cloud(GraphicsContext& c, double fraction) {
  // The whole cloud in light grey first, so that the part not yet filled stays visible.
  c.setFillColor(Color::white(0.88));
  cloudPath(c);
  c.fillPath();
  c.saveGState();
  // The clip's top edge rises from the cloud's bottom at 24 by its height of 18 times the
  // fraction: 0.5 gives 15, and 1 gives 6, the very top. The saved state is restored afterwards so
  // that the clip does not outlast this drawing.
  c.clipToRect({0, 24 - 18 * fraction, 31, 31});
  c.setFillColor(kListBlue);
  cloudPath(c);
  c.fillPath();
  c.restoreGState();
}

void directionArrowSmall(GraphicsContext& c) {
  c.beginPath();
  c.moveTo(7.5, 1);
  c.addLineTo(13, 14);
  c.addLineTo(7.5, 11);
  c.addLineTo(2, 14);
  c.closePath();
  c.setFillColor(kListBlue);
  c.fillPath();
}

// The blue disc is inset by 1.5, which leaves a white rim of that width.
void directionDotSmall(GraphicsContext& c) {
  c.setFillColor(Color::white(1));
  c.fillEllipseInRect({0, 0, 9, 9});
  c.setFillColor(kListBlue);
  c.fillEllipseInRect({1.5, 1.5, 6, 6});
}

// From the bottom tip up the left side to the notch at (8, 5) and back down the right. The right
// half mirrors the left about x = 8, so a change to one side needs its counterpart at 16 - x.
void heart(GraphicsContext& c) {
  c.beginPath();
  c.moveTo(8, 14);
  c.addCurveTo(0, 8, 1, 2, 5, 2.5);
  c.addCurveTo(7, 3, 8, 5, 8, 5);
  c.addCurveTo(8, 5, 9, 3, 11, 2.5);
  c.addCurveTo(15, 2, 16, 8, 8, 14);
  c.closePath();
  c.setFillColor(Color::rgb255(220, 50, 70));
  c.fillPath();
}

// A face: `mouth` 1 smiles, 0 is straight, -1 frowns.
void smiley(GraphicsContext& c, const Color& face, double mouth) {
  c.setFillColor(face);
  c.fillEllipseInRect({1, 1, 14, 14});
  c.setFillColor(Color::white(0.15));
  c.fillEllipseInRect({5, 5, 2, 2.5});
  c.fillEllipseInRect({9, 5, 2, 2.5});
  c.setStrokeColor(Color::white(0.15));
  c.setLineWidth(1.2);
  c.setLineCap(gfx::LineCap::Round);
  c.beginPath();
  // The corners and the control point move in opposite directions. For 1 the corners are at 9.5
  // and the curve's middle at 11, a smile; for -1 they are at 11.5 and 10; for 0 all points share
  // y = 10.5.
  c.moveTo(5, 10.5 - mouth);
  c.addQuadCurveTo(8, 10.5 + 2 * mouth, 11, 10.5 - mouth);
  c.strokePath();
}

// A white house on a grey disc, drawn as one outline; the eaves overhang the walls by 2 on each
// side.
void addressIcon(GraphicsContext& c) {
  c.setFillColor(Color::white(0.45));
  c.fillEllipseInRect({0, 0, 27, 27});
  c.setFillColor(Color::white(1));
  c.beginPath();
  c.moveTo(13.5, 6);
  c.addLineTo(21, 13);
  c.addLineTo(19, 13);
  c.addLineTo(19, 20);
  c.addLineTo(8, 20);
  c.addLineTo(8, 13);
  c.addLineTo(6, 13);
  c.closePath();
  c.fillPath();
}

}  // namespace

ImageList listScreenImages() {
  ImageList images = {
      {"loader_arrow", {31, 31}, loaderArrow, nullptr},
      {"direction_arrow_small", {15, 15}, directionArrowSmall, nullptr},
      {"direction_dot_small", {9, 9}, directionDotSmall, nullptr},
      {"heart_small", {16, 16}, heart, nullptr},
      {"smiley_like_small",
       {16, 16},
       [](GraphicsContext& c) { smiley(c, Color::rgb255(250, 200, 60), 1); },
       nullptr},
      {"smiley_ok_small",
       {16, 16},
       [](GraphicsContext& c) { smiley(c, Color::rgb255(240, 220, 120), 0); },
       nullptr},
      {"smiley_bad_small",
       {16, 16},
       [](GraphicsContext& c) { smiley(c, Color::rgb255(200, 200, 200), -1); },
       nullptr},
      {"mapcat_15", {27, 27}, addressIcon, nullptr},
  };
  // Frames loader_cloud_01 to loader_cloud_10, from a tenth filled to full; none is empty. Each
  // lambda captures i by value, since it is called after the loop has moved on, and divides by
  // 10.0 because whole-number division would give 0 for the first nine.
  for (int i = 1; i <= 10; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "loader_cloud_%02d", i);
    images.push_back({name, {31, 31}, [i](GraphicsContext& c) { cloud(c, i / 10.0); }, nullptr});
  }
  return images;
}

}  // namespace packageimages
