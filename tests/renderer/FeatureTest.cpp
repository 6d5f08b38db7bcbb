/*
 * Checks the map feature: its starting values, its texts and the geometry it owns. A text goes in
 * as UTF-8 by slot and is converted to UTF-16 when a getter first asks for it, or is converted at
 * once by the setUni setters. The getters therefore change the feature: for some slots the
 * conversion drops the UTF-8 text, which alters what text() and hasText() report afterwards, so
 * the order of calls in these tests matters.
 */
#include <memory>

#include <gtest/gtest.h>

#include "RendererTestSupport.h"
#include "renderer/feature.h"
#include "renderer/point.h"
#include "renderer/transcoder.h"

namespace orvane {
namespace {

// A feature with a distinct UTF-8 text in every slot: "<slot>-text".
std::unique_ptr<feature> featureWithAllTexts() {
  auto f = std::make_unique<feature>(7, 3, 2);
  // Entries must follow the order of text_slot, with one for each slot, or the loop reads past the
  // array. Italian stands before French here, but the language codes below have French as 3 and
  // Italian as 4.
  const char* names[] = {"name", "en", "de", "it", "fr", "es", "ref", "hno"};
  for (int slot = 0; slot < feature::TEXT_SLOT_COUNT; ++slot) {
    f->setText(static_cast<feature::text_slot>(slot), std::string(names[slot]) + "-text");
  }
  return f;
}

TEST(Feature, StartsAsTheReaderExpects) {
  feature f(77, 12, -2);
  EXPECT_EQ(f.fid(), 77u);
  EXPECT_EQ(f.ruleGroupId(), 12u);
  EXPECT_EQ(f.kind(), -2);
  EXPECT_EQ(f.sortIndex(), 1000000);
  EXPECT_EQ(f.nameLength(), 0);
  EXPECT_EQ(f.status(), 0);
  EXPECT_EQ(f.matchOverlapId(), 0u);
  EXPECT_TRUE(f.primary());
  EXPECT_EQ(f.useCount(), 1);
  EXPECT_EQ(f.get_geometry(), nullptr);
  EXPECT_FALSE(f.hasText());
  // A missing text is a null pointer, not an empty string; the conversion table below shows an
  // empty text giving a string of length zero.
  EXPECT_EQ(f.getName(), nullptr);
  EXPECT_EQ(f.getHouseNumber(), nullptr);
}

TEST(Feature, LanguageAndKindLookups) {
  auto f = featureWithAllTexts();
  struct Case {
    int code;
    const char16_t* expected;  // null: no text
  };
  // Each slot holds its own text, so a code wired to the wrong slot shows up. Codes outside 1 to 5
  // give null.
  for (const Case& c :
       {Case{1, u"en-text"}, Case{2, u"de-text"}, Case{3, u"fr-text"}, Case{4, u"it-text"},
        Case{5, u"es-text"}, Case{0, nullptr}, Case{6, nullptr}, Case{-1, nullptr}}) {
    const std::u16string* text = f->getLangString(c.code);
    if (c.expected) {
      ASSERT_NE(text, nullptr) << "language " << c.code;
      EXPECT_EQ(*text, c.expected) << "language " << c.code;
    } else {
      EXPECT_EQ(text, nullptr) << "language " << c.code;
    }
  }
  // Name kinds are numbered apart from the languages: here 1 is the name, 2 the ref and 3 the
  // house number.
  for (const Case& c : {Case{1, u"name-text"}, Case{2, u"ref-text"}, Case{3, u"hno-text"},
                        Case{4, nullptr}, Case{0, nullptr}, Case{5, nullptr}}) {
    const std::u16string* text = f->getString(c.code);
    if (c.expected) {
      ASSERT_NE(text, nullptr) << "name kind " << c.code;
      EXPECT_EQ(*text, c.expected) << "name kind " << c.code;
    } else {
      EXPECT_EQ(text, nullptr) << "name kind " << c.code;
    }
  }
}

TEST(Feature, ConversionKeepsOrFreesTheUtf8Text) {
  auto f = std::make_unique<feature>(1, 1, 0);
  f->setText(feature::NAME, "Stephansplatz");
  f->setText(feature::REF, "B1");
  f->setText(feature::HOUSENUMBER, "12a");
  f->setText(feature::NAME_DE, "Stephansplatz");

  ASSERT_NE(f->getName(), nullptr);
  EXPECT_EQ(*f->getName(), u"Stephansplatz");
  EXPECT_NE(f->text(feature::NAME), nullptr) << "the name keeps its UTF-8 text";
  ASSERT_NE(f->getRef(), nullptr);
  EXPECT_NE(f->text(feature::REF), nullptr) << "the ref keeps its UTF-8 text";

  const std::u16string* first = f->getHouseNumber();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(*first, u"12a");
  EXPECT_EQ(f->text(feature::HOUSENUMBER), nullptr) << "the house number frees its UTF-8 text";
  ASSERT_NE(f->getHouseNumber(), nullptr);
  EXPECT_EQ(*f->getHouseNumber(), u"12a") << "the second call returns the same text";

  // Called for its effect: converting the German name frees its UTF-8 text, as with the house
  // number.
  f->getNameDE();
  EXPECT_EQ(f->text(feature::NAME_DE), nullptr);
}

TEST(Feature, HasTextCountsUtf8TextsAndTheUnicodeName) {
  {
    feature f(1, 1, 0);
    f.setText(feature::HOUSENUMBER, "5");
    EXPECT_TRUE(f.hasText());
    // The getter frees the UTF-8 text, and the UTF-16 house number does not count, so hasText
    // turns false after a mere read.
    f.getHouseNumber();
    EXPECT_FALSE(f.hasText()) << "a converted house number no longer counts";
  }
  {
    feature f(1, 1, 0);
    f.setUniName("Prater");
    EXPECT_TRUE(f.hasText());
    EXPECT_EQ(f.text(feature::NAME), nullptr) << "no UTF-8 copy stays";
  }
  {
    feature f(1, 1, 0);
    f.setUniRef("A23");
    ASSERT_NE(f.getRef(), nullptr);
    EXPECT_EQ(*f.getRef(), u"A23");
    EXPECT_FALSE(f.hasText()) << "only the Unicode name counts among the converted texts";
  }
  {
    feature f(1, 1, 0);
    f.setUniName(nullptr);
    f.setUniHouseNumber(nullptr);
    EXPECT_FALSE(f.hasText()) << "null texts change nothing";
    EXPECT_EQ(f.getName(), nullptr);
  }
}

TEST(Feature, UnicodeSettersPerLanguage) {
  feature f(1, 1, 0);
  f.setUniNameEN("Vienna");
  f.setUniNameDE("Wien");
  f.setUniNameFR("Vienne");
  f.setUniNameIT("Vienna");
  f.setUniNameES("Viena");
  f.setUniHouseNumber("3");
  EXPECT_EQ(*f.getLangString(1), u"Vienna");
  EXPECT_EQ(*f.getLangString(2), u"Wien");
  EXPECT_EQ(*f.getLangString(3), u"Vienne");
  EXPECT_EQ(*f.getLangString(4), u"Vienna");
  EXPECT_EQ(*f.getLangString(5), u"Viena");
  EXPECT_EQ(*f.getString(3), u"3");
}

TEST(Feature, TextsConvertFromUtf8) {
  struct Case {
    const char* tag;
    std::string utf8;
    std::u16string expected;
  };
  // Some literals are split because a hex escape swallows the hex digits after it: \xFF followed
  // directly by b would be read as one number. The zero-byte case passes length 5, so the string
  // does hold "cd", and conversion stops before it.
  const Case cases[] = {
      {"German",
       "Gro\xC3\x9F"
       "e Gasse",
       u"Gro\u00DF"
       "e Gasse"},
      {"Arabic", "\xD8\xA7\xD9\x84\xD9\x82\xD8\xA7\xD9\x87\xD8\xB1\xD8\xA9",
       u"\u0627\u0644\u0642\u0627\u0647\u0631\u0629"},
      {"outside the BMP: two units", "\xF0\x9F\x97\xBA", u"\U0001F5FA"},
      {"invalid byte",
       "a\xFF"
       "b",
       u"a\uFFFD"
       "b"},
      {"ends at a zero byte", std::string("ab\0cd", 5), u"ab"},
      {"empty", "", u""},
  };
  for (const Case& c : cases) {
    feature f(1, 1, 0);
    f.setText(feature::NAME, c.utf8);
    ASSERT_NE(f.getName(), nullptr) << c.tag;
    EXPECT_EQ(*f.getName(), c.expected) << c.tag;
  }
  EXPECT_EQ(utf8_transcoder().transcode("\xF0\x9F\x97\xBA").size(), 2u);
  // The collector has to exist before the transcoder, whose constructor logs the unknown encoding.
  renderertest::LogLines logs;
  transcoder missing("no-such-encoding");
  EXPECT_EQ(logs.lines().size(), 1u);
  EXPECT_FALSE(missing.ok());
  EXPECT_TRUE(missing.transcode("abc").empty());
}

TEST(Feature, GeometryIsReplaced) {
  feature f(1, 1, 0);
  auto first = std::make_unique<point>();
  first->move_to(1, 2);
  f.set_geometry(std::move(first));
  auto second = std::make_unique<point>();
  second->move_to(3, 4);
  // Taken before the move, which leaves second empty; the feature owns the point from then on.
  point* kept = second.get();
  f.set_geometry(std::move(second));
  EXPECT_EQ(f.get_geometry(), kept);
  double x = 0, y = 0;
  f.get_geometry()->label_position(x, y);
  EXPECT_EQ(x, 3);
}

}  // namespace
}  // namespace orvane
