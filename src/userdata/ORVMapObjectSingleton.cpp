/*
 * Keeps the stored places in three in-memory tables that share the same objects, fills them from
 * one joined query and patches them as single places change. A reload reads into local tables,
 * swaps them in, replays the changes recorded meanwhile and ends with the attribute pass. Two
 * notifications rerun that pass, while a pin change goes through handleMapObject to apply(), where
 * single entries are edited. Lookups copy shared pointers out under tablesMutex_ and work on the
 * places after releasing it, so the objects need placesMutex_ as a lock of their own.
 */
#include "userdata/ORVMapObjectSingleton.h"

#include <algorithm>
#include <set>

#include "catalogue/lists/ORVMapDatabasePool.h"
#include "catalogue/model/ORVMap.h"
#include "hub/ORVHubObjectController.h"
#include "hub/ORVHubPersistController.h"
#include "places/ORVMapObject.h"
#include "places/ORVPlaceAnnotationRecord.h"
#include "places/ORVQuarrixCreationObjectFactory.h"
#include "platform/base/Database.h"
#include "platform/base/Log.h"
#include "shell/ORVAppType.h"
#include "userdata/ORVMapObjectAnnotation.h"
#include "userdata/ORVSharedInstance.h"

namespace {

constexpr const char* kMapObjectSingletonLog = "userdata";
// Bound to the state placeholder of both queries and compared with currentState() in
// handleMapObject, so a reload and a single change agree on which places stay out.
constexpr int kMapObjectSingletonDeletedState = 2;

// The outer join keeps places that have no annotation; their annotation columns are null. The
// aliases keep the annotation's persistState and lastUpdated apart from the place's own columns.
// The text must end inside the where clause, because readMapObject appends another AND condition
// to it.
constexpr const char* kPlaceQuery =
    "select m.*, an.anno_id, an.anno_mapobj_id, an.persistState as anno_persistState, an.pinned, "
    "an.bookmarked, an.note, an.pin_color, an.on_hub, an.lastUpdated as anno_lastUpdated from "
    "MapObject m  LEFT OUTER JOIN Annotation an ON (an.anno_mapobj_id = m.Local_MapObj_ID) where "
    "m.persistState!=?";
constexpr const char* kStationPlaceQuery =
    "select  st.name,st.namenormalized,st.mapx,st.mapy, st.station_id, st.MM_OBJECT_ID as "
    "station,  m.*, an.anno_id, an.anno_mapobj_id, an.persistState as anno_persistState, "
    "an.pinned, an.bookmarked, an.note, an.pin_color, an.on_hub, an.lastUpdated as "
    "anno_lastUpdated from MapObject m LEFT OUTER JOIN stationdb.metro_station st ON "
    "(m.Orvane_id=st.MM_OBJECT_ID or m.uniqueID=st.mm_object_id) LEFT OUTER JOIN Annotation an ON "
    "(an.anno_mapobj_id = m.Local_MapObj_ID) where m.persistState!=?";

// The place query: with the metro stations in a guide edition whose active
// map has them. Asked outside the Hub queue (it may read the map database).
std::string placeQuery() {
  if (ORVAppType::isGuideApp()) {
    // The active map can be null; the plain query is then used, as it is for a map without
    // stations.
    const auto map = ORVMapDatabasePool::sharedInstance()->activeMap();
    if (map && map->hasStation()) return kStationPlaceQuery;
  }
  return kPlaceQuery;
}

ORVSharedInstance<ORVMapObjectSingleton>& mapObjectSingletonInstance() {
  static ORVSharedInstance<ORVMapObjectSingleton> value;
  return value;
}

// Appends the users not yet listed, in the order they are met: {a, b} with {b, c} added becomes
// {a, b, c}. Checking the growing list also drops repeats within `more`.
void addUsers(ORVHubUserList& users, const ORVHubUserList& more) {
  for (const auto& user : more) {
    if (std::find(users.begin(), users.end(), user) == users.end()) users.push_back(user);
  }
}

}  // namespace

std::shared_ptr<ORVMapObjectSingleton> ORVMapObjectSingleton::sharedInstance() {
  return mapObjectSingletonInstance().get([] {
    auto made = std::make_shared<ORVMapObjectSingleton>();
    // Observing needs a weak pointer to the finished object, which exists only once a shared_ptr
    // owns it, so this cannot be done in the constructor.
    made->observe(made);
    return made;
  });
}

void ORVMapObjectSingleton::resetSharedInstanceForTesting() {
  mapObjectSingletonInstance().reset();
}

