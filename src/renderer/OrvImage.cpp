#include "renderer/OrvImage.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>

#include "platform/base/Files.h"
#include "platform/base/Log.h"
#include "platform/gfx/ImageIO.h"

namespace orvane {
namespace {

constexpr unsigned char kPngSignature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
constexpr std::size_t kHeaderBytes = 49;

std::uint32_t readBigEndian32(const unsigned char* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
         std::uint32_t{p[3]};
}

// A chunk type for the log: its four bytes, unprintable ones as '?'.
std::string printableType(const unsigned char* p) {
  std::string type(4, '?');
  for (int i = 0; i < 4; ++i) {
    if (p[i] >= 0x20 && p[i] < 0x7F) type[i] = static_cast<char>(p[i]);
  }
  return type;
}

void logDimensionsError(const char* path, const std::string& reason) {
  base::logError("renderer") << "error reading dimensions from file '" << path << "' (" << reason
                             << ")";
}

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

void readIHDR(const unsigned char* buffer, unsigned& position, IHDR_data& record) {
  record.width = readBigEndian32(buffer + position);
  record.height = readBigEndian32(buffer + position + 4);
  position += 8;
  record.bit_depth = buffer[position];
  record.colour_type = buffer[position + 1];
  record.compression_method = buffer[position + 2];
  record.filter_method = buffer[position + 3];
  record.interlace_method = buffer[position + 4];
  position += 9;
}

bool get_png_dimensions(const char* path, int& width, int& height) {
  if (!path) return false;
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path, "rb"));
  if (!file) {
    logDimensionsError(path, "file not found");
    return false;
  }
  unsigned char header[kHeaderBytes];
  if (std::fread(header, 1, kHeaderBytes, file.get()) != kHeaderBytes) {
    logDimensionsError(path, "PNG read");
    return false;
  }
  if (std::memcmp(header, kPngSignature, sizeof kPngSignature) != 0) {
    logDimensionsError(path, "PNG magic check");
    return false;
  }
  unsigned position = 8;
  std::uint32_t length = readBigEndian32(header + position);
  const unsigned char* type = header + position + 4;
  if (std::memcmp(type, "CgBI", 4) == 0 && length == 4) {
    position = 24;
    length = readBigEndian32(header + position);
    type = header + position + 4;
  }
  if (std::memcmp(type, "IHDR", 4) == 0 && length == 13) {
    position += 8;
    IHDR_data record;
    readIHDR(header, position, record);
    width = static_cast<int>(record.width);
    height = static_cast<int>(record.height);
    return true;
  }
  logDimensionsError(
      path, "IHDR check: " + printableType(type) + ", " + std::to_string(static_cast<int>(length)));
  return false;
}

OrvImage::OrvImage(std::uint32_t width, std::uint32_t height, std::string path)
    : width_(width), height_(height), path_(std::move(path)) {}

const gfx::Image& OrvImage::getImageRef() {
  if (image_) return image_;
  std::optional<std::string> bytes = base::files::readFile(path_);
  if (!bytes) throw std::runtime_error("cannot open the icon " + path_);
  image_ = gfx::decodePng(*bytes);
  return image_;
}

}  // namespace orvane
