// The index object: a named index in the documents directory, editing and
// publishing, asynchronous search through a published file, settings that
// survive a publish, and publishes that fail or overlap with edits and
// queries.

#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/base/Files.h"
#include "platform/base/Log.h"
#include "platform/base/Paths.h"
#include "platform/base/RunLoop.h"
#include "platform/base/SerialQueue.h"
#include "searchindex/datastructure/index/IndexHeader.h"
#include "searchindex/objects/ObjectsTestSupport.h"
#include "searchindex/objects/QXHighlightResult.h"
#include "searchindex/objects/QXHit.h"
#include "searchindex/objects/QXIndex.h"
#include "searchindex/objects/QXIndexDelegate.h"
#include "searchindex/objects/QXSearchQuery.h"
#include "searchindex/objects/QXSearchResult.h"
#include "searchindex/utils/BinaryReader.h"
#include "support/TempDir.h"

namespace {

using qxtest::Gate;
using qxtest::qxFailure;
using qxtest::record;
using qxtest::TestRecord;
using qxtest::testRecordFactory;

// One report of a publish, as the delegate received it. onMain is sampled inside the callback, so
// it tells which thread the report came on.
struct Published {
  std::string name;
  bool status = false;
  bool onMain = true;
};

// Records the callbacks of an index so that the tests can wait for them and compare them. Only
// published is under the mutex; searched and lastIndex are read by the tests on the main thread,
// straight after a call or after pumping its run loop.
class IndexDelegate : public QXIndexDelegate {
 public:
  std::mutex mutex;  // guards published: background publishes report on their thread
  std::vector<Published> published;
  std::vector<std::string> searched;  // query text and hit count
  QXIndex* lastIndex = nullptr;

  void didSearchResultQuery(QXIndex* index, const std::shared_ptr<QXSearchResult>& result,
                            const std::shared_ptr<QXSearchQuery>& query) override {
    lastIndex = index;
    // A null result is written as "none" and an empty one as "0", so "x:none" (no searcher yet)
    // cannot be mistaken for "x:0" (searched, nothing found).
    searched.push_back(query->strQuery().value_or("") + ":" +
                       (result ? std::to_string(result->hits().size()) : "none"));
  }
  void didBatchSearchResultsQueries(
      QXIndex* index, const std::vector<std::shared_ptr<QXSearchResult>>& results,
      const std::vector<std::shared_ptr<QXSearchQuery>>& queries) override {
    lastIndex = index;
    // Queries and results are counted apart because they can differ: one query to an index without
    // a file gives "batch of 1, 0 results".
    searched.push_back("batch of " + std::to_string(queries.size()) + ", " +
                       std::to_string(results.size()) + " results");
  }
  void didPublishedChangesIndexNameStatus(QXIndex*, const std::string& indexName,
                                          bool status) override {
    std::lock_guard lock(mutex);
    published.push_back({indexName, status, base::RunLoop::isMainThread()});
  }
  // Takes the lock because the wait conditions poll it from the main thread while a publish may be
  // reporting. Once the expected count is reached the tests read published directly, with no other
  // publish running.
  std::size_t publishedCount() {
    std::lock_guard lock(mutex);
    return published.size();
  }
};

// Runs the main loop until the condition holds, with 30.0 as the limit. Callers wrap it in
// ASSERT_TRUE, so an answer that never comes ends the test instead of hanging it.
bool pumpMainUntil(const std::function<bool()>& condition) {
  return base::RunLoop::main().runUntil(condition, 30.0);
}

std::vector<std::string> uids(const std::shared_ptr<QXSearchResult>& result) {
  std::vector<std::string> out;
  if (!result) return {"<none>"};
  for (const auto& hit : result->hits()) out.push_back(hit->userData()->getUID().value_or(""));
  std::sort(out.begin(), out.end());
  return out;
}

// The map already iterates in ascending key order, so the expected lists are written sorted by
// unique id and need no sort here.
std::vector<std::string> keys(const std::map<std::string, std::shared_ptr<QXIndexable>>& m) {
  std::vector<std::string> out;
  for (const auto& [k, v] : m) out.push_back(k);
  return out;
}

// Parses just the header of the file at path. An unreadable file gives 0, a version none of the
// cases below expects, so it shows up as a mismatch.
uint32_t formatVersionOf(const std::string& path) {
  const auto text = base::files::readFile(path);
  if (!text) return 0;
  const std::vector<uint8_t> bytes(text->begin(), text->end());
  quarrix::BinaryReader reader(bytes);
  return quarrix::IndexHeader::read(reader).formatVersion;
}

// Points the documents directory into a temporary one for the length of each test, because an
// index created by name puts its file there. The paths are process-wide, so TearDown has to put
// the saved ones back or later tests would run against a directory that is gone.
class IndexTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = base::paths();
    base::Paths paths = saved_;
    paths.documents = dir_.file("Documents");
    base::setPaths(paths);
  }
  void TearDown() override { base::setPaths(saved_); }

  // Each call makes a separate index object over the same name and delegate. Tests call it a
  // second time to check what really reached the file.
  std::shared_ptr<QXIndex> hubIndex() {
    return QXIndex::createWithName("hub", delegate_, testRecordFactory());
  }

  orvtest::TempDir dir_;
  base::Paths saved_;
  // Held by the fixture as well as handed to each index, so its records can still be read after a
  // test has released the index.
  std::shared_ptr<IndexDelegate> delegate_ = std::make_shared<IndexDelegate>();
};

