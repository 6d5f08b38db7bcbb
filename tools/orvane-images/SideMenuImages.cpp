// The phone's side menu: its dark blurred background, the shades above and
// below the table, the promotion banner, the logo of its title bar and the
// white icons of its rows.
#include <algorithm>
#include <cmath>
#include <iterator>

#include "orvane-images/PackageImages.h"
#include "platform/gfx/Color.h"
#include "platform/gfx/GraphicsContext.h"
#include "platform/gfx/Path.h"
#include "platform/gfx/TextLayout.h"

namespace packageimages {

namespace {

using gfx::Color;
using gfx::GraphicsContext;

// Draws the side menu's pictures with plain fills and strokes, in points with y growing downward.
// The list at the end ties each resource name to a size and a drawing function, and the function
// works in the space from 0,0 to that size. The background and the two shades share one blend
// helper. The row icons first call a helper that sets the white pen, because colours, line width
// and caps stay in the graphics context until something changes them.
constexpr double kMenuWidth = 320;
constexpr double kBackgroundHeight = 568;
constexpr double kShadeHeight = 20;
constexpr double kBannerHeight = 110;
// The row icons below are drawn with fixed numbers for a 30-point square, so a new side here
// changes their listed size but does not rescale the drawings.
constexpr double kIconSide = 30;

// A vertical blend from `top` to `bottom` in one-point bands.
void verticalBlend(GraphicsContext& c, const gfx::Rect& rect, const Color& top,
                   const Color& bottom) {
  // Rounding up gives a last fraction of a point its own band, and the minimum of one keeps a flat
  // rectangle from having none. Both heights in use, 568 and 20, are whole, so the bands end
  // exactly at the rectangle's edge.
  const int bands = std::max(1, static_cast<int>(std::ceil(rect.height)));
  for (int i = 0; i < bands; ++i) {
    // Dividing by bands - 1 lets the last band reach the full bottom colour: with 20 bands, band
    // 19 gives 19 / 19 = 1. A single band would divide by zero, hence the separate case.
    const double t = bands == 1 ? 0 : static_cast<double>(i) / (bands - 1);
    c.setFillColor(Color::rgb(
        top.red + (bottom.red - top.red) * t, top.green + (bottom.green - top.green) * t,
        top.blue + (bottom.blue - top.blue) * t, top.alpha + (bottom.alpha - top.alpha) * t));
    c.fillRect({rect.x, rect.y + i, rect.width, 1});
  }
}

// A dusky blue-grey city at night, blurred: dark enough for white text.
void sideMenuBackground(GraphicsContext& c) {
  // The opaque blend goes first, since the blotches are faint and need a ground to tint.
  verticalBlend(c, {0, 0, kMenuWidth, kBackgroundHeight}, Color::rgb255(44, 56, 68),
                Color::rgb255(24, 30, 38));
  // Soft light blotches, many faint rings each.
  struct Blotch {
    double x, y, radius;
    Color color;
  };
  const Blotch blotches[] = {
      {60, 120, 110, Color::rgb255(90, 120, 150)},
      {250, 260, 130, Color::rgb255(120, 100, 90)},
      {110, 430, 120, Color::rgb255(70, 100, 110)},
  };
  for (const auto& b : blotches) {
    // These are filled discs, not outlines, so they pile up towards the middle. The rim is covered
    // once, at 3.5 percent, and the centre twelve times, which makes 1 - 0.965^12, or about 35
    // percent.
    for (int ring = 12; ring > 0; --ring) {
      const double r = b.radius * ring / 12.0;
      c.setFillColor(Color::rgb(b.color.red, b.color.green, b.color.blue, 0.035));
      c.fillEllipseInRect({b.x - r, b.y - r, 2 * r, 2 * r});
    }
  }
}

void sideMenuTopShade(GraphicsContext& c) {
  // Both ends are black and only the alpha changes, from 0.35 to 0, so the shade fades out without
  // turning grey.
  verticalBlend(c, {0, 0, kMenuWidth, kShadeHeight}, Color::white(0, 0.35), Color::white(0, 0));
}

void sideMenuBottomShade(GraphicsContext& c) {
  verticalBlend(c, {0, 0, kMenuWidth, kShadeHeight}, Color::white(0, 0), Color::white(0, 0.35));
}

// The promotion's card: warm, with faint confetti; the menu writes the
// slanted text over it. The drawer shows its left 280 points.
void sideMenuPromoBanner(GraphicsContext& c) {
  gfx::Path card;
  // The card spans 6 to 314 across and 4 to 104 down, which leaves 6 points free at the left,
  // right and bottom and 4 at the top.
  card.addRoundedRect({6, 4, kMenuWidth - 12, kBannerHeight - 10}, 8);
  c.setFillColor(Color::rgb255(214, 84, 52));
  c.beginPath();
  c.addPath(card);
  c.fillPath();
  c.setStrokeColor(Color::white(1, 0.35));
  c.setLineWidth(1);
  c.beginPath();
  c.addPath(card);
  c.strokePath();
  const gfx::Point confetti[] = {{24, 16},  {70, 90},  {118, 12}, {160, 92}, {205, 18},
                                 {246, 86}, {262, 30}, {40, 60},  {190, 60}, {98, 52}};
  // The points are centres, so each 6-point dot is shifted back by 3. The rightmost centre is 262,
  // so its dot ends at 265, inside the 280 points that show.
  for (std::size_t i = 0; i < std::size(confetti); ++i) {
    c.setFillColor(i % 2 == 0 ? Color::white(1, 0.22) : Color::rgb255(255, 200, 80, 0.35));
    c.fillEllipseInRect({confetti[i].x - 3, confetti[i].y - 3, 6, 6});
  }
}

// The title bar's logo: a pin in a ring beside the name.
void sideMenuLogo(GraphicsContext& c) {
  c.setStrokeColor(Color::white(1));
  c.setLineWidth(2);
  c.beginPath();
  c.addEllipseInRect({2, 2, 24, 24});
  c.strokePath();
  c.setFillColor(Color::white(1));
  c.beginPath();
  // With y downward, the angles from pi to 2 pi run over the top, from (8, 11) to (20, 11). The
  // line to (14, 22) and the closing edge then form the pin's point.
  c.addArc(14, 11, 6, M_PI, 2 * M_PI, false);
  c.addLineTo(14, 22);
  c.closePath();
  c.fillPath();
  // The pin's hole is painted in an opaque grey-blue, not cut out, so it does not take on the
  // colour behind the logo.
  c.setFillColor(Color::rgb255(101, 112, 120));
  c.fillEllipseInRect({11.5, 8.5, 5, 5});
  c.setFillColor(Color::white(1));
  gfx::TextStyle style;
  style.font = gfx::UIFont::boldSystem(19);
  style.maxLines = 1;
  // The box starts right of the ring and ends at 33 + 67 = 100, the listed width of the logo.
  c.drawText("orvane", gfx::Rect(33, 2, 67, 24), style);
}

void iconStroke(GraphicsContext& c) {
  c.setStrokeColor(Color::white(1));
  c.setFillColor(Color::white(1));
  c.setLineWidth(2);
  c.setLineCap(gfx::LineCap::Round);
}

void sideMenuProfileIcon(GraphicsContext& c) {
  iconStroke(c);
  c.beginPath();
  c.addEllipseInRect({10, 4, 10, 10});
  c.strokePath();
  c.beginPath();
  // The shoulders are the upper half of a circle around (15, 27). They peak at y 17, just below
  // the head, which ends at 14.
  c.addArc(15, 27, 10, M_PI, 2 * M_PI, false);
  c.strokePath();
}

void sideMenuSavedPlacesIcon(GraphicsContext& c) {
  iconStroke(c);
  c.beginPath();
  for (int i = 0; i < 10; ++i) {
    // Ten corners, 36 degrees apart, alternate between radius 12 and 5 and so make a five-pointed
    // star. Corner 0 lies straight up at (15, 4), corner 1 at about (17.9, 12).
    const double r = i % 2 == 0 ? 12 : 5;
    const double a = -M_PI / 2 + i * M_PI / 5;
    const double x = 15 + r * std::cos(a);
    const double y = 16 + r * std::sin(a);
    if (i == 0) {
      c.moveTo(x, y);
    } else {
      c.addLineTo(x, y);
    }
  }
  c.closePath();
  c.strokePath();
}

void sideMenuSearchIcon(GraphicsContext& c) {
  iconStroke(c);
  // This has to follow iconStroke, which sets the width to 2.
  c.setLineWidth(2.5);
  c.beginPath();
  c.addEllipseInRect({5, 5, 15, 15});
  c.strokePath();
  c.beginPath();
  // The lens has centre 12.5 and radius 7.5, so its rim crosses the diagonal at about 17.8 and the
  // handle starts right on it.
  c.moveTo(18, 18);
  c.addLineTo(25, 25);
  c.strokePath();
}

// A folded map of three panels.
void sideMenuMapListIcon(GraphicsContext& c) {
  iconStroke(c);
  c.beginPath();
  c.moveTo(4, 8);
  c.addLineTo(11, 5);
  c.addLineTo(19, 8);
  c.addLineTo(26, 5);
  c.addLineTo(26, 22);
  c.addLineTo(19, 25);
  c.addLineTo(11, 22);
  c.addLineTo(4, 25);
  c.closePath();
  c.strokePath();
  c.beginPath();
  c.moveTo(11, 5);
  c.addLineTo(11, 22);
  c.moveTo(19, 8);
  c.addLineTo(19, 25);
  c.strokePath();
}

// A pin over the circle of its surroundings.
void sideMenuNearbyIcon(GraphicsContext& c) {
  iconStroke(c);
  c.beginPath();
  c.addEllipseInRect({4, 20, 22, 7});
  c.strokePath();
  c.beginPath();
  // The tip at (15, 23) lands almost in the middle of the ellipse, whose centre is (15, 23.5).
  c.addArc(15, 10, 6, M_PI, 2 * M_PI, false);
  c.addLineTo(15, 23);
  c.closePath();
  c.fillPath();
}

// Three sliders.
void sideMenuSettingsIcon(GraphicsContext& c) {
  iconStroke(c);
  const double knobs[] = {10, 20, 14};
  for (int i = 0; i < 3; ++i) {
    // The tracks lie at y 8, 15 and 22. Each knob is filled after its track so that it covers the
    // line.
    const double y = 8 + i * 7;
    c.beginPath();
    c.moveTo(5, y);
    c.addLineTo(25, y);
    c.strokePath();
    c.fillEllipseInRect({knobs[i] - 3, y - 3, 6, 6});
  }
}

}  // namespace

ImageList sideMenuImages() {
  return {
      {"drawer_background_image_blur",
       {kMenuWidth, kBackgroundHeight},
       sideMenuBackground,
       nullptr},
      {"drawer_top_header", {kMenuWidth, kShadeHeight}, sideMenuTopShade, nullptr},
      {"drawer_bottom_footer", {kMenuWidth, kShadeHeight}, sideMenuBottomShade, nullptr},
      {"drawer_promo_banner", {kMenuWidth, kBannerHeight}, sideMenuPromoBanner, nullptr},
      {"drawer_orvane_logo", {100, 28}, sideMenuLogo, nullptr},
      {"drawer_user_profile_icon", {kIconSide, kIconSide}, sideMenuProfileIcon, nullptr},
      {"drawer_all_saved_places_icon", {kIconSide, kIconSide}, sideMenuSavedPlacesIcon, nullptr},
      {"drawer_search_for_map_icon", {kIconSide, kIconSide}, sideMenuSearchIcon, nullptr},
      {"drawer_map_list_icon", {kIconSide, kIconSide}, sideMenuMapListIcon, nullptr},
      {"drawer_nearby_map_icon", {kIconSide, kIconSide}, sideMenuNearbyIcon, nullptr},
      {"drawer_settings_icon", {kIconSide, kIconSide}, sideMenuSettingsIcon, nullptr},
  };
}

}  // namespace packageimages
