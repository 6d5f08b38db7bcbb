// The artwork of the guide's lists: the place and hotel rows (separator,
// note icon, distance panel, hotel stars, photo placeholder, review flags,
// show-on-map button) and the sort and filter bar (column background, the
// frame of the selected column, the all-friends avatar, the section tabs and
// the shadow left of a tab).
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

// Sets the fill colour on the context and leaves it set, so a caller that goes on in another
// colour must set its own first. A radius of half the side turns a square into a disc, as in
// allFriends.
void fillRounded(GraphicsContext& c, const gfx::Rect& r, double radius, const Color& color) {
  gfx::Path p;
  p.addRoundedRect(r, radius);
  c.setFillColor(color);
  c.beginPath();
  c.addPath(p);
  c.fillPath();
}

void horizontalLine(GraphicsContext& c) {
  c.setFillColor(Color::white(0.82));
  c.fillRect({0, 0, 320, 1});
}

void noteIcon(GraphicsContext& c) {
  fillRounded(c, {1.5, 1.5, 13, 13}, 1.5, Color::rgb255(250, 214, 90));
  c.setStrokeColor(Color::rgb255(170, 130, 30));
  c.setLineWidth(1);
  for (double y : {5.5, 8.5, 11.5}) {
    c.beginPath();
    c.moveTo(4, y);
    c.addLineTo(12, y);
    c.strokePath();
  }
}

void distanceCell(GraphicsContext& c) {
  fillRounded(c, {0, 0, 36, 20}, 4, Color::white(0.93));
}

// Ten corners 36 degrees apart, the even ones on the outer radius and the odd ones on the inner.
// Corner 0 is at -90 degrees, which is up because y grows downwards: (7.5, 0.8). The centre is at
// 8, not 7.5, because the lower tips reach only 5.8 below it, to about 13.8, which nearly evens
// the margins.
void star(GraphicsContext& c) {
  c.beginPath();
  for (int i = 0; i < 10; ++i) {
    const double r = i % 2 == 0 ? 7.2 : 3.0;
    const double a = -std::numbers::pi / 2 + i * std::numbers::pi / 5;
    const double x = 7.5 + r * std::cos(a);
    const double y = 8 + r * std::sin(a);
    if (i == 0) {
      c.moveTo(x, y);
    } else {
      c.addLineTo(x, y);
    }
  }
  c.closePath();
  c.setFillColor(Color::rgb255(245, 178, 20));
  c.fillPath();
}

void photoPlaceholder(GraphicsContext& c) {
  fillRounded(c, {0, 0, 77, 77}, 6, Color::white(0.9));
  // A house on a hill: what a hotel photo will show.
  c.setFillColor(Color::white(0.75));
  c.beginPath();
  c.moveTo(20, 50);
  c.addLineTo(38.5, 30);
  c.addLineTo(57, 50);
  c.closePath();
  c.fillPath();
  // The walls take the roof's fill colour, still set, and start at its base line, y = 50; the roof
  // overhangs them by 5 on each side.
  c.fillRect({25, 50, 27, 14});
}

// A banner with a notch cut into its left edge, the notch's point at half the height (15.5 of 31).
// It fills the whole image otherwise.
void flag(GraphicsContext& c, const Color& color) {
  c.beginPath();
  c.moveTo(0, 0);
  c.addLineTo(158, 0);
  c.addLineTo(158, 31);
  c.addLineTo(0, 31);
  c.addLineTo(10, 15.5);
  c.closePath();
  c.setFillColor(color);
  c.fillPath();
}

void toMapIcon(GraphicsContext& c) {
  fillRounded(c, {0.5, 0.5, 48, 30}, 5, Color::rgb255(40, 120, 210));
  // A pin.
  c.setFillColor(Color::white(1));
  // Head and point are filled separately in one colour, so their overlap does not show. The
  // triangle's upper corners are about 5.8 from the head's centre, just inside its radius of 6, so
  // no corner sticks out.
  c.beginPath();
  c.addArc(24.5, 12, 6, 0, 2 * std::numbers::pi, false);
  c.fillPath();
  c.beginPath();
  c.moveTo(19.5, 15);
  c.addLineTo(24.5, 26);
  c.addLineTo(29.5, 15);
  c.closePath();
  c.fillPath();
  // The hole is painted, not cut out: it must come after the head and repeat the tile's blue.
  c.setFillColor(Color::rgb255(40, 120, 210));
  c.beginPath();
  c.addArc(24.5, 12, 2.5, 0, 2 * std::numbers::pi, false);
  c.fillPath();
}

