#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <utility>
#include <vector>

#include "platform/gfx/Color.h"
#include "platform/gfx/Geometry.h"
#include "platform/gfx/PixelMemory.h"

namespace gfx {

// An allocator that leaves elements made without a value uninitialised, so
// that pixel memory a decoder or a copy fills at once is written only once.
// Large blocks come from the pixel memory (PixelMemory.h), others from the
// heap.
template <typename T>
struct UninitialisedAllocator : std::allocator<T> {
  template <typename U>
  struct rebind {
    using other = UninitialisedAllocator<U>;
  };
  UninitialisedAllocator() = default;
  template <typename U>
  UninitialisedAllocator(const UninitialisedAllocator<U>&) noexcept {}
  T* allocate(std::size_t n) {
    if (n >= kPooledPixelBytes / sizeof(T)) {
      if (n > std::numeric_limits<std::size_t>::max() / sizeof(T))
        throw std::bad_array_new_length();
      return static_cast<T*>(allocatePixelMemory(n * sizeof(T)));
    }
    return std::allocator<T>::allocate(n);
  }
  void deallocate(T* p, std::size_t n) noexcept {
    if (n >= kPooledPixelBytes / sizeof(T)) {
      releasePixelMemory(p, n * sizeof(T));
      return;
    }
    std::allocator<T>::deallocate(p, n);
  }
  template <typename U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <typename U, typename... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};

// Native pixels (see Image::data); a new one of some size holds undefined
// values until written.
using PixelVector = std::vector<std::uint32_t, UninitialisedAllocator<std::uint32_t>>;

// How raw pixel memory handed to or taken from this layer is laid out; each
// pixel is four bytes in the order named.
enum class PixelLayout {
  RGBX,               // red, green, blue, one unused byte ("skip last"); opaque
  PremultipliedRGBA,  // red, green, blue premultiplied by alpha, then alpha
  RGBA,               // straight (not premultiplied) alpha last
};

// Native pixels (see Image::data) as straight (not premultiplied) samples,
// pixel by pixel: red, green, blue and, with `withAlpha`, alpha. Writes
// `count` x 3 or x 4 bytes to `out`. The conversion of
// Image::copyPixels(PixelLayout::RGBA) and of the PNG encoders.
void toStraightSamples(const std::uint32_t* pixels, std::size_t count, bool withAlpha,
                       std::uint8_t* out);

// The orientation an image is shown in, with the platform's numbering.
enum class ImageOrientation {
  Up = 0,
  Down = 1,
  Left = 2,
  Right = 3,
  UpMirrored = 4,
  DownMirrored = 5,
  LeftMirrored = 6,
  RightMirrored = 7,
};
// EXIF orientation codes 1 to 8 and back; an unknown code reads as Up.
int exifOrientationCode(ImageOrientation o);
ImageOrientation orientationFromExif(int code);
// Whether an image in orientation `o` is shown turned a quarter, its stored
// height across.
bool isTransposed(ImageOrientation o);

// An immutable bitmap: its pixels, a scale (pixels per point) and the
// orientation it is shown in. Copies share the pixels, so an image is cheap
// to pass around and safe to read from any thread. A default-constructed
// image is null and draws as nothing.
class Image {
 public:
  Image() = default;

  // An image from caller memory (copied). Null when a side is not positive,
  // the image is larger than maxPixels(), or bytesPerRow is too small.
  static Image fromPixels(int width, int height, int bytesPerRow, PixelLayout layout,
                          const std::uint8_t* data, double scale = 1,
                          ImageOrientation orientation = ImageOrientation::Up);
  // Largest width × height this layer makes or decodes (about 64 megapixels).
  static constexpr std::int64_t maxPixels() { return 64LL * 1024 * 1024; }

  bool isNull() const { return !pixels_; }
  explicit operator bool() const { return !isNull(); }
  int width() const;   // pixels
  int height() const;  // pixels
  bool hasAlpha() const;
  double scale() const { return scale_; }
  ImageOrientation orientation() const { return orientation_; }
  // Size in points: pixels divided by the scale, width and height exchanged
  // for the left and right orientations.
  Size size() const;

  // The same pixels with another scale and orientation.
  Image withScaleAndOrientation(double scale, ImageOrientation orientation) const;
  // The part inside `pixelRect` (limited to the image), scale 1, orientation
  // up; null when nothing is left.
  Image cropped(const Rect& pixelRect) const;

  // One pixel with straight alpha; row 0 is the top row as stored.
  Rgba8 pixel(int x, int y) const;
  // All pixels in the given layout, rows top to bottom, width × 4 bytes each.
  std::vector<std::uint8_t> copyPixels(PixelLayout layout) const;
  // True when both hold the same pixels (same size, same bytes).
  bool samePixels(const Image& other) const;

  // The stored pixels: 32 bits per pixel in native byte order, alpha (or an
  // unused byte) in the top 8 bits, colour premultiplied. For the drawing
  // back end and the codecs.
  const std::uint32_t* data() const;
  int bytesPerRow() const { return width() * 4; }

  // Takes over pixels in the native form above (`opaque`: the top byte is unused).
  static Image adoptNativePixels(int width, int height, bool opaque, PixelVector pixels,
                                 double scale = 1,
                                 ImageOrientation orientation = ImageOrientation::Up);
  // The same for opaque pixels whose top byte is 0xff already (a decoder
  // that fills it), without going over them again.
  static Image adoptOpaqueNativePixels(int width, int height, PixelVector pixels, double scale = 1);

 private:
  struct Pixels;
  std::shared_ptr<const Pixels> pixels_;
  double scale_ = 1;
  ImageOrientation orientation_ = ImageOrientation::Up;
};

}  // namespace gfx
