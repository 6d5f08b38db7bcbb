#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "platform/gfx/Image.h"

// PNG and JPEG decoding and encoding, in memory and on disk, and image
// metadata. Input bytes are untrusted: damaged or hostile data yields
// nothing (with a logged line), never a crash, and no decode allocates more
// than Image::maxPixels() pixels. Any thread.
namespace gfx {

enum class ImageFormat { Unknown, Png, Jpeg };
ImageFormat sniffImageFormat(std::string_view bytes);

// PNG or JPEG by their signature. A JPEG's EXIF orientation becomes the
// image's orientation (the pixels stay as stored).
Image decodeImage(std::string_view bytes, double scale = 1);
Image decodePng(std::string_view bytes, double scale = 1);
Image decodeJpeg(std::string_view bytes, double scale = 1);
Image readImageFile(const std::string& path, double scale = 1);
// decodeImage() for pictures of at most `maxPixels` pixels (width × height,
// read from the header before decoding); a larger one yields nothing, with
// a logged line, and is not decoded.
Image decodeImageWithinPixelLimit(std::string_view bytes, std::int64_t maxPixels, double scale = 1);
// decodeImageWithinPixelLimit() of a picture to be shown at most
// `shownPixelWidth` pixels wide (its orientation applied). A JPEG wider than
// that is decoded at the least of libjpeg's reduced sizes (n/8 of its own)
// that is still that wide, with a scale that keeps its width in points the
// whole picture's width in pixels; other pictures are decoded whole.
Image decodeImageForWidth(std::string_view bytes, std::int64_t maxPixels, double shownPixelWidth);
// The largest picture taken from outside the program (downloads, files of
// the photo library): 40 megapixels.
inline constexpr std::int64_t kMaxOutsidePicturePixels = 40LL * 1000 * 1000;

// The pixel size a PNG or JPEG states in its header, read without decoding
// the image (a JPEG's markers up to its first frame header); nothing when the
// bytes are neither or the header does not read.
struct ImagePixelSize {
  std::int64_t width = 0;
  std::int64_t height = 0;
};
std::optional<ImagePixelSize> readImagePixelSize(std::string_view leadingBytes);

// How a PNG is compressed. Small: every row filtered as suits it and zlib's
// usual level, for images of every kind. Fast: rows unfiltered and zlib's
// fastest level, for images of flat colour and sharp edges written often
// (map tiles): several times faster, and on such images about as small.
enum class PngCompression { Small, Fast };

// Opaque images are written as RGB, others as RGBA with straight alpha.
std::optional<std::string> encodePng(const Image& image,
                                     PngCompression compression = PngCompression::Small);
// Quality 0..1. Alpha is dropped (the colour is taken as drawn over black).
std::optional<std::string> encodeJpeg(const Image& image, double quality = 0.75);
// JPEG with metadata. `properties` uses the keys of readJpegProperties below;
// "LossyCompressionQuality" (0..1) sets the quality, else 0.75. Keys that are
// not understood are ignored.
std::optional<std::string> encodeJpeg(const Image& image, const nlohmann::json& properties);
// Writes atomically; false with a logged line on failure.
bool writePngFile(const Image& image, const std::string& path);

// The metadata of a JPEG as a dictionary:
//   "PixelWidth", "PixelHeight": numbers
//   "Orientation": EXIF code 1..8 (absent when the file has none)
//   "{TIFF}": {"Orientation", "XResolution", "YResolution"}
//   "{GPS}": {"Latitude", "Longitude" (degrees, positive), "LatitudeRef" ("N"/"S"),
//             "LongitudeRef" ("E"/"W"), "Altitude" (metres, positive),
//             "AltitudeRef" (0 above, 1 below sea level), "ImgDirection" (degrees),
//             "ImgDirectionRef" ("T"/"M"), "DateStamp" ("yyyy:MM:dd"),
//             "TimeStamp" ("HH:mm:ss")}
// Nothing when the bytes are not a readable JPEG.
std::optional<nlohmann::json> readJpegProperties(std::string_view bytes);
// The JPEG `bytes` without the location in its EXIF block: the GPS directory
// (position, altitude, heading, the time of the fix) goes, the other
// metadata and the compressed picture stay as they are. An EXIF block that
// cannot be read goes whole. Bytes that are no JPEG, or hold no EXIF
// location, come back unchanged.
std::string jpegWithoutLocation(std::string_view bytes);

// The fields of a PNG file's header, read without decoding the image. Only
// the first 49 bytes are examined; a platform-optimised PNG whose first
// chunk is "CgBI" of length 4 is read from the chunk after it.
struct PngHeader {
  enum class Status { Ok, CannotOpen, TooShort, BadSignature, BadHeaderChunk };
  Status status = Status::TooShort;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint8_t bitDepth = 0;
  std::uint8_t colorType = 0;
  std::uint8_t compressionMethod = 0;
  std::uint8_t filterMethod = 0;
  std::uint8_t interlaceMethod = 0;
  // The chunk that was checked for "IHDR" (set with BadHeaderChunk and Ok).
  char chunkType[4] = {0, 0, 0, 0};
  std::uint32_t chunkLength = 0;

  bool ok() const { return status == Status::Ok; }
};
PngHeader readPngHeader(std::string_view leadingBytes);
// CannotOpen when the file does not open; otherwise as above.
PngHeader readPngHeaderFromFile(const std::string& path);

}  // namespace gfx
