/*
 * Checks resizing, fitting, cropping, corner rounding, normalizing and merging by reading back
 * pixels at chosen points. Most tests start from markedJpeg(), which asks shownAt() where a stored
 * pixel is seen, colours it with markedPixel() and sends the bitmap through a JPEG with the
 * matching EXIF code. expectUpright() then samples the four corners of a result. The corner and
 * overlay tests build raw RGBA pixels for the colours they compare exactly, since JPEG loss calls
 * for a tolerance.
 */
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "GfxTestSupport.h"
#include "platform/gfx/BitmapContext.h"
#include "platform/gfx/ImageIO.h"
#include "platform/gfx/ImageOperations.h"
#include "support/TempDir.h"

namespace gfx {
namespace {

using gfxtest::kBlue;
using gfxtest::kGreen;
using gfxtest::kRed;
using gfxtest::kWhite;

// An upright picture of w × h: white, with a red top-left, a green top-right
// and a blue bottom-left corner block of `mark` pixels, so that a turn or a
// mirror shows.
Rgba8 markedPixel(int x, int y, int w, int h, int mark) {
  // The blocks stay apart while `mark` is at most half of either side. With the lower right corner
  // left white, the four corners tell all eight orientations from one another.
  if (y < mark && x < mark) return kRed;
  if (y < mark && x >= w - mark) return kGreen;
  if (y >= h - mark && x < mark) return kBlue;
  return kWhite;
}

// Where the stored pixel (sx, sy) is shown, for a picture shown as w × h.
Point shownAt(ImageOrientation o, int sx, int sy, int w, int h) {
  // w and h are the shown sides, so for the four sideways cases sx runs below h and sy below w.
  // For Right at 120 × 60, the stored pixel (0, 0) is shown at (119, 0), the top right; for Left
  // it is shown at (0, 59), the bottom left.
  switch (o) {
    case ImageOrientation::Up:
      return {double(sx), double(sy)};
    case ImageOrientation::Down:
      return {double(w - 1 - sx), double(h - 1 - sy)};
    case ImageOrientation::UpMirrored:
      return {double(w - 1 - sx), double(sy)};
    case ImageOrientation::DownMirrored:
      return {double(sx), double(h - 1 - sy)};
    case ImageOrientation::Left:
      return {double(sy), double(h - 1 - sx)};
    case ImageOrientation::Right:
      return {double(w - 1 - sy), double(sx)};
    case ImageOrientation::LeftMirrored:
      return {double(sy), double(sx)};
    case ImageOrientation::RightMirrored:
      return {double(w - 1 - sy), double(h - 1 - sx)};
  }
  return {};
}

bool liesOnSide(ImageOrientation o) {
  // These four exchange width and height between the stored bitmap and the shown picture.
  return o == ImageOrientation::Left || o == ImageOrientation::Right ||
         o == ImageOrientation::LeftMirrored || o == ImageOrientation::RightMirrored;
}

// The stored bitmap of the marked picture shown as w × h in orientation `o`,
// written as a JPEG with that EXIF orientation and read back, as a camera's
// picture arrives.
Image markedJpeg(ImageOrientation o, int w, int h, int mark) {
  // A 120 × 60 picture in orientation Left is stored as 60 × 120.
  const int sw = liesOnSide(o) ? h : w, sh = liesOnSide(o) ? w : h;
  std::vector<std::uint8_t> px;
  // Walking the stored pixels in row order fills the buffer without gaps and lets push order stand
  // for position; walking the shown pixels would need the inverse mapping.
  for (int sy = 0; sy < sh; ++sy)
    for (int sx = 0; sx < sw; ++sx) {
      const Point p = shownAt(o, sx, sy, w, h);
      const Rgba8 c = markedPixel(int(p.x), int(p.y), w, h, mark);
      px.insert(px.end(), {c.r, c.g, c.b, 255});
    }
  const Image stored = Image::fromPixels(sw, sh, sw * 4, PixelLayout::RGBX, px.data());
  // The pixels are already laid out for `o`, and the tag tells a reader how to turn them back. The
  // high quality keeps the block colours within the tolerances used below.
  const auto jpeg = encodeJpeg(stored, nlohmann::json{{"Orientation", exifOrientationCode(o)},
                                                      {"LossyCompressionQuality", 0.95}});
  // A failed encoding becomes a null image, which the orientation test asserts against before
  // using the picture.
  if (!jpeg) return {};
  return decodeImage(*jpeg);
}

const ImageOrientation kOrientations[] = {
    ImageOrientation::Up,           ImageOrientation::Down,         ImageOrientation::Left,
    ImageOrientation::Right,        ImageOrientation::UpMirrored,   ImageOrientation::DownMirrored,
    ImageOrientation::LeftMirrored, ImageOrientation::RightMirrored};

const char* nameOf(ImageOrientation o) {
  static const char* const kNames[] = {
      "up",          "down",          "left",          "right",
      "up mirrored", "down mirrored", "left mirrored", "right mirrored"};
  // The enum's numeric value is the index, so kNames has to follow the enum's order; the order of
  // kOrientations does not matter here.
  return kNames[static_cast<int>(o)];
}

// The three corner marks of an upright w × h picture are where they belong.
void expectUpright(const Image& image, const std::string& what) {
  // A fatal assertion leaves this helper only, and the calling test goes on with its next
  // statement.
  ASSERT_FALSE(image.isNull()) << what;
  const int w = image.width(), h = image.height();
  // A tenth of the shorter side lands inside the marks and away from their blurred edges: 4 pixels
  // in for a 90 × 45 result, whose marks have shrunk from 20 to 15 pixels.
  const int in = std::min(w, h) / 10;
  EXPECT_TRUE(gfxtest::near(image.pixel(in, in), kRed, 60))
      << what << ": top left is " << gfxtest::describe(image.pixel(in, in));
  EXPECT_TRUE(gfxtest::near(image.pixel(w - 1 - in, in), kGreen, 60))
      << what << ": top right is " << gfxtest::describe(image.pixel(w - 1 - in, in));
  EXPECT_TRUE(gfxtest::near(image.pixel(in, h - 1 - in), kBlue, 60))
      << what << ": bottom left is " << gfxtest::describe(image.pixel(in, h - 1 - in));
  EXPECT_TRUE(gfxtest::near(image.pixel(w - 1 - in, h - 1 - in), kWhite, 60))
      << what << ": bottom right is " << gfxtest::describe(image.pixel(w - 1 - in, h - 1 - in));
}

TEST(ImageOperationsTest, EveryExifOrientationComesOutUpright) {
  std::vector<Image> resized;
  for (const ImageOrientation o : kOrientations) {
    const Image picture = markedJpeg(o, 120, 60, 20);
    ASSERT_FALSE(picture.isNull()) << nameOf(o);
    // The tag and the size in points are checked before any operation, so that a fault in decoding
    // is not taken for one in resizing. The size is 120 × 60 even where the stored bitmap is 60 ×
    // 120.
    ASSERT_EQ(picture.orientation(), o) << nameOf(o);
    ASSERT_EQ(picture.size(), Size(120, 60)) << nameOf(o);

    // The target size is given as the picture is shown; the turn goes into the pixels and the
    // result is tagged Up.
    const Image r = resizedImageInterpolationQuality(picture, {90, 45}, InterpolationQuality::High);
    EXPECT_EQ(r.orientation(), ImageOrientation::Up);
    EXPECT_EQ(r.scale(), 1);
    EXPECT_EQ(r.width(), 90) << nameOf(o);
    EXPECT_EQ(r.height(), 45) << nameOf(o);
    expectUpright(r, std::string("resized ") + nameOf(o));
    resized.push_back(r);

    const Image n = normalizedImage(picture);
    EXPECT_EQ(n.orientation(), ImageOrientation::Up);
    EXPECT_EQ(n.size(), picture.size()) << nameOf(o);
    expectUpright(n, std::string("normalized ") + nameOf(o));

    // The ratio has to come from the shown sides: min(30 / 120, 30 / 60) = 0.25 gives 30 × 15,
    // whereas the stored sides of a sideways picture would give 15 × 30.
    const Image fit = resizedImageWithContentModeBoundsInterpolationQuality(
        picture, kImageContentModeAspectFit, {30, 30}, InterpolationQuality::Default);
    EXPECT_EQ(fit.width(), 30) << nameOf(o);
    EXPECT_EQ(fit.height(), 15) << nameOf(o);
  }

  // A sheet of the eight results for a person to look at.
  auto sheet = BitmapContext::create(4 * 110, 2 * 80, BitmapFormat::RGBX);
  ASSERT_TRUE(sheet);
  sheet->setFillColor(Color::white(1));
  // Covers the whole sheet, 4 cells of 110 by 2 cells of 80; these numbers have to change together
  // with the size given to create().
  sheet->fillRect({0, 0, 440, 160});
  TextStyle style;
  style.font = UIFont::system(10);
  for (std::size_t i = 0; i < resized.size(); ++i) {
    // Cells fill row by row: i = 5 is column 1, row 1, so its picture starts at (120, 85) and its
    // label 50 below that, under the 45 high picture.
    const double x = double(i % 4) * 110 + 10, y = double(i / 4) * 80 + 5;
    sheet->drawImage(resized[i], {x, y, 90, 45});
    sheet->setFillColor(Color::black());
    sheet->drawText(nameOf(kOrientations[i]), Point{x, y + 50}, style);
  }
  // The test fails if the sheet cannot be written, but its look is not compared with anything.
  EXPECT_TRUE(writePngFile(sheet->makeImage(),
                           orvtest::outputDirectory("gfx") + "/orientations_resized.png"));
}

TEST(ImageOperationsTest, FitAndFillKeepTheProportions) {
  // Only sizes are checked here, so a small JPEG enlarged to 400 × 200 is enough.
  const Image picture = resizedImageInterpolationQuality(
      markedJpeg(ImageOrientation::Up, 40, 20, 4), {400, 200}, InterpolationQuality::Low);
  ASSERT_EQ(picture.size(), Size(400, 200));
  struct Case {
    long mode;
    Size box;
    Size expected;
  } const cases[] = {
      {kImageContentModeAspectFit, {100, 100}, {100, 50}},
      {kImageContentModeAspectFill, {100, 100}, {200, 100}},
      {kImageContentModeAspectFit, {800, 100}, {200, 100}},
      {kImageContentModeAspectFill, {800, 100}, {800, 400}},
      {kImageContentModeAspectFit, {33, 33}, {33, 17}},  // 16.5 rounded outwards
  };
  // Fit takes the smaller of the two side ratios and Fill the larger. For the 800 × 100 box these
  // are 2 and 0.5, giving 200 × 100 and 800 × 400; a filled result may reach beyond its box and is
  // not cut to it.
  for (const auto& c : cases) {
    const Image r = resizedImageWithContentModeBoundsInterpolationQuality(
        picture, c.mode, c.box, InterpolationQuality::Default);
    EXPECT_EQ(r.size(), c.expected)
        << "mode " << c.mode << " box " << c.box.width << " x " << c.box.height;
  }
  // The ratio is taken in points: an image of scale 2 is 200 × 100 points.
  const Image retina = picture.withScaleAndOrientation(2, ImageOrientation::Up);
  // 100 / 200 = 0.5 of 200 × 100 points gives 100 × 50. Mixing points with the 400 × 200 pixels
  // would give 50 × 25 or 200 × 100.
  EXPECT_EQ(resizedImageWithContentModeBoundsInterpolationQuality(
                retina, kImageContentModeAspectFit, {100, 100}, InterpolationQuality::Default)
                .size(),
            Size(100, 50));
}

TEST(ImageOperationsTest, OtherContentModesAreRefusedWithTheirNumber) {
  const Image picture = markedJpeg(ImageOrientation::Up, 40, 20, 4);
  for (const long mode : {0L, 3L, 12L, -1L}) {
    try {
      resizedImageWithContentModeBoundsInterpolationQuality(picture, mode, {10, 10},
                                                            InterpolationQuality::Default);
      // Records the failure without leaving the loop, so the remaining modes are still tried.
      ADD_FAILURE() << "mode " << mode << " was accepted";
    } catch (const std::invalid_argument& e) {
      // The number is part of the expected text, with its sign for -1.
      EXPECT_EQ(std::string(e.what()), "Unsupported content mode: " + std::to_string(mode));
    }
  }
}

TEST(ImageOperationsTest, CropClipsToTheImage) {
  const Image picture = markedJpeg(ImageOrientation::Up, 40, 20, 10);
  const Image retina = picture.withScaleAndOrientation(2, ImageOrientation::Down);
  // The rectangle counts stored pixels, whatever the scale and orientation say: 10 × 10 stays 10 ×
  // 10 at scale 2, and it cuts out exactly the red block. Had the Down tag been applied, this
  // corner would be white.
  const Image inside = crop(retina, {0, 0, 10, 10});
  EXPECT_EQ(inside.width(), 10);
  EXPECT_EQ(inside.height(), 10);
  EXPECT_EQ(inside.scale(), 1);
  EXPECT_EQ(inside.orientation(), ImageOrientation::Up) << "pixels as stored, shown upright";
  EXPECT_TRUE(gfxtest::near(inside.pixel(5, 5), kRed, 40));

  // A rectangle reaching out of the picture keeps the part inside it.
  const Image corner = crop(picture, {-10, -5, 20, 10});
  // x from -10 to 10 and y from -5 to 5 share 10 × 5 pixels with the picture.
  EXPECT_EQ(corner.width(), 10);
  EXPECT_EQ(corner.height(), 5);
  EXPECT_TRUE(crop(picture, {50, 0, 10, 10}).isNull()) << "nothing in common";
  EXPECT_TRUE(crop(Image(), {0, 0, 10, 10}).isNull());
}

TEST(ImageOperationsTest, RoundCornersClipToAnEllipticalCorner) {
  std::vector<std::uint8_t> red(60 * 40 * 4);
  // Sets red and alpha; the vector starts zeroed, so green and blue stay 0.
  for (std::size_t i = 0; i < red.size(); i += 4) red[i] = red[i + 3] = 255;
  const Image picture = Image::fromPixels(60, 40, 60 * 4, PixelLayout::RGBA, red.data());

  const Image round = imageWithRoundCornerAndCornerSize(picture, {20, 10});
  ASSERT_EQ(round.width(), 60);
  ASSERT_EQ(round.height(), 40);
  EXPECT_EQ(round.scale(), 1);
  EXPECT_EQ(round.pixel(0, 0).a, 0) << "outside the corner";
  EXPECT_EQ(round.pixel(59, 39).a, 0);
  // Worked from the pixel's centre (3.5, 1.5) and the ellipse's centre (20, 10): (16.5 / 20)² +
  // (8.5 / 10)² is about 1.40, above 1 and so outside.
  EXPECT_EQ(round.pixel(3, 1).a, 0) << "the corner is wider than high";
  // (18.5 / 20)² + (1.5 / 10)² is about 0.88, so inside. With width and height exchanged it would
  // be about 1.05 and the pixel would be cut away, so this check tells the two radii apart.
  EXPECT_EQ(round.pixel(1, 8).a, 255) << "within the vertical radius near the edge";
  EXPECT_EQ(round.pixel(30, 0).a, 255) << "edges between corners are kept";
  EXPECT_EQ(round.pixel(30, 20), kRed);

  // A corner of width 0 clips to the whole rectangle.
  const Image square = imageWithRoundCornerAndCornerSize(picture, {0, 10});
  EXPECT_EQ(square.pixel(0, 0), kRed);
  EXPECT_EQ(square.pixel(59, 39), kRed);
  EXPECT_TRUE(imageWithRoundCornerAndCornerSize(Image(), {5, 5}).isNull());

  // The size in points decides: a picture of scale 2 gives 30 × 20.
  const Image half = imageWithRoundCornerAndCornerSize(
      picture.withScaleAndOrientation(2, ImageOrientation::Up), {4, 4});
  EXPECT_EQ(half.width(), 30);
  EXPECT_EQ(half.height(), 20);
}

TEST(ImageOperationsTest, NormalizeAndUprightCopies) {
  const Image up = markedJpeg(ImageOrientation::Up, 40, 20, 6);
  const Image same = normalizedImage(up);
  // Equal data pointers show that nothing was redrawn, which equal pixels alone would not.
  EXPECT_EQ(same.data(), up.data()) << "an upright image is returned itself";

  // normalize redraws the stored bitmap as stored, at the size in points.
  const Image turned = markedJpeg(ImageOrientation::Down, 40, 20, 6);
  // Down stores the red mark at the bottom right. 40 × 20 pixels at scale 2 become 20 × 10, and
  // the mark of 6 shrinks to 3 and still covers (19, 9).
  const Image flat = normalize(turned.withScaleAndOrientation(2, ImageOrientation::Down));
  EXPECT_EQ(flat.width(), 20);
  EXPECT_EQ(flat.height(), 10);
  EXPECT_EQ(flat.orientation(), ImageOrientation::Up);
  EXPECT_TRUE(gfxtest::near(flat.pixel(19, 9), kRed, 60)) << "not turned";

  // Scaled to a size: stretched and upright.
  const Image stretched = imageWithImageScaledToSize(turned, {80, 80});
  // Width grows by 2 and height by 4, so the marks become 12 × 24 and still cover the sampling
  // points 8 pixels in. Unlike normalize(), this call applies the orientation.
  EXPECT_EQ(stretched.width(), 80);
  EXPECT_EQ(stretched.height(), 80);
  expectUpright(stretched, "scaled to size");
}

TEST(ImageOperationsTest, OverlayIsMergedAtTheScreenScale) {
  std::vector<std::uint8_t> blue(10 * 10 * 4);
  for (std::size_t i = 0; i < blue.size(); i += 4) blue[i + 2] = blue[i + 3] = 255;
  const Image overlay = Image::fromPixels(10, 10, 40, PixelLayout::RGBA, blue.data());
  const Image base = markedJpeg(ImageOrientation::Up, 40, 20, 6);

  // At scale 2 the canvas is 120 × 80 pixels and the overlay covers x from 80 up to 90, which is 5
  // points. Its offset scales with the canvas while its pixel count does not.
  for (const double scale : {1.0, 2.0, 3.0}) {
    const Image merged = mergeImageWithOverlayImageMergedSizeOffsetSelfOffsetOverlayImg(
        base, overlay, {60, 40}, {0, 0}, {40, 20}, scale);
    SCOPED_TRACE("scale " + std::to_string(scale));
    EXPECT_EQ(merged.scale(), scale);
    EXPECT_EQ(merged.width(), int(60 * scale));
    EXPECT_EQ(merged.height(), int(40 * scale));
    EXPECT_EQ(merged.size(), Size(60, 40));
    // The overlay's 10 pixels cover 10 / scale points from (40, 20).
    const int end = int(40 * scale) + 10;
    EXPECT_EQ(merged.pixel(int(40 * scale) + 1, int(20 * scale) + 1), kBlue);
    EXPECT_EQ(merged.pixel(end - 1, int(20 * scale) + 1), kBlue);
    // The overlay starts at the lower right corner of the 40 × 20 base, so the pixel beyond its
    // end shows the untouched, transparent canvas.
    EXPECT_EQ(merged.pixel(end + 1, int(20 * scale) + 1).a, 0) << "one to one onto the pixels";
    EXPECT_TRUE(gfxtest::near(merged.pixel(1, 1), kRed, 60)) << "the image under it";
  }
}

}  // namespace
}  // namespace gfx
