/*
 * Holds the hits of one search with their total, which is stored as given and not checked against
 * the list.
 */
#include "searchindex/objects/QXSearchResult.h"

#include "searchindex/objects/QXHit.h"

QXSearchResult::QXSearchResult(std::vector<std::shared_ptr<QXHit>> hits, uint64_t nbTotalHits)
    : hits_(std::move(hits)), nbTotalHits_(nbTotalHits) {}

std::string QXSearchResult::description() const {
  std::string out = "SearchResult nbTotalHits:" + std::to_string(nbTotalHits_) +
                    ", nbHits:" + std::to_string(hits_.size()) + ", hits:";
  for (std::size_t i = 0; i < hits_.size(); ++i) {
    if (i != 0) out += ", ";
    // A null entry is printed as "(null)" instead of being dereferenced.
    out += hits_[i] ? hits_[i]->description() : std::string("(null)");
  }
  return out;
}
