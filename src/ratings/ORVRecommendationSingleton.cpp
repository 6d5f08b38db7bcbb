/*
 * Holds an in-memory index of the visible Hub ratings by place, and beside it a table of featured
 * ratings taken from a map's database. Lookups, additions and removals work on these tables under
 * indexMutex_. A rebuild reads the Hub database into fresh tables, replays the changes made
 * meanwhile and swaps the result in. A place can be filed under up to three ids that share one
 * list. The rebuild takes indexMutex_ while inside the Hub queue, so code holding that lock must
 * not enter the queue, or the two could wait for each other.
 */
#include "ratings/ORVRecommendationSingleton.h"

#include <algorithm>
#include <set>

#include "catalogue/lists/ORVMapDatabasePool.h"
#include "catalogue/model/ORVMap.h"
#include "hub/ORVHubModelPersistence.h"
#include "hub/ORVHubObjectController.h"
#include "hub/ORVHubPersistController.h"
#include "hub/ORVHubPersistID.h"
#include "hub/ORVHubUser.h"
#include "places/ORVMapObject.h"
#include "places/ORVPlaceServices.h"
#include "platform/base/Database.h"
#include "platform/base/InstalledService.h"
#include "platform/base/Log.h"
#include "ratings/ORVHubRatingRecord.h"
#include "shell/ORVDeviceInformationSingleton.h"
#include "userdata/ORVMapObjectSingleton.h"

namespace {

constexpr const char* kRatingIndexLog = "ratings";
constexpr std::int64_t kDeleted = ORVHubRecord::kStateDeleted;

base::InstalledService<ORVRecommendationSingleton>& instanceSlot() {
  static base::InstalledService<ORVRecommendationSingleton> slot;
  return slot;
}

// Four conditions on a rating r. An agreement is hidden when it agrees with one of the user's own
// ratings, or when it is someone else's and the user agreed with the same rating. Someone else's
// rating is hidden once an undeleted agreement with it exists. Last, the author must be the user
// or someone followed. The seven placeholders take, in order: own id, deleted state, own id, own
// id, deleted state, own id, deleted state.
constexpr const char* kVisibility =
    " and not (r.recommendationID is not null and exists (select rr.r_id from recommendation rr "
    "where rr.author_id=? and rr.hub_id=r.recommendationID and rr.persistState!=? limit 1) )  and "
    "not (r.recommendationID is not null and r.author_id!=? and exists (select rr.r_id from "
    "recommendation rr where rr.author_id=? and rr.recommendationID=r.recommendationID and "
    "rr.persistState!=? limit 1) ) and (r.author_id=? or not exists (select rr.hub_id from "
    "recommendation rr where rr.recommendationID=r.hub_id and rr.persistState!=? limit 1))   and "
    "(r.author_id in (select user_id from user where self=1) or exists (select user_id from "
    "followinguser fffu where fffu.user_id=r.author_id)) ";

// The local id of the rating's row, when it has one.
std::optional<std::int64_t> rowIdOf(const ORVRatingRecord& rating) {
  const auto* ids = dynamic_cast<const ORVHubPersistID*>(&rating);
  return ids ? ids->id() : std::nullopt;
}

// The same record, or a record of the same row: a rating read again by a
// rebuild is the rating added meanwhile.
bool sameRating(const std::shared_ptr<ORVRatingRecord>& a,
                const std::shared_ptr<ORVRatingRecord>& b) {
  if (a == b) return true;
  if (!a || !b) return false;
  const auto idA = rowIdOf(*a);
  // Two records without a local id never match here; comparing the empty optionals alone would
  // make all such ratings equal.
  return idA && idA == rowIdOf(*b);
}

// The rating of a Hub row, without its author: resolving it would enter the
// Hub queue, inside which the rebuild reads.
std::shared_ptr<ORVRatingRecord> hubRating(const base::ResultSet& row) {
  return ORVHubRatingRecord::initRecommendationWithResultSet(row);
}

// A featured rating of a map database's row, with the map's user or none;
// without one it names nobody, rather than the Hub user who happens to have
// the map's author id as local id. Nor is its row id one of the Hub
// database's: it has no local id.
std::shared_ptr<ORVRatingRecord> featuredRating(const base::ResultSet& row,
                                                const std::shared_ptr<ORVHubUser>& author) {
  auto rating = ORVHubRatingRecord::initRecommendationWithResultSetAuthor(row, author);
  if (!rating) return nullptr;
  rating->setId(std::nullopt);
  if (!author) rating->setAuthorID(std::nullopt);
  return rating;
}

}  // namespace

