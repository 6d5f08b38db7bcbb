// The synchronous searcher over files made by the index writer: both search
// modes, the result cache and what empties it, records, entries,
// highlighting, stopping and damaged input.

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/base/Files.h"
#include "searchindex/objects/ObjectsTestSupport.h"
#include "searchindex/objects/QXHighlightResult.h"
#include "searchindex/objects/QXHit.h"
#include "searchindex/objects/QXIndexableString.h"
#include "searchindex/objects/QXSearchQuery.h"
#include "searchindex/objects/QXSearchResult.h"
#include "searchindex/objects/QXSerializer.h"
#include "searchindex/objects/SyncIndexSearcher.h"
#include "support/TempDir.h"

namespace {

using quarrix::SyncIndexSearcher;
using qxtest::cityRecords;
using qxtest::qxFailure;
using qxtest::record;
using qxtest::TestRecord;
using qxtest::testRecordFactory;
using qxtest::writeIndex;

std::vector<std::string> resultUids(const std::shared_ptr<QXSearchResult>& result) {
  std::vector<std::string> out;
  if (!result) return {"<none>"};
  for (const auto& hit : result->hits()) out.push_back(hit->userData()->getUID().value_or(""));
  return out;
}

// Takes a copy so the caller's list stays as it was. It is for checks where only the set of hits
// matters; the order is as strings, so "10" would come before "2".
std::vector<std::string> sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

// A record whose bytes end before its note.
class NoteLessRecord final : public TestRecord {
 public:
  using TestRecord::TestRecord;
  // Writes the uid, the number of texts and the texts, then stops. Missing texts are written as a
  // count of 0. A reader that goes on to the note finds no bytes left for it.
  void serialize(QXSerializer& s) const override {
    s.writeString(uid);
    s.writeUnsignedInteger(texts ? texts->size() : 0);
    if (texts) {
      for (const std::string& t : *texts) s.writeString(t);
    }
  }
};

// Every test gets its own temporary directory, index and searcher, so settings, cached results and
// kept records do not carry over from one test to the next.
class SyncIndexSearcherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = dir_.file("city.idx");
    writeIndex(path_, cityRecords());
    searcher_ = std::make_unique<SyncIndexSearcher>(path_, testRecordFactory());
    // Three-letter words match without typos ("par" would also find "gar").
    searcher_->setMinWordSizeForApproxNbCharsDist2(4, 8);
  }

  std::shared_ptr<QXSearchResult> search(const QXSearchQuery& q) { return searcher_->search(q); }

  // Members are destroyed in reverse order, so the searcher goes before the directory that holds
  // its file. Keep the directory declared first.
  orvtest::TempDir dir_;
  std::string path_;
  std::unique_ptr<SyncIndexSearcher> searcher_;
};

TEST_F(SyncIndexSearcherTest, BestHitsDecodeRecordsAndMatchStatistics) {
  const auto result = search(*QXSearchQuery::queryWithString("par"));
  ASSERT_TRUE(result);
  // Sorted because only the set of hits is checked here; ranking has its own test.
  EXPECT_EQ(sorted(resultUids(result)), (std::vector<std::string>{"2", "3", "5"}));
  EXPECT_EQ(result->nbTotalHits(), 3u);  // best hits: the number returned
  for (const auto& hit : result->hits()) {
    const auto* r = dynamic_cast<const TestRecord*>(hit->userData().get());
    ASSERT_NE(r, nullptr);
    // The note is the last field of a record, so a correct note shows that the record was read
    // through to its end.
    EXPECT_EQ(r->note, "note of " + r->texts->front());
    EXPECT_EQ(hit->matchedPrefixes(), std::vector<std::string>{"par"});
    EXPECT_EQ(hit->distance(), 0u);
  }

  // maxHitsToRetrieve bounds the answer.
  QXSearchQuery two(2);
  // Three records match "par", so getting two hits shows the limit at work and not a lack of
  // matches.
  two.setQueryString("par");
  EXPECT_EQ(resultUids(search(two)).size(), 2u);

  // A typo, tags, a circle.
  EXPECT_EQ(resultUids(search(*QXSearchQuery::queryWithString("louvde"))),
            std::vector<std::string>{"4"});
  EXPECT_EQ(sorted(resultUids(search(QXSearchQuery().addTagFilter("s2")))),
            (std::vector<std::string>{"1", "4", "5"}));
  // Tag filters added one after another must all hold: "s2" alone leaves 1, 4 and 5, and "museum"
  // then leaves only 4.
  EXPECT_EQ(resultUids(search(QXSearchQuery().addTagFilter("s2").addTagFilter("museum"))),
            std::vector<std::string>{"4"});
  // With neither text nor tags in the query, the 500 m circle alone picks the record.
  const auto near = search(
      QXSearchQuery().setGeolocQueryWithLatitudeLongitudeRadiusInMeter(48.8583f, 2.2945f, 500));
  EXPECT_EQ(resultUids(near), std::vector<std::string>{"1"});
}

