// The application's normaliser: table look-ups for single units and folding
// of UTF-8 and UTF-16 texts.

#include <gtest/gtest.h>

#include "searchindex/unicode/QXStringNormalizer.h"
#include "searchindex/unicode/Utf16.h"

namespace quarrix {
namespace {

TEST(QXStringNormalizer, LooksUpSingleUnits) {
  EXPECT_TRUE(QXStringNormalizer::isAlphaNum(u'a'));
  EXPECT_TRUE(QXStringNormalizer::isAlphaNum(u'9'));
  EXPECT_TRUE(QXStringNormalizer::isAlphaNum(0x4E2D));
  EXPECT_FALSE(QXStringNormalizer::isAlphaNum(u' '));
  EXPECT_FALSE(QXStringNormalizer::isAlphaNum(u'-'));

  EXPECT_EQ(QXStringNormalizer::getLowerCase(u'A'), u'a');
  // U+0130 is İ. Its full lower case is i plus a combining dot, but a look-up returns one unit, so
  // the plain i alone comes back.
  EXPECT_EQ(QXStringNormalizer::getLowerCase(0x0130), u'i');
  EXPECT_EQ(QXStringNormalizer::getUpperCase(u'a'), u'A');
  // Units the table does not map come back unchanged.
  EXPECT_EQ(QXStringNormalizer::getLowerCase(u'a'), u'a');
  EXPECT_EQ(QXStringNormalizer::getLowerCase(u'1'), u'1');
  // The usual capital form of ß is SS, two letters that one unit cannot hold, so ß stays as it is.
  EXPECT_EQ(QXStringNormalizer::getUpperCase(0x00DF), 0x00DF);
  EXPECT_EQ(QXStringNormalizer::getUpperCase(0xD800), 0xD800);
}

TEST(QXStringNormalizer, FoldsTexts) {
  QXStringNormalizer normalizer;
  EXPECT_EQ(normalizer.normalizeLowercase("Straße", true), "strasse");
  // The flag switches lower-casing alone: É still loses its accent when it is false.
  EXPECT_EQ(normalizer.normalizeLowercase("ÉCOLE", false), "ECOLE");
  EXPECT_EQ(normalizer.normalizeLowercase(std::string(), true), "");
  EXPECT_EQ(normalizer.normalizeLowercase(u"Ünïcödé", true), u"unicode");
  // Malformed UTF-8 becomes U+FFFD rather than failing.
  EXPECT_EQ(normalizer.normalizeLowercase("A\xC3", true), "a\xEF\xBF\xBD");
}

TEST(Utf16, ConvertsAndReplacesMalformedInput) {
  EXPECT_EQ(toUtf16("Straße 東京 \xF0\x9F\x98\x80"), u"Straße 東京 \U0001F600");
  EXPECT_EQ(toUtf8(u"Straße 東京 \U0001F600"), "Straße 東京 \xF0\x9F\x98\x80");
  EXPECT_EQ(toUtf16(""), u"");
  EXPECT_EQ(toUtf8(u""), "");
  // The literal is split because \xFF followed directly by b would be read as one longer hex
  // escape.
  EXPECT_EQ(toUtf16("a\xFF"
                    "b"),
            u"a\uFFFDb");
  // E6 announces three bytes and two are there; together they give one U+FFFD.
  EXPECT_EQ(toUtf16("\xE6\x9D"), u"\uFFFD");  // truncated sequence
  std::u16string loneSurrogate = u"a";
  loneSurrogate.push_back(char16_t(0xD83D));
  EXPECT_EQ(toUtf8(loneSurrogate), "a\xEF\xBF\xBD");
}

}  // namespace
}  // namespace quarrix
