#pragma once

#include <cstdint>
#include <vector>

#include "hub/ORVHubResponse.h"

// One place's Hub id with the global unique id the Hub's id converter gives
// it. Both are whole numbers that the Hub database's integer columns hold
// (0 to 2^63 - 1).
struct ORVHubUniqueIdPair {
  std::int64_t hubId = 0;
  std::int64_t uniqueId = 0;
};

// The reply of the id converter: the pairs in reply order, in batches of at
// most kUniqueIdBatchSize pairs. After every full batch a new one begins, and
// the last batch is always there, so 1,000 pairs give 500, 500 and an empty
// batch, and a reply without pairs one empty batch. Each batch is written in
// one transaction. Empty when the request failed.
struct ORVHubUniqueIdsResponse {
  static constexpr std::size_t kUniqueIdBatchSize = 500;
  ORVHubResponse response;
  std::vector<std::vector<ORVHubUniqueIdPair>> batches;
};

// One place's Hub id with its Hub score, a finite number.
struct ORVHubScorePair {
  std::int64_t hubId = 0;
  double score = 0;
};

struct ORVHubScoresResponse {
  ORVHubResponse response;
  std::vector<ORVHubScorePair> scores;
};

// The Hub's scores of places, asked by the one-time import of older saved
// places.
class ORVHubScoreController {
 public:
  ORVHubScoreController() = delete;

  // POST "score/mapobj" with {"hubid": the Hub ids joined by ","}, sent with
  // the request's default time-out; "return" is an array of pairs [Hub id,
  // score]. A pair that is not two numbers, whose Hub id is no whole number
  // a column holds or whose score is not finite is left out (logged). On
  // failure (transport, HTTP 500, a body that is not JSON, "success" false)
  // there are no pairs. Blocks the calling thread; touches no database.
  static ORVHubScoresResponse getScoreForMapObjectHubIds(const std::vector<std::int64_t>& hubIds);
};
