#pragma once

#include <cstdint>

namespace quarrix {

// What one inverted list says about a match, carried by every list reader and
// combined by the operands. Filled by the reader's creator and never changed
// by the reader:
//   word lists  typos (in tenths: 10 per typo), firstApproxPosition (common
//               prefix length of the matched and the query word), wordLength
//               (query word length in units), nbExactWords 1 for the exact
//               list of the query word;
//   geo lists   their cell as latitudeCell or longitudeCell;
//   tag lists and the compiler's caches: all zero.
struct DistanceInformation {
  uint32_t typos = 0;
  uint32_t firstApproxPosition = 0;
  uint32_t wordLength = 0;
  uint32_t latitudeCell = 0;
  uint32_t longitudeCell = 0;
  uint32_t nbExactWords = 0;

  // The starting point of an AND result: no typos, no approximated position.
  static DistanceInformation forANDResult() {
    DistanceInformation d;
    d.firstApproxPosition = UINT32_MAX;
    return d;
  }

  // Adds one operand's match to an AND result: typos and exact words are
  // summed, cells are taken when set, and the first approximated position is
  // lowered by operands matched with typos.
  void addOperand(const DistanceInformation& o) {
    typos += o.typos;
    nbExactWords += o.nbExactWords;
    if (o.latitudeCell != 0) latitudeCell = o.latitudeCell;
    if (o.longitudeCell != 0) longitudeCell = o.longitudeCell;
    if (o.typos != 0 && o.firstApproxPosition < firstApproxPosition) {
      firstApproxPosition = o.firstApproxPosition;
    }
  }

  bool operator==(const DistanceInformation&) const = default;
};

}  // namespace quarrix
