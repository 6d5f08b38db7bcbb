// The community screen's newsletter row: a folded newspaper, white on an
// orange tile, beside the social network's, the microblog's and the mail
// icons of the login and friend screens.
#include "orvane-images/PackageImages.h"
#include "platform/gfx/Color.h"
#include "platform/gfx/GraphicsContext.h"
#include "platform/gfx/Path.h"

namespace packageimages {

namespace {

using gfx::Color;
using gfx::GraphicsContext;

void newsletterIcon(GraphicsContext& c) {
  const Color orange = Color::rgb255(255, 149, 0);
  gfx::Path tile;
  tile.addRoundedRect({1, 1, 27, 27}, 6);
  c.setFillColor(orange);
  c.beginPath();
  c.addPath(tile);
  c.fillPath();
  // The sheet, with its fold on the left.
  c.setFillColor(Color::white(1));
  gfx::Path sheet;
  sheet.addRoundedRect({8, 7, 15, 15}, 1.5);
  c.beginPath();
  c.addPath(sheet);
  c.fillPath();
  gfx::Path fold;
  fold.addRoundedRect({5.5, 11, 4, 11}, 1.5);
  c.beginPath();
  c.addPath(fold);
  c.fillPath();
  // The headline block and the text lines in the tile's colour.
  c.setFillColor(orange);
  c.fillRect({10.5, 9.5, 4.5, 4.5});
  c.setStrokeColor(orange);
  c.setLineWidth(1.2);
  c.setLineCap(gfx::LineCap::Round);
  c.beginPath();
  c.moveTo(16.5, 10.2);
  c.addLineTo(20.5, 10.2);
  c.moveTo(16.5, 13.2);
  c.addLineTo(20.5, 13.2);
  c.moveTo(10.8, 16.5);
  c.addLineTo(20.5, 16.5);
  c.moveTo(10.8, 19.3);
  c.addLineTo(20.5, 19.3);
  c.strokePath();
}

}  // namespace

ImageList sharingImages() {
  return {
      {"SocialNewsletterIcon", {29, 29}, newsletterIcon, nullptr},
  };
}

}  // namespace packageimages
