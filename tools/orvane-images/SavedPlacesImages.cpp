// The artwork of the saved places and list screens: the list and "Create a
// List" row icons, the saved places' star, the empty saved places' picture
// and the tablet's sign-up banner. "check_green", "add_blue" and "add_note"
// are the place screen's.
#include <cmath>
#include <numbers>

#include "orvane-images/PackageImages.h"
#include "platform/gfx/Color.h"
#include "platform/gfx/GraphicsContext.h"

namespace packageimages {

namespace {

using gfx::Color;
using gfx::GraphicsContext;

const Color kSavedRed = Color::rgb255(247, 70, 61);
const Color kCreateBlue = Color::rgb255(0, 122, 255);

// A five-pointed star around (cx, cy), pointing up.
void addStar(GraphicsContext& c, double cx, double cy, double outer, double inner) {
  for (int i = 0; i < 10; ++i) {
    const double radius = i % 2 == 0 ? outer : inner;
    const double angle = -std::numbers::pi / 2 + i * std::numbers::pi / 5;
    const double x = cx + radius * std::cos(angle);
    const double y = cy + radius * std::sin(angle);
    if (i == 0) {
      c.moveTo(x, y);
    } else {
      c.addLineTo(x, y);
    }
  }
  c.closePath();
}

// Three bullets with their lines.
void listIcon(GraphicsContext& c) {
  c.setFillColor(kSavedRed);
  c.setStrokeColor(Color::white(0.45));
  c.setLineWidth(2.5);
  c.setLineCap(gfx::LineCap::Round);
  for (int i = 0; i < 3; ++i) {
    const double y = 8 + i * 7;
    c.fillEllipseInRect({4, y - 2.5, 5, 5});
    c.beginPath();
    c.moveTo(13, y);
    c.addLineTo(26, y);
    c.strokePath();
  }
}

// A blue ring with a plus.
void createListIcon(GraphicsContext& c) {
  c.setStrokeColor(kCreateBlue);
  c.setLineWidth(2);
  c.beginPath();
  c.addEllipseInRect({4, 4, 22, 22});
  c.strokePath();
  c.setLineWidth(2.4);
  c.setLineCap(gfx::LineCap::Round);
  c.beginPath();
  c.moveTo(15, 9.5);
  c.addLineTo(15, 20.5);
  c.moveTo(9.5, 15);
  c.addLineTo(20.5, 15);
  c.strokePath();
}

// The red star of a saved place.
void pinnedIcon(GraphicsContext& c) {
  c.setFillColor(kSavedRed);
  c.setStrokeColor(Color::rgb255(198, 56, 49));
  c.setLineWidth(1.2);
  c.setLineJoin(gfx::LineJoin::Round);
  c.beginPath();
  addStar(c, 15, 16, 12, 5);
  c.drawPath();
}

// The empty saved places: a light grey disc with an outlined star.
void noSavedPlaces(GraphicsContext& c) {
  c.setFillColor(Color::white(0.93));
  c.fillEllipseInRect({0, 0, 80, 80});
  c.setStrokeColor(Color::white(0.62));
  c.setLineWidth(3);
  c.setLineJoin(gfx::LineJoin::Round);
  c.beginPath();
  addStar(c, 40, 42, 26, 11);
  c.strokePath();
}

// The tablet's sign-up banner: a dark red bar with a white cloud at its
// left (its text is a label laid over it from x 35).
void bottomInfoBanner(GraphicsContext& c) {
  c.setFillColor(Color::rgb255(189, 45, 38));
  c.fillRect({0, 0, 320, 44});
  c.setFillColor(Color::rgb255(222, 70, 61));
  c.fillRect({0, 0, 320, 1});
  c.setFillColor(Color::white(1));
  c.fillEllipseInRect({6, 19, 12, 10});
  c.fillEllipseInRect({11, 14, 13, 13});
  c.fillEllipseInRect({18, 19, 10, 10});
  c.fillRect({12, 24, 11, 5});
}

}  // namespace

ImageList savedPlacesImages() {
  return {
      {"list", {30, 30}, listIcon, nullptr},
      {"create_list", {30, 30}, createListIcon, nullptr},
      {"pinned_icon", {30, 30}, pinnedIcon, nullptr},
      {"no_saved_places", {80, 80}, noSavedPlaces, nullptr},
      {"TableViewBottomInfoBanner", {320, 44}, bottomInfoBanner, nullptr},
  };
}

}  // namespace packageimages
