// The index compiler, read back through IndexSections and the tries.

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "searchindex/datastructure/index/IndexCompiler.h"
#include "searchindex/datastructure/index/IndexErrors.h"
#include "searchindex/datastructure/index/IndexSections.h"
#include "searchindex/datastructure/index/IndexTestSupport.h"
#include "searchindex/support/QuarrixTestBytes.h"
#include "searchindex/unicode/Utf16.h"
#include "searchindex/utils/BinaryWriter.h"

namespace {

using namespace qxtest;
using quarrix::BinaryReader;
using quarrix::BinaryWriter;
using quarrix::CompiledTrieInterpreter;
using quarrix::IndexCompiler;
using quarrix::IndexSections;
using quarrix::StringToIndex;
namespace errors = quarrix::errors;

// One document to be indexed. Members at the end may be left out, so most tests give only the uid
// and the texts.
struct Entry {
  std::string uid;
  std::vector<std::pair<uint32_t, std::string>> texts;  // (fieldID, text)
  // Without a value the document has no user data at all, which is not the same as an empty
  // string: reading the entry back tells the two apart.
  std::optional<std::string> data = std::string("record");
  std::vector<std::string> tags = {};
  std::optional<std::pair<float, float>> latLon = std::nullopt;
};

// Tests name only what they change, as in {.compact = true}. The version and the suggest count are
// both written to the file header, where they appear as 0b and 14.
struct Options {
  bool compact = false;
  uint32_t version = 11;
  uint32_t suggest = 20;
};

// Adds one entry the way the object layer does; returns addEntry's result.
bool add(IndexCompiler& c, const Entry& e, uint32_t score) {
  // All texts go into one buffer, and each is described by its offset, length and field. For "a b"
  // and "c" in field 0 that gives (0, 3, 0) and (3, 1, 0). Lengths are in UTF-16 units, not in
  // bytes of the test's strings.
  std::u16string buffer;
  std::vector<StringToIndex> texts;
  for (const auto& [field, text] : e.texts) {
    const std::u16string units = quarrix::toUtf16(text);
    texts.push_back(
        {static_cast<uint32_t>(buffer.size()), static_cast<uint32_t>(units.size()), field});
    buffer += units;
  }
  std::optional<std::span<const uint8_t>> data;
  if (e.data) data = std::span(reinterpret_cast<const uint8_t*>(e.data->data()), e.data->size());
  const bool added = c.addEntry(quarrix::toUtf16(e.uid), texts, buffer, score, data);
  // Geo cells and tags attach to the entry added last, so both have to come after addEntry. This
  // happens even if addEntry returned false: a duplicate uid still gets a document number, and its
  // tags are listed under it.
  if (e.latLon) {
    c.setLastEntryGeoCells(IndexCompiler::latitudeCell(e.latLon->first),
                           IndexCompiler::longitudeCell(e.latLon->second));
  }
  for (const std::string& tag : e.tags) {
    c._addTokenInExact("tag:", quarrix::toUtf16(tag), quarrix::kNoPosition, false, false);
  }
  return added;
}

// From version 9 scores must fall by one for each document, up to version 8 they equal the
// document number. Three entries get 2, 1, 0 or 0, 1, 2.
uint32_t scoreOf(uint32_t version, uint32_t i, std::size_t n) {
  return version > 8 ? static_cast<uint32_t>(n - 1 - i) : i;
}

std::vector<uint8_t> compile(const std::vector<Entry>& entries, Options o = {}) {
  // The first argument is the class version, 3, which the header test finds in the file.
  IndexCompiler c(3, o.compact);
  // The version has to be set before the first entry, because addEntry checks the score against
  // the rule of that version.
  c.setFormatVersion(o.version);
  c.setSuggestNbResults(o.suggest);
  for (uint32_t i = 0; i < entries.size(); ++i)
    add(c, entries[i], scoreOf(o.version, i, entries.size()));
  BinaryWriter out;
  c._compile(out);
  return out.data();
}

// An opened compiled file with its tries.
struct Opened {
  // Members are initialised in the order of their declaration, not of this list, so bytes must
  // stay declared before sections, and sections before words: each is built from the one before.
  explicit Opened(std::vector<uint8_t> b)
      : bytes(std::move(b)), sections(BinaryReader(bytes)), words(sections.wordTrie()) {}
  std::vector<uint8_t> bytes;
  IndexSections sections;
  CompiledTrieInterpreter words;

