/*
 * Checks how the renderer finds a font for a character and how it orders, shapes and measures a
 * string. Registration fills a registry by face key and size; a face set takes its font list from
 * there when it is made and does not grow later. A character the set's fonts lack makes the engine
 * register a first and then a second level of fall-back fonts and search again. Engine and
 * registry outlive a single test, so the fixture starts the engine before each one and stops it
 * afterwards.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "LabelsTestSupport.h"
#include "RendererTestSupport.h"
#include "platform/gfx/Font.h"
#include "renderer/quartz_font_face_set.h"
#include "renderer/quartz_freetype_engine.h"
#include "renderer/renderer_caches.h"
#include "renderer/renderer_font.h"
#include "renderer/string_info.h"
#include "renderer/text_shaping.h"

namespace orvane {
namespace {

quartz_freetype_engine& engine() {
  return quartz_freetype_engine::instance();
}

std::vector<unsigned> unitsOf(const string_info& info) {
  std::vector<unsigned> units;
  for (const auto& c : info.characters()) units.push_back(c.character);
  return units;
}

// The family is that of the font actually found, so asking for Helvetica can give "Liberation
// Sans". An empty glyph becomes "(none)", which lets a comparison fail instead of dereferencing
// nothing.
std::string familyOf(const std::optional<quartz_font_glyph>& glyph) {
  return glyph ? glyph->font->font()->resolved().family : std::string("(none)");
}

// At scale 2.0 the registered sizes run from 16 to 48, which the size 20 used in the tests relies
// on. The restart also clears the fall-back flags that an earlier test has set.
class FontEngine : public ::testing::Test {
 protected:
  void SetUp() override { renderertest::startFontEngine(2.0); }
  void TearDown() override { renderertest::stopFontEngine(); }
};

TEST_F(FontEngine, FaceSetsExistForTheSizesOfTheContentScale) {
  struct Case {
    double scale;
    int size;
    bool hasFonts;
  };
  // Each scale is tried at both ends of its range and one step outside. The lower end here is
  // eight times the scale: 16 for 2.0, 24 for 3.0, 10 for 1.25.
  const Case cases[] = {
      {2.0, 16, true},  {2.0, 48, true},  {2.0, 15, false},  {2.0, 49, false}, {2.0, 20, true},
      {3.0, 24, true},  {3.0, 96, true},  {3.0, 23, false},  {3.0, 97, false}, {1.25, 10, true},
      {1.25, 22, true}, {1.25, 9, false}, {1.25, 23, false},
  };
  for (const Case& c : cases) {
    renderertest::startFontEngine(c.scale);
    for (const char* face : {"N", "I", "B"}) {
      // A size that was not registered gives an empty set, not null, and the set still reports the
      // size asked for.
      const auto set = engine().get_face_set(face, c.size, false);
      ASSERT_NE(set, nullptr);
      EXPECT_EQ(set->size(), c.hasFonts ? 1u : 0u) << face << " " << c.size << " @" << c.scale;
      EXPECT_EQ(set->text_size(), c.size);
      if (set->size() > 0) {
        EXPECT_EQ(set->fonts()[0]->point_size(), c.size);
      }
    }
  }
  // A face key that was never registered.
  EXPECT_EQ(engine().get_face_set("X", 20, false)->size(), 0u);
}

TEST_F(FontEngine, BaseFacesAreTheHelveticaFamilyOfTheFontTable) {
  const auto expected = gfx::Font::resolve("Helvetica-Bold");
  ASSERT_TRUE(expected);
  const auto set = engine().get_face_set("B", 20, false);
  ASSERT_EQ(set->size(), 1u);
  // Compared by file, since Helvetica may be replaced by another installed family and the
  // requested name alone would not show which font was taken.
  EXPECT_EQ(set->fonts()[0]->font()->resolved().file, expected->file);
  EXPECT_TRUE(set->fonts()[0]->font()->resolved().bold);
}

TEST_F(FontEngine, RegistrationOfAKeyTwice) {
  // Must be a reference: the checks below read the fonts that later registrations add to the live
  // registry.
  auto& registry = rendererFontMapCache();
  const auto firstFont = registry["N"][20].at(0);
  // Without append nothing changes.
  EXPECT_TRUE(engine().register_font("Helvetica-Bold", "N", false));
  ASSERT_EQ(registry["N"][20].size(), 1u);
  EXPECT_EQ(registry["N"][20][0], firstFont);
  // With append the font joins the end of every size's list.
  EXPECT_TRUE(engine().register_font("Helvetica-Bold", "N", true));
  for (int size = 16; size <= 48; ++size) {
    ASSERT_EQ(registry["N"][size].size(), 2u) << size;
    EXPECT_EQ(registry["N"][size][1]->point_size(), size);
    EXPECT_TRUE(registry["N"][size][1]->font()->resolved().bold);
  }
  // 16 to 48 makes 33 sizes. Indexing with [] creates missing entries, so a loop going outside
  // that range would itself change this count.
  EXPECT_EQ(registry["N"].size(), 33u);
}

TEST_F(FontEngine, MissingFontIsLoggedAndSkipped) {
  renderertest::LogLines log;
  EXPECT_FALSE(engine().register_font("No Such Font Family Anywhere", "Q", true));
  EXPECT_TRUE(log.contains(" Font not found Q"));
  EXPECT_EQ(rendererFontMapCache().count("Q"), 0u);
}

TEST_F(FontEngine, FaceSetsAreSharedUnlessForced) {
  const auto a = engine().get_face_set("N", 20, false);
  EXPECT_EQ(engine().get_face_set("N", 20, false), a);
  // A forced set is made apart from the shared one, which callers without force keep getting.
  const auto forced = engine().get_face_set("N", 20, true);
  EXPECT_NE(forced, a);
  EXPECT_EQ(forced->size(), a->size());
  // The engine's set stays the first one.
  EXPECT_EQ(engine().get_face_set("N", 20, false), a);
}

TEST_F(FontEngine, ChineseCharacterIsFoundThroughTheFirstFallbackLevel) {
  const auto set = engine().get_face_set("N", 20, false);
  ASSERT_EQ(set->size(), 1u);
  ASSERT_FALSE(engine().first_fallback_registered());

  // The set's one font lacks this character, so the lookup itself registers the first level and
  // searches again; the second level stays untouched because the first has the glyph.
  const auto glyph = set->get_glyph(u'\u4e2d');
  ASSERT_TRUE(glyph);
  EXPECT_EQ(familyOf(glyph), "Noto Sans CJK SC");
  EXPECT_EQ(glyph->font->point_size(), 20);
  EXPECT_TRUE(engine().first_fallback_registered());
  EXPECT_FALSE(engine().second_fallback_registered());

  double width = 0, height = 0;
  int index = -1;
  set->character_dimensions(u'\u4e2d', width, height, index);
  // The fresh set holds Helvetica, ".PhoneFallback" and "STHeitiK-Light".
  EXPECT_EQ(index, 2);
  // The width is rounded to float and widened again, so the expected value needs the same casts
  // for an exact match.
  EXPECT_EQ(width, static_cast<double>(static_cast<float>(glyph->font->advance(glyph->glyph))));
  EXPECT_EQ(height, glyph->font->bounding_height(glyph->glyph));
  EXPECT_GT(height, 10);

  // The set asked keeps its font list; a set made now has the fall-backs.
  EXPECT_EQ(set->size(), 1u);
  // Force is needed, as the shared "N" set was made with one font. One base font and two
  // fall-backs give 3, also for the faces that were not searched.
  EXPECT_EQ(engine().get_face_set("N", 20, true)->size(), 3u);
  EXPECT_EQ(engine().get_face_set("I", 20, true)->size(), 3u);
  EXPECT_EQ(engine().get_face_set("B", 20, true)->size(), 3u);
  // A Latin letter never touches the fall-backs.
  renderertest::startFontEngine(2.0);
  EXPECT_EQ(familyOf(engine().get_face_set("N", 20, false)->get_glyph(u'W')), "Liberation Sans");
  EXPECT_FALSE(engine().first_fallback_registered());
}

TEST_F(FontEngine, CharacterThatNoFontHasMeasuresEightBySeven) {
  const auto set = engine().get_face_set("N", 20, false);
  // An unassigned code point and a lone surrogate half.
  for (unsigned c : {0x0378u, 0xd83du}) {
    EXPECT_FALSE(set->get_glyph(c)) << c;
    double width = 0, height = 0;
    // A value no lookup sets: when there is no glyph the index is left alone, so a caller must
    // give it a value first.
    int index = 42;
    set->character_dimensions(c, width, height, index);
    EXPECT_EQ(width, 8.0) << c;
    EXPECT_EQ(height, 7.0) << c;
    EXPECT_EQ(index, 42) << c;
  }
  EXPECT_TRUE(engine().first_fallback_registered());
  EXPECT_TRUE(engine().second_fallback_registered());
  // Each level is registered once: N = base + 2 + 8, I = base + 2 + 7,
  // B = base + 2 + 7 (every family of the font table is installed).
  const auto& registry = rendererFontMapCache();
  EXPECT_EQ(registry.at("N").at(20).size(), 11u);
  EXPECT_EQ(registry.at("I").at(20).size(), 10u);
  EXPECT_EQ(registry.at("B").at(20).size(), 10u);
  // Asking again after both levels are registered must not add their fonts a second time.
  EXPECT_FALSE(set->get_glyph(0x0378));
  EXPECT_EQ(registry.at("N").at(20).size(), 11u);
}

TEST_F(FontEngine, SecondLevelFindsSinhalaInBold) {
  const auto set = engine().get_face_set("B", 20, false);
  // Hangul is in the Chinese face of the first level.
  const auto hangul = set->get_glyph(u'\uac00');
  EXPECT_EQ(familyOf(hangul), "Noto Sans CJK SC");
  EXPECT_TRUE(hangul->font->font()->resolved().bold);
  EXPECT_FALSE(engine().second_fallback_registered());
  // Sinhala is only in the second level.
  const auto sinhala = set->get_glyph(u'\u0d9a');
  ASSERT_TRUE(sinhala);
  EXPECT_TRUE(engine().second_fallback_registered());
  EXPECT_EQ(familyOf(sinhala), "Noto Sans Sinhala");
}

TEST_F(FontEngine, MissingCharacterDoesNotRebuildAFaceSetOnEveryLookup) {
  const auto set = engine().get_face_set("N", 20, false);
  set->get_glyph(0x0378);  // registers both levels
  // Taken after both levels are in, because a change of the registry makes the next forced call
  // build a new set.
  const auto fresh = engine().get_face_set("N", 20, true);
  EXPECT_EQ(engine().get_face_set("N", 20, true), fresh);
  // Another miss changes nothing in the registry, so the same set must come back.
  EXPECT_FALSE(set->get_glyph(0x0378));
  EXPECT_EQ(engine().get_face_set("N", 20, true), fresh);
  // A change of the registry gives a fresh set with the new fonts.
  engine().register_font("Helvetica-Bold", "N", true);
  const auto after = engine().get_face_set("N", 20, true);
  EXPECT_NE(after, fresh);
  EXPECT_EQ(after->size(), fresh->size() + 1);
}

TEST_F(FontEngine, LatinTextIsMeasuredPerCodeUnitInSinglePrecision) {
  const auto font = gfx::Font::create("Helvetica", 20);
  ASSERT_TRUE(font);
  string_info info(u"Wien Ost");
  engine().get_face_set("N", 20, false)->get_string_info(info);
  ASSERT_EQ(info.num_characters(), 8u);
  // Sums are rounded to float after each character. Adding in double and rounding once could
  // differ in the last bit and break the exact comparison.
  float total = 0, tallest = 0;
  for (unsigned i = 0; i < 8; ++i) {
    const char16_t unit = info.get_string()[i];
    const auto g = font->glyphForCodeUnit(unit);
    ASSERT_TRUE(g);
    const double width = static_cast<float>(font->advance(*g));
    EXPECT_EQ(info.at(i).character, unit) << i;
    EXPECT_EQ(info.at(i).width, width) << i;
    EXPECT_EQ(info.at(i).height, font->boundingRect(*g).height) << i;
    total = static_cast<float>(total + width);
    tallest = static_cast<float>(std::max<double>(tallest, info.at(i).height));
  }
  EXPECT_EQ(info.at(4).height, 0.0);  // the blank has no ink
  EXPECT_EQ(info.get_width(), total);
  EXPECT_EQ(info.get_height(), tallest);
  EXPECT_FALSE(engine().first_fallback_registered());
}

TEST_F(FontEngine, ScriptsAreReorderedAndShaped) {
  struct Case {
    const char* what;
    std::u16string text;
    std::vector<unsigned> visual;
  };
  // Expected units run from left to right. In the lam-alef case lam and alef merge into the one
  // form 0xfefc and 0x0020 fills the freed place, so four letters stay four units.
  const Case cases[] = {
      {"Arabic word: reversed and shaped into final, medial and initial forms",
       u"\u0628\u064a\u062a",
       {0xfe96, 0xfef4, 0xfe91}},
      {"Arabic with lam-alef: joined letters leave a space near them",
       u"\u0633\u0644\u0627\u0645",
       {0xfee1, 0x0020, 0xfefc, 0xfeb3}},
      {"Hebrew word: reversed, not shaped",
       u"\u05e9\u05dc\u05d5\u05dd",
       {0x05dd, 0x05d5, 0x05dc, 0x05e9}},
      {"Latin then Arabic: the Latin run unchanged, then the Arabic run",
       u"Cairo \u0628\u064a\u062a",
       {'C', 'a', 'i', 'r', 'o', ' ', 0xfe96, 0xfef4, 0xfe91}},
      // The right-to-left run takes the blank, so reversed it starts with
      // the blank; it is shaped all the same.
      {"Arabic first: a right-to-left paragraph puts the Latin run at the left",
       u"\u0628\u064a\u062a Cairo",
       {'C', 'a', 'i', 'r', 'o', ' ', 0xfe96, 0xfef4, 0xfe91}},
      {"Arabic word between Hebrew and Latin words",
       u"\u05d0 \u0628\u064a\u062a x",
       {'x', ' ', 0xfe96, 0xfef4, 0xfe91, ' ', 0x05d0}},
      {"outside the Basic Multilingual Plane: two units", u"a\U0001F600", {'a', 0xd83d, 0xde00}},
      {"empty", u"", {}},
  };
  const auto set = engine().get_face_set("N", 20, false);
  for (const Case& c : cases) {
    string_info info(c.text);
    set->get_string_info(info);
    EXPECT_EQ(unitsOf(info), c.visual) << c.what;
  }
}

TEST_F(FontEngine, VisualRunsOfAMixedName) {
  const std::u16string text = u"Cairo  \u0627\u0644\u0642\u0627\u0647\u0631\u0629";
  const auto runs = get_visual_runs(text);
  ASSERT_TRUE(runs);
  ASSERT_EQ(runs->size(), 2u);
  // The paragraph starts with a Latin letter, so the two blanks between the scripts go to the
  // left-to-right run: 5 + 2 = 7 units, and the Arabic run starts at 7.
  EXPECT_FALSE((*runs)[0].right_to_left);
  EXPECT_EQ((*runs)[0].logical_start, 0);
  EXPECT_EQ((*runs)[0].length, 7);
  EXPECT_TRUE((*runs)[1].right_to_left);
  EXPECT_EQ((*runs)[1].logical_start, 7);
  EXPECT_EQ((*runs)[1].length, 7);
  EXPECT_EQ(visual_run_units(text, (*runs)[0]), u"Cairo  ");
  const auto arabic = visual_run_units(text, (*runs)[1]);
  ASSERT_TRUE(arabic);
  ASSERT_EQ(arabic->size(), 7u);
  // Visual order: teh marbuta first, alef last (both isolated forms).
  EXPECT_EQ((*arabic)[0], u'\ufe93');
  EXPECT_EQ(arabic->back(), u'\ufe8d');
  // A run outside the text is refused.
  EXPECT_FALSE(visual_run_units(text, visual_run{10, 7, true}));
}

TEST_F(FontEngine, MeasuresOfUnitsWithoutGlyph) {
  string_info info(u"a\U0001F600");
  engine().get_face_set("N", 20, false)->get_string_info(info);
  ASSERT_EQ(info.num_characters(), 3u);
  EXPECT_EQ(info.at(1).width, 8.0);
  EXPECT_EQ(info.at(1).height, 7.0);
  EXPECT_EQ(info.at(2).width, 8.0);
  // Each surrogate half is measured alone and has no glyph, so both count 8: 16 in addition to the
  // letter.
  EXPECT_EQ(info.get_width(), static_cast<float>(info.at(0).width + 16.0));
  EXPECT_EQ(info.get_height(), static_cast<float>(std::max(info.at(0).height, 7.0)));
}

}  // namespace
}  // namespace orvane
