// The settings overview: the rows' icons (rating star, help buoy, piggy bank,
// copyright sign) on rounded tiles like the other rows' icons, the banner of
// the maker's city guides and the white logo of the phone's title bar.
#include <cmath>

#include "orvane-images/PackageImages.h"
#include "platform/gfx/Color.h"
#include "platform/gfx/GraphicsContext.h"
#include "platform/gfx/Path.h"

namespace packageimages {

namespace {

using gfx::Color;
using gfx::GraphicsContext;

void settingsTile(GraphicsContext& c, const Color& color) {
  gfx::Path tile;
  tile.addRoundedRect({1, 1, 27, 27}, 6);
  c.setFillColor(color);
  c.beginPath();
  c.addPath(tile);
  c.fillPath();
}

// A five-pointed star around (cx, cy).
void settingsStar(GraphicsContext& c, double cx, double cy, double outer, double inner) {
  c.beginPath();
  for (int i = 0; i < 10; ++i) {
    const double r = i % 2 == 0 ? outer : inner;
    const double a = -M_PI / 2 + i * M_PI / 5;
    if (i == 0) {
      c.moveTo(cx + r * std::cos(a), cy + r * std::sin(a));
    } else {
      c.addLineTo(cx + r * std::cos(a), cy + r * std::sin(a));
    }
  }
  c.closePath();
  c.fillPath();
}

void settingsRatingIcon(GraphicsContext& c) {
  settingsTile(c, Color::rgb255(255, 149, 0));
  c.setFillColor(Color::white(1));
  settingsStar(c, 14.5, 15.2, 10, 4.2);
}

void settingsHelpIcon(GraphicsContext& c) {
  settingsTile(c, Color::rgb255(0, 122, 255));
  // A life buoy: a white ring with four blue bands.
  c.setStrokeColor(Color::white(1));
  c.setLineWidth(4.5);
  c.beginPath();
  c.addEllipseInRect({7.5, 7.5, 14, 14});
  c.strokePath();
  c.setStrokeColor(Color::rgb255(0, 122, 255));
  c.setLineWidth(2);
  for (int i = 0; i < 4; ++i) {
    const double a = M_PI / 4 + i * M_PI / 2;
    c.beginPath();
    c.moveTo(14.5 + 4.2 * std::cos(a), 14.5 + 4.2 * std::sin(a));
    c.addLineTo(14.5 + 9.5 * std::cos(a), 14.5 + 9.5 * std::sin(a));
    c.strokePath();
  }
}

void settingsPiggyIcon(GraphicsContext& c) {
  settingsTile(c, Color::rgb255(255, 45, 85));
  c.setFillColor(Color::white(1));
  // Body, snout, ear and legs.
  c.fillEllipseInRect({5, 9, 18, 13});
  c.fillEllipseInRect({20.5, 13, 4.5, 5});
  c.beginPath();
  c.moveTo(9, 11);
  c.addLineTo(10.5, 6.5);
  c.addLineTo(13.5, 10);
  c.closePath();
  c.fillPath();
  c.fillRect({8, 20, 2.6, 4});
  c.fillRect({17, 20, 2.6, 4});
  // The coin slot and the eye.
  c.setFillColor(Color::rgb255(255, 45, 85));
  c.fillRect({11.5, 10.5, 6, 1.4});
  c.fillEllipseInRect({18.2, 12.5, 1.6, 1.6});
}

void settingsCopyrightIcon(GraphicsContext& c) {
  settingsTile(c, Color::rgb255(88, 86, 214));
  c.setStrokeColor(Color::white(1));
  c.setLineWidth(2);
  c.beginPath();
  c.addEllipseInRect({5, 5, 19, 19});
  c.strokePath();
  c.setLineCap(gfx::LineCap::Round);
  c.beginPath();
  c.addArc(14.5, 14.5, 4.6, M_PI / 4, 2 * M_PI - M_PI / 4, false);
  c.strokePath();
}

// The banner of the maker's guides: a light panel with a row of guide books
// at the right; the overview writes its two lines over the left part.
void settingsGuidesBanner(GraphicsContext& c) {
  gfx::Path panel;
  panel.addRoundedRect({4, 6, 292, 113}, 10);
  c.setFillColor(Color::rgb255(226, 236, 252));
  c.beginPath();
  c.addPath(panel);
  c.fillPath();
  c.setStrokeColor(Color::rgb255(170, 194, 235));
  c.setLineWidth(1);
  c.beginPath();
  c.addPath(panel);
  c.strokePath();
  const Color spines[] = {Color::rgb255(40, 97, 201), Color::rgb255(255, 149, 0),
                          Color::rgb255(76, 175, 80), Color::rgb255(229, 57, 53)};
  for (int i = 0; i < 4; ++i) {
    const double x = 208 + i * 22;
    const double top = 40 + (i % 2) * 8;
    gfx::Path book;
    book.addRoundedRect({x, top, 18, 104 - top}, 2.5);
    c.setFillColor(spines[i]);
    c.beginPath();
    c.addPath(book);
    c.fillPath();
    c.setFillColor(Color::white(1, 0.85));
    c.fillRect({x + 3, top + 8, 12, 2});
    c.fillRect({x + 3, top + 13, 12, 2});
  }
  // A map pin over the last books.
  c.setFillColor(Color::rgb255(40, 97, 201));
  c.beginPath();
  c.addArc(270, 22, 9, M_PI, 2 * M_PI, false);
  c.addLineTo(270, 38);
  c.closePath();
  c.fillPath();
  c.setFillColor(Color::white(1));
  c.fillEllipseInRect({266.5, 18.5, 7, 7});
}

// The phone's title bar logo: a white map pin in a ring.
void settingsLogoWhite(GraphicsContext& c) {
  c.setStrokeColor(Color::white(1));
  c.setLineWidth(2.2);
  c.beginPath();
  c.addEllipseInRect({2, 2, 26, 26});
  c.strokePath();
  c.setFillColor(Color::white(1));
  c.beginPath();
  c.addArc(15, 12, 6.5, M_PI, 2 * M_PI, false);
  c.addLineTo(15, 24);
  c.closePath();
  c.fillPath();
  c.setFillColor(Color::rgb255(101, 112, 120));
  c.fillEllipseInRect({12.3, 9.3, 5.4, 5.4});
}

}  // namespace

ImageList settingsImages() {
  return {
      {"HelpRatingsIcon", {29, 29}, settingsRatingIcon, nullptr},
      {"SettingsHelpIcon", {29, 29}, settingsHelpIcon, nullptr},
      {"PiggyBank", {29, 29}, settingsPiggyIcon, nullptr},
      {"SettingsCopyrightIcon", {29, 29}, settingsCopyrightIcon, nullptr},
      {"orvaneguides_ad", {300, 125}, settingsGuidesBanner, nullptr},
      {"orvane_logo_white", {30, 30}, settingsLogoWhite, nullptr},
  };
}

}  // namespace packageimages