TEST_F(IndexTest, WithoutAFileEverythingAnswersEmptyAtOnce) {
  const auto index = hubIndex();
  // Settings are kept for the first searcher; a wrong one is refused now.
  index->setRankingOrder(std::vector<uint64_t>{4, 0});
  // The refusal comes as an exception from the setter itself, although there is no searcher yet
  // that could check the value.
  EXPECT_EQ(qxFailure([&] { index->setRankingOrder(std::vector<uint64_t>{7}); }),
            "IndexSearcher error: Invalid value for sortCriteria selector, you should use "
            "constants of RankingCriteria file");
  EXPECT_EQ(index->fileName(), dir_.file("Documents/hub.idx"));
  EXPECT_FALSE(QXIndex::indexExists("hub"));
  EXPECT_EQ(index->nbPublishedEntries(), 0u);
  EXPECT_EQ(index->getEntryByUID("1"), nullptr);
  EXPECT_TRUE(index->getAllPublishedEntriesByUID().empty());
  // Without a file the answer is null rather than an empty result; callers have to handle both.
  EXPECT_EQ(index->search(*QXSearchQuery::queryWithString("x")), nullptr);
  EXPECT_EQ(index->description(), "Name:hub, nbEntries:0");

  // Answered before the call returns, on this thread.
  index->asyncSearch(QXSearchQuery::queryWithString("x"));
  EXPECT_EQ(delegate_->searched, std::vector<std::string>{"x:none"});
  EXPECT_EQ(delegate_->lastIndex, index.get());
  index->asyncBatchSearch({QXSearchQuery::queryWithString("x")});
  EXPECT_EQ(delegate_->searched.back(), "batch of 1, 0 results");
  bool called = false;
  // called starts false and turns true only if the callback ran and was given a null result, so
  // one check covers both.
  index->asyncSearchCallback(QXSearchQuery::queryWithString("y"),
                             [&](const auto& result, const auto&) { called = !result; });
  EXPECT_TRUE(called);

  // Nothing to publish: true, and no file.
  EXPECT_TRUE(index->publishChanges());
  // Repeated to show that an empty publish leaves nothing behind that would make the next one
  // write a file.
  EXPECT_TRUE(index->publishChanges());
  index->publishChangesInBackground();
  EXPECT_FALSE(base::files::exists(index->fileName()));
}