  // Documents and positions of a word's own list (standard lists).
  std::vector<StdDoc> word(std::u16string_view w) {
    // A word that is not in the trie and a prefix without a list of its own both give an empty
    // result.
    auto e = lookup(words, w);
    if (!e || !e->entry(0).hasData()) return {};
    // The version is passed because positions are encoded differently in older formats.
    return readStd(e->entry(0), true, sections.header().formatVersion);
  }
};

// A position is 1000 times the field number plus an offset within the field. A further text of the
// same field starts 8 after the words so far, so that its words are not neighbours of the earlier
// ones: in field 3, "x y" takes 3000 and 3001 and the next "y" takes 3010.
TEST(IndexCompilerTest, WordPositionsByAttribute) {
  Opened f(compile({{"1", {{0, "a b"}, {0, "c"}, {2, "Zoo"}, {3, "x y"}, {3, "y"}}}}));
  EXPECT_EQ(f.word(u"a"), (std::vector<StdDoc>{{0, {0}}}));
  EXPECT_EQ(f.word(u"b"), (std::vector<StdDoc>{{0, {1}}}));
  EXPECT_EQ(f.word(u"c"), (std::vector<StdDoc>{{0, {10}}}));  // 0 + 2 words + 8
  EXPECT_EQ(f.word(u"zoo"), (std::vector<StdDoc>{{0, {2000}}}));
  EXPECT_EQ(f.word(u"x"), (std::vector<StdDoc>{{0, {3000}}}));
  EXPECT_EQ(f.word(u"y"), (std::vector<StdDoc>{{0, {3001, 3010}}}));

  CompiledTrieInterpreter exact(f.sections.exactTagTrie());
  // Texts of a single word are listed a second time under "exact:". The "a" of "a b" is therefore
  // missing here, and "y" has only position 3010, not the 3001 from "x y".
  auto zoo = lookup(exact, u"exact:zoo");  // one-word texts only
  ASSERT_TRUE(zoo);
  EXPECT_EQ(readStd(zoo->entry(0)), (std::vector<StdDoc>{{0, {2000}}}));
  auto c = lookup(exact, u"exact:c");
  ASSERT_TRUE(c);
  EXPECT_EQ(readStd(c->entry(0)), (std::vector<StdDoc>{{0, {10}}}));
  EXPECT_FALSE(lookup(exact, u"exact:a"));
  auto y = lookup(exact, u"exact:y");
  ASSERT_TRUE(y);
  EXPECT_EQ(readStd(y->entry(0)), (std::vector<StdDoc>{{0, {3010}}}));
}

TEST(IndexCompilerTest, PositionsAreCappedAndLongTokensSkipped) {
  std::string many;
  // The two "last" words would be at 1000 and 1001. Both are capped at 999 and merge into one
  // position, which keeps them from running into the range of field 1.
  for (int i = 0; i < 1002; ++i) many += i < 1000 ? "w " : "last ";
  // A token of 101 characters is one too long to be listed but still uses up position 0, so "next"
  // is at 1. One of 100 characters is kept.
  const std::string longToken(101, 'q');
  const std::vector<Entry> entries = {
      {"1", {{0, many}}},
      {"2", {{0, longToken + " next " + std::string(100, 'r')}}},
      {"3", {{0, "one two three four five six seven eight nine"}, {1, "ten"}}},
  };
  Opened f(compile(entries));
  EXPECT_EQ(f.word(u"last"), (std::vector<StdDoc>{{0, {999}}}));
  EXPECT_TRUE(f.word(quarrix::toUtf16(longToken)).empty());
  EXPECT_EQ(f.word(u"next"), (std::vector<StdDoc>{{1, {1}}}));
  EXPECT_EQ(f.word(quarrix::toUtf16(std::string(100, 'r'))), (std::vector<StdDoc>{{1, {2}}}));

  // Compact lists hold only positions 0 to 7. "eight" is at 7 and sets the top bit, 0x80, while
  // "nine" at 8 sets none; its document is still listed with bits 0.
  Opened cpt(compile(entries, {.compact = true}));
  auto bitsOf = [&](std::u16string_view w) {
    auto e = lookup(cpt.words, w);
    return e ? readCpt(e->entry(0)) : std::vector<CptDoc>();
  };
  EXPECT_EQ(bitsOf(u"w"), (std::vector<CptDoc>{{0, 0xff}}));
  EXPECT_EQ(bitsOf(u"last"), (std::vector<CptDoc>{{0, 0x00}}));
  EXPECT_EQ(bitsOf(u"eight"), (std::vector<CptDoc>{{2, 0x80}}));
  EXPECT_EQ(bitsOf(u"nine"), (std::vector<CptDoc>{{2, 0x00}}));
  EXPECT_EQ(bitsOf(u"ten"), (std::vector<CptDoc>{{2, 0x00}}));  // position 1000
}

// Words are folded when they are indexed: case and accents go and "ß" becomes "ss". The lookup
// itself does not fold, so asking for "Café" finds nothing. Both spellings in the second document
// end up in one posting with positions 0 and 1.
TEST(IndexCompilerTest, WordsAreFoldedAndListedPerDocument) {
  Opened f(compile({{"1", {{0, "Straße Café"}}}, {"2", {{0, "CAFE cafe"}}}, {"3", {{0, "tea"}}}}));
  EXPECT_EQ(f.word(u"cafe"), (std::vector<StdDoc>{{0, {1}}, {1, {0, 1}}}));
  EXPECT_EQ(didsOf(f.word(u"strasse")), (std::vector<uint32_t>{0}));
  EXPECT_TRUE(f.word(u"Café").empty());
}

// A repeated uid makes addEntry return false, yet the document keeps number 2 and its user data.
// Only its uid and its words are left out, so there are four documents but three uid keys.
TEST(IndexCompilerTest, DocumentsUidsAndUserData) {
  const std::vector<Entry> entries = {
      {"a1", {{0, "first"}}, std::string("one")},
      {"b2", {{0, "second"}}, std::nullopt},
      {"a1", {{0, "again"}}, std::string("dup"), {"T"}},
      {"c3", {}, std::string()},
  };
  IndexCompiler c(7, false);
  std::vector<bool> added;
  // Scores run from 3 to 0 with no gap for the duplicate, since it counts as a document in that
  // order too.
  for (uint32_t i = 0; i < entries.size(); ++i) added.push_back(add(c, entries[i], 3 - i));
  EXPECT_EQ(added, (std::vector<bool>{true, true, false, true}));
  BinaryWriter out;
  c._compile(out);
  Opened f(out.data());
  EXPECT_EQ(f.sections.nbDocs(), 4u);
  EXPECT_EQ(f.sections.header().classVersion, 7u);

  auto data = [&](uint32_t did) {
    // Filled beforehand to show that getEntry clears the name when none is stored.
    std::u16string name = u"x";
    BinaryReader r = f.sections.getEntry(did, &name);
    EXPECT_TRUE(name.empty());  // the compiler stores no names
    if (!r.hasData()) return std::string("<none>");
    return std::string(r.bytes().begin(), r.bytes().end());
  };
  EXPECT_EQ(data(0), "one");
  EXPECT_EQ(data(1), "<none>");
  EXPECT_EQ(data(2), "dup");  // kept, but unreachable by uid or text
  EXPECT_EQ(data(3), "");
  EXPECT_TRUE(f.word(u"again").empty());

  CompiledTrieInterpreter uids(f.sections.uidTrie());
  EXPECT_EQ(uids.nbKeys(), 3u);
  for (const auto& [uid, did] :
       std::map<std::u16string, uint32_t>{{u"uid:a1", 0}, {u"uid:b2", 1}, {u"uid:c3", 3}}) {
    // The result is kept in the trie object, so it has to be read before the next lookup replaces
    // it.
    uids._lookup(uid);
    BinaryReader v = uids.resultValue();
    ASSERT_TRUE(v.hasData());
    EXPECT_EQ(v.readVarint(), did);
  }
  // The duplicate still took its tag.
  CompiledTrieInterpreter exact(f.sections.exactTagTrie());
  auto tag = lookup(exact, u"tag:T");
  ASSERT_TRUE(tag);
  EXPECT_EQ(readStd(tag->entry(0), false), (std::vector<StdDoc>{{2, {}}}));

  // Valid numbers are 0 to 3, so 4 is the first one refused.
  EXPECT_EQ(qxError([&] { f.sections.getEntry(4); }), errors::kInvalidDocumentId);
}

// Tags are not folded, so "tag:hotel" does not find "Hotel". Giving "s2" twice to the second
// document still results in one posting. Standard tag lists carry no positions, hence the false
// passed to readStd.
TEST(IndexCompilerTest, TagsAreKeptAsGivenWithoutPositions) {
  const std::vector<Entry> entries = {
      {"1", {{0, "x"}}, "r", {"s2", "Hotel"}},
      {"2", {{0, "y"}}, "r", {"s2", "s2"}},
  };
  for (bool compact : {false, true}) {
    Opened f(compile(entries, {.compact = compact}));
    CompiledTrieInterpreter exact(f.sections.exactTagTrie());
    auto s2 = lookup(exact, u"tag:s2");
    ASSERT_TRUE(s2);
    if (compact) {
      EXPECT_EQ(
          toHex(std::vector<uint8_t>(s2->entry(0).bytes().begin(), s2->entry(0).bytes().end())),
          "00 00 01");
    } else {
      EXPECT_EQ(readStd(s2->entry(0), false), (std::vector<StdDoc>{{0, {}}, {1, {}}}));
    }
    EXPECT_TRUE(lookup(exact, u"tag:Hotel"));
    EXPECT_FALSE(lookup(exact, u"tag:hotel"));
  }
}

// A cell counts steps of a ten-thousandth of a degree, from -90 for latitude and -180 for
// longitude: 48.85 gives (48.85 + 90) * 10000 = 1388500.
TEST(IndexCompilerTest, GeoCellsAndKeys) {
  std::u16string key;
  IndexCompiler::_addGeolocNumber(u'A', IndexCompiler::latitudeCell(90.0f), key);
  // The cell is split into two digits of base 2048, each stored plus one so that no unit is zero:
  // 1800000 = 878 * 2048 + 1856 gives 879 and 1857. The call replaces the key's old content, as
  // the second one shows.
  EXPECT_EQ(key, (std::u16string{u'A', 879, 1857}));
  IndexCompiler::_addGeolocNumber(u'A', IndexCompiler::latitudeCell(-90.0f), key);
  EXPECT_EQ(key, (std::u16string{u'A', 1, 1}));
  EXPECT_EQ(IndexCompiler::latitudeCell(48.85f), 1388500);
  EXPECT_EQ(IndexCompiler::longitudeCell(-2.2945f), 1777055);
  // Slightly above the pole still lands in the same cell as 90.
  EXPECT_EQ(IndexCompiler::latitudeCell(90.00001f), 1800000);
  // Two digits of base 2048 reach 4194303, so this number would not fit.
  EXPECT_EQ(qxError([&] { IndexCompiler::_addGeolocNumber(u'O', 10000000, key); }),
            errors::kInvalidGeoCell);

  const std::vector<Entry> entries = {
      {"1", {{0, "a"}}, "r", {}, std::pair(48.85f, 2.35f)},
      {"2", {{0, "b"}}, "r", {}, std::nullopt},
      {"3", {{0, "c"}}, "r", {}, std::pair(48.85f, 2.29f)},
  };
  for (bool compact : {false, true}) {
    Opened f(compile(entries, {.compact = compact}));
    ASSERT_TRUE(f.sections.header().hasGeo);
    CompiledTrieInterpreter geo(f.sections.geoTrie());
    std::vector<std::pair<std::u16string, std::vector<uint32_t>>> cells;
    // Entries arrive in key order: the "A" key before the "O" keys, and the lower cell first
    // because the high digit leads. The expected vector is written in that order, with longitude
    // 2.29 of document 2 before 2.35 of document 0. Document 1 has no location and must not
    // appear.
    for (auto it = geo.iterator(); it->currentValue().hasData(); it->_computeNext(false)) {
      const BinaryReader& list = it->currentValue();  // not wrapped in a buffer
      cells.emplace_back(it->currentKey(),
                         compact ? didsOf(readCpt(list)) : didsOf(readStd(list, false)));
    }
    std::u16string lat, lon1, lon2;
    IndexCompiler::_addGeolocNumber(u'A', 1388500, lat);
    IndexCompiler::_addGeolocNumber(u'O', 1822900, lon1);
    IndexCompiler::_addGeolocNumber(u'O', 1823500, lon2);
    const std::vector<std::pair<std::u16string, std::vector<uint32_t>>> want = {
        {lat, {0, 2}}, {lon1, {2}}, {lon2, {0}}};
    EXPECT_EQ(cells, want) << (compact ? "compact" : "standard");
  }

  // Without a single location the file has no geo trie at all, rather than an empty one.
  Opened none(compile({{"1", {{0, "a"}}}}));
  EXPECT_FALSE(none.sections.header().hasGeo);
  EXPECT_FALSE(none.sections.geoTrie().hasData());
  EXPECT_EQ(none.bytes[6], 0);  // the geo byte, even at version 11
}

TEST(IndexCompilerTest, FileBytesOfASmallIndex) {
  // Two documents: "a" (user data 01 02 03) and "b" without user data.
  const auto bytes =
      compile({{"x", {{0, "a"}}, std::string("\x01\x02\x03", 3)}, {"y", {{0, "b"}}, std::nullopt}});
  // Header, offsets 0 and 5 (85 80 80 80), then the documents buffer: each
  // record an empty name and the user-data buffer.
  EXPECT_EQ(toHex(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 24)),
            "78 0b 14 02 03 01 00 04 80 80 80 80 85 80 80 80 08 00 04 01 02 03 00 00");
  const auto cpt = compile({{"x", {{0, "a"}}}}, {.compact = true});
  EXPECT_EQ(cpt[5], 0);  // list-kind byte: compact

