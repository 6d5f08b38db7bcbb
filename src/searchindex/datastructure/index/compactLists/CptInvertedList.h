#pragma once

#include <cstdint>
#include <vector>

namespace quarrix {

// One posting of a CptInvertedList: the document and its bit byte (bit p set
// when the key occurs at word position p, for p = 0 .. 7).
struct CptInternalPosting {
  uint32_t did = 0;
  uint8_t bits = 0;
};

// The index compiler's in-memory compact inverted list of one key: postings
// in increasing document order with their bit bytes, and the list's bit flag
// (on for words and "exact:" keys, off for "tag:" keys and geo cells).
class CptInvertedList {
 public:
  explicit CptInvertedList(bool bitFlag) : bitFlag_(bitFlag) {}

  // Adds an occurrence: a new document appends a posting, the last document
  // again ORs bits into its bit byte, a lower document raises
  // errors::kInvalidDidOrder (nothing changes then).
  void add(uint32_t did, uint8_t bits);

  bool bitFlag() const { return bitFlag_; }
  const std::vector<CptInternalPosting>& postings() const { return postings_; }

 private:
  std::vector<CptInternalPosting> postings_;
  bool bitFlag_;
};

}  // namespace quarrix