// Walks one index through its whole life: edit, publish, search, edit again, reopen, empty,
// delete. Each stage builds on the file left by the previous one, so the steps cannot be
// reordered.
TEST_F(IndexTest, EditPublishAndSearchAsynchronously) {
  const auto index = hubIndex();
  index->setEntry(record("1", {"Tour Eiffel"}));
  index->setEntry(record("2", {"Louvre"}));
  auto replacement = record("1", {"Tour Montparnasse"});
  index->setEntry(replacement);  // same unique id: replaces
  EXPECT_TRUE(index->hasChanges());
  ASSERT_TRUE(index->publishChanges());
  EXPECT_FALSE(index->hasChanges());
  EXPECT_TRUE(QXIndex::indexExists("hub"));
  EXPECT_EQ(index->nbPublishedEntries(), 2u);
  EXPECT_EQ(keys(index->getAllPublishedEntriesByUID()), (std::vector<std::string>{"1", "2"}));
  // rfind with position 0 tests for a prefix. The user data size that follows is left open because
  // it depends on how the records serialise.
  EXPECT_EQ(index->description().rfind("Name:hub, nbEntries:2, userDataSize:", 0), 0u);

  index->asyncSearch(QXSearchQuery::queryWithString("montparnasse"));
  // With a published file the answer arrives through the main run loop, so it has to be pumped,
  // unlike the immediate answer of an index without a file.
  ASSERT_TRUE(pumpMainUntil([&] { return !delegate_->searched.empty(); }));
  EXPECT_EQ(delegate_->searched, std::vector<std::string>{"montparnasse:1"});
  EXPECT_EQ(delegate_->lastIndex, index.get());
  EXPECT_EQ(uids(index->search(*QXSearchQuery::queryWithString("eiffel"))),
            std::vector<std::string>{});

  // Unpublished edits are not seen by readers of the published content.
  index->setEntry(record("3", {"Gare du Nord"}));
  index->removeEntryByUID("2");
  // Removing an unknown id is no error and changes nothing; the publish below still succeeds.
  index->removeEntryByUID("404");
  EXPECT_EQ(keys(index->getAllPublishedEntriesByUID()), (std::vector<std::string>{"1", "2"}));
  // Lookup by id reads the published file too: 2 is still there although its removal is pending,
  // and 3 is not there yet.
  EXPECT_NE(index->getEntryByUID("2"), nullptr);
  EXPECT_EQ(index->getEntryByUID("3"), nullptr);
  ASSERT_TRUE(index->publishChanges());
  // Published {1, 2}, plus 3, minus 2.
  EXPECT_EQ(keys(index->getAllPublishedEntriesByUID()), (std::vector<std::string>{"1", "3"}));

  // A second index object over the same name reads the published file.
  const auto reopened = hubIndex();
  EXPECT_EQ(reopened->nbPublishedEntries(), 2u);
  EXPECT_EQ(uids(reopened->search(*QXSearchQuery::queryWithString("gare"))),
            std::vector<std::string>{"3"});

  index->removeAllEntries();
  ASSERT_TRUE(index->publishChanges());
  EXPECT_EQ(index->nbPublishedEntries(), 0u);
  // Works by name on the file, while two index objects over that name are still alive.
  QXIndex::deleteIndex("hub");
  EXPECT_FALSE(QXIndex::indexExists("hub"));
}

// After a revert the next edit has to start from the published records, not from an empty set.
// Here 2 is dropped, 3 is added, and record 1 must come through untouched; an empty start would
// publish {3} alone and lose it.
TEST_F(IndexTest, RevertStartsAgainFromThePublishedRecords) {
  const auto index = hubIndex();
  index->setEntry(record("1", {"Tour Eiffel"}));
  ASSERT_TRUE(index->publishChanges());
  index->setEntry(record("2", {"Louvre"}));
  index->revertChanges();
  EXPECT_FALSE(index->hasChanges());
  index->setEntry(record("3", {"Gare du Nord"}));
  ASSERT_TRUE(index->publishChanges());
  EXPECT_EQ(keys(index->getAllPublishedEntriesByUID()), (std::vector<std::string>{"1", "3"}));

  EXPECT_EQ(qxFailure([&] { index->setEntry(nullptr); }),
            "InvalidUserData: userData must not be nil");
  auto anonymous = record("", {"x"});
  // Makes the id missing. The record was built with an empty string as id, which is a different
  // state from having none.
  anonymous->uid.reset();
  EXPECT_EQ(qxFailure([&] { index->setEntry(anonymous); }),
            "InvalidUserData: userData must have a UID");
}

