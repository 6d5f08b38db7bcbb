#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "searchindex/datastructure/index/DistanceInformation.h"
#include "searchindex/datastructure/index/compactLists/CptInvertedListsMerger.h"

namespace quarrix {

class CptInvertedListReader;

// What a compact OR operand knows of one document of its union.
struct CptORSummary {
  int64_t did = -1;  // -1: none
  uint32_t nbLists = 0;
  uint32_t listId = 0;
  DistanceInformation info;
  uint8_t bits = 0;
};

// The union of the compact lists that one query element may stand for. Yields
// each document once with a summary: the number of lists that hold it and the
// best list (fewest typos; at equal typos a list with an equal or longer
// query word takes over the approximated position and word length, and the
// list id when its lowest bit is not above the summary's); the bit bytes of
// the lists with the best typos are ORed.
//
// Use: add() every reader, then advance()/seek() and read current(). With one
// reader that reader is walked directly; from the second on, all go into a
// CptInvertedListsMerger and list n is the n-th reader added. Owned by the
// AND it is added to; one thread at a time.
class CptOROperand {
 public:
  CptOROperand();
  ~CptOROperand();
  CptOROperand(const CptOROperand&) = delete;
  CptOROperand& operator=(const CptOROperand&) = delete;

  // Adds a reader that has not been read yet, before the first advance() or
  // seek(): borrowed (must outlive the operand) or owned.
  void add(CptInvertedListReader& reader);
  void add(std::unique_ptr<CptInvertedListReader> reader);
  uint32_t nbLists() const { return static_cast<uint32_t>(readers_.size()); }

  // Makes the next document of the union current; false when none is left.
  bool advance();
  // Makes the first document at or above target current (a current document
  // already there stays); false when none is left.
  bool seek(uint32_t target);
  // True when a document follows the current one. Does not move.
  bool hasMore();

  uint32_t getDID() const { return static_cast<uint32_t>(current_.did); }
  const CptORSummary& current() const { return current_; }

 private:
  void start();
  void _computeNext();

  std::vector<CptInvertedListReader*> readers_;
  std::vector<std::unique_ptr<CptInvertedListReader>> owned_;
  CptInvertedListsMerger merger_;
  bool started_ = false;
  CptORSummary lookAhead_;
  CptORSummary current_;
};

}  // namespace quarrix
