/*
 * Walks a copy of the const reader, buffer after buffer, so the caller's position stays put.
 */
#include "searchindex/datastructure/trie/DecodeTrieEntry.h"

namespace quarrix {

DecodeTrieEntry::DecodeTrieEntry(const BinaryReader& value) {
  if (!value.hasData()) return;
  BinaryReader r = value;
  for (int i = 0; i < kMaxEntries && !r.atEnd(); ++i) entries_[i] = r.readBuffer();
}

}  // namespace quarrix
