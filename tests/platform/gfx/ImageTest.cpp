/*
 * Checks pixel storage, the PNG and JPEG encoders and decoders, and the metadata readers. Most
 * tests encode a gradient() picture, decode it and compare pixels, exactly or through meanError().
 * Others alter the encoded bytes first; putBigEndian() and withHeaderSize() renew the checksums,
 * so that a refusal comes from the altered value and not from a checksum mismatch. Scan counts the
 * project's encoder is not asked for come from progressiveJpeg(), which drives libjpeg directly.
 * Where decoding is expected to fail, a LogCapture takes the log lines for as long as it is in
 * scope.
 */
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <jpeglib.h>
#include <nlohmann/json.hpp>
#include <zlib.h>

#include "GfxTestSupport.h"
#include "platform/base/Files.h"
#include "platform/base/Log.h"
#include "platform/gfx/BitmapContext.h"
#include "platform/gfx/Image.h"
#include "platform/gfx/ImageIO.h"
#include "platform/gfx/ImageOperations.h"
#include "support/TempDir.h"

namespace gfx {
namespace {

// A test picture with smooth gradients and a few hard edges.
Image gradient(int w, int h, bool alpha) {
  // Red follows x and green follows y, so exchanged axes show up as wrong pixels, and blue jumps
  // from 40 to 200 at half the width.
  std::vector<std::uint8_t> px;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Runs from 0 to 255 across the width: for w = 37, x = 18 gives 18 * 255 / 36 = 127. The
      // max() keeps a picture one pixel wide from dividing by zero.
      px.push_back(static_cast<std::uint8_t>(x * 255 / std::max(1, w - 1)));
      px.push_back(static_cast<std::uint8_t>(y * 255 / std::max(1, h - 1)));
      px.push_back(x < w / 2 ? 40 : 200);
      // A third of the pixels is opaque. The rest take an alpha from their column, 0 in column 0
      // and 252 in column 36, so transparent, faint and nearly opaque pixels all occur. The 0 of
      // the opaque case is the byte RGBX ignores.
      px.push_back(alpha ? static_cast<std::uint8_t>((x + y) % 3 == 0 ? 255 : (x * 7) % 256) : 0);
    }
  return Image::fromPixels(w, h, w * 4, alpha ? PixelLayout::RGBA : PixelLayout::RGBX, px.data());
}

double meanError(const Image& a, const Image& b) {
  // The mean difference per colour channel on the 0 to 255 scale, alpha left out. The loops follow
  // a's stored width and height, so `b` needs the same size, and an empty `a` would divide by
  // zero.
  double sum = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const Rgba8 p = a.pixel(x, y), q = b.pixel(x, y);
      sum += std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b);
    }
  return sum / (3.0 * a.width() * a.height());
}

void putBigEndian(std::string& s, std::size_t at, std::uint32_t v) {
  // Overwrites four bytes in place, so the string must already reach at + 4. The casts keep the
  // low eight bits: 6 becomes 0, 0, 0, 6.
  s[at] = static_cast<char>(v >> 24);
  s[at + 1] = static_cast<char>(v >> 16);
  s[at + 2] = static_cast<char>(v >> 8);
  s[at + 3] = static_cast<char>(v);
}

// Rewrites the IHDR size of a PNG and its checksum.
std::string withHeaderSize(std::string png, std::uint32_t w, std::uint32_t h) {
  // A PNG has 8 signature bytes, then the header chunk's length and type of 4 bytes each, which
  // puts the width at 16 and the height at 20.
  putBigEndian(png, 16, w);
  putBigEndian(png, 20, h);
  // The checksum covers the chunk's type and its 13 data bytes, 17 from offset 12 on, and is
  // stored right after them at 29. It has to be computed after both sizes are in place.
  const auto crc = crc32(0, reinterpret_cast<const Bytef*>(png.data() + 12), 17);
  putBigEndian(png, 29, static_cast<std::uint32_t>(crc));
  return png;
}

TEST(ImageTest, PixelLayoutsAndCopies) {
  const std::uint8_t rgbx[] = {10, 20, 30, 99};
  const Image a = Image::fromPixels(1, 1, 4, PixelLayout::RGBX, rgbx);
  EXPECT_EQ(a.pixel(0, 0), (Rgba8{10, 20, 30, 255})) << "the fourth byte is unused";
  EXPECT_FALSE(a.hasAlpha());

  const std::uint8_t straight[] = {255, 0, 0, 128};
  const Image b = Image::fromPixels(1, 1, 4, PixelLayout::RGBA, straight);
  EXPECT_TRUE(b.hasAlpha());
  EXPECT_EQ(b.pixel(0, 0), (Rgba8{255, 0, 0, 128}));
  // Premultiplied red is 255 * 128 / 255 = 128, and alpha itself is unchanged.
  EXPECT_EQ(b.copyPixels(PixelLayout::PremultipliedRGBA),
            (std::vector<std::uint8_t>{128, 0, 0, 128}));

  // Bad sizes, a stride below the row's need and a null pointer all give a null image. Two pixels
  // need 8 bytes a row, and the array behind them has 4.
  EXPECT_TRUE(Image::fromPixels(0, 1, 4, PixelLayout::RGBX, rgbx).isNull());
  EXPECT_TRUE(Image::fromPixels(2, 1, 4, PixelLayout::RGBX, rgbx).isNull()) << "row too short";
  EXPECT_TRUE(Image::fromPixels(1, 1, 4, PixelLayout::RGBX, nullptr).isNull());
}

