// The artwork of the map screen: the location button (phone: an arrow on a
// rounded grey or blue tile; tablet: the arrow alone), the toolbar buttons
// (bookmarks, browse, user, settings, public transport, notifications off and
// on), the show-on-map button of the result list and the floating
// top-places star, the guide edition's banner; the phone's side-menu
// button and the white badge of its notification count; the tablet's log-in
// hint.
#include <array>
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

// The toolbar buttons sit on the red bars of the phone's navigation bar and
// the tablet's toolbar; the show-on-map button on the phone's light toolbar.
const Color kInk = Color::white(1);
const Color kDimInk = Color::white(1, 0.7);
const Color kLightBlue = Color::rgb255(170, 215, 255);
const Color kToolbarInk = Color::rgb255(0, 122, 255);
const Color kMapScreenBlue = Color::rgb255(24, 118, 230);

// The location arrow (a paper plane pointing north-east) in a box of `side`
// points at (x, y).
void arrow(GraphicsContext& c, double x, double y, double side, const Color& fill) {
  const double s = side / 22;
  c.saveGState();
  c.translateCTM(x, y);
  c.scaleCTM(s, s);
  c.setLineJoin(gfx::LineJoin::Round);
  c.beginPath();
  c.moveTo(19, 3);
  c.addLineTo(11.5, 19.5);
  c.addLineTo(10, 12);
  c.addLineTo(2.5, 10.5);
  c.closePath();
  c.setFillColor(fill);
  c.fillPath();
  c.restoreGState();
}

// The heading cone above the arrow of the fixed-direction look.
void headingArrow(GraphicsContext& c, double x, double y, double side, const Color& fill) {
  arrow(c, x + side * 0.1, y + side * 0.18, side * 0.8, fill);
  const double cx = x + side / 2;
  c.setFillColor(fill.withAlpha(0.6));
  c.beginPath();
  c.moveTo(cx, y + side * 0.02);
  c.addLineTo(cx + side * 0.16, y + side * 0.2);
  c.addLineTo(cx - side * 0.16, y + side * 0.2);
  c.closePath();
  c.fillPath();
}

void tile(GraphicsContext& c, const Color& top, const Color& bottom) {
  gfx::Path shape;
  shape.addRoundedRect({1, 1, 32, 32}, 7);
  c.setFillColor(bottom);
  c.beginPath();
  c.addPath(shape);
  c.fillPath();
  gfx::Path upper;
  upper.addRoundedRect({1, 1, 32, 18}, 7);
  c.setFillColor(top);
  c.beginPath();
  c.addPath(upper);
  c.fillPath();
  c.setStrokeColor(Color::white(0, 0.25));
  c.setLineWidth(1);
  c.beginPath();
  c.addPath(shape);
  c.strokePath();
}

void stroke(GraphicsContext& c, const Color& ink, double width = 2) {
  c.setStrokeColor(ink);
  c.setLineWidth(width);
  c.setLineCap(gfx::LineCap::Round);
  c.setLineJoin(gfx::LineJoin::Round);
  c.strokePath();
}

void bookmark(GraphicsContext& c) {
  c.beginPath();
  c.moveTo(7, 3);
  c.addLineTo(19, 3);
  c.addLineTo(19, 22);
  c.addLineTo(13, 17);
  c.addLineTo(7, 22);
  c.closePath();
  stroke(c, kInk);
}

void browse(GraphicsContext& c) {
  for (int row = 0; row < 3; ++row) {
    const double y = 6 + row * 7;
    c.setFillColor(kInk);
    c.fillEllipseInRect({3, y - 1.5, 3, 3});
    c.beginPath();
    c.moveTo(9, y);
    c.addLineTo(23, y);
    stroke(c, kInk);
  }
}

// The floating top-places button's star, dark on the light round tile.
void topPlaces(GraphicsContext& c) {
  const double cx = 15, cy = 15.5, outer = 11, inner = 4.6;
  c.beginPath();
  for (int i = 0; i < 10; ++i) {
    const double r = i % 2 == 0 ? outer : inner;
    const double a = -std::numbers::pi / 2 + i * std::numbers::pi / 5;
    const double x = cx + r * std::cos(a), y = cy + r * std::sin(a);
    if (i == 0) {
      c.moveTo(x, y);
    } else {
      c.addLineTo(x, y);
    }
  }
  c.closePath();
  c.setFillColor(Color::rgb255(247, 70, 61));
  c.fillPath();
}

