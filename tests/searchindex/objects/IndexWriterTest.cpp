// The index writer: record order and scores, what each record puts into the
// file (user data, words, unique ids, tags, cells), format versions, the
// backup mark, and failures that write nothing.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/base/Files.h"
#include "platform/base/Log.h"
#include "platform/base/Paths.h"
#include "searchindex/datastructure/index/IndexSections.h"
#include "searchindex/datastructure/trie/CompiledTrieInterpreter.h"
#include "searchindex/objects/ObjectsTestSupport.h"
#include "searchindex/objects/QXDeserializer.h"
#include "searchindex/objects/QXIndexWriter.h"
#include "searchindex/objects/QXIndexableString.h"
#include "searchindex/utils/BinaryReader.h"
#include "support/TempDir.h"

namespace {

using qxtest::qxFailure;
using qxtest::record;
using qxtest::TestRecord;

// A compiled file read back through the index module's section reader.
class WrittenIndex {
 public:
  // Loads the whole file and opens its sections over the copy. The check is a non-fatal EXPECT
  // because a constructor cannot use the fatal ASSERT form.
  explicit WrittenIndex(const std::string& path) {
    const auto text = base::files::readFile(path);
    EXPECT_TRUE(text) << path;
    if (text) bytes_.assign(text->begin(), text->end());
    sections_ = std::make_unique<quarrix::IndexSections>(quarrix::BinaryReader(bytes_));
  }

  const quarrix::IndexHeader& header() const { return sections_->header(); }

  // The record of document did, decoded as a TestRecord.
  TestRecord record(uint32_t did) const {
    // Both versions come from the file's own header: the format version governs how the bytes are
    // framed, the class version is passed on to the record. Tests can thus check what a real
    // reader would be told.
    const quarrix::BinaryReader data = sections_->getEntry(did);
    TestRecord r;
    QXDeserializer d(data.data(), data.begin(), data.size(), header().formatVersion);
    r.deserializeClassVersion(d, header().classVersion);
    return r;
  }
  // Document numbers run from 0 to nbDocs - 1. A record without an id gives an empty string, so
  // positions in the list still match document numbers.
  std::vector<std::string> uidsInDocumentOrder() const {
    std::vector<std::string> out;
    for (uint32_t did = 0; did < header().nbDocs; ++did)
      out.push_back(record(did).uid.value_or(""));
    return out;
  }
  bool hasWord(const std::u16string& word) const { return has(sections_->wordTrie(), word); }
  bool hasExactKey(const std::u16string& key) const { return has(sections_->exactTagTrie(), key); }
  bool hasUidKey(const std::u16string& key) const { return has(sections_->uidTrie(), key); }

 private:
  // A section the file does not have counts as not containing the key. Otherwise the key is
  // present when the lookup ends on a value that has data.
  static bool has(const quarrix::BinaryReader& trie, const std::u16string& key) {
    if (!trie.hasData()) return false;
    quarrix::CompiledTrieInterpreter t(trie);
    t._lookup(key);
    return t.resultValue().hasData();
  }

