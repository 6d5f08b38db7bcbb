#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "menu/usage/ORVDataCollection.h"

// One tap on a place: a row of the Hub table MDC (no key; every write adds a
// row). Kinds (`type`): 1 the place's screen opened from a list, 2 its
// article opened from a guide list, 3 shown on the map from a guide list,
// 4 a search result chosen, 5 its marker selected, 6 its screen opened from
// the map. The list position is not stored.
class ORVDataCollectionMapObject : public ORVDataCollection {
 public:
  static constexpr std::int32_t kOpenedFromList = 1;
  static constexpr std::int32_t kArticleFromList = 2;
  static constexpr std::int32_t kShownOnMapFromList = 3;
  static constexpr std::int32_t kSearchResult = 4;
  static constexpr std::int32_t kMarkerSelected = 5;
  static constexpr std::int32_t kOpenedFromMap = 6;

  ORVDataCollectionMapObject();
  // A tap on `place` now: its unique id, its map-database id and its
  // distance (setDistanceForMapObject). Main thread.
  static std::shared_ptr<ORVDataCollectionMapObject> initWithMapObject(
      const ORVGenericMapObject& place);
  static std::shared_ptr<ORVDataCollectionMapObject> initWithResultSet(const base::ResultSet& row);

  const std::optional<std::int64_t>& uniqueID() const { return uniqueID_; }
  const std::optional<std::int64_t>& orvaneID() const { return orvaneID_; }
  std::int32_t type() const { return type_; }
  void setType(std::int32_t type) { type_ = type; }
  const std::optional<std::int64_t>& listPosition() const { return listPosition_; }
  void setListPosition(std::optional<std::int64_t> position) { listPosition_ = position; }
  const std::optional<std::string>& searchTerm() const { return searchTerm_; }
  void setSearchTerm(std::optional<std::string> term) { searchTerm_ = std::move(term); }

  // Inserts the row with persist state 1; kPersistInserted or kPersistFailed.
  int persistDeleteModeLastDBCommand(base::Database& db, bool deleteMode,
                                     int lastDBCommand) override;
  // Reads orvaneID, uniqueID, t, d, ts, st and persistState.
  void setValuesFromResultSet(const base::ResultSet& row) override;
  // {"tt", "t", "s" (null without a distance), "ui", "orvi", "lp", "st"
  // (the last four only when set)}.
  std::optional<std::string> serializeObject() override;

 private:
  std::optional<std::int64_t> uniqueID_;
  std::optional<std::int64_t> orvaneID_;
  std::int32_t type_ = 0;
  std::optional<std::int64_t> listPosition_;
  std::optional<std::string> searchTerm_;
};