// Native premultiplied pixels back to straight samples: the stored colour
// where opaque, 0 where transparent, rounded division between, and colour
// above alpha (not premultiplied, as a stray pixel can be) held at 255.
TEST(ImageTest, StraightSamplesUndoThePremultiplication) {
  struct Case {
    // Laid out as 0xAARRGGBB.
    std::uint32_t native;
    std::uint8_t r, g, b, a;
  };
  // In 0x0ac80a01 alpha is 10: red 200 * 255 / 10 is far above 255 and is held there, green 10
  // gives exactly 255, and blue 1 gives 25.5, rounded up to 26. In 0x80400000 red 64 gives 127.5,
  // hence 128.
  const Case cases[] = {
      {0xff102030, 0x10, 0x20, 0x30, 255}, {0x00050607, 0, 0, 0, 0},
      {0x80400000, 128, 0, 0, 128},        {0x0ac80a01, 255, 255, 26, 10},
      {0x01010000, 255, 0, 0, 1},          {0xfefe7f00, 255, 128, 0, 254},
  };
  std::vector<std::uint32_t> pixels;
  std::vector<std::uint8_t> rgba, rgb;
  for (const Case& c : cases) {
    pixels.push_back(c.native);
    rgba.insert(rgba.end(), {c.r, c.g, c.b, c.a});
    rgb.insert(rgb.end(), {c.r, c.g, c.b});
  }
  std::vector<std::uint8_t> out(rgba.size());
  // With true the output has four bytes a pixel including alpha.
  toStraightSamples(pixels.data(), pixels.size(), true, out.data());
  EXPECT_EQ(out, rgba);
  out.assign(rgb.size(), 0);
  // With false alpha is dropped and three bytes a pixel are written, yet the colours are still
  // divided by it, so they equal those of the RGBA run.
  toStraightSamples(pixels.data(), pixels.size(), false, out.data());
  EXPECT_EQ(out, rgb);
  const Image image = Image::adoptNativePixels(static_cast<int>(pixels.size()), 1, false,
                                               PixelVector(pixels.begin(), pixels.end()));
  // The same pixels held in an Image have to give the same samples as the bare function.
  EXPECT_EQ(image.copyPixels(PixelLayout::RGBA), rgba);
}

TEST(ImageTest, SizeScaleOrientationAndCrop) {
  const Image img = gradient(40, 20, false).withScaleAndOrientation(2, ImageOrientation::Right);
  // 40 × 20 pixels at scale 2 are 20 × 10 points, shown turned as 10 × 20.
  EXPECT_EQ(img.size(), (Size{10, 20})) << "points, sides exchanged for a turned image";
  // Clipped in stored pixels, x from -5 to 5 becomes 0 to 5 and y from 15 to 115 becomes 15 to 20.
  // Neither the scale nor the turn enters into it, and the result carries neither.
  const Image part = img.cropped(Rect(-5, 15, 10, 100));
  ASSERT_FALSE(part.isNull());
  EXPECT_EQ(part.width(), 5);
  EXPECT_EQ(part.height(), 5);
  EXPECT_EQ(part.scale(), 1);
  EXPECT_EQ(part.orientation(), ImageOrientation::Up);
  EXPECT_EQ(part.pixel(0, 0), img.pixel(0, 15));
  EXPECT_TRUE(img.cropped(Rect(100, 100, 5, 5)).isNull());

  // Getting all eight codes back also proves that they map to eight different orientations.
  for (int code = 1; code <= 8; ++code)
    EXPECT_EQ(exifOrientationCode(orientationFromExif(code)), code);
}

TEST(ImageIOTest, PngRoundTripKeepsSizeAndPixels) {
  for (const auto& [alpha, compression] :
       {std::pair{false, PngCompression::Small}, std::pair{true, PngCompression::Small},
        std::pair{false, PngCompression::Fast}, std::pair{true, PngCompression::Fast}}) {
    SCOPED_TRACE(std::string(alpha ? "alpha" : "opaque") +
                 (compression == PngCompression::Fast ? ", fast" : ", small"));
    const Image img = gradient(37, 23, alpha);
    const auto png = encodePng(img, compression);
    ASSERT_TRUE(png);
    EXPECT_EQ(sniffImageFormat(*png), ImageFormat::Png);
    const Image back = decodePng(*png);
    ASSERT_FALSE(back.isNull());
    EXPECT_EQ(back.width(), 37);
    EXPECT_EQ(back.height(), 23);
    // An opaque picture must not gain an alpha channel on the way, nor a transparent one lose it.
    EXPECT_EQ(back.hasAlpha(), alpha);
    for (int y = 0; y < 23; ++y)
      for (int x = 0; x < 37; ++x) {
        const Rgba8 p = img.pixel(x, y), q = back.pixel(x, y);
        // Premultiplied storage loses colour precision only where alpha is low.
        const int tol = p.a == 255 ? 0 : 255 / std::max<int>(1, p.a) + 1;
        ASSERT_TRUE(gfxtest::near(p, q, tol))
            << x << "," << y << " " << gfxtest::describe(p) << " vs " << gfxtest::describe(q);
      }
  }
}

