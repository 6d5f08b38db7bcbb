#pragma once

#include <cstdint>
#include <memory>

#include "platform/gfx/GraphicsContext.h"

namespace gfx {

enum class BitmapFormat {
  RGBX,               // opaque: the fourth byte of each pixel is unused
  PremultipliedRGBA,  // with alpha
};

// A context that draws into pixels (32 bits each, 8 bits per part),
// antialiased. RGBX bitmaps start opaque black, RGBA bitmaps transparent.
class BitmapContext final : public GraphicsContext {
 public:
  // Nothing when a side is not positive, the bitmap would exceed
  // Image::maxPixels(), or memory cannot be had.
  static std::unique_ptr<BitmapContext> create(int width, int height, BitmapFormat format,
                                               Origin origin = Origin::TopLeft);
  // A context that draws into pixels the caller owns (a window texture's
  // locked memory), laid out as pixelData() describes with `bytesPerRow`
  // bytes a row (a multiple of 4, at least width × 4). They are not cleared:
  // what they hold stays until drawn over. They must outlive the context,
  // which flushes every drawing into them when it is destroyed. takeImage()
  // gives a copy. Nothing on the same conditions as create(), or for a null
  // pointer or too short rows.
  static std::unique_ptr<BitmapContext> createOver(std::uint8_t* pixels, int width, int height,
                                                   int bytesPerRow, BitmapFormat format,
                                                   Origin origin = Origin::TopLeft);
  ~BitmapContext() override;

  BitmapFormat format() const { return format_; }
  // A copy of the pixels drawn so far, as an image of the given scale.
  Image makeImage(double scale = 1) const;
  // The pixels drawn so far, in place (no copy): bytesPerRow() bytes a row,
  // row 0 at the top, each pixel a native-endian 32-bit word with alpha
  // (unused for RGBX) in the high byte. Valid until the next drawing; null
  // once takeImage() has moved them out.
  const std::uint8_t* pixelData() const;
  int bytesPerRow() const;
  // The pixels drawn, moved into an image without a copy. The context draws
  // nothing after this; makeImage gives a null image and pixel() nothing.
  Image takeImage(double scale = 1);
  // One pixel with straight alpha; row 0 is the top row of the bitmap.
  Rgba8 pixel(int x, int y) const;
  // Clears to transparent (RGBA) or black (RGBX), ignoring the clip.
  void clearAll();

 private:
  struct Impl;
  BitmapContext(int width, int height, BitmapFormat format, Origin origin,
                std::unique_ptr<Impl> impl);
  // The context drawing into `pixels` for create() and createOver().
  static std::unique_ptr<BitmapContext> over(std::unique_ptr<Impl> impl, std::uint8_t* pixels,
                                             int width, int height, int bytesPerRow,
                                             BitmapFormat format, Origin origin);

  void onSave() override;
  void onRestore() override;
  void onFill(const Path& path, FillRule rule, const Paint& paint) override;
  void onStroke(const Path& path, const AffineTransform& userToBase) override;
  void onClip(const Path& path, FillRule rule) override;
  void onDrawImage(const Image& image, const AffineTransform& unitToBase,
                   const Rect& baseBounds) override;
  void onDrawText(const TextLayout& layout, const AffineTransform& layoutToBase,
                  const Rect& userRect) override;
  // Map label glyphs: each glyph's coverage (fill, or halo stroke) comes from
  // a process-wide cache of masks (see BitmapContext.cpp: at most 4096 masks
  // and 16 MB), painted in the current colour. A halo's stroke follows the
  // coarse stroke antialiasing.
  void onShowGlyphs(const GlyphRun& run) override;

  // Zeroes the pixels before their first drawing or read, unless that
  // drawing sets every pixel anyway.
  void clearUnlessOverwritten(bool overwritesEveryPixel) const;
  // Whether a drawing whose paint is `opaque` and that covers the bitmap
  // sets every pixel under the current alpha and clip.
  bool overwritesEveryPixel(bool opaque) const;

  BitmapFormat format_;
  std::unique_ptr<Impl> impl_;
};

}  // namespace gfx
