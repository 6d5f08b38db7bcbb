// The frame of a chosen photo or album in the photo grids: a blue border
// 3 points wide with a thin white line inside, so that it shows on light and
// dark photos; stretched with 3-point caps to any cell.
#include "orvane-images/PackageImages.h"
#include "platform/gfx/Color.h"
#include "platform/gfx/GraphicsContext.h"

namespace packageimages {

ImageList photoAlbumImages() {
  return {
      {"photoCellSelectionStretchable",
       {8, 8},
       [](gfx::GraphicsContext& c) {
         c.setStrokeColor(gfx::Color::rgb255(0, 122, 255));
         c.setLineWidth(2.5);
         c.strokeRect({1.25, 1.25, 5.5, 5.5});
         c.setStrokeColor(gfx::Color::white(1, 0.9));
         c.setLineWidth(0.5);
         c.strokeRect({2.75, 2.75, 2.5, 2.5});
       },
       nullptr},
  };
}

}  // namespace packageimages
