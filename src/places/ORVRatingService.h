#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "places/ORVRatingRecord.h"

namespace base {
class ResultSet;
}
class ORVHubUserRecord;
class ORVMapObject;

// Ratings as places need them: making a rating and the in-memory cache of
// ratings; the ratings subsystem implements it. Main thread, except the
// record from a row, which the query engines make inside the Hub database
// queue, on its thread.
class ORVRatingService {
 public:
  virtual ~ORVRatingService() = default;

  // A new rating of the place by the active user, with its message, rating
  // and the e-mail addresses of direct recipients; null when none can be made.
  // A rating record from a row with the columns of the Hub's recommendation
  // table, by `author` (null: no author row).
  virtual std::shared_ptr<ORVRatingRecord> recommendationWithResultSetAuthor(
      const base::ResultSet& row, std::shared_ptr<ORVHubUserRecord> author) = 0;
  virtual std::shared_ptr<ORVRatingRecord> recommendationForMapObject(
      ORVMapObject& place, const std::optional<std::string>& message, std::int64_t rating,
      const std::optional<std::vector<std::string>>& directEmails) = 0;
  // The cached ratings of the place; nothing when the cache holds none.
  virtual std::optional<ORVRatingList> getRecommendationsForMapObject(
      const ORVMapObject& place) = 0;
  // The cached ratings of featured users for the place; nothing when none.
  virtual std::optional<ORVRatingList> getRecommendationsFromFeatureableUser(
      const ORVMapObject& place) = 0;
  // Keep the cache in step with a rating added to or removed from the place.
  virtual void addRecommendationMapobj(const std::shared_ptr<ORVRatingRecord>& rating,
                                       const ORVMapObject& place) = 0;
  virtual void removeRecommendationMapobj(const std::shared_ptr<ORVRatingRecord>& rating,
                                          const ORVMapObject& place) = 0;
};
