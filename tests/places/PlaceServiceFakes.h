/*
 * Replaces the services that places call with objects a test fills and reads through public fields
 * such as `enabled`, `storedRatings` or `lastMade`. InstalledFakes makes one of each and owns the
 * call log; the fakes that take a log in their constructor keep a reference to it, so entries from
 * different services land in one sequence. Methods with a body in this header write no entry: they
 * return or store a value, or do nothing. A test creates InstalledFakes, sets the fields, runs the
 * code, then compares the log and the fields.
 */
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "places/ORVActiveUser.h"
#include "places/ORVHotelBookingLinks.h"
#include "places/ORVHubPlaceFacade.h"
#include "places/ORVHubRecordStore.h"
#include "places/ORVHubSyncPolicy.h"
#include "places/ORVHubSyncRequests.h"
#include "places/ORVPersonalList.h"
#include "places/ORVPersonalListService.h"
#include "places/ORVPlaceAnnotationRecord.h"
#include "places/ORVPlaceAttributesRecord.h"
#include "places/ORVRatingRecord.h"
#include "places/ORVRatingService.h"
#include "places/ORVUserContentRecords.h"
#include "places/ORVUserPlaceCaches.h"

// In-memory stand-ins for the services behind ORVPlaceServices. Each records
// what it is asked, in order, into one shared call log ("list.add 7",
// "annotation.pinned true", ...), so that tests can check both effects and
// their order. Main thread.
namespace placestest {

using CallLog = std::vector<std::string>;

// Takes the optional itself, so an unset flag still differs from false when it arrives here;
// FakeAnnotation::setPinned receives the same three-state value.
std::string text(const std::optional<bool>& flag);

// The Hub is on by default, so a test of the disabled case sets `enabled` to false before it runs
// the code. Asking hubEnabled() leaves no log entry, so the number of times it is asked does not
// disturb a comparison of the log.
class FakeSyncPolicy : public ORVHubSyncPolicy {
 public:
  explicit FakeSyncPolicy(CallLog& log) : log_(log) {}
  bool hubEnabled() override { return enabled; }
  void setHasChangedData(bool changed) override;
  bool enabled = true;

 private:
  CallLog& log_;
};

// Records the time (base::clock()) of every push request.
class FakeSyncRequests : public ORVHubSyncRequests {
 public:
  explicit FakeSyncRequests(CallLog& log) : log_(log) {}
  void forcedAsyncPushToHub() override;
  std::vector<double> pushes;

 private:
  CallLog& log_;
};

// Both indexes start null and are handed out as they stand, so a test that needs one has to assign
// it first. The getters return the shared pointer, so the test and the code it runs work on the
// same index.
class FakeRecordStore : public ORVHubRecordStore {
 public:
  explicit FakeRecordStore(CallLog& log) : log_(log) {}
  void persist(ORVHubRecord& record) override;
  void persistMapObjectInCacheDeleteModelStoreInBackupDB(ORVGenericMapObject& place,
                                                         bool deleteModel,
                                                         bool storeInBackupDB) override;
  std::shared_ptr<QXIndex> categoryIndex() override { return categories; }
  std::shared_ptr<QXIndex> hubIndexFile() override { return userContent; }

  std::shared_ptr<QXIndex> categories;
  std::shared_ptr<QXIndex> userContent;

 private:
  CallLog& log_;
};

// Keeps no log: a change to the rating count shows in `ratings` alone. The defaults describe a
// user with local id 1 and no Hub id, who is not new and has no ratings; a test that needs a Hub
// id sets `hubId`.
class FakeUser : public ORVActiveUser {
 public:
  std::optional<std::int64_t> id() const override { return localId; }
  std::optional<std::int64_t> hubID() const override { return hubId; }
  bool isNewUser() const override { return newUser; }
  std::int64_t numberRatings() const override { return ratings; }
  void setNumberRatings(std::int64_t count) override { ratings = count; }
  bool newUser = false;
  std::int64_t ratings = 0;
  std::optional<std::int64_t> localId = 1;
  std::optional<std::int64_t> hubId;
};

// Starts as a new, unpersisted record whose pinned() is an empty optional, which is a different
// answer from false. setPersisted() just stores the flag, so a test checks it in `persisted` and
// not in the log.
class FakeAnnotation : public ORVPlaceAnnotationRecord {
 public:
  explicit FakeAnnotation(CallLog& log) : log_(log) {}
  std::optional<bool> pinned() const override { return pinned_; }
  void setPinned(std::optional<bool> pinned) override;
  void setBookmarked(bool bookmarked) override;
  std::int32_t currentState() const override { return state; }
  void setCurrentState(std::int32_t s) override;
  void setPersisted(bool p) override { persisted = p; }
  bool bookmarked = false;
  std::int32_t state = kStateNew;
  bool persisted = false;