  // With no documents the offset table is empty and the documents buffer is present but has no
  // content, so its length byte is 01 and not 00.
  const auto empty = compile({});
  Opened f(empty);
  EXPECT_EQ(f.sections.nbDocs(), 0u);
  EXPECT_EQ(toHex(std::vector<uint8_t>(empty.begin(), empty.begin() + 9)),
            "78 0b 14 00 03 01 00 04 01");
  EXPECT_EQ(f.words.nbKeys(), 0u);
}

// Each block opens a file written in an older format and checks what differs. Version 8 still has
// the uid and exact tries, while version 2 has neither.
TEST(IndexCompilerTest, OlderFormatVersions) {
  const std::vector<Entry> entries = {{"1", {{0, "a b"}}, "r", {"t"}}, {"2", {{0, "a"}}, "s"}};
  {
    Opened v9(compile(entries, {.version = 9}));
    EXPECT_EQ(v9.sections.header().formatVersion, 9u);
    EXPECT_EQ(v9.word(u"a"), (std::vector<StdDoc>{{0, {0}}, {1, {0}}}));
    auto e = lookup(v9.words, u"b");
    ASSERT_TRUE(e);
    EXPECT_EQ(toHex(std::vector<uint8_t>(e->entry(0).bytes().begin(), e->entry(0).bytes().end())),
              "00 01 01");  // count-prefixed positions
  }
  {
    Opened v8(compile(entries, {.version = 8}));
    EXPECT_EQ(v8.sections.header().offsetWidth, 4u);
    EXPECT_TRUE(v8.sections.uidTrie().hasData());
    EXPECT_TRUE(v8.sections.exactTagTrie().hasData());
  }
  {
    // Compact lists are used here because standard ones are refused for such an early version.
    // Both documents have "a" as their first word, so each has bit 0 set.
    Opened v2(compile(entries, {.compact = true, .version = 2}));
    EXPECT_TRUE(v2.sections.header().compactLists);
    EXPECT_FALSE(v2.sections.uidTrie().hasData());
    EXPECT_FALSE(v2.sections.exactTagTrie().hasData());
    auto a = lookup(v2.words, u"a");
    ASSERT_TRUE(a);
    EXPECT_EQ(readCpt(a->entry(0)), (std::vector<CptDoc>{{0, 1}, {1, 1}}));
  }
}

