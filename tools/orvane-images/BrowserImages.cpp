// The in-app browser's images (the back and forward arrows of its toolbar,
// the face of its "No Internet Connection" notice) and the placeholders of
// pictures that load later: the image view's and the notification list's.
#include "orvane-images/PackageImages.h"
#include "platform/gfx/Color.h"
#include "platform/gfx/GraphicsContext.h"

namespace packageimages {

namespace {

const gfx::Color kBrowserBrown = gfx::Color::rgb255(122, 78, 38);
const gfx::Color kGrey = gfx::Color::white(0.55);

// A chevron in a 20 × 20 box, its point left (or right).
void browserChevron(gfx::GraphicsContext& c, bool left) {
  c.setStrokeColor(kBrowserBrown);
  c.setLineWidth(3);
  c.setLineCap(gfx::LineCap::Round);
  c.setLineJoin(gfx::LineJoin::Round);
  c.beginPath();
  const double tip = left ? 5 : 15, back = left ? 13 : 7;
  c.moveTo(back, 3);
  c.addLineTo(tip, 10);
  c.addLineTo(back, 17);
  c.strokePath();
}

}  // namespace

ImageList browserImages() {
  return {
      {"ToolBarLeftArrowIconBrown",
       {20, 20},
       [](gfx::GraphicsContext& c) { browserChevron(c, true); },
       nullptr},
      {"ToolBarRightArrowIconBrown",
       {20, 20},
       [](gfx::GraphicsContext& c) { browserChevron(c, false); },
       nullptr},
      // A grey face that frowns; small enough to keep clear of the notice's
      // text below it when the screen's view is resized around both.
      {"smiley_bad",
       {40, 40},
       [](gfx::GraphicsContext& c) {
         c.scaleCTM(40.0 / 60, 40.0 / 60);
         c.setStrokeColor(kGrey);
         c.setFillColor(kGrey);
         c.setLineWidth(3);
         c.beginPath();
         c.addEllipseInRect({3, 3, 54, 54});
         c.strokePath();
         c.fillEllipseInRect({19, 20, 6, 7});
         c.fillEllipseInRect({35, 20, 6, 7});
         c.setLineCap(gfx::LineCap::Round);
         c.beginPath();
         c.moveTo(19, 45);
         c.addQuadCurveTo(30, 33, 41, 45);
         c.strokePath();
       },
       nullptr},
      // A picture still loading: a light frame with hills and a sun.
      {"ThumbnailDetailScreen",
       {80, 60},
       [](gfx::GraphicsContext& c) {
         c.setFillColor(gfx::Color::white(0.92));
         c.fillRect({0, 0, 80, 60});
         c.setFillColor(gfx::Color::white(0.78));
         c.fillEllipseInRect({52, 10, 12, 12});
         c.beginPath();
         c.moveTo(8, 50);
         c.addLineTo(30, 24);
         c.addLineTo(44, 40);
         c.addLineTo(54, 30);
         c.addLineTo(72, 50);
         c.closePath();
         c.fillPath();
       },
       nullptr},
      // A notification without a picture of its own: a bell.
      {"notification_list",
       {40, 40},
       [](gfx::GraphicsContext& c) {
         c.setFillColor(kBrowserBrown);
         c.beginPath();
         c.moveTo(20, 6);
         c.addCurveTo(31, 6, 30, 18, 31, 24);
         c.addLineTo(34, 30);
         c.addLineTo(6, 30);
         c.addLineTo(9, 24);
         c.addCurveTo(10, 18, 9, 6, 20, 6);
         c.closePath();
         c.fillPath();
         c.fillEllipseInRect({16, 30, 8, 7});
       },
       nullptr},
  };
}

}  // namespace packageimages
