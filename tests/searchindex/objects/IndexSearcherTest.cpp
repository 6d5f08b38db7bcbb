// The background searcher: answers on the main thread, only the latest
// request, batches, callbacks against the delegate, stopping, failures.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/base/Files.h"
#include "platform/base/Log.h"
#include "platform/base/RunLoop.h"
#include "searchindex/objects/ObjectsTestSupport.h"
#include "searchindex/objects/QXHit.h"
#include "searchindex/objects/QXIndexDelegate.h"
#include "searchindex/objects/QXIndexSearcher.h"
#include "searchindex/objects/QXIndexableString.h"
#include "searchindex/objects/QXSearchQuery.h"
#include "searchindex/objects/QXSearchResult.h"
#include "searchindex/objects/SyncIndexSearcher.h"
#include "support/TempDir.h"

namespace {

using qxtest::cityRecords;
using qxtest::Gate;
using qxtest::qxFailure;
using qxtest::TestRecord;
using qxtest::writeIndex;

// One answer as it arrived: who took it, for which query, how many hits.
struct Answer {
  std::string receiver;
  std::string query;
  int hits = -1;  // -1: no result
  // Taken at the moment of delivery, so answer() has to be called inside the delegate method or
  // callback, not afterwards.
  bool onMain = false;
  // Compares onMain as well, which operator<< leaves out: two answers that print alike can still
  // differ by thread.
  bool operator==(const Answer&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Answer& a) {
  return os << a.receiver << ":" << a.query << ":" << a.hits;
}

Answer answer(const std::string& receiver, const std::shared_ptr<QXSearchResult>& result,
              const std::shared_ptr<QXSearchQuery>& query) {
  return Answer{receiver, query ? query->strQuery().value_or("") : "<null>",
                result ? static_cast<int>(result->hits().size()) : -1,
                base::RunLoop::isMainThread()};
}

// Keeps what it is given in arrival order. The vectors have no lock because deliveries and the
// test bodies both run on the main thread.
class RecordingDelegate : public QXIndexDelegate {
 public:
  std::vector<Answer> answers;
  std::vector<std::vector<Answer>> batches;

  void didSearchResultQuery(QXIndex*, const std::shared_ptr<QXSearchResult>& result,
                            const std::shared_ptr<QXSearchQuery>& query) override {
    answers.push_back(answer("delegate", result, query));
  }
  void didBatchSearchResultsQueries(
      QXIndex*, const std::vector<std::shared_ptr<QXSearchResult>>& results,
      const std::vector<std::shared_ptr<QXSearchQuery>>& queries) override {
    std::vector<Answer> batch;
    for (std::size_t i = 0; i < queries.size(); ++i) {
      // A result missing at the end of the list is recorded as -1, so a short list shows up in the
      // comparison instead of being read past its end.
      batch.push_back(answer("delegate", i < results.size() ? results[i] : nullptr, queries[i]));
    }
    batches.push_back(batch);
  }
};

std::shared_ptr<QXSearchQuery> query(const std::string& text) {
  return QXSearchQuery::queryWithString(text);
}

// Deliveries need the main run loop to turn, and the test occupies that thread, so waiting has to
// be done by running the loop. Returns false if the condition did not come true in time.
bool pumpUntil(const std::function<bool()>& condition) {
  return base::RunLoop::main().runUntil(condition, 30.0);
}

class IndexSearcherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = dir_.file("city.idx");
    // Has to exist before the searcher is built, because the constructor opens it and throws when
    // it holds no index.
    writeIndex(path_, cityRecords());
    delegate_ = std::make_shared<RecordingDelegate>();
    // Records pass the gate as they are decoded: an armed gate holds the
    // worker inside a search.
    searcher_ = std::make_unique<QXIndexSearcher>(
        path_, delegate_,
        [gate = gate_] {
          // Called while the worker decodes a record. The factory holds its own share of the gate,
          // so the gate lives as long as the searcher can call it.
          gate->pass();
          return std::make_shared<TestRecord>();
        },
        std::weak_ptr<QXIndex>());
  }