std::shared_ptr<ORVRecommendationSingleton> ORVRecommendationSingleton::sharedInstance() {
  if (auto shared = instanceSlot().get()) return shared;
  // Made outside the slot's lock: observing takes the notification centre's.
  auto made = std::make_shared<ORVRecommendationSingleton>();
  made->observe(made);
  // Another thread may have installed an index since the check above, so the slot's answer is
  // returned rather than the one made here.
  return instanceSlot().installIfEmpty(std::move(made));
}

void ORVRecommendationSingleton::resetSharedInstanceForTesting() {
  instanceSlot().reset();
}

void ORVRecommendationSingleton::install() {
  const auto index = sharedInstance();
  ORVPlaceServices::setRatingService(index);
  ORVUserDataServices::setRatingCache(index);
  ORVMapDatabasePool::sharedInstance()->setRatingsCache(index);
}

ORVRecommendationSingleton::~ORVRecommendationSingleton() = default;

void ORVRecommendationSingleton::observe(const std::shared_ptr<ORVRecommendationSingleton>& self) {
  auto& center = base::NotificationCenter::defaultCenter();
  // The callback holds the index weakly. A strong pointer would let the registered observers keep
  // the index alive; this way a notification that arrives after its end does nothing.
  std::weak_ptr<ORVRecommendationSingleton> weak = self;
  for (const char* name : {"recChangeBackend", "hubULogOut"}) {
    observers_.push_back(center.addObserver(name, nullptr, [weak](const base::Notification&) {
      if (const auto index = weak.lock()) index->reloadRecommendationList();
    }));
  }
}

// The caller's query must name the recommendation table r and bind the seven values of kVisibility
// in their order.
const char* ORVRecommendationSingleton::sqlStringForRatings() {
  return kVisibility;
}

// --- Reads ------------------------------------------------------------------------------

ORVRecommendationSingleton::PlaceIds ORVRecommendationSingleton::idsOf(
    const ORVGenericMapObject& place) {
  // The values are positional: local id, objId, unique id. The rebuild fills PlaceIds from its
  // columns in the same order.
  return {place.localMapObjectId(), place.orvaneId(), place.uniqueId()};
}

std::optional<ORVRatingList> ORVRecommendationSingleton::copyOf(const Table& table,
                                                                std::int64_t key) {
  const auto found = table.find(key);
  if (found == table.end()) return std::nullopt;
  // The list is copied so that the caller can read it after the lock is released; the rating
  // records in it are still shared. Callers hold indexMutex_.
  return *found->second;
}

std::optional<ORVRatingList> ORVRecommendationSingleton::getRecommendationsForMapObject(
    const ORVMapObject& place) {
  const PlaceIds ids = idsOf(place);
  base::LockGuard lock(indexMutex_);
  // A local id decides alone: when it is not filed, the answer is nothing, even if the place has
  // other ids. A miss on the unique id, in contrast, goes on to objId. An empty list is a
  // different answer from nothing, since it means that the place is filed but its ratings were
  // removed.
  if (ids.localId) return copyOf(hub_.byLocalId, *ids.localId);
  if (ids.uniqueId) {
    if (auto found = copyOf(hub_.byUniqueId, *ids.uniqueId)) return found;
  }
  if (ids.objId) return copyOf(hub_.byObjId, *ids.objId);
  return std::nullopt;
}

std::optional<ORVRatingList> ORVRecommendationSingleton::getRecommendationsFromFeatureableUser(
    const ORVMapObject& place) {
  const PlaceIds ids = idsOf(place);
  // Featured ratings have a single table, so objId serves as the key in it when the place has no
  // unique id.
  const auto key = ids.uniqueId ? ids.uniqueId : ids.objId;
  if (!key) return std::nullopt;
  base::LockGuard lock(indexMutex_);
  return copyOf(featured_, *key);
}

std::vector<ORVRatingList> ORVRecommendationSingleton::getAllRecommendations() const {
  std::vector<ORVRatingList> lists;
  base::LockGuard lock(indexMutex_);
  lists.reserve(hub_.byLocalId.size());
  // Only the table of local ids is walked, which yields each place once but leaves out ratings
  // whose place has no local id.
  for (const auto& [key, ratings] : hub_.byLocalId) lists.push_back(*ratings);
  return lists;
}

