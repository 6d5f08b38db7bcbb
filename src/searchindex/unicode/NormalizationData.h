#pragma once

#include <cstddef>
#include <cstdint>

// The engine's character tables. They are generated at build time by the
// qxtables tool from the Unicode Character Database and compiled into this
// library. Every text is cut and folded through them, when an index is
// compiled and when it is queried, so an index is only searchable with the
// tables it was built with.
namespace quarrix {

// Bits of NormalizationEntry::classFlags.
inline constexpr std::uint8_t kWordCharacter = 0x01;
// A character that is a word on its own (CJK scripts written without spaces);
// always set together with kWordCharacter.
inline constexpr std::uint8_t kIsolatedCharacter = 0x02;

// One entry per UTF-16 code unit (10 bytes, fields in this order).
struct NormalizationEntry {
  char16_t lower;                     // simple lower-case mapping; 0 = none
  char16_t upper;                     // simple upper-case mapping; 0 = none
  std::uint16_t expansionIndex;       // start of this unit's run in staticNormalizationData2
  std::uint8_t expansionLength;       // units replacing this one when folding; 0 = unchanged
  std::uint8_t classFlags;            // kWordCharacter, kIsolatedCharacter
  std::uint16_t approximationCounts;  // low byte: distance-1 variants, high byte: distance-2
};
static_assert(sizeof(NormalizationEntry) == 10);

inline constexpr std::size_t kNormalizationEntryCount = 65536;

// Indexed by code unit.
extern const NormalizationEntry staticNormalizationData[kNormalizationEntryCount];

// Expansion table. At an entry's expansionIndex stand its expansion
// (expansionLength units), then its distance-1 approximations, then its
// distance-2 approximations. Every run lies inside the array.
extern const char16_t staticNormalizationData2[];
extern const std::size_t staticNormalizationData2Size;

inline const NormalizationEntry& normalizationEntry(char16_t unit) {
  return staticNormalizationData[unit];
}

}  // namespace quarrix
