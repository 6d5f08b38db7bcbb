/*
 * Reads the places one user rated, directly from the SQL engine instead of through engine(), and
 * caches them. The user and location text are read when the query runs, and their setters only
 * store the new value, so a cached result stays until releaseCaches is called.
 */
#include "guide/ORVGuideStructureUserRatings.h"

#include "guide/ORVGuideServices.h"
#include "places/ORVHubUserRecord.h"
#include "places/ORVMapObjectSearchInterface.h"

ORVGuideStructureUserRatings::ORVGuideStructureUserRatings(std::string name,
                                                           std::shared_ptr<ORVHubUserRecord> user,
                                                           std::optional<std::string> location)
    : ORVGuideStructure(std::move(name)), user_(std::move(user)), location_(std::move(location)) {}

ORVGuideStructure::Result ORVGuideStructureUserRatings::mapObjectFactoryObj() {
  return cachedOr([this]() -> Result {
    const auto sql = ORVGuideServices::current().sqlEngine();
    // Checked before the user is dereferenced for the query; a missing location is passed on as it
    // is.
    if (!user_ || !sql) return nullptr;
    return sql->mapObjectsWithRecommendationsForUserLocation(*user_, location_);
  });
}

void ORVGuideStructureUserRatings::releaseCaches() {
  setMapObjectFactoryObj(nullptr);
}

std::string ORVGuideStructureUserRatings::guideStructureScreenDescriptor() const {
  return "user ratings";
}
