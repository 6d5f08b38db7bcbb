#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "menu/usage/ORVDataCollection.h"

class ORVHubPersistID;
class ORVRatingHubIDs;

// One tap on a rating (its detail screen opened): a row of the Hub table RDC
// (no key). `type` 1 when the user follows the rating's author, 2 when not.
class ORVDataCollectionRecommendation : public ORVDataCollection {
 public:
  static constexpr std::int32_t kAuthorFollowed = 1;
  static constexpr std::int32_t kAuthorNotFollowed = 2;

  ORVDataCollectionRecommendation();
  // A tap on the rating now, by its local id.
  static std::shared_ptr<ORVDataCollectionRecommendation> initWithRecommendation(
      const ORVHubPersistID& rating);
  static std::shared_ptr<ORVDataCollectionRecommendation> initWithResultSet(
      const base::ResultSet& row);

  // How serializeObject finds the rating's Hub id (null: the Hub table).
  static void setRatingHubIDs(std::shared_ptr<ORVRatingHubIDs> source);

  const std::optional<std::int64_t>& ratingLocalID() const { return ratingLocalID_; }
  std::int32_t type() const { return type_; }
  void setType(std::int32_t type) { type_ = type; }

  // Inserts the row with persist state 1; kPersistInserted or kPersistFailed
  // (also for a rating without local id: the column is NOT NULL).
  int persistDeleteModeLastDBCommand(base::Database& db, bool deleteMode,
                                     int lastDBCommand) override;
  // Reads rid, t, d, ts and persistState.
  void setValuesFromResultSet(const base::ResultSet& row) override;
  // {"tt", "r": the rating's Hub id, "s": the distance or ""}; {"tt"} alone
  // when the rating has no Hub id. The type is not part of it.
  std::optional<std::string> serializeObject() override;

 private:
  std::optional<std::int64_t> ratingLocalID_;
  std::int32_t type_ = 0;
};
