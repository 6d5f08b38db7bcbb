// The hotel filter chips of the sort and filter bar: the top-rated rosette,
// one to three dollar signs for the price tiers, and three to five stars for
// the star classes.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "orvane-images/PackageImages.h"
#include "platform/gfx/Color.h"
#include "platform/gfx/GraphicsContext.h"

namespace packageimages {

namespace {

using gfx::Color;
using gfx::GraphicsContext;

const Color kMoneyGreen = Color::rgb255(46, 150, 70);
const Color kStarGold = Color::rgb255(245, 178, 20);

// A five-pointed star of outer radius `r` around (x, y).
void hotelFilterStar(GraphicsContext& c, double x, double y, double r) {
  c.beginPath();
  for (int i = 0; i < 10; ++i) {
    const double radius = i % 2 == 0 ? r : r * 0.42;
    const double a = -std::numbers::pi / 2 + i * std::numbers::pi / 5;
    const double px = x + radius * std::cos(a);
    const double py = y + radius * std::sin(a);
    if (i == 0) {
      c.moveTo(px, py);
    } else {
      c.addLineTo(px, py);
    }
  }
  c.closePath();
  c.fillPath();
}

// A dollar sign 18 points high centred on x.
void hotelFilterDollar(GraphicsContext& c, double x) {
  c.setStrokeColor(kMoneyGreen);
  c.setLineWidth(2);
  c.setLineCap(gfx::LineCap::Round);
  c.beginPath();
  c.moveTo(x + 3.6, 10.2);
  c.addCurveTo(x + 3.0, 8.2, x - 4.0, 7.4, x - 4.0, 11.2);
  c.addCurveTo(x - 4.0, 14.2, x + 4.0, 14.8, x + 4.0, 18.6);
  c.addCurveTo(x + 4.0, 22.8, x - 3.2, 22.4, x - 3.8, 20.0);
  c.moveTo(x, 6.2);
  c.addLineTo(x, 23.8);
  c.strokePath();
}

void hotelFilterDollars(GraphicsContext& c, int count) {
  const double step = 9.5;
  const double first = 15 - step * (count - 1) / 2.0;
  for (int i = 0; i < count; ++i) hotelFilterDollar(c, first + step * i);
}

// `count` stars, three in the top row and the rest below.
void hotelFilterStars(GraphicsContext& c, int count) {
  c.setFillColor(kStarGold);
  const int top = count == 4 ? 2 : std::min(count, 3);
  const int bottom = count - top;
  const double r = 5.2;
  const double step = 9.6;
  for (int i = 0; i < top; ++i) {
    hotelFilterStar(c, 15 - step * (top - 1) / 2.0 + step * i, bottom > 0 ? 10 : 15.5, r);
  }
  for (int i = 0; i < bottom; ++i) {
    hotelFilterStar(c, 15 - step * (bottom - 1) / 2.0 + step * i, 20.5, r);
  }
}

// A gold medal with a white star on two blue ribbons.
void hotelFilterTopRated(GraphicsContext& c) {
  const Color blue = Color::rgb255(39, 110, 190);
  c.setFillColor(blue);
  c.beginPath();
  c.moveTo(9, 16);
  c.addLineTo(5.5, 28);
  c.addLineTo(10, 25.5);
  c.addLineTo(12.5, 29);
  c.addLineTo(15, 18);
  c.closePath();
  c.moveTo(21, 16);
  c.addLineTo(24.5, 28);
  c.addLineTo(20, 25.5);
  c.addLineTo(17.5, 29);
  c.addLineTo(15, 18);
  c.closePath();
  c.fillPath();
  c.setFillColor(kStarGold);
  c.fillEllipseInRect({5, 1.5, 20, 20});
  c.setFillColor(Color::white(1));
  hotelFilterStar(c, 15, 12, 6.5);
}

}  // namespace

ImageList hotelFilterImages() {
  return {
      {"TopRated2", {30, 30}, hotelFilterTopRated, nullptr},
      {"1Dollar", {30, 30}, [](GraphicsContext& c) { hotelFilterDollars(c, 1); }, nullptr},
      {"2Dollar", {30, 30}, [](GraphicsContext& c) { hotelFilterDollars(c, 2); }, nullptr},
      {"3Dollar", {30, 30}, [](GraphicsContext& c) { hotelFilterDollars(c, 3); }, nullptr},
      {"3Stars", {30, 30}, [](GraphicsContext& c) { hotelFilterStars(c, 3); }, nullptr},
      {"4Stars", {30, 30}, [](GraphicsContext& c) { hotelFilterStars(c, 4); }, nullptr},
      {"5Stars", {30, 30}, [](GraphicsContext& c) { hotelFilterStars(c, 5); }, nullptr},
  };
}

}  // namespace packageimages
