/*
 * Runs searches on one background thread and brings their answers to the main loop. A submission
 * copies its query, stops the running search, stores the work in the shared State under the mutex
 * and wakes the worker. The loop in threadStart takes the batch, then the single query, searches
 * through searchOnce and passes a closure to deliverOnMain, which blocks until the main loop has
 * run it or stopProcessing was called. The closures hold State by shared pointer, since they can
 * run after the searcher is gone.
 */
#include "searchindex/objects/QXIndexSearcher.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <utility>

#include "platform/base/Log.h"
#include "platform/base/Mutex.h"
#include "platform/base/RunLoop.h"
#include "searchindex/objects/QXIndex.h"
#include "searchindex/objects/QXIndexDelegate.h"
#include "searchindex/objects/QXSearchQuery.h"
#include "searchindex/objects/QXSearchResult.h"
#include "searchindex/objects/SyncIndexSearcher.h"

namespace {

constexpr const char* kIndexSearcherLog = "qxsearch";

// Uses the steady clock, so a change of the system time does not distort the figure. Fractions are
// cut off: 1.9 ms is reported as 1.
int64_t millisecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                               start)
      .count();
}

}  // namespace

// A submitted query: the caller's object, handed back with the result, and
// the copy that is searched.
struct QXIndexSearcher::Single {
  std::shared_ptr<QXSearchQuery> query;
  QXSearchQuery snapshot;
};

// The two lists pair by position: snapshots[i] is the copy of queries[i], or a default query where
// that pointer is null.
struct QXIndexSearcher::Batch {
  std::vector<std::shared_ptr<QXSearchQuery>> queries;
  std::vector<QXSearchQuery> snapshots;
};

// Shared by the searcher, its worker and the deliveries queued on the main
// loop, which may outlive the searcher.
struct QXIndexSearcher::State {
  // Set before the worker starts and not changed afterwards, which is why deliveries read it
  // without the mutex.
  std::shared_ptr<QXIndexDelegate> delegate;
  std::weak_ptr<QXIndex> idxForCallback;
  std::atomic<bool> verbose{false};  // log the time of every search

  base::Mutex mutex;  // guards everything below
  // Work arrived, processing ended, a delivery ran, the worker started.
  std::condition_variable condition;
  std::optional<Single> lastSearchQuery ORV_GUARDED_BY(mutex);
  std::optional<Batch> lastBatchSearchQuery ORV_GUARDED_BY(mutex);
  SearchCallback lastSearchCallback ORV_GUARDED_BY(mutex);
  BatchCallback lastBatchSearchCallback ORV_GUARDED_BY(mutex);
  // Tells runBatch to give up between two queries. A submission of either kind sets it, and the
  // worker clears it as it takes work, under the same lock.
  bool stop ORV_GUARDED_BY(mutex) = false;
  // Goes from true to false once and is not set back, so a stopped searcher cannot be restarted.
  bool processing ORV_GUARDED_BY(mutex) = true;
  bool started ORV_GUARDED_BY(mutex) = false;

  // The callback of the most recent submission of a kind, taken by the
  // answer being delivered.
  SearchCallback takeSearchCallback() {
    // Exchanging with null means one callback answers at most once. The lock is released on
    // return, before the callback is called, so the callback may itself submit a search, which
    // takes this mutex.
    base::LockGuard lock(mutex);
    return std::exchange(lastSearchCallback, nullptr);
  }
  BatchCallback takeBatchCallback() {
    base::LockGuard lock(mutex);
    return std::exchange(lastBatchSearchCallback, nullptr);
  }
};

QXIndexSearcher::QXIndexSearcher(const std::string& path, std::shared_ptr<QXIndexDelegate> delegate,
                                 QXRecordFactory userDataClass,
                                 std::weak_ptr<QXIndex> idxForCallback)
    : searcher_(std::make_unique<quarrix::SyncIndexSearcher>(path, std::move(userDataClass))),
      state_(std::make_shared<State>()) {
  state_->delegate = std::move(delegate);
  state_->idxForCallback = std::move(idxForCallback);
  // Started last, because the thread uses searcher_ and state_ through this. If opening the index
  // throws in the initialiser list, there is no thread to join.
  worker_ = std::thread([this] { threadStart(); });
  base::UniqueLock lock(state_->mutex);
  lock.wait(state_->condition, [&]() ORV_REQUIRES(state_->mutex) { return state_->started; });
}

QXIndexSearcher::~QXIndexSearcher() {
  // Has to precede the join: it wakes a worker that waits for work or for a delivery, and without
  // it the join could block forever.
  stopProcessing();
  if (worker_.joinable()) worker_.join();
}

