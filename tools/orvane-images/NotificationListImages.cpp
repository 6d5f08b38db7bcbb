// The notification list: the settings button of its navigation bar (a white
// cog, as the bar's other buttons are white on its red) and the red badge of
// the unread count that the side menu's notification button shows.
#include <cmath>
#include <numbers>

#include "orvane-images/PackageImages.h"
#include "platform/gfx/Color.h"
#include "platform/gfx/GraphicsContext.h"
#include "platform/gfx/Path.h"

namespace packageimages {

namespace {

using gfx::Color;
using gfx::GraphicsContext;

constexpr double kCogSide = 24;
constexpr int kCogTeeth = 8;

// A cog of eight teeth with a hole in the middle, centred in the image.
void notificationListCog(GraphicsContext& c) {
  const double cx = kCogSide / 2;
  const double cy = kCogSide / 2;
  const double outer = 10.5;
  const double inner = 7.8;
  const double step = 2 * std::numbers::pi / kCogTeeth;
  gfx::Path cog;
  for (int i = 0; i < kCogTeeth; ++i) {
    const double a = i * step;
    // Each tooth: a quarter of the step on the rim, the rest in the valley.
    const double angles[] = {a - step * 0.18, a + step * 0.18, a + step * 0.32, a + step * 0.68};
    const double radii[] = {outer, outer, inner, inner};
    for (int k = 0; k < 4; ++k) {
      const gfx::Point p{cx + radii[k] * std::cos(angles[k]), cy + radii[k] * std::sin(angles[k])};
      if (i == 0 && k == 0) {
        cog.moveTo(p);
      } else {
        cog.lineTo(p);
      }
    }
  }
  cog.closeSubpath();
  // The hole, left open by the even-odd fill.
  cog.addEllipseInRect({cx - 3.4, cy - 3.4, 6.8, 6.8});
  c.setFillColor(Color::white(1));
  c.beginPath();
  c.addPath(cog);
  c.fillPath(gfx::FillRule::EvenOdd);
}

// The unread count's pill: red with a thin white rim, stretched sideways
// for longer counts (cap insets of 10 points).
void notificationListRedBadge(GraphicsContext& c) {
  gfx::Path pill;
  pill.addRoundedRect({0.5, 0.5, 19, 19}, 9.5);
  c.setFillColor(Color::rgb255(226, 46, 38));
  c.beginPath();
  c.addPath(pill);
  c.fillPath();
  c.setStrokeColor(Color::white(1));
  c.setLineWidth(1);
  c.beginPath();
  c.addPath(pill);
  c.strokePath();
}

}  // namespace

ImageList notificationListImages() {
  return {
      {"notificationSettings", {kCogSide, kCogSide}, notificationListCog, nullptr},
      {"Notification_badge_red", {20, 20}, notificationListRedBadge, nullptr},
  };
}

}  // namespace packageimages
