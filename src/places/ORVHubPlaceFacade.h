#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "places/ORVPersonalList.h"
#include "places/ORVRatingRecord.h"

namespace base {
class ResultSet;
}
class ORVActiveUser;
class ORVHubUserRecord;
class ORVMapObject;

// The Hub data facade, as far as places ask it; the Hub implements it. The
// lookups run inside the Hub database queue and return when done; never call
// them on that queue or while holding a map connection's lock. The row
// operations below are called with rows of a statement run inside that queue,
// on the queue's thread; they read the row and nothing else of the database.
class ORVHubPlaceFacade {
 public:
  virtual ~ORVHubPlaceFacade() = default;

  // The active user (signed in or local), or null.
  virtual std::shared_ptr<ORVActiveUser> activeUser() = 0;
  // The place's row id in the local Hub database, found by its unique id or
  // by its id in the map database; nothing for no id or no row.
  virtual std::optional<std::int64_t> getLocalMapIDFromUniqueID(
      std::optional<std::int64_t> uniqueId) = 0;
  virtual std::optional<std::int64_t> getLocalMapIDFromOrvaneID(
      std::optional<std::int64_t> orvaneId) = 0;
  // The place's ratings stored in the Hub database and not deleted, newest first.
  virtual ORVRatingList recommendationsForLocalMapObject(const ORVMapObject& place) = 0;
  // The personal lists that contain the place and are not deleted, by list id.
  virtual ORVPersonalListsById listsForMapObject(const ORVMapObject& place) = 0;

  // The rating-visibility condition, appended to statements over the
  // recommendation table aliased r: it hides agreements that repeat a rating
  // of the user or the user's own agreements, and ratings by users who are
  // neither the user nor followed. Its seven "?" take, in order: own id, 2,
  // own id, own id, 2, own id, 2 (own id: the active user's id).
  virtual std::string sqlStringForRatings() = 0;
  // The place a row with the columns of the Hub's place table describes;
  // null when the row gives none.
  virtual std::shared_ptr<ORVMapObject> getMapObjectByResultSet(const base::ResultSet& row) = 0;
  // The places of the remaining rows, in row order (rows that give none are
  // skipped); nothing when there are no rows at all.
  virtual std::optional<std::vector<std::shared_ptr<ORVMapObject>>>
  getMapObjectsFromCacheByResultSet(base::ResultSet& rows) = 0;
  // A user record from a row with the columns of the Hub's user table.
  virtual std::shared_ptr<ORVHubUserRecord> userWithResultSet(const base::ResultSet& row) = 0;
};

// A facade made over another: every question goes to the one below. A facade
// that answers some questions itself derives from this and overrides those.
class ORVHubPlaceFacadeLayer : public ORVHubPlaceFacade {
 public:
  explicit ORVHubPlaceFacadeLayer(std::shared_ptr<ORVHubPlaceFacade> below);

  std::shared_ptr<ORVActiveUser> activeUser() override;
  std::optional<std::int64_t> getLocalMapIDFromUniqueID(
      std::optional<std::int64_t> uniqueId) override;
  std::optional<std::int64_t> getLocalMapIDFromOrvaneID(
      std::optional<std::int64_t> orvaneId) override;
  ORVRatingList recommendationsForLocalMapObject(const ORVMapObject& place) override;
  ORVPersonalListsById listsForMapObject(const ORVMapObject& place) override;
  std::string sqlStringForRatings() override;
  std::shared_ptr<ORVMapObject> getMapObjectByResultSet(const base::ResultSet& row) override;
  std::optional<std::vector<std::shared_ptr<ORVMapObject>>> getMapObjectsFromCacheByResultSet(
      base::ResultSet& rows) override;
  std::shared_ptr<ORVHubUserRecord> userWithResultSet(const base::ResultSet& row) override;

 protected:
  ORVHubPlaceFacade& below() const { return *below_; }

 private:
  const std::shared_ptr<ORVHubPlaceFacade> below_;
};
