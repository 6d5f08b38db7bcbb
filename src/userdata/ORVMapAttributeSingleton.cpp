/*
 * Caches the attribute records of places in three tables that share the same record objects, one
 * table per kind of place id. A reload joins each attribute row with its place, fills a fresh set
 * of tables on the Hub database queue, swaps the set in under tablesMutex_ and, when cascading,
 * tells the place cache to take the new records. The lookups go through find, which picks a table
 * and returns a shared pointer. Nothing is loaded until a reload runs with reloadAllowed set.
 */
#include "userdata/ORVMapAttributeSingleton.h"

#include <set>

#include "hub/ORVHubPersistController.h"
#include "hub/ORVHubSQLColumns.h"
#include "places/ORVGenericMapObject.h"
#include "platform/base/Database.h"
#include "platform/base/Log.h"
#include "userdata/ORVHubMapObjAttributes.h"
#include "userdata/ORVMapObjectSingleton.h"
#include "userdata/ORVSharedInstance.h"

namespace {

constexpr const char* kMapAttributeSingletonLog = "userdata";

ORVSharedInstance<ORVMapAttributeSingleton>& mapAttributeSingletonInstance() {
  static ORVSharedInstance<ORVMapAttributeSingleton> value;
  return value;
}

}  // namespace

std::shared_ptr<ORVMapAttributeSingleton> ORVMapAttributeSingleton::sharedInstance() {
  return mapAttributeSingletonInstance().get([] {
    auto made = std::make_shared<ORVMapAttributeSingleton>();
    made->observe(made);
    return made;
  });
}

void ORVMapAttributeSingleton::resetSharedInstanceForTesting() {
  mapAttributeSingletonInstance().reset();
}

void ORVMapAttributeSingleton::observe(const std::shared_ptr<ORVMapAttributeSingleton>& self) {
  auto& center = base::NotificationCenter::defaultCenter();
  // Each callback holds the cache weakly, because the cache itself owns the observer tokens.
  std::weak_ptr<ORVMapAttributeSingleton> weak = self;
  for (const char* name : {"mapObjAttrChange", "hubULogOut"}) {
    observers_.push_back(center.addObserver(name, nullptr, [weak](const base::Notification&) {
      if (const auto cache = weak.lock()) cache->reloadAttributeList();
    }));
  }
}

// The member pointer names the table, so the lock and the miss (null) are handled in one place.
// The returned shared pointer keeps its record alive after a reload has replaced the tables.
std::shared_ptr<ORVHubMapObjAttributes> ORVMapAttributeSingleton::find(const Table Tables::*table,
                                                                       std::int64_t key) const {
  base::LockGuard lock(tablesMutex_);
  const Table& chosen = tables_.*table;
  const auto found = chosen.find(key);
  return found == chosen.end() ? nullptr : found->second;
}

std::shared_ptr<ORVHubMapObjAttributes> ORVMapAttributeSingleton::getMapAttributes(
    const ORVGenericMapObject& place) const {
  // The first id that is present decides, with no fallback: a place with local id 5 and unique id
  // 80 gets null when 5 has no entry, even if 80 has one.
  if (const auto& id = place.localMapObjectId()) return find(&Tables::byLocalId, *id);
  if (const auto& id = place.uniqueId()) return find(&Tables::byUniqueId, *id);
  if (const auto& id = place.orvaneId()) return find(&Tables::byObjId, *id);
  return nullptr;
}

std::shared_ptr<ORVHubMapObjAttributes> ORVMapAttributeSingleton::byLocalId(std::int64_t id) const {
  return find(&Tables::byLocalId, id);
}

std::shared_ptr<ORVHubMapObjAttributes> ORVMapAttributeSingleton::byObjId(std::int64_t id) const {
  return find(&Tables::byObjId, id);
}

std::shared_ptr<ORVHubMapObjAttributes> ORVMapAttributeSingleton::byUniqueId(
    std::int64_t id) const {
  return find(&Tables::byUniqueId, id);
}

std::vector<std::shared_ptr<ORVHubMapObjAttributes>> ORVMapAttributeSingleton::getAllMapAttributes()
    const {
  std::vector<std::shared_ptr<ORVHubMapObjAttributes>> records;
  std::set<const ORVHubMapObjAttributes*> seen;
  base::LockGuard lock(tablesMutex_);
  for (const Table* table : {&tables_.byLocalId, &tables_.byUniqueId, &tables_.byObjId}) {
    for (const auto& [key, record] : *table) {
      // One record can stand in all three tables, so its address tells whether it was already
      // taken.
      if (seen.insert(record.get()).second) records.push_back(record);
    }
  }
  return records;
}

void ORVMapAttributeSingleton::reloadAttributeList() {
  reloadAttributeListCascadingReloadToMapObjectSingleton(true);
}

void ORVMapAttributeSingleton::reloadAttributeListCascadingReloadToMapObjectSingleton(
    bool cascade) {
  // A refused reload keeps the old tables and does not cascade either.
  if (!reloadAllowed()) return;
  Tables tables;
  ORVHubPersistController::sharedInstance()->inDatabase([&](base::Database& db) {
    // The join supplies the two other ids used as keys; an attribute row whose place has no
    // MapObject row is left out.
    auto rows = db.query(
        "select ma.*, m.orvane_id,m.uniqueid from mapObjAttribute ma  INNER JOIN MapObject m on "
        "ma.attr_map_obj_id = m.Local_MapObj_ID;");
    if (rows.failed() || !rows.valid()) {
      base::logError(kMapAttributeSingletonLog)
          << "the attribute cache cannot be read: " << db.lastErrorMessage();
      return;
    }
    while (rows.next()) {
      // A record made empty takes the row's state as stored.
      auto record = std::make_shared<ORVHubMapObjAttributes>();
      record->setValuesFromResultSet(rows);
      // The key is the low 32 bits read as unsigned: 7 stays 7, while -1 becomes 4294967295.
      const auto localId = static_cast<std::int64_t>(
          static_cast<std::uint32_t>(rows.int64Value(kHUB_SQL_COL_ATTR_MAP_OBJ_ID)));
      tables.byLocalId[localId] = record;
      // Places without a catalogue id share the key 0, where the last row read wins; the others
      // are still found by local id. The unique id table works the same way.
      tables.byObjId[rows.int64Value(kHUB_SQL_COL_ORVANE_ID)] = record;
      tables.byUniqueId[rows.int64Value(kHUB_SQL_COL_UNIQUEID)] = record;
    }
  });
  {
    base::LockGuard lock(tablesMutex_);
    tables_ = std::move(tables);
  }
  // Set after the swap, so a thread that reads true does not find the tables from before the first
  // reload.
  hasLoaded_.store(true);
  // Called without tablesMutex_ held, since the lookups the place cache may use take that lock
  // themselves.
  if (cascade) ORVMapObjectSingleton::sharedInstance()->reloadMapObjectAttributes();
}