  // The sections are opened over these bytes, so they are declared first and destroyed last.
  std::vector<uint8_t> bytes_;
  std::unique_ptr<quarrix::IndexSections> sections_;
};

// Reorders the arguments of the writer's call so that the ones tests seldom change can be left
// out. The default binVersion 4 gives file version 11.
bool compile(QXIndexWriter& w, const std::string& path, int binVersion = 4, bool allowBackup = true,
             uint32_t classVersion = 0) {
  return w.compileToFileClassVersionAllowBackupBinVersion(path, classVersion, allowBackup,
                                                          binVersion);
}

// Scores are not set by the caller; they follow from the order of the records. Each unique id in
// the first block is the position expected for that record, so a correct order reads 0 to 4.
TEST(IndexWriterTest, OrderDecidesScoresAndDocumentOrder) {
  orvtest::TempDir dir;
  // By first text when compare() does not decide; a record without texts first.
  {
    QXIndexWriter w(false);
    w.addEntry(record("3", {"Zoo"}));
    // Only the first text counts for the order: "Zebra" does not move this record behind "Bridge".
    w.addEntry(record("1", {"Abbey", "Zebra"}));
    w.addEntry(record("0", {}));
    w.addEntry(record("2", {"Bridge"}));
    w.addEntry(record("4", {"abbey"}));  // case-sensitive: after every capital
    ASSERT_TRUE(compile(w, dir.file("a.idx")));
    const WrittenIndex index(dir.file("a.idx"));
    // From version 9 the first document has the highest score.
    EXPECT_EQ(index.header().formatVersion, 11u);
    EXPECT_EQ(index.uidsInDocumentOrder(), (std::vector<std::string>{"0", "1", "2", "3", "4"}));
    EXPECT_FALSE(index.hasWord(u"")) << "a record without texts adds no word";
    EXPECT_TRUE(index.hasWord(u"zebra"));
  }
  // The record's own compare() first, the texts only where it answers 0.
  {
    // Orders by note and answers 0 for equal notes, which hands the decision to the texts. Notes
    // "1" come first: b with Z and d with Y, so d, b. Then notes "2": a with A and c with B.
    // Together that is d, b, a, c.
    auto byNote = [](const TestRecord& a, const TestRecord& b) -> std::optional<int> {
      return a.note == b.note ? 0 : (a.note < b.note ? -1 : 1);
    };
    QXIndexWriter w(false);
    for (const auto& [uid, note, text] : {std::tuple("a", "2", "A"), std::tuple("b", "1", "Z"),
                                          std::tuple("c", "2", "B"), std::tuple("d", "1", "Y")}) {
      auto r = record(uid, {text});
      r->note = note;
      r->order = byNote;
      w.addEntry(r);
    }
    ASSERT_TRUE(compile(w, dir.file("b.idx")));
    EXPECT_EQ(WrittenIndex(dir.file("b.idx")).uidsInDocumentOrder(),
              (std::vector<std::string>{"d", "b", "a", "c"}));
  }
}

// Follows one record with every kind of content into the file and checks each section it should
// have reached.
TEST(IndexWriterTest, RecordsCarryTheirBytesWordsUidsTagsAndCells) {
  orvtest::TempDir dir;
  QXIndexWriter w(false);
  auto tower = record("t1", {"Tour Eiffel", "Paris"});
  tower->tags = std::vector<std::string>{"s2", "42"};
  tower->latitude = 48.8583f;
  tower->longitude = 2.2945f;
  tower->note = "payload";
  w.addEntry(tower);
  // Class version 7 is stored in the header and must come back through the decoded record's
  // readClassVersion.
  ASSERT_TRUE(compile(w, dir.file("t.idx"), 4, true, 7));

  const WrittenIndex index(dir.file("t.idx"));
  EXPECT_EQ(index.header().nbDocs, 1u);
  EXPECT_EQ(index.header().classVersion, 7u);
  EXPECT_FALSE(index.header().compactLists);
  EXPECT_TRUE(index.header().hasGeo);
  const TestRecord back = index.record(0);
  EXPECT_EQ(back.uid, "t1");
  EXPECT_EQ(back.note, "payload");
  EXPECT_EQ(back.readClassVersion, 7u);
  EXPECT_TRUE(index.hasWord(u"eiffel"));
  EXPECT_TRUE(index.hasWord(u"paris"));
  // Unique ids and tags are stored with a prefix, "uid:" and "tag:", and each kind has its own
  // trie.
  EXPECT_TRUE(index.hasUidKey(u"uid:t1"));
  EXPECT_TRUE(index.hasExactKey(u"tag:s2"));
  EXPECT_TRUE(index.hasExactKey(u"tag:42"));
  // Tag keys keep their case: "s2" was stored, so "S2" must not match.
  EXPECT_FALSE(index.hasExactKey(u"tag:S2"));
}

TEST(IndexWriterTest, OnlyCoordinatesWithinTheBoundsArePlaced) {
  orvtest::TempDir dir;
  // The first two rows lie one float step beyond 90 and 180 and must still be placed, so the
  // bounds have a small tolerance; 90.1 and -180.1 are outside it. 0, 0 is a real position and not
  // a missing one, whereas a record with only one of the two values is not placed.
  const struct {
    std::optional<float> latitude, longitude;
    bool placed;
  } cases[] = {
      {90.00001f, 180.00002f, true},
      {-90.00001f, -180.00002f, true},
      {0, 0, true},
      {90.1f, 0, false},
      {0, -180.1f, false},
      {45, std::nullopt, false},
      {std::nullopt, 10, false},
  };
  // Numbers the files, so every case is written to a path of its own and cannot read the result of
  // another.
  int n = 0;
  for (const auto& c : cases) {
    auto r = record("r", {"x"});
    r->latitude = c.latitude;
    r->longitude = c.longitude;
    QXIndexWriter w(false);
    w.addEntry(r);
    const std::string path = dir.file(std::to_string(n++) + ".idx");
    ASSERT_TRUE(compile(w, path));
    EXPECT_EQ(WrittenIndex(path).header().hasGeo, c.placed)
        << c.latitude.value_or(-1) << " " << c.longitude.value_or(-1);
  }
}

// Formats 0 to 3 give versions 2, 4, 8 and 9. Format 4 gives 11, and so do values outside the
// range, both above it (7) and below it (-1).
TEST(IndexWriterTest, PublishFormatsGiveFileVersions) {
  orvtest::TempDir dir;
  const struct {
    int publishFormat;
    uint32_t formatVersion;
  } cases[] = {{0, 2}, {1, 4}, {2, 8}, {3, 9}, {4, 11}, {7, 11}, {-1, 11}};
  for (const auto& c : cases) {
    QXIndexWriter w(false);
    // Several records: up to version 8 a document's score is its number.
    w.addEntry(record("b", {"Beta"}));
    w.addEntry(record("a", {"Alpha"}));
    w.addEntry(record("c", {"Gamma"}));
    const std::string path = dir.file("v" + std::to_string(c.publishFormat) + ".idx");
    ASSERT_TRUE(compile(w, path, c.publishFormat)) << c.publishFormat;
    const WrittenIndex index(path);
    EXPECT_EQ(index.header().formatVersion, c.formatVersion) << c.publishFormat;
    // The first record in the order holds the highest score: the last
    // document up to version 8, the first from version 9.
    const std::vector<std::string> expected = c.formatVersion < 9
                                                  ? std::vector<std::string>{"c", "b", "a"}
                                                  : std::vector<std::string>{"a", "b", "c"};
    // Alpha is first in the order and has the highest score. With three records that makes it
    // document 2 where the score is the document number, so the list reads c, b, a; from version 9
    // it is document 0.
    EXPECT_EQ(index.uidsInDocumentOrder(), expected) << c.publishFormat;
    // Records are read with the framing of the file's version.
    EXPECT_EQ(index.record(0).readFormatVersion, c.formatVersion);
    // Before version 5 a file can only hold compact lists.
    EXPECT_EQ(index.header().compactLists, c.formatVersion < 5) << c.publishFormat;
  }
}

TEST(IndexWriterTest, BackupMarkOnlyWithoutBackup) {
  orvtest::TempDir dir;
  // false has to come first: the second pass then finds a file that carries the mark and must end
  // without it.
  for (const bool allowBackup : {false, true}) {
    QXIndexWriter w(true);
    w.addEntry(record("a", {"Alpha"}));
    // The same path twice: a rewrite with backup allowed drops the old mark.
    const std::string path = dir.file("backup.idx");
    ASSERT_TRUE(compile(w, path, 4, allowBackup));
    EXPECT_EQ(base::files::isExcludedFromBackup(path, QXIndexWriter::kBackupAttribute),
              !allowBackup);
    // The true given to the writer's constructor asks for compact lists, which version 11 does not
    // use by itself.
    EXPECT_TRUE(WrittenIndex(path).header().compactLists);
  }
}

TEST(IndexWriterTest, NamedIndexLivesInTheDocumentsDirectory) {
  orvtest::TempDir dir;
  const base::Paths saved = base::paths();
  base::Paths paths = saved;
  // Two directory levels that the test does not create; compiling by name must end with the file
  // inside them.
  paths.documents = dir.file("Documents/deeper");
  base::setPaths(paths);
  QXIndexWriter w(false);
  w.addEntry(QXIndexableString::stringWithString("hello"));
  // Checked with EXPECT and not ASSERT, so that a failure still reaches the last line, which
  // restores the process-wide paths. This test has no fixture to do it.
  EXPECT_TRUE(w.compileClassVersionAllowBackupBinVersion("hub", 0, true, 4));
  EXPECT_TRUE(base::files::exists(dir.file("Documents/deeper/hub.idx")));
  EXPECT_EQ(QXIndexWriter::pathForName("hub"), dir.file("Documents/deeper/hub.idx"));
  base::setPaths(saved);
}

// Two kinds of failure are told apart: an error in a record or in the engine is thrown, while a
// file that cannot be written makes the compile return false. In both cases the file already at
// the path must keep its exact bytes.
TEST(IndexWriterTest, FailuresWriteNothing) {
  orvtest::TempDir dir;
  const std::string path = dir.file("kept.idx");
  {
    QXIndexWriter w(false);
    w.addEntry(record("old", {"Old"}));
    ASSERT_TRUE(compile(w, path));
  }
  const auto before = base::files::readFile(path);
  base::LogCapture quiet([](base::LogLevel, const std::string&, const std::string&) {});

  const struct {
    std::string name;
    // Runs outside the check for the exception, so the failure has to come from compiling and not
    // from preparing the writer.
    std::function<void(QXIndexWriter&)> setup;
    std::string failure;
  } raising[] = {
      {"no texts",
       [](QXIndexWriter& w) {
         auto r = record("x", {"X"});
         w.addEntry(r);
         // The writer holds the same record object and asks for its texts only when compiling, so
         // a change made after addEntry still counts.
         r->texts.reset();  // answers none by the time of compiling
       },
       "QXIndexable error: textToIndex method must returns an NSArray"},
      {"record refuses to serialise",
       [](QXIndexWriter& w) {
         auto r = record("x", {"X"});
         r->serializeFailure = "broken";
         w.addEntry(r);
       },
       "TestRecord: broken"},
      {"engine error",
       [](QXIndexWriter& w) {
         w.addEntry(record("x", {"X"}));
         // The setter accepts 0; the value is refused only when the file is compiled.
         w.setSuggestNbResults(0);
       },
       "IndexSearcher error: suggestNbResults must be at least 1"},
  };
  for (const auto& c : raising) {
    QXIndexWriter w(false);
    c.setup(w);
    EXPECT_EQ(qxFailure([&] { compile(w, path); }), c.failure) << c.name;
    EXPECT_EQ(base::files::readFile(path), before) << c.name;
  }

  QXIndexWriter w(false);
  EXPECT_EQ(qxFailure([&] { w.addEntry(nullptr); }), "InvalidUserData: userData must not be nil");
  // The refused null entry leaves the writer usable.
  w.addEntry(record("new", {"New"}));
  base::files::failNextWritesForTesting(1);
  EXPECT_FALSE(compile(w, path));
  EXPECT_EQ(base::files::readFile(path), before);
  // Compiling to an explicit path does not create missing directories, unlike compiling by name.
  EXPECT_FALSE(compile(w, dir.file("missing/directory/x.idx")));
  // The same writer again after two failed attempts: a failure does not use up its records, so a
  // caller can simply retry.
  EXPECT_TRUE(compile(w, path));
  EXPECT_EQ(WrittenIndex(path).uidsInDocumentOrder(), std::vector<std::string>{"new"});
}

}  // namespace