// The publish format set on the index decides the version in the file header: 4 gives 11, 3 gives
// 9, 0 gives 2, and 7, beyond the highest format listed, gives 11 like 4. Each format must also
// stay searchable.
TEST_F(IndexTest, PublishFormatsAndClassVersion) {
  const struct {
    int format;
    uint32_t version;
  } cases[] = {{7, 11}, {4, 11}, {3, 9}, {0, 2}};
  for (const auto& c : cases) {
    const auto index = QXIndex::createWithFilename(
        dir_.file("f" + std::to_string(c.format) + ".idx"), delegate_, [] {
          // Only this factory sets class version 5 in this test, so the 5 expected below has to
          // come from a record it made.
          auto r = std::make_shared<TestRecord>();
          r->version = 5;
          return r;
        });
    index->setPublishFormat(c.format);
    index->setEntry(record("1", {"Tour Eiffel"}));
    index->setEntry(record("2", {"Louvre"}));
    ASSERT_TRUE(index->publishChanges()) << c.format;
    EXPECT_EQ(formatVersionOf(index->fileName()), c.version) << c.format;
    EXPECT_EQ(index->getObjectsClassVersion(), 5u) << c.format;
    EXPECT_EQ(uids(index->search(*QXSearchQuery::queryWithString("louvre"))),
              std::vector<std::string>{"2"})
        << c.format;
    // An index created from a path describes itself with "Filename:" and the full path, one
    // created by name with "Name:".
    EXPECT_EQ(index->description().rfind("Filename:" + index->fileName() + ", nbEntries:2", 0), 0u);
  }
}

// The order matters: the file is first marked by the publish without backup, so the second,
// ordinary publish has a mark to take away. The other way round, a mark that stuck would go
// unnoticed.
TEST_F(IndexTest, BackupMarkFollowsThePublishForm) {
  const auto index = hubIndex();
  index->setEntry(record("1", {"Tour Eiffel"}));
  ASSERT_TRUE(index->publishChangesNoBackup());
  EXPECT_TRUE(base::files::isExcludedFromBackup(index->fileName(), "com.apple.MobileBackup"));
  index->setEntry(record("2", {"Louvre"}));
  ASSERT_TRUE(index->publishChanges());
  EXPECT_FALSE(base::files::isExcludedFromBackup(index->fileName(), "com.apple.MobileBackup"));
}

// Everything is set while no searcher exists, and each publish then opens a new one. The settings
// must therefore be kept by the index and applied to every searcher it opens, or they would be
// lost with the first publish.
TEST_F(IndexTest, SettingsReachEveryLaterSearcher) {
  const auto index = hubIndex();
  index->setHighlightPrefixSuffix("[", "]");
  index->setRankingOrder(std::vector<uint64_t>{4});
  // Words shorter than 4 letters get no typo tolerance. So the three letters of "pac" find nothing
  // though Parc is one letter away, while "parvs", with five letters, may miss one and reaches
  // Parvis.
  index->setMinWordSizeForApproxNbCharsDist2(4, 8);
  index->setDebug(false);
  index->increaseCompression(true);
  index->setHitsCacheSize(50);
  for (const auto& [uid, name] :
       {std::pair("1", "Parc des Princes"), std::pair("2", "Marc Chagall"),
        std::pair("3", "Parvis Notre Dame")}) {
    index->setEntry(record(uid, {name}));
  }
  ASSERT_TRUE(index->publishChanges());

  QXSearchQuery q;
  // Whole words only. Read as a prefix, "parc" is one letter off the "parv" of Parvis, and the
  // third record could join the two expected hits.
  q.setQueryStringType("parc", QXSearchQueryString_NoPrefix);
  const auto result = index->search(q);
  ASSERT_TRUE(result);
  ASSERT_EQ(result->hits().size(), 2u);
  // Ranked by indexing score alone: Marc (sorts first) before the exact Parc.
  EXPECT_EQ(result->hits()[0]->userData()->getUID(), "2");
  // Hit 1 is Parc des Princes, as Marc Chagall holds place 0. The brackets come from the prefix
  // and suffix set before the publish.
  const auto h = index->highlightWithHit("Parc des Princes", *result->hits()[1]);
  ASSERT_TRUE(h);
  EXPECT_EQ(h->highlightedText(), "[Parc] des Princes");
  const auto snippet = index->computeHighlightedSnippetWithHitNbWordsInSnippet(
      "Parc des Princes", *result->hits()[1], 2);
  ASSERT_TRUE(snippet);
  // Only the marked word is checked, not which two words the snippet chose.
  EXPECT_NE(snippet->highlightedText().find("[Parc]"), std::string::npos);

  // Typos from four letters only: "pac" finds nothing, "parvs" finds Parvis.
  EXPECT_EQ(uids(index->search(*QXSearchQuery::queryWithString("pac"))),
            std::vector<std::string>{});
  EXPECT_EQ(uids(index->search(*QXSearchQuery::queryWithString("parvs"))),
            std::vector<std::string>{"3"});

  // A refused order is not kept for later searchers.
  EXPECT_NE(qxFailure([&] { index->setRankingOrder(std::vector<uint64_t>{9}); }), "<no exception>");
  // A further record forces another publish, and with it a searcher built from the kept settings.
  // Marc Chagall still coming first shows that order 4 is in use and the refused 9 is not.
  index->setEntry(record("4", {"Parc Monceau"}));
  ASSERT_TRUE(index->publishChanges());
  EXPECT_EQ(index->search(q)->hits()[0]->userData()->getUID(), "2");
}

