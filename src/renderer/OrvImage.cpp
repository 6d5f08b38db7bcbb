/*
 * Gets at PNG files at two costs: get_png_dimensions takes the size from the header alone, while
 * OrvImage decodes the whole file when the picture is first asked for and then keeps it. The two
 * also fail differently: the header path logs and returns false, whereas an icon file that cannot
 * be read throws.
 */
#include "renderer/OrvImage.h"

#include <optional>
#include <stdexcept>
#include <string>

#include "platform/base/Files.h"
#include "platform/base/Log.h"
#include "platform/gfx/ImageIO.h"

namespace orvane {
namespace {

std::uint32_t readBigEndian32(const unsigned char* p) {
  // Each byte is widened to 32 unsigned bits before shifting, since a first byte of 0x80 or more
  // would not fit a signed int after a shift by 24. The bytes 00 00 01 00 give 256.
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
         std::uint32_t{p[3]};
}

// A chunk type for the log: its four bytes, unprintable ones as '?'.
std::string printableType(const char* p) {
  std::string type(4, '?');
  for (int i = 0; i < 4; ++i) {
    const auto c = static_cast<unsigned char>(p[i]);
    if (c >= 0x20 && c < 0x7F) type[i] = static_cast<char>(c);
  }
  return type;
}

// Why the header could not be used, as the log names it.
std::string failureReason(const gfx::PngHeader& header) {
  switch (header.status) {
    case gfx::PngHeader::Status::CannotOpen:
      return "file not found";
    case gfx::PngHeader::Status::TooShort:
      return "PNG read";
    case gfx::PngHeader::Status::BadSignature:
      return "PNG magic check";
    default:
      return "IHDR check: " + printableType(header.chunkType) + ", " +
             std::to_string(static_cast<int>(header.chunkLength));
  }
}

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
  // Five bytes for the fields just read and four for the check sum, which is skipped without being
  // verified.
  position += 9;
}

bool get_png_dimensions(const char* path, int& width, int& height) {
  if (!path) return false;
  const gfx::PngHeader header = gfx::readPngHeaderFromFile(path);
  if (!header.ok()) {
    base::logError("renderer") << "error reading dimensions from file '" << path << "' ("
                               << failureReason(header) << ")";
    return false;
  }
  // The outputs are written only on success, so after a false return the caller's variables still
  // hold their old values.
  width = static_cast<int>(header.width);
  height = static_cast<int>(header.height);
  return true;
}

OrvImage::OrvImage(std::uint32_t width, std::uint32_t height, std::string path)
    : width_(width), height_(height), path_(std::move(path)) {}

// The reference is to the member itself, so it must not outlive this object.
const gfx::Image& OrvImage::getImageRef() {
  if (image_) return image_;
  std::optional<std::string> bytes = base::files::readFile(path_);
  if (!bytes) throw std::runtime_error("cannot open the icon " + path_);
  image_ = gfx::decodePng(*bytes);
  return image_;
}

}  // namespace orvane
