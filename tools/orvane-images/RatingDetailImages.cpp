// The rating detail screen's images: the line between the author and the
// text with a small notch under the author's picture, as a speech bubble's
// edge, and the badge over the author's picture of a direct rating (a blue
// disc with a white envelope).
#include "orvane-images/PackageImages.h"
#include "platform/gfx/Color.h"
#include "platform/gfx/GraphicsContext.h"

namespace packageimages {

namespace {

using gfx::Color;
using gfx::GraphicsContext;

const Color kRatingDetailLine = Color::white(0.78);
const Color kRatingDetailBlue = Color::rgb255(0, 122, 255);

// 300 × 8: the line along the bottom, the notch rising under the picture.
void ratingDetailCommentLine(GraphicsContext& c) {
  c.setFillColor(Color::white(1));
  c.beginPath();
  c.moveTo(9, 7.5);
  c.addLineTo(16.5, 1);
  c.addLineTo(24, 7.5);
  c.closePath();
  c.fillPath();
  c.setStrokeColor(kRatingDetailLine);
  c.setLineWidth(1);
  c.setLineJoin(gfx::LineJoin::Round);
  c.beginPath();
  c.moveTo(0, 7.5);
  c.addLineTo(9, 7.5);
  c.addLineTo(16.5, 1);
  c.addLineTo(24, 7.5);
  c.addLineTo(300, 7.5);
  c.strokePath();
}

// 18 × 18: a white-rimmed blue disc with an envelope.
void ratingDetailDirectBadge(GraphicsContext& c) {
  c.setFillColor(Color::white(1));
  c.fillEllipseInRect({0, 0, 18, 18});
  c.setFillColor(kRatingDetailBlue);
  c.fillEllipseInRect({1.5, 1.5, 15, 15});
  c.setStrokeColor(Color::white(1));
  c.setLineWidth(1.2);
  c.setLineJoin(gfx::LineJoin::Round);
  c.beginPath();
  c.addRect({4.6, 5.9, 8.8, 6.2});
  c.strokePath();
  c.beginPath();
  c.moveTo(4.8, 6.2);
  c.addLineTo(9, 9.4);
  c.addLineTo(13.2, 6.2);
  c.strokePath();
}

}  // namespace

ImageList ratingDetailImages() {
  return {
      {"comment_line", {300, 8}, ratingDetailCommentLine, nullptr},
      {"DirectRecommendationOverlay", {18, 18}, ratingDetailDirectBadge, nullptr},
  };
}

}  // namespace packageimages