// The done-when case: an unwritable directory keeps the edits and the old
// answers; a later publish into a writable place writes them.
TEST_F(IndexTest, AFailedPublishKeepsTheEditsAndTheOldAnswers) {
  // Swallows the log lines that the failing publishes may write, until the end of the test.
  base::LogCapture quiet([](base::LogLevel, const std::string&, const std::string&) {});
  const std::string directory = dir_.file("maps");
  ASSERT_TRUE(base::files::createDirectories(directory));
  const auto index =
      QXIndex::createWithFilename(directory + "/user.idx", delegate_, testRecordFactory());
  index->setEntry(record("1", {"Tour Eiffel"}));
  ASSERT_TRUE(index->publishChanges());

  index->setEntry(record("2", {"Louvre"}));
  // The directory becomes a plain file: nothing can be written below it.
  ASSERT_TRUE(base::files::rename(directory, dir_.file("maps-moved")));
  ASSERT_TRUE(base::files::writeFileAtomically(directory, "not a directory"));
  EXPECT_FALSE(index->publishChanges());
  EXPECT_TRUE(index->hasChanges());
  // The path no longer leads to the index file, so this answer has to come from the searcher that
  // was already open.
  EXPECT_EQ(uids(index->search(*QXSearchQuery::queryWithString("eiffel"))),
            std::vector<std::string>{"1"});
  EXPECT_EQ(index->nbPublishedEntries(), 1u);

  // The same through the file layer's failing write, in the background.
  ASSERT_TRUE(base::files::removeAll(directory));
  ASSERT_TRUE(base::files::rename(dir_.file("maps-moved"), directory));
  base::files::failNextWritesForTesting(1);
  index->publishChangesInBackground();
  // Two synchronous publishes have already run, yet the count waited for is 1: only background
  // publishes report to the delegate.
  ASSERT_TRUE(pumpMainUntil([&] { return delegate_->publishedCount() == 1; }));
  EXPECT_FALSE(delegate_->published[0].status);
  EXPECT_TRUE(index->hasChanges());

  // Just one write was set to fail, so this one goes through. Record 2, edited before both
  // failures, must now be in the file.
  ASSERT_TRUE(index->publishChanges());
  EXPECT_FALSE(index->hasChanges());
  EXPECT_EQ(keys(index->getAllPublishedEntriesByUID()), (std::vector<std::string>{"1", "2"}));
}