void columnBackground(GraphicsContext& c) {
  c.setFillColor(Color::white(0.95));
  c.fillRect({0, 0, 52, 66});
  c.setFillColor(Color::white(0.88));
  // The dividing line on the right edge, 8 points short of the top and the bottom.
  c.fillRect({51, 8, 1, 50});
}

void columnFrame(GraphicsContext& c) {
  gfx::Path p;
  // The stroke of 2 is centred on this path, so it covers 1 to 3 points from the edge and is not
  // cut off by the image.
  p.addRoundedRect({2, 2, 48, 62}, 6);
  c.setStrokeColor(Color::rgb(0, 0.3, 0.5, 0.8));
  c.setLineWidth(2);
  c.beginPath();
  c.addPath(p);
  c.strokePath();
}

// (x, y) is the middle of the head. The shoulders are the upper half of a circle, as the angles
// from pi to 2 pi pass through the top when y grows downwards. Their top is 0.25 of the size below
// (x, y) and the head reaches 0.28, so the two just touch at any size.
void person(GraphicsContext& c, double x, double y, double size, const Color& color) {
  c.setFillColor(color);
  c.beginPath();
  c.addArc(x, y, size * 0.28, 0, 2 * std::numbers::pi, false);
  c.fillPath();
  c.beginPath();
  c.addArc(x, y + size * 0.75, size * 0.5, std::numbers::pi, 2 * std::numbers::pi, false);
  c.fillPath();
}

// The middle person is larger and drawn last, so that it stands in front of the other two, whose
// shoulders meet at x = 15.
void allFriends(GraphicsContext& c) {
  fillRounded(c, {0, 0, 30, 30}, 15, Color::rgb255(90, 150, 200));
  person(c, 10, 10, 10, Color::white(0.85));
  person(c, 20, 10, 10, Color::white(0.85));
  person(c, 15, 13, 12, Color::white(1));
}

void tab(GraphicsContext& c, const Color& color, bool border) {
  c.setFillColor(color);
  c.fillRect({0, 0, 20, 66});
  if (border) {
    c.setFillColor(Color::white(0.7));
    c.fillRect({19, 0, 1, 66});
  }
}

// Five strips of black, one point wide, darkening to the right from 0.04 to 0.2 opacity. The cast
// is needed because a braced list does not accept an int variable as a double.
void shadow(GraphicsContext& c) {
  for (int i = 0; i < 5; ++i) {
    c.setFillColor(Color::white(0, 0.04 * (i + 1)));
    c.fillRect({static_cast<double>(i), 0, 1, 66});
  }
}

}  // namespace

// The drawing functions are not told the size listed here; their coordinates are fixed for it, so
// change both together. The flags and tabs go through lambdas because their functions take a
// colour as well as the context.
ImageList guideImages() {
  return {
      {"horizontalLine", {320, 1}, horizontalLine, nullptr},
      {"noteInMapObjectCellIcon", {16, 16}, noteIcon, nullptr},
      {"distanceCell", {36, 20}, distanceCell, nullptr},
      {"HotelRatingStarFull", {15, 15}, star, nullptr},
      {"PlaceHolderAlphaCorners", {77, 77}, photoPlaceholder, nullptr},
      {"FlagGreen",
       {158, 31},
       [](GraphicsContext& c) { flag(c, Color::rgb255(46, 150, 70)); },
       nullptr},
      {"FlagGrey", {158, 31}, [](GraphicsContext& c) { flag(c, Color::white(0.55)); }, nullptr},
      {"ToMapIcon", {49, 31}, toMapIcon, nullptr},
      {"cellbkg", {52, 66}, columnBackground, nullptr},
      {"cell_frame", {52, 66}, columnFrame, nullptr},
      {"avatar_all", {30, 30}, allFriends, nullptr},
      {"active_tab", {20, 66}, [](GraphicsContext& c) { tab(c, Color::white(1), false); }, nullptr},
      {"inactive_tab_with_border",
       {20, 66},
       [](GraphicsContext& c) { tab(c, Color::white(0.9), true); },
       nullptr},
      {"shadow_and_border", {5, 66}, shadow, nullptr},
  };
}

}  // namespace packageimages
