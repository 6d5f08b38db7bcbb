/*
 * Keeps bitmaps as shared blocks of 32-bit premultiplied pixels and converts them to and from byte
 * layouts. Raw memory and crops are first copied into a new pixel vector, which then goes through
 * adoptNativePixels for the size checks and the wrapping. Once wrapped, the block is const, so
 * copies of an image can share it while scale and orientation stay separate in each copy. Reading
 * straight colour divides the alpha back out, whereas comparison works on the stored values.
 * Rejected arguments give a null image, which the accessors report as zero size and no data.
 */
#include "platform/gfx/Image.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace gfx {

// The block that copies of an image share. The factories ensure that data holds exactly width x
// height values, row after row without padding, so pixel (x, y) is at y * width + x.
struct Image::Pixels {
  int width = 0;
  int height = 0;
  bool opaque = true;
  PixelVector data;
};

namespace {

// Adding 127 before the division rounds to the nearest value: 200 at alpha 128 gives 25727 / 255 =
// 100.
std::uint8_t premultiply(std::uint8_t c, std::uint8_t a) {
  return static_cast<std::uint8_t>((c * a + 127) / 255);
}

// Rounds to nearest too, but the round trip can lose a level: 100 at alpha 128 gives 25564 / 128 =
// 199, not the 200 it came from. The limit of 255 matters when a colour exceeds its alpha, and
// alpha 0 must return early to avoid dividing by zero.
std::uint8_t unpremultiply(std::uint8_t c, std::uint8_t a) {
  if (a == 0) return 0;
  return static_cast<std::uint8_t>(std::min(255, (c * 255 + a / 2) / a));
}

}  // namespace

void toStraightSamples(const std::uint32_t* pixels, std::size_t count, bool withAlpha,
                       std::uint8_t* out) {
  // Most pixels of a map tile are opaque, where the samples are the stored
  // ones: the division is left for the others.
  const auto straight = [](std::uint32_t c, std::uint32_t a) -> std::uint8_t {
    if (a == 255) return static_cast<std::uint8_t>(c);
    return unpremultiply(static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(a));
  };
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint32_t v = pixels[i];
    const std::uint32_t a = v >> 24;
    *out++ = straight((v >> 16) & 0xff, a);
    *out++ = straight((v >> 8) & 0xff, a);
    *out++ = straight(v & 0xff, a);
    if (withAlpha) *out++ = static_cast<std::uint8_t>(a);
  }
}

// The enum's own numbering differs from EXIF's, so the codes are mapped case by case;
// orientationFromExif is the inverse and must change with it.
int exifOrientationCode(ImageOrientation o) {
  switch (o) {
    case ImageOrientation::Up:
      return 1;
    case ImageOrientation::UpMirrored:
      return 2;
    case ImageOrientation::Down:
      return 3;
    case ImageOrientation::DownMirrored:
      return 4;
    case ImageOrientation::LeftMirrored:
      return 5;
    case ImageOrientation::Right:
      return 6;
    case ImageOrientation::RightMirrored:
      return 7;
    case ImageOrientation::Left:
      return 8;
  }
  return 1;
}

ImageOrientation orientationFromExif(int code) {
  switch (code) {
    case 2:
      return ImageOrientation::UpMirrored;
    case 3:
      return ImageOrientation::Down;
    case 4:
      return ImageOrientation::DownMirrored;
    case 5:
      return ImageOrientation::LeftMirrored;
    case 6:
      return ImageOrientation::Right;
    case 7:
      return ImageOrientation::RightMirrored;
    case 8:
      return ImageOrientation::Left;
    default:
      return ImageOrientation::Up;
  }
}

Image Image::adoptNativePixels(int width, int height, bool opaque, PixelVector pixels, double scale,
                               ImageOrientation orientation) {
  // The product is taken in 64 bits because two large int sides could overflow before the limit is
  // tested. The exact length match is what lets later reads index by width and height alone.
  if (width <= 0 || height <= 0 || static_cast<std::int64_t>(width) * height > maxPixels() ||
      pixels.size() != static_cast<std::size_t>(width) * height)
    return {};
  auto p = std::make_shared<Pixels>();
  p->width = width;
  p->height = height;
  p->opaque = opaque;
  p->data = std::move(pixels);
  // Readers such as pixel() take alpha from the top byte whatever the opaque flag says, so an
  // unused byte has to become 0xff here, before the block turns const.
  if (opaque)
    for (auto& v : p->data) v |= 0xff000000u;
  Image img;
  img.pixels_ = std::move(p);
  // A zero, negative or NaN scale becomes 1, which keeps the division in size() valid.
  img.scale_ = scale > 0 ? scale : 1;
  img.orientation_ = orientation;
  return img;
}

// The top bytes are not checked: a pixel arriving with 0 there would be read back by pixel() as
// transparent black although hasAlpha() says false.
Image Image::adoptOpaqueNativePixels(int width, int height, PixelVector pixels, double scale) {
  if (width <= 0 || height <= 0 || static_cast<std::int64_t>(width) * height > maxPixels() ||
      pixels.size() != static_cast<std::size_t>(width) * height)
    return {};
  auto p = std::make_shared<Pixels>();
  p->width = width;
  p->height = height;
  p->opaque = true;
  p->data = std::move(pixels);
  Image img;
  img.pixels_ = std::move(p);
  img.scale_ = scale > 0 ? scale : 1;
  return img;
}

