#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DrawingTestSupport.h"
#include "orvane-render/CityPackage.h"
#include "platform/gfx/BitmapContext.h"
#include "support/BuildPaths.h"

// Whole tiles compared with images: a scene drawn by the renderer against
// the same scene drawn directly on the graphics layer, and tiles of the test
// city (data/testcity) against small references in golden/. The references
// are 4 x 4 block averages of the tile, so that the comparison tolerates the
// edges of antialiasing and glyphs but not a missing, moved or recoloured
// layer. A failing comparison leaves the tile in test-output/renderer-golden
// (also the way to make a reference anew, after looking at it).
namespace orvane {
namespace {

constexpr int kSize = 256;

// The largest difference of any channel at any pixel.
int largestDifference(const gfx::Image& a, const gfx::Image& b, int* differing = nullptr,
                      int threshold = 0) {
  int largest = 0;
  int count = 0;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      const gfx::Rgba8 p = a.pixel(x, y);
      const gfx::Rgba8 q = b.pixel(x, y);
      const int d = std::max({std::abs(p.r - q.r), std::abs(p.g - q.g), std::abs(p.b - q.b)});
      largest = std::max(largest, d);
      if (d > threshold) ++count;
    }
  }
  if (differing) *differing = count;
  return largest;
}

// The image reduced by 4 in each direction, each pixel the mean of a 4 x 4
// block.
gfx::Image blockAverages(const gfx::Image& image) {
  const int w = image.width() / 4;
  const int h = image.height() / 4;
  std::vector<std::uint8_t> out(static_cast<std::size_t>(w * h * 4));
  for (int by = 0; by < h; ++by) {
    for (int bx = 0; bx < w; ++bx) {
      int sum[3] = {0, 0, 0};
      for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
          const gfx::Rgba8 p = image.pixel(bx * 4 + x, by * 4 + y);
          sum[0] += p.r;
          sum[1] += p.g;
          sum[2] += p.b;
        }
      }
      std::uint8_t* q = &out[static_cast<std::size_t>((by * w + bx) * 4)];
      for (int i = 0; i < 3; ++i) q[i] = static_cast<std::uint8_t>((sum[i] + 8) / 16);
      q[3] = 255;
    }
  }
  return gfx::Image::fromPixels(w, h, w * 4, gfx::PixelLayout::RGBX, out.data());
}

void keepForLooking(const gfx::Image& image, const std::string& name) {
  const std::string path = orvtest::outputDirectory("renderer-golden") + "/" + name;
  gfx::writePngFile(image, path);
}

class GeneratedReference : public renderertest::RenderFixture {};

TEST_F(GeneratedReference, AreasLinesCasingsAndDashes) {
  style_.metadata->background = {0.95, 0.94, 0.91};
  style_.symbolizers = {renderertest::fillSymbolizer(1, 0.80, 0.92, 0.74),
                        renderertest::fillSymbolizer(2, 0.67, 0.82, 0.88),
                        renderertest::lineSymbolizer(3, 0.8, 0.2, 0.2, 2),
                        renderertest::lineSymbolizer(4, 0.6, 0.6, 0.6, 10),
                        renderertest::lineSymbolizer(5, 1, 1, 1, 7)};
  style_.symbolizers[2].strokeDasharray = "6,4";
  for (int i : {3, 4})
    style_.symbolizers[i].strokeLinecap = style_.symbolizers[i].strokeLinejoin = "round";
  style_.rules = {renderertest::styleRule(1, 1, {1}), renderertest::styleRule(2, 2, {2}),
                  renderertest::styleRule(3, 5, {3}), renderertest::styleRule(4, 10, {4}),
                  renderertest::styleRule(5, 20, {5})};
  map_.ruleGroups = {{1, {1}}, {2, {2}}, {3, {3}}, {4, {4, 5}}};
  addPolygon(1, 1, 1, square(0.1, 0.55, 0.45, 0.9));
  addPolygon(2, 2, 2, {at(0.55, 0.1), at(0.9, 0.1), at(0.9, 0.45), at(0.7, 0.3)});
  citygen::MapFeature path;
  path.fid = 3;
  path.ruleGroupId = 3;
  // Drawn after the road's casing and before its white line, which lies
  // above the split layer.
  path.kind = 6;
  path.type = citygen::MapFeature::Type::Line;
  path.parts = {{at(0.5, 0.05), at(0.5, 0.95)}};
  map_.features.push_back(path);
  citygen::MapFeature road = path;
  road.fid = 4;
  road.ruleGroupId = 4;
  road.kind = 5;
  road.parts = {{at(0.05, 0.5), at(0.8, 0.5), at(0.8, 0.95)}};
  map_.features.push_back(road);
  writeCity();
  ASSERT_EQ(start(), 32);

  auto drawn =
      gfx::BitmapContext::create(kSize, kSize, gfx::BitmapFormat::RGBX, gfx::Origin::BottomLeft);
  drawBackColor(drawn.get(), 1, kSize, kSize, 1, stylePath().c_str(), 0, 0, 0, 0, 0, 0, 0, 0);
  ASSERT_EQ(draw(*drawn), RENDERER_DRAWN);

  // The same scene, straight on the graphics layer: pixel = fraction x 256,
  // y up; the areas, the casing and the dashed path at once, the road's
  // white line (above the split layer) last, over the path.
  auto reference =
      gfx::BitmapContext::create(kSize, kSize, gfx::BitmapFormat::RGBX, gfx::Origin::BottomLeft);
  auto& r = *reference;
  auto p = [](double fx, double fy) { return gfx::Point{fx * kSize, kSize - fy * kSize}; };
  auto colour = [](double red, double green, double blue) {
    return renderertest::styleColour(red, green, blue);
  };
  r.setFillColor(colour(0.95, 0.94, 0.91));
  r.fillRect(gfx::Rect(0, 0, kSize, kSize));
  auto polygon = [&](std::vector<gfx::Point> points, gfx::Color c) {
    r.beginPath();
    r.moveTo(points[0].x, points[0].y);
    for (std::size_t i = 1; i < points.size(); ++i) r.addLineTo(points[i].x, points[i].y);
    r.closePath();
    r.setFillColor(c);
    r.fillPath();
  };
  auto line = [&](std::vector<gfx::Point> points, gfx::Color c, double width, bool round,
                  std::vector<double> dash) {
    r.saveGState();
    r.beginPath();
    r.moveTo(points[0].x, points[0].y);
    for (std::size_t i = 1; i < points.size(); ++i) r.addLineTo(points[i].x, points[i].y);
    r.setStrokeColor(c);
    r.setLineWidth(width);
    if (round) {
      r.setLineCap(gfx::LineCap::Round);
      r.setLineJoin(gfx::LineJoin::Round);
    }
    if (!dash.empty()) r.setLineDash(0, dash);
    r.strokePath();
    r.restoreGState();
  };
  polygon({p(0.1, 0.55), p(0.45, 0.55), p(0.45, 0.9), p(0.1, 0.9)}, colour(0.80, 0.92, 0.74));
  polygon({p(0.55, 0.1), p(0.9, 0.1), p(0.9, 0.45), p(0.7, 0.3)}, colour(0.67, 0.82, 0.88));
  const std::vector<gfx::Point> roadPoints = {p(0.05, 0.5), p(0.8, 0.5), p(0.8, 0.95)};
  line(roadPoints, colour(0.6, 0.6, 0.6), 10, true, {});
  line({p(0.5, 0.05), p(0.5, 0.95)}, colour(0.8, 0.2, 0.2), 2, false, {6, 4});
  line(roadPoints, colour(1, 1, 1), 7, true, {});

  const gfx::Image image = drawn->makeImage();
  const int largest = largestDifference(image, reference->makeImage());
  if (largest > 40) {
    keepForLooking(image, "generated-drawn.png");
    keepForLooking(reference->makeImage(), "generated-reference.png");
  }
  // The tile rectangle reaches the renderer in single precision: edges may
  // move by a tenth of a pixel, no more.
  EXPECT_LE(largest, 40);
}