// The guide edition's banner under the search suggestions: a pale map of
// streets and a park on which the blue "More Guides" text stands.
void guideBanner(GraphicsContext& c) {
  c.setFillColor(Color::rgb255(238, 243, 248));
  c.fillRect({0, 0, 320, 120});
  c.setFillColor(Color::rgb255(214, 234, 208));
  c.fillEllipseInRect({230, 20, 110, 80});
  const Color street = Color::white(1);
  for (const auto& [x0, y0, x1, y1] :
       {std::array<double, 4>{0, 95, 320, 75}, std::array<double, 4>{20, 0, 60, 120},
        std::array<double, 4>{0, 15, 320, 35}, std::array<double, 4>{250, 0, 215, 120}}) {
    c.beginPath();
    c.moveTo(x0, y0);
    c.addLineTo(x1, y1);
    stroke(c, street, 6);
  }
}

void user(GraphicsContext& c) {
  c.beginPath();
  c.addEllipseInRect({8.5, 3, 9, 9});
  stroke(c, kInk);
  c.beginPath();
  c.moveTo(4, 23);
  c.addCurveTo(4, 14, 22, 14, 22, 23);
  c.closePath();
  stroke(c, kInk);
}

void settings(GraphicsContext& c) {
  const double cx = 13, cy = 13;
  for (int i = 0; i < 8; ++i) {
    const double a = i * std::numbers::pi / 4;
    c.beginPath();
    c.moveTo(cx + 7 * std::cos(a), cy + 7 * std::sin(a));
    c.addLineTo(cx + 10.5 * std::cos(a), cy + 10.5 * std::sin(a));
    stroke(c, kInk, 3);
  }
  c.beginPath();
  c.addEllipseInRect({cx - 7, cy - 7, 14, 14});
  stroke(c, kInk);
  c.beginPath();
  c.addEllipseInRect({cx - 2.5, cy - 2.5, 5, 5});
  stroke(c, kInk, 1.5);
}

void transport(GraphicsContext& c) {
  gfx::Path body;
  body.addRoundedRect({6, 3, 14, 16}, 3);
  c.beginPath();
  c.addPath(body);
  stroke(c, kInk);
  c.beginPath();
  c.moveTo(6, 11);
  c.addLineTo(20, 11);
  stroke(c, kInk, 1.5);
  c.setFillColor(kInk);
  c.fillEllipseInRect({8, 14, 2.5, 2.5});
  c.fillEllipseInRect({15.5, 14, 2.5, 2.5});
  c.beginPath();
  c.moveTo(9, 19);
  c.addLineTo(6, 24);
  c.moveTo(17, 19);
  c.addLineTo(20, 24);
  stroke(c, kInk, 1.5);
}

void bubble(GraphicsContext& c, bool on) {
  gfx::Path shape;
  shape.addRoundedRect({3, 4, 20, 14}, 5);
  c.beginPath();
  c.addPath(shape);
  c.moveTo(9, 18);
  c.addLineTo(8, 23);
  c.addLineTo(14, 18);
  stroke(c, on ? kInk : kDimInk);
  c.setFillColor(on ? kInk : kDimInk);
  c.fillRect({12, 7, 2, 2});
  c.fillRect({12, 10, 2, 5});
  if (on) {
    c.setFillColor(Color::rgb255(255, 214, 10));
    c.fillEllipseInRect({19, 0.5, 10, 10});
  }
}

void showOnMap(GraphicsContext& c) {
  // A folded map with a pin.
  c.beginPath();
  c.moveTo(3, 8);
  c.addLineTo(10, 5);
  c.addLineTo(17, 8);
  c.addLineTo(24, 5);
  c.addLineTo(24, 21);
  c.addLineTo(17, 24);
  c.addLineTo(10, 21);
  c.addLineTo(3, 24);
  c.closePath();
  stroke(c, kToolbarInk, 1.5);
  c.setFillColor(Color::rgb255(230, 40, 40));
  c.fillEllipseInRect({10, 7, 7, 7});
  c.beginPath();
  c.moveTo(13.5, 14);
  c.addLineTo(13.5, 19);
  stroke(c, Color::rgb255(120, 20, 20), 1.5);
}