// The fast encoding (the tile cache's) stores exactly the image's straight
// samples, row by row unfiltered: RGB for an opaque image, RGBA with alpha,
// colour 0 where alpha is 0.
TEST(ImageIOTest, FastPngRowsHoldTheStraightSamples) {
  for (bool alpha : {false, true}) {
    SCOPED_TRACE(alpha ? "alpha" : "opaque");
    const int w = 37, h = 23;
    const Image img = gradient(w, h, alpha);
    const std::string png = *encodePng(img, PngCompression::Fast);
    std::string idat;
    // Chunks start after the 8 signature bytes. Each has 4 bytes of length, 4 of type, the data
    // and 4 of checksum, hence the step of 12 + length; the condition keeps the length and type
    // reads inside the string.
    for (std::size_t at = 8; at + 12 <= png.size();) {
      // The bytes go through uint8_t first, because a signed char of 0x80 or more would otherwise
      // be sign-extended and spoil the higher bits.
      const std::uint32_t length = (static_cast<std::uint8_t>(png[at]) << 24) |
                                   (static_cast<std::uint8_t>(png[at + 1]) << 16) |
                                   (static_cast<std::uint8_t>(png[at + 2]) << 8) |
                                   static_cast<std::uint8_t>(png[at + 3]);
      // PNG allows one zlib stream to be spread over several IDAT chunks, so their data is joined
      // before inflating.
      if (png.compare(at + 4, 4, "IDAT") == 0) idat += png.substr(at + 8, length);
      at += 12 + length;
    }
    const std::size_t channels = alpha ? 4 : 3;
    // One filter byte precedes the samples of a row: 1 + 37 * 3 = 112 bytes for RGB, 149 for RGBA.
    std::vector<std::uint8_t> rows(h * (1 + w * channels));
    uLongf size = rows.size();
    // Inflating fails if the data is longer than the buffer, and the size check after it catches
    // shorter data, so together they prove the exact length.
    ASSERT_EQ(
        uncompress(rows.data(), &size, reinterpret_cast<const Bytef*>(idat.data()), idat.size()),
        Z_OK);
    ASSERT_EQ(size, rows.size());
    const std::vector<std::uint8_t> rgba = img.copyPixels(PixelLayout::RGBA);
    for (int y = 0; y < h; ++y) {
      const std::uint8_t* row = rows.data() + y * (1 + w * channels);
      // Filter type 0 means the samples are stored as they are; with another type the comparison
      // below would read differences.
      ASSERT_EQ(row[0], 0) << "row " << y << " filtered";
      for (int x = 0; x < w; ++x)
        for (std::size_t c = 0; c < channels; ++c)
          ASSERT_EQ(row[1 + x * channels + c], rgba[(y * w + x) * 4 + c])
              << x << "," << y << " channel " << c;
    }
  }
}

// An opaque RGB PNG with a transparent colour (a tRNS chunk after the
// header) decodes with that colour transparent, whichever way it is read.
TEST(ImageIOTest, RgbPngWithATransparentColourKeepsIt) {
  for (PngCompression compression : {PngCompression::Small, PngCompression::Fast}) {
    std::string png = *encodePng(gradient(8, 4, false), compression);
    // The pixel at (0, 0) is (0, 0, 40): that colour becomes transparent.
    const std::string body = std::string("tRNS") + std::string{0, 0, 0, 0, 0, 40};
    std::string chunk(4, '\0');
    // The length field counts the six data bytes and leaves out the type.
    putBigEndian(chunk, 0, 6);
    chunk += body + std::string(4, '\0');
    // The checksum covers type and data but not the length, and goes into the four bytes just
    // appended for it.
    putBigEndian(chunk, chunk.size() - 4,
                 static_cast<std::uint32_t>(
                     crc32(0, reinterpret_cast<const Bytef*>(body.data()), body.size())));
    // 8 signature bytes and a header chunk of 4 + 4 + 13 + 4 make 33. The chunk has to come before
    // the image data to count.
    png.insert(33, chunk);  // after the signature and the header chunk
    const Image img = decodePng(png);
    ASSERT_FALSE(img.isNull());
    EXPECT_TRUE(img.hasAlpha());
    EXPECT_EQ(img.pixel(0, 0).a, 0);
    // The neighbour is (36, 0, 40). It differs in red alone and must stay opaque, so the match has
    // to be exact.
    EXPECT_EQ(img.pixel(1, 0).a, 255);
  }
}