std::vector<std::pair<std::shared_ptr<QXIndexable>, bool>>
ORVRecommendationSingleton::ratingIndexEntries() {
  ORVRatingList ratings;
  {
    base::LockGuard lock(indexMutex_);
    // Lists are told apart by address, because one list can stand in all three tables. A place
    // filed under local id 5, objId 70 and unique id 900 is met three times, but its ratings are
    // collected once.
    std::set<const Ratings*> seen;
    for (const Table* table : {&hub_.byLocalId, &hub_.byObjId, &hub_.byUniqueId}) {
      for (const auto& [key, list] : *table) {
        if (seen.insert(list.get()).second)
          ratings.insert(ratings.end(), list->begin(), list->end());
      }
    }
  }
  // The entries read their places' positions from the Hub database: outside the lock.
  std::vector<std::pair<std::shared_ptr<QXIndexable>, bool>> entries;
  for (const auto& rating : ratings) {
    auto* record = dynamic_cast<ORVHubModelPersistence*>(rating.get());
    if (!record) continue;
    if (auto entry = record->getIndexable()) {
      // The flag is true for a rating in the deleted state.
      entries.emplace_back(std::move(entry), rating->currentState() == kDeleted);
    }
  }
  return entries;
}

// --- Changes ------------------------------------------------------------------------------

void ORVRecommendationSingleton::addTo(HubTables& tables,
                                       const std::shared_ptr<ORVRatingRecord>& rating,
                                       const PlaceIds& ids) {
  // Looks for an existing list by local id, else by objId, else by unique id, and then files it
  // under every id the place has, so that a later lookup by any of them meets the same list. For
  // hub_ the caller must hold indexMutex_.
  Shared list;
  if (ids.localId) {
    const auto found = tables.byLocalId.find(*ids.localId);
    if (found != tables.byLocalId.end()) list = found->second;
  } else if (ids.objId && tables.byObjId.count(*ids.objId)) {
    list = tables.byObjId[*ids.objId];
  } else if (ids.uniqueId && tables.byUniqueId.count(*ids.uniqueId)) {
    list = tables.byUniqueId[*ids.uniqueId];
  }
  if (!list) list = std::make_shared<Ratings>();
  const bool present = std::any_of(list->begin(), list->end(),
                                   [&](const auto& filed) { return sameRating(filed, rating); });
  // A new rating goes to the front, whereas a rebuild appends in query order. If the same row is
  // already filed, the earlier record stays and the new one is not added.
  if (!present) list->insert(list->begin(), rating);
  if (ids.localId) tables.byLocalId[*ids.localId] = list;
  if (ids.objId) tables.byObjId[*ids.objId] = list;
  if (ids.uniqueId) tables.byUniqueId[*ids.uniqueId] = list;
}

void ORVRecommendationSingleton::removeFrom(HubTables& tables,
                                            const std::shared_ptr<ORVRatingRecord>& rating,
                                            const PlaceIds& ids) {
  // Where the ids share a list, the first removal already takes the rating out for all of them and
  // the others find nothing. Each id is still tried, since they may lead to different lists. An
  // emptied list stays in its table.
  const auto remove = [&](Table& table, const std::optional<std::int64_t>& key) {
    if (!key) return;
    const auto found = table.find(*key);
    if (found == table.end()) return;
    auto& list = *found->second;
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const auto& filed) { return sameRating(filed, rating); }),
               list.end());
  };
  remove(tables.byLocalId, ids.localId);
  remove(tables.byObjId, ids.objId);
  remove(tables.byUniqueId, ids.uniqueId);
}

void ORVRecommendationSingleton::addRecommendationMapobj(
    const std::shared_ptr<ORVRatingRecord>& rating, const ORVMapObject& place) {
  if (!rating) return;
  const PlaceIds ids = idsOf(place);
  {
    base::LockGuard lock(indexMutex_);
    addTo(hub_, rating, ids);
    // A rebuild under way may have read the database before this change, and its swap would then
    // drop it. The change is therefore applied to the current tables and also noted for the
    // replay.
    if (rebuildsReading_ > 0) changesWhileReading_.push_back({true, rating, ids});
  }
  // Only a place owned by a shared_ptr can be handed on; for any other, weak_from_this gives null
  // and this step is skipped. It runs after the lock is released.
  if (auto shared = std::const_pointer_cast<ORVGenericMapObject>(place.weak_from_this().lock())) {
    ORVMapObjectSingleton::sharedInstance()->addMapObject(
        std::static_pointer_cast<ORVMapObject>(std::move(shared)));
  }
}

