#pragma once

#include <array>

#include "searchindex/utils/BinaryReader.h"

namespace quarrix {

// Splits a trie value made of consecutive buffers (up to four) into readers,
// one per buffer. Entries after the end of the value, and absent buffers,
// are readers without data. A buffer or varint running past the value raises
// quarrix::Exception (kUnableToFetchBuffer, kEndOfStream).
class DecodeTrieEntry {
 public:
  static constexpr int kMaxEntries = 4;

  explicit DecodeTrieEntry(const BinaryReader& value);

  // Reader over buffer i (0 to 3) of the value.
  const BinaryReader& entry(int i) const { return entries_[i]; }

 private:
  std::array<BinaryReader, kMaxEntries> entries_;
};

}  // namespace quarrix
