#pragma once

#include <cstdint>
#include <string>

#include "platform/gfx/Image.h"

namespace orvane {

// The fields of a PNG IHDR record as read.
struct IHDR_data {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint8_t bit_depth = 0;
  std::uint8_t colour_type = 0;
  std::uint8_t compression_method = 0;
  std::uint8_t filter_method = 0;
  std::uint8_t interlace_method = 0;
};

// Decodes the IHDR data at `position` of `buffer` (width and height
// big-endian, then the five bytes); `position` advances past the record and
// its check sum (17 bytes). The caller guarantees 13 readable bytes.
void readIHDR(const unsigned char* buffer, unsigned& position, IHDR_data& record);

// The pixel size of a PNG file, read from its header without decoding it: the
// first chunk must be IHDR, or a "CgBI" chunk of length 4 followed by IHDR
// (the phone platform's optimised PNG). False, with one logged line, when the
// file does not open, is shorter than 49 bytes, is not a PNG or has no IHDR
// there; a null path returns false without a message.
bool get_png_dimensions(const char* path, int& width, int& height);

// One icon of the style: its drawing size in bitmap pixels, its PNG file and
// the decoded picture, loaded on first use. Owned by its symbolizer; icons of
// copied symbolizers are shared.
class OrvImage {
 public:
  // Stores the three values; no file access.
  OrvImage(std::uint32_t width, std::uint32_t height, std::string path);
  OrvImage(const OrvImage&) = delete;
  OrvImage& operator=(const OrvImage&) = delete;

  std::uint32_t width() const { return width_; }
  std::uint32_t height() const { return height_; }
  const std::string& path() const { return path_; }

  // The decoded picture. The first call that finds none reads the file and
  // decodes it: throws std::runtime_error when the file does not open; a file
  // that does not decode leaves the picture null (drawn as nothing, logged),
  // and the next call tries again.
  const gfx::Image& getImageRef();

 private:
  std::uint32_t width_;
  std::uint32_t height_;
  gfx::Image image_;
  std::string path_;
};

}  // namespace orvane