void ORVRecommendationSingleton::removeRecommendationMapobj(
    const std::shared_ptr<ORVRatingRecord>& rating, const ORVMapObject& place) {
  if (!rating) return;
  const PlaceIds ids = idsOf(place);
  base::LockGuard lock(indexMutex_);
  removeFrom(hub_, rating, ids);
  if (rebuildsReading_ > 0) changesWhileReading_.push_back({false, rating, ids});
}

// --- Rebuild ------------------------------------------------------------------------------

void ORVRecommendationSingleton::reloadRecommendationList() {
  reloadRecommendationListCascadingReloadToMapObjectSingleton(true);
}

void ORVRecommendationSingleton::reloadRecommendationListCascadingReloadToMapObjectSingleton(
    bool cascade) {
  // The active user is asked before entering the queue: asked inside, it is
  // never made.
  const auto user = ORVHubObjectController::sharedInstance()->activeUser();
  const std::optional<std::int64_t> own = user ? user->id() : std::nullopt;
  {
    base::LockGuard lock(indexMutex_);
    // Must come before the read: a change made between the read and a later increment would be in
    // neither the rows nor the notes. It is a count, not a flag, because rebuilds can overlap.
    ++rebuildsReading_;
  }
  HubTables tables;
  // The join keeps ratings whose author is a user with temporary=0; the visibility rules then
  // narrow these down.
  const std::string sql =
      std::string(
          "select distinct r.* from recommendation r  INNER JOIN user u ON r.author_id =u.user_id "
          "and u.temporary=0 where r.persistState!=? ") +
      kVisibility + "order by r.mapobj_id";
  std::uint64_t read = 0;
  ORVHubPersistController::sharedInstance()->inDatabase([&](base::Database& db) {
    {
      // Numbered on the queue, so in the order the reads see the database.
      base::LockGuard lock(indexMutex_);
      read = ++readsStarted_;
    }
    // The first value belongs to the persistState test in the select above, the other seven to
    // kVisibility. The order must follow the placeholders in the text.
    auto rows = db.query(sql, {kDeleted, own, kDeleted, own, own, kDeleted, own, kDeleted});
    if (!rows.valid()) {
      base::logError(kRatingIndexLog)
          << "the ratings cannot be read: " << db.lastErrorMessage() << "; the index is empty";
      // This leaves the lambda only. The tables are still empty and read already has its number,
      // so the code below can swap in an empty index.
      return;
    }
    while (rows.next()) {
      auto rating = hubRating(rows);
      if (!rating) continue;
      // Ratings of places the cache does not know have no local id: they are
      // filed under the ids they have, never under 0.
      const PlaceIds ids{rows.getInt64("mapobj_id"), rows.getInt64("r_orvane_id"),
                         rows.getInt64("r_uniqueID")};
      // Follows the same order of ids as addTo. Say one row has no local id, objId 70 and unique
      // id 900: it starts a list filed under both. A later row with only unique id 900 finds that
      // list, and both ratings end up together.
      Shared list;
      if (ids.localId) {
        auto& filed = tables.byLocalId[*ids.localId];
        if (!filed) filed = std::make_shared<Ratings>();
        list = filed;
      } else if (ids.objId && tables.byObjId.count(*ids.objId)) {
        list = tables.byObjId[*ids.objId];
      } else if (ids.uniqueId && tables.byUniqueId.count(*ids.uniqueId)) {
        list = tables.byUniqueId[*ids.uniqueId];
      } else {
        // For a row with none of the three ids no table keeps this list, so its rating does not
        // enter the index.
        list = std::make_shared<Ratings>();
      }
      list->push_back(std::move(rating));
      if (ids.objId) tables.byObjId[*ids.objId] = list;
      if (ids.uniqueId) tables.byUniqueId[*ids.uniqueId] = list;
    }
    if (rows.failed()) {
      base::logError(kRatingIndexLog)
          << "the ratings were read only in part: " << db.lastErrorMessage();
    }
  });
  {
    base::LockGuard lock(indexMutex_);
    // Replayed in the order they were made, so a rating added and then removed ends up absent. An
    // addition the read had already seen is not doubled, as addTo compares row ids. Replay and
    // swap share one lock, which leaves no gap for a change to slip through.
    for (const Change& change : changesWhileReading_) {
      if (change.add) {
        addTo(tables, change.rating, change.ids);
      } else {
        removeFrom(tables, change.rating, change.ids);
      }
    }
    // A rebuild that read before the one swapped in last would bring back
    // what that one no longer found.
    if (read > newestSwapped_) {
      hub_ = std::move(tables);
      newestSwapped_ = read;
    }
    // Only the last rebuild to finish may clear the notes, as others still reading need them for
    // their own replay.
    if (--rebuildsReading_ == 0) changesWhileReading_.clear();
  }
  if (cascade) ORVMapObjectSingleton::sharedInstance()->reloadMapObjectList();
  // Posted even when this rebuild's tables were dropped. The name differs from the observed
  // "recChangeBackend", so the post does not set off another rebuild here.
  base::NotificationCenter::defaultCenter().post("recChange");
}

