#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "searchindex/datastructure/index/ANDOperand.h"
#include "searchindex/datastructure/index/DistanceInformation.h"

namespace quarrix {

class CptOROperand;

// Intersects OR operands over compact lists: yields every document that all
// of them hold, in increasing order, with the combined DistanceInformation
// (typos summed, cells taken, lowest approximated position of the operands
// with typos) and, per operand, the best list's id and the bit byte.
//
// Created with the number of operands the query builder announces; with 1 it
// is a thin wrapper of its only operand, whose own summary it reports. An
// operand without any document makes the AND empty.
// Use: add() the operands, then while (hasNext()) next() and read the
// current result. Iterated once; owns its operands; one thread at a time.
// Damaged lists surface as the readers' quarrix::Exception.
class CptANDOperand : public ANDOperand {
 public:
  explicit CptANDOperand(uint32_t nbLists);
  ~CptANDOperand() override;

  // Takes an operand; at most nbLists of them.
  void add(std::unique_ptr<CptOROperand> operand);

  // Whether a result is pending.
  bool hasNext();
  // Makes the pending result current and returns its document.
  uint32_t next();

  // The current result: document, match, and per operand (in the order
  // added; one entry in single-operand mode) the best list id and bit byte.
  uint32_t getDID() const { return static_cast<uint32_t>(current_.did); }
  const DistanceInformation& getDistanceInformation() const { return current_.info; }
  const std::vector<uint32_t>& getAllListIds() const { return current_.listIds; }
  const std::vector<uint8_t>& getAllBitBytes() const { return current_.bits; }

  std::size_t nbOperands() const { return its_.size(); }
  const CptOROperand& operand(std::size_t i) const { return *its_[i]; }
  uint32_t nbLists() const { return nbLists_; }

 private:
  struct Result {
    int64_t did = -1;
    DistanceInformation info;
    std::vector<uint32_t> listIds;
    std::vector<uint8_t> bits;
    void clear();
  };

  void computeNext();

  uint32_t nbLists_;
  std::vector<std::unique_ptr<CptOROperand>> its_;
  uint32_t minDID_ = 0;
  Result pending_;
  Result current_;
  bool started_ = false;
  bool finished_ = false;
};

}  // namespace quarrix