// A caller's mistake raises an error and leaves the compiler as it was, so the same object can go
// on with correct input.
TEST(IndexCompilerTest, CallerErrorsAreRefused) {
  for (uint32_t v : {0u, 1u, 3u, 5u, 6u, 7u, 10u, 12u}) {
    // A compact compiler is used so that the refusal is due to the version number itself and not
    // to the kind of lists.
    IndexCompiler c(0, true);
    EXPECT_EQ(qxError([&] { c.setFormatVersion(v); }), errors::kUnsupportedFormatVersion) << v;
  }
  IndexCompiler standard(0, false);
  EXPECT_EQ(qxError([&] { standard.setFormatVersion(4); }), errors::kStandardListsNeedVersion5);
  EXPECT_EQ(qxError([&] { standard.setSuggestNbResults(0); }), errors::kInvalidSuggestNbResults);
  EXPECT_EQ(qxError([&] { standard.setLastEntryGeoCells(1, 1); }), errors::kNoDocument);

  // Scores: one below the previous from version 9; the document id up to 8.
  IndexCompiler v11(0, false);
  // The first score may be any number. After 10 only 9 is accepted; the refused 8 does not count
  // as a document and does not shift what is expected next.
  EXPECT_TRUE(add(v11, {"a", {}}, 10));
  EXPECT_EQ(qxError([&] { add(v11, {"b", {}}, 8); }), errors::kInvalidScoreOrder);
  EXPECT_EQ(v11.nbDocuments(), 1u);
  EXPECT_TRUE(add(v11, {"b", {}}, 9));
  EXPECT_EQ(qxError([&] { v11.setLastEntryGeoCells(-1, 5); }), errors::kInvalidGeoCell);

  IndexCompiler v8(0, false);
  v8.setFormatVersion(8);
  // Here the score must equal the document number, so the first entry needs 0 and the second would
  // need 1.
  EXPECT_EQ(qxError([&] { add(v8, {"a", {}}, 1); }), errors::kInvalidScoreOrder);
  EXPECT_TRUE(add(v8, {"a", {}}, 0));
  EXPECT_EQ(qxError([&] { add(v8, {"b", {}}, 0); }), errors::kInvalidScoreOrder);

  IndexCompiler c(0, false);
  const std::u16string text = u"ab";
  // Starts at 1 with length 2 and so ends at 3, one past the two units of the buffer.
  const StringToIndex outside[] = {{1, 2, 0}};
  EXPECT_EQ(qxError([&] { c.addEntry(u"x", outside, text, 0, std::nullopt); }),
            errors::kTextOutOfBuffer);
  // Fields must not go down from one text to the next; here 2 is followed by 1.
  const StringToIndex backwards[] = {{0, 1, 2}, {1, 1, 1}};
  EXPECT_EQ(qxError([&] { c.addEntry(u"x", backwards, text, 0, std::nullopt); }),
            errors::kInvalidFieldOrder);
  EXPECT_EQ(c.nbDocuments(), 0u);

  // Compiling works even without entries, but only once for each compiler.
  BinaryWriter out;
  c._compile(out);
  EXPECT_EQ(qxError([&] { c._compile(out); }), errors::kCompilerAlreadyUsed);
}

