#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "searchindex/objects/QXIndexable.h"

class QXIndex;
class QXIndexDelegate;
class QXSearchQuery;
class QXSearchResult;

namespace quarrix {
class SyncIndexSearcher;
}

// One worker thread that searches a published index in the background and
// keeps only the latest request: at most one pending query and one pending
// batch; a new submission replaces the pending one of its kind (which is
// never answered) and stops the search that is running (whose result is
// dropped). Each round runs the pending batch, then the pending query.
//
// Results are delivered on the main run loop, and the worker waits until the
// main thread has taken each one: to the callback of the most recent
// submission of that kind, or, when that submission had none, to the
// delegate. A search that fails (a damaged record) is logged and answered
// with no result; the worker goes on.
//
// Threads: submissions, stopProcessing() and the searcher's operations may
// come from any thread. The destructor stops the worker and joins it; it
// never waits for the main thread, so it may run there, even inside a
// delivery.
class QXIndexSearcher {
 public:
  using SearchCallback = std::function<void(const std::shared_ptr<QXSearchResult>& result,
                                            const std::shared_ptr<QXSearchQuery>& query)>;
  using BatchCallback =
      std::function<void(const std::vector<std::shared_ptr<QXSearchResult>>& results,
                         const std::vector<std::shared_ptr<QXSearchQuery>>& queries)>;

  // Work not yet started, as handed from a searcher to its successor.
  struct PendingWork {
    std::shared_ptr<QXSearchQuery> query;
    SearchCallback queryCallback;
    std::optional<std::vector<std::shared_ptr<QXSearchQuery>>> batch;
    BatchCallback batchCallback;
  };

  // Opens the index file at path (QXException "IndexSearcher error" when it
  // is not one; no worker is started then) and starts the worker; returns
  // once it runs. idxForCallback is the index named in delegate callbacks.
  QXIndexSearcher(const std::string& path, std::shared_ptr<QXIndexDelegate> delegate,
                  QXRecordFactory userDataClass, std::weak_ptr<QXIndex> idxForCallback);
  ~QXIndexSearcher();
  QXIndexSearcher(const QXIndexSearcher&) = delete;
  QXIndexSearcher& operator=(const QXIndexSearcher&) = delete;

  // Submissions; they return at once. The query objects are copied: later
  // changes to them do not reach the search, and the same objects come back
  // with the result.
  void asyncSearch(std::shared_ptr<QXSearchQuery> query);
  void asyncSearchCallback(std::shared_ptr<QXSearchQuery> query, SearchCallback callback);
  void asyncBatchSearch(std::vector<std::shared_ptr<QXSearchQuery>> queries);
  void asyncBatchSearchCallback(std::vector<std::shared_ptr<QXSearchQuery>> queries,
                                BatchCallback callback);

  // Ends the worker after the round it is in (a search already running is
  // completed and delivered); pending work is dropped without an answer.
  void stopProcessing();
  // Takes the pending query and batch (with their callbacks) away unanswered.
  PendingWork takePendingWork();
  // Hands work taken from another searcher over to this one.
  void submit(PendingWork work);

  // Logs the time of every search.
  void setDebug(bool verbose);

  // The synchronous searcher, for settings, highlighting and entries.
  quarrix::SyncIndexSearcher& searcher() { return *searcher_; }

 private:
  struct State;
  struct Single;
  struct Batch;

  void threadStart();
  void runBatch(Batch& batch);
  void runSingle(Single& single);
  // The result, or nothing with *stopped set when the search was stopped.
  std::shared_ptr<QXSearchResult> searchOnce(const QXSearchQuery& query, bool* stopped);
  // Runs deliver on the main thread and waits until it ran or processing ended.
  void deliverOnMain(std::function<void()> deliver);

  std::unique_ptr<quarrix::SyncIndexSearcher> searcher_;
  std::shared_ptr<State> state_;
  std::thread worker_;
};
