#pragma once

#include <memory>
#include <string>

#include "places/ORVHubPlaceFacade.h"

// The data facade's rating questions as places ask them: a place's stored
// ratings and the rating-visibility condition; every other question goes to
// the facade below. Any thread except the Hub database queue.
class ORVHubRatingPlaceFacade final : public ORVHubPlaceFacadeLayer {
 public:
  using ORVHubPlaceFacadeLayer::ORVHubPlaceFacadeLayer;

  // The place's ratings in the Hub database that are not deleted, newest
  // first, without the visibility condition; none for a place without local
  // id. Enters the Hub queue.
  ORVRatingList recommendationsForLocalMapObject(const ORVMapObject& place) override;
  std::string sqlStringForRatings() override;
};
