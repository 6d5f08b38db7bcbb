#include "searchindex/search/BestDoc.h"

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

}  // namespace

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
        return 0;
    }
  };
  if (rankingOrder == nullptr || rankingOrder->empty()) {
    for (uint32_t c : kDefaultRankingOrder) {
      if (int r = criterion(c)) return r;
    }
    return 0;
  }
  for (uint32_t c : *rankingOrder) {
    if (int r = criterion(c)) return r;
  }
  return 0;
}

}  // namespace quarrix