TEST_F(SyncIndexSearcherTest, ListsOfTagsAreAlternatives) {
  // a AND (b OR c) against a AND b AND c: same debug text, other results.
  QXSearchQuery alternatives;
  // The list counts as one filter next to "s2": of 1, 4 and 5, those with either "museum" or
  // "monument" remain, which are 1 and 4.
  alternatives.addTagFilter("s2").addORTagsFilter({"museum", "monument"});
  QXSearchQuery all;
  all.addTagFilter("s2").addTagFilter("museum").addTagFilter("monument");
  // The rest of the test depends on this equality: the two queries can be told apart only by their
  // structure, not by their text.
  ASSERT_EQ(alternatives.getAsString(), all.getAsString());
  EXPECT_EQ(sorted(resultUids(search(alternatives))), (std::vector<std::string>{"1", "4"}));
  EXPECT_EQ(resultUids(search(all)), std::vector<std::string>{});
  // Asked again right after the stricter query. A cache that went by the debug text would hand
  // back that query's empty list here.
  EXPECT_EQ(sorted(resultUids(search(alternatives))), (std::vector<std::string>{"1", "4"}));

  // Paged queries take texts only.
  QXSearchQuery paged(0);
  paged.addORTagsFilter({"s2", "s6"});
  // qxFailure runs the call and gives back the message of the exception, or "<no exception>" if
  // none was raised.
  EXPECT_EQ(qxFailure([&] { search(paged); }), "Invalid kind of Tags: Tags should be a string");
}

TEST_F(SyncIndexSearcherTest, PagedSearchCountsEveryMatch) {
  std::vector<std::shared_ptr<TestRecord>> docs;
  for (int i = 0; i < 50; ++i) {
    char name[16];
    // The two-digit padding makes name order equal to number order: "Doc 02" sorts before "Doc
    // 10", while "Doc 2" would sort after it. Document i therefore has uid i, which the expected
    // pages rely on.
    std::snprintf(name, sizeof name, "Doc %02d", i);
    docs.push_back(record(std::to_string(i), {name}));
  }
  writeIndex(dir_.file("docs.idx"), docs);
  SyncIndexSearcher searcher(dir_.file("docs.idx"), testRecordFactory());

  // Page 2 of 15: documents 30 to 44, by decreasing indexing score.
  QXSearchQuery q(0);
  q.setPaginationWithPageNbHitsPerPage(2, 15);
  const auto page = searcher.search(q);
  ASSERT_TRUE(page);
  // A paged query reports all 50 matches although it returns 15, unlike the best-hits mode, where
  // the total is the number returned.
  EXPECT_EQ(page->nbTotalHits(), 50u);
  std::vector<std::string> expected;
  for (int i = 30; i < 45; ++i) expected.push_back(std::to_string(i));
  EXPECT_EQ(resultUids(page), expected);
  // The score falls as the document number rises: document 0 has 49 and document 49 has 0. The
  // first hit of this page is document 30.
  EXPECT_EQ(page->hits().front()->score(), 19u);  // 50 - 1 - 30

  // Without a page size: pages of 10.
  QXSearchQuery defaultSize(0);
  // Pages are counted from 0, so page 4 holds documents 40 to 49 and ends with the last one.
  defaultSize.setQueryString("doc").setPage(4);
  const auto last = searcher.search(defaultSize);
  EXPECT_EQ(last->nbTotalHits(), 50u);
  EXPECT_EQ(resultUids(last).size(), 10u);
  EXPECT_EQ(resultUids(last).back(), "49");
}

