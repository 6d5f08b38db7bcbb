// The artwork of the Top Places screen: the compass arrow and the dot of its
// place rows, the dark shade behind the transparent navigation bar and its
// empty hairline, and the cloud of the offline header.
#include "orvane-images/PackageImages.h"
#include "platform/gfx/Color.h"
#include "platform/gfx/GraphicsContext.h"
#include "platform/gfx/Path.h"

namespace packageimages {

namespace {

using gfx::Color;
using gfx::GraphicsContext;

// Pointing up (north) unturned, about its middle.
void topPlacesHeadingArrow(GraphicsContext& c) {
  c.setLineJoin(gfx::LineJoin::Round);
  c.beginPath();
  c.moveTo(11, 2);
  c.addLineTo(18, 19);
  c.addLineTo(11, 15.5);
  c.addLineTo(4, 19);
  c.closePath();
  c.setFillColor(Color::rgb255(247, 70, 61));
  c.setStrokeColor(Color::rgb255(133, 12, 20));
  c.setLineWidth(1);
  c.drawPath();
}

// The place lies within the position's accuracy.
void topPlacesHeadingDot(GraphicsContext& c) {
  c.beginPath();
  c.addEllipseInRect({5, 5, 12, 12});
  c.setFillColor(Color::rgb255(247, 70, 61));
  c.setStrokeColor(Color::white(1));
  c.setLineWidth(2);
  c.drawPath();
}

// Dark over the bar's texts, clear at its bottom edge, so that the white
// title and buttons read at 4.5:1 (WCAG AA) over any photo: a white one
// under 0.55 of black shows as grey 115/255, where white reads at 4.8:1.
// From 0.7 at the top to 0.55 below the texts, then a smooth fade to
// nothing over the bar's last fifth. Stretched over the bar.
void topPlacesBarGradient(GraphicsContext& c) {
  constexpr int kSteps = 128;
  constexpr double kHeight = 64;
  constexpr double kFadeFrom = 0.8;
  for (int i = 0; i < kSteps; ++i) {
    const double t = (i + 0.5) / kSteps;
    double alpha = 0.7 - 0.15 * t / kFadeFrom;
    if (t >= kFadeFrom) {
      const double s = (t - kFadeFrom) / (1 - kFadeFrom);
      alpha = 0.55 * (1 - s * s * (3 - 2 * s));
    }
    c.setFillColor(Color::white(0, alpha));
    c.fillRect({0, i * kHeight / kSteps, 1, kHeight / kSteps});
  }
}

// Nothing: the transparent bar has no hairline.
void topPlacesBarShadow(GraphicsContext&) {}

void topPlacesOfflineCloud(GraphicsContext& c) {
  gfx::Path cloud;
  cloud.addEllipseInRect({8, 22, 26, 22});
  cloud.addEllipseInRect({20, 10, 30, 30});
  cloud.addEllipseInRect({38, 20, 26, 24});
  cloud.addRoundedRect({14, 30, 44, 14}, 6);
  c.setFillColor(Color::white(1, 0.9));
  c.beginPath();
  c.addPath(cloud);
  c.fillPath();
  // A stroke across: no connection.
  c.setStrokeColor(Color::rgb255(133, 12, 20));
  c.setLineWidth(3);
  c.setLineCap(gfx::LineCap::Round);
  c.beginPath();
  c.moveTo(14, 50);
  c.addLineTo(58, 6);
  c.strokePath();
}

}  // namespace

ImageList discoveryTopPlacesImages() {
  return {
      {"DiscoveryCell_HeadingArrow", {22, 22}, topPlacesHeadingArrow, nullptr},
      {"DiscoveryCell_HeadingDot", {22, 22}, topPlacesHeadingDot, nullptr},
      {"navbar_gradient", {1, 64}, topPlacesBarGradient, nullptr},
      {"shadowimage", {1, 1}, topPlacesBarShadow, nullptr},
      {"DiscoveryOffline_Cloud", {72, 56}, topPlacesOfflineCloud, nullptr},
  };
}

}  // namespace packageimages
