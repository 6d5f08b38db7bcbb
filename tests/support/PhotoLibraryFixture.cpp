/*
 * Paints synthetic photos and writes them to disk as an album tree. Each list entry is painted,
 * encoded by its file extension, written and then given its own modification time. The position in
 * the list drives both the colours and the time, so reordering the list changes the pictures too.
 */
#include "support/PhotoLibraryFixture.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/gfx/ImageIO.h"

namespace phototest {

namespace {

// Clamps, then rounds to the nearest byte: 0.5 gives 127.5 + 0.5 = 128.
std::uint8_t channel(double value) {
  return static_cast<std::uint8_t>(std::clamp(value, 0.0, 1.0) * 255.0 + 0.5);
}

bool endsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() &&
         text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

gfx::Image testPicture(int width, int height, double hue) {
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4);
  // A fortieth of the shorter side, but at least 2 pixels: 640x480 gets 12.
  const int frame = std::max(2, std::min(width, height) / 40);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // The divisor is at least 1, so a picture one pixel wide does not divide by zero.
      const double u = static_cast<double>(x) / std::max(1, width - 1);
      const double v = static_cast<double>(y) / std::max(1, height - 1);
      const bool edge = x < frame || y < frame || x >= width - frame || y >= height - frame;
      auto* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
      if (edge) {
        p[0] = p[1] = p[2] = 30;
      } else {
        p[0] = channel(0.5 + 0.5 * std::cos(6.2832 * (hue + u * 0.5)));
        p[1] = channel(0.5 + 0.5 * std::cos(6.2832 * (hue + v * 0.5 + 0.33)));
        p[2] = channel(0.5 + 0.5 * std::cos(6.2832 * (hue + (u + v) * 0.25 + 0.66)));
      }
      p[3] = 255;
    }
  }
  return gfx::Image::fromPixels(width, height, width * 4, gfx::PixelLayout::RGBA, rgba.data());
}

void writePhotoLibrary(const std::string& folder, const std::vector<LibraryPhoto>& photos) {
  namespace fs = std::filesystem;
  fs::create_directories(folder);
  // Times start a day back and grow by a minute per photo, so up to 1440 photos stay in the past.
  const auto start = fs::file_time_type::clock::now() - std::chrono::hours(24);
  int index = 0;
  for (const auto& photo : photos) {
    const fs::path dir = fs::path(folder) / photo.album;
    fs::create_directories(dir);
    const auto picture = testPicture(photo.width, photo.height, 0.13 * index);
    std::optional<std::string> bytes;
    if (endsWith(photo.file, ".png")) {
      bytes = gfx::encodePng(picture);
    } else {
      bytes = gfx::encodeJpeg(picture, photo.properties);
    }
    if (!bytes) throw std::runtime_error("cannot encode test photo " + photo.file);
    const fs::path path = dir / photo.file;
    // The temporary stream closes at the end of this statement, before the time is set; a later
    // flush would overwrite that time.
    std::ofstream(path, std::ios::binary)
        .write(bytes->data(), static_cast<std::streamsize>(bytes->size()));
    fs::last_write_time(path, start + std::chrono::minutes(index));
    ++index;
  }
}

}  // namespace phototest
