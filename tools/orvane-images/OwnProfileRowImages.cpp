// The own profile's rows: the gear of "Settings & More", the magnifier of
// "Add Friends" and the envelope with a plus of the (hidden) invitation row,
// each on a rounded tile like the other table rows' icons.
#include <cmath>

#include "orvane-images/PackageImages.h"
#include "platform/gfx/Color.h"
#include "platform/gfx/GraphicsContext.h"
#include "platform/gfx/Path.h"

namespace packageimages {

namespace {

using gfx::Color;
using gfx::GraphicsContext;

void ownRowTile(GraphicsContext& c, const Color& color) {
  gfx::Path tile;
  tile.addRoundedRect({1, 1, 27, 27}, 6);
  c.setFillColor(color);
  c.beginPath();
  c.addPath(tile);
  c.fillPath();
}

void ownSettingsIcon(GraphicsContext& c) {
  ownRowTile(c, Color::rgb255(142, 142, 147));
  // Eight teeth around a ring.
  c.setFillColor(Color::white(1));
  const double cx = 14.5, cy = 14.5;
  c.beginPath();
  for (int i = 0; i < 8; ++i) {
    const double a = i * M_PI / 4;
    const double s = std::sin(a), k = std::cos(a);
    // A tooth: a small quad pointing outwards.
    c.moveTo(cx + k * 6 - s * 1.8, cy + s * 6 + k * 1.8);
    c.addLineTo(cx + k * 10 - s * 1.5, cy + s * 10 + k * 1.5);
    c.addLineTo(cx + k * 10 + s * 1.5, cy + s * 10 - k * 1.5);
    c.addLineTo(cx + k * 6 + s * 1.8, cy + s * 6 - k * 1.8);
    c.closePath();
  }
  c.fillPath();
  c.fillEllipseInRect({cx - 7.5, cy - 7.5, 15, 15});
  c.setFillColor(Color::rgb255(142, 142, 147));
  c.fillEllipseInRect({cx - 3, cy - 3, 6, 6});
}

void ownSearchIcon(GraphicsContext& c) {
  ownRowTile(c, Color::rgb255(0, 122, 255));
  c.setStrokeColor(Color::white(1));
  c.setLineWidth(2.4);
  c.beginPath();
  c.addEllipseInRect({6.5, 6.5, 11, 11});
  c.strokePath();
  c.setLineCap(gfx::LineCap::Round);
  c.setLineWidth(3);
  c.beginPath();
  c.moveTo(16.5, 16.5);
  c.addLineTo(22, 22);
  c.strokePath();
}

void ownInviteIcon(GraphicsContext& c) {
  ownRowTile(c, Color::rgb255(76, 217, 100));
  c.setFillColor(Color::white(1));
  c.fillRect({6, 9, 17, 12});
  c.setStrokeColor(Color::rgb255(76, 217, 100));
  c.setLineWidth(1.4);
  c.beginPath();
  c.moveTo(6, 9);
  c.addLineTo(14.5, 16);
  c.addLineTo(23, 9);
  c.strokePath();
}

}  // namespace

ImageList ownProfileRowImages() {
  return {
      {"SettingsSettingsIcon", {29, 29}, ownSettingsIcon, nullptr},
      {"search", {29, 29}, ownSearchIcon, nullptr},
      {"invite", {29, 29}, ownInviteIcon, nullptr},
  };
}

}  // namespace packageimages
