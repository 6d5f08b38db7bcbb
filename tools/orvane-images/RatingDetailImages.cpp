// The rating detail screen's images: the line between the author and the
// text with a small notch under the author's picture, as a speech bubble's
// tail, and the badge over the author's picture of a direct rating (a blue
// disc with a white envelope).
#include "orvane-images/PackageImages.h"
#include "platform/gfx/Color.h"
#include "platform/gfx/GraphicsContext.h"

namespace packageimages {

namespace {

using gfx::Color;
using gfx::GraphicsContext;

// The table's separator colour.
const Color kRatingDetailLine = Color::rgb255(200, 199, 204);
const Color kRatingDetailBlue = Color::rgb255(0, 122, 255);

// 300 × 8, laid 4 points above the bottom of the author row: its line
// (from x 5, where the table's own separators start) falls on the table's
// separator under that row, in the same colour, so that the two read as one;
// the notch rises from it under the author's picture and opens the line
// there.
void ratingDetailCommentLine(GraphicsContext& c) {
  c.setFillColor(kRatingDetailLine);
  c.fillRect({5, 3.5, 295, 0.5});
  c.setFillColor(Color::white(1));
  c.beginPath();
  c.moveTo(10, 4.2);
  c.addLineTo(16.5, 0.3);
  c.addLineTo(23, 4.2);
  c.closePath();
  c.fillPath();
  c.setStrokeColor(kRatingDetailLine);
  c.setLineWidth(0.5);
  c.setLineJoin(gfx::LineJoin::Round);
  c.beginPath();
  c.moveTo(10, 3.75);
  c.addLineTo(16.5, 0.25);
  c.addLineTo(23, 3.75);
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
