#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "LabelsTestSupport.h"
#include "RendererTestSupport.h"
#include "citygen/AddonFeatureWriter.h"
#include "citygen/OrvbinWriter.h"
#include "citygen/StyleDatabaseWriter.h"
#include "orvane-render/TileRendering.h"
#include "platform/base/Files.h"
#include "platform/gfx/Image.h"
#include "platform/gfx/ImageIO.h"
#include "platform/gfx/RecordingContext.h"
#include "renderer/DSSingelton.h"
#include "renderer/feature.h"
#include "renderer/line_string.h"
#include "renderer/orvbin_featureset.h"
#include "renderer/point.h"
#include "renderer/polygon.h"
#include "renderer/renderer_entry.h"
#include "renderer/renderer_globals.h"
#include "support/BuildPaths.h"
#include "support/TempDir.h"

namespace renderertest {

using Call = gfx::RecordingContext::Call;
using Kind = gfx::RecordingContext::Kind;

// A PNG of one colour, w x h pixels; `path` is written and returned.
inline std::string writeIcon(const std::string& path, int w, int h, gfx::Rgba8 colour) {
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w * h * 4));
  for (std::size_t i = 0; i < pixels.size(); i += 4) {
    pixels[i] = colour.r;
    pixels[i + 1] = colour.g;
    pixels[i + 2] = colour.b;
    pixels[i + 3] = colour.a;
  }
  const gfx::Image image =
      gfx::Image::fromPixels(w, h, w * 4, gfx::PixelLayout::RGBA, pixels.data());
  writeBytes(path, gfx::encodePng(image).value());
  return path;
}

// Features in bitmap pixels (y down), with the outside test off: a polygon
// of one ring or a line of one part.
template <typename Geometry>
std::unique_ptr<orvane::feature> vertexFeature(std::vector<std::pair<double, double>> points,
                                               std::uint32_t fid) {
  auto f = std::make_unique<orvane::feature>(fid, 1, 0);
  auto g = std::make_unique<Geometry>();
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (i == 0) {
      g->move_to(points[i].first, points[i].second);
    } else {
      g->line_to(points[i].first, points[i].second);
    }
  }
  f->set_geometry(std::move(g));
  return f;
}

inline std::unique_ptr<orvane::feature> polygonFeature(std::vector<std::pair<double, double>> ring,
                                                       std::uint32_t fid = 1) {
  return vertexFeature<orvane::polygon>(std::move(ring), fid);
}

inline std::unique_ptr<orvane::feature> lineFeature(std::vector<std::pair<double, double>> run,
                                                    std::uint32_t fid = 1) {
  return vertexFeature<orvane::line_string>(std::move(run), fid);
}

inline std::unique_ptr<orvane::feature> pointFeature(double x, double y, std::uint32_t fid = 1) {
  auto f = std::make_unique<orvane::feature>(fid, 1, 0);
  auto g = std::make_unique<orvane::point>();
  g->move_to(x, y);
  f->set_geometry(std::move(g));
  return f;
}

// The glyph calls drawn in one text mode, in order.
inline std::vector<Call> glyphCalls(const gfx::RecordingContext& context,
                                    gfx::TextDrawingMode mode) {
  std::vector<Call> out;
  for (const Call& c : context.callsOf(Kind::Glyphs)) {
    if (c.textMode == mode) out.push_back(c);
  }
  return out;
}

// A colour of the style (components 0..1) as the drawing layer records it.
inline gfx::Color styleColour(double r, double g, double b, double a = 1) {
  return gfx::Color::rgb(static_cast<float>(r), static_cast<float>(g), static_cast<float>(b),
                         static_cast<float>(a));
}

// Builders of style rows.
inline citygen::StyleRule styleRule(std::int64_t id, std::int64_t layer,
                                    std::vector<std::int64_t> symbolizers) {
  citygen::StyleRule r;
  r.id = id;
  r.layer = layer;
  r.symbolizers = std::move(symbolizers);
  return r;
}

inline citygen::StyleSymbolizer fillSymbolizer(std::int64_t id, double r, double g, double b) {
  citygen::StyleSymbolizer s;
  s.id = id;
  s.type = 5;
  s.fillR = r;
  s.fillG = g;
  s.fillB = b;
  return s;
}