  // A test that stopped early must not leave the worker held: the searcher's
  // destructor waits for it.
  void TearDown() override {
    gate_->open();
    searcher_.reset();
  }

  // Holds the worker inside the search of a query that finds "louvre".
  void holdWorkerInASearch() {
    // Armed before the submission; otherwise the worker might decode the record before the gate
    // closes.
    gate_->arm();
    searcher_->asyncSearch(query("louvre"));
    // From here on the worker is known to be busy, so later submissions wait until the test opens
    // the gate, whatever the thread timing.
    ASSERT_TRUE(gate_->waitArrived());
  }

  orvtest::TempDir dir_;
  std::string path_;
  std::shared_ptr<Gate> gate_ = std::make_shared<Gate>();
  std::shared_ptr<RecordingDelegate> delegate_;
  std::unique_ptr<QXIndexSearcher> searcher_;
};

TEST_F(IndexSearcherTest, AnswersArriveOnTheMainThread) {
  searcher_->asyncSearch(query("louvre"));
  ASSERT_TRUE(pumpUntil([&] { return !delegate_->answers.empty(); }));
  EXPECT_EQ(delegate_->answers[0], (Answer{"delegate", "louvre", 1, true}));

  std::vector<Answer> viaCallback;
  searcher_->asyncSearchCallback(query("tour"), [&](const auto& result, const auto& q) {
    viaCallback.push_back(answer("callback", result, q));
  });
  ASSERT_TRUE(pumpUntil([&] { return !viaCallback.empty(); }));
  EXPECT_EQ(viaCallback[0], (Answer{"callback", "tour", 1, true}));

  // The callback was used once: the next search without one goes to the delegate.
  searcher_->asyncSearch(query("gare"));
  ASSERT_TRUE(pumpUntil([&] { return delegate_->answers.size() == 2; }));
  EXPECT_EQ(delegate_->answers[1].query, "gare");
  EXPECT_EQ(viaCallback.size(), 1u);
}

TEST_F(IndexSearcherTest, ThreeQuickSubmissionsDeliverOnlyTheThird) {
  holdWorkerInASearch();                  // the first is running
  searcher_->asyncSearch(query("tour"));  // the second waits...
  searcher_->asyncSearch(query("gare"));  // ...and is replaced by the third
  gate_->open();
  ASSERT_TRUE(pumpUntil([&] { return !delegate_->answers.empty(); }));
  // Answers come in order, so nothing of the first two can follow the third.
  EXPECT_EQ(delegate_->answers, (std::vector<Answer>{{"delegate", "gare", 1, true}}));
}

TEST_F(IndexSearcherTest, BatchesRunBeforeTheQueryAndGiveUpWhenOvertaken) {
  // A batch and a query waiting together: the batch is answered first.
  holdWorkerInASearch();
  searcher_->asyncBatchSearch({query("tour"), query("eiffel")});
  searcher_->asyncSearch(query("gare"));
  gate_->open();
  // Waiting for the query is enough: the batch comes first, so its answer must be there by then.
  ASSERT_TRUE(pumpUntil([&] { return !delegate_->answers.empty(); }));
  ASSERT_EQ(delegate_->batches.size(), 1u);
  EXPECT_EQ(delegate_->batches[0],
            (std::vector<Answer>{{"delegate", "tour", 1, true}, {"delegate", "eiffel", 1, true}}));
  EXPECT_EQ(delegate_->answers, (std::vector<Answer>{{"delegate", "gare", 1, true}}));

  // A batch running when a query arrives is given up: none of its results come.
  auto gate = std::make_shared<Gate>();
  QXIndexSearcher searcher(
      path_, delegate_,
      [gate] {
        gate->pass();
        return std::make_shared<TestRecord>();
      },
      std::weak_ptr<QXIndex>());
  gate->arm();
  searcher.asyncBatchSearch({query("louvre"), query("tour")});
  ASSERT_TRUE(gate->waitArrived());
  searcher.asyncSearch(query("opera"));
  gate->open();
  ASSERT_TRUE(pumpUntil([&] { return delegate_->answers.size() == 2; }));
  EXPECT_EQ(delegate_->answers[1].query, "opera");
  // Still the one from the first half. A late batch answer cannot follow, since deliveries keep
  // their order.
  EXPECT_EQ(delegate_->batches.size(), 1u);

  // An empty batch is answered with no results.
  std::vector<int> emptyBatches;
  searcher.asyncBatchSearchCallback({}, [&](const auto& results, const auto& queries) {
    emptyBatches.push_back(static_cast<int>(results.size() + queries.size()));
  });
  ASSERT_TRUE(pumpUntil([&] { return !emptyBatches.empty(); }));
  EXPECT_EQ(emptyBatches, std::vector<int>{0});
}