TEST(ImageIOTest, JpegRoundTripKeepsSizeAndPixelsWithinTolerance) {
  const Image img = gradient(64, 48, false);
  const auto jpeg = encodeJpeg(img, 0.9);
  ASSERT_TRUE(jpeg);
  EXPECT_EQ(sniffImageFormat(*jpeg), ImageFormat::Jpeg);
  const Image back = decodeImage(*jpeg, 2);
  ASSERT_FALSE(back.isNull());
  EXPECT_EQ(back.width(), 64);
  EXPECT_EQ(back.height(), 48);
  EXPECT_EQ(back.scale(), 2);
  EXPECT_EQ(back.orientation(), ImageOrientation::Up);
  // JPEG is lossy, so the average is bounded here instead of comparing pixel by pixel.
  EXPECT_LT(meanError(img, back), 4.0);
  // A lower quality makes a smaller file.
  EXPECT_LT(encodeJpeg(img, 0.2)->size(), jpeg->size());
}

// A JPEG to be shown narrower than it is comes out of its decoder at the
// least reduced size (n/8 of its own) still as wide as shown, in the
// direction its orientation shows it, with its size in points unchanged.
TEST(ImageIOTest, JpegsShownNarrowerAreDecodedAtAReducedSize) {
  const Image wide = gradient(1600, 400, false);
  const Image tall = gradient(400, 1600, false);
  const std::string plain = *encodeJpeg(wide, 0.9);
  const std::string odd = *encodeJpeg(gradient(1601, 401, false), 0.9);
  // Stored as 400 × 1600 with EXIF code 6, it is shown as 1600 × 400.
  const std::string turned = *encodeJpeg(tall, nlohmann::json{{"Orientation", 6}});
  const std::string png = *encodePng(wide);
  struct Case {
    const char* name;
    // Refers to the strings above, so the table copies no picture.
    const std::string& bytes;
    double shown;
    int storedWidth;  // of the pixels decoded
    Size points;
  } const cases[] = {
      {"six eighths", plain, 1136, 1200, {1600, 400}},
      {"one eighth", plain, 150, 200, {1600, 400}},
      {"just over an eighth", plain, 201, 400, {1600, 400}},
      {"as wide as shown", plain, 1600, 1600, {1600, 400}},
      {"narrower than shown", plain, 4000, 1600, {1600, 400}},
      {"no width given", plain, 0, 1600, {1600, 400}},
      {"widths rounded up", odd, 1136, 1201, {1601, 401}},
      {"turned: its height across", turned, 1136, 300, {1600, 400}},
      {"not a JPEG", png, 1136, 1600, {1600, 400}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The shown width picks n: 1136 * 8 / 1600 = 5.68 needs six eighths, 1200 pixels, while 201
    // gives 1.005 and already needs two, 400 pixels. For the odd width 1601 * 6 / 8 = 1200.75 is
    // rounded up to 1201. For the turned picture the stored height is what lies across, so 1600
    // becomes 1200 and the stored width 400 becomes 300.
    const Image decoded = decodeImageForWidth(c.bytes, 4000000, c.shown);
    ASSERT_FALSE(decoded.isNull());
    EXPECT_EQ(decoded.width(), c.storedWidth);
    EXPECT_NEAR(decoded.size().width, c.points.width, 1e-9);
    // One scale serves both sides and fits the width exactly. Rounding leaves the height a little
    // off: 401 is decoded as 301 rows, which at 1201 / 1601 is about 401.25 points, hence the
    // wider tolerance.
    EXPECT_NEAR(decoded.size().height, c.points.height, 1.0);
  }
  // The pixels are the picture's, made smaller.
  const Image reduced = decodeImageForWidth(plain, 4000000, 1136);
  const Image whole = decodeImage(plain);
  ASSERT_EQ(whole.width(), 1600);
  // Compared with the full decode resized to the same 1200 × 300, as meanError() needs equal
  // sizes.
  EXPECT_LT(meanError(reduced, resizedImageInterpolationQuality(whole, {1200, 300},
                                                                InterpolationQuality::High)),
            2.0);
  const Image turnedBack = decodeImageForWidth(turned, 4000000, 1136);
  EXPECT_EQ(turnedBack.orientation(), ImageOrientation::Right);
  // The reduction applies to the side shown across, here the stored height; the tag is kept and
  // the pixels are not turned.
  EXPECT_EQ(turnedBack.height(), 1200);
  // The limit is the whole picture's, as for decodeImageWithinPixelLimit().
  base::LogCapture quiet([](base::LogLevel, const std::string&, const std::string&) {});
  // The limit is one below the full 640000 pixels. The reduced picture of 200 × 50 would be far
  // under it, so this shows that the limit is applied to the full size.
  EXPECT_TRUE(decodeImageForWidth(plain, 1600 * 400 - 1, 200).isNull());
}

TEST(ImageIOTest, DamagedDataFailsCleanlyAtEveryLength) {
  base::LogCapture quiet([](base::LogLevel, const std::string&, const std::string&) {});
  // Opaque PNGs are read by the direct path for 8-bit RGB, the others by the
  // general one.
  for (bool alpha : {true, false}) {
    for (PngCompression compression : {PngCompression::Small, PngCompression::Fast}) {
      const std::string png = *encodePng(gradient(9, 7, alpha), compression);
      const Image whole = decodePng(png);
      ASSERT_FALSE(whole.isNull());
      // The closing chunk has no data, so it is 12 bytes: length, type and checksum.
      const std::size_t iend = png.size() - 12;  // the closing chunk holds no pixels
      for (std::size_t n = 0; n < png.size(); ++n) {
        const Image img = decodeImage(png.substr(0, n));
        // A shorter prefix lacks part of the pixel data or its checksum and must give nothing.
        // Once only the closing chunk is cut, either refusal or the complete picture is accepted,
        // but no partial one.
        if (n < iend) {
          EXPECT_TRUE(img.isNull()) << "PNG prefix of " << n;
        } else {
          EXPECT_TRUE(img.isNull() || img.samePixels(whole)) << "PNG prefix of " << n;
        }
      }
      std::string flipped = png;
      // XOR with a value other than 0 always changes the byte, so the stored data no longer agrees
      // with its checksum.
      flipped[png.size() / 2] ^= 0x5a;
      EXPECT_TRUE(decodePng(flipped).isNull()) << "a checksum error is refused";
      // Sound chunks whose image data holds fewer rows than the header
      // promises give nothing, not a picture with rows made up.
      EXPECT_TRUE(decodePng(withHeaderSize(png, 9, 8)).isNull()) << "rows missing";
    }
  }
  const std::string png = *encodePng(gradient(9, 7, true));
  // A truncated JPEG decodes to nothing or to a picture of the right size
  // whose missing part is filled in; it never crashes.
  const std::string jpeg = *encodeJpeg(gradient(9, 7, false));
  for (std::size_t n = 0; n < jpeg.size(); ++n) {
    const Image img = decodeImage(jpeg.substr(0, n));
    if (!img.isNull()) {
      // The size stands in the JPEG's header, so a picture that does come out has its full size
      // however much data was cut off.
      EXPECT_EQ(img.width(), 9) << n;
      EXPECT_EQ(img.height(), 7) << n;
    }
  }
  EXPECT_TRUE(decodeImage("not an image at all").isNull());
  std::string flipped = png;
  flipped[png.size() / 2] ^= 0x5a;
  EXPECT_TRUE(decodePng(flipped).isNull()) << "a checksum error is refused";
}

// A progressive JPEG of a smooth picture written by libjpeg with the scan
// script `scans` (empty: libjpeg's usual progression).
std::string progressiveJpeg(int width, int height, int components,
                            const std::vector<jpeg_scan_info>& scans) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr err;
  // The error manager has to be in place before the compressor is created, as creation can already
  // report errors. libjpeg's standard one ends the process on a fatal error, so a malformed scan
  // script would stop the whole test run.
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  unsigned char* out = nullptr;
  unsigned long outSize = 0;
  // Given a null buffer, libjpeg allocates one and replaces it as it grows; `out` and `outSize`
  // are final after jpeg_finish_compress().
  jpeg_mem_dest(&cinfo, &out, &outSize);
  cinfo.image_width = static_cast<JDIMENSION>(width);
  cinfo.image_height = static_cast<JDIMENSION>(height);
  cinfo.input_components = components;
  cinfo.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
  // The defaults depend on the input colour space, so that is set first; the progression builds on
  // the defaults and comes after them.
  jpeg_set_defaults(&cinfo);
  jpeg_simple_progression(&cinfo);
  if (!scans.empty()) {
    // Replaces the usual script. libjpeg keeps the pointer without copying, so `scans` has to stay
    // alive until compression ends.
    cinfo.scan_info = scans.data();
    cinfo.num_scans = static_cast<int>(scans.size());
  }
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<unsigned char> row(static_cast<std::size_t>(width) * components);
  // jpeg_write_scanlines() advances next_scanline, which ends the loop and also shifts the pattern
  // from row to row.
  while (cinfo.next_scanline < cinfo.image_height) {
    for (std::size_t i = 0; i < row.size(); ++i)
      row[i] = static_cast<unsigned char>((i * 7 + cinfo.next_scanline * 3) % 256);
    JSAMPROW rp = row.data();
    jpeg_write_scanlines(&cinfo, &rp, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  // Copied before the buffer is released. jpeg_destroy_compress() leaves that buffer to the
  // caller, hence the free().
  std::string bytes(reinterpret_cast<const char*>(out), outSize);
  std::free(out);
  return bytes;
}

// A grayscale scan script: the DC scan, then each AC coefficient alone,
// first with its low `refinements` bits left out, then refined bit by bit.
std::vector<jpeg_scan_info> oneCoefficientScans(int refinements) {
  std::vector<jpeg_scan_info> scans;
  // The fields are the component count, the component indexes, the first and last coefficient, and
  // the previous and new low bit position. Coefficient 0, the DC value, is sent in full.
  scans.push_back({1, {0, 0, 0, 0}, 0, 0, 0, 0});
  for (int k = 1; k < 64; ++k) {
    // Makes 1 + 63 * (1 + refinements) scans in all: 64 for 0, 127 for 1 and 694 for 10. With 2
    // refinements a coefficient gets the bit positions 0 to 2, then 2 to 1, then 1 to 0.
    scans.push_back({1, {0, 0, 0, 0}, k, k, 0, refinements});
    for (int bit = refinements; bit > 0; --bit)
      scans.push_back({1, {0, 0, 0, 0}, k, k, bit, bit - 1});
  }
  return scans;
}

TEST(ImageIOTest, JpegsWithTooManyScansAreRefusedWithALoggedLine) {
  std::vector<std::string> logged;
  // The callback writes to `logged`, which is declared first and therefore outlives the capture.
  base::LogCapture capture(
      [&](base::LogLevel, const std::string&, const std::string& line) { logged.push_back(line); });
  struct Case {
    const char* name;
    std::string jpeg;
    bool decodes;
  } cases[] = {
      {"libjpeg's usual progression", progressiveJpeg(96, 64, 3, {}), true},
      {"64 scans", progressiveJpeg(96, 64, 1, oneCoefficientScans(0)), true},
      // Each scan costs a pass over the picture: thousands of them in a few
      // hundred kilobytes hang a reader for minutes.
      {"127 scans", progressiveJpeg(96, 64, 1, oneCoefficientScans(1)), false},
      {"694 scans", progressiveJpeg(96, 64, 1, oneCoefficientScans(10)), false},
  };
  for (const Case& c : cases) {
    // Emptied for each case, so that the count below belongs to this picture alone.
    logged.clear();
    const Image img = decodeImage(c.jpeg);
    EXPECT_EQ(!img.isNull(), c.decodes) << c.name;
    if (c.decodes) {
      EXPECT_EQ(img.width(), 96) << c.name;
      EXPECT_TRUE(logged.empty()) << c.name;
    } else {
      // A refusal gives exactly one line. The cases lie on both sides of the limit of 100 named in
      // it: 64 passes and 127 does not.
      ASSERT_EQ(logged.size(), 1u) << c.name;
      EXPECT_NE(logged[0].find("more than 100 scans"), std::string::npos) << logged[0];
    }
  }
}

TEST(ImageIOTest, HugeDeclaredSizesAreRefusedBeforeDecoding) {
  base::LogCapture quiet([](base::LogLevel, const std::string&, const std::string&) {});
  const std::string png = *encodePng(gradient(4, 4, false));
  // A control: rewriting the true size must leave the file readable, otherwise the refusals below
  // would prove nothing.
  EXPECT_FALSE(decodePng(withHeaderSize(png, 4, 4)).isNull()) << "the patching itself is sound";
  EXPECT_TRUE(decodePng(withHeaderSize(png, 60000, 60000)).isNull());
  // One row at the largest signed 32-bit width, so the width alone has to be enough for a refusal.
  EXPECT_TRUE(decodePng(withHeaderSize(png, 0x7fffffff, 1)).isNull());
  // Sizes whose product is past any integer.
  EXPECT_TRUE(decodeImageWithinPixelLimit(withHeaderSize(png, 0xe1520100, 0xe0600000),
                                          kMaxOutsidePicturePixels)
                  .isNull());
  EXPECT_TRUE(decodeImageForWidth(withHeaderSize(png, 0xffffffff, 0xffffffff),
                                  kMaxOutsidePicturePixels, 100)
                  .isNull());
}

TEST(ImageIOTest, PngHeaderIsReadWithoutDecoding) {
  const std::string png = *encodePng(gradient(320, 2, false));
  // Puts a 16 byte chunk between signature and header: length 4, the type, 4 data bytes and 4
  // checksum bytes. The explicit count is needed because the literal contains zero bytes.
  std::string cgbi =
      png.substr(0, 8) + std::string("\0\0\0\4CgBI\0\0\0\0\0\0\0\0", 16) + png.substr(8);
  std::string cgbiLong = cgbi;
  // Byte 11 is the lowest byte of that chunk's length, right after the 8 signature bytes and three
  // zeros.
  cgbiLong[11] = 5;  // CgBI chunk of length 5 is not skipped
  std::string jfif = *encodeJpeg(gradient(8, 8, false));
  struct Case {
    const char* name;
    std::string bytes;
    PngHeader::Status status;
    std::uint32_t width;
    std::string chunk;
    std::uint32_t chunkLength;
  };
  // In the 48 byte case the signature and header chunk are complete at 33 bytes, yet the answer is
  // TooShort. Signature, CgBI chunk and header chunk together take 49.
  const Case cases[] = {
      {"plain PNG", png, PngHeader::Status::Ok, 320, "IHDR", 13},
      {"optimised PNG", cgbi, PngHeader::Status::Ok, 320, "IHDR", 13},
      {"CgBI of another length", cgbiLong, PngHeader::Status::BadHeaderChunk, 0, "CgBI", 5},
      {"48 bytes", png.substr(0, 48), PngHeader::Status::TooShort, 0, "", 0},
      {"JPEG", jfif, PngHeader::Status::BadSignature, 0, "", 0},
  };
  orvtest::TempDir dir;
  for (const auto& c : cases) {
    const std::string path = dir.file(std::string(c.name) + ".png");
    ASSERT_TRUE(base::files::writeFileAtomically(path, c.bytes));
    const PngHeader h = readPngHeaderFromFile(path);
    EXPECT_EQ(h.status, c.status) << c.name;
    EXPECT_EQ(h.width, c.width) << c.name;
    // Cases refused before a chunk is looked at name none, so their chunk fields are not compared.
    // A wrong first chunk is still reported with its type and length.
    if (!c.chunk.empty()) {
      // The length is passed because the four type characters need not end in a zero.
      EXPECT_EQ(std::string(h.chunkType, 4), c.chunk) << c.name;
      EXPECT_EQ(h.chunkLength, c.chunkLength) << c.name;
    }
  }
  EXPECT_EQ(readPngHeader(png).height, 2u);
  // A file that is not there is told apart from one that is too short.
  EXPECT_EQ(readPngHeaderFromFile(dir.file("missing.png")).status, PngHeader::Status::CannotOpen);
}

TEST(ImageIOTest, TheLocationLeavesAJpegAndEverythingElseStays) {
  const nlohmann::json props = {
      {"Orientation", 6},
      {"{TIFF}", {{"Orientation", 6}, {"XResolution", 64}, {"YResolution", 48}}},
      {"{GPS}",
       {{"Latitude", 41.1413f},
        {"LatitudeRef", "N"},
        {"Longitude", 8.6110f},
        {"LongitudeRef", "W"},
        {"Altitude", 87.5f},
        {"AltitudeRef", "0"},
        {"ImgDirection", 212.5f},
        {"ImgDirectionRef", "T"},
        {"DateStamp", "2024:03:09"},
        {"TimeStamp", "17:05:09"}}}};
  const Image img = gradient(64, 48, false);
  const auto jpeg = encodeJpeg(img, props);
  ASSERT_TRUE(jpeg);
  // A control: the location has to be in the file first, or its absence later would mean nothing.
  ASSERT_TRUE(readJpegProperties(*jpeg)->contains("{GPS}"));

  const std::string stripped = jpegWithoutLocation(*jpeg);
  const auto read = readJpegProperties(stripped);
  ASSERT_TRUE(read);
  EXPECT_FALSE(read->contains("{GPS}"));
  EXPECT_EQ((*read)["Orientation"], 6) << "the other metadata stays";
  EXPECT_NEAR((*read)["{TIFF}"]["XResolution"].get<double>(), 64, 1e-9);
  // Searches the raw bytes, since a block that is merely no longer referenced would escape
  // readJpegProperties().
  EXPECT_EQ(stripped.find("2024:03:09"), std::string::npos) << "nor the date of the fix";
  // The compressed picture is the same bytes: only the EXIF block changed.
  const std::string_view scan = "\xFF\xDA";
  ASSERT_NE(jpeg->find(scan), std::string::npos);
  // FF DA opens the scan data, so everything from there to the end is compared byte for byte.
  EXPECT_EQ(stripped.substr(stripped.find(scan)), jpeg->substr(jpeg->find(scan)));
  const Image back = decodeJpeg(stripped);
  EXPECT_EQ(back.orientation(), ImageOrientation::Right);
  EXPECT_EQ(back.size(), (Size{48, 64}));

  // Without a location, or not a JPEG: unchanged.
  nlohmann::json noGps = props;
  noGps.erase("{GPS}");
  const auto plain = encodeJpeg(img, noGps);
  // Compares whole files, so even a rewrite with the same meaning would fail.
  EXPECT_EQ(jpegWithoutLocation(*plain), *plain);
  // Encodes twice, so this also relies on equal input giving equal bytes.
  EXPECT_EQ(jpegWithoutLocation(*encodeJpeg(img)), *encodeJpeg(img));
  EXPECT_EQ(jpegWithoutLocation("garbage"), "garbage");
  // An EXIF block that cannot be read goes whole.
  std::string broken = *jpeg;
  const auto exif = broken.find("Exif");
  ASSERT_NE(exif, std::string::npos);
  // "Exif" and two zero bytes take 6, and the next 8 are the TIFF header with the byte order and
  // the offset of the first directory. Without them no entry can be found.
  for (std::size_t i = exif + 6; i < exif + 14; ++i) broken[i] = 'x';
  const std::string withoutBlock = jpegWithoutLocation(broken);
  EXPECT_EQ(withoutBlock.find("Exif"), std::string::npos);
  // The picture has to survive the loss of its EXIF block.
  EXPECT_EQ(decodeJpeg(withoutBlock).width(), 64);
}

TEST(ImageIOTest, JpegMetadataIsWrittenAndReadBack) {
  nlohmann::json props = {
      {"Orientation", 6},
      {"{TIFF}", {{"Orientation", 6}, {"XResolution", 64}, {"YResolution", 48}}},
      {"LossyCompressionQuality", 0.35},
      {"{GPS}",
       {{"Latitude", 33.8688f},
        {"LatitudeRef", "S"},
        {"Longitude", 151.2093f},
        {"LongitudeRef", "E"},
        {"Altitude", 5.5f},
        {"AltitudeRef", "1"},
        {"ImgDirection", 90.25f},
        {"ImgDirectionRef", "T"},
        {"DateStamp", "2024:03:09"},
        {"TimeStamp", "17:05:09"}}},
      {"SomethingElse", "ignored"}};
  const Image img = gradient(64, 48, false);
  const auto jpeg = encodeJpeg(img, props);
  ASSERT_TRUE(jpeg);
  nlohmann::json fine = props;
  fine["LossyCompressionQuality"] = 0.95;
  // The two encodings differ in the quality value alone, so the size shows that it is used.
  EXPECT_LT(jpeg->size(), encodeJpeg(img, fine)->size()) << "the quality key is used";

  const auto read = readJpegProperties(*jpeg);
  ASSERT_TRUE(read);
  const auto& r = *read;
  EXPECT_EQ(r["PixelWidth"], 64);
  EXPECT_EQ(r["PixelHeight"], 48);
  EXPECT_EQ(r["Orientation"], 6);
  EXPECT_NEAR(r["{TIFF}"]["XResolution"].get<double>(), 64, 1e-9);
  const auto& gps = r["{GPS}"];
  // Coordinates are given without a sign; the hemisphere is in the reference letter, here S. The
  // tolerance of 1e-5 leaves room for the float input and for EXIF's fractions.
  EXPECT_NEAR(gps["Latitude"].get<double>(), 33.8688, 1e-5);
  EXPECT_EQ(gps["LatitudeRef"], "S");
  EXPECT_NEAR(gps["Longitude"].get<double>(), 151.2093, 1e-5);
  EXPECT_EQ(gps["LongitudeRef"], "E");
  EXPECT_NEAR(gps["Altitude"].get<double>(), 5.5, 1e-2);
  // Given as the string "1" but read back as a number.
  EXPECT_EQ(gps["AltitudeRef"], 1);
  EXPECT_NEAR(gps["ImgDirection"].get<double>(), 90.25, 1e-2);
  EXPECT_EQ(gps["ImgDirectionRef"], "T");
  EXPECT_EQ(gps["DateStamp"], "2024:03:09");
  EXPECT_EQ(gps["TimeStamp"], "17:05:09");

  // The orientation reaches the decoded image; the pixels stay as stored.
  const Image back = decodeJpeg(*jpeg);
  EXPECT_EQ(back.orientation(), ImageOrientation::Right);
  // The width counts stored pixels and stays 64, while size() is as shown and gives 48 × 64.
  EXPECT_EQ(back.width(), 64);
  EXPECT_EQ(back.size(), (Size{48, 64}));

  // Without metadata there is nothing but the size.
  const auto plain = readJpegProperties(*encodeJpeg(img));
  ASSERT_TRUE(plain);
  EXPECT_FALSE(plain->contains("{GPS}"));
  // The key is absent altogether, so a caller cannot count on finding a default of 1.
  EXPECT_FALSE(plain->contains("Orientation"));
  // Data that is no JPEG gives an empty result, unlike a JPEG without metadata, which still gives
  // an object.
  EXPECT_FALSE(readJpegProperties("garbage"));
}

TEST(ImageIOTest, FilesAreWrittenAndRead) {
  orvtest::TempDir dir;
  const Image img = gradient(5, 5, true);
  ASSERT_TRUE(writePngFile(img, dir.file("a.png")));
  const Image back = readImageFile(dir.file("a.png"), 3);
  // The scale passed to the reader is attached to the image, and the pixel count stays as stored.
  EXPECT_EQ(back.width(), 5);
  EXPECT_EQ(back.scale(), 3);
  base::LogCapture quiet([](base::LogLevel, const std::string&, const std::string&) {});
  // A missing file gives a null image and no exception.
  EXPECT_TRUE(readImageFile(dir.file("none.png")).isNull());
}

}  // namespace
}  // namespace gfx
