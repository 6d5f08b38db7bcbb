#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QXHit;

// The answer to one query: its hits, best first, and nbTotalHits (paged
// search: every matching document; best-hits search: the hits returned).
// Results are shared: a searcher's cache hands the same object out again.
class QXSearchResult {
 public:
  QXSearchResult(std::vector<std::shared_ptr<QXHit>> hits, uint64_t nbTotalHits);

  const std::vector<std::shared_ptr<QXHit>>& hits() const { return hits_; }
  uint64_t nbTotalHits() const { return nbTotalHits_; }

  std::string description() const;

 private:
  std::vector<std::shared_ptr<QXHit>> hits_;
  uint64_t nbTotalHits_;
};
