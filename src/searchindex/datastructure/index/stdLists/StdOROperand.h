#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "searchindex/datastructure/index/DistanceInformation.h"
#include "searchindex/datastructure/index/stdLists/StdInvertedListsMerger.h"

namespace quarrix {

class StdInvertedListReader;

// The union of the standard lists that one query element may stand for (a
// word with its typo variants or prefix extensions, the cells of a geographic
// range, the tags of one tag group). Yields each document of the union once
// and, on demand (_analyze), summarises the lists that hold it: the best list
// (fewest typos, then lowest first position, then exact, then longest query
// word; at full equality the later list), its DistanceInformation and
// positions, and the merged positions of every list with the best list's
// typos.
//
// Use: add() every reader, then advance()/seek() and read. With one reader
// that reader is walked directly; from the second on, all go into a
// StdInvertedListsMerger and list n is the n-th reader added (list id).
// Owned by the AND it is added to; one thread at a time.
class StdOROperand {
 public:
  StdOROperand();
  ~StdOROperand();
  StdOROperand(const StdOROperand&) = delete;
  StdOROperand& operator=(const StdOROperand&) = delete;

  // Adds a reader that has not been read yet, before the first advance() or
  // seek(): borrowed (must outlive the operand) or owned.
  void add(StdInvertedListReader& reader);
  void add(std::unique_ptr<StdInvertedListReader> reader);
  uint32_t nbLists() const { return static_cast<uint32_t>(readers_.size()); }

  // Counting per list (tag groups): each analysed document adds one to the
  // count of every list that holds it. Set after the readers are added.
  void setCounting(bool on);
  const std::vector<uint32_t>& counts() const { return counts_; }

  // Makes the next document of the union current; false when none is left.
  bool advance();
  // Makes the first document at or above target current (a current document
  // already there stays); false when none is left.
  bool seek(uint32_t target);
  // True when a document follows the current one (or, before the first
  // advance, when the union is not empty). Does not move.
  bool hasMore() const;
  // The current document (valid after a successful advance() or seek()).
  uint32_t getDID() const { return did_; }

  // Summarises the current document, once per document.
  void _analyze();
  // Results of _analyze(), valid until the operand moves. Positions are the
  // first position, then differences.
  uint32_t nbListsInDocument() const { return nbListsInDocument_; }
  uint32_t bestListId() const { return bestListId_; }
  const DistanceInformation& bestDistanceInformation() const { return bestInfo_; }
  std::span<const uint32_t> bestPositions() const { return bestPositions_; }
  std::span<const uint32_t> mergedPositions() const { return mergedPositions_; }

 private:
  void start();
  void mergeInto(std::span<const uint32_t> positions);

  std::vector<StdInvertedListReader*> readers_;
  std::vector<std::unique_ptr<StdInvertedListReader>> owned_;
  StdInvertedListsMerger merger_;
  bool started_ = false;
  bool hasCurrent_ = false;
  bool analyzed_ = false;
  uint32_t did_ = 0;

  bool counting_ = false;
  std::vector<uint32_t> counts_;

  uint32_t nbListsInDocument_ = 0;
  uint32_t bestListId_ = 0;
  DistanceInformation bestInfo_;
  std::span<const uint32_t> bestPositions_;
  std::vector<uint32_t> mergedPositions_;
  std::vector<uint32_t> scratchA_;
  std::vector<uint32_t> scratchB_;
};

}  // namespace quarrix
