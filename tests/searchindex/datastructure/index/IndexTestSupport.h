#pragma once

// Helpers of the index tests: lists built from readable postings, lists read
// back into readable postings, and trie lookups.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "searchindex/datastructure/index/compactLists/CptInvertedListReader.h"
#include "searchindex/datastructure/index/compactLists/CptInvertedListWriter.h"
#include "searchindex/datastructure/index/stdLists/StdInvertedListReader.h"
#include "searchindex/datastructure/index/stdLists/StdInvertedListWriter.h"
#include "searchindex/datastructure/trie/CompiledTrieInterpreter.h"
#include "searchindex/datastructure/trie/CompiledTrieIterator.h"
#include "searchindex/datastructure/trie/DecodeTrieEntry.h"
#include "searchindex/utils/BinaryReader.h"

namespace qxtest {

// A standard posting with absolute positions.
struct StdDoc {
  uint32_t did;
  std::vector<uint32_t> positions;
  bool operator==(const StdDoc&) const = default;
};

// A compact posting with its bit byte.
struct CptDoc {
  uint32_t did;
  uint8_t bits;
  bool operator==(const CptDoc&) const = default;
};

inline std::vector<uint8_t> stdList(const std::vector<StdDoc>& docs, bool withPositions = true,
                                    uint32_t formatVersion = 11) {
  quarrix::StdInvertedListWriter w(withPositions, formatVersion);
  for (const StdDoc& d : docs) {
    w.addDID(d.did, d.positions.data(), static_cast<uint32_t>(d.positions.size()));
  }
  return w.data();
}

inline std::vector<uint8_t> cptList(const std::vector<CptDoc>& docs, bool bitFlag = true) {
  quarrix::CptInvertedListWriter w(bitFlag);
  for (const CptDoc& d : docs) w.addDID(d.did, d.bits);
  return w.data();
}

// Delta-coded positions to absolute ones.
inline std::vector<uint32_t> absolute(std::span<const uint32_t> deltas) {
  std::vector<uint32_t> out;
  uint32_t p = 0;
  for (uint32_t d : deltas) out.push_back(p += d);
  return out;
}

inline std::vector<StdDoc> readStd(const quarrix::BinaryReader& list, bool withPositions = true,
                                   uint32_t formatVersion = 11) {
  quarrix::StdInvertedListReader r(
      list, quarrix::StdInvertedListReader::positionMode(formatVersion, withPositions));
  std::vector<StdDoc> out;
  while (!r.atEnd()) {
    r.next();
    out.push_back({r.getDID(), absolute(r.positions())});
  }
  return out;
}

inline std::vector<CptDoc> readCpt(const quarrix::BinaryReader& list) {
  quarrix::CptInvertedListReader r(list);
  std::vector<CptDoc> out;
  while (!r.exhausted()) {
    r.next();
    out.push_back({r.getDID(), r.bitByte()});
  }
  return out;
}

inline std::vector<uint32_t> didsOf(const std::vector<StdDoc>& docs) {
  std::vector<uint32_t> out;
  for (const StdDoc& d : docs) out.push_back(d.did);
  return out;
}
inline std::vector<uint32_t> didsOf(const std::vector<CptDoc>& docs) {
  std::vector<uint32_t> out;
  for (const CptDoc& d : docs) out.push_back(d.did);
  return out;
}

// The buffers of the value stored under key, or nothing when the key has no
// value.
inline std::optional<quarrix::DecodeTrieEntry> lookup(quarrix::CompiledTrieInterpreter& trie,
                                                      std::u16string_view key) {
  trie._lookup(key);
  if (!trie.resultValue().hasData()) return std::nullopt;
  return quarrix::DecodeTrieEntry(trie.resultValue());
}

// Which of the four buffers of a word value are present, as "1100" etc.
inline std::string presence(const quarrix::DecodeTrieEntry& e) {
  std::string s;
  for (int i = 0; i < quarrix::DecodeTrieEntry::kMaxEntries; ++i) {
    s += e.entry(i).hasData() ? '1' : '0';
  }
  return s;
}

}  // namespace qxtest
