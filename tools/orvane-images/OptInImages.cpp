// The opt-in programme's notification rows: a warm, pale background with an
// amber edge at the left and faint rays at the right, light enough for the
// row's dark title and the list's disclosure chevron; and the unread badge,
// an orange dot in a white ring.
#include <cmath>

#include "orvane-images/PackageImages.h"
#include "platform/gfx/Color.h"
#include "platform/gfx/GraphicsContext.h"

namespace packageimages {

namespace {

using gfx::Color;
using gfx::GraphicsContext;

// The row of the notification list: 320 by 105 points.
constexpr double kOptInRowWidth = 320;
constexpr double kOptInRowHeight = 105;

double optInMix(double a, double b, double t) {
  return a + (b - a) * t;
}

void optInRowBackground(GraphicsContext& c) {
  // Top to bottom from cream to a light apricot, in thin bands.
  constexpr double kBand = 0.5;
  for (double y = 0; y < kOptInRowHeight; y += kBand) {
    const double t = y / kOptInRowHeight;
    c.setFillColor(
        Color::rgb(optInMix(1.0, 0.996, t), optInMix(0.973, 0.906, t), optInMix(0.906, 0.749, t)));
    c.fillRect({0, y, kOptInRowWidth, kBand});
  }
  // Rays from a sun just beyond the right edge, kept faint behind the text.
  const double cx = kOptInRowWidth + 10;
  const double cy = kOptInRowHeight / 2;
  c.setFillColor(Color::rgb(1.0, 0.84, 0.55, 0.28));
  constexpr int kRays = 9;
  for (int i = 0; i < kRays; ++i) {
    const double a0 = M_PI * (0.62 + 0.76 * i / kRays);
    const double a1 = a0 + M_PI * 0.76 / kRays / 2;
    c.beginPath();
    c.moveTo(cx, cy);
    c.addLineTo(cx + 140 * std::cos(a0), cy + 140 * std::sin(a0));
    c.addLineTo(cx + 140 * std::cos(a1), cy + 140 * std::sin(a1));
    c.closePath();
    c.fillPath();
  }
  c.setFillColor(Color::rgb(1.0, 0.78, 0.38, 0.45));
  c.fillEllipseInRect({cx - 26, cy - 26, 52, 52});
  // The programme's amber edge and a hairline at the bottom.
  c.setFillColor(Color::rgb255(240, 138, 36));
  c.fillRect({0, 0, 5, kOptInRowHeight});
  c.setFillColor(Color::rgb255(226, 190, 140));
  c.fillRect({0, kOptInRowHeight - 0.5, kOptInRowWidth, 0.5});
}

void optInUnreadBadge(GraphicsContext& c) {
  c.setFillColor(Color::white(1));
  c.fillEllipseInRect({0, 0, 12, 12});
  c.setFillColor(Color::rgb255(232, 92, 20));
  c.fillEllipseInRect({1.5, 1.5, 9, 9});
}

}  // namespace

ImageList optInImages() {
  return {
      {"arvento_notification_cell_background",
       {kOptInRowWidth, kOptInRowHeight},
       optInRowBackground,
       nullptr},
      {"arvento_notification_unread_badge", {12, 12}, optInUnreadBadge, nullptr},
  };
}

}  // namespace packageimages