 private:
  CallLog& log_;
  std::optional<bool> pinned_;
};

// Notes and colours as the saved-places record keeps them: an empty note is
// no note, and a change marks the record changed (unless marksChanges is off).
class FakeAttributes : public ORVPlaceAttributesRecord {
 public:
  std::int32_t currentState() const override { return state; }
  void setCurrentState(std::int32_t s) override { state = s; }
  void setPersisted(bool p) override { persisted = p; }
  std::optional<std::string> note() const override { return note_; }
  void setNote(std::optional<std::string> note) override;
  std::optional<ORVColor> color() const override { return color_; }
  void setColor(std::optional<ORVColor> color) override;

  // Starts in sync, unlike FakeAnnotation and FakeRating, which start as kStateNew. A test can
  // therefore tell a record that a note or colour change has marked from one that was left alone.
  std::int32_t state = kStateInSync;
  bool persisted = false;
  bool marksChanges = true;
  bool loaded = false;  // made by reading the database
  // Held apart from color_, so a test can look at this value even when color() returns something
  // else.
  std::optional<ORVColor> madeWithColor;
  std::optional<std::int64_t> rowColor;  // attr_color of a record made from a Hub row

 private:
  // Private, unlike the fields above, so that a test changes the note and the colour through the
  // setters and their rule about marking.
  std::optional<std::string> note_;
  std::optional<ORVColor> color_;
};

// The Hub id is fixed at construction, since there is no setter; leaving it out gives a rating
// without one. `rowId` is independent of it: hubID() returns hubId_ and does not look at the row's
// id.
class FakeRating : public ORVRatingRecord {
 public:
  explicit FakeRating(CallLog& log, std::optional<std::int64_t> hubId = std::nullopt)
      : log_(log), hubId_(hubId) {}
  std::int32_t currentState() const override { return state; }
  void setCurrentState(std::int32_t s) override;
  void setPersisted(bool p) override;
  std::optional<std::int64_t> hubID() const override { return hubId_; }
  std::shared_ptr<ORVHubUserRecord> author() const override { return authorRecord; }
  // The value is taken whole, so an empty optional clears a language stored earlier.
  void setLanguageDetected(std::optional<std::string> l) override { language = std::move(l); }
  void setDirectRecommendation(bool d) override { direct = d; }

  std::int32_t state = kStateNew;
  bool persisted = false;
  std::optional<std::string> language;
  bool direct = false;
  std::optional<std::string> message;
  std::int64_t rating = 0;
  std::shared_ptr<ORVHubUserRecord> authorRecord;
  std::optional<std::int64_t> rowId;  // r_id of a rating made from a Hub row

 private:
  CallLog& log_;
  std::optional<std::int64_t> hubId_;
};

// The id and the bookmark flag are fixed for the object's life, while `items` can be changed
// directly or through setNumberOfItems(). That setter overwrites the count without a log entry:
// with `items` at 3, setNumberOfItems(4) leaves 4 and the log as it was.
class FakeList : public ORVPersonalList {
 public:
  FakeList(CallLog& log, std::int64_t id, bool bookmarks)
      : log_(log), id_(id), bookmarks_(bookmarks) {}
  std::optional<std::int64_t> id() const override { return id_; }
  void addMapObject(ORVMapObject& place) override;
  void removeMapObject(ORVMapObject& place) override;
  std::int64_t numberOfItems() const override { return items; }
  void setNumberOfItems(std::int64_t count) override { items = count; }
  bool isBookmarkList() const override { return bookmarks_; }
  std::int64_t items = 0;