TEST_F(IndexSearcherTest, TheMostRecentSubmissionChoosesTheReceiver) {
  holdWorkerInASearch();
  std::vector<Answer> viaCallback;
  searcher_->asyncSearchCallback(query("tour"), [&](const auto& result, const auto& q) {
    viaCallback.push_back(answer("callback", result, q));
  });
  searcher_->asyncSearch(query("gare"));  // replaces "tour" and its callback
  gate_->open();
  ASSERT_TRUE(pumpUntil([&] { return !delegate_->answers.empty(); }));
  EXPECT_EQ(delegate_->answers, (std::vector<Answer>{{"delegate", "gare", 1, true}}));
  // The callback belongs to 'tour' and goes with it; it does not pass to the query that took its
  // place.
  EXPECT_TRUE(viaCallback.empty());
}

TEST_F(IndexSearcherTest, StopProcessingDropsWaitingWork) {
  holdWorkerInASearch();
  searcher_->asyncSearch(query("tour"));
  searcher_->asyncBatchSearch({query("gare")});
  searcher_->stopProcessing();
  gate_->open();
  searcher_.reset();  // joins the worker
  // Nothing is expected, so there is no condition to wait for. Once the worker is joined it can
  // post no more, and one pump delivers whatever it had posted.
  base::RunLoop::main().pump();
  // This covers 'louvre' too: 'tour' overtook it before the stop. Without a newer submission a
  // running search is still answered, as the next test shows.
  EXPECT_TRUE(delegate_->answers.empty());
  EXPECT_TRUE(delegate_->batches.empty());
}

TEST_F(IndexSearcherTest, ASearchRunningWhenStoppedIsStillAnswered) {
  holdWorkerInASearch();
  searcher_->stopProcessing();
  gate_->open();
  searcher_.reset();
  ASSERT_TRUE(pumpUntil([&] { return !delegate_->answers.empty(); }));
  EXPECT_EQ(delegate_->answers, (std::vector<Answer>{{"delegate", "louvre", 1, true}}));
}

TEST_F(IndexSearcherTest, ReleasingTheSearcherInsideADeliveryDoesNotWait) {
  bool released = false;
  searcher_->asyncSearchCallback(query("louvre"), [&](const auto&, const auto&) {
    searcher_.reset();  // joins the worker, which waits for this very delivery
    // Runs after the searcher is destroyed, so the callback itself has to stay alive until it
    // returns.
    released = true;
  });
  ASSERT_TRUE(pumpUntil([&] { return released; }));
}

