// The source rows of Add Friends: an address-book card with a person for
// the contacts and the microblog's bird on its light-blue tile (the social
// network's "f" is the login overview's).
#include "orvane-images/PackageImages.h"
#include "platform/gfx/Color.h"
#include "platform/gfx/GraphicsContext.h"
#include "platform/gfx/Path.h"

namespace packageimages {

namespace {

using gfx::Color;
using gfx::GraphicsContext;

void friendFinderTile(GraphicsContext& c, const Color& color) {
  gfx::Path tile;
  tile.addRoundedRect({1, 1, 27, 27}, 6);
  c.setFillColor(color);
  c.beginPath();
  c.addPath(tile);
  c.fillPath();
}

void contactsIcon(GraphicsContext& c) {
  friendFinderTile(c, Color::rgb255(142, 142, 147));
  // The card, with the rings of the book on its left edge.
  gfx::Path card;
  card.addRoundedRect({7, 5, 16, 19}, 2);
  c.setFillColor(Color::white(1));
  c.beginPath();
  c.addPath(card);
  c.fillPath();
  c.setFillColor(Color::rgb255(142, 142, 147));
  for (const double y : {8.0, 13.0, 18.0}) c.fillRect({7, y, 2, 2.5});
  // The person: head and shoulders.
  c.setFillColor(Color::rgb255(90, 90, 96));
  c.fillEllipseInRect({13, 8, 6, 6});
  c.beginPath();
  c.moveTo(11, 21.5);
  c.addCurveTo(11, 16, 21, 16, 21, 21.5);
  c.closePath();
  c.fillPath();
}

void twitterIcon(GraphicsContext& c) {
  friendFinderTile(c, Color::rgb255(29, 161, 242));
  c.setFillColor(Color::white(1));
  // The body and raised wing of the bird, facing right.
  c.beginPath();
  c.moveTo(6, 19);
  c.addCurveTo(10, 21.5, 17, 21, 20, 15.5);
  c.addCurveTo(21.5, 13, 21.5, 11, 21.5, 10.5);
  c.addLineTo(23.5, 9);
  c.addLineTo(21, 9.2);
  c.addCurveTo(19.5, 7.5, 16.5, 7.8, 15.8, 10.5);
  c.addCurveTo(15.6, 11.3, 15.7, 12, 15.8, 12.4);
  c.addCurveTo(12.5, 12.2, 9.5, 10.8, 7.5, 8.5);
  c.addCurveTo(6.8, 10.5, 7.5, 12.5, 9, 13.5);
  c.addCurveTo(8.2, 13.5, 7.6, 13.3, 7.2, 13);
  c.addCurveTo(7.4, 15, 8.8, 16.3, 10.5, 16.8);
  c.addCurveTo(9.2, 18.2, 7.6, 18.8, 6, 19);
  c.closePath();
  c.fillPath();
}

}  // namespace

ImageList friendFinderImages() {
  return {
      {"contacts_icon", {29, 29}, contactsIcon, nullptr},
      {"SocialTwitterIcon", {29, 29}, twitterIcon, nullptr},
  };
}

}  // namespace packageimages