 private:
  CallLog& log_;
  std::int64_t id_;
  bool bookmarks_;
};

class FakeHubFacade : public ORVHubPlaceFacade {
 public:
  explicit FakeHubFacade(CallLog& log) : log_(log) {}
  // Hands out the object in `user` itself, so changes made through the facade show up there.
  // Setting `user` to null makes this return null, which gives a test a facade without an active
  // user.
  std::shared_ptr<ORVActiveUser> activeUser() override { return user; }
  std::optional<std::int64_t> getLocalMapIDFromUniqueID(std::optional<std::int64_t> id) override;
  std::optional<std::int64_t> getLocalMapIDFromOrvaneID(std::optional<std::int64_t> id) override;
  ORVRatingList recommendationsForLocalMapObject(const ORVMapObject& place) override;
  ORVPersonalListsById listsForMapObject(const ORVMapObject& place) override;
  // The Hub's rating-visibility condition, as the Hub states it.
  std::string sqlStringForRatings() override;
  // A place of the row's kind (0 public, 3 and 5 user-created, other kinds a
  // hotel) with its ids, name, position, type and city text; null for a row
  // without a local id (a list entry whose place row is missing).
  std::shared_ptr<ORVMapObject> getMapObjectByResultSet(const base::ResultSet& row) override;
  std::optional<std::vector<std::shared_ptr<ORVMapObject>>> getMapObjectsFromCacheByResultSet(
      base::ResultSet& rows) override;
  // A user with the row's user_id and user_hub_id.
  std::shared_ptr<ORVHubUserRecord> userWithResultSet(const base::ResultSet& row) override;

  std::shared_ptr<FakeUser> user = std::make_shared<FakeUser>();
  // The two kinds of id have separate maps, so one number can lead to different places: 7 may map
  // to 1 as a unique id and to 2 as an Orvane id.
  std::map<std::int64_t, std::int64_t> localIdByUniqueId;
  std::map<std::int64_t, std::int64_t> localIdByOrvaneId;
  ORVRatingList storedRatings;
  ORVPersonalListsById lists;

 private:
  CallLog& log_;
};

class FakeUserContentRecords : public ORVUserContentRecords {
 public:
  explicit FakeUserContentRecords(CallLog& log) : log_(log) {}
  std::shared_ptr<ORVPlaceAnnotationRecord> annotationForMapObject(
      ORVMapObject& place, std::optional<ORVColor> pinColor) override;
  std::shared_ptr<ORVPlaceAnnotationRecord> annotationForMapObjectPinned(
      ORVMapObject& place, std::optional<ORVColor> pinColor, bool pinned) override;
  // The place model never makes these itself (the Hub's place cache reader does).
  std::shared_ptr<ORVPlaceAnnotationRecord> emptyAnnotationForMapObject(ORVMapObject&) override {
    return nullptr;
  }
  std::shared_ptr<ORVPlaceAnnotationRecord> annotationWithJoinedResultSet(
      ORVMapObject&, const base::ResultSet&) override {
    return nullptr;
  }
  std::shared_ptr<ORVPlaceAttributesRecord> attributesForMapObject(
      ORVMapObject& place, std::optional<ORVColor> pinColor) override;
  std::shared_ptr<ORVPlaceAttributesRecord> attributesWithoutLoadingForMapObject(
      ORVMapObject& place, std::optional<ORVColor> pinColor) override;
  // A loaded record with the row's attr_note and attr_color.
  std::shared_ptr<ORVPlaceAttributesRecord> attributesWithResultSet(
      ORVMapObject& place, const base::ResultSet& row) override;

  // Typed as the fakes and not as the interfaces, so a test reaches fields such as `persisted` or
  // `marksChanges` without a cast. Both are null until a record is stored in them.
  std::shared_ptr<FakeAnnotation> lastAnnotation;
  std::shared_ptr<FakeAttributes> lastAttributes;
  bool attributesMarkChanges = true;

 private:
  CallLog& log_;
};

class FakeRatingService : public ORVRatingService {
 public:
  explicit FakeRatingService(CallLog& log) : log_(log) {}
  // A rating with the row's r_id, hub_id, rating and message.
  std::shared_ptr<ORVRatingRecord> recommendationWithResultSetAuthor(
      const base::ResultSet& row, std::shared_ptr<ORVHubUserRecord> author) override;
  std::shared_ptr<ORVRatingRecord> recommendationForMapObject(
      ORVMapObject& place, const std::optional<std::string>& message, std::int64_t rating,
      const std::optional<std::vector<std::string>>& directEmails) override;
  std::optional<ORVRatingList> getRecommendationsForMapObject(const ORVMapObject& place) override;
  std::optional<ORVRatingList> getRecommendationsFromFeatureableUser(
      const ORVMapObject& place) override;
  void addRecommendationMapobj(const std::shared_ptr<ORVRatingRecord>& rating,
                               const ORVMapObject& place) override;
  void removeRecommendationMapobj(const std::shared_ptr<ORVRatingRecord>& rating,
                                  const ORVMapObject& place) override;

