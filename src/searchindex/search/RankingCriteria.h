#pragma once

#include <array>
#include <cstdint>

namespace quarrix {

// Criteria of a ranking order, in the order they are compared; each one
// decides only where the earlier ones tie.
inline constexpr uint32_t RankingCriteria_numberOfTypos = 0;                // fewer first
inline constexpr uint32_t RankingCriteria_firstApproxPosition = 1;          // larger first
inline constexpr uint32_t RankingCriteria_positionOfFirstMatchedWord = 2;   // smaller first
inline constexpr uint32_t RankingCriteria_numberOfWordsBetweenMatches = 3;  // smaller first
inline constexpr uint32_t RankingCriteria_indexingScore = 4;                // larger first
inline constexpr uint32_t RankingCriteria_geoloc = 5;                       // smaller first
inline constexpr uint32_t RankingCriteria_numberOfExactWords = 6;           // more first
inline constexpr uint32_t RankingCriteria_max = 6;

// The order used until one is set.
inline constexpr std::array<uint32_t, 6> kDefaultRankingOrder = {
    RankingCriteria_numberOfTypos,
    RankingCriteria_geoloc,
    RankingCriteria_numberOfWordsBetweenMatches,
    RankingCriteria_positionOfFirstMatchedWord,
    RankingCriteria_numberOfExactWords,
    RankingCriteria_indexingScore};

}  // namespace quarrix