ORVMapObjectSingleton::ORVMapObjectSingleton() = default;

void ORVMapObjectSingleton::observe(const std::shared_ptr<ORVMapObjectSingleton>& self) {
  auto& center = base::NotificationCenter::defaultCenter();
  // The callbacks hold the cache weakly: observers_ belongs to the cache, and a strong capture
  // there could keep it alive for good. lock() also keeps the cache alive while a callback runs.
  std::weak_ptr<ORVMapObjectSingleton> weak = self;
  for (const char* name : {"recChangeBackend", "syncFinished"}) {
    observers_.push_back(center.addObserver(name, nullptr, [weak](const base::Notification&) {
      if (const auto cache = weak.lock()) cache->loadAttributes();
    }));
  }
  observers_.push_back(
      center.addObserver("pinnedChange", nullptr, [weak](const base::Notification& notification) {
        if (const auto cache = weak.lock()) cache->refreshMapObjectFromEvent(notification);
      }));
}

// --- Loading ---------------------------------------------------------------------------------

void ORVMapObjectSingleton::reloadMapObjectList() {
  hasLoadedObjects_.store(false);
  {
    base::LockGuard lock(tablesMutex_);
    // Counted before the query starts, so that a change landing at any moment of the read is
    // recorded. Counting later would leave a gap in which a change reaches only the old tables and
    // is lost at the swap.
    ++reloadsUnderWay_;
  }
  Tables tables;
  // Built here and not in the lambda below, since choosing the query may read the map database,
  // which must not happen on the Hub queue.
  const std::string sql = placeQuery();
  ORVHubPersistController::sharedInstance()->inDatabase([&](base::Database& db) {
    auto rows = db.query(sql, {kMapObjectSingletonDeletedState});
    if (rows.failed() || !rows.valid()) {
      base::logError(kMapObjectSingletonLog)
          << "the place cache cannot be read: " << db.lastErrorMessage();
      // Leaves only the lambda: the empty tables are still swapped in, and the recorded changes
      // are still applied to them.
      return;
    }
    const auto places = ORVHubObjectController::getMapObjectsFromCacheByResultSet(rows);
    // Checked again because reading the rows can fail midway; the places read up to then are kept.
    if (rows.failed()) {
      base::logError(kMapObjectSingletonLog)
          << "the place cache was read in part: " << db.lastErrorMessage();
    }
    for (const auto& place : places.value_or(ORVHubObjectController::Places{})) {
      // One object is shared by all tables whose id it has, so attributes attached through one
      // table show in the others. A later place with the same id replaces the earlier one.
      if (const auto& id = place->localMapObjectId()) tables.byLocalId[*id] = place;
      if (const auto& id = place->uniqueId()) tables.byUniqueId[*id] = place;
      if (const auto& id = place->orvaneId()) tables.byObjId[*id] = place;
    }
  });
  {
    base::LockGuard lock(tablesMutex_);
    tables_ = std::move(tables);
    // What changed while this reload read may be missing from what it read.
    for (const Change& made : changesDuringReloads_) apply(made);
    // Overlapping reloads share the list. With two under way, the first swap takes the count from
    // 2 to 1 and keeps the changes for the second, which takes it to 0 and clears them.
    if (--reloadsUnderWay_ == 0) changesDuringReloads_.clear();
  }
  loadAttributes();
}

void ORVMapObjectSingleton::attachAll() {
  // The snapshot is a copy, so tablesMutex_ is free again while attributes are attached, and
  // lookups are not held up by the pass.
  for (const auto& place : snapshot()) {
    ORVQuarrixCreationObjectFactory::initAttributes(*place);
  }
}

void ORVMapObjectSingleton::loadAttributes() {
  {
    base::LockGuard lock(placesMutex_);
    attachAll();
  }
  // Set before posting, so that an observer asking hasLoadedObjects() gets true. The post comes
  // after placesMutex_ is released, because observers on this thread may call methods that lock
  // it.
  hasLoadedObjects_.store(true);
  base::NotificationCenter::defaultCenter().post(kFinishedNotification);
}

void ORVMapObjectSingleton::reloadMapObjectAttributes() {
  base::LockGuard lock(placesMutex_);
  attachAll();
}

// --- Single entries ----------------------------------------------------------------------------

