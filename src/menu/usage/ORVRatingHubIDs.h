#pragma once

#include <cstdint>
#include <memory>
#include <optional>

// Where a rating tap finds its rating's Hub id by the rating's local id. The
// ratings subsystem installs its own with ORVDataCollectionRecommendation::
// setRatingHubIDs(); until then the Hub id is read from the Hub table
// "Recommendation" through the Hub database queue.
class ORVRatingHubIDs {
 public:
  virtual ~ORVRatingHubIDs() = default;
  // The Hub id, or nothing when the rating has none (not synchronised yet)
  // or is not stored. Any thread, also inside the Hub database queue.
  virtual std::optional<std::int64_t> hubIDForRatingLocalID(std::int64_t localID) = 0;
};
