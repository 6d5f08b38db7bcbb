/*
 * Stands in for the services that places call, so tests can run place code without a Hub or the
 * real stores. Many calls append a short line to a log, which lets a test compare side effects and
 * their order as plain text. Answers come from fields that the test fills beforehand, and the
 * records made last are kept for it to look at. Some functions build real places or fake records
 * from database rows instead. InstalledFakes puts the fakes into ORVPlaceServices when it is made
 * and takes them out again when it goes.
 */
#include "places/PlaceServiceFakes.h"

#include <algorithm>

#include "catalogue/model/ORVMap.h"
#include "places/ORVAddonPublicMapObject.h"
#include "places/ORVMapObject.h"
#include "places/ORVPlaceServices.h"
#include "places/ORVPrivateUserMapObject.h"
#include "places/ORVPublicMapObject.h"
#include "platform/base/Clock.h"
#include "platform/base/Database.h"

namespace placestest {

namespace {

// Names a place in log lines by the first id it has, the local one before the unique one. A place
// with local id 12 and unique id 7 gives "local 12".
std::string idOf(const ORVMapObject& place) {
  if (place.localMapObjectId()) return "local " + std::to_string(*place.localMapObjectId());
  if (place.uniqueId()) return "unique " + std::to_string(*place.uniqueId());
  return "place";
}

}  // namespace

// Keeps an unset flag apart from false: the three results are "true", "false" and "nil".
std::string text(const std::optional<bool>& flag) {
  return flag ? (*flag ? "true" : "false") : "nil";
}

void FakeSyncPolicy::setHasChangedData(bool changed) {
  log_.push_back(std::string("changed data ") + (changed ? "true" : "false"));
}

// The time goes into pushes and not into the log line, so log comparisons do not depend on the
// clock.
void FakeSyncRequests::forcedAsyncPushToHub() {
  pushes.push_back(base::clock().now());
  log_.push_back("push");
}

void FakeRecordStore::persist(ORVHubRecord& record) {
  log_.push_back("persist state " + std::to_string(record.currentState()));
}

// The state is read at the moment of the call, so the log shows what was persisted even if the
// place changes later. The words " delete" and " backup" appear only when their flag is set.
void FakeRecordStore::persistMapObjectInCacheDeleteModelStoreInBackupDB(ORVGenericMapObject& place,
                                                                        bool deleteModel,
                                                                        bool storeInBackupDB) {
  log_.push_back("persist place state " + std::to_string(place.currentState()) + " at " +
                 std::to_string(base::clock().now()) + (deleteModel ? " delete" : "") +
                 (storeInBackupDB ? " backup" : ""));
}

void FakeAnnotation::setCurrentState(std::int32_t s) {
  state = s;
  log_.push_back("annotation.state " + std::to_string(s));
}

// Takes an optional, so clearing the pin is logged as "nil" and can be told from setting it to
// false.
void FakeAnnotation::setPinned(std::optional<bool> pinned) {
  pinned_ = pinned;
  log_.push_back("annotation.pinned " + text(pinned));
}

void FakeAnnotation::setBookmarked(bool value) {
  bookmarked = value;
  log_.push_back(std::string("annotation.bookmarked ") + (value ? "true" : "false"));
}

// An empty note is kept as no note. The state becomes changed on each call while marksChanges is
// on, even if the note is the same as before.
void FakeAttributes::setNote(std::optional<std::string> note) {
  note_ = note && !note->empty() ? note : std::nullopt;
  if (marksChanges) state = kStateChanged;
}

void FakeAttributes::setColor(std::optional<ORVColor> color) {
  color_ = color;
  if (marksChanges) state = kStateChanged;
}

void FakeRating::setCurrentState(std::int32_t s) {
  state = s;
  log_.push_back("rating.state " + std::to_string(s));
}

void FakeRating::setPersisted(bool p) {
  persisted = p;
  log_.push_back(std::string("rating.persisted ") + (p ? "true" : "false"));
}

// Writes a line such as "list 3 add local 12" and keeps no members, so a test checks the request
// and not the content of the list.
void FakeList::addMapObject(ORVMapObject& place) {
  log_.push_back("list " + std::to_string(id_) + " add " + idOf(place));
}

void FakeList::removeMapObject(ORVMapObject& place) {
  log_.push_back("list " + std::to_string(id_) + " remove " + idOf(place));
}

// The line is logged before the lookup, so a call without an id or without a match is seen too. A
// missing id is sent to end() and gives the same empty result as an unknown one.
std::optional<std::int64_t> FakeHubFacade::getLocalMapIDFromUniqueID(
    std::optional<std::int64_t> id) {
  log_.push_back("local id by unique id");
  const auto it = id ? localIdByUniqueId.find(*id) : localIdByUniqueId.end();
  return it == localIdByUniqueId.end() ? std::nullopt : std::optional(it->second);
}

std::optional<std::int64_t> FakeHubFacade::getLocalMapIDFromOrvaneID(
    std::optional<std::int64_t> id) {
  log_.push_back("local id by orvane id");
  const auto it = id ? localIdByOrvaneId.find(*id) : localIdByOrvaneId.end();
  return it == localIdByOrvaneId.end() ? std::nullopt : std::optional(it->second);
}

// The place is ignored: whichever one asks, the ratings that the test stored come back.
ORVRatingList FakeHubFacade::recommendationsForLocalMapObject(const ORVMapObject&) {
  log_.push_back("hub ratings");
  return storedRatings;
}

ORVPersonalListsById FakeHubFacade::listsForMapObject(const ORVMapObject&) {
  log_.push_back("hub lists");
  return lists;
}

// A condition to append to a query that already has a where and calls the rating table r. It has
// seven placeholders, to be bound in this order: author, state, author, author, state, author,
// state. The last part keeps ratings by the user's own record or by followed users and takes no
// value.
std::string FakeHubFacade::sqlStringForRatings() {
  return " and not (r.recommendationID is not null and exists (select rr.r_id from recommendation "
         "rr where rr.author_id=? and rr.hub_id=r.recommendationID and rr.persistState!=? limit 1) "
         ")  and not (r.recommendationID is not null and r.author_id!=? and exists (select rr.r_id "
         "from recommendation rr where rr.author_id=? and rr.recommendationID=r.recommendationID "
         "and rr.persistState!=? limit 1) ) and (r.author_id=? or not exists (select rr.hub_id "
         "from recommendation rr where rr.recommendationID=r.hub_id and rr.persistState!=? limit "
         "1))   and (r.author_id in (select user_id from user where self=1) or exists (select "
         "user_id from followinguser fffu where fffu.user_id=r.author_id)) ";
}

// Picks the class by MapOBJ_TYPE: 3 and 5 give a private place, 0 a plain public one, and other
// values the addon kind. A row without a local id gives no place at all.
std::shared_ptr<ORVMapObject> FakeHubFacade::getMapObjectByResultSet(const base::ResultSet& row) {
  const auto localId = row.getInt64("Local_MapObj_ID");
  if (!localId) return nullptr;
  const std::int64_t kind = row.int64Value("MapOBJ_TYPE");
  const auto name = row.getText("OBJECT_NAME");
  const double latitude = row.doubleValue("LATITUDE");
  const double longitude = row.doubleValue("LONGITUDE");
  std::shared_ptr<ORVMapObject> place;
  if (kind == 3 || kind == 5) {
    place = std::make_shared<ORVPrivateUserMapObject>(name, latitude, longitude, localId,
                                                      row.getInt64("privateAuthor"), kind);
  } else {
    std::shared_ptr<ORVPublicMapObject> shared;
    if (kind == 0) {
      shared = std::make_shared<ORVPublicMapObject>();
    } else {
      auto hotel = std::make_shared<ORVAddonPublicMapObject>();
      // Set while the pointer still has the addon type; from the next line on, the place is
      // handled as a plain public one.
      hotel->setOverlappedID(row.getInt64("OVERLAP_ID"));
      shared = hotel;
    }
    shared->setName(name);
    shared->setLatLon(ORVCLLatLon{latitude, longitude});
    shared->setMapObjectTypeId(row.int64Value("OBJ_TYPE"));
    place = shared;
  }
  // Common to all kinds. The private place already got its local id in the constructor, but a
  // public one gets it only here.
  place->setOrvaneId(row.getInt64("Orvane_ID"));
  place->setUniqueId(row.getInt64("uniqueID"));
  place->setLocalMapObjectId(localId);
  place->setHubMapObjectId(row.getInt64("Hub_MapObj_ID"));
  place->setLocationDescriptionGlobal(row.getText("locationDescriptionGlobal"));
  return place;
}

// No rows give nullopt, while rows that all lack a local id give an empty list, because the list
// is created before the row is turned into a place.
std::optional<std::vector<std::shared_ptr<ORVMapObject>>>
FakeHubFacade::getMapObjectsFromCacheByResultSet(base::ResultSet& rows) {
  std::optional<std::vector<std::shared_ptr<ORVMapObject>>> places;
  while (rows.next()) {
    if (!places) places.emplace();
    if (auto place = getMapObjectByResultSet(rows)) places->push_back(std::move(place));
  }
  return places;
}

// Fills in the two ids only; the other fields of the fake user keep their defaults.
std::shared_ptr<ORVHubUserRecord> FakeHubFacade::userWithResultSet(const base::ResultSet& row) {
  auto user = std::make_shared<FakeUser>();
  user->localId = row.getInt64("user_id");
  user->hubId = row.getInt64("user_hub_id");
  return user;
}

// The colour is neither used nor logged here. The new annotation writes to the same log as its
// maker, so its later changes line up with the other calls.
std::shared_ptr<ORVPlaceAnnotationRecord> FakeUserContentRecords::annotationForMapObject(
    ORVMapObject&, std::optional<ORVColor>) {
  log_.push_back("make annotation");
  lastAnnotation = std::make_shared<FakeAnnotation>(log_);
  return lastAnnotation;
}

std::shared_ptr<ORVPlaceAnnotationRecord> FakeUserContentRecords::annotationForMapObjectPinned(
    ORVMapObject&, std::optional<ORVColor> pinColor, bool pinned) {
  log_.push_back(std::string("make annotation pinned ") + (pinned ? "true" : "false") +
                 (pinColor ? " coloured" : ""));
  lastAnnotation = std::make_shared<FakeAnnotation>(log_);
  lastAnnotation->setPinned(pinned);
  // setPinned has just logged a line of its own, although the pin is part of making the record.
  // Taking it off leaves "make annotation pinned true" as the only trace, and it must follow
  // setPinned or it would remove that line instead.
  log_.pop_back();
  return lastAnnotation;
}

// Made as already loaded. The test decides through attributesMarkChanges whether setting a note or
// colour turns the state to changed.
std::shared_ptr<ORVPlaceAttributesRecord> FakeUserContentRecords::attributesForMapObject(
    ORVMapObject&, std::optional<ORVColor> pinColor) {
  log_.push_back("make attributes");
  lastAttributes = std::make_shared<FakeAttributes>();
  lastAttributes->loaded = true;
  lastAttributes->madeWithColor = pinColor;
  lastAttributes->marksChanges = attributesMarkChanges;
  return lastAttributes;
}

// Unlike the loading variant, this leaves loaded and marksChanges at their defaults, so a test can
// see which of the two was used.
std::shared_ptr<ORVPlaceAttributesRecord>
FakeUserContentRecords::attributesWithoutLoadingForMapObject(ORVMapObject&,
                                                             std::optional<ORVColor> pinColor) {
  log_.push_back("make attributes without loading");
  lastAttributes = std::make_shared<FakeAttributes>();
  lastAttributes->madeWithColor = pinColor;
  return lastAttributes;
}

std::shared_ptr<ORVPlaceAttributesRecord> FakeUserContentRecords::attributesWithResultSet(
    ORVMapObject&, const base::ResultSet& row) {
  auto record = std::make_shared<FakeAttributes>();
  // Switched off before the note is set, so that reading a row does not count as a change by the
  // user.
  record->marksChanges = false;
  record->setNote(row.getText("attr_note"));
  // The stored number is kept as it is in rowColor and does not pass through setColor.
  record->rowColor = row.getInt64("attr_color");
  record->loaded = true;
  return record;
}

// The Hub id goes in through the constructor and the rest is copied from the row. Nothing is
// logged, and lastMade is left alone.
std::shared_ptr<ORVRatingRecord> FakeRatingService::recommendationWithResultSetAuthor(
    const base::ResultSet& row, std::shared_ptr<ORVHubUserRecord> author) {
  auto rating = std::make_shared<FakeRating>(log_, row.getInt64("hub_id"));
  rating->rowId = row.getInt64("r_id");
  rating->rating = row.int64Value("rating");
  rating->message = row.getText("message");
  rating->authorRecord = std::move(author);
  return rating;
}

// Made without a Hub id, as a rating that has only just been written. The last argument, a list of
// texts, is ignored.
std::shared_ptr<ORVRatingRecord> FakeRatingService::recommendationForMapObject(
    ORVMapObject&, const std::optional<std::string>& message, std::int64_t rating,
    const std::optional<std::vector<std::string>>&) {
  log_.push_back("make rating");
  lastMade = std::make_shared<FakeRating>(log_);
  lastMade->message = message;
  lastMade->rating = rating;
  return lastMade;
}

std::optional<ORVRatingList> FakeRatingService::getRecommendationsForMapObject(
    const ORVMapObject&) {
  log_.push_back("cached ratings");
  return cached;
}

// Leaves no line in the log, unlike the cached lookup above, so a comparison of the whole log does
// not show this call.
std::optional<ORVRatingList> FakeRatingService::getRecommendationsFromFeatureableUser(
    const ORVMapObject&) {
  return featured;
}

// Only logged: cached stays as the test set it, so a later lookup does not return the added
// rating. Removing works the same way.
void FakeRatingService::addRecommendationMapobj(const std::shared_ptr<ORVRatingRecord>&,
                                                const ORVMapObject&) {
  log_.push_back("cache add");
}

void FakeRatingService::removeRecommendationMapobj(const std::shared_ptr<ORVRatingRecord>&,
                                                   const ORVMapObject&) {
  log_.push_back("cache remove");
}

void FakeListService::removeFromAllList(ORVMapObject&) {
  log_.push_back("remove from all lists");
}

// Shows all three arguments in the link. Path "a", hotel 5 and a unique id give "a|uniq5"; no
// path, no hotel and the other kind of id give "(none)|orv(none)".
std::optional<std::string> FakeBookingLinks::buildBookingUrlWithDataFromDBWithHotelIDIsUniqueID(
    const std::optional<std::string>& path, std::optional<std::int64_t> hotelId, bool isUniqueId) {
  const std::string link = path.value_or("(none)") + "|" + (isUniqueId ? "uniq" : "orv") +
                           (hotelId ? std::to_string(*hotelId) : std::string("(none)"));
  log_.push_back("booking link " + link);
  return link;
}

std::shared_ptr<ORVMapObject> FakeUserPlaceCaches::getMapObject(std::int64_t localMapObjectId) {
  for (const auto& place : places) {
    // Compares an optional with a number, so a place without a local id never matches. The first
    // match wins.
    if (place->localMapObjectId() == localMapObjectId) return place;
  }
  return nullptr;
}

ORVPlaceList FakeUserPlaceCaches::allMapObjectForMap(const ORVMap& map) {
  ORVPlaceList inMap;
  for (const auto& place : places) {
    // The interface hands the map over as const, so the cast is needed to call coordinateInMap on
    // it.
    if (const_cast<ORVMap&>(map).coordinateInMap(place->coordinate())) inMap.push_back(place);
  }
  return inMap;
}

ORVPlaceList FakeUserPlaceCaches::filterMapObjectsPredicateUsers(const ORVMap* map,
                                                                 const Predicate& predicate,
                                                                 ORVHubUserList& users) {
  ORVPlaceList found;
  // A null map means all places, and an empty predicate lets each one through.
  for (const auto& place : map ? allMapObjectForMap(*map) : places) {
    if (predicate && !predicate(*place)) continue;
    found.push_back(place);
    const auto& ratings = place->recommendations();
    for (const auto& rating : ratings.value_or(ORVRatingList{})) {
      const auto author = rating->author();
      // Authors are added to what users already holds, and one that is there is skipped, so an
      // author with two ratings is listed once. A rating without an author adds nobody.
      if (author && std::find(users.begin(), users.end(), author) == users.end()) {
        users.push_back(author);
      }
    }
  }
  return found;
}

// An unknown list gives nullopt, a known one without members an empty vector.
std::optional<std::vector<std::int64_t>> FakeUserPlaceCaches::getListMapObjectForListId(
    std::int64_t listId) {
  const auto it = lists.find(listId);
  if (it == lists.end()) return std::nullopt;
  return it->second;
}

// Members are strung together without removing repeats: lists of 7, 8 and of 8 give
// four-digit-free plain ids with 8 in there twice. Having no lists at all gives nullopt.
std::optional<std::vector<std::int64_t>> FakeUserPlaceCaches::getAllListMapObjects() {
  if (lists.empty()) return std::nullopt;
  std::vector<std::int64_t> all;
  for (const auto& [id, members] : lists) all.insert(all.end(), members.begin(), members.end());
  return all;
}

// Looked up by unique id, so a place without one gets null even if the test stored attributes.
std::shared_ptr<ORVPlaceAttributesRecord> FakeUserPlaceCaches::getMapAttributes(
    const ORVMapObject& place) {
  const auto it = place.uniqueId() ? attributes.find(*place.uniqueId()) : attributes.end();
  return it == attributes.end() ? nullptr : it->second;
}

// The services are shared by the whole program, so keep one such object alive for as long as a
// test uses places.
InstalledFakes::InstalledFakes() {
  ORVPlaceServices::setSyncPolicy(policy);
  ORVPlaceServices::setSyncRequests(sync);
  ORVPlaceServices::setRecordStore(store);
  ORVPlaceServices::setHubFacade(facade);
  ORVPlaceServices::setUserContentRecords(records);
  ORVPlaceServices::setRatingService(ratings);
  ORVPlaceServices::setListService(lists);
  ORVPlaceServices::setBookingLinks(booking);
  ORVPlaceServices::setUserPlaceCaches(userPlaces);
}

// The body runs before the members are destroyed, so the services let go of the fakes while these
// still exist, and the next test starts without them.
InstalledFakes::~InstalledFakes() {
  ORVPlaceServices::resetForTesting();
}

}  // namespace placestest