void ORVMapObjectSingleton::refreshMapObjectFromEvent(const base::Notification& notification) {
  if (!notification.sender) return;
  // "pinnedChange" is posted with the annotation record as sender.
  const auto* record = static_cast<const ORVPlaceAnnotationRecord*>(notification.sender);
  // Gives null for a record of another kind, which is then ignored.
  const auto* annotation = dynamic_cast<const ORVMapObjectAnnotation*>(record);
  if (!annotation) return;
  std::shared_ptr<ORVMapObject> place = annotation->mapObj();
  // A sync writes annotations without their place: the cached copy of the
  // place still holds the annotation read before, so a fresh read of the
  // place replaces it.
  if (!place && annotation->mapObjId()) place = readMapObject(*annotation->mapObjId());
  if (place) handleMapObject(place);
}

void ORVMapObjectSingleton::handleMapObject(const std::shared_ptr<ORVMapObject>& place) {
  if (!place) return;
  if (place->currentState() == kMapObjectSingletonDeletedState) {
    removeMapObject(*place);
  } else {
    addMapObject(place);
  }
}

void ORVMapObjectSingleton::addMapObject(const std::shared_ptr<ORVMapObject>& place) {
  if (!place) return;
  // The three ids have the same type, so only their order ties them to the fields of Change;
  // swapping two would compile and file the place under the wrong table.
  change({place->localMapObjectId(), place->uniqueId(), place->orvaneId(), place});
}

void ORVMapObjectSingleton::removeMapObject(const ORVMapObject& place) {
  // The null place marks a removal. Entries are found by id and not by object, so another copy of
  // the same place can be passed.
  change({place.localMapObjectId(), place.uniqueId(), place.orvaneId(), nullptr});
}

void ORVMapObjectSingleton::change(Change made) {
  base::LockGuard lock(tablesMutex_);
  // Applying and recording share one lock, so no swap can fall between them. Recording comes last
  // because it moves the change away.
  apply(made);
  if (reloadsUnderWay_ > 0) changesDuringReloads_.push_back(std::move(made));
}

void ORVMapObjectSingleton::apply(const Change& made) {
  const auto enter = [&made](Table& table, const std::optional<std::int64_t>& key) {
    if (!key) return;
    if (made.place) {
      // Null places are not entered, so a null from cached() means that the key is absent.
      table[*key] = made.place;
    } else {
      table.erase(*key);
    }
  };
  enter(tables_.byLocalId, made.localId);
  enter(tables_.byUniqueId, made.uniqueId);
  enter(tables_.byObjId, made.objId);
}

// --- Reading -------------------------------------------------------------------------------------

std::shared_ptr<ORVMapObject> ORVMapObjectSingleton::cached(const Table Tables::*table,
                                                            std::int64_t key) const {
  base::LockGuard lock(tablesMutex_);
  const Table& chosen = tables_.*table;
  const auto found = chosen.find(key);
  // The shared pointer is copied under the lock, so the place outlives a swap or removal that
  // follows.
  return found == chosen.end() ? nullptr : found->second;
}

ORVPlaceList ORVMapObjectSingleton::snapshot() const {
  ORVPlaceList places;
  std::set<const ORVMapObject*> seen;
  base::LockGuard lock(tablesMutex_);
  places.reserve(tables_.byLocalId.size());
  for (const Table* table : {&tables_.byLocalId, &tables_.byUniqueId, &tables_.byObjId}) {
    for (const auto& [key, place] : *table) {
      // A place with three ids sits in three tables; comparing addresses lets it through once.
      if (seen.insert(place.get()).second) places.push_back(place);
    }
  }
  return places;
}

std::shared_ptr<ORVMapObject> ORVMapObjectSingleton::getMapObject(std::int64_t localId) {
  if (auto place = cached(&Tables::byLocalId, localId)) {
    base::LockGuard lock(placesMutex_);
    ORVQuarrixCreationObjectFactory::initAttributes(*place);
    return place;
  }
  // The result is not entered in the tables, so each further miss reads the database again.
  return readMapObject(localId);
}

std::shared_ptr<ORVMapObject> ORVMapObjectSingleton::readMapObject(std::int64_t localId) {
  std::shared_ptr<ORVMapObject> place;
  const std::string sql = placeQuery() + " AND Local_MapObj_ID =?";
  ORVHubPersistController::sharedInstance()->inDatabase([&](base::Database& db) {
    // Arguments follow the placeholders: for place 41 they are 2, then 41. A deleted place
    // therefore gives no row, and null is returned.
    auto rows = db.query(sql, {kMapObjectSingletonDeletedState, localId});
    if (rows.failed() || !rows.valid()) {
      base::logError(kMapObjectSingletonLog)
          << "place " << localId << " cannot be read: " << db.lastErrorMessage();
      return;
    }
    const auto places = ORVHubObjectController::getMapObjectsFromCacheByResultSet(rows);
    if (places && !places->empty()) place = places->front();
  });
  // The place is this caller's alone: nobody else holds it.
  if (place) ORVQuarrixCreationObjectFactory::initAttributes(*place);
  return place;
}

