/*
 * Turns a name into an image read from disk and keeps the result in a process-wide map, so later
 * requests skip the file system. The logging lookup calls the quiet one and adds a warning, with a
 * separate set remembering the names already warned about. Neither container has a lock, so
 * lookups and clearing must share one thread.
 */
#include "platform/ui/ImageNamed.h"

#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <vector>

#include "platform/base/Log.h"
#include "platform/base/Paths.h"
#include "platform/gfx/BitmapContext.h"
#include "platform/gfx/ImageIO.h"
#include "platform/ui/Screen.h"

namespace ui {

namespace {

std::map<std::string, Image>& cache() {
  static std::map<std::string, Image> images;
  return images;
}

// The names whose absence was logged.
std::set<std::string>& reported() {
  static std::set<std::string> names;
  return names;
}

// A dot counts only after the last slash: "icons.v2/star" has no extension and gets ".png".
bool hasExtension(const std::string& name) {
  const auto slash = name.find_last_of('/');
  const auto dot = name.find_last_of('.');
  return dot != std::string::npos && (slash == std::string::npos || dot > slash);
}

Image load(const std::string& name) {
  const std::string resources = base::paths().resources;
  std::string stem = name, ext = ".png";
  if (hasExtension(name)) {
    const auto dot = name.find_last_of('.');
    stem = name.substr(0, dot);
    ext = name.substr(dot);
  }
  const int screenScale = std::max(1, static_cast<int>(std::lround(Screen::mainScreen().scale())));
  std::vector<int> scales;
  for (int s = screenScale; s >= 1; --s) scales.push_back(s);
  for (int s = screenScale + 1; s <= 3; ++s) scales.push_back(s);
  // The directory is the outer loop, so any readable scale in the resources directory wins over an
  // exact match in "images".
  for (const std::string& dir : {resources, resources + "/images"}) {
    for (int s : scales) {
      const std::string file =
          dir + "/" + stem + (s == 1 ? "" : "@" + std::to_string(s) + "x") + ext;
      std::error_code ec;
      if (!std::filesystem::is_regular_file(file, ec)) continue;
      Image image = gfx::readImageFile(file, s);
      if (!image.isNull()) return image;
    }
  }
  return {};
}

}  // namespace

Image imageNamedIfPresent(const std::string& name) {
  if (name.empty()) return {};
  auto& images = cache();
  if (auto it = images.find(name); it != images.end()) return it->second;
  Image image = load(name);
  // A null result is stored too, so a file added later stays unseen until clearImageCache.
  images[name] = image;
  return image;
}

Image imageNamed(const std::string& name) {
  Image image = imageNamedIfPresent(name);
  // One line per missing name, however often it is asked for.
  if (image.isNull() && !name.empty() && reported().insert(name).second) {
    base::logWarning("ui") << "no image named " << name;
  }
  return image;
}

void clearImageCache() {
  cache().clear();
  reported().clear();
}

Image imageWithColor(const Color& color, const Size& size, double scale) {
  const int w = static_cast<int>(std::lround(size.width * scale));
  const int h = static_cast<int>(std::lround(size.height * scale));
  auto ctx = gfx::BitmapContext::create(w, h, gfx::BitmapFormat::PremultipliedRGBA);
  if (!ctx) return {};
  ctx->setFillColor(color);
  ctx->fillRect(Rect(0, 0, w, h));
  return ctx->makeImage(scale);
}

}  // namespace ui
