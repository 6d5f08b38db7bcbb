#pragma once

#include <cstdint>
#include <vector>

#include "searchindex/datastructure/index/DistanceInformation.h"

namespace quarrix {

class CptInvertedListReader;

// One list of a merger: its reader (not owned) and its list id.
struct CptInvertedListMergerEntry {
  CptInvertedListReader* it = nullptr;
  uint32_t id = 0;
};

// Orders the merger's heap: the lowest document on top, equal documents by
// ascending list id.
struct CptInvertedListMergerComparator {
  bool operator()(const CptInvertedListMergerEntry& a, const CptInvertedListMergerEntry& b) const;
};

// One (list, posting) pair yielded by the merger.
struct CptMergedPosting {
  uint32_t did = 0;
  uint32_t listId = 0;
  DistanceInformation info;
  uint8_t bits = 0;
};

// Walks several compact lists of one query element together, yielding every
// (list, posting) pair in increasing document order, one pair at a time with
// a one-pair look-ahead; a document held by several lists comes once per
// list, one after another. seek() sets a minimum below which everything is
// skipped lazily. Lists are given ids in the order they are added, empty ones
// included. Used inside CptOROperand; one thread at a time.
class CptInvertedListsMerger {
 public:
  // Adds a reader that has not been read yet: one with a posting reads it
  // and enters the heap; an empty one only takes its list id. The reader must
  // outlive the merger. Add every reader before the first look-ahead.
  void add(CptInvertedListReader& reader);

  // The look-ahead pair (computed on first use): whether there is one, and it.
  bool nextDIDValid();
  const CptMergedPosting& lookAhead() const { return next_; }

  // The look-ahead becomes the current pair and the following one is looked
  // up. Requires nextDIDValid().
  void next();
  const CptMergedPosting& current() const { return current_; }

  // Skips every pair below minDID from now on (a look-ahead below it is
  // dropped and looked up again).
  void seek(uint32_t minDID);

  uint32_t nbLists() const { return nbLists_; }

 private:
  void push(const CptInvertedListMergerEntry& e);
  void _computeNext();

  std::vector<CptInvertedListMergerEntry> heap_;
  uint32_t nbLists_ = 0;
  uint32_t minDID_ = 0;
  bool started_ = false;
  bool nextValid_ = false;
  CptMergedPosting next_;
  CptMergedPosting current_;
};

}  // namespace quarrix
