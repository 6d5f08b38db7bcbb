/*
 * Turns a ready-made list of rated places into a cached result, filtered by root category when
 * type ids are set. New ratings, a new user or new type ids show only after the cache is released
 * and read again.
 */
#include "guide/ORVGuideStructureCityRatings.h"

#include <algorithm>

#include "places/ORVMapObject.h"

ORVGuideStructureCityRatings::ORVGuideStructureCityRatings(ORVPlaceList ratingsForCity,
                                                           std::string name,
                                                           std::shared_ptr<ORVHubUserRecord> user)
    : ORVGuideStructure(std::move(name)),
      ratingsForCity_(std::move(ratingsForCity)),
      user_(std::move(user)) {}

ORVGuideStructure::Result ORVGuideStructureCityRatings::mapObjectFactoryObj() {
  return cachedOr([this]() -> Result {
    // Filtering a copy leaves the full ratings intact, so a wider choice can bring places back.
    // With root types 3, 5, 3 and the id 3, two places are kept; a present but empty id list keeps
    // none.
    ORVPlaceList kept = ratingsForCity_;
    // Several ids keep the places of any of them.
    if (const auto& typeIds = mapObjectObjTypeIDs()) {
      std::erase_if(kept, [&](const auto& place) {
        return !place || std::find(typeIds->begin(), typeIds->end(),
                                   place->mapObjectRootTypeId()) == typeIds->end();
      });
    }
    ORVHubUserList authors;
    if (user_) authors.push_back(user_);
    return std::make_shared<ORVMapObjectFactoryReturnObject>(std::move(kept), std::move(authors));
  });
}

void ORVGuideStructureCityRatings::loadMapObjectsForLocation(const device::Location&) {
  sortCachedPlacesByDistance();
}

void ORVGuideStructureCityRatings::releaseCaches() {
  setMapObjectFactoryObj(nullptr);
}

std::string ORVGuideStructureCityRatings::guideStructureScreenDescriptor() const {
  return "user ratings";
}
