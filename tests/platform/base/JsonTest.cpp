// JSON from outside the program: documents nested too deep or too long are
// refused before they are parsed (a logged line that names the input, not its
// contents); everything within the limits is read as before.
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/base/Files.h"
#include "platform/base/Json.h"
#include "platform/base/Log.h"
#include "support/TempDir.h"

namespace {

// A depth of 2 gives "[[]]", which is valid JSON of twice as many bytes as levels.
std::string nestedArrays(std::size_t depth) {
  return std::string(depth, '[') + std::string(depth, ']');
}

TEST(JsonLimits, DepthAndSizeDecideBeforeTheParser) {
  // The limits are 1000 bytes and 8 levels.
  const base::JsonLimits limits{1000, 8};
  // Brackets inside strings, escaped quotes and backslashes do not nest.
  const std::string inString = R"({"a": "[[[[[[[[[[[[", "b": "\"{{{{{{{{{{\\", "c": [[1]]})";
  struct Case {
    const char* label;
    // A std::string and not a C string, because some cases contain NUL bytes that must reach the
    // parser.
    std::string text;
    bool read;
    const char* logged;  // part of the logged line, or nullptr for none
  };
  // The size cases add two brackets to the spaces: 998 + 2 is 1000 and passes, 999 + 2 is 1001 and
  // does not. The object case opens nine braces, one too many. Malformed text within the limits is
  // refused without a log line, and closing brackets with nothing open must not count as depth.
  const std::vector<Case> cases = {
      {"at the depth limit", nestedArrays(8), true, nullptr},
      {"one level deeper", nestedArrays(9), false, "nests deeper than the 8 levels"},
      {"objects count as arrays do", R"({"a":{"b":{"c":{"d":{"e":{"f":{"g":{"h":{"i":1}}}}}}}}})",
       false, "nests deeper"},
      {"brackets in strings", inString, true, nullptr},
      {"at the size limit", "[" + std::string(998, ' ') + "]", true, nullptr},
      {"one byte more", "[" + std::string(999, ' ') + "]", false, "larger than the 1000 bytes"},
      {"not JSON is no limit", "[1, 2", false, nullptr},
      {"an unopened close", "]]]]]]]]]]]]", false, nullptr},
      {"text after a NUL byte", std::string("[]\0\0garbage", 11), false, nullptr},
      {"a NUL byte inside a string", std::string("[\"a\0b\"]", 7), false, nullptr},
  };
  for (const Case& c : cases) {
    // New lines and a new capture per case, so a line from one case cannot count for the next.
    std::vector<std::string> lines;
    base::LogCapture capture([&](base::LogLevel, const std::string&, const std::string& line) {
      lines.push_back(line);
    });
    const auto parsed = base::parseJson(c.text, limits, "the test input");
    EXPECT_EQ(parsed.has_value(), c.read) << c.label;
    if (c.logged) {
      ASSERT_EQ(lines.size(), 1u) << c.label;
      EXPECT_NE(lines[0].find("the test input"), std::string::npos) << lines[0];
      EXPECT_NE(lines[0].find(c.logged), std::string::npos) << lines[0];
    } else {
      EXPECT_TRUE(lines.empty()) << c.label << ": " << (lines.empty() ? "" : lines[0]);
    }
  }
  // The text really nests three deep, the object and two arrays. A scan that missed the escaped
  // backslash before the closing quote would take the rest of the text for part of the string.
  EXPECT_EQ(base::parseJson(inString, limits, "x"), nlohmann::json::parse(inString));
}

TEST(JsonLimits, TheNumberOfValuesDecidesBeforeTheParser) {
  // The third limit is the number of values, and a container counts as one itself.
  const base::JsonLimits limits{1000, 8, 5};
  struct Case {
    const char* label;
    const char* text;
    bool read;
  };
  // An array of four elements makes 5 values and passes. The object with two arrays of two makes 1
  // + 2 + 4 = 7, and five empty objects in an array make 6, so both are refused. The strings full
  // of commas and brackets are just two values in an array, 3 in total.
  const Case cases[] = {
      {"an array and four elements", "[1,2,3,4]", true},
      {"one element more", "[1,2,3,4,5]", false},
      {"an object and four members", R"({"a":1,"b":2,"c":3,"d":4})", true},
      {"nested values count", R"({"a":[1,2],"b":[3,4]})", false},
      {"commas and brackets in strings do not", R"(["a,b,c,d,e,f,[,{", "\",,,,"])", true},
      {"a scalar", "7", true},
      {"many empty objects", "[{},{},{},{},{}]", false},
  };
  {
    // The block ends this capture before the next one starts, which must see the line of the
    // refused call below.
    base::LogCapture quiet([](base::LogLevel, const std::string&, const std::string&) {});
    for (const Case& c : cases) {
      EXPECT_EQ(base::parseJson(c.text, limits, "the test input").has_value(), c.read) << c.label;
    }
  }
  std::vector<std::string> lines;
  base::LogCapture capture(
      [&](base::LogLevel, const std::string&, const std::string& line) { lines.push_back(line); });
  EXPECT_FALSE(base::parseJson("[1,2,3,4,5]", limits, "the test input"));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("the test input is made of more than the 5 values"), std::string::npos)
      << lines[0];
  // The count stops once the limit is passed.
  EXPECT_EQ(base::jsonValueCount("[1,2,3,4,5,6,7,8,9]", 3), 4u);
}

TEST(JsonLimits, AReplyNesting200000ArraysIsRefusedAndTheProgramGoesOn) {
  base::LogCapture quiet([](base::LogLevel, const std::string&, const std::string&) {});
  const std::string deep = nestedArrays(200000);
  // 1u << 20 is 1,048,576 bytes and the text has 400,000, so the size limit lets it through and
  // the depth is what refuses it.
  EXPECT_FALSE(base::parseJson(deep, {1u << 20, base::kJsonMaxDepth}, "a reply"));
  EXPECT_FALSE(base::parseJson(deep)) << "the plain form keeps the depth limit";
  // The scan stops once the limit is passed.
  EXPECT_EQ(base::jsonNestingDepth(deep, 10), 11u);
  // With a stop far above the real depth, the scan returns the exact number of levels.
  EXPECT_EQ(base::jsonNestingDepth(nestedArrays(base::kJsonMaxDepth), 1000), base::kJsonMaxDepth);
  // The limit itself is still accepted; only a deeper document is refused.
  const auto deepest = base::parseJson(nestedArrays(base::kJsonMaxDepth));
  ASSERT_TRUE(deepest);
  // What the limit protects: copies and printing of the deepest accepted value.
  const nlohmann::json copy = *deepest;
  // dump() without an indent adds no spaces, so the printed copy must equal the source text.
  EXPECT_EQ(copy.dump(), nestedArrays(base::kJsonMaxDepth));
}

TEST(StoredJson, AFileOfTheStorageIsReadOrKeptAsideWithOneLine) {
  struct Case {
    const char* label;
    std::optional<std::string> text;  // nothing: no file
    bool isArray;
    bool keepAside;
    bool read;
    const char* logged;  // part of the one line, or nullptr for none
  };
  // The deep case is about 70,000 bytes, below the 100,000 allowed, so its depth is the reason
  // given, although its brackets are also left open. The long string comes to 100,004 bytes with
  // its quotes and brackets. Valid JSON of the wrong kind, an array where an object is wanted,
  // counts as damaged too.
  const std::vector<Case> cases = {
      {"no file", std::nullopt, false, true, false, nullptr},
      {"an object", R"({"a": [1]})", false, true, true, nullptr},
      {"an array", "[1, 2]", true, true, true, nullptr},
      {"an array for an object", "[1, 2]", false, true, false, "(not a JSON object)"},
      {"not JSON", "{\"a\": ", false, true, false, "(not JSON)"},
      {"nested 70,000 deep", "{\"a\": " + std::string(70000, '[') + "}", false, true, false,
       "(nests deeper than the 128 levels accepted)"},
      {"over the size", "[\"" + std::string(100000, 'x') + "\"]", true, true, false,
       "(larger than the 100000 bytes accepted)"},
      {"damaged, left in place", "{\"a\": ", false, false, false, "(not JSON); it is ignored"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // A new directory per case, so the count of its entries below covers this case only.
    orvtest::TempDir dir;
    const std::string path = dir.file("store.json");
    if (c.text) {
      ASSERT_TRUE(base::files::writeFileAtomically(path, *c.text));
    }
    std::vector<std::string> lines;
    base::LogCapture capture([&](base::LogLevel, const std::string&, const std::string& line) {
      lines.push_back(line);
    });
    // Designated initializers must follow the order in which the fields are declared.
    const auto value = base::readStoredJson(path, {.maxBytes = 100000,
                                                   .isArray = c.isArray,
                                                   .keepAside = c.keepAside,
                                                   .what = "the store",
                                                   .consequence = "it is ignored"});
    EXPECT_EQ(value.has_value(), c.read);
    // A missing file and a good one are both silent; has_value() above is what tells them apart.
    if (!c.logged) {
      EXPECT_TRUE(lines.empty());
      continue;
    }
    ASSERT_EQ(lines.size(), 1u);
    // The line is put together from what, the path and the reason. The last case also checks the
    // consequence, which follows directly when the file is left in place.
    EXPECT_NE(lines[0].find("the store " + path + " is damaged " + c.logged), std::string::npos)
        << lines[0];
    // Keeping aside moves the damaged file away from its path, so a later read finds no file
    // there; otherwise it stays.
    EXPECT_EQ(base::files::exists(path), !c.keepAside);
    // One entry in both cases: the copy under another name, or the original left in place.
    EXPECT_EQ(base::files::listDirectory(dir.path()).size(), 1u) << "the kept copy";
  }
}

}  // namespace
