// The map store's lists: the map icons (offered, installed, outdated), the
// folder of a state or map type, the nearby row's pin, the side menu's update
// button border, the flags of the catalogue's countries, and the installed
// maps' hint arrows and logo.
#include <cmath>

#include "orvane-images/PackageImages.h"
#include "platform/gfx/Color.h"
#include "platform/gfx/GraphicsContext.h"
#include "platform/gfx/Path.h"

namespace packageimages {

namespace {

using gfx::Color;
using gfx::GraphicsContext;

// A folded map of three panels in the 32-point square, in `tint`.
void foldedMap(GraphicsContext& c, const Color& tint) {
  // The join style and line width set here remain in the context after the call, so the badge
  // drawings that follow inherit the round joins and set their own widths.
  c.setLineJoin(gfx::LineJoin::Round);
  c.setFillColor(tint.withAlpha(0.18));
  c.setStrokeColor(tint);
  c.setLineWidth(1.6);
  c.beginPath();
  c.moveTo(4, 8);
  c.addLineTo(12, 5);
  c.addLineTo(20, 8);
  c.addLineTo(28, 5);
  // The lower edge repeats the upper one 19 points further down, in reverse order, so that the
  // outline closes without crossing itself.
  c.addLineTo(28, 24);
  c.addLineTo(20, 27);
  c.addLineTo(12, 24);
  c.addLineTo(4, 27);
  c.closePath();
  // Fills and strokes the outline in one call; the folds come afterwards as lines only, so the
  // pale fill is not laid on twice.
  c.drawPath();
  c.beginPath();
  c.moveTo(12, 5);
  c.addLineTo(12, 24);
  c.moveTo(20, 8);
  c.addLineTo(20, 27);
  c.strokePath();
}

// The logo at the end of the drawings has the same three numbers written out in its own function,
// so a change here does not reach it.
const Color kOfferedTint = Color::rgb255(70, 110, 160);
const Color kInstalledTint = Color::rgb255(60, 150, 70);
const Color kOutdatedTint = Color::rgb255(233, 107, 76);

void mapOffered(GraphicsContext& c) {
  foldedMap(c, kOfferedTint);
}

void mapInstalled(GraphicsContext& c) {
  foldedMap(c, kInstalledTint);
  c.setFillColor(kInstalledTint);
  // The badge is a disc around (24, 24) that hides the map's lower right corner, so it must be
  // drawn after the map.
  c.fillEllipseInRect({17, 17, 14, 14});
  c.setStrokeColor(Color::white(1));
  c.setLineWidth(2);
  c.beginPath();
  c.moveTo(20.5, 24);
  c.addLineTo(23, 26.5);
  c.addLineTo(27.5, 21);
  c.strokePath();
}

void mapOutdated(GraphicsContext& c) {
  foldedMap(c, kOutdatedTint);
  c.setFillColor(kOutdatedTint);
  c.fillEllipseInRect({17, 17, 14, 14});
  c.setStrokeColor(Color::white(1));
  c.setLineWidth(1.8);
  c.beginPath();
  // The arc covers 5 radians, about 286 degrees, around the badge's centre. The gap is at the
  // upper right, where the arc ends near (26.5, 20.9) and the triangle below forms the arrow's
  // head.
  c.addArc(24, 24, 4, 0.4, 5.4, false);
  c.strokePath();
  c.setFillColor(Color::white(1));
  c.beginPath();
  c.moveTo(27.5, 18.5);
  c.addLineTo(28.5, 23);
  c.addLineTo(24.5, 21.5);
  c.closePath();
  c.fillPath();
}

void folder(GraphicsContext& c) {
  c.setLineJoin(gfx::LineJoin::Round);
  c.setFillColor(Color::rgb255(242, 196, 90));
  c.setStrokeColor(Color::rgb255(190, 140, 40));
  c.setLineWidth(1.2);
  c.beginPath();
  c.moveTo(3, 8);
  c.addLineTo(12, 8);
  // The slanted step from (12, 8) to (14, 10.5) makes the folder's tab.
  c.addLineTo(14, 10.5);
  c.addLineTo(29, 10.5);
  c.addLineTo(29, 26);
  c.addLineTo(3, 26);
  c.closePath();
  c.drawPath();
}

void nearbyPin(GraphicsContext& c) {
  c.setFillColor(Color::rgb255(30, 120, 220));
  c.beginPath();
  c.moveTo(16, 30);
  // The arc runs from 2.6 over the top to 0.54, about 242 degrees. Since pi - 2.6 is about 0.54,
  // both ends lie at the same height, near y 16.6, and the straight sides down to the tip at (16,
  // 30) mirror each other.
  c.addArc(16, 12, 9, 2.6, 0.54, false);
  c.closePath();
  c.fillPath();
  c.setFillColor(Color::white(1));
  c.fillEllipseInRect({12, 8, 8, 8});
}

void whiteBorder(GraphicsContext& c) {
  gfx::Path border;
  // The inset is half the line width, so the outer edge of the stroke meets the edge of the 96 by
  // 30 image: 0.75 + 94.5 + 0.75 = 96.
  border.addRoundedRect({0.75, 0.75, 94.5, 28.5}, 5);
  c.setStrokeColor(Color::white(1, 0.85));
  c.setLineWidth(1.5);
  c.beginPath();
  c.addPath(border);
  c.strokePath();
}

// Flags 32 by 22 points: stripes across or down.
void stripes(GraphicsContext& c, std::initializer_list<Color> colours, bool vertical) {
  // The count is a double so that stripe sizes keep their fractions: three stripes down the flag
  // are 32 / 3, about 10.67 points wide, and start at 0, 10.67 and 21.33.
  const double count = static_cast<double>(colours.size());
  double at = 0;
  for (const auto& colour : colours) {
    c.setFillColor(colour);
    if (vertical) {
      c.fillRect({at * 32 / count, 0, 32 / count, 22});
    } else {
      c.fillRect({0, at * 22 / count, 32, 22 / count});
    }
    at += 1;
  }
  // A grey hairline goes over the stripes so that a white stripe still has a visible edge. Flags
  // that do not use this helper get no frame.
  c.setStrokeColor(Color::white(0.6));
  c.setLineWidth(0.5);
  c.beginPath();
  c.addRect({0.25, 0.25, 31.5, 21.5});
  c.strokePath();
}

const Color kFlagRed = Color::rgb255(200, 16, 46);

void flagAt(GraphicsContext& c) {
  stripes(c, {kFlagRed, Color::white(1), kFlagRed}, false);
}
void flagDe(GraphicsContext& c) {
  stripes(c, {Color::black(), Color::rgb255(221, 0, 0), Color::rgb255(255, 206, 0)}, false);
}
void flagFr(GraphicsContext& c) {
  stripes(c, {Color::rgb255(0, 85, 164), Color::white(1), Color::rgb255(239, 65, 53)}, true);
}
void flagJp(GraphicsContext& c) {
  // A single colour makes one stripe over the whole flag, which gives the white ground and its
  // frame. The disc is then centred at (16, 11).
  stripes(c, {Color::white(1)}, false);
  c.setFillColor(Color::rgb255(188, 0, 45));
  c.fillEllipseInRect({10, 5, 12, 12});
}
void flagPt(GraphicsContext& c) {
  c.setFillColor(Color::rgb255(0, 102, 0));
  c.fillRect({0, 0, 13, 22});
  c.setFillColor(Color::rgb255(255, 0, 0));
  c.fillRect({13, 0, 19, 22});
  c.setFillColor(Color::rgb255(255, 204, 0));
  // The disc's centre is (13, 11), on the seam of the two fields, so both have to be filled before
  // it.
  c.fillEllipseInRect({8.5, 6.5, 9, 9});
}
void flagLi(GraphicsContext& c) {
  stripes(c, {Color::rgb255(0, 43, 127), Color::rgb255(206, 17, 38)}, false);
  // The gold crown at the hoist of the blue stripe.
  c.setFillColor(Color::rgb255(255, 209, 0));
  c.beginPath();
  // The crown stays between y 3 and 8.5, within the upper stripe, which is 11 points high.
  c.moveTo(5, 8.5);
  c.addLineTo(5, 4);
  c.addLineTo(7, 6);
  c.addLineTo(8.5, 3);
  c.addLineTo(10, 6);
  c.addLineTo(12, 4);
  c.addLineTo(12, 8.5);
  c.closePath();
  c.fillPath();
}
void flagMc(GraphicsContext& c) {
  stripes(c, {kFlagRed, Color::white(1)}, false);
}
void flagUs(GraphicsContext& c) {
  // Seven stripes, an odd number, begin and end with red. Each is 22 / 7, about 3.14 points high.
  for (int i = 0; i < 7; ++i) {
    c.setFillColor(i % 2 == 0 ? Color::rgb255(178, 34, 52) : Color::white(1));
    c.fillRect({0, i * 22.0 / 7, 32, 22.0 / 7});
  }
  c.setFillColor(Color::rgb255(60, 59, 110));
  // Four sevenths of the height puts the lower edge of the blue field exactly on a stripe
  // boundary.
  c.fillRect({0, 0, 14, 22.0 * 4 / 7});
}

// The installed maps' hint: an arrow up to the add button, and a pair of
// arrows (pull the list down for the hint); the logo of the list's toolbar.
const Color kHintTint = Color::rgb255(90, 110, 130);

// Strokes two barbs from the tip (x, y), each 6 units back along the direction (dx, dy) and 5 to
// one side. For the tip (13, 35) and direction (0, 1) they end at (18, 29) and (8, 29). The
// direction is not normalised, so a longer vector gives a larger head. Colour, width and caps are
// the caller's.
void hintArrowHead(GraphicsContext& c, double x, double y, double dx, double dy) {
  c.beginPath();
  c.moveTo(x, y);
  c.addLineTo(x - 6 * dx + 5 * dy, y - 6 * dy - 5 * dx);
  c.moveTo(x, y);
  c.addLineTo(x - 6 * dx - 5 * dy, y - 6 * dy + 5 * dx);
  c.strokePath();
}

void hintArrow(GraphicsContext& c) {
  c.setStrokeColor(kHintTint);
  c.setLineWidth(2.4);
  c.setLineCap(gfx::LineCap::Round);
  c.beginPath();
  c.moveTo(6, 36);
  c.addCurveTo(18, 34, 30, 24, 32, 6);
  c.strokePath();
  // The curve arrives from its last control point (30, 24) at (32, 6), a slope of 2 to -18, so the
  // direction (0.1, -1) turns the head to match it.
  hintArrowHead(c, 32, 5, 0.1, -1);
}

void hintDoubleArrows(GraphicsContext& c) {
  c.setStrokeColor(kHintTint);
  c.setLineWidth(2.4);
  c.setLineCap(gfx::LineCap::Round);
  // The shafts lie evenly about the middle of the 40-point image, and heads 5 points wide to each
  // side leave 4 points between them.
  for (const double x : {13.0, 27.0}) {
    c.beginPath();
    c.moveTo(x, 6);
    c.addLineTo(x, 34);
    c.strokePath();
    hintArrowHead(c, x, 35, 0, 1);
  }
}

void orvaneLogo(GraphicsContext& c) {
  const Color tint = Color::rgb255(70, 110, 160);
  c.setStrokeColor(tint);
  c.setLineWidth(2.2);
  c.beginPath();
  c.addEllipseInRect({2, 2, 26, 26});
  c.strokePath();
  c.setFillColor(tint);
  c.beginPath();
  c.addArc(15, 12, 6.5, M_PI, 2 * M_PI, false);
  c.addLineTo(15, 24);
  c.closePath();
  c.fillPath();
  c.setFillColor(Color::white(1));
  c.fillEllipseInRect({12.3, 9.3, 5.4, 5.4});
}

}  // namespace

// The drawings use fixed coordinates, so a size changed here needs its function changed too. The
// stripe helper, for one, has 32 by 22 written into it.
ImageList storeImages() {
  return {
      {"MapListIconVector", {32, 32}, mapOffered, nullptr},
      {"MapListIconDownloadedVector", {32, 32}, mapInstalled, nullptr},
      {"MapListIconRefresh", {32, 32}, mapOutdated, nullptr},
      {"MapsDirectory", {32, 32}, folder, nullptr},
      {"nearby_guides_pin", {32, 32}, nearbyPin, nullptr},
      {"stretchable_button_border_white", {96, 30}, whiteBorder, nullptr},
      {"at", {32, 22}, flagAt, nullptr},
      {"de", {32, 22}, flagDe, nullptr},
      {"fr", {32, 22}, flagFr, nullptr},
      {"jp", {32, 22}, flagJp, nullptr},
      {"li", {32, 22}, flagLi, nullptr},
      {"mc", {32, 22}, flagMc, nullptr},
      {"pt", {32, 22}, flagPt, nullptr},
      {"us", {32, 22}, flagUs, nullptr},
      {"HintArrowIcon", {40, 40}, hintArrow, nullptr},
      {"HintDoubleArrowsIcon", {40, 40}, hintDoubleArrows, nullptr},
      {"orvane_logo", {30, 30}, orvaneLogo, nullptr},
  };
}

}  // namespace packageimages
