/*
 * Pins the start values of the renderer's globals, the bounds setMapSize derives from a tile side,
 * and the numbers languageCode gives to language strings. The globals are shared by the whole
 * process, so the first test resets them before reading and the second resets them after changing
 * the size.
 */
#include <gtest/gtest.h>

#include "RendererTestSupport.h"
#include "renderer/renderer_globals.h"

namespace orvane {
namespace {

TEST(RendererGlobals, StartValues) {
  renderertest::resetRendererState();
  EXPECT_EQ(mapWidth, 256);
  EXPECT_EQ(mapHeight, 256);
  EXPECT_EQ(mapWidth2, 512);
  EXPECT_EQ(mapWidthHalf, 128);
  EXPECT_EQ(mapHeight1Half, 384);
  EXPECT_EQ(mapContentScaleFactor, 1.0);
  EXPECT_EQ(mapVersion, -1043);
  EXPECT_EQ(orv_lang, 0);
  EXPECT_EQ(orv_user_lang, 0);
  EXPECT_FALSE(orv_isBinaryMap);
  EXPECT_EQ(splitLayer, 16);
  EXPECT_EQ(dbFeatureSet, nullptr);
  EXPECT_EQ(bgColor, (color{0.647059f, 0.74902f, 0.866667f, 1.0f}));
  EXPECT_EQ(m.getWidth(), 256);
  EXPECT_EQ(m.srs(), "+proj=latlong +datum=WGS84");
  EXPECT_EQ(m.background(), nullptr);
  EXPECT_EQ(SPACE_Struct, u"  ");
}

TEST(RendererGlobals, MapSizeSetsEveryDerivedBound) {
  struct Case {
    int side, twice, half, oneAndHalf;
  };
  // The odd side shows the rounding: 321 / 2 gives 160, and one and a half sides give 481, both
  // rounded down.
  for (const Case& c : {Case{320, 640, 160, 480}, Case{512, 1024, 256, 768},
                        Case{768, 1536, 384, 1152}, Case{321, 642, 160, 481}}) {
    setMapSize(c.side, c.side);
    EXPECT_EQ(mapWidth2, c.twice) << c.side;
    EXPECT_EQ(mapHeight2, c.twice) << c.side;
    EXPECT_EQ(mapWidthHalf, c.half) << c.side;
    EXPECT_EQ(mapHeightHalf, c.half) << c.side;
    EXPECT_EQ(mapWidth1Half, c.oneAndHalf) << c.side;
    EXPECT_EQ(mapHeight1Half, c.oneAndHalf) << c.side;
  }
  renderertest::resetRendererState();
}

TEST(RendererGlobals, LanguageCodes) {
  struct Case {
    const char* text;
    int code;
  };
  // Only the exact lower-case code matches; anything else, even "en-US", yields 0, which is also
  // the start value of orv_lang.
  for (const Case& c : {Case{"en", 1}, Case{"de", 2}, Case{"fr", 3}, Case{"it", 4}, Case{"es", 5},
                        Case{"pt", 0}, Case{"EN", 0}, Case{"en-US", 0}, Case{"", 0}}) {
    EXPECT_EQ(languageCode(c.text), c.code) << c.text;
  }
}

}  // namespace
}  // namespace orvane