TEST_F(SyncIndexSearcherTest, CacheReturnsTheSameResultUntilAnotherKeyOfItsLengthOrASetting) {
  const auto q = QXSearchQuery::queryWithString("par");
  const auto first = search(*q);
  // Comparing shared pointers compares addresses: this asks for the very same result object, not
  // just an equal one. The next line shows that a separate query object with the same content
  // finds it too.
  EXPECT_EQ(search(*q), first);
  EXPECT_EQ(search(*QXSearchQuery::queryWithString("par")), first);

  // Same key length: the slot is taken over, the first query runs again.
  const auto other = search(*QXSearchQuery::queryWithString("tou"));
  EXPECT_EQ(resultUids(other), std::vector<std::string>{"1"});
  const auto again = search(*q);
  // The first result is still held, so its address cannot be reused and a different pointer really
  // means a new run.
  EXPECT_NE(again, first);
  EXPECT_EQ(resultUids(again), resultUids(first));

  // Every setting that may change results empties the cache.
  const std::vector<std::pair<std::string, std::function<void()>>> settings = {
      {"ranking order",
       [&] {
         searcher_->setRankingOrder(std::vector<uint64_t>{4, 0});
       }},
      {"search prefix", [&] { searcher_->searchEnablePrefixOnAllWords(true); }},
      {"suggest prefix", [&] { searcher_->suggestEnablePrefixOnAllWords(true); }},
      {"hits for suggest", [&] { searcher_->setNbHitForSuggest(20); }},
      {"typo thresholds", [&] { searcher_->setMinWordSizeForApproxNbCharsDist2(4, 8); }},
      {"highlight tags", [&] { searcher_->setHighlightPrefixSuffix("[", "]"); }},
  };
  // The changes pile up on one searcher. The typo thresholds are set to the values they already
  // have, and the cache must still be emptied: the call counts, not whether the value differs.
  for (const auto& [name, change] : settings) {
    const auto before = search(*q);
    // Makes sure the result is in the cache before the change; otherwise the inequality below
    // would prove nothing.
    ASSERT_EQ(search(*q), before) << name;
    change();
    EXPECT_NE(search(*q), before) << name;
  }
}

TEST_F(SyncIndexSearcherTest, RankingOrderChangesTheOrderOfAnswers) {
  // "parc" exactly (Parc des Princes) and with one typo (Marc Chagall).
  QXSearchQuery q;
  q.setQueryStringType("parc", QXSearchQueryString_NoPrefix);
  const std::vector<std::string> byTypos = {"3", "7"};
  EXPECT_EQ(resultUids(search(q)), byTypos);
  // By indexing score alone the record whose name sorts first leads.
  searcher_->setRankingOrder(std::vector<uint64_t>{4});
  const std::vector<std::string> byScore = {"7", "3"};
  EXPECT_EQ(resultUids(search(q)), byScore);

  EXPECT_EQ(qxFailure([&] {
              // One bad selector, 7, refuses the whole list. The check below shows that the 0
              // before it was not applied either.
              searcher_->setRankingOrder(std::vector<uint64_t>{0, 7});
            }),
            "IndexSearcher error: Invalid value for sortCriteria selector, you should use "
            "constants of RankingCriteria file");
  EXPECT_EQ(resultUids(search(q)), byScore) << "the previous order stays";
  // No list brings back the default order, in which the exact match leads the one with a typo.
  searcher_->setRankingOrder(std::nullopt);
  EXPECT_EQ(resultUids(search(q)), byTypos);
}

TEST_F(SyncIndexSearcherTest, PrefixModesStayInEffectAndKeepTheCacheHonest) {
  QXSearchQuery all;
  all.setQueryString("par");
  QXSearchQuery none;
  none.setQueryStringType("par", QXSearchQueryString_NoPrefix);
  QXSearchQuery inherit;  // a mode that sets nothing: runs with the last one
  inherit.setQueryStringType("par", 9);

  EXPECT_EQ(resultUids(search(all)).size(), 3u);
  EXPECT_EQ(resultUids(search(inherit)).size(), 3u);
  // No city name has "par" as a whole word, so without prefixes nothing is left.
  EXPECT_EQ(resultUids(search(none)), std::vector<std::string>{});
  // The same query as two lines above, now run without prefixes.
  EXPECT_EQ(resultUids(search(inherit)), std::vector<std::string>{});

  QXSearchQuery lastWord;
  // "parvis" must match a whole word and "not" may be the start of "Notre". In the next query
  // "parv" is not the last word, so it cannot stand for "Parvis".
  lastWord.setQueryStringType("parvis not", QXSearchQueryString_PrefixOnLastWord);
  EXPECT_EQ(resultUids(search(lastWord)), std::vector<std::string>{"5"});
  lastWord.setQueryStringType("parv notre", QXSearchQueryString_PrefixOnLastWord);
  EXPECT_EQ(resultUids(search(lastWord)), std::vector<std::string>{});
}