Image Image::fromPixels(int width, int height, int bytesPerRow, PixelLayout layout,
                        const std::uint8_t* data, double scale, ImageOrientation orientation) {
  if (!data || width <= 0 || height <= 0 || bytesPerRow < width * 4 ||
      static_cast<std::int64_t>(width) * height > maxPixels())
    return {};
  PixelVector px(static_cast<std::size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    // Rows start bytesPerRow apart, so padding after the last pixel of a row is skipped.
    const std::uint8_t* row = data + static_cast<std::size_t>(y) * bytesPerRow;
    for (int x = 0; x < width; ++x) {
      const std::uint8_t* s = row + x * 4;
      std::uint8_t r = s[0], g = s[1], b = s[2], a = s[3];
      if (layout == PixelLayout::RGBX) {
        a = 255;
      } else if (layout == PixelLayout::RGBA) {
        r = premultiply(r, a);
        g = premultiply(g, a);
        b = premultiply(b, a);
      } else {
        // Premultiplied input must not hold colour above its alpha.
        r = std::min(r, a);
        g = std::min(g, a);
        b = std::min(b, a);
      }
      // Shifts make the packing independent of byte order. Straight red 200 at alpha 128 is stored
      // as 0x80640000.
      px[static_cast<std::size_t>(y) * width + x] =
          (std::uint32_t{a} << 24) | (std::uint32_t{r} << 16) | (std::uint32_t{g} << 8) | b;
    }
  }
  // Only RGBX counts as opaque; the other layouts report hasAlpha() even if every alpha is 255.
  return adoptNativePixels(width, height, layout == PixelLayout::RGBX, std::move(px), scale,
                           orientation);
}

int Image::width() const {
  return pixels_ ? pixels_->width : 0;
}
int Image::height() const {
  return pixels_ ? pixels_->height : 0;
}
bool Image::hasAlpha() const {
  return pixels_ && !pixels_->opaque;
}
const std::uint32_t* Image::data() const {
  return pixels_ ? pixels_->data.data() : nullptr;
}

bool isTransposed(ImageOrientation o) {
  return o == ImageOrientation::Left || o == ImageOrientation::Right ||
         o == ImageOrientation::LeftMirrored || o == ImageOrientation::RightMirrored;
}

// For example, 300 x 200 pixels at scale 2 measure 150 x 100 points, or 100 x 150 when turned
// Right.
Size Image::size() const {
  if (!pixels_) return {};
  const double w = width() / scale_, h = height() / scale_;
  return isTransposed(orientation_) ? Size(h, w) : Size(w, h);
}

Image Image::withScaleAndOrientation(double scale, ImageOrientation orientation) const {
  Image img = *this;
  img.scale_ = scale > 0 ? scale : 1;
  img.orientation_ = orientation;
  return img;
}

Image Image::cropped(const Rect& pixelRect) const {
  if (!pixels_) return {};
  // Limiting the rectangle to the image keeps the row copies below inside the source block.
  const Rect r = pixelRect.standardized().integral().intersection(Rect(0, 0, width(), height()));
  if (r.isEmpty()) return {};
  const int x0 = static_cast<int>(r.x), y0 = static_cast<int>(r.y);
  const int w = static_cast<int>(r.width), h = static_cast<int>(r.height);
  PixelVector px(static_cast<std::size_t>(w) * h);
  // Copies row by row, since source rows are width() apart and the new ones w apart. In an image
  // 10 wide, a crop from (2, 3) starts at index 32.
  for (int y = 0; y < h; ++y)
    std::memcpy(&px[static_cast<std::size_t>(y) * w],
                &pixels_->data[static_cast<std::size_t>(y0 + y) * width() + x0], w * 4);
  return adoptNativePixels(w, h, pixels_->opaque, std::move(px));
}

Rgba8 Image::pixel(int x, int y) const {
  if (!pixels_ || x < 0 || y < 0 || x >= width() || y >= height()) return {};
  const std::uint32_t v = pixels_->data[static_cast<std::size_t>(y) * width() + x];
  const std::uint8_t a = v >> 24;
  return {unpremultiply((v >> 16) & 0xff, a), unpremultiply((v >> 8) & 0xff, a),
          unpremultiply(v & 0xff, a), a};
}

std::vector<std::uint8_t> Image::copyPixels(PixelLayout layout) const {
  std::vector<std::uint8_t> out;
  if (!pixels_) return out;
  out.resize(pixels_->data.size() * 4);
  if (layout == PixelLayout::RGBA) {
    toStraightSamples(pixels_->data.data(), pixels_->data.size(), true, out.data());
    return out;
  }
  std::size_t i = 0;
  for (std::uint32_t v : pixels_->data) {
    std::uint8_t a = v >> 24, r = (v >> 16) & 0xff, g = (v >> 8) & 0xff, b = v & 0xff;
    // The fourth byte is written as 0 for RGBX. Colours stay premultiplied here, so translucent
    // pixels come out darkened, as if drawn over black.
    if (layout == PixelLayout::RGBX) a = 0;
    out[i++] = r;
    out[i++] = g;
    out[i++] = b;
    out[i++] = a;
  }
  return out;
}

// Two null images are equal. Sides are compared as well as data because 2 x 3 and 3 x 2 images can
// hold the same sequence; scale, orientation and the opaque flag are ignored.
bool Image::samePixels(const Image& other) const {
  if (isNull() || other.isNull()) return isNull() && other.isNull();
  return width() == other.width() && height() == other.height() &&
         pixels_->data == other.pixels_->data;
}

}  // namespace gfx