// A record that throws while being serialised stops the publish before anything is replaced. The
// synchronous form lets the exception reach the caller; the background form has no caller to throw
// to and reports status false instead. Either way the edits stay pending and the old file keeps
// answering.
TEST_F(IndexTest, ACompileErrorChangesNothing) {
  const auto index = hubIndex();
  index->setEntry(record("1", {"Tour Eiffel"}));
  ASSERT_TRUE(index->publishChanges());
  auto broken = record("2", {"Louvre"});
  broken->serializeFailure = "cannot write";
  index->setEntry(broken);
  EXPECT_EQ(qxFailure([&] { index->publishChanges(); }), "TestRecord: cannot write");
  EXPECT_TRUE(index->hasChanges());
  EXPECT_EQ(index->nbPublishedEntries(), 1u);

  base::LogCapture quiet([](base::LogLevel, const std::string&, const std::string&) {});
  // The broken record is still among the pending edits, so this publish fails for the same reason
  // without a new edit.
  index->publishChangesInBackgroundNoBackup();
  ASSERT_TRUE(pumpMainUntil([&] { return delegate_->publishedCount() == 1; }));
  EXPECT_EQ(delegate_->published[0].name, "hub");
  EXPECT_FALSE(delegate_->published[0].status);
  EXPECT_FALSE(delegate_->published[0].onMain);
  EXPECT_TRUE(index->hasChanges());
}

TEST_F(IndexTest, BackgroundPublishReportsOnItsThreadAndSwapsTheSearcher) {
  const auto index =
      QXIndex::createWithFilename(dir_.file("bg.idx"), delegate_, testRecordFactory());
  index->setEntry(record("1", {"Tour Eiffel"}));
  index->publishChangesInBackground();
  ASSERT_TRUE(pumpMainUntil([&] { return delegate_->publishedCount() == 1; }));
  // An index created from a path reports that whole path as its name, while one created by name
  // reports just "hub".
  EXPECT_EQ(delegate_->published[0].name, dir_.file("bg.idx"));
  EXPECT_TRUE(delegate_->published[0].status);
  EXPECT_FALSE(delegate_->published[0].onMain);
  // Read right after the report: by then the new searcher must already be in place.
  EXPECT_EQ(index->nbPublishedEntries(), 1u);
}

// Dropping the index must not cancel a publish that is already queued. The edits exist only in
// memory, so a cancelled publish would lose them without a word.
TEST_F(IndexTest, ReleasingTheIndexFinishesItsBackgroundPublishes) {
  auto index = hubIndex();
  index->setEntry(record("1", {"Tour Eiffel"}));
  index->publishChangesInBackground();
  index.reset();
  // Waits for the queued work to finish. No run loop is pumped here, because the report comes on
  // the publish's own thread.
  base::drainGlobalQueues();
  ASSERT_EQ(delegate_->publishedCount(), 1u);
  EXPECT_TRUE(delegate_->published[0].status);
  const auto reopened = hubIndex();
  EXPECT_EQ(keys(reopened->getAllPublishedEntriesByUID()), std::vector<std::string>{"1"});
}

// A query waiting on the searcher that a publish replaces is answered by the
// new searcher, over the new file.
TEST_F(IndexTest, AQueryWaitingDuringAPublishIsAnsweredByTheNewSearcher) {
  auto gate = std::make_shared<Gate>();
  // The factory runs when a stored record is decoded, so an armed gate in it stops a search worker
  // in the middle of an answer.
  const auto index = QXIndex::createWithName("hub", delegate_, [gate] {
    gate->pass();
    return std::make_shared<TestRecord>();
  });
  index->setEntry(record("1", {"Tour Eiffel"}));
  ASSERT_TRUE(index->publishChanges());
  // Set before the gate is armed. Starting to edit can decode published records through this same
  // factory, and an armed gate would then hold the test's own thread.
  index->setEntry(record("2", {"Louvre"}));

  gate->arm();
  index->asyncSearch(QXSearchQuery::queryWithString("eiffel"));  // held in the old worker
  // Makes sure the old worker is really stuck before the next query is queued; otherwise it might
  // answer both queries and nothing would be left waiting.
  ASSERT_TRUE(gate->waitArrived());
  index->asyncSearch(QXSearchQuery::queryWithString("louvre"));  // waits
  index->publishChangesInBackground();
  // The new searcher answers while the old worker is still held.
  ASSERT_TRUE(pumpMainUntil([&] { return !delegate_->searched.empty(); }));
  // The count proves which file was searched: the old one holds only Tour Eiffel and would have
  // given "louvre:0".
  EXPECT_EQ(delegate_->searched, std::vector<std::string>{"louvre:1"});
  gate->open();
  ASSERT_TRUE(pumpMainUntil([&] { return delegate_->publishedCount() == 1; }));
  EXPECT_TRUE(delegate_->published[0].status);
  // Gives a late answer to the held "eiffel" query the chance to arrive. The list must not grow,
  // since the newer query has taken its place.
  base::RunLoop::main().pump();
  EXPECT_EQ(delegate_->searched, std::vector<std::string>{"louvre:1"});
}

