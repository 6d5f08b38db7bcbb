#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "places/ORVPersonalList.h"
#include "places/ORVRatingRecord.h"

class ORVActiveUser;
class ORVMapObject;

// The Hub data facade, as far as places ask it; the Hub implements it. The
// lookups run inside the Hub database queue and return when done; never call
// them on that queue or while holding a map connection's lock.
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
};