inline citygen::StyleSymbolizer lineSymbolizer(std::int64_t id, double r, double g, double b,
                                               double width) {
  citygen::StyleSymbolizer s;
  s.id = id;
  s.type = 1;
  s.strokeR = r;
  s.strokeG = g;
  s.strokeB = b;
  s.strokeWidth = width;
  return s;
}

inline citygen::StyleSymbolizer iconSymbolizer(std::int64_t id, std::int64_t type,
                                               const std::string& file) {
  citygen::StyleSymbolizer s;
  s.id = id;
  s.type = type;
  s.filename = file;
  return s;
}

inline citygen::StyleSymbolizer textSymbolizer(std::int64_t id, double r, double g, double b,
                                               const std::string& face = "N",
                                               const std::string& name = "name") {
  citygen::StyleSymbolizer s;
  s.id = id;
  s.type = 7;
  s.textName = name;
  s.faceName = face;
  s.fontSize = 12;
  s.fillR = r;
  s.fillG = g;
  s.fillB = b;
  return s;
}

inline citygen::StyleIcon styleIcon(const std::string& file, int side,
                                    std::array<std::uint8_t, 4> rgba = {200, 40, 40, 255}) {
  citygen::StyleIcon icon;
  icon.file = file;
  icon.width = side;
  icon.height = side;
  icon.shape = citygen::StyleIcon::Shape::Square;
  icon.rgba = rgba;
  icon.densities = {1};
  return icon;
}

// A city of one binary map, one style and an optional add-on database in a
// scratch directory, drawn through the renderer's entry functions at a
// content scale of 1 into 256-pixel tiles. Positions are given as fractions
// of the drawn tile (0, 0 its north-west corner), so that a feature at
// (fx, fy) lands on pixel (fx, fy) x 256 with y down.
class RenderFixture : public ::testing::Test {
 protected:
  static constexpr int kSize = 256;

  void SetUp() override {
    resetRendererState();
    // renderer_init registers the label faces at the fixture's content scale.
    gfx::Font::setFontTablePath(std::string(ORV_SOURCE_DIR) + "/resources/fonts.json");
    orvane::quartz_freetype_engine::instance().resetForTesting();
    map_.minZoom = 10;
    map_.maxZoom = 18;
    style_.metadata = citygen::StyleMetadata{};
  }
  void TearDown() override {
    orvane::DSSingelton::resetDSConnections();
    delete orvane::dbFeatureSet;
    orvane::dbFeatureSet = nullptr;
    resetRendererState();
    stopFontEngine();
  }

  std::string mapPath() const { return dir_.file("city.orvdb"); }
  std::string styleDirectory() const { return dir_.path(); }
  std::string stylePath() const { return dir_.file("orvane.rsdb"); }

  // The tile (x, y, zoom) whose fractions feature positions are given in.
  void drawnTile(unsigned x, unsigned y, int zoom) {
    tileX_ = x;
    tileY_ = y;
    zoom_ = zoom;
    tile_ = orvrender::tileBox(x, y, zoom);
  }
  citygen::grid::MercatorPoint at(double fx, double fy) const {
    return {tile_.west + fx * (tile_.east - tile_.west),
            tile_.north - fy * (tile_.north - tile_.south)};
  }
  std::vector<citygen::grid::MercatorPoint> square(double fx0, double fy0, double fx1,
                                                   double fy1) const {
    return {at(fx0, fy0), at(fx1, fy0), at(fx1, fy1), at(fx0, fy1)};
  }

  citygen::MapFeature& addPolygon(std::int32_t fid, std::uint32_t group, std::uint8_t kind,
                                  std::vector<citygen::grid::MercatorPoint> ring) {
    citygen::MapFeature f;
    f.fid = fid;
    f.ruleGroupId = group;
    f.kind = kind;
    f.type = citygen::MapFeature::Type::Polygon;
    f.parts = {std::move(ring)};
    map_.features.push_back(std::move(f));
    return map_.features.back();
  }
  citygen::MapFeature& addPoint(std::int32_t fid, std::uint32_t group, std::uint8_t kind,
                                citygen::grid::MercatorPoint p) {
    citygen::MapFeature f;
    f.fid = fid;
    f.ruleGroupId = group;
    f.kind = kind;
    f.type = citygen::MapFeature::Type::Point;
    f.parts = {{p}};
    map_.features.push_back(std::move(f));
    return map_.features.back();
  }