TEST_F(IndexSearcherTest, AFailedSearchIsAnsweredWithNoResultAndTheWorkerGoesOn) {
  base::LogCapture quiet([](base::LogLevel, const std::string&, const std::string&) {});
  // Records of another class: decoding fails.
  QXIndexWriter writer(false);
  // The index stores this class while the factory below makes TestRecord objects, so the failure
  // comes up as the matching entry is decoded.
  writer.addEntry(QXIndexableString::stringWithString("lonely"));
  ASSERT_TRUE(
      writer.compileToFileClassVersionAllowBackupBinVersion(dir_.file("strings.idx"), 0, true, 4));
  QXIndexSearcher searcher(dir_.file("strings.idx"), delegate_, qxtest::testRecordFactory(),
                           std::weak_ptr<QXIndex>());
  searcher.asyncSearch(query("lonely"));
  ASSERT_TRUE(pumpUntil([&] { return !delegate_->answers.empty(); }));
  EXPECT_EQ(delegate_->answers[0].hits, -1);
  // No entry matches, so nothing is decoded: the result exists and has 0 hits, where the failed
  // search had no result at all (-1).
  searcher.asyncSearch(query("nothing"));
  ASSERT_TRUE(pumpUntil([&] { return delegate_->answers.size() == 2; }));
  EXPECT_EQ(delegate_->answers[1].hits, 0);
}

TEST_F(IndexSearcherTest, DebugLogsTheTimeOfEverySearch) {
  // Log lines can come from the worker while the test runs on the main thread, so both sides take
  // this lock.
  std::mutex mutex;
  std::vector<std::string> lines;
  base::LogCapture capture([&](base::LogLevel, const std::string&, const std::string& line) {
    std::lock_guard lock(mutex);
    lines.push_back(line);
  });
  searcher_->setDebug(true);
  searcher_->asyncBatchSearch({query("tour"), query("gare")});
  // The batch must be answered first: submitting the query while it runs would make the searcher
  // give it up.
  ASSERT_TRUE(pumpUntil([&] { return !delegate_->batches.empty(); }));
  searcher_->asyncSearch(query("louvre"));
  ASSERT_TRUE(pumpUntil([&] { return !delegate_->answers.empty(); }));
  std::lock_guard lock(mutex);
  // One line for the whole batch and one for the query. They are counted right after the answer,
  // so the time must be logged before the answer is delivered.
  ASSERT_EQ(lines.size(), 2u);
  // Position 0 means the line starts with this text; the measured time behind it varies.
  EXPECT_EQ(lines[0].find("Time to perform batch queries (Query(tour)(PrefixAllWords)nbHits(20), "
                          "Query(gare)(PrefixAllWords)nbHits(20)) : "),
            0u)
      << lines[0];
  EXPECT_EQ(lines[1].find("Time to search Query(louvre)(PrefixAllWords)nbHits(20) : "), 0u)
      << lines[1];
}

TEST_F(IndexSearcherTest, ANonIndexFileStartsNoWorker) {
  ASSERT_TRUE(base::files::writeFileAtomically(dir_.file("text.idx"), "plain text"));
  EXPECT_EQ(qxFailure([&] {
              QXIndexSearcher(dir_.file("text.idx"), delegate_, qxtest::testRecordFactory(),
                              std::weak_ptr<QXIndex>());
            }),
            "IndexSearcher error: Buffer does not contains an index");
}

TEST_F(IndexSearcherTest, PendingWorkMovesToAnotherSearcher) {
  holdWorkerInASearch();
  std::vector<Answer> viaCallback;
  searcher_->asyncSearchCallback(query("tour"), [&](const auto& result, const auto& q) {
    viaCallback.push_back(answer("callback", result, q));
  });
  searcher_->asyncBatchSearch({query("gare")});
  // Its factory has no gate, so it can search while the first worker is still held.
  QXIndexSearcher successor(path_, delegate_, qxtest::testRecordFactory(),
                            std::weak_ptr<QXIndex>());
  // Takes over the waiting query with its callback and the waiting batch; the running 'louvre'
  // stays with the first searcher.
  successor.submit(searcher_->takePendingWork());
  ASSERT_TRUE(pumpUntil([&] { return !viaCallback.empty() && !delegate_->batches.empty(); }));
  EXPECT_EQ(viaCallback, (std::vector<Answer>{{"callback", "tour", 1, true}}));
  EXPECT_EQ(delegate_->batches[0], (std::vector<Answer>{{"delegate", "gare", 1, true}}));
  // Opened after the checks, which proves that the successor gave both answers.
  gate_->open();
  searcher_.reset();
}

}  // namespace
