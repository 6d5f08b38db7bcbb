/*
 * Answers places' questions about ratings: a place's rows are read from the Hub database into
 * records, and the visibility condition is taken from ORVRecommendationSingleton.
 */
#include "ratings/ORVHubRatingPlaceFacade.h"

#include "hub/ORVHubPersistController.h"
#include "places/ORVHubRecord.h"
#include "places/ORVMapObject.h"
#include "platform/base/Database.h"
#include "ratings/ORVHubRatingRecord.h"
#include "ratings/ORVRecommendationSingleton.h"

ORVRatingList ORVHubRatingPlaceFacade::recommendationsForLocalMapObject(const ORVMapObject& place) {
  ORVRatingList ratings;
  const auto localId = place.localMapObjectId();
  if (!localId) return ratings;
  ORVHubPersistController::sharedInstance()->inDatabase([&](base::Database& db) {
    auto rows = db.query(
        "Select * from recommendation r where r.mapobj_id=? and r.persiststate !=? order by "
        "lastUpdated desc ",
        {*localId, ORVHubRecord::kStateDeleted});
    // Each row is turned into a record inside the block, while the database is held. No author is
    // passed, so the record looks its author up when asked.
    while (rows.next())
      ratings.push_back(ORVHubRatingRecord::initRecommendationWithResultSet(rows));
  });
  return ratings;
}

std::string ORVHubRatingPlaceFacade::sqlStringForRatings() {
  return ORVRecommendationSingleton::sqlStringForRatings();
}