TEST_F(SyncIndexSearcherTest, EntriesByNumberAndUid) {
  EXPECT_EQ(searcher_->nbEntries(), 7u);
  // Entries are numbered by sort order and not by uid, so number 0 belongs to uid "6".
  EXPECT_EQ(searcher_->getEntry(0)->getUID(), "6");  // Gare du Nord sorts first
  EXPECT_EQ(searcher_->getEntryName(0), "");
  EXPECT_EQ(searcher_->getEntryByUID("4")->description(), "4");
  // An unknown uid gives null, while a number out of range raises, as below. The uid "44" starts
  // with the existing "4", so uids are compared whole.
  EXPECT_EQ(searcher_->getEntryByUID("44"), nullptr);
  EXPECT_EQ(qxFailure([&] { searcher_->getEntry(7); }),
            "IndexSearcher error: Invalid document number (did >= nbDocs)");
  EXPECT_EQ(searcher_->getObjectsClassVersion(), 0u);
  // A reverse search limited to position 0 yields 0 only if the text starts with this string.
  EXPECT_EQ(searcher_->description().rfind("nbEntries:7, userDataSize:", 0), 0u);
  EXPECT_NE(searcher_->description().find(", wordIndexSize:"), std::string::npos);

  // A second searcher over the same mapped bytes outlives the first.
  auto second = SyncIndexSearcher::fromSearcher(*searcher_);
  // Destroys the first searcher before the second is used, so the second must keep the index bytes
  // alive itself.
  searcher_.reset();
  EXPECT_EQ(second->getEntryByUID("1")->description(), "1");
  EXPECT_EQ(resultUids(second->search(*QXSearchQuery::queryWithString("louvre"))),
            std::vector<std::string>{"4"});
}

TEST_F(SyncIndexSearcherTest, RecordFactoriesAndClassVersions) {
  // The last two arguments are the publish format, 4, and the class version of the records, 3,
  // which is handed to each record when it is read.
  writeIndex(dir_.file("v3.idx"), cityRecords(), 4, 3);
  SyncIndexSearcher searcher(dir_.file("v3.idx"), testRecordFactory());
  EXPECT_EQ(searcher.getObjectsClassVersion(), 3u);
  auto r = std::dynamic_pointer_cast<TestRecord>(searcher.getEntryByUID("1"));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->readClassVersion, 3u);

  // The entity description replaces the record class from then on.
  int made = 0;
  // The note set here is only a marker: decoding writes over it, so the hit below shows the stored
  // note while the counter proves that this factory made the record.
  searcher.setEntityDescription([&] {
    ++made;
    auto record = std::make_shared<TestRecord>();
    record->note = "from the entity";
    return record;
  });
  const auto result = searcher.search(*QXSearchQuery::queryWithString("louvre"));
  ASSERT_EQ(result->hits().size(), 1u);
  EXPECT_EQ(made, 1);
  EXPECT_EQ(std::dynamic_pointer_cast<TestRecord>(result->hits()[0]->userData())->note,
            "note of Louvre");
}

TEST_F(SyncIndexSearcherTest, RecordsOfRecentHitsAreDecodedOnceUntilTheRecordClassChanges) {
  int made = 0;
  const auto counting = [&made] {
    ++made;
    return std::make_shared<TestRecord>();
  };
  searcher_->setEntityDescription(counting);
  const auto par = search(*QXSearchQuery::queryWithString("par"));
  ASSERT_EQ(sorted(resultUids(par)), (std::vector<std::string>{"2", "3", "5"}));
  EXPECT_EQ(made, 3);

  // Later searches that find the same documents hand out their records
  // again, unchanged; only a document not found lately is decoded.
  EXPECT_EQ(resultUids(search(*QXSearchQuery::queryWithString("notre"))),
            std::vector<std::string>{"5"});
  // Record 5 was decoded for "par", so a different query that finds it makes no new record.
  EXPECT_EQ(made, 3);
  const auto first = search(*QXSearchQuery::queryWithString("opera"));
  ASSERT_EQ(resultUids(first), std::vector<std::string>{"2"});
  EXPECT_EQ(made, 3);
  const auto* opera = dynamic_cast<const TestRecord*>(first->hits()[0]->userData().get());
  ASSERT_NE(opera, nullptr);
  EXPECT_EQ(opera->note, "note of Paris Opera");
  EXPECT_EQ(opera->texts, std::vector<std::string>{"Paris Opera"});
  EXPECT_EQ(search(*QXSearchQuery::queryWithString("louvre"))->hits().size(), 1u);
  // Louvre was not among the earlier hits, so exactly one more record is made.
  EXPECT_EQ(made, 4);

  // Another record class: every record is made with it again.
  searcher_->setEntityDescription(counting);
  const auto again = search(*QXSearchQuery::queryWithString("opera"));
  ASSERT_EQ(resultUids(again), std::vector<std::string>{"2"});
  // The counter reaches 5 only if both the cached result for "opera" and the kept record were
  // dropped. Setting the same factory again is enough for that.
  EXPECT_EQ(made, 5);
  EXPECT_NE(again->hits()[0]->userData(), first->hits()[0]->userData());
}

