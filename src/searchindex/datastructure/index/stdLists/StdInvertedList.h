#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace quarrix {

// Position value that stands for "no position" (tags, exact keys without one).
inline constexpr uint32_t kNoPosition = UINT32_MAX;
// Positions are stored as differences of at most this value.
inline constexpr uint32_t kMaxPositionDifference = 65535;

// One posting of a StdInvertedList: the document and its slice of the list's
// position array.
struct StdInternalPosting {
  uint32_t did = 0;
  uint32_t positionsOffset = 0;
  uint32_t positionsLength = 0;
};

// A posting handed to StdInvertedList::add: a document and one word position
// (kNoPosition for none).
struct Posting {
  uint32_t did = 0;
  uint32_t position = kNoPosition;
};

// The index compiler's in-memory standard inverted list of one key: postings
// in increasing document order, each with the distinct positions of the key in
// the document, stored as differences (the first value of a posting is its
// first position itself). A position difference of 65536 or more, and every
// position when storePositions is off, is dropped.
class StdInvertedList {
 public:
  explicit StdInvertedList(bool storePositions) : storePositions_(storePositions) {}

  // Adds one occurrence. Postings must come in increasing document order and,
  // inside a document, in increasing position order: a lower document raises
  // errors::kInvalidDidOrder, a lower position of the same document
  // errors::kInvalidPositionOrder (nothing changes then). A repeated position
  // is ignored.
  void add(Posting posting);

  bool storePositions() const { return storePositions_; }
  const std::vector<StdInternalPosting>& postings() const { return postings_; }
  // The position differences of one posting.
  std::span<const uint32_t> positionsOf(const StdInternalPosting& p) const {
    return std::span<const uint32_t>(positions_).subspan(p.positionsOffset, p.positionsLength);
  }

 private:
  std::vector<StdInternalPosting> postings_;
  std::vector<uint32_t> positions_;
  uint32_t lastPosition_ = 0;
  bool storePositions_;
};

}  // namespace quarrix
