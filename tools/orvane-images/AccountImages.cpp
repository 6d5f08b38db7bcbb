// The login overview's row icons: the social network's "f" on its blue
// tile, and an envelope for the e-mail sign-up.
#include "orvane-images/PackageImages.h"
#include "platform/gfx/Color.h"
#include "platform/gfx/GraphicsContext.h"
#include "platform/gfx/Path.h"

namespace packageimages {

namespace {

using gfx::Color;
using gfx::GraphicsContext;

void roundedTile(GraphicsContext& c, const Color& color) {
  gfx::Path tile;
  tile.addRoundedRect({1, 1, 27, 27}, 6);
  c.setFillColor(color);
  c.beginPath();
  c.addPath(tile);
  c.fillPath();
}

void facebookIcon(GraphicsContext& c) {
  roundedTile(c, Color::rgb255(59, 89, 152));
  // The "f": a stem with a rounded top turning right, and its bar.
  c.setStrokeColor(Color::white(1));
  c.setLineWidth(3.4);
  c.setLineCap(gfx::LineCap::Butt);
  c.beginPath();
  c.moveTo(16.5, 28);
  c.addLineTo(16.5, 11);
  c.addQuadCurveTo(16.5, 6.5, 21, 6.5);
  c.addLineTo(23, 6.5);
  c.strokePath();
  c.beginPath();
  c.moveTo(12, 14.5);
  c.addLineTo(22.5, 14.5);
  c.strokePath();
}

void emailIcon(GraphicsContext& c) {
  roundedTile(c, Color::rgb255(0, 122, 255));
  c.setStrokeColor(Color::white(1));
  c.setLineWidth(1.6);
  c.setLineJoin(gfx::LineJoin::Round);
  gfx::Path envelope;
  envelope.addRoundedRect({6, 9, 17, 12}, 1.5);
  c.beginPath();
  c.addPath(envelope);
  c.strokePath();
  c.beginPath();
  c.moveTo(6.5, 9.8);
  c.addLineTo(14.5, 16);
  c.addLineTo(22.5, 9.8);
  c.strokePath();
}

}  // namespace

ImageList accountImages() {
  return {
      {"SocialFacebookIcon", {29, 29}, facebookIcon, nullptr},
      {"SocialEmailIcon", {29, 29}, emailIcon, nullptr},
  };
}

}  // namespace packageimages
