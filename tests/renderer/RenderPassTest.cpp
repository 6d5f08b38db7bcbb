#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DrawingTestSupport.h"
#include "renderer/orvrenderer_binmap.h"

namespace orvane {
namespace {

using renderertest::Call;
using renderertest::Kind;
using renderertest::styleColour;

// Colours by symbolizer, so that recorded calls tell which step drew them.
gfx::Color fillOf(int n) {
  return styleColour(n / 100.0, 0.1, 0.1);
}
gfx::Color lineOf(int n) {
  return styleColour(0.1, n / 100.0, 0.1);
}
gfx::Color textOf(int n) {
  return styleColour(0.1, 0.1, n / 100.0);
}

// The kinds of the calls after the clips, as letters: F fill, S stroke,
// I image, G glyphs.
std::string kindsOf(const gfx::RecordingContext& context) {
  std::string out;
  for (const Call& c : context.calls()) {
    if (c.kind == Kind::Fill) out += 'F';
    if (c.kind == Kind::Stroke) out += 'S';
    if (c.kind == Kind::Image) out += 'I';
    if (c.kind == Kind::Glyphs) out += 'G';
  }
  return out;
}

std::vector<gfx::Color> glyphColours(const gfx::RecordingContext& context) {
  std::vector<gfx::Color> out;
  for (const Call& c : renderertest::glyphCalls(context, gfx::TextDrawingMode::Fill)) {
    out.push_back(c.color);
  }
  return out;
}

class RenderPass : public renderertest::RenderFixture {
 protected:
  // Three areas in base tile (4468, 2840): 11 and 12 of kind 3, read first,
  // and 13 of kind 1, read last. Each group draws its fill at once (layer
  // 10) and a line deferred (layer 20, above the split layer 16); 11 and 13
  // have labels, 11 a shield.
  void writeOrderCity() {
    style_.symbolizers = {
        renderertest::fillSymbolizer(1, 0.11, 0.1, 0.1),
        renderertest::fillSymbolizer(2, 0.12, 0.1, 0.1),
        renderertest::fillSymbolizer(3, 0.13, 0.1, 0.1),
        renderertest::lineSymbolizer(21, 0.1, 0.11, 0.1, 1),
        renderertest::lineSymbolizer(22, 0.1, 0.12, 0.1, 1),
        renderertest::lineSymbolizer(23, 0.1, 0.13, 0.1, 1),
        renderertest::textSymbolizer(31, 0.1, 0.1, 0.11),
        renderertest::textSymbolizer(33, 0.1, 0.1, 0.13),
    };
    citygen::StyleSymbolizer shield = renderertest::iconSymbolizer(41, 6, "shield.png");
    shield.textName = "ref";
    shield.faceName = "B";
    shield.fontSize = 10;
    shield.fillR = shield.fillG = shield.fillB = 1;
    style_.symbolizers.push_back(shield);
    style_.icons = {renderertest::styleIcon("shield.png", 16)};
    style_.rules = {
        renderertest::styleRule(101, 10, {1, 31, 41}), renderertest::styleRule(102, 20, {21}),
        renderertest::styleRule(201, 10, {2}),         renderertest::styleRule(202, 20, {22}),
        renderertest::styleRule(301, 10, {3, 33}),     renderertest::styleRule(302, 20, {23})};
    map_.ruleGroups = {{1, {101, 102}}, {2, {201, 202}}, {3, {301, 302}}};
    addPolygon(11, 1, 3, square(0.3, 0.3, 0.6, 0.6)).name = "A";
    map_.features.back().ref = "7";
    addPolygon(12, 2, 3, square(0.65, 0.1, 0.9, 0.25));
    addPolygon(13, 3, 1, square(0.1, 0.7, 0.9, 0.9)).name = "C";
    writeCity();
  }
};

TEST_F(RenderPass, FromZoom13FeaturesAreSortedAndLabelsComeLast) {
  writeOrderCity();
  ASSERT_EQ(start(), 32);
  int result = -1;
  auto context = record(&result);
  EXPECT_EQ(result, RENDERER_DRAWN);

  // Kind 1 before kind 3, then reading order; deferred lines after every
  // feature's fills, in the same order.
  EXPECT_EQ(renderertest::paintedColours(*context),
            (std::vector<gfx::Color>{fillOf(13), fillOf(11), fillOf(12), lineOf(13), lineOf(11),
                                     lineOf(12)}));
  // Texts in queueing order, then the shield (its icon and its text).
  EXPECT_EQ(kindsOf(*context), "FFFSSSGGIG");
  EXPECT_EQ(glyphColours(*context),
            (std::vector<gfx::Color>{textOf(13), textOf(11), gfx::Color::rgb(1, 1, 1, 1)}));
}

TEST_F(RenderPass, BelowZoom13FeaturesAreDrawnAsRead) {
  writeOrderCity();
  ASSERT_EQ(start(), 32);
  drawnTile(2234, 1420, 12);
  auto context = record();
  // File order; each feature's deferred line right after its fill.
  EXPECT_EQ(renderertest::paintedColours(*context),
            (std::vector<gfx::Color>{fillOf(11), lineOf(11), fillOf(12), lineOf(12), fillOf(13),
                                     lineOf(13)}));
  EXPECT_EQ(glyphColours(*context),
            (std::vector<gfx::Color>{textOf(11), textOf(13), gfx::Color::rgb(1, 1, 1, 1)}));
}

TEST_F(RenderPass, ZoomTwelveClipsEachBaseTileAndSkipsTilesWithoutABlock) {
  // Base tiles 4468..4469 x 2840..2841; the north-west one has no block.
  // The other three are still drawn, each in its quarter.
  map_.tiles = citygen::BaseTileRange{4468, 2840, 4469, 2841};
  style_.symbolizers = {renderertest::fillSymbolizer(1, 0.5, 0.1, 0.1)};
  style_.rules = {renderertest::styleRule(1, 10, {1})};
  map_.ruleGroups = {{1, {1}}};
  drawnTile(2234, 1420, 12);
  addPolygon(1, 1, 0, square(0.6, 0.1, 0.9, 0.4));  // north-east quarter
  addPolygon(2, 1, 0, square(0.1, 0.6, 0.4, 0.9));  // south-west
  addPolygon(3, 1, 0, square(0.6, 0.6, 0.9, 0.9));  // south-east
  writeCity();
  dropBlock(0);
  ASSERT_EQ(start(), 32);
  auto context = record();

  std::vector<gfx::Rect> clips;
  for (const Call& c : context->callsOf(Kind::Clip)) clips.push_back(c.bounds);
  EXPECT_EQ(clips,
            (std::vector<gfx::Rect>{
                {0, 0, 256, 256}, {128, 128, 128, 128}, {0, 0, 128, 128}, {128, 0, 128, 128}}));
  EXPECT_EQ(context->callsOf(Kind::Fill).size(), 3u);
}

TEST_F(RenderPass, AboveTheBaseZoomOnlyRecordsOfTheDrawnQuarterAreRead) {
  style_.symbolizers = {renderertest::fillSymbolizer(1, 0.01, 0.1, 0.1),
                        renderertest::lineSymbolizer(2, 0.1, 0.02, 0.1, 1),
                        renderertest::lineSymbolizer(3, 0.1, 0.03, 0.1, 1)};
  style_.rules = {renderertest::styleRule(1, 10, {1}), renderertest::styleRule(2, 10, {2}),
                  renderertest::styleRule(3, 10, {3})};
  map_.ruleGroups = {{1, {1}}, {2, {2}}, {3, {3}}};
  // Positions in the base tile; the drawn tile is its north-west quarter.
  addPolygon(1, 1, 0, square(0.1, 0.1, 0.3, 0.3));
  // A line in the north-east quarter, close enough to stay in the drawing
  // area: only its sub-tile mask keeps it out.
  citygen::MapFeature line;
  line.fid = 2;
  line.ruleGroupId = 2;
  line.type = citygen::MapFeature::Type::Line;
  line.parts = {{at(0.55, 0.2), at(0.6, 0.3)}};
  map_.features.push_back(line);
  // The same line marked to be read for every sub-tile.
  line.fid = 3;
  line.ruleGroupId = 3;
  line.everySubTile = true;
  map_.features.push_back(line);
  writeCity();
  ASSERT_EQ(start(), 32);
  drawnTile(8936, 5680, 14);
  auto context = record();
  EXPECT_EQ(renderertest::paintedColours(*context),
            (std::vector<gfx::Color>{fillOf(1), lineOf(3)}));
}

TEST_F(RenderPass, SubTileMasks) {
  struct Case {
    int zoom;
    int x;
    int y;
    std::uint16_t mask;
  };
  const Case cases[] = {
      {12, 2234, 1420, 0},
      {13, 4468, 2840, 0},
      {14, 8936, 5680, 0xCC00},
      {14, 8937, 5680, 0x3300},
      {14, 8936, 5681, 0x00CC},
      {14, 8937, 5681, 0x0033},
      {15, 17872, 11360, 0x8000},
      {15, 17875, 11363, 0x0001},
      {15, 17873, 11362, 0x0040},
      {17, 71488 + 4, 45440, 0x4000},  // x >> 2 = 17873: column 1 of row 0
  };
  for (const Case& c : cases) {
    EXPECT_EQ(orvrenderer_binmap::getBitMask(c.zoom, c.x, c.y, 13), c.mask)
        << c.zoom << " " << c.x << " " << c.y;
  }
}

TEST_F(RenderPass, ElseFilterStandsInForTheRuleOfItsLayer) {
  // Layers 20 (zooms 13 and 14), 20 with else_filter (any zoom) and 10, all
  // drawn at once (split layer 30).
  style_.metadata->splitLayer = 30;
  style_.symbolizers = {renderertest::fillSymbolizer(1, 0.01, 0.1, 0.1),
                        renderertest::fillSymbolizer(2, 0.02, 0.1, 0.1),
                        renderertest::fillSymbolizer(3, 0.03, 0.1, 0.1)};
  citygen::StyleRule first = renderertest::styleRule(30, 20, {1});
  first.fromZoom = 13;
  first.toZoom = 14;
  citygen::StyleRule otherwise = renderertest::styleRule(20, 20, {2});
  otherwise.elseFilter = true;
  style_.rules = {first, otherwise, renderertest::styleRule(10, 10, {3})};
  map_.ruleGroups = {{1, {10, 20, 30}}};
  addPolygon(1, 1, 0, square(0.1, 0.1, 0.9, 0.9));
  writeCity();
  ASSERT_EQ(start(), 32);

  auto atThirteen = record();
  EXPECT_EQ(renderertest::paintedColours(*atThirteen),
            (std::vector<gfx::Color>{fillOf(1), fillOf(3)}));
  drawnTile(17872 + 1, 11360 + 1, 15);
  auto atFifteen = record();
  EXPECT_EQ(renderertest::paintedColours(*atFifteen),
            (std::vector<gfx::Color>{fillOf(2), fillOf(3)}));
}

TEST_F(RenderPass, WithoutBinaryFeaturesNothingIsDrawn) {
  // The drawn base tile has no block; an add-on feature lies in it all the
  // same. Neither it nor any label is drawn.
  map_.tiles = citygen::BaseTileRange{4468, 2840, 4469, 2840};
  style_.symbolizers = {renderertest::fillSymbolizer(1, 0.5, 0.1, 0.1),
                        renderertest::iconSymbolizer(2, 2, "hotel.png"),
                        renderertest::textSymbolizer(3, 0, 0, 0)};
  style_.icons = {renderertest::styleIcon("hotel.png", 12)};
  style_.rules = {renderertest::styleRule(1, 10, {1, 2, 3})};
  map_.ruleGroups = {{1, {1}}};
  drawnTile(4469, 2840, 13);
  addPolygon(1, 1, 0, square(0.2, 0.2, 0.8, 0.8));
  citygen::AddonFeature hotel;
  hotel.orvaneId = 900;
  hotel.name = "Hotel";
  hotel.ruleGroupId = 1;
  hotel.type = citygen::AddonFeature::Type::Point;
  drawnTile(4468, 2840, 13);
  hotel.parts = {{{at(0.5, 0.5)}}};
  addon_.features = {hotel};
  writeCity();
  dropBlock(0);
  ASSERT_EQ(start(), 32);
  auto context = record();
  EXPECT_EQ(kindsOf(*context), "");
}

// Add-on features and the binary feature they match.
struct AddonCase {
  const char* what;
  std::int64_t orvaneId;
  std::optional<std::int64_t> matchOverlapId;
  std::int64_t status;
  bool binaryIconAndLabel;
  bool addonIconAndLabel;
};

void PrintTo(const AddonCase& c, std::ostream* os) {
  *os << c.what;
}

class AddonJoin : public RenderPass, public ::testing::WithParamInterface<AddonCase> {};

TEST_P(AddonJoin, ReplacesOrHidesTheMatchedIconAndLabel) {
  const AddonCase& c = GetParam();
  // Binary area 77: a fill, an icon and a label; the add-on point: an icon
  // of another size and a label of another colour.
  citygen::StyleSymbolizer binaryText = renderertest::textSymbolizer(3, 0.1, 0.1, 0.03);
  binaryText.dy = 16;
  citygen::StyleSymbolizer addonText = renderertest::textSymbolizer(13, 0.1, 0.1, 0.13);
  addonText.dy = 16;
  style_.symbolizers = {renderertest::fillSymbolizer(1, 0.01, 0.1, 0.1),
                        renderertest::iconSymbolizer(2, 2, "binary.png"), binaryText,
                        renderertest::iconSymbolizer(12, 2, "addon.png"), addonText};
  style_.icons = {renderertest::styleIcon("binary.png", 10),
                  renderertest::styleIcon("addon.png", 14)};
  style_.rules = {renderertest::styleRule(1, 10, {1, 2, 3}),
                  renderertest::styleRule(9, 10, {12, 13})};
  map_.ruleGroups = {{1, {1}}};
  addPolygon(77, 1, 3, square(0.6, 0.6, 0.8, 0.8)).name = "Museum";
  citygen::AddonFeature addon;
  addon.orvaneId = c.orvaneId;
  addon.matchOverlapId = c.matchOverlapId;
  addon.status = c.status;
  addon.level = 3;
  addon.name = "Museum (renovated)";
  addon.ruleGroupId = 900;
  addon.type = citygen::AddonFeature::Type::Point;
  addon.parts = {{{at(0.3, 0.3)}}};
  addon_.features = {addon};
  addon_.ruleGroups = {{900, 9}};
  writeCity();
  ASSERT_EQ(start(), 32);
  auto context = record();

  EXPECT_EQ(renderertest::paintedColours(*context), std::vector<gfx::Color>{fillOf(1)})
      << c.what << ": the binary feature's areas stay";
  std::vector<gfx::Size> icons;
  for (const Call& i : context->callsOf(Kind::Image)) icons.push_back(i.imageSize);
  std::vector<gfx::Size> expectedIcons;
  std::vector<gfx::Color> expectedTexts;
  // The add-on feature was read first: it comes first in the drawing order.
  if (c.addonIconAndLabel) {
    expectedIcons.push_back({14, 14});
    expectedTexts.push_back(textOf(13));
  }
  if (c.binaryIconAndLabel) {
    expectedIcons.push_back({10, 10});
    expectedTexts.push_back(textOf(3));
  }
  EXPECT_EQ(icons, expectedIcons) << c.what;
  const auto texts = glyphColours(*context);
  std::vector<gfx::Color> firstGlyphs;
  for (const gfx::Color& colour : texts) {
    if (firstGlyphs.empty() || !(firstGlyphs.back() == colour)) firstGlyphs.push_back(colour);
  }
  EXPECT_EQ(firstGlyphs, expectedTexts) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AddonJoin,
    ::testing::Values(AddonCase{"status 0 by match_overlap_id", 500, 77, 0, false, true},
                      AddonCase{"status 0 by its own id", 77, std::nullopt, 0, false, true},
                      AddonCase{"status 2 hides both", 500, 77, 2, false, false},
                      AddonCase{"no match: both are drawn", 500, 999, 0, true, true}));

}  // namespace
}  // namespace orvane