// --- Featured ratings -----------------------------------------------------------------------

void ORVRecommendationSingleton::followActiveMap(const std::shared_ptr<ORVMap>& map) {
  loadRecommendationFromMap(map);
}

void ORVRecommendationSingleton::loadRecommendationFromMap(const std::shared_ptr<ORVMap>& map) {
  // Both take the class-wide lock of maps: asked before the connection's lock.
  if (!map || !map->hasRecommendation()) return;
  const auto db = map->mapDB();
  Table featured;
  if (db) {
    const std::string language = ORVDeviceInformationSingleton::currentUserLanguageString();
    // Held over both queries and released at the end of this block, before indexMutex_ is taken
    // below.
    std::lock_guard connection(db->mutex());
    // Keyed by the users' Hub ids, because author_id in the map's ratings is looked up among
    // those. A map without a user table gives ratings without an author.
    std::unordered_map<std::int64_t, std::shared_ptr<ORVHubUser>> users;
    if (db->tableExists("user")) {
      auto rows = db->query("SELECT * from user");
      while (rows.next()) {
        const auto hubId = rows.getInt64("user_hub_id");
        if (!hubId) continue;
        auto user = ORVHubUser::initWithResultSet(rows);
        // The map's users are no rows of the Hub database.
        user->setId(std::nullopt);
        users[*hubId] = std::move(user);
      }
    }
    // The language is bound: a system-supplied code never becomes SQL text.
    auto rows = db->query(
        "SELECT * from recommendation where (languageDetected=? or languageDetected='en') ",
        {language});
    if (!rows.valid()) {
      base::logError(kRatingIndexLog) << "the featured ratings of map " << map->mapId()
                                      << " cannot be read: " << db->lastErrorMessage();
    }
    while (rows.next()) {
      const auto uniqueId = rows.getInt64("r_uniqueid");
      // The featured table is keyed by unique id, so a rating without one could not be filed.
      if (!uniqueId) continue;
      std::shared_ptr<ORVHubUser> author;
      if (const auto authorId = rows.getInt64("author_id")) {
        const auto found = users.find(*authorId);
        if (found != users.end()) author = found->second;
      }
      auto rating = featuredRating(rows, author);
      if (!rating) continue;
      auto& list = featured[*uniqueId];
      if (!list) list = std::make_shared<Ratings>();
      list->push_back(std::move(rating));
    }
  } else {
    base::logError(kRatingIndexLog)
        << "the database of map " << map->mapId() << " does not open: it has no featured ratings";
  }
  base::LockGuard lock(indexMutex_);
  // The table is replaced as a whole, never merged. It is also replaced when the map's database
  // did not open, which leaves no featured ratings from an earlier map.
  featured_ = std::move(featured);
}

// --- Making records ----------------------------------------------------------------------

std::shared_ptr<ORVRatingRecord> ORVRecommendationSingleton::recommendationWithResultSetAuthor(
    const base::ResultSet& row, std::shared_ptr<ORVHubUserRecord> author) {
  return ORVHubRatingRecord::recommendationWithResultSetAuthor(row, author);
}

// This method itself files nothing in the index: a rating gets there through
// addRecommendationMapobj or a rebuild.
std::shared_ptr<ORVRatingRecord> ORVRecommendationSingleton::recommendationForMapObject(
    ORVMapObject& place, const std::optional<std::string>& message, std::int64_t rating,
    const std::optional<std::vector<std::string>>& directEmails) {
  return ORVHubRatingRecord::recommendationForMapObject(place, message, rating, directEmails);
}
