/*
 * Resets a candidate's ranking values and compares two candidates criterion by criterion until one
 * separates them. There are two paths that must agree: the default order is written out, while
 * another order is walked through rankingOrder with a switch. Both rest on two helpers that return
 * -1 when the first value ranks better, 0 on a tie and 1 otherwise, so a non-zero result ends the
 * comparison.
 */
#include "searchindex/search/BestDoc.h"

#include <algorithm>

#include "searchindex/search/RankingCriteria.h"

namespace quarrix {

namespace {

template <class T>
int smallerFirst(T a, T b) {
  return a == b ? 0 : (a < b ? -1 : 1);
}

template <class T>
int largerFirst(T a, T b) {
  return a == b ? 0 : (a > b ? -1 : 1);
}

// Whether the order compares as the default one: none given, or the same
// criteria in the same order.
bool isDefaultOrder(const std::vector<uint32_t>* order) {
  // With both ends given, std::equal also compares the lengths, so a mere start of the default
  // order, such as {0, 5}, goes through the general loop and leaves proximity out.
  return order == nullptr || order->empty() ||
         std::equal(order->begin(), order->end(), kDefaultRankingOrder.begin(),
                    kDefaultRankingOrder.end());
}

}  // namespace

// Position 8 would still rank before a real position such as 1000, so emptiness is told by
// documentId and not by comparing.
void BestDoc::reset() {
  typos = UINT32_MAX;
  geoDistance = UINT32_MAX;
  firstApproxPosition = -1;
  proximity = UINT32_MAX;
  documentId = -1;
  score = -1;
  firstMatchedWordPosition = 8;
  nbExactWords = 0;
  matchedWords.clear();
}

int BestDoc::compare(uint32_t otherTypos, uint32_t otherGeoDistance, uint32_t otherNbExactWords,
                     int32_t otherFirstApproxPosition, uint32_t otherFirstMatchedWordPosition,
                     uint32_t otherProximity, int32_t otherScore) const {
  if (isDefaultOrder(rankingOrder)) {
    // The default order written out: a search compares its candidates
    // thousands of times, and a dispatch per criterion costs more than the
    // comparisons themselves.
    if (int r = smallerFirst(typos, otherTypos)) return r;
    if (int r = smallerFirst(geoDistance, otherGeoDistance)) return r;
    if (int r = smallerFirst(proximity, otherProximity)) return r;
    if (int r = smallerFirst(firstMatchedWordPosition, otherFirstMatchedWordPosition)) return r;
    if (int r = largerFirst(nbExactWords, otherNbExactWords)) return r;
    return largerFirst(score, otherScore);
  }
  auto criterion = [&](uint32_t c) {
    switch (c) {
      case RankingCriteria_numberOfTypos:
        return smallerFirst(typos, otherTypos);
      case RankingCriteria_firstApproxPosition:
        return largerFirst(firstApproxPosition, otherFirstApproxPosition);
      case RankingCriteria_positionOfFirstMatchedWord:
        return smallerFirst(firstMatchedWordPosition, otherFirstMatchedWordPosition);
      case RankingCriteria_numberOfWordsBetweenMatches:
        return smallerFirst(proximity, otherProximity);
      case RankingCriteria_indexingScore:
        return largerFirst(score, otherScore);
      case RankingCriteria_geoloc:
        return smallerFirst(geoDistance, otherGeoDistance);
      case RankingCriteria_numberOfExactWords:
        return largerFirst(nbExactWords, otherNbExactWords);
      default:
        // An unknown criterion counts as a tie, so the next one decides.
        return 0;
    }
  };
  for (uint32_t c : *rankingOrder) {
    if (int r = criterion(c)) return r;
  }
  return 0;
}

}  // namespace quarrix