TEST(IndexCompilerTest, WordWithManyPostingsGetsFullCaches) {
  // "common" in 10002 documents, at position 1 in every third one; "commons"
  // in two, so that the word's transition also leads further.
  std::vector<Entry> entries;
  // A document with "x common" has the word at position 1 and ranks behind those that start with
  // it. "commons" adds no document to the union, so the own list and the subtree list both cover
  // the same 10002 documents.
  for (uint32_t i = 0; i < 10002; ++i) {
    std::string text = i % 3 == 0 ? "x common" : "common";
    if (i == 5 || i == 9000) text += " commons";
    entries.push_back({std::to_string(i), {{0, text}}, std::nullopt});
  }
  for (bool compact : {false, true}) {
    Opened f(compile(entries, {.compact = compact}));
    auto e = lookup(f.words, u"common");
    ASSERT_TRUE(e);
    EXPECT_EQ(presence(*e), "1111");
    std::vector<uint32_t> want;  // the lowest documents with the word first
    // Skipping every multiple of three gives 1, 2, 4, 5 and so on; the twentieth is 29.
    for (uint32_t i = 0; want.size() < 20; ++i) {
      if (i % 3 != 0) want.push_back(i);
    }
    // Buffer 2 is the best of the word's own list and buffer 3 the best of its subtree. They agree
    // because "commons" never comes before "common" and so does not improve a document's first
    // position.
    for (int buffer : {2, 3}) {
      EXPECT_EQ(compact ? didsOf(readCpt(e->entry(buffer))) : didsOf(readStd(e->entry(buffer))),
                want)
          << buffer << (compact ? " compact" : " standard");
    }
    // "c" is only a prefix: no own list and no best of it, but a subtree list and its best.
    auto c = lookup(f.words, u"c");
    ASSERT_TRUE(c);
    EXPECT_EQ(presence(*c), "0101");
  }
  Opened small(compile(entries, {.suggest = 3}));
  auto e = lookup(small.words, u"common");
  ASSERT_TRUE(e);
  EXPECT_EQ(readStd(e->entry(2)), (std::vector<StdDoc>{{1, {0}}, {2, {0}}, {4, {0}}}));
}

