// The rating marks (heart, like, ok; "smiley_bad" is the in-app browser's
// notice face, which the marks are drawn to match) of the write and detail
// screens, their smaller copies of the rating rows ("_med") and the overlay
// laid over the mark of an agreement.
#include "orvane-images/PackageImages.h"
#include "platform/gfx/Color.h"
#include "platform/gfx/GraphicsContext.h"

namespace packageimages {

namespace {

const gfx::Color kMarkHeartRed = gfx::Color::rgb255(214, 40, 64);
const gfx::Color kMarkLikeGreen = gfx::Color::rgb255(76, 160, 52);
const gfx::Color kMarkOkAmber = gfx::Color::rgb255(222, 150, 20);
const gfx::Color kMarkBadGrey = gfx::Color::white(0.55);

// A heart filling a 60 × 60 box.
void markHeart(gfx::GraphicsContext& c) {
  c.setFillColor(kMarkHeartRed);
  c.beginPath();
  c.moveTo(30, 54);
  c.addCurveTo(2, 34, 2, 10, 17, 8);
  c.addCurveTo(25, 7, 29, 13, 30, 17);
  c.addCurveTo(31, 13, 35, 7, 43, 8);
  c.addCurveTo(58, 10, 58, 34, 30, 54);
  c.closePath();
  c.fillPath();
}

// A face in a 60 × 60 box, drawn like the browser's notice face: a ring,
// two eyes and a mouth that smiles (1), is straight (0) or frowns (-1).
void markFace(gfx::GraphicsContext& c, const gfx::Color& colour, int mouth) {
  c.setStrokeColor(colour);
  c.setFillColor(colour);
  c.setLineWidth(3);
  c.beginPath();
  c.addEllipseInRect({3, 3, 54, 54});
  c.strokePath();
  c.fillEllipseInRect({19, 20, 6, 7});
  c.fillEllipseInRect({35, 20, 6, 7});
  c.setLineCap(gfx::LineCap::Round);
  c.beginPath();
  if (mouth > 0) {
    c.moveTo(18, 37);
    c.addQuadCurveTo(30, 50, 42, 37);
  } else if (mouth == 0) {
    c.moveTo(19, 41);
    c.addLineTo(41, 41);
  } else {
    c.moveTo(19, 45);
    c.addQuadCurveTo(30, 33, 41, 45);
  }
  c.strokePath();
}

// A mark of `size` points from its drawing in a 60 × 60 box.
PackageImage markImage(const char* name, double size,
                       std::function<void(gfx::GraphicsContext&)> draw) {
  return {name,
          {size, size},
          [size, draw = std::move(draw)](gfx::GraphicsContext& c) {
            c.scaleCTM(size / 60, size / 60);
            draw(c);
          },
          nullptr};
}

// The agreed overlay: a green badge with a white check in the lower right
// corner of the mark's square, the rest transparent.
void agreedOverlay(gfx::GraphicsContext& c) {
  c.setFillColor(gfx::Color::white(1));
  c.fillEllipseInRect({11, 11, 13, 13});
  c.setFillColor(gfx::Color::rgb255(115, 197, 23));
  c.fillEllipseInRect({12, 12, 11, 11});
  c.setStrokeColor(gfx::Color::white(1));
  c.setLineWidth(1.6);
  c.setLineCap(gfx::LineCap::Round);
  c.setLineJoin(gfx::LineJoin::Round);
  c.beginPath();
  c.moveTo(14.6, 17.6);
  c.addLineTo(16.8, 19.8);
  c.addLineTo(20.6, 15.2);
  c.strokePath();
}

}  // namespace

ImageList ratingMarkImages() {
  const auto like = [](gfx::GraphicsContext& c) { markFace(c, kMarkLikeGreen, 1); };
  const auto ok = [](gfx::GraphicsContext& c) { markFace(c, kMarkOkAmber, 0); };
  const auto bad = [](gfx::GraphicsContext& c) { markFace(c, kMarkBadGrey, -1); };
  return {
      // As large as the browser's "smiley_bad", which completes the set.
      markImage("heart", 40, markHeart),
      markImage("smiley_like", 40, like),
      markImage("smiley_ok", 40, ok),
      markImage("heart_med", 24, markHeart),
      markImage("smiley_like_med", 24, like),
      markImage("smiley_ok_med", 24, ok),
      markImage("smiley_bad_med", 24, bad),
      {"RatingOverlayAgreed", {24, 24}, agreedOverlay, nullptr},
  };
}

}  // namespace packageimages
