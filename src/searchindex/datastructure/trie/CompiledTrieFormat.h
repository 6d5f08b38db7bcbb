#pragma once

#include <cstdint>

// The compiled trie: keys (sequences of 16-bit code units) mapped to opaque
// byte-string values, in one contiguous byte string that is read in place.
//
// Layout, in order (encodings of utils/BinaryReader.h):
//   marker        varint 101
//   version       varint; 1 when written, readers accept 0 and 1
//   nodes         node records, every node after the nodes it refers to; the root is last
//   key count     4-byte n-byte integer, only in version >= 1
//   root position 6-byte n-byte integer; only its low 32 bits count; the last 6 bytes
//
// The position of a node is the offset of its first byte from the marker
// byte. A node refers to another by a backward distance (its own position
// minus the other's), always >= 1; distance 0 means "no son".
//
// A node is a set of transitions in ascending code-unit order; a transition
// has a code unit, an optional value (a buffer; the absent buffer = none) and
// an optional son. The value of a key sits on the transition of its last code
// unit. Node records start with their kind byte:
//   1 HEADER_TRIE_NODE   varint n, then n x (varint unit, value buffer, varint son distance);
//                        a whole node of at most 4 transitions (the root: any count up to 4)
//   2 HEADER_TST_NODE    varint unit, value buffer, varint son distance, varint left
//                        distance, varint right distance: one transition of a node of more
//                        than 4 transitions, stored as a balanced search tree over the
//                        sorted transitions t[first .. first+f-1]: the record holds
//                        t[first + f/2], left leads to the f/2 before it, right to the
//                        f - f/2 - 1 after it; a subtree of at most 4 transitions is one
//                        kind-1 record. Both subtrees precede the record, left first.
//   3 HEADER_CHAIN_VALUE_NODE      varint n >= 1, n varint units, value buffer (present)
//   4 HEADER_CHAIN_SON_NODE        varint n, n varint units, varint son distance
//   5 HEADER_CHAIN_VALUE_SON_NODE  varint n, n varint units, value buffer, varint son distance
// Kinds 3 to 5 are chains: a run of one-transition nodes in one record; only
// the last unit carries a value and/or a son. A place inside a chain is the
// pair (chain position, number of units already consumed).
//
// Example: 'ab' -> 01, 'ac' -> 02, 'b' -> 03 is
//   65 01 | 01 02 62 02 01 00 63 02 02 00 | 01 02 61 00 0a 62 02 03 00
//   | 83 80 80 80 | 8c 80 80 80 80 80
namespace quarrix {

inline constexpr uint32_t kTrieMarker = 101;
inline constexpr uint32_t kTrieFormatVersion = 1;

enum TrieNodeKind : uint8_t {
  HEADER_TRIE_NODE = 1,
  HEADER_TST_NODE = 2,
  HEADER_CHAIN_VALUE_NODE = 3,
  HEADER_CHAIN_SON_NODE = 4,
  HEADER_CHAIN_VALUE_SON_NODE = 5,
};

// Most transitions one kind-1 record holds; larger nodes become kind-2 trees.
inline constexpr uint32_t kTrieMaxNAryTransitions = 4;
inline constexpr unsigned kTrieKeyCountBytes = 4;
inline constexpr unsigned kTrieRootPositionBytes = 6;

}  // namespace quarrix
