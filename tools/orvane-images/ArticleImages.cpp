// The article viewer's images: the buttons of its top bar (contents, show on
// map, save, lists, rate; the arrows are the browser's) and the info button
// that article pages show as the link to their infobox.
#include "orvane-images/PackageImages.h"
#include "platform/gfx/Color.h"
#include "platform/gfx/GraphicsContext.h"

namespace packageimages {

namespace {

const gfx::Color kBrown = gfx::Color::rgb255(122, 78, 38);
const gfx::Color kBlue = gfx::Color::rgb255(0, 122, 255);

void brownLines(gfx::GraphicsContext& c) {
  c.setStrokeColor(kBrown);
  c.setFillColor(kBrown);
  c.setLineWidth(2);
  c.setLineCap(gfx::LineCap::Round);
  c.setLineJoin(gfx::LineJoin::Round);
}

}  // namespace

ImageList articleImages() {
  return {
      // Contents: numbered lines, the second one indented.
      {"ToolBarTOCIconBrown",
       {20, 20},
       [](gfx::GraphicsContext& c) {
         brownLines(c);
         const double ys[] = {4, 10, 16};
         const double xs[] = {3, 7, 3};
         for (int i = 0; i < 3; ++i) {
           c.fillEllipseInRect({xs[i] - 1.5, ys[i] - 1.5, 3, 3});
           c.beginPath();
           c.moveTo(xs[i] + 4, ys[i]);
           c.addLineTo(18, ys[i]);
           c.strokePath();
         }
       },
       nullptr},
      // Show on map: a map pin.
      {"ToolBarShowOnMapIconBrown",
       {20, 20},
       [](gfx::GraphicsContext& c) {
         brownLines(c);
         c.beginPath();
         c.addEllipseInRect({4, 1, 12, 12});
         c.strokePath();
         c.beginPath();
         c.moveTo(5.5, 10.5);
         c.addLineTo(10, 19);
         c.addLineTo(14.5, 10.5);
         c.strokePath();
         c.fillEllipseInRect({8, 5, 4, 4});
       },
       nullptr},
      // Save: a bookmark ribbon.
      {"ToolBarFavoritesBookBrown",
       {20, 20},
       [](gfx::GraphicsContext& c) {
         brownLines(c);
         c.beginPath();
         c.moveTo(5, 2);
         c.addLineTo(15, 2);
         c.addLineTo(15, 18);
         c.addLineTo(10, 13.5);
         c.addLineTo(5, 18);
         c.closePath();
         c.strokePath();
       },
       nullptr},
      // Lists: three lines and a plus.
      {"ToolBarListIconBrown",
       {20, 20},
       [](gfx::GraphicsContext& c) {
         brownLines(c);
         for (double y : {4.0, 9.0, 14.0}) {
           c.beginPath();
           c.moveTo(2, y);
           c.addLineTo(y < 10 ? 17 : 10, y);
           c.strokePath();
         }
         c.beginPath();
         c.moveTo(15, 11);
         c.addLineTo(15, 19);
         c.moveTo(11, 15);
         c.addLineTo(19, 15);
         c.strokePath();
       },
       nullptr},
      // Rate: a heart.
      {"ToolBarRateIconBrown",
       {20, 20},
       [](gfx::GraphicsContext& c) {
         brownLines(c);
         c.beginPath();
         c.moveTo(10, 17);
         c.addCurveTo(2, 11, 1, 7, 3.5, 4.5);
         c.addCurveTo(6, 2, 9, 3, 10, 6);
         c.addCurveTo(11, 3, 14, 2, 16.5, 4.5);
         c.addCurveTo(19, 7, 18, 11, 10, 17);
         c.closePath();
         c.strokePath();
       },
       nullptr},
      // The link of an article page to its infobox: a white "i" on blue.
      {"wikiinfo_button",
       {24, 24},
       [](gfx::GraphicsContext& c) {
         c.setFillColor(kBlue);
         c.fillEllipseInRect({1, 1, 22, 22});
         c.setFillColor(gfx::Color::white(1));
         c.fillEllipseInRect({10.5, 5, 3, 3});
         c.fillRect({10.5, 10, 3, 9});
       },
       nullptr},
  };
}

}  // namespace packageimages