TEST_F(SyncIndexSearcherTest, ADamagedRecordAmongManyHitsFailsTheSearch) {
  // 150 sound records and one that ends early, after everything but its note;
  // it is the last of the hits.
  std::vector<std::shared_ptr<TestRecord>> docs;
  for (int i = 0; i < 150; ++i) {
    auto doc = record(std::to_string(i), {"Doc " + std::to_string(i)});
    doc->note = "sound";
    docs.push_back(doc);
  }
  // Letters sort after digits, so "Doc X" comes behind all the numbered names and is the last hit.
  docs.push_back(std::make_shared<NoteLessRecord>("damaged", std::vector<std::string>{"Doc X"}));
  writeIndex(dir_.file("docs.idx"), docs);
  SyncIndexSearcher searcher(dir_.file("docs.idx"), testRecordFactory());
  // Room for 200 hits takes in all 151 records, so the damaged one is sure to be decoded.
  QXSearchQuery all(200);
  all.setQueryString("doc");
  EXPECT_EQ(qxFailure([&] { searcher.search(all); }),
            "IntegerEncoderDecoder decode: End of stream reached while decoding a buffer");
  // Without it among the hits the search answers; the searcher stays usable.
  const auto some = searcher.search(*QXSearchQuery::queryWithString("doc 7"));
  ASSERT_TRUE(some);
  EXPECT_FALSE(some->hits().empty());
  for (const auto& hit : some->hits()) {
    const auto* whole = dynamic_cast<const TestRecord*>(hit->userData().get());
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(whole->note, "sound");
  }
}

TEST_F(SyncIndexSearcherTest, OldFormatsConvertTheirRecords) {
  // Publish format 1 writes version 4 (converted), 2 writes version 8 (not).
  for (const auto& [publishFormat, converted] : {std::pair(1, true), std::pair(2, false)}) {
    const std::string path = dir_.file("old" + std::to_string(publishFormat) + ".idx");
    writeIndex(path, cityRecords(), publishFormat);
    SyncIndexSearcher searcher(path, testRecordFactory());
    const auto result = searcher.search(*QXSearchQuery::queryWithString("louvre"));
    ASSERT_EQ(resultUids(result), std::vector<std::string>{"4"}) << publishFormat;
    const auto hit = std::dynamic_pointer_cast<TestRecord>(result->hits()[0]->userData());
    EXPECT_EQ(hit->conversions.size(), converted ? 1u : 0u) << publishFormat;
    // Entry 0 is Gare du Nord, not the Louvre record found above, so this checks that reading an
    // entry directly converts it as a search does.
    const auto entry = std::dynamic_pointer_cast<TestRecord>(searcher.getEntry(0));
    EXPECT_EQ(entry->conversions.size(), converted ? 1u : 0u) << publishFormat;
  }
}

