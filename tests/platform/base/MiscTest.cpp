// Dates, UUIDs, paths, the command-line parser and logging.
#include <cstdint>
#include <optional>
#include <set>

#include <gtest/gtest.h>

#include "platform/base/CommandLine.h"
#include "platform/base/Dates.h"
#include "platform/base/HtmlText.h"
#include "platform/base/Log.h"
#include "platform/base/Paths.h"

namespace {

TEST(DatesTest, ReferenceDateAndIso8601) {
  // 978307200 is the count of seconds from the 1970 epoch to midnight UTC on 1 January 2001, so
  // reference time zero maps to it, and five seconds later maps back to 5.
  EXPECT_EQ(base::dates::fromReferenceDate(0), 978307200.0);
  EXPECT_EQ(base::dates::toReferenceDate(978307200.0 + 5), 5.0);
  EXPECT_EQ(base::dates::formatIso8601(978307200.0), "2001-01-01T00:00:00Z");
  EXPECT_EQ(base::dates::parseIso8601("2001-01-01T00:00:00Z"), 978307200.0);
  // The offset is subtracted to reach UTC: 02:00 at +02:00 is the same instant as 00:00Z.
  EXPECT_EQ(base::dates::parseIso8601("2001-01-01T02:00:00+02:00"), 978307200.0);
  // With no zone given the text is read as UTC, and the fraction survives. Half a second is exact
  // in binary, so comparing doubles for equality is sound here.
  EXPECT_EQ(base::dates::parseIso8601("2001-01-01T00:00:00.5"), 978307200.5);
  EXPECT_FALSE(base::dates::parseIso8601("yesterday"));
  EXPECT_FALSE(base::dates::parseIso8601("2001-13-01T00:00:00Z"));
}

TEST(HtmlTextTest, MarkupCharactersBecomeEntities) {
  EXPECT_EQ(base::htmlEscaped("Silva & Sons <b>ltd</b>"),
            "Silva &amp; Sons &lt;b&gt;ltd&lt;/b&gt;");
  EXPECT_EQ(base::htmlEscaped("a\"><script>"), "a&quot;&gt;&lt;script&gt;")
      << "an attribute value cannot be left";
  EXPECT_EQ(base::htmlEscaped("Praça, 1º"), "Praça, 1º") << "other text is kept byte for byte";
  std::string between = "<p>";
  // Passing false keeps double quotes as they are, which suits text between tags but not attribute
  // values. The result is added after the existing "<p>", which is itself not escaped.
  base::appendHtmlEscaped(between, "say \"hi\" & go", false);
  EXPECT_EQ(between, "<p>say \"hi\" &amp; go");
}

TEST(UuidTest, VersionFourUpperCaseAndUnique) {
  std::set<std::string> seen;
  for (int i = 0; i < 100; ++i) {
    std::string u = base::makeUuid();
    ASSERT_EQ(u.size(), 36u);
    // In the 8-4-4-4-12 layout the third group starts at 8+1+4+1 = 14 and the fourth at 14+4+1 =
    // 19. The first holds the version digit, the second the variant, whose top bits 10 leave only
    // 8, 9, A or B.
    EXPECT_EQ(u[14], '4');
    EXPECT_NE(std::string("89AB").find(u[19]), std::string::npos);
    for (char c : u) EXPECT_TRUE(c == '-' || (std::isxdigit(c) && !std::islower(c))) << u;
    seen.insert(u);
  }
  EXPECT_EQ(seen.size(), 100u);
}

TEST(PathsTest, ExplicitStorageHoldsAllWritableDirectories) {
  auto p = base::Paths::compute("/data/demo", "/opt/res", "/usr/bin/orvane");
  EXPECT_EQ(p.documents, "/data/demo/Documents");
  EXPECT_EQ(p.caches, "/data/demo/Caches");
  EXPECT_EQ(p.temporary, "/data/demo/tmp");
  EXPECT_EQ(p.resources, "/opt/res");
  // With no resource directory given, it is derived from the executable's path: bin/orvane is
  // dropped and share/orvane added to what remains, /opt/orvane.
  auto q = base::Paths::compute("", "", "/opt/orvane/bin/orvane");
  EXPECT_EQ(q.resources, "/opt/orvane/share/orvane");
}

TEST(CommandLineTest, OptionsFlagsAritiesAndPositionals) {
  const char* argv[] = {"prog", "--storage", "/tmp/x",    "--tile",     "10",    "20",
                        "14",   "--verbose", "input.osm", "--size=512", "--lang"};
  // The parser must be told which options differ from taking one value. As a flag, "verbose"
  // leaves input.osm to be positional; with arity 3, "tile" takes 10, 20 and 14.
  base::CommandLine cl(11, const_cast<char**>(argv), {"verbose"}, {{"tile", 3}});
  EXPECT_EQ(cl.value("storage"), "/tmp/x");
  EXPECT_EQ(cl.values("tile"), (std::vector<std::string>{"10", "20", "14"}));
  EXPECT_TRUE(cl.has("verbose"));
  // The fallback "320" is passed over because --size=512 supplies a value.
  EXPECT_EQ(cl.value("size", "320"), "512");
  EXPECT_EQ(cl.positional(), std::vector<std::string>{"input.osm"});
  EXPECT_FALSE(cl.error().empty());  // --lang lacks its value
}

TEST(CommandLineTest, WholeNumbers) {
  struct Case {
    const char* text;
    std::optional<std::int64_t> expected;
  } cases[] = {
      {"42", 42},
      {"-7", -7},
      {"0", 0},
      {"9223372036854775807", INT64_MAX},
      {"9223372036854775808", std::nullopt},
      {"", std::nullopt},
      {"+5", std::nullopt},
      {" 5", std::nullopt},
      {"5 ", std::nullopt},
      {"12abc", std::nullopt},
      {"1.5", std::nullopt},
      {"0x10", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(base::CommandLine::parseWholeNumber(c.text), c.expected) << '"' << c.text << '"';
  }

  const char* argv[] = {"prog", "--map-id", "17", "--version", "v2", "--empty="};
  base::CommandLine cl(6, const_cast<char**>(argv));
  EXPECT_EQ(cl.wholeNumber("map-id"), 17);
  EXPECT_EQ(cl.wholeNumber("version"), std::nullopt);
  // An option present with an empty value gives the same result as an absent one, so callers can't
  // tell the two apart through wholeNumber alone.
  EXPECT_EQ(cl.wholeNumber("empty"), std::nullopt);
  EXPECT_EQ(cl.wholeNumber("absent"), std::nullopt);
}

TEST(LogTest, LinesStayOnOneLineAndReachTheCapture) {
  std::vector<std::string> lines;
  base::LogCapture capture(
      [&](base::LogLevel, const std::string& component, const std::string& line) {
        lines.push_back(component + ":" + line);
      });
  base::logError("tiles") << "two\nlines " << 42;
  ASSERT_EQ(lines.size(), 1u);
  // The newline inside the message arrives as a space, and the streamed number joins the same
  // line; the component is handed over separately.
  EXPECT_EQ(lines[0], "tiles:two lines 42");
}

}  // namespace