TEST(IndexSectionsTest, DamagedFilesAreRefused) {
  const auto good = compile(
      {{"1", {{0, "alpha beta"}}, "r", {"t"}, std::pair(1.0f, 2.0f)}, {"2", {{0, "beta"}}}});
  // Every proper prefix, the empty one included, must already fail when it is opened and not later
  // during a lookup.
  for (std::size_t n = 0; n < good.size(); ++n) {
    const std::vector<uint8_t> cut(good.begin(), good.begin() + n);
    EXPECT_NE(qxError([&] { IndexSections s{BinaryReader(cut)}; }), "<no exception>") << n;
  }
  // Offsets that point outside the documents buffer.
  auto bad = good;
  // Eight header bytes and one offset of four bytes come before it. The file still opens, because
  // an offset is only checked when its document is read; document 0 stays readable.
  bad[12] = 0xff;  // the second offset
  Opened f(bad);
  EXPECT_EQ(qxError([&] { f.sections.getEntry(1); }), errors::kInvalidPosition);
  EXPECT_NO_THROW(f.sections.getEntry(0));

  auto noDocuments = good;
  // Eight header bytes and two offsets of four bytes put the length at index 16. A zero means that
  // the buffer is absent, which is refused on opening, whereas a present but empty one would be 1.
  noDocuments[16] = 0;  // the documents buffer's length: absent
  EXPECT_EQ(qxError([&] { IndexSections s{BinaryReader(noDocuments)}; }),
            errors::kInvalidBinaryFile);
}

// The stored differences 0 and 3 add up to offsets 0 and 3, matching a first record of three
// bytes: an empty name, the length 02 for one byte of data, and 41. The format has no byte for the
// kind of list, and such files count as compact.
TEST(IndexSectionsTest, VersionZeroOffsetsAreSummed) {
  // Version 0: no suggest count, no class version; offsets as differences.
  // Records: (no name, data 41) and (name "AB", no data).
  const auto bytes = hexBytes("78 00 02 | 00 03 | 08 00 02 41 02 41 42 00 | 01");
  IndexSections s{BinaryReader(bytes)};
  EXPECT_EQ(s.documentOffset(0), 0u);
  EXPECT_EQ(s.documentOffset(1), 3u);
  std::u16string name;
  BinaryReader first = s.getEntry(0, &name);
  EXPECT_EQ(name, u"");
  EXPECT_EQ(toHex(std::vector<uint8_t>(first.bytes().begin(), first.bytes().end())), "41");
  // The name is filled in even though the record has no user data, so a result without data does
  // not mean that the document is missing.
  EXPECT_FALSE(s.getEntry(1, &name).hasData());
  EXPECT_EQ(name, u"AB");
  EXPECT_TRUE(s.header().compactLists);
}

}  // namespace
