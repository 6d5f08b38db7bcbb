#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "integration/OsmTownSupport.h"
#include "orvane-render/TileRendering.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/ImageIO.h"
#include "platform/gfx/RecordingContext.h"
#include "renderer/DSSingelton.h"
#include "renderer/orvbin_featureset.h"
#include "renderer/renderer_caches.h"
#include "renderer/renderer_entry.h"
#include "renderer/renderer_globals.h"
#include "support/TempDir.h"

// Labels of small hand-written towns imported with data/osm and drawn by the
// renderer, counted glyph by glyph.
namespace townlabels {
namespace {

constexpr int kTileSize = 512;

struct Tile {
  unsigned x = 0;
  unsigned y = 0;
};

Tile tileAt(double latitude, double longitude, int zoom) {
  const double n = std::ldexp(1.0, zoom);
  const double phi = latitude * M_PI / 180;
  return {static_cast<unsigned>((longitude + 180) / 360 * n),
          static_cast<unsigned>((1 - std::asinh(std::tan(phi)) / M_PI) / 2 * n)};
}

std::string townXml(const std::string& body) {
  return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n") +
         "<osm version=\"0.6\" generator=\"hand\">\n" +
         R"(<bounds minlat="47.130" minlon="9.510" maxlat="47.150" maxlon="9.540"/>)" + "\n" +
         body + "</osm>\n";
}

class TownLabels : public ::testing::Test {
 protected:
  void build(const std::string& body) {
    osmtest::buildTown(townXml(body), town_);
    ASSERT_TRUE(town_.status.ok()) << town_.status.error();
    // The renderer starts afresh on each town, whatever an earlier test left
    // open (data sources of another map would stand in for this one's).
    orvane::DSSingelton::resetDSConnections();
    delete orvane::dbFeatureSet;
    orvane::resetRendererGlobalsForTesting();
    orvane::ruleGroupCache().clear();
    orvane::rulesMapCache().clear();
    orvrender::TileRenderer::resetForTesting();
    renderer_ = std::make_unique<orvrender::TileRenderer>(town_.report.mapDatabasePath,
                                                          town_.report.styleDirectory, kTileSize);
    ASSERT_TRUE(renderer_->open());
  }

  // The tile at (latitude, longitude), drawn into a recording.
  std::unique_ptr<gfx::RecordingContext> record(double latitude, double longitude, int zoom) {
    const Tile t = tileAt(latitude, longitude, zoom);
    auto context =
        std::make_unique<gfx::RecordingContext>(kTileSize, kTileSize, gfx::Origin::BottomLeft);
    EXPECT_EQ(renderer_->renderInto(*context, t.x, t.y, zoom), RENDERER_DRAWN);
    return context;
  }

  // Glyphs filled (one per character drawn) and icons drawn on a recording.
  static std::size_t filledGlyphs(const gfx::RecordingContext& context) {
    std::size_t n = 0;
    for (const auto& c : context.callsOf(gfx::RecordingContext::Kind::Glyphs)) {
      if (c.textMode == gfx::TextDrawingMode::Fill) n += c.glyphs.size();
    }
    return n;
  }
  static std::size_t icons(const gfx::RecordingContext& context) {
    return context.callsOf(gfx::RecordingContext::Kind::Image).size();
  }

  // The filled glyphs of two tiles side by side, the western one at
  // (latitude, west), x measured from the western tile's left.
  struct Glyph {
    gfx::GlyphIndex glyph;
    gfx::Point at;
    double inkLeft, inkRight;  // the glyph's ink, x from the western tile's left
  };
  void glyphsOfPair(double latitude, double west, int zoom, std::vector<Glyph> (&glyphs)[2]) {
    const Tile w = tileAt(latitude, west, zoom);
    for (int side = 0; side < 2; ++side) {
      const auto context =
          std::make_unique<gfx::RecordingContext>(kTileSize, kTileSize, gfx::Origin::BottomLeft);
      ASSERT_EQ(renderer_->renderInto(*context, w.x + side, w.y, zoom), RENDERER_DRAWN);
      for (const auto& c : context->callsOf(gfx::RecordingContext::Kind::Glyphs)) {
        if (c.textMode != gfx::TextDrawingMode::Fill) continue;
        const auto font = gfx::Font::create(c.fontName, c.fontSize);
        ASSERT_TRUE(font);
        for (std::size_t k = 0; k < c.glyphs.size() && k < c.glyphOrigins.size(); ++k) {
          gfx::Point at = c.glyphOrigins[k];
          at.x += side * kTileSize;
          const gfx::Rect ink = font->boundingRect(c.glyphs[k]);
          glyphs[side].push_back({c.glyphs[k], at, at.x + ink.minX(), at.x + ink.maxX()});
        }
      }
    }
  }

