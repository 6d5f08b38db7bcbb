/*
 * Checks the parser for strings files and the two lookups built on such files. The main lookup
 * takes its table from the user's preferred languages and falls back to the key itself. The
 * partial lookup reads a separate dictionary for a fixed set of extra interface languages and
 * reports a missing text as empty, so its callers can tell that there is no translation. The
 * lookup tests write resources into a test bundle, choose languages through the defaults and reset
 * the caches so that the choice takes effect.
 */
#include <map>
#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "ShellTestSupport.h"
#include "platform/base/Log.h"
#include "platform/base/UserDefaults.h"
#include "shell/ORVLocalization.h"
#include "shell/ORVPartialLocalizationController.h"
#include "shell/ORVShellSetup.h"

namespace {

using Table = std::map<std::string, std::string>;

TEST(StringsFile, ParsesEntriesCommentsAndEscapes) {
  const char* text =
      "\xEF\xBB\xBF/* A comment\n over two lines */\n"
      "\"Ok\" = \"OK\";\n"
      "// a line comment\n"
      "\"Say \\\"hi\\\"\" = \"Sag \\\"hallo\\\"\\n\";\n"
      "bare.key_1 = bare/value-2;\n"
      "\"umlaut\"=\"\\U00fc\\u20ac\";\n"
      "\"same\";\n"
      "\"escaped backslash\" = \"a\\\\b\\tc\";\n";
  auto table = ORVLocalization::parseStringsFile(text);
  ASSERT_TRUE(table);
  EXPECT_EQ(*table, (Table{{"Ok", "OK"},
                           {"Say \"hi\"", "Sag \"hallo\"\n"},
                           {"bare.key_1", "bare/value-2"},
                           {"umlaut", "\u00fc\u20ac"},
                           {"same", "same"},
                           {"escaped backslash", "a\\b\tc"}}));
  // Text without entries is valid and gives an empty table, which differs from the missing result
  // for a damaged file.
  EXPECT_EQ(ORVLocalization::parseStringsFile(""), Table{});
  EXPECT_EQ(ORVLocalization::parseStringsFile("  /* only a comment */ "), Table{});
}

TEST(StringsFile, DamagedTextsAreRejectedWithALine) {
  // One bad entry rejects the whole text: in the last case the first entry is fine, but the
  // missing semicolon after "d" means that not even "a" is returned.
  const char* damaged[] = {
      "\"a\" = \"b\"",       // no semicolon
      "\"a\" = \"b;",        // unterminated value
      "\"a\" \"b\";",        // no "="
      "\"a\" = ;",           // no value
      "/* never closed",     // unterminated comment
      "\"a\" = \"\\u12\";",  // short escape
      "= \"b\";",            // no key
      "\"a\" = \"b\";\n\"c\" = \"d\"\n\"e\" = \"f\";",
  };
  for (const char* text : damaged) {
    int lines = 0;
    // Counts what is logged while this one text is parsed. A damaged file must leave exactly one
    // line, neither silence nor one line per follow-up error.
    base::LogCapture capture(
        [&](base::LogLevel, const std::string&, const std::string&) { ++lines; });
    EXPECT_FALSE(ORVLocalization::parseStringsFile(text)) << text;
    EXPECT_EQ(lines, 1) << text;
  }
  // Every prefix of a good file either parses or fails cleanly.
  std::string good = "/* c */ \"key\" = \"v\\\"al\\u00fc\"; bare = word;";
  // Cuts the text at each length, from empty to complete, and so also inside the comment, an
  // escape and a bare word. The view carries only a length and no terminator at the cut, so the
  // parser has to stop by length. The result is not checked, since some prefixes are valid.
  for (std::size_t n = 0; n <= good.size(); ++n) {
    // Swallows the log lines that the broken prefixes cause.
    base::LogCapture capture([](base::LogLevel, const std::string&, const std::string&) {});
    ORVLocalization::parseStringsFile(std::string_view(good).substr(0, n));
  }
}

class LocalizationTest : public shelltest::ShellTest {
 protected:
  void useLanguages(const nlohmann::json& languages) {
    base::UserDefaults::standard().setObject("AppleLanguages", languages);
    ORVShellSetup::resetCachesForTesting();
  }
};

TEST_F(LocalizationTest, MainTableOfTheFirstLanguageWithATable) {
  writeResource("de.lproj/Localizable.strings", "\"Ok\" = \"In Ordnung\";");
  writeResource("fr.lproj/Localizable.strings", "\"Ok\" = \"D'accord\";");
  configure(options());
  // The languages are tried in order until one has a table. "de-AT" has none of its own and uses
  // that of "de"; "es" has none, so "fr" comes next.
  struct Case {
    nlohmann::json languages;
    const char* ok;
  } cases[] = {
      {{"de-AT"}, "In Ordnung"},         // the language part of a regional code
      {{"es", "fr", "de"}, "D'accord"},  // no table for "es"
      {{"en"}, "Ok"},                    // no table: the key itself
      {{"ja"}, "Ok"},
  };
  for (const auto& c : cases) {
    useLanguages(c.languages);
    EXPECT_EQ(ORVLocalization::localizedString("Ok"), c.ok) << c.languages.dump();
    // A key missing from a table that was found is returned as it is, just as when there is no
    // table.
    EXPECT_EQ(ORVLocalization::localizedString("Missing"), "Missing");
  }
}

TEST_F(LocalizationTest, ExtraInterfaceLanguagesReadTheirOwnDictionary) {
  writeResource("pt_localized.strings", "\"Invite friends\" = \"Convidar amigos\";");
  writeResource("de.lproj/Localizable.strings", "\"Invite friends\" = \"Freunde einladen\";");
  writeResource("nl_localized.strings", "this is not a strings file");
  configure(options());

  useLanguages({"pt"});
  EXPECT_EQ(ORVPartialLocalizationController::localizedStringForKey("Invite friends"),
            "Convidar amigos");
  // No fallback to the key here, unlike the main table, which returns "Cancel" for the same
  // question further down.
  EXPECT_FALSE(ORVPartialLocalizationController::localizedStringForKey("Cancel"));

  // Read on every call: a changed file is seen at once.
  writeResource("pt_localized.strings", "\"Cancel\" = \"Cancelar\";");
  EXPECT_EQ(ORVPartialLocalizationController::localizedStringForKey("Cancel"), "Cancelar");

  useLanguages({"ru"});  // no dictionary
  EXPECT_FALSE(ORVPartialLocalizationController::localizedStringForKey("Invite friends"));
  {
    base::LogCapture capture([](base::LogLevel, const std::string&, const std::string&) {});
    // A damaged dictionary counts as having no translation; the capture only keeps its log line
    // out of the test output.
    useLanguages({"nl"});  // a damaged dictionary
    EXPECT_FALSE(ORVPartialLocalizationController::localizedStringForKey("Invite friends"));
  }

  useLanguages({"de"});
  EXPECT_EQ(ORVPartialLocalizationController::localizedStringForKey("Invite friends"),
            "Freunde einladen");
  EXPECT_EQ(ORVPartialLocalizationController::localizedStringForKey("Cancel"), "Cancel");
  // The code is compared whole, so a regional form of an extra language does not reach
  // pt_localized.strings, although "Cancel" is translated there. "zh-Hans" and "zh" below differ
  // in the same way.
  useLanguages({"pt-BR"});  // not one of the twelve: the main table
  EXPECT_EQ(ORVPartialLocalizationController::localizedStringForKey("Cancel"), "Cancel");

  for (const char* language :
       {"ru", "nl", "ja", "tr", "th", "ko", "sv", "da", "zh-Hans", "ms", "pt", "ar"}) {
    EXPECT_TRUE(ORVPartialLocalizationController::isExtraInterfaceLanguage(language)) << language;
  }
  EXPECT_FALSE(ORVPartialLocalizationController::isExtraInterfaceLanguage("zh"));
  EXPECT_FALSE(ORVPartialLocalizationController::isExtraInterfaceLanguage("en"));
}

}  // namespace
