/*
 * Walks several list readers together in document order with a heap keyed by each reader's current
 * document. fetchCurrent() moves the readers standing on the lowest document from heap_ to
 * fetched_, where they stay on it until pushFetched() or seek() advances them and puts them back.
 * A reader with nothing left is dropped from both. Since the comparator reads the live document
 * id, a reader must never move while it is in the heap.
 */
#include "searchindex/datastructure/index/stdLists/StdInvertedListsMerger.h"

#include <algorithm>
#include <cassert>

#include "searchindex/datastructure/index/stdLists/StdInvertedListReader.h"

namespace quarrix {

bool StdInvertedListMergerComparator::operator()(const StdInvertedListMergerEntry& a,
                                                 const StdInvertedListMergerEntry& b) const {
  // std::push_heap keeps the greatest element on top: "greater" is "later".
  const uint32_t da = a.it->getDID();
  const uint32_t db = b.it->getDID();
  return da != db ? da > db : a.id > b.id;
}

StdInvertedListsMerger::~StdInvertedListsMerger() = default;

void StdInvertedListsMerger::push(const StdInvertedListMergerEntry& e) {
  heap_.push_back(e);
  std::push_heap(heap_.begin(), heap_.end(), StdInvertedListMergerComparator());
}

void StdInvertedListsMerger::add(StdInvertedListReader& reader) {
  // The id is taken before the empty check, so an empty list still uses up its number and later
  // ids match the order of adding.
  const uint32_t id = nbLists_++;
  if (reader.atEnd()) return;
  reader.next();
  push({&reader, id});
}

void StdInvertedListsMerger::pushFetched() {
  for (const StdInvertedListMergerEntry& e : fetched_) {
    if (e.it->atEnd()) continue;
    e.it->next();
    push(e);
  }
  fetched_.clear();
}

bool StdInvertedListsMerger::fetchCurrent() {
  // Readers fetched earlier must be put back first, or their later documents would be missing from
  // the heap.
  assert(fetched_.empty());
  if (heap_.empty()) return false;
  const uint32_t did = heap_.front().it->getDID();
  // Equal documents leave the heap by ascending list id, so fetched_ ends up in that order.
  while (!heap_.empty() && heap_.front().it->getDID() == did) {
    std::pop_heap(heap_.begin(), heap_.end(), StdInvertedListMergerComparator());
    fetched_.push_back(heap_.back());
    heap_.pop_back();
  }
  return true;
}

void StdInvertedListsMerger::seek(uint32_t minDID) {
  // Joins the lagging readers to those already fetched, which must also be below minDID. With
  // readers on 5, 8 and 12, seek(10) moves the first two and leaves the third in the heap.
  while (!heap_.empty() && heap_.front().it->getDID() < minDID) {
    std::pop_heap(heap_.begin(), heap_.end(), StdInvertedListMergerComparator());
    fetched_.push_back(heap_.back());
    heap_.pop_back();
  }
  for (const StdInvertedListMergerEntry& e : fetched_) {
    assert(e.it->getDID() < minDID);
    if (e.it->seek(minDID)) {
      assert(e.it->getDID() >= minDID);
      push(e);
    }
  }
  fetched_.clear();
}

bool StdInvertedListsMerger::hasMore() const {
  if (!heap_.empty()) return true;
  // Fetched readers still stand on the current document, so they count only if another posting
  // follows.
  return std::any_of(fetched_.begin(), fetched_.end(),
                     [](const StdInvertedListMergerEntry& e) { return !e.it->atEnd(); });
}

}  // namespace quarrix