void burger(GraphicsContext& c) {
  for (int i = 0; i < 3; ++i) {
    c.beginPath();
    c.moveTo(5, 9 + 6 * i);
    c.addLineTo(25, 9 + 6 * i);
    stroke(c, Color::white(1), 2.5);
  }
}

void badge(GraphicsContext& c) {
  gfx::Path pill;
  pill.addRoundedRect({0.5, 0.5, 19, 19}, 9.5);
  c.setFillColor(Color::white(1));
  c.beginPath();
  c.addPath(pill);
  c.fillPath();
}

// The tablet's log-in hint beside the profile button: a yellow dot with a
// white ring and a dark exclamation mark, over the toolbar's red.
void loginHint(GraphicsContext& c) {
  gfx::Path ring;
  ring.addRoundedRect({0.5, 0.5, 15, 15}, 7.5);
  c.setFillColor(Color::white(1));
  c.beginPath();
  c.addPath(ring);
  c.fillPath();
  gfx::Path dot;
  dot.addRoundedRect({2, 2, 12, 12}, 6);
  c.setFillColor(Color::rgb255(255, 204, 0));
  c.beginPath();
  c.addPath(dot);
  c.fillPath();
  c.setFillColor(Color::rgb255(60, 40, 0));
  c.fillRect({7, 4, 2, 5});
  c.fillRect({7, 10, 2, 2});
}

}  // namespace

ImageList mapScreenImages() {
  return {
      {"Locator_BG_grey",
       {34, 34},
       [](GraphicsContext& c) { tile(c, Color::white(0.97), Color::white(0.86)); },
       nullptr},
      {"Locator_BG_blue",
       {34, 34},
       [](GraphicsContext& c) { tile(c, Color::rgb255(92, 164, 250), kMapScreenBlue); },
       nullptr},
      {"Locator_inactive",
       {34, 34},
       [](GraphicsContext& c) { arrow(c, 6, 6, 22, Color::white(0.35)); },
       nullptr},
      {"Locator_active",
       {34, 34},
       [](GraphicsContext& c) { arrow(c, 6, 6, 22, Color::white(1)); },
       nullptr},
      {"Locator_active_compass",
       {34, 34},
       [](GraphicsContext& c) { headingArrow(c, 6, 5, 24, Color::white(1)); },
       nullptr},
      {"LocationButtonIcon-iPad",
       {26, 26},
       [](GraphicsContext& c) { arrow(c, 2, 2, 22, kDimInk); },
       nullptr},
      {"LocationButtonIconBlue-iPad",
       {26, 26},
       [](GraphicsContext& c) { arrow(c, 2, 2, 22, kLightBlue); },
       nullptr},
      {"LocationButtonHeadingIcon-iPad",
       {26, 26},
       [](GraphicsContext& c) { headingArrow(c, 1, 1, 24, kLightBlue); },
       nullptr},
      {"ToolbarBookmark", {26, 26}, bookmark, nullptr},
      {"ToolbarBrowse", {26, 26}, browse, nullptr},
      {"ToolbarMe", {26, 26}, user, nullptr},
      {"ToolBarSettings", {26, 26}, settings, nullptr},
      {"ToolBarPubTransIcon", {26, 26}, transport, nullptr},
      {"info_bubble_off", {30, 26}, [](GraphicsContext& c) { bubble(c, false); }, nullptr},
      {"info_bubble_on", {30, 26}, [](GraphicsContext& c) { bubble(c, true); }, nullptr},
      {"showonmap", {27, 27}, showOnMap, nullptr},
      {"top_places_icon", {30, 30}, topPlaces, nullptr},
      {"GuideBanner", {320, 120}, guideBanner, nullptr},
      {"drawer_burger_icon", {30, 30}, burger, nullptr},
      {"Notification_badge_white", {20, 20}, badge, nullptr},
      {"MeInfoIconOverlay_iPad", {16, 16}, loginHint, nullptr},
  };
}

}  // namespace packageimages