// Edits made while a publish compiles are not in its file: they stay for the
// next publish instead of being dropped with the entry set.
TEST_F(IndexTest, EditsDuringAPublishStayForTheNextOne) {
  const auto index = hubIndex();
  auto gate = std::make_shared<Gate>();
  auto slow = record("1", {"Tour Eiffel"});
  // Stops the publish inside the serialisation of record 1, which gives the test a fixed moment at
  // which compiling is under way.
  slow->onSerialize = [gate] { gate->pass(); };
  index->setEntry(slow);
  gate->arm();
  index->publishChangesInBackground();
  ASSERT_TRUE(gate->waitArrived());  // the publish is compiling
  // This edit must not wait for the running publish: the gate is opened only on the next line, so
  // a lock held throughout compiling would deadlock here.
  index->setEntry(record("2", {"Louvre"}));
  gate->open();
  ASSERT_TRUE(pumpMainUntil([&] { return delegate_->publishedCount() == 1; }));
  EXPECT_TRUE(delegate_->published[0].status);
  EXPECT_EQ(keys(index->getAllPublishedEntriesByUID()), std::vector<std::string>{"1"});
  // The finished publish may clear only the edits it wrote. Record 2 came later, so the index must
  // still count as changed.
  EXPECT_TRUE(index->hasChanges());
  ASSERT_TRUE(index->publishChanges());
  EXPECT_EQ(keys(index->getAllPublishedEntriesByUID()), (std::vector<std::string>{"1", "2"}));
}

// The first edit on a published index loads all its records. One that cannot be decoded is logged
// and skipped instead of blocking the edit, and the next publish then writes a file without it.
TEST_F(IndexTest, ADamagedRecordIsLeftOutWhenEditingStarts) {
  const auto index = hubIndex();
  index->setEntry(record("1", {"Tour Eiffel"}));
  index->setEntry(record("2", {"Louvre"}));
  ASSERT_TRUE(index->publishChanges());

  // A reader that cannot decode record 2 (as if its bytes were damaged).
  const auto picky = QXIndex::createWithName("hub", delegate_, [] {
    auto r = std::make_shared<TestRecord>();
    // Throws once the unique id has been read, so record 2 alone fails and record 1 loads as
    // usual.
    r->onDeserialized = [](const TestRecord& self) {
      if (self.uid == "2") throw QXException("TestRecord", "damaged");
    };
    return r;
  });
  // Declared before the capture, whose callback writes into it, so that it is destroyed after it.
  std::vector<std::string> logged;
  base::LogCapture capture(
      [&](base::LogLevel, const std::string&, const std::string& line) { logged.push_back(line); });
  picky->setEntry(record("3", {"Gare du Nord"}));
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_NE(logged[0].find("cannot be read, it is left out: TestRecord: damaged"),
            std::string::npos)
      << logged[0];
  ASSERT_TRUE(picky->publishChanges());
  // Record 1 was loaded and 3 was added; record 2 is gone from the file for good.
  EXPECT_EQ(picky->nbPublishedEntries(), 2u);
}

// The file is examined on creation, not at the first search. A missing file is accepted as an
// empty index, but one that exists and is no index makes creation throw.
TEST_F(IndexTest, OpeningAFileThatIsNoIndexFails) {
  ASSERT_TRUE(base::files::writeFileAtomically(dir_.file("bad.idx"), "garbage"));
  EXPECT_EQ(qxFailure([&] {
              QXIndex::createWithFilename(dir_.file("bad.idx"), delegate_, testRecordFactory());
            }),
            "IndexSearcher error: Buffer does not contains an index");
}

}  // namespace