std::shared_ptr<ORVMapObject> ORVMapObjectSingleton::getMapObjectByUniqueID(std::int64_t uniqueId) {
  auto place = cached(&Tables::byUniqueId, uniqueId);
  if (place) {
    base::LockGuard lock(placesMutex_);
    ORVQuarrixCreationObjectFactory::initAttributes(*place);
  }
  return place;
}

ORVPlaceList ORVMapObjectSingleton::allMapObjects() {
  // Attaches nothing: the places carry what earlier passes or lookups left on them.
  return snapshot();
}

ORVPlaceList ORVMapObjectSingleton::allPinnedMapObjects() {
  return filterMapObjectsPredicateUsers(
      nullptr,
      [](ORVMapObject& place) {
        // The qualified name calls the base class's version, whatever ORVMapObject overrides. This
        // runs with placesMutex_ held, so it must not call back into methods that lock it. An
        // unset pinned value counts as not pinned.
        const auto annotation = place.ORVGenericMapObject::mapObjectAnnotation();
        return annotation && annotation->pinned().value_or(false);
      },
      nullptr);
}

ORVPlaceList ORVMapObjectSingleton::allMapObjectForMap(const ORVMap& map) {
  ORVPlaceList places;
  for (auto& place : snapshot()) {
    // Moves the pointer out of the temporary snapshot; the tables keep their own.
    if (isInMap(*place, map)) places.push_back(std::move(place));
  }
  return places;
}

bool ORVMapObjectSingleton::isInMap(const ORVMapObject& place, const ORVMap& map) {
  // A place holds its position in degrees until its location is first read
  // (writing its row for a pin, a distance, its marker on the map) and as
  // that location afterwards; a place made from a search result has only the
  // location. Either form counts. The location is read only when it is
  // already made, so nothing is converted here.
  device::Coordinate position;
  if (const auto& latLon = place.latLon()) {
    position = {latLon->latitude, latLon->longitude};
  } else if (place.hasLocation()) {
    position = place.location()->coordinate;
  } else {
    return false;
  }
  const auto topLeft = map.coordinateTL();
  const auto bottomRight = map.coordinateBR();
  // The top left corner holds the largest latitude and the smallest longitude. With corners (52,
  // 13) and (50, 15), a place at (51, 14) or exactly (52, 13) is inside, one at (49.9, 14) is not.
  return position.latitude >= bottomRight.latitude && position.latitude <= topLeft.latitude &&
         position.longitude >= topLeft.longitude && position.longitude <= bottomRight.longitude;
}

ORVPlaceList ORVMapObjectSingleton::filterMapObjectsPredicateUsers(const ORVMap* map,
                                                                   const Predicate& predicate,
                                                                   ORVHubUserList* users) {
  ORVPlaceList places;
  base::LockGuard lock(placesMutex_);
  for (auto& place : snapshot()) {
    if (map && !isInMap(*place, *map)) continue;
    // Runs before attributes are attached, so the predicate sees those from earlier passes, and
    // rejected places cost no attaching.
    if (predicate && !predicate(*place)) continue;
    const auto authors = ORVQuarrixCreationObjectFactory::initAttributes(*place);
    // Adds to what the caller's list already holds; it is not cleared first.
    if (users && authors) addUsers(*users, *authors);
    places.push_back(std::move(place));
  }
  return places;
}

ORVMapObjectSingleton::Counts ORVMapObjectSingleton::counts() const {
  base::LockGuard lock(tablesMutex_);
  // Follows the field order of Counts, with the catalogue id before the unique id. One lock covers
  // all three sizes, so they belong to the same moment.
  return {tables_.byLocalId.size(), tables_.byObjId.size(), tables_.byUniqueId.size()};
}

bool ORVMapObjectSingleton::hasLocalId(std::int64_t id) const {
  return cached(&Tables::byLocalId, id) != nullptr;
}

bool ORVMapObjectSingleton::hasObjId(std::int64_t id) const {
  return cached(&Tables::byObjId, id) != nullptr;
}

bool ORVMapObjectSingleton::hasUniqueId(std::int64_t id) const {
  return cached(&Tables::byUniqueId, id) != nullptr;
}
