#pragma once

#include <cstdint>

// The compiled index file: the one binary file a search index lives in (the
// place index ".idx", the boundary index ".bidx", "category_names.idx",
// "hub.idx"). Encodings are those of utils/BinaryReader.h. In order:
//
//   #   field             encoding                 present
//   1   magic             varint 120               always
//   2   format version    varint 0..11             always
//   3   suggestNbResults  varint                   version >= 1 (else 0)
//   4   nbDocs            varint                   always; document ids 0 .. nbDocs-1
//   5   classVersion      varint                   version >= 2 (else 0)
//   6   list kind         byte, 0 = compact        version >= 5 (else compact)
//   7   geo flag          byte, 1 = geo trie       version >= 6 (else none)
//   8   offset width      byte                     version >= 9 (else 4)
//   9   document offsets  nbDocs n-byte integers   version >= 1 (version 0: nbDocs
//                         of the offset width      varint deltas, summed)
//   10  documents         buffer (never absent)    always
//   11  word trie         buffer                   always
//   12  UID trie          buffer                   version >= 3
//   13  exact-and-tag     buffer                   version >= 7
//   14  geo trie          buffer                   version >= 6 and geo flag 1
//
// Fields 1 to 8 are the header (IndexHeader); the interpreter and the
// compiler handle the sections after it.
namespace quarrix {

inline constexpr uint32_t kIndexMagic = 120;
// The newest format version; the compiler writes it unless asked for 2, 4, 8 or 9.
inline constexpr uint32_t kIndexFormatVersion = 11;
inline constexpr uint32_t kDefaultSuggestNbResults = 20;
inline constexpr uint32_t kDefaultOffsetWidth = 4;
// List-kind byte values the compiler writes (readers take any non-zero value as standard).
inline constexpr uint8_t kCompactListsByte = 0;
inline constexpr uint8_t kStandardListsByte = 1;
inline constexpr uint8_t kGeoTrieByte = 1;
// A list with at least this many postings gets a best-docs list.
inline constexpr uint32_t kBestDocsThreshold = 10000;

// Trie keys of the UID trie and of the exact-and-tag trie (followed by the
// unique id, the normalised word or the tag), and the letters of geo keys.
inline constexpr char16_t kUidKeyPrefix[] = u"uid:";
inline constexpr char16_t kExactKeyPrefix[] = u"exact:";
inline constexpr char16_t kTagKeyPrefix[] = u"tag:";
inline constexpr char16_t kGeoLatitudeLetter = u'A';
inline constexpr char16_t kGeoLongitudeLetter = u'O';

// Which optional fields and sections a format version carries.
constexpr bool indexHasSuggestNbResults(uint32_t version) {
  return version >= 1;
}
constexpr bool indexHasClassVersion(uint32_t version) {
  return version >= 2;
}
constexpr bool indexHasUidTrie(uint32_t version) {
  return version >= 3;
}
constexpr bool indexHasListKind(uint32_t version) {
  return version >= 5;
}
constexpr bool indexHasGeoFlag(uint32_t version) {
  return version >= 6;
}
constexpr bool indexHasExactTagTrie(uint32_t version) {
  return version >= 7;
}
constexpr bool indexHasTags(uint32_t version) {
  return version >= 8;
}
constexpr bool indexHasOffsetWidth(uint32_t version) {
  return version >= 9;
}
// Position blocks of standard lists: byte length (>= 10) or count (< 10) first.
constexpr bool indexHasPositionByteLengths(uint32_t version) {
  return version >= 10;
}

}  // namespace quarrix