// The test city, generated from its readable inputs as citygen does.
class TestCityImages : public ::testing::Test {
 protected:
  void SetUp() override {
    renderertest::resetRendererState();
    gfx::Font::setFontTablePath(std::string(ORV_SOURCE_DIR) + "/resources/fonts.json");
    quartz_freetype_engine::instance().resetForTesting();
    orvrender::TileRenderer::resetForTesting();

    std::string error;
    const auto city = orvrender::writeCityPackage(std::string(ORV_SOURCE_DIR) + "/data/testcity",
                                                  dir_.path(), error);
    ASSERT_TRUE(city) << error;
    mapPath_ = city->mapPath;
    styleDirectory_ = city->styleDirectory;
  }
  void TearDown() override {
    DSSingelton::resetDSConnections();
    delete dbFeatureSet;
    dbFeatureSet = nullptr;
    renderertest::resetRendererState();
    renderertest::stopFontEngine();
    orvrender::TileRenderer::resetForTesting();
  }

  void compareWithReference(unsigned x, unsigned y, int zoom, const std::string& name) {
    orvrender::TileRenderer renderer(mapPath_, styleDirectory_, kSize);
    ASSERT_TRUE(renderer.open());
    const orvrender::RenderedTile tile = renderer.render(x, y, zoom);
    ASSERT_EQ(tile.result, RENDERER_DRAWN) << name;
    ASSERT_FALSE(tile.image.isNull());
    const gfx::Image reduced = blockAverages(tile.image);
    const std::string referencePath =
        std::string(ORV_SOURCE_DIR) + "/tests/renderer/golden/" + name + ".png";
    const gfx::Image reference = gfx::readImageFile(referencePath);
    int differing = 0;
    const int largest =
        reference.isNull() ? 255 : largestDifference(reduced, reference, &differing, 24);
    if (reference.isNull() || differing > 0) {
      keepForLooking(tile.image, name + "-tile.png");
      keepForLooking(reduced, name + ".png");
    }
    ASSERT_FALSE(reference.isNull()) << "no reference " << referencePath;
    // Blocks with glyph edges may move a little; whole features may not.
    EXPECT_LE(differing, reduced.width() * reduced.height() / 100) << name;
    EXPECT_LE(largest, 96) << name;
  }

  orvtest::TempDir dir_;
  std::string mapPath_;
  std::string styleDirectory_;
};

TEST_F(TestCityImages, CentreAtZoom13) {
  // The Ring, the canal and the river, districts and museums as dots.
  compareWithReference(4468, 2840, 13, "testcity-13-4468-2840");
}

TEST_F(TestCityImages, InnerCityAtZoom16) {
  // Blocks, streets with names, cafés, hotels and museums with labels, the
  // café whose label comes from the add-on database.
  compareWithReference(35748, 22724, 16, "testcity-16-35748-22724");
}

}  // namespace
}  // namespace orvane
