/*
 * Fills two views of the same shared records: refresh reads the ratings waiting for a push from
 * the Hub database, while setResult takes records from a caller. Both replace whatever was held
 * before.
 */
#include "ratings/ORVHubRecommendationList.h"

#include "platform/base/Database.h"
#include "ratings/ORVHubRatingRecord.h"

void ORVHubRecommendationList::refresh(base::Database& db) {
  ratings_.clear();
  result_.clear();
  auto rows = db.query(
      "select distinct r.*,m.Hub_MapObj_ID as hmapID from recommendation r, mapobject m where "
      "m.Local_MapObj_ID=r.mapobj_id and r.persistState>0 and recommendationID is null  union "
      "select distinct r.*,null as hmapID from recommendation r where r.persistState>0 and "
      "recommendationID is not null;");
  while (rows.next()) {
    auto rating = ORVHubRatingRecord::initRecommendationWithResultSet(rows);
    rating->setPersisted(true);
    rating->setMapObjId(rows.getInt64(kHUB_SQL_COL_HMAPID).value_or(0));
    rating->setPersisted(false);
    ratings_.push_back(rating);
    result_.push_back(rating);
  }
}

void ORVHubRecommendationList::setResult(Records records) {
  ratings_.clear();
  // A record of another type stays in result_ but is missing from ratings_, so the two lists may
  // differ in length.
  for (const auto& record : records) {
    if (auto rating = std::dynamic_pointer_cast<ORVHubRatingRecord>(record)) {
      ratings_.push_back(std::move(rating));
    }
  }
  result_ = std::move(records);
}
