// The first-run tutorial: the wide evening skyline that moves behind the
// pages, and the logo above them.
#include <cmath>
#include <cstdint>

#include "orvane-images/PackageImages.h"
#include "platform/gfx/Color.h"
#include "platform/gfx/GraphicsContext.h"

namespace packageimages {

namespace {

using gfx::Color;
using gfx::GraphicsContext;

constexpr double kSkyWidth = 1024;
constexpr double kSkyHeight = 512;

double tutorialMix(double a, double b, double t) {
  return a + (b - a) * t;
}

// A fixed sequence, so that every build draws the same city.
std::uint32_t tutorialNext(std::uint32_t& state) {
  state = state * 1664525u + 1013904223u;
  return state >> 8;
}

void tutorialSkyline(GraphicsContext& c) {
  // The sky from deep blue at the top to a dusky violet at the horizon, in
  // thin bands; dark enough everywhere for white text.
  constexpr double kBand = 0.5;
  for (double y = 0; y < kSkyHeight; y += kBand) {
    const double t = y / kSkyHeight;
    const double glow = t > 0.55 ? (t - 0.55) / 0.45 : 0;
    c.setFillColor(Color::rgb(tutorialMix(0.07, 0.20, t) + 0.18 * glow * glow,
                              tutorialMix(0.11, 0.16, t) + 0.05 * glow * glow,
                              tutorialMix(0.24, 0.32, t)));
    c.fillRect({0, y, kSkyWidth, kBand});
  }
  // Stars in the upper sky.
  std::uint32_t state = 20261215u;
  for (int i = 0; i < 90; ++i) {
    const double x = tutorialNext(state) % 1024;
    const double y = tutorialNext(state) % 230;
    const double r = 0.5 + (tutorialNext(state) % 10) / 10.0;
    c.setFillColor(Color::rgb(1, 1, 0.95, 0.25 + (tutorialNext(state) % 50) / 100.0));
    c.fillEllipseInRect({x, y, r * 2, r * 2});
  }
  // The moon, high up at the start, where the first page shows no logo.
  c.setFillColor(Color::rgb(1.0, 0.93, 0.78, 0.85));
  c.fillEllipseInRect({110, 60, 34, 34});
  // Two rows of buildings: the far row lighter, the near row darker.
  const double base = kSkyHeight;
  for (int row = 0; row < 2; ++row) {
    const Color body = row == 0 ? Color::rgb255(44, 46, 84) : Color::rgb255(20, 22, 44);
    double x = row == 0 ? -10 : 0;
    while (x < kSkyWidth) {
      const double w = 26 + tutorialNext(state) % 40;
      const double h = (row == 0 ? 90 : 50) + tutorialNext(state) % (row == 0 ? 110 : 90);
      c.setFillColor(body);
      c.fillRect({x, base - h, w, h});
      // Lit windows on the near row.
      if (row == 1) {
        for (double wy = base - h + 8; wy < base - 8; wy += 12) {
          for (double wx = x + 5; wx < x + w - 6; wx += 9) {
            if (tutorialNext(state) % 5 == 0) {
              c.setFillColor(Color::rgb(1.0, 0.82, 0.48, 0.8));
              c.fillRect({wx, wy, 3, 4});
            }
          }
        }
      }
      x += w + (row == 0 ? 2 : 4);
    }
  }
  // A tower with a spire and a dome on the near row.
  c.setFillColor(Color::rgb255(20, 22, 44));
  c.fillRect({300, base - 210, 30, 210});
  c.beginPath();
  c.moveTo(300, base - 210);
  c.addLineTo(315, base - 270);
  c.addLineTo(330, base - 210);
  c.closePath();
  c.fillPath();
  c.fillRect({640, base - 130, 90, 130});
  c.beginPath();
  c.addArc(685, base - 130, 45, M_PI, 2 * M_PI, false);
  c.closePath();
  c.fillPath();
  c.fillRect({683, base - 195, 4, 22});
}

// The logo: a white map pin in a ring, on a soft disc.
void tutorialLogo(GraphicsContext& c) {
  c.setFillColor(Color::rgb(1, 1, 1, 0.12));
  c.fillEllipseInRect({0, 0, 72, 72});
  c.setStrokeColor(Color::white(1));
  c.setLineWidth(3.5);
  c.beginPath();
  c.addEllipseInRect({6, 6, 60, 60});
  c.strokePath();
  c.setFillColor(Color::white(1));
  c.beginPath();
  c.addArc(36, 29, 14, M_PI, 2 * M_PI, false);
  c.addLineTo(36, 56);
  c.closePath();
  c.fillPath();
  c.setFillColor(Color::rgb255(232, 110, 40));
  c.fillEllipseInRect({30, 23, 12, 12});
}

}  // namespace

ImageList tutorialImages() {
  return {
      {"tutorial_background", {kSkyWidth, kSkyHeight}, tutorialSkyline, nullptr},
      {"tutorial_logo", {72, 72}, tutorialLogo, nullptr},
  };
}

}  // namespace packageimages
