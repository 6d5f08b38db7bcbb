/*
 * Intersects several operands by leapfrogging: a candidate document minDID_ rises until every
 * operand stands on it, and the match is then copied into pending_. hasNext() computes the first
 * match, and next() swaps pending_ into current_ and looks for the following one, so the operands
 * are already past the result being read. With nbLists_ equal to 1 none of this runs: hasNext()
 * and next() go straight to the only operand.
 */
#include "searchindex/datastructure/index/stdLists/StdANDOperand.h"

#include <algorithm>
#include <cassert>

#include "searchindex/datastructure/index/stdLists/StdOROperand.h"

namespace quarrix {

namespace {

void appendRange(StdANDPositions& to, std::span<const uint32_t> positions) {
  StdANDOperandWordPositions& r = to.ranges.emplace_back();
  // The start is taken before the insert: with 3 values already stored, a span of 2 gets the range
  // (3, 2).
  r.start = static_cast<uint32_t>(to.positions.size());
  r.count = static_cast<uint32_t>(positions.size());
  to.positions.insert(to.positions.end(), positions.begin(), positions.end());
}

}  // namespace

void StdANDOperand::Result::clear() {
  did = -1;
  info = DistanceInformation::forANDResult();
  listIds.clear();
  wordPositions.positions.clear();
  wordPositions.ranges.clear();
  mergedPositions.positions.clear();
  mergedPositions.ranges.clear();
}

StdANDOperand::StdANDOperand(uint32_t nbLists) : ANDOperand(Kind::Standard), nbLists_(nbLists) {}

StdANDOperand::~StdANDOperand() = default;

void StdANDOperand::add(std::unique_ptr<StdOROperand> operand) {
  assert(its_.size() < nbLists_);
  assert(!started_);
  // The only operand is kept unadvanced because next() advances it before reading; in the other
  // mode operands must already stand on their first document when hasNext() compares them.
  if (nbLists_ == 1) {
    its_.push_back(std::move(operand));
    return;
  }
  // An operand without documents leaves nothing to intersect.
  if (!operand->advance()) {
    finished_ = true;
    return;
  }
  its_.push_back(std::move(operand));
}

void StdANDOperand::setTimeBudget(uint32_t milliseconds, std::clock_t start, ProcessorClock clock) {
  timeBudget_ = milliseconds;
  startClock_ = start;
  clock_ = clock;
}

// Counts walk iterations across all results, not per result, and reads the clock on every 1000th.
// With a budget of 50 ms, 60 ms elapsed ends the walk, exactly 50 does not.
bool StdANDOperand::budgetExceeded() {
  ++iterations_;
  if (timeBudget_ == 0 || iterations_ % 1000 != 0) return false;
  const double elapsedMs =
      static_cast<double>(clock_() - startClock_) * 1000.0 / static_cast<double>(CLOCKS_PER_SEC);
  if (elapsedMs <= timeBudget_) return false;
  timedOut_ = true;
  return true;
}

bool StdANDOperand::hasNext() {
  if (nbLists_ == 1) return !its_.empty() && its_[0]->hasMore();
  if (!started_) {
    started_ = true;
    pending_.clear();
    // Without operands the count of 0 on the candidate would equal its_.size(), and computeNext()
    // would report document 0 as a match.
    if (its_.empty()) finished_ = true;
    if (!finished_) {
      // No match can lie below the highest first document: operands on 3, 7 and 5 start at
      // candidate 7.
      for (const auto& op : its_) minDID_ = std::max(minDID_, op->getDID());
      computeNext();
    }
  }
  return pending_.did >= 0;
}

uint32_t StdANDOperand::next() {
  if (nbLists_ == 1) {
    StdOROperand& op = *its_[0];
    const bool ok = op.advance();
    assert(ok);
    (void)ok;
    current_.clear();
    current_.did = op.getDID();
    op._analyze();
    current_.info = op.bestDistanceInformation();
    current_.listIds.push_back(op.bestListId());
    appendRange(current_.wordPositions, op.bestPositions());
    appendRange(current_.mergedPositions, op.mergedPositions());
    return op.getDID();
  }
  assert(pending_.did >= 0);
  // The swap hands the old result's vectors to computeNext(), which clears and refills them.
  std::swap(current_, pending_);
  computeNext();
  return static_cast<uint32_t>(current_.did);
}

std::span<const uint32_t> StdANDOperand::getWordPositions() const {
  if (nbLists_ != 1 || current_.wordPositions.ranges.empty()) return {};
  return current_.wordPositions.of(0);
}

// Copies the operand's summary into r, since computeNext() advances the operand right afterwards.
void StdANDOperand::appendOperand(Result& r, StdOROperand& op) {
  op._analyze();
  r.listIds.push_back(op.bestListId());
  appendRange(r.wordPositions, op.bestPositions());
  appendRange(r.mergedPositions, op.mergedPositions());
  r.info.addOperand(op.bestDistanceInformation());
}

void StdANDOperand::computeNext() {
  pending_.clear();
  while (!finished_) {
    if (budgetExceeded()) {
      finished_ = true;
      return;
    }
    // Bring every operand onto the candidate; one above it raises it.
    std::size_t onCandidate = 0;
    for (const auto& op : its_) {
      if (op->getDID() < minDID_ && !op->seek(minDID_)) {
        finished_ = true;
        return;
      }
      if (op->getDID() == minDID_) {
        ++onCandidate;
      } else {
        minDID_ = op->getDID();
        // The operands counted so far stand on the old, lower candidate, so only this one counts.
        // The next round seeks the others up to it.
        onCandidate = 1;
      }
    }
    if (onCandidate != its_.size()) continue;

    pending_.did = minDID_;
    uint32_t nextCandidate = minDID_;
    for (const auto& op : its_) {
      appendOperand(pending_, *op);
      if (!op->advance()) {
        // The loop still goes on, because the remaining operands belong to this last match too;
        // the next computeNext() then leaves pending_ empty.
        finished_ = true;
      } else {
        // If the operands advance to 15, 20 and 13, the next candidate is 20.
        nextCandidate = std::max(nextCandidate, op->getDID());
      }
    }
    minDID_ = nextCandidate;
    return;
  }
}

}  // namespace quarrix
