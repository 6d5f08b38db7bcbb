#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DrawingTestSupport.h"
#include "platform/gfx/BitmapContext.h"
#include "renderer/load_map.h"
#include "renderer/renderer_caches.h"
#include "renderer/rule.h"

namespace orvane {
namespace {

using renderertest::Call;
using renderertest::Kind;

class RendererEntry : public renderertest::RenderFixture {
 protected:
  // One red area over the whole drawn tile; the style database is written
  // unless `withStyle` is false.
  void writeAreaCity(bool withStyle = true) {
    style_.metadata->background = {0.2, 0.4, 0.6};
    style_.symbolizers = {renderertest::fillSymbolizer(1, 1, 0, 0)};
    style_.rules = {renderertest::styleRule(1, 10, {1})};
    map_.ruleGroups = {{1, {1}}};
    addPolygon(1, 1, 0, square(-0.1, -0.1, 1.1, 1.1));
    if (withStyle) {
      writeCity();
    } else {
      ASSERT_TRUE(citygen::OrvbinWriter::write(dir_.file("city.orvbin"), map_).ok());
    }
  }
  std::unique_ptr<gfx::BitmapContext> bitmap() {
    return gfx::BitmapContext::create(kSize, kSize, gfx::BitmapFormat::RGBX,
                                      gfx::Origin::BottomLeft);
  }
  // A pixel of a bitmap, x from the left and y from the bottom.
  static gfx::Rgba8 pixel(const gfx::BitmapContext& bitmap, int x, int y) {
    return bitmap.pixel(x, kSize - 1 - y);
  }
};

constexpr gfx::Rgba8 kRed{255, 0, 0, 255};
constexpr gfx::Rgba8 kGrey{85, 85, 85, 255};
constexpr gfx::Rgba8 kBackground{51, 102, 153, 255};

TEST_F(RendererEntry, ResultCodesAndWhatIsLogged) {
  struct Case {
    const char* what;
    int zoom;
    int layer;         // of the rule of the area pattern (split layer 16)
    bool vanished;     // its icon is gone once the style has loaded
    bool unknownFace;  // a label in a face without fonts
    int result;
    std::string logged;
  };
  const std::string icon = dir_.file("icons/1x/hatch.png");
  const Case cases[] = {
      {"drawn", 13, 10, false, false, RENDERER_DRAWN, ""},
      {"a face without fonts", 13, 10, false, true, RENDERER_CONFIG_ERROR,
       "MapRenderer config exception: Unable to find specified font face 'Papyrus'"},
      {"a deferred icon ends the pass", 13, 20, true, false, RENDERER_STANDARD_ERROR,
       "MapRenderer exception: cannot open the icon " + icon},
      {"below zoom 13 it ends the base tile only", 12, 20, true, false, RENDERER_DRAWN,
       "OrvBinRend exception: cannot open the icon " + icon},
      {"an icon drawn at once costs that icon only", 13, 10, true, false, RENDERER_DRAWN,
       "processFeature exception with fid: 5 rID11 = 1 ...Park"},
  };
  style_.symbolizers = {renderertest::iconSymbolizer(1, 4, "hatch.png"),
                        renderertest::textSymbolizer(2, 0, 0, 0, "Papyrus")};
  style_.icons = {renderertest::styleIcon("hatch.png", 8)};
  map_.ruleGroups = {{1, {1}}, {2, {2}}};
  addPolygon(5, 1, 0, square(0.2, 0.2, 0.4, 0.4)).name = "Park";
  addPolygon(6, 2, 0, square(0.6, 0.6, 0.8, 0.8)).name = "Label";
  for (const Case& c : cases) {
    style_.rules = {renderertest::styleRule(1, c.layer, {1}), renderertest::styleRule(2, 10, {})};
    if (c.unknownFace) style_.rules[1].symbolizers = {2};
    writeCity();
    ASSERT_EQ(start(), 32) << c.what;
    if (c.vanished) {
      load_symbolizer(rulesMapCache().at(1).get());
      rulesMapCache().at(1)->set_loaded(true);
      std::remove(icon.c_str());
    }
    drawnTile(c.zoom == 12 ? 2234 : 4468, c.zoom == 12 ? 1420 : 2840, c.zoom);
    renderertest::LogLines log;
    int result = -1;
    record(&result);
    EXPECT_EQ(result, c.result) << c.what;
    if (!c.logged.empty()) {
      EXPECT_TRUE(log.contains(c.logged)) << c.what;
    }
    drawnTile(4468, 2840, 13);
    DSSingelton::resetDSConnections();
    delete dbFeatureSet;
    dbFeatureSet = nullptr;
    renderertest::resetRendererState();
  }
}

TEST_F(RendererEntry, CalcBound) {
  struct Case {
    const char* what;
    std::array<float, 4> map;
    std::array<double, 4> bound;
  };
  // Tile (0, 0)-(1000, 1000) centimetres on a 256-pixel bitmap.
  const Case cases[] = {
      {"covers the tile", {-10, -10, 2000, 2000}, {0, 0, 256, 256}},
      {"the east half and more", {500, -100, 2000, 600}, {128, 0, 256, 153.6}},
      {"a corner inside", {250, 250, 750, 500}, {64, 64, 192, 128}},
      {"elsewhere", {2000, 2000, 3000, 3000}, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    double b[4] = {-1, -1, -1, -1};
    calcBound(&b[0], &b[1], &b[2], &b[3], 256, 256, 0, 0, 1000, 1000, c.map[0], c.map[1], c.map[2],
              c.map[3]);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(b[i], c.bound[i], 1e-9) << c.what << " " << i;
  }
}

TEST_F(RendererEntry, MapCoveringPartOfTheTile) {
  writeAreaCity();
  ASSERT_EQ(start(), 32);
  auto context = bitmap();
  // The map covers the west half of the tile.
  const auto t = tileRect();
  const float middle = (t[0] + t[2]) / 2;
  drawBackColor(context.get(), 0, kSize, kSize, 1, stylePath().c_str(), t[0], t[1], t[2], t[3],
                t[0] - 1000, t[1] - 1000, middle, t[3] + 1000);
  EXPECT_EQ(pixel(*context, 64, 128), kBackground);
  EXPECT_EQ(pixel(*context, 192, 128), kGrey) << "outside every map";

  renderer_tile_params params;
  params.tileX = 4468;
  params.tileY = 2840;
  params.zoom = 13;
  EXPECT_EQ(renderer_map_google(context.get(), 0, &params, t[0], t[1], t[2], t[3], t[0] - 1000,
                                t[1] - 1000, middle, t[3] + 1000),
            RENDERER_DRAWN);
  EXPECT_EQ(pixel(*context, 64, 128), kRed);
  EXPECT_EQ(pixel(*context, 192, 128), kGrey) << "drawing is clipped to the map's part";
  EXPECT_EQ(context->gStateDepth(), 0);
}

TEST_F(RendererEntry, BackgroundsOfTwoMaps) {
  writeAreaCity();
  ASSERT_EQ(start(), 32);
  auto context = bitmap();
  const auto t = tileRect();
  const float midX = (t[0] + t[2]) / 2;
  const float midY = (t[1] + t[3]) / 2;
  // The first map: the west half; the second: the south-east quarter.
  drawBackColor(context.get(), 0, kSize, kSize, 1, stylePath().c_str(), t[0], t[1], t[2], t[3],
                t[0], t[1], midX, t[3]);
  drawBackColor(context.get(), 0, kSize, kSize, 0, stylePath().c_str(), t[0], t[1], t[2], t[3],
                midX, t[1], t[2], midY);
  EXPECT_EQ(pixel(*context, 64, 200), kBackground);
  EXPECT_EQ(pixel(*context, 200, 60), kBackground);
  EXPECT_EQ(pixel(*context, 200, 200), kGrey);

  // A map covering the whole tile paints it all.
  drawBackColor(context.get(), 1, kSize, kSize, 1, stylePath().c_str(), 0, 0, 0, 0, 0, 0, 0, 0);
  EXPECT_EQ(pixel(*context, 200, 200), kBackground);
}

TEST_F(RendererEntry, BackgroundBeforeTheRendererStarts) {
  writeAreaCity();
  // The first tile's background is painted before renderer_init, from the
  // style database it names.
  auto context = bitmap();
  EXPECT_EQ(
      drawBackColor(context.get(), 1, kSize, kSize, 1, stylePath().c_str(), 0, 0, 0, 0, 0, 0, 0, 0),
      1);
  EXPECT_EQ(pixel(*context, 10, 10), kBackground);
  EXPECT_EQ(stylesheetPath, stylePath());
  // Another drawing thread may paint its tile before the first one starts
  // the renderer: it gets the style's background too, not the start colour.
  auto next = bitmap();
  EXPECT_EQ(
      drawBackColor(next.get(), 1, kSize, kSize, 1, stylePath().c_str(), 0, 0, 0, 0, 0, 0, 0, 0),
      1);
  EXPECT_EQ(pixel(*next, 10, 10), kBackground);

  // A style that cannot be read leaves the last known background, logged;
  // before any style was read that is the start colour, which the caller is
  // told of.
  renderertest::resetRendererState();
  DSSingelton::resetDSConnections();
  renderertest::LogLines log;
  EXPECT_EQ(drawBackColor(context.get(), 1, kSize, kSize, 1, dir_.file("missing.rsdb").c_str(), 0,
                          0, 0, 0, 0, 0, 0, 0),
            0);
  EXPECT_EQ(pixel(*context, 10, 10), (gfx::Rgba8{165, 191, 221, 255}));
  EXPECT_FALSE(log.lines().empty());
}

TEST_F(RendererEntry, AddonFeaturesAfterTheBackground) {
  // The background read closes every data source; the add-on selection is
  // prepared again when its source is made again.
  style_.symbolizers = {renderertest::fillSymbolizer(1, 1, 0, 0),
                        renderertest::iconSymbolizer(2, 2, "hotel.png")};
  style_.icons = {renderertest::styleIcon("hotel.png", 12)};
  style_.rules = {renderertest::styleRule(1, 10, {1}), renderertest::styleRule(2, 10, {2})};
  map_.ruleGroups = {{1, {1}}};
  addPolygon(1, 1, 0, square(0.1, 0.1, 0.2, 0.2));
  citygen::AddonFeature hotel;
  hotel.orvaneId = 900;
  hotel.ruleGroupId = 700;
  hotel.type = citygen::AddonFeature::Type::Point;
  hotel.parts = {{{at(0.5, 0.5)}}};
  addon_.features = {hotel};
  addon_.ruleGroups = {{700, 2}};
  writeCity();
  ASSERT_EQ(start(), 32);
  auto context = bitmap();
  drawBackColor(context.get(), 1, kSize, kSize, 1, stylePath().c_str(), 0, 0, 0, 0, 0, 0, 0, 0);
  gfx::RecordingContext recording(kSize, kSize, gfx::Origin::BottomLeft);
  EXPECT_EQ(draw(recording), RENDERER_DRAWN);
  EXPECT_EQ(recording.callsOf(Kind::Image).size(), 1u);
}

TEST_F(RendererEntry, SwitchingMapsAndStyles) {
  writeAreaCity();
  ASSERT_EQ(start(), 32);
  record();  // loads rule 1's symbolizers
  // Held, so that a new rule cannot take the old one's address.
  const std::shared_ptr<rule> loaded = rulesMapCache().at(1);
  ASSERT_TRUE(loaded->loaded());

  // The paths in use: nothing is touched.
  EXPECT_EQ(renderer_useDatabases("", mapPath().c_str(), styleDirectory().c_str(),
                                  stylePath().c_str(), 1),
            32);
  EXPECT_EQ(rulesMapCache().at(1), loaded);
  EXPECT_TRUE(loaded->loaded());

  // Another map with another style: every cache is made anew.
  orvtest::TempDir other;
  citygen::BinaryMapInput map = map_;
  map.version = 44;
  map.ruleGroups = {{5, {1}}};
  for (auto& f : map.features) f.ruleGroupId = 5;
  ASSERT_TRUE(citygen::OrvbinWriter::write(other.file("other.orvbin"), map).ok());
  ASSERT_TRUE(citygen::StyleDatabaseWriter::write(other.path(), "orvane", style_).ok());
  EXPECT_EQ(renderer_useDatabases("", other.file("other.orvdb").c_str(), other.path().c_str(),
                                  other.file("orvane.rsdb").c_str(), 1),
            44);
  EXPECT_NE(rulesMapCache().at(1), loaded);
  EXPECT_EQ(ruleGroupCache().count(1), 0u) << "the old map's group is gone";
  EXPECT_EQ(ruleGroupCache().count(5), 1u);
  EXPECT_EQ(record()->callsOf(Kind::Fill).size(), 1u);
}

TEST_F(RendererEntry, CaptionLanguages) {
  writeAreaCity();
  ASSERT_EQ(start("pt", 0), 32);
  EXPECT_EQ(orv_lang, 0) << "pt is none of the five";
  EXPECT_EQ(orv_user_lang, 1);
  EXPECT_NE(renderer_setMapUserLanguage("de", 0), 0);
  EXPECT_EQ(orv_lang, 2);
  EXPECT_EQ(renderer_setMapUserLanguage("de", 0), 0) << "nothing changed";
  EXPECT_EQ(renderer_setMapUserLanguage(nullptr, 0), 0);
  EXPECT_NE(renderer_setMapUserLanguage("pt", 2), 0);
  EXPECT_EQ(orv_lang, 2) << "an unknown language keeps the code";
  EXPECT_EQ(orv_showLanguageName, 2);
  // The binary map now copies the German names (caption language, shown).
  EXPECT_TRUE(dbFeatureSet->languageFlags()[2]);
  EXPECT_TRUE(dbFeatureSet->languageFlags()[1]) << "the user's language";
  EXPECT_FALSE(dbFeatureSet->languageFlags()[3]);
}

TEST_F(RendererEntry, OpenFailuresAreTriedAgain) {
  // A style that does not exist yet: the open fails, logged, and the next
  // call with the same paths opens the map from the start.
  writeAreaCity(false);
  {
    renderertest::LogLines log;
    EXPECT_EQ(start(), RENDERER_OPEN_FAILED);
    EXPECT_FALSE(log.lines().empty());
  }
  ASSERT_TRUE(citygen::StyleDatabaseWriter::write(dir_.path(), "orvane", style_).ok());
  EXPECT_EQ(renderer_useDatabases("", mapPath().c_str(), styleDirectory().c_str(),
                                  stylePath().c_str(), 1),
            32);
  EXPECT_EQ(record()->callsOf(Kind::Fill).size(), 1u);
}

TEST_F(RendererEntry, MapWithoutBinaryFile) {
  writeAreaCity();
  std::remove(dir_.file("city.orvbin").c_str());
  EXPECT_EQ(start(), -1043);
  int result = -1;
  EXPECT_TRUE(record(&result)->callsOf(Kind::Fill).empty());
  EXPECT_EQ(result, RENDERER_DRAWN);
}

}  // namespace
}  // namespace orvane
