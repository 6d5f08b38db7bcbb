/*
 * Finds the lists that hold a place, in two steps. The first reads the place's membership rows
 * inside the Hub database queue and makes small records that carry ids; the second, outside the
 * queue, asks each record for its list object. Keeping the steps apart matters because the second
 * may itself need the queue.
 */
#include "userdata/ORVHubListPlaceFacade.h"

#include "hub/ORVHubPersistController.h"
#include "places/ORVMapObject.h"
#include "platform/base/Database.h"
#include "platform/base/Log.h"
#include "userdata/ORVHubList.h"

namespace {

constexpr const char* kHubListPlaceFacadeLog = "userdata";
constexpr int kListPlaceRemovedState = 2;

}  // namespace

ORVHubListPlaceFacade::ORVHubListPlaceFacade(std::shared_ptr<ORVHubPlaceFacade> below)
    : ORVHubPlaceFacadeLayer(std::move(below)) {}

std::map<std::int64_t, std::shared_ptr<ORVHubListMapObj>>
ORVHubListPlaceFacade::membershipsForMapObject(const ORVMapObject& place) {
  std::map<std::int64_t, std::shared_ptr<ORVHubListMapObj>> memberships;
  const char* sql = nullptr;
  std::int64_t identity = 0;
  // Just the first identity present is tried: a place whose local id has no rows gets an empty
  // result, even if its catalogue id would match some.
  if (place.localMapObjectId()) {
    sql = "select list_id from list_mapobj where persistState!=? and list_mapobj_id=?";
    identity = *place.localMapObjectId();
  } else if (place.orvaneId()) {
    sql =
        "select list_id from list_mapobj where persistState!=? and list_mapobj_id in (select "
        "Local_MapObj_ID from MapObject where Orvane_ID=?) ";
    identity = *place.orvaneId();
  } else if (place.uniqueId()) {
    sql =
        "select list_id from list_mapobj where persistState!=? and list_mapobj_id in (select "
        "Local_MapObj_ID from MapObject where uniqueId=?) ";
    identity = *place.uniqueId();
  } else {
    return memberships;
  }
  ORVHubPersistController::sharedInstance()->inDatabase([&](base::Database& db) {
    auto rows = db.query(sql, {kListPlaceRemovedState, identity});
    while (rows.next()) {
      const auto listId = rows.getInt64(0);
      if (!listId) continue;
      auto membership = std::make_shared<ORVHubListMapObj>();
      membership->setListID(listId);
      membership->setMapObjID(place.localMapObjectId());
      // Keyed by list id: if two cached places share a unique id and both are on list 7, the map
      // holds list 7 once, with the record of the row read last.
      memberships[*listId] = std::move(membership);
    }
    // A failed read is logged, and the memberships read up to then are still returned.
    if (rows.failed()) {
      base::logError(kHubListPlaceFacadeLog)
          << "the lists of a place cannot be read: " << db.lastErrorMessage();
    }
  });
  return memberships;
}

ORVPersonalListsById ORVHubListPlaceFacade::listsForMapObject(const ORVMapObject& place) {
  ORVPersonalListsById lists;
  // The lists are looked up after the pass of the database queue: the list
  // cache may load itself, which needs the queue.
  for (const auto& [listId, membership] : membershipsForMapObject(place)) {
    if (auto list = membership->list()) lists.emplace(listId, std::move(list));
  }
  return lists;
}
