/*
 * Measures and saves pictures of program windows, and makes plain-coloured photos for tests to
 * feed in. The measuring functions read pixels and keep no state, so they can be called in any
 * order. The contrast functions build on one another: one inkContrast finds the background of a
 * box itself and hands it to the other, which rates the box's pixels with contrastRatio. Saving
 * and photo making go through the image encoders and report a failed encoding as an empty string.
 */
#include "support/DesktopPictures.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <optional>

#include "platform/base/Files.h"
#include "platform/gfx/BitmapContext.h"
#include "platform/gfx/ImageIO.h"
#include "support/TempDir.h"

namespace orvtest {

std::string saveScreenshot(const gfx::Image& image, const std::string& name) {
  const std::string path = outputDirectory("desktop") + "/" + name + ".png";
  // The slash joined in above guarantees a match. For the name "startup/map" the folder created is
  // the one ending in "/startup".
  const auto slash = path.rfind('/');
  base::files::createDirectories(path.substr(0, slash));
  // zlib's fastest level: the same pixels, a larger file, in a fraction of
  // the processor time the default level takes (a test saves a picture of
  // the whole window at every step it shows).
  const auto png = gfx::encodePng(image, gfx::PngCompression::Fast);
  return png && base::files::writeFileAtomically(path, *png) ? path : std::string();
}

// Alpha is left out of the comparison. The rectangle is not clipped here, unlike in inkContrast,
// so callers keep it within both pictures.
int changedPixels(const gfx::Image& a, const gfx::Image& b, int x, int y, int w, int h) {
  int changed = 0;
  for (int j = y; j < y + h; ++j) {
    for (int i = x; i < x + w; ++i) {
      const gfx::Rgba8 p = a.pixel(i, j);
      const gfx::Rgba8 q = b.pixel(i, j);
      if (p.r != q.r || p.g != q.g || p.b != q.b) ++changed;
    }
  }
  return changed;
}

// Looks at every second pixel of every second row, a quarter of the area. In a picture 800 pixels
// high the rows run from 160 to 598.
double greyMapShare(const gfx::Image& shot) {
  const int top = 160, bottom = shot.height() - 200;
  int grey = 0, all = 0;
  for (int y = top; y < bottom; y += 2) {
    for (int x = 0; x < shot.width(); x += 2) {
      const gfx::Rgba8 p = shot.pixel(x, y);
      ++all;
      if (p.r == p.g && p.g == p.b && p.r >= 80 && p.r <= 90) ++grey;
    }
  }
  // A picture of 360 rows or fewer leaves nothing to sample and counts as all grey.
  return all ? static_cast<double>(grey) / all : 1;
}

double contrastRatio(const gfx::Rgba8& a, const gfx::Rgba8& b) {
  const auto luminance = [](const gfx::Rgba8& p) {
    const auto linear = [](std::uint8_t c) {
      const double v = c / 255.0;
      return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(p.r) + 0.7152 * linear(p.g) + 0.0722 * linear(p.b);
  };
  // Taking the larger luminance first makes the order of the colours irrelevant. Black and white
  // give 1.05 / 0.05 = 21, equal colours give 1.
  const double x = luminance(a), y = luminance(b);
  return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

double inkContrast(const gfx::Image& shot, const PixelBox& box) {
  const int x0 = std::max(0, box.x), x1 = std::min(shot.width(), box.x + box.width);
  const int y0 = std::max(0, box.y), y1 = std::min(shot.height(), box.y + box.height);
  const auto key = [](const gfx::Rgba8& p) {
    return static_cast<std::uint32_t>(p.r) << 16 | static_cast<std::uint32_t>(p.g) << 8 | p.b;
  };
  std::map<std::uint32_t, int> counts;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) ++counts[key(shot.pixel(x, y))];
  }
  // A box wholly outside the picture has no pixels and gets the lowest ratio.
  if (counts.empty()) return 1;
  const std::uint32_t common =
      std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
        return a.second < b.second;
      })->first;
  const gfx::Rgba8 background{static_cast<std::uint8_t>(common >> 16),
                              static_cast<std::uint8_t>(common >> 8 & 0xff),
                              static_cast<std::uint8_t>(common & 0xff), 255};
  return inkContrast(shot, box, background);
}

double inkContrast(const gfx::Image& shot, const PixelBox& box, const gfx::Rgba8& background) {
  const int x0 = std::max(0, box.x), x1 = std::min(shot.width(), box.x + box.width);
  const int y0 = std::max(0, box.y), y1 = std::min(shot.height(), box.y + box.height);
  double best = 1;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x)
      best = std::max(best, contrastRatio(shot.pixel(x, y), background));
  }
  return best;
}

std::string colourPhoto(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b,
                        bool band) {
  auto context = gfx::BitmapContext::create(width, height, gfx::BitmapFormat::RGBX);
  context->setFillColor(gfx::Color::rgb255(r, g, b));
  context->fillRect({0, 0, static_cast<double>(width), static_cast<double>(height)});
  if (band) {
    // In a photo 200 pixels high the band starts at 90 and is 20 high.
    context->setFillColor(gfx::Color::rgb255(250, 250, 250));
    context->fillRect({0, height * 0.45, static_cast<double>(width), height * 0.1});
  }
  return gfx::encodeJpeg(context->makeImage()).value_or("");
}

}  // namespace orvtest
