#pragma once

#include <memory>

#include "places/ORVHubPlaceFacade.h"

// The data facade as the place model asks it, as far as the Hub's place cache
// answers: place-cache rows become places and places find their local ids
// (ORVHubObjectController). The active user and the user rows come from the
// facade it was made over (`rest`) when that one answers them, else from the
// data facade (its active user, a user record of the row); the stored
// ratings and lists go to `rest` (in the program, layers of user data and of
// the ratings over this one answer them). Any thread; the row operations on the
// thread that holds the rows (the active user asked there is the one held, or
// null before the first one was made).
class ORVHubPlaceCacheFacade final : public ORVHubPlaceFacadeLayer {
 public:
  explicit ORVHubPlaceCacheFacade(std::shared_ptr<ORVHubPlaceFacade> rest);

  std::shared_ptr<ORVActiveUser> activeUser() override;
  std::optional<std::int64_t> getLocalMapIDFromUniqueID(
      std::optional<std::int64_t> uniqueId) override;
  std::optional<std::int64_t> getLocalMapIDFromOrvaneID(
      std::optional<std::int64_t> orvaneId) override;
  std::shared_ptr<ORVMapObject> getMapObjectByResultSet(const base::ResultSet& row) override;
  std::optional<std::vector<std::shared_ptr<ORVMapObject>>> getMapObjectsFromCacheByResultSet(
      base::ResultSet& rows) override;
  std::shared_ptr<ORVHubUserRecord> userWithResultSet(const base::ResultSet& row) override;
};
