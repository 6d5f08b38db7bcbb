#pragma once

#include <memory>
#include <string>
#include <vector>

class QXIndex;
class QXSearchQuery;
class QXSearchResult;

// Learns the outcome of an index's asynchronous work. Every operation is
// optional (does nothing by default). The index keeps its delegate alive, so
// a delegate holds its owner weakly.
class QXIndexDelegate {
 public:
  virtual ~QXIndexDelegate() = default;

  // A search submitted without a callback finished: on the main thread, or at
  // once on the submitting thread when the index has no published file.
  // result is nothing when the index has no file or the search failed; index
  // is nothing when the index was released meanwhile.
  virtual void didSearchResultQuery(QXIndex* index, const std::shared_ptr<QXSearchResult>& result,
                                    const std::shared_ptr<QXSearchQuery>& query) {
    (void)index;
    (void)result;
    (void)query;
  }
  // A batch submitted without a callback finished; results pair with queries.
  virtual void didBatchSearchResultsQueries(
      QXIndex* index, const std::vector<std::shared_ptr<QXSearchResult>>& results,
      const std::vector<std::shared_ptr<QXSearchQuery>>& queries) {
    (void)index;
    (void)results;
    (void)queries;
  }
  // A background publish ended, on the publishing thread; indexName is the
  // index's name, or its path when it has none.
  virtual void didPublishedChangesIndexNameStatus(QXIndex* index, const std::string& indexName,
                                                  bool status) {
    (void)index;
    (void)indexName;
    (void)status;
  }
};
