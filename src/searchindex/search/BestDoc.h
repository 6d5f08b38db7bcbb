#pragma once

#include <cstdint>
#include <vector>

#include "searchindex/search/MatchedWord.h"

namespace quarrix {

// The ranking values of one candidate document, compared under the
// collector's ranking order (RankingCriteria.h). A record with documentId -1
// is empty. Owned by CompiledIndexInterpreterBestDocs.
struct BestDoc {
  explicit BestDoc(const std::vector<uint32_t>* order) : rankingOrder(order) { reset(); }

  // The empty record: typos, geoDistance, firstApproxPosition, proximity,
  // documentId and score all ones, firstMatchedWordPosition 8, no exact or
  // matched words.
  void reset();
  bool isEmpty() const { return documentId == -1; }

  // -1 when this record ranks before a candidate with these values, 1 when
  // after it, 0 when no criterion separates them. With an empty ranking
  // order: typos, geoDistance, proximity, firstMatchedWordPosition,
  // nbExactWords, score (the default order). Unsigned criteria compare as
  // unsigned, firstApproxPosition and score as signed.
  int compare(uint32_t otherTypos, uint32_t otherGeoDistance, uint32_t otherNbExactWords,
              int32_t otherFirstApproxPosition, uint32_t otherFirstMatchedWordPosition,
              uint32_t otherProximity, int32_t otherScore) const;
  int compare(const BestDoc& o) const {
    return compare(o.typos, o.geoDistance, o.nbExactWords, o.firstApproxPosition,
                   o.firstMatchedWordPosition, o.proximity, o.score);
  }

  const std::vector<uint32_t>* rankingOrder;  // the collector's, shared by all records
  // Smallest word position (attribute x 1000 + word index) of any match.
  uint32_t firstMatchedWordPosition = 8;
  uint32_t proximity = 0;    // words between the matches
  uint32_t typos = 0;        // in tenths
  uint32_t geoDistance = 0;  // metres; 0 without a radius
  // Smallest common-prefix length among the words matched with typos; 0
  // without typos.
  int32_t firstApproxPosition = 0;
  int32_t documentId = -1;
  int32_t score = 0;
  uint32_t nbExactWords = 0;
  std::vector<InterpreterMatchedWord> matchedWords;
};

// Orders records best first, empty records last.
struct BestDocsComparator {
  bool operator()(const BestDoc* x, const BestDoc* y) const {
    if (x->isEmpty() != y->isEmpty()) return !x->isEmpty();
    return x->compare(*y) < 0;
  }
};

}  // namespace quarrix