// Leaves the callbacks in place, so that a delivery already under way can still take its own.
void QXIndexSearcher::stopProcessing() {
  base::LockGuard lock(state_->mutex);
  state_->processing = false;
  state_->lastSearchQuery.reset();
  state_->lastBatchSearchQuery.reset();
  state_->condition.notify_all();
}

void QXIndexSearcher::setDebug(bool verbose) {
  state_->verbose.store(verbose);
}

void QXIndexSearcher::asyncSearch(std::shared_ptr<QXSearchQuery> query) {
  asyncSearchCallback(std::move(query), nullptr);
}

void QXIndexSearcher::asyncSearchCallback(std::shared_ptr<QXSearchQuery> query,
                                          SearchCallback callback) {
  // Copied before the lock is taken, which keeps the hold short. A null query is searched as a
  // default one, and the null pointer is handed back with the result.
  Single single{query, query ? *query : QXSearchQuery()};
  searcher_->stop();
  base::LockGuard lock(state_->mutex);
  state_->stop = true;
  state_->lastSearchQuery = std::move(single);
  state_->lastSearchCallback = std::move(callback);
  state_->condition.notify_all();
}

void QXIndexSearcher::asyncBatchSearch(std::vector<std::shared_ptr<QXSearchQuery>> queries) {
  asyncBatchSearchCallback(std::move(queries), nullptr);
}

void QXIndexSearcher::asyncBatchSearchCallback(std::vector<std::shared_ptr<QXSearchQuery>> queries,
                                               BatchCallback callback) {
  Batch batch;
  for (const auto& q : queries) batch.snapshots.push_back(q ? *q : QXSearchQuery());
  batch.queries = std::move(queries);
  searcher_->stop();
  base::LockGuard lock(state_->mutex);
  state_->stop = true;
  state_->lastBatchSearchQuery = std::move(batch);
  state_->lastBatchSearchCallback = std::move(callback);
  state_->condition.notify_all();
}

QXIndexSearcher::PendingWork QXIndexSearcher::takePendingWork() {
  PendingWork work;
  base::LockGuard lock(state_->mutex);
  // A callback leaves only together with work that is still pending. When the query is already
  // being searched, its callback stays here for the delivery. The explicit null is needed because
  // a moved-from function has an unspecified value.
  if (state_->lastSearchQuery) {
    work.query = std::move(state_->lastSearchQuery->query);
    work.queryCallback = std::move(state_->lastSearchCallback);
    state_->lastSearchQuery.reset();
    state_->lastSearchCallback = nullptr;
  }
  if (state_->lastBatchSearchQuery) {
    work.batch = std::move(state_->lastBatchSearchQuery->queries);
    work.batchCallback = std::move(state_->lastBatchSearchCallback);
    state_->lastBatchSearchQuery.reset();
    state_->lastBatchSearchCallback = nullptr;
  }
  return work;
}

void QXIndexSearcher::submit(PendingWork work) {
  // An empty handover returns before stop(), so it does not disturb a running search. A null query
  // counts as none here, whereas a batch with no queries is still submitted and answered.
  if (!work.batch && !work.query) return;
  // Both arrive under one hold, as they were pending together: were the query
  // set after the worker had taken the batch, it would give the batch up.
  std::optional<Batch> batch;
  if (work.batch) {
    batch.emplace();
    for (const auto& q : *work.batch) batch->snapshots.push_back(q ? *q : QXSearchQuery());
    batch->queries = std::move(*work.batch);
  }
  std::optional<Single> single;
  if (work.query) single = Single{work.query, *work.query};
  searcher_->stop();
  base::LockGuard lock(state_->mutex);
  state_->stop = true;
  if (batch) {
    state_->lastBatchSearchQuery = std::move(batch);
    state_->lastBatchSearchCallback = std::move(work.batchCallback);
  }
  if (single) {
    state_->lastSearchQuery = std::move(single);
    state_->lastSearchCallback = std::move(work.queryCallback);
  }
  state_->condition.notify_all();
}