  osmtest::Town town_;
  std::unique_ptr<orvrender::TileRenderer> renderer_;
};

TEST_F(TownLabels, ACityOrTownNameWinsOverTheStationIconOnItsPoint) {
  // The station stands on the settlement's point; it has no name of its own,
  // so every glyph drawn is the settlement's.
  for (const char* place : {"city", "town"}) {
    SCOPED_TRACE(place);
    ASSERT_NO_FATAL_FAILURE(build(std::string(R"(
  <node id="1" lat="47.140" lon="9.520"><tag k="place" v=")") +
                                  place + R"("/><tag k="name" v="Hauptstadt"/></node>
  <node id="2" lat="47.1401" lon="9.5201"><tag k="railway" v="station"/></node>
)"));
    for (int zoom : {13, 14}) {
      SCOPED_TRACE("zoom " + std::to_string(zoom));
      const auto drawn = record(47.140, 9.520, zoom);
      EXPECT_EQ(filledGlyphs(*drawn), 10u) << "the name in full";
      EXPECT_EQ(icons(*drawn), 0u) << "the icon under the name is left out";
    }
  }
}

TEST_F(TownLabels, ARiverInSeveralPiecesRepeatsItsNameOnlyAsOftenAsOneLine) {
  // Three ways of one river that do not meet (a weir between each), side by
  // side within one tile of zoom 14; each alone is long enough for the name.
  std::string body;
  for (int i = 0; i < 3; ++i) {
    const double west = 9.5155 + 0.0067 * i;
    body += "<node id=\"" + std::to_string(10 + 2 * i) + "\" lat=\"47.140\" lon=\"" +
            std::to_string(west) + "\"/><node id=\"" + std::to_string(11 + 2 * i) +
            "\" lat=\"47.140\" lon=\"" + std::to_string(west + 0.0062) + "\"/>";
    body += "<way id=\"" + std::to_string(100 + i) + "\"><nd ref=\"" + std::to_string(10 + 2 * i) +
            "\"/><nd ref=\"" + std::to_string(11 + 2 * i) +
            "\"/><tag k=\"waterway\" v=\"river\"/><tag k=\"name\" v=\"Samina\"/></way>";
  }
  // The town's name lies on another tile.
  body += R"(<node id="1" lat="47.1400" lon="9.5378"><tag k="place" v="village"/>
    <tag k="name" v="Oberdorf am Steinfelde"/></node>)";
  ASSERT_NO_FATAL_FAILURE(build(body));
  const auto drawn = record(47.140, 9.525, 14);
  EXPECT_EQ(filledGlyphs(*drawn), 6u) << "one label of six letters";
}

TEST_F(TownLabels, TheAreaPiecesOfOneRiverShareItsName) {
  // A river mapped as three areas side by side (its banks cut at two
  // bridges), all within one tile of zoom 14.
  std::string body;
  for (int i = 0; i < 3; ++i) {
    const double west = 9.5155 + 0.0067 * i;
    const double east = west + 0.0060;
    const int n = 10 + 4 * i;
    const auto node = [](int id, double lat, double lon) {
      return "<node id=\"" + std::to_string(id) + "\" lat=\"" + std::to_string(lat) + "\" lon=\"" +
             std::to_string(lon) + "\"/>";
    };
    body += node(n, 47.1395, west) + node(n + 1, 47.1395, east) + node(n + 2, 47.1405, east) +
            node(n + 3, 47.1405, west);
    body += "<way id=\"" + std::to_string(100 + i) + "\">";
    for (int k : {0, 1, 2, 3, 0}) body += "<nd ref=\"" + std::to_string(n + k) + "\"/>";
    body +=
        R"(<tag k="natural" v="water"/><tag k="water" v="river"/><tag k="name" v="Samina"/></way>)";
  }
  // The town's name lies on another tile.
  body += R"(<node id="1" lat="47.1400" lon="9.5378"><tag k="place" v="village"/>
    <tag k="name" v="Oberdorf am Steinfelde"/></node>)";
  ASSERT_NO_FATAL_FAILURE(build(body));
  for (int zoom : {14, 15}) {
    SCOPED_TRACE("zoom " + std::to_string(zoom));
    const auto drawn = record(47.140, 9.525, zoom);
    EXPECT_EQ(filledGlyphs(*drawn), 6u) << "one label of six letters";
  }
}

TEST_F(TownLabels, ATownNameAcrossTheSeamOfTwoTilesIsDrawnWhole) {
  // A town 125 m west of the edge between two base tiles (and between two
  // tiles of zoom 14): the eastern tile does not read it, while its name
  // reaches far across the edge.
  ASSERT_NO_FATAL_FAILURE(build(R"(
  <node id="1" lat="47.1400" lon="9.5345"><tag k="place" v="town"/>
    <tag k="name" v="Steinfeldhausen"/></node>
)"));
  for (int zoom : {13, 14}) {
    SCOPED_TRACE("zoom " + std::to_string(zoom));
    const double seamLongitude = 4313.0 / 8192 * 360 - 180;
    std::vector<Glyph> glyphs[2];
    ASSERT_NO_FATAL_FAILURE(glyphsOfPair(47.140, seamLongitude - 0.001, zoom, glyphs));
    ASSERT_EQ(tileAt(47.140, seamLongitude + 0.001, zoom).x,
              tileAt(47.140, seamLongitude - 0.001, zoom).x + 1);
    // Every glyph seen, once: those of both tiles at one place count once.
    std::vector<Glyph> seen;
    for (int side = 0; side < 2; ++side) {
      for (const Glyph& g : glyphs[side]) {
        // What of the glyph shows on its own tile.
        const bool shows = g.inkRight > side * kTileSize && g.inkLeft < (side + 1) * kTileSize;
        if (!shows) continue;
        const bool cut = g.inkLeft < kTileSize && g.inkRight > kTileSize;
        bool matched = false;
        for (const Glyph& o : glyphs[1 - side]) {
          matched |= o.glyph == g.glyph && std::fabs(o.at.x - g.at.x) < 0.5 &&
                     std::fabs(o.at.y - g.at.y) < 0.5;
        }
        EXPECT_TRUE(!cut || matched) << "a glyph at x " << g.at.x << " is cut by the seam";
        if (side == 1 && matched) continue;
        seen.push_back(g);
      }
    }
    EXPECT_EQ(seen.size(), 15u) << "the name in full";
  }
}

TEST_F(TownLabels, AStreetOfWaysOfSeveralKindsIsNamedOnce) {
  // One street, its ways residential and tertiary by turns, end to end
  // within one tile of zoom 16 (90 m each); each way alone is long enough
  // for the name.
  std::string body;
  const char* kinds[] = {"residential", "tertiary", "residential"};
  for (int i = 0; i <= 3; ++i) {
    body += "<node id=\"" + std::to_string(10 + i) + "\" lat=\"47.140\" lon=\"" +
            std::to_string(9.5200 + 0.0011 * i) + "\"/>";
  }
  for (int i = 0; i < 3; ++i) {
    body += "<way id=\"" + std::to_string(100 + i) + "\"><nd ref=\"" + std::to_string(10 + i) +
            "\"/><nd ref=\"" + std::to_string(11 + i) + "\"/><tag k=\"highway\" v=\"" + kinds[i] +
            "\"/><tag k=\"name\" v=\"Rua Alta\"/></way>";
  }
  ASSERT_NO_FATAL_FAILURE(build(body));
  const auto drawn = record(47.140, 9.5216, 16);
  EXPECT_EQ(filledGlyphs(*drawn), 8u) << "one label of eight characters";
}

TEST_F(TownLabels, AStreetLabelAtTheSeamOfTwoTilesIsNotCutByTheEdge) {
  // A street across the edge between two tiles of zoom 16 (and of two base
  // tiles), its middle near that edge; a village's long name lies on the
  // street in the eastern tile, beyond what the western tile reads. Each
  // tile places the street's name on its own, so a name across the edge
  // was drawn in two halves placed differently ("Rua dendes Tomás").
  ASSERT_NO_FATAL_FAILURE(build(R"(
  <node id="10" lat="47.140" lon="9.5316"/><node id="11" lat="47.140" lon="9.5398"/>
  <way id="100"><nd ref="10"/><nd ref="11"/><tag k="highway" v="residential"/>
    <tag k="name" v="Rua de Fernandes Tom&#225;s"/></way>
  <node id="1" lat="47.1400" lon="9.5378"><tag k="place" v="village"/>
    <tag k="name" v="Oberdorf am Steinfelde"/></node>
)"));
  constexpr int kZoom = 16;
  const Tile west = tileAt(47.140, 9.5359, kZoom);
  ASSERT_EQ(tileAt(47.140, 9.5363, kZoom).x, west.x + 1) << "the street crosses the tiles' seam";
  const double seamLongitude = (west.x + 1) / std::ldexp(1.0, kZoom) * 360 - 180;
  const double longitudes[2] = {seamLongitude - 0.001, seamLongitude + 0.001};

  std::vector<Glyph> glyphs[2];
  ASSERT_NO_FATAL_FAILURE(glyphsOfPair(47.140, longitudes[0], kZoom, glyphs));
  // "Rua de Fernandes Tomás" (without its spaces) beside the village's name.
  ASSERT_GE(glyphs[0].size() + glyphs[1].size(), 19u + 20u) << "the street's name is drawn";
  // A glyph whose ink runs across the seam is drawn in halves: the other
  // tile must draw the same glyph at the same place.
  for (int side = 0; side < 2; ++side) {
    for (const Glyph& g : glyphs[side]) {
      if (g.inkLeft >= kTileSize || g.inkRight <= kTileSize) continue;
      bool matched = false;
      for (const Glyph& o : glyphs[1 - side]) {
        matched |= o.glyph == g.glyph && std::fabs(o.at.x - g.at.x) < 0.5 &&
                   std::fabs(o.at.y - g.at.y) < 0.5;
      }
      EXPECT_TRUE(matched) << "a glyph of the " << (side == 0 ? "western" : "eastern")
                           << " tile at x " << g.at.x << " is cut by the seam";
    }
  }

  // Both tiles side by side, for a look.
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(2 * kTileSize) * kTileSize * 4);
  for (int side = 0; side < 2; ++side) {
    const Tile t = tileAt(47.140, longitudes[side], kZoom);
    const auto rendered = renderer_->render(t.x, t.y, kZoom);
    ASSERT_FALSE(rendered.image.isNull());
    const std::vector<std::uint8_t> tile = rendered.image.copyPixels(gfx::PixelLayout::RGBA);
    for (int row = 0; row < kTileSize; ++row) {
      std::copy_n(tile.begin() + static_cast<std::ptrdiff_t>(row) * kTileSize * 4, kTileSize * 4,
                  pixels.begin() + (static_cast<std::ptrdiff_t>(row) * 2 + side) * kTileSize * 4);
    }
  }
  const gfx::Image both = gfx::Image::fromPixels(2 * kTileSize, kTileSize, 2 * kTileSize * 4,
                                                 gfx::PixelLayout::RGBA, pixels.data());
  EXPECT_TRUE(gfx::writePngFile(both, orvtest::outputDirectory("labels") + "/street-at-seam.png"));
}

TEST_F(TownLabels, ASquareIsNamedFromZoom16) {
  // Squares are attractions among the categories; their name is theirs from
  // zoom 16, without the attraction's icon.
  ASSERT_NO_FATAL_FAILURE(build(R"(
  <node id="1" lat="47.1400" lon="9.5216"><tag k="place" v="square"/>
    <tag k="name" v="Pra&#231;a Nova"/></node>
)"));
  for (int zoom : {16, 17}) {
    SCOPED_TRACE("zoom " + std::to_string(zoom));
    const auto drawn = record(47.140, 9.5216, zoom);
    EXPECT_EQ(filledGlyphs(*drawn), 10u) << "the name of ten characters";
    EXPECT_EQ(icons(*drawn), 0u);
  }
  EXPECT_EQ(filledGlyphs(*record(47.140, 9.5216, 15)), 0u);
}

TEST_F(TownLabels, ARiverBeyondTheBoxIsNotNamedOnTheStripTheBoxCutsOff) {
  // A river's area east of the box (which ends at 9.540), reaching into it by
  // `inside` degrees of longitude (15 m, then 150 m).
  const auto river = [](double inside) {
    const double west = 9.540 - inside;
    std::string body;
    const double corners[4][2] = {{47.130, west}, {47.130, 9.550}, {47.150, 9.550}, {47.150, west}};
    std::string way = "<way id=\"100\">";
    for (int i = 0; i < 4; ++i) {
      body += "<node id=\"" + std::to_string(10 + i) + "\" lat=\"" + std::to_string(corners[i][0]) +
              "\" lon=\"" + std::to_string(corners[i][1]) + "\"/>";
      way += "<nd ref=\"" + std::to_string(10 + i) + "\"/>";
    }
    return body + way +
           R"(<nd ref="10"/><tag k="natural" v="water"/><tag k="water" v="river"/>
    <tag k="name" v="Samina"/></way>
  <node id="1" lat="47.1400" lon="9.5200"><tag k="amenity" v="cafe"/><tag k="name" v="Caf&#233;"/></node>)";
  };
  struct Case {
    double inside;
    std::size_t glyphs;
  };
  for (const Case& c : {Case{0.0002, 0}, Case{0.002, 6}}) {
    SCOPED_TRACE("inside " + std::to_string(c.inside));
    ASSERT_NO_FATAL_FAILURE(build(river(c.inside)));
    for (int zoom : {13, 14, 16}) {
      SCOPED_TRACE("zoom " + std::to_string(zoom));
      EXPECT_EQ(filledGlyphs(*record(47.140, 9.5395, zoom)), c.glyphs);
    }
  }
}

}  // namespace
}  // namespace townlabels
