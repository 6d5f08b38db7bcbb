/*
 * Intersects the operands by moving them all towards a shared candidate document, minDID_. One
 * result is computed ahead: hasNext() finds the first, and next() makes it current and looks for
 * the following one, so with several operands hasNext() must come before the first next(). With a
 * single operand calls go straight to it.
 */
#include "searchindex/datastructure/index/compactLists/CptANDOperand.h"

#include <algorithm>
#include <cassert>

#include "searchindex/datastructure/index/compactLists/CptOROperand.h"

namespace quarrix {

void CptANDOperand::Result::clear() {
  did = -1;
  info = DistanceInformation::forANDResult();
  listIds.clear();
  bits.clear();
}

CptANDOperand::CptANDOperand(uint32_t nbLists) : ANDOperand(Kind::Compact), nbLists_(nbLists) {}

CptANDOperand::~CptANDOperand() = default;

void CptANDOperand::add(std::unique_ptr<CptOROperand> operand) {
  assert(its_.size() < nbLists_);
  assert(!started_);
  // A lone operand is stored without being advanced, because next() advances it before reading its
  // summary.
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

bool CptANDOperand::hasNext() {
  if (nbLists_ == 1) return !its_.empty() && its_[0]->hasMore();
  if (!started_) {
    started_ = true;
    pending_.clear();
    if (its_.empty()) finished_ = true;
    if (!finished_) {
      // No document below the highest first document can be in all operands, so the search starts
      // there.
      for (const auto& op : its_) minDID_ = std::max(minDID_, op->getDID());
      computeNext();
    }
  }
  return pending_.did >= 0;
}

uint32_t CptANDOperand::next() {
  if (nbLists_ == 1) {
    CptOROperand& op = *its_[0];
    const bool ok = op.advance();
    assert(ok);
    (void)ok;
    const CptORSummary& s = op.current();
    current_.clear();
    current_.did = s.did;
    current_.info = s.info;
    current_.listIds.push_back(s.listId);
    current_.bits.push_back(s.bits);
    return getDID();
  }
  assert(pending_.did >= 0);
  std::swap(current_, pending_);
  computeNext();
  return getDID();
}

// Operands {2, 5, 9} and {5, 9} start with candidate 5: the first seeks to 5, both match, and both
// advance to 9, which becomes the next candidate.
void CptANDOperand::computeNext() {
  pending_.clear();
  while (!finished_) {
    pending_.clear();
    std::size_t onCandidate = 0;
    uint32_t nextCandidate = minDID_;
    for (const auto& op : its_) {
      if (op->getDID() < minDID_ && !op->seek(minDID_)) {
        finished_ = true;
        pending_.clear();
        return;
      }
      if (op->getDID() == minDID_) {
        const CptORSummary& s = op->current();
        pending_.listIds.push_back(s.listId);
        pending_.bits.push_back(s.bits);
        pending_.info.addOperand(s.info);
        ++onCandidate;
        if (!op->advance()) {
          // The remaining operands still finish this round, so a match on an operand's last
          // document is not lost; the search ends afterwards.
          finished_ = true;
          continue;
        }
      }
      nextCandidate = std::max(nextCandidate, op->getDID());
    }
    const bool found = onCandidate == its_.size();
    if (found) pending_.did = minDID_;
    // Operands with documents left now stand above the old candidate, so it rises every round
    // until the search finishes.
    minDID_ = nextCandidate;
    if (found) return;
  }
  pending_.clear();
}

}  // namespace quarrix