  // Writes the files of the city: the binary map, the style with its icons
  // and, when it has features or groups, the add-on database.
  void writeCity() {
    ASSERT_TRUE(citygen::OrvbinWriter::write(dir_.file("city.orvbin"), map_).ok());
    const citygen::Status styled =
        citygen::StyleDatabaseWriter::write(dir_.path(), "orvane", style_);
    ASSERT_TRUE(styled.ok()) << styled.error();
    if (!addon_.features.empty() || !addon_.ruleGroups.empty()) {
      const citygen::Status added =
          citygen::AddonFeatureWriter::write(dir_.file("city.orvdbAddon"), addon_);
      ASSERT_TRUE(added.ok()) << added.error();
    }
  }

  // Gives base tile `tileIndex` of the written binary map no block (a
  // negative size in the tile table), as maps do for empty tiles.
  void dropBlock(int tileIndex) {
    const std::string path = dir_.file("city.orvbin");
    std::string bytes = base::files::readFile(path).value();
    const auto reader = orvane::orvbin_featureset::fromBytes(bytes);
    ASSERT_NE(reader->getMapHeader(), nullptr);
    const std::size_t entry =
        static_cast<std::size_t>(reader->getMapHeader()->grids.front().tileTableOffset) +
        static_cast<std::size_t>(tileIndex) * 8;
    ASSERT_LE(entry + 8, bytes.size());
    for (int i = 4; i < 8; ++i) bytes[entry + i] = static_cast<char>(0xFF);
    writeBytes(path, bytes);
  }

  // renderer_init on the city.
  int start(const char* captionLanguage = "en", int captionMode = 0) {
    return renderer_init("", mapPath().c_str(), styleDirectory().c_str(), stylePath().c_str(),
                         captionLanguage, captionMode, "en", kSize, 1.0, kSize, true);
  }

  // The rectangles of the drawn tile, in centimetres as the tile source
  // passes them.
  std::array<float, 4> tileRect() const {
    return {static_cast<float>(tile_.west * 100), static_cast<float>(tile_.south * 100),
            static_cast<float>(tile_.east * 100), static_cast<float>(tile_.north * 100)};
  }

  // Draws the drawn tile (the map covering it whole) into `context`.
  int draw(gfx::GraphicsContext& context) {
    renderer_tile_params params;
    params.tileX = static_cast<int>(tileX_);
    params.tileY = static_cast<int>(tileY_);
    params.zoom = zoom_;
    const auto t = tileRect();
    return renderer_map_google(&context, 1, &params, t[0], t[1], t[2], t[3], t[0], t[1], t[2],
                               t[3]);
  }
  std::unique_ptr<gfx::RecordingContext> record(int* result = nullptr) {
    auto context = std::make_unique<gfx::RecordingContext>(kSize, kSize, gfx::Origin::BottomLeft);
    const int code = draw(*context);
    if (result) *result = code;
    return context;
  }

  orvtest::TempDir dir_;
  citygen::BinaryMapInput map_;
  citygen::StyleDescription style_;
  citygen::AddonContents addon_;
  unsigned tileX_ = 4468;
  unsigned tileY_ = 2840;
  int zoom_ = 13;
  orvrender::MercatorBox tile_ = orvrender::tileBox(4468, 2840, 13);
};

// The fill and stroke calls, as the colours they were drawn in.
inline std::vector<gfx::Color> paintedColours(const gfx::RecordingContext& context) {
  std::vector<gfx::Color> out;
  for (const Call& c : context.calls()) {
    if (c.kind == Kind::Fill) out.push_back(c.color);
    if (c.kind == Kind::Stroke) out.push_back(c.color);
  }
  return out;
}

}  // namespace renderertest

// Readable values in test failures.
namespace gfx {
inline void PrintTo(const Color& c, std::ostream* os) {
  *os << "rgba(" << c.red << ", " << c.green << ", " << c.blue << ", " << c.alpha << ")";
}
inline void PrintTo(const Rect& r, std::ostream* os) {
  *os << "rect(" << r.x << ", " << r.y << ", " << r.width << ", " << r.height << ")";
}
inline void PrintTo(const Size& s, std::ostream* os) {
  *os << "size(" << s.width << ", " << s.height << ")";
}
inline void PrintTo(const Rgba8& p, std::ostream* os) {
  *os << "rgba8(" << int{p.r} << ", " << int{p.g} << ", " << int{p.b} << ", " << int{p.a} << ")";
}
}  // namespace gfx