TEST_F(SyncIndexSearcherTest, HighlightLevels) {
  searcher_->setHighlightPrefixSuffix("<b>", "</b>");
  QXSearchQuery q;
  q.setQueryString("parvis notre");
  const auto result = search(q);
  ASSERT_EQ(resultUids(result), std::vector<std::string>{"5"});
  // Refers into the result, which must stay alive for as long as the hit is used.
  const QXHit& hit = *result->hits()[0];

  const struct {
    std::string text;
    std::string highlighted;
    uint64_t level;
    uint64_t count;
  } cases[] = {
      {"Parvis Notre Dame", "<b>Parvis</b> <b>Notre</b> Dame", QXHighlightResult_FullMatch, 2},
      {"Le parvis", "Le <b>parvis</b>", QXHighlightResult_PartialMatch, 1},
      {"Louvre", "Louvre", QXHighlightResult_NoMatch, 0},
  };
  for (const auto& c : cases) {
    // The text need not come from the hit: the hit supplies the query words to mark. The level
    // depends on how many of the two words occur, and the letter case of the text is kept.
    const auto h = searcher_->highlightHit(c.text, hit);
    EXPECT_EQ(h->highlightedText(), c.highlighted) << c.text;
    EXPECT_EQ(h->textMatchedLevel(), c.level) << c.text;
    EXPECT_EQ(h->queryWordsMatched(), c.count) << c.text;
  }

  std::string longText;
  for (int i = 0; i < 40; ++i) longText += "word ";
  longText += "Parvis and more words after it";
  // The 40 filler words push the match far from the start, so a snippet of 4 words can contain it
  // only if it is cut around the match.
  const auto snippet = searcher_->computeHighlightedSnippetHitNbWordsInSnippet(longText, hit, 4);
  EXPECT_NE(snippet->highlightedText().find("<b>Parvis</b>"), std::string::npos);
  EXPECT_LT(snippet->highlightedText().size(), longText.size());
  EXPECT_EQ(snippet->textMatchedLevel(), QXHighlightResult_PartialMatch);
}

TEST_F(SyncIndexSearcherTest, StoppedSearchAnswersNothingAndCachesNothing) {
  // The record class stops the search while it decodes the first hit.
  bool stopNow = true;
  // The factory is passed to the constructor before the searcher exists, so it reaches the
  // searcher through this pointer, which must be set before the first record is decoded.
  SyncIndexSearcher* self = nullptr;
  SyncIndexSearcher searcher(path_, [&] {
    if (stopNow) self->stop();
    return std::make_shared<TestRecord>();
  });
  self = &searcher;
  searcher.setMinWordSizeForApproxNbCharsDist2(4, 8);
  const auto q = QXSearchQuery::queryWithString("par");
  // A stopped search gives null, not an empty result, so callers must check before reading hits.
  EXPECT_EQ(searcher.search(*q), nullptr);
  stopNow = false;
  // The same query now answers without any reset: the stop ended only the search it interrupted,
  // and the null was not cached.
  const auto result = searcher.search(*q);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->hits().size(), 3u);
}

TEST_F(SyncIndexSearcherTest, FilesThatAreNoIndexAndDamagedRecords) {
  EXPECT_EQ(qxFailure([&] { SyncIndexSearcher(dir_.file("missing.idx"), testRecordFactory()); }),
            "IndexSearcher error: Error when reading file(" + dir_.file("missing.idx") +
                ") : No such file or directory");
  ASSERT_TRUE(base::files::writeFileAtomically(dir_.file("text.idx"), "not an index"));
  EXPECT_EQ(qxFailure([&] { SyncIndexSearcher(dir_.file("text.idx"), testRecordFactory()); }),
            "IndexSearcher error: Buffer does not contains an index");
  ASSERT_TRUE(base::files::writeFileAtomically(dir_.file("empty.idx"), ""));
  // Only asks that an empty file is refused; the message is left open.
  EXPECT_NE(qxFailure([&] { SyncIndexSearcher(dir_.file("empty.idx"), testRecordFactory()); }),
            "<no exception>");

  // Records of one class read with another: the reader runs out of bytes.
  QXIndexWriter writer(false);
  writer.addEntry(QXIndexableString::stringWithString("lonely"));
  ASSERT_TRUE(
      writer.compileToFileClassVersionAllowBackupBinVersion(dir_.file("strings.idx"), 0, true, 4));
  // Opening succeeds although the record class does not fit, because records are decoded only when
  // a hit or an entry needs them.
  SyncIndexSearcher searcher(dir_.file("strings.idx"), testRecordFactory());
  EXPECT_EQ(qxFailure([&] { searcher.search(*QXSearchQuery::queryWithString("lonely")); }),
            "IntegerEncoderDecoder decode: End of stream reached while decoding a buffer");
  EXPECT_NE(qxFailure([&] { searcher.getEntry(0); }), "<no exception>");
  // The searcher stays usable.
  EXPECT_EQ(searcher.search(*QXSearchQuery::queryWithString("nothing"))->hits().size(), 0u);
  // The same file read with the class that wrote it gives the entry back, so the failures above
  // come from the mismatch and not from the file.
  SyncIndexSearcher strings(dir_.file("strings.idx"), QXIndexableString::factory());
  EXPECT_EQ(strings.getEntry(0)->description(), "lonely");
}

}  // namespace
