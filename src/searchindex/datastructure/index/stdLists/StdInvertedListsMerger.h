#pragma once

#include <cstdint>
#include <vector>

namespace quarrix {

class StdInvertedListReader;

// One list of a merger: its reader (not owned) and its list id.
struct StdInvertedListMergerEntry {
  StdInvertedListReader* it = nullptr;
  uint32_t id = 0;
};

// Orders the merger's heap: the entry whose reader stands on the lowest
// document on top; equal documents by ascending list id, so that the entries
// of one document are fetched in the order their lists were added.
struct StdInvertedListMergerComparator {
  bool operator()(const StdInvertedListMergerEntry& a, const StdInvertedListMergerEntry& b) const;
};

// Walks several standard lists of one query element together in increasing
// document order. A document held by several lists is fetched once per list,
// all together. Skipping is lazy: a seek moves only the readers below the
// target, each once. Lists are given ids in the order they are added (0, 1,
// ...), empty ones included, so that list n always stands for the n-th list
// its creator offered. O(log k) per posting over k lists. Used inside
// StdOROperand; one thread at a time.
class StdInvertedListsMerger {
 public:
  virtual ~StdInvertedListsMerger();

  // Adds a reader that has not been read yet: one with a posting reads it and
  // enters the heap; an empty one only takes its list id. The reader must
  // outlive the merger.
  void add(StdInvertedListReader& reader);

  // Every fetched reader with postings left reads its next one and goes back
  // into the heap; the fetched list is emptied.
  void pushFetched();

  // Takes every heap entry that stands on the lowest document into the
  // fetched list; false when the heap is empty. Call after pushFetched() or
  // seek().
  bool fetchCurrent();

  // Moves every heap entry below minDID, and every fetched entry (they stand
  // on the previous current document, below minDID), to its first posting at
  // or above minDID; readers without one are dropped. The fetched list is
  // emptied; fetchCurrent() then takes the new current document.
  void seek(uint32_t minDID);

  // The entries of the current document, by ascending list id.
  const std::vector<StdInvertedListMergerEntry>& fetched() const { return fetched_; }
  // True while some list still has a posting that was not fetched.
  bool hasMore() const;
  // Lists added, empty ones included.
  uint32_t nbLists() const { return nbLists_; }

 private:
  void push(const StdInvertedListMergerEntry& e);

  std::vector<StdInvertedListMergerEntry> heap_;
  std::vector<StdInvertedListMergerEntry> fetched_;
  uint32_t nbLists_ = 0;
};

}  // namespace quarrix
