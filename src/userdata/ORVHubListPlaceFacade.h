#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "places/ORVHubPlaceFacade.h"

class ORVHubListMapObj;

// The data facade as the place model asks it, with the lists that hold a place
// answered here: the memberships are rows of the user's lists, which live in
// user data above the Hub. Every other question goes to the facade it was made
// over (`below`, the Hub's). Installed by ORVUserDataServices::install().
// Any thread but the Hub database queue's.
class ORVHubListPlaceFacade final : public ORVHubPlaceFacade {
 public:
  explicit ORVHubListPlaceFacade(std::shared_ptr<ORVHubPlaceFacade> below);

  // The place's memberships not removed, by list id, found by the first
  // identity the place has: its local id, else its catalogue id, else its
  // unique id (both through the place cache). Each membership carries the
  // place's local id, nothing when the place has none. No identity, no
  // query; empty for a place on no list.
  static std::map<std::int64_t, std::shared_ptr<ORVHubListMapObj>> membershipsForMapObject(
      const ORVMapObject& place);

  // The lists of the place's memberships, by list id. A membership whose list
  // is deleted (its rows stay until the deletion is pushed) or missing is left
  // out, as the list counts leave it out.
  ORVPersonalListsById listsForMapObject(const ORVMapObject& place) override;

  std::shared_ptr<ORVActiveUser> activeUser() override;
  std::optional<std::int64_t> getLocalMapIDFromUniqueID(
      std::optional<std::int64_t> uniqueId) override;
  std::optional<std::int64_t> getLocalMapIDFromOrvaneID(
      std::optional<std::int64_t> orvaneId) override;
  ORVRatingList recommendationsForLocalMapObject(const ORVMapObject& place) override;
  std::string sqlStringForRatings() override;
  std::shared_ptr<ORVMapObject> getMapObjectByResultSet(const base::ResultSet& row) override;
  std::optional<std::vector<std::shared_ptr<ORVMapObject>>> getMapObjectsFromCacheByResultSet(
      base::ResultSet& rows) override;
  std::shared_ptr<ORVHubUserRecord> userWithResultSet(const base::ResultSet& row) override;

 private:
  const std::shared_ptr<ORVHubPlaceFacade> below_;
};
