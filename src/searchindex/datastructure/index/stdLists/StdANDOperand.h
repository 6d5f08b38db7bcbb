#pragma once

#include <cstdint>
#include <ctime>
#include <memory>
#include <span>
#include <vector>

#include "searchindex/datastructure/index/ANDOperand.h"
#include "searchindex/datastructure/index/DistanceInformation.h"

namespace quarrix {

class StdOROperand;

// (start, count) of one operand's positions inside a positions array.
struct StdANDOperandWordPositions {
  uint32_t start = 0;
  uint32_t count = 0;
};

// Positions of every operand for one result: one range per operand, in the
// order the operands were added, into one array of delta-coded positions
// (each range's first value absolute, then differences).
struct StdANDPositions {
  std::vector<uint32_t> positions;
  std::vector<StdANDOperandWordPositions> ranges;

  std::span<const uint32_t> of(std::size_t operand) const {
    const StdANDOperandWordPositions& r = ranges[operand];
    return std::span<const uint32_t>(positions).subspan(r.start, r.count);
  }
};

// Intersects OR operands over standard lists: yields every document that all
// of them hold, in increasing order, with the combined DistanceInformation
// (typos and exact words summed, cells taken, lowest approximated position of
// the operands with typos) and, per operand, the best list's id, its
// positions and the merged positions.
//
// Created with the number of operands the query builder announces; with 1 it
// is a thin wrapper of its only operand (single-operand mode), whose own
// summary it reports. An operand without any document makes the AND empty.
// Use: add() the operands, then while (hasNext()) next() and read the
// current result. Iterated once; owns its operands; one thread at a time.
// Damaged lists surface as the readers' quarrix::Exception.
class StdANDOperand : public ANDOperand {
 public:
  // Reads the processor clock; std::clock by default, replaceable in tests.
  using ProcessorClock = std::clock_t (*)();

  explicit StdANDOperand(uint32_t nbLists);
  ~StdANDOperand() override;

  // Takes an operand; at most nbLists of them.
  void add(std::unique_ptr<StdOROperand> operand);

  // Whether a result is pending.
  bool hasNext();
  // Makes the pending result current and returns its document.
  uint32_t next();

  // The current result.
  uint32_t getDID() const { return current_.did; }
  const DistanceInformation& getDistanceInformation() const { return current_.info; }
  // Single-operand mode: the best list's positions; otherwise none.
  std::span<const uint32_t> getWordPositions() const;
  // Single-operand mode: the best list's id (0 for a single reader);
  // otherwise the first operand's list id.
  uint32_t getListId() const { return current_.listIds.empty() ? 0 : current_.listIds[0]; }
  // Per operand, in the order added (one entry in single-operand mode).
  const std::vector<uint32_t>& getAllListIds() const { return current_.listIds; }
  const StdANDPositions& getAllWordPositions() const { return current_.wordPositions; }
  const StdANDPositions& getAllMergedPositions() const { return current_.mergedPositions; }

  // The operands, in the order added (for the tag counts and matched words).
  std::size_t nbOperands() const { return its_.size(); }
  const StdOROperand& operand(std::size_t i) const { return *its_[i]; }
  uint32_t nbLists() const { return nbLists_; }

  // Processor-time budget of the multi-operand walk, in milliseconds (0 =
  // none), counted from start; checked every 1000 iterations. When it is
  // exceeded the AND ends; results already returned stay valid.
  void setTimeBudget(uint32_t milliseconds, std::clock_t start, ProcessorClock clock = &std::clock);
  bool timedOut() const { return timedOut_; }

 private:
  struct Result {
    int64_t did = -1;
    DistanceInformation info;
    std::vector<uint32_t> listIds;
    StdANDPositions wordPositions;
    StdANDPositions mergedPositions;
    void clear();
  };

  void computeNext();
  void appendOperand(Result& r, StdOROperand& op);
  bool budgetExceeded();

  uint32_t nbLists_;
  std::vector<std::unique_ptr<StdOROperand>> its_;
  uint32_t minDID_ = 0;
  Result pending_;
  Result current_;
  bool started_ = false;
  bool finished_ = false;
  uint64_t iterations_ = 0;
  uint32_t timeBudget_ = 0;
  std::clock_t startClock_ = 0;
  ProcessorClock clock_ = &std::clock;
  bool timedOut_ = false;
};

}  // namespace quarrix