void QXIndexSearcher::threadStart() {
  {
    base::LockGuard lock(state_->mutex);
    state_->started = true;
    state_->condition.notify_all();
  }
  for (;;) {
    std::optional<Batch> batch;
    {
      base::UniqueLock lock(state_->mutex);
      lock.wait(state_->condition, [&]() ORV_REQUIRES(state_->mutex) {
        return !state_->processing || state_->lastSearchQuery || state_->lastBatchSearchQuery;
      });
      // Checked before any work is taken, so stopping wins over a request that arrived at the same
      // time.
      if (!state_->processing) return;
      batch = std::move(state_->lastBatchSearchQuery);
      // Moving out of an optional leaves it engaged. Without the reset the wait condition would
      // stay true and the worker would run an emptied batch again and again.
      state_->lastBatchSearchQuery.reset();
      state_->stop = false;
    }
    if (batch) runBatch(*batch);

    std::optional<Single> single;
    {
      base::LockGuard lock(state_->mutex);
      // Looked up again after the batch, so a query submitted while the batch was running is
      // picked up in this same round.
      single = std::move(state_->lastSearchQuery);
      state_->lastSearchQuery.reset();
      state_->stop = false;
    }
    if (single) runSingle(*single);
  }
}

std::shared_ptr<QXSearchResult> QXIndexSearcher::searchOnce(const QXSearchQuery& query,
                                                            bool* stopped) {
  *stopped = false;
  try {
    // A null result means stopped and gets no answer. An exception also returns null but leaves
    // stopped false, so the caller still delivers a null result.
    std::shared_ptr<QXSearchResult> result = searcher_->search(query);
    *stopped = result == nullptr;
    return result;
  } catch (const std::exception& e) {
    base::logError(kIndexSearcherLog)
        << "search " << query.getAsString() << " failed: " << e.what();
    return nullptr;
  }
}

void QXIndexSearcher::runBatch(Batch& batch) {
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::shared_ptr<QXSearchResult>> results;
  for (const QXSearchQuery& query : batch.snapshots) {
    {
      // Catches a submission that came in between two searches; one that comes in during a search
      // shows up as stopped below.
      base::LockGuard lock(state_->mutex);
      if (state_->stop) return;
    }
    bool stopped = false;
    // A failed query adds a null entry, which keeps results[i] matched to queries[i].
    results.push_back(searchOnce(query, &stopped));
    // A later submission stopped it: the batch is given up, not retried.
    if (stopped) return;
  }
  if (state_->verbose.load()) {
    std::string texts = "(";
    for (std::size_t i = 0; i < batch.snapshots.size(); ++i) {
      if (i != 0) texts += ", ";
      texts += batch.snapshots[i].getAsString();
    }
    base::logInfo(kIndexSearcherLog)
        << "Time to perform batch queries " << texts << ") : " << millisecondsSince(start);
  }
  deliverOnMain([state = state_, results = std::move(results), queries = std::move(batch.queries)] {
    if (const BatchCallback callback = state->takeBatchCallback()) {
      callback(results, queries);
    } else if (state->delegate) {
      // The temporary from lock() lives until the call ends, so the index cannot be destroyed
      // while the delegate is using the raw pointer.
      state->delegate->didBatchSearchResultsQueries(state->idxForCallback.lock().get(), results,
                                                    queries);
    }
  });
}

void QXIndexSearcher::runSingle(Single& single) {
  const auto start = std::chrono::steady_clock::now();
  bool stopped = false;
  std::shared_ptr<QXSearchResult> result = searchOnce(single.snapshot, &stopped);
  if (stopped) return;
  if (state_->verbose.load()) {
    base::logInfo(kIndexSearcherLog)
        << "Time to search " << single.snapshot.getAsString() << " : " << millisecondsSince(start);
  }
  deliverOnMain([state = state_, result = std::move(result), query = std::move(single.query)] {
    if (const SearchCallback callback = state->takeSearchCallback()) {
      callback(result, query);
    } else if (state->delegate) {
      state->delegate->didSearchResultQuery(state->idxForCallback.lock().get(), result, query);
    }
  });
}

// The flag is shared with the closure because this wait may end first: after stopProcessing the
// function returns, and the closure may still run later. Both sides touch the flag only under the
// mutex, so the wake-up cannot be missed.
void QXIndexSearcher::deliverOnMain(std::function<void()> deliver) {
  auto done = std::make_shared<bool>(false);
  base::RunLoop::main().post([state = state_, done, deliver = std::move(deliver)] {
    // Caught here so that the flag below is still set; otherwise the worker would keep waiting for
    // this delivery.
    try {
      deliver();
    } catch (const std::exception& e) {
      base::logError(kIndexSearcherLog) << "a search result's receiver failed: " << e.what();
    }
    base::LockGuard lock(state->mutex);
    *done = true;
    state->condition.notify_all();
  });
  base::UniqueLock lock(state_->mutex);
  lock.wait(state_->condition,
            [&]() ORV_REQUIRES(state_->mutex) { return *done || !state_->processing; });
}