  // An empty optional and an empty list are different answers, as in the return types of the two
  // getters: the first is no list at all, the second a list without ratings. Both fields start as
  // the former.
  std::optional<ORVRatingList> cached;
  std::optional<ORVRatingList> featured;
  std::shared_ptr<FakeRating> lastMade;

 private:
  CallLog& log_;
};

// Holds nothing but the log. It has no lists of its own and no link to those in FakeHubFacade, so
// a removal through this service cannot change them.
class FakeListService : public ORVPersonalListService {
 public:
  explicit FakeListService(CallLog& log) : log_(log) {}
  void removeFromAllList(ORVMapObject& place) override;

 private:
  CallLog& log_;
};

// Builds "<path>|<uniq or orv><id>" links and logs each request.
class FakeBookingLinks : public ORVHotelBookingLinks {
 public:
  explicit FakeBookingLinks(CallLog& log) : log_(log) {}
  std::optional<std::string> buildBookingUrlWithDataFromDBWithHotelIDIsUniqueID(
      const std::optional<std::string>& path, std::optional<std::int64_t> hotelId,
      bool isUniqueId) override;

 private:
  CallLog& log_;
};

// The caches of user places: the places given, with their local ids; the
// predicate and the map's rectangle filter them as the real caches do.
class FakeUserPlaceCaches : public ORVUserPlaceCaches {
 public:
  // Drops the place it is given: `places` holds what the test put there and does not grow when the
  // code offers a place.
  void handleMapObject(const std::shared_ptr<ORVMapObject>&) override {}
  std::shared_ptr<ORVMapObject> getMapObject(std::int64_t localMapObjectId) override;
  ORVPlaceList allMapObjectForMap(const ORVMap& map) override;
  ORVPlaceList filterMapObjectsPredicateUsers(const ORVMap* map, const Predicate& predicate,
                                              ORVHubUserList& users) override;
  std::optional<std::vector<std::int64_t>> getListMapObjectForListId(std::int64_t listId) override;
  std::optional<std::vector<std::int64_t>> getAllListMapObjects() override;
  std::shared_ptr<ORVPlaceAttributesRecord> getMapAttributes(const ORVMapObject& place) override;

  ORVPlaceList places;
  std::map<std::int64_t, std::vector<std::int64_t>> lists;
  // Attributes by uniqueId.
  std::map<std::int64_t, std::shared_ptr<ORVPlaceAttributesRecord>> attributes;
};

// All fakes, installed into ORVPlaceServices while the object lives.
struct InstalledFakes {
  // The services stay replaced for the scope of this object, so it has to outlive the code under
  // test that calls them.
  InstalledFakes();
  ~InstalledFakes();
  // Copying is off because the fakes refer to this object's log. A copy would share the fakes,
  // which would go on writing to the first object's log, and the destructor would run twice for
  // one installation.
  InstalledFakes(const InstalledFakes&) = delete;
  InstalledFakes& operator=(const InstalledFakes&) = delete;

  // Has to stay the first member. The initialisers below pass it by reference, and members are
  // built in declaration order and destroyed in reverse, so the log exists before the first fake
  // and is destroyed after the pointers held here.
  CallLog log;
  std::shared_ptr<FakeSyncPolicy> policy = std::make_shared<FakeSyncPolicy>(log);
  std::shared_ptr<FakeSyncRequests> sync = std::make_shared<FakeSyncRequests>(log);
  std::shared_ptr<FakeRecordStore> store = std::make_shared<FakeRecordStore>(log);
  std::shared_ptr<FakeHubFacade> facade = std::make_shared<FakeHubFacade>(log);
  std::shared_ptr<FakeUserContentRecords> records = std::make_shared<FakeUserContentRecords>(log);
  std::shared_ptr<FakeRatingService> ratings = std::make_shared<FakeRatingService>(log);
  std::shared_ptr<FakeListService> lists = std::make_shared<FakeListService>(log);
  std::shared_ptr<FakeBookingLinks> booking = std::make_shared<FakeBookingLinks>(log);
  // Takes no log, so calls to these caches do not appear in the sequence that the other fakes
  // write.
  std::shared_ptr<FakeUserPlaceCaches> userPlaces = std::make_shared<FakeUserPlaceCaches>();
};

}  // namespace placestest
