// The annotation record: its state table, the place row written before the
// annotation row, notifications and pushes, loading, delete mode, the push
// list and failing statements.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "hub/ORVHubModelPersistence.h"
#include "hub/ORVHubPersistController.h"
#include "places/ORVPrivateUserMapObject.h"
#include "platform/base/Database.h"
#include "userdata/ORVHubMapObjAttributes.h"
#include "userdata/ORVMapObjectAnnotation.h"
#include "userdata/ORVUserDataServices.h"
#include "userdata/UserDataTestSupport.h"

namespace {

using userdatatest::NotificationCounter;
using userdatatest::UserDataTest;

constexpr int kFailed = ORVHubModelPersistence::kPersistFailed;

// The tests change a record through its setters and then read the table with SQL, so a wrong write
// cannot be hidden by the record's own loading code.
class AnnotationTest : public UserDataTest {
 protected:
  // The annotation row of the place as "state pinned bookmarked", or "none".
  std::string row(const ORVGenericMapObject& place) {
    if (!place.localMapObjectId()) return "none";
    // The ifnull calls matter because joining a NULL with || makes the whole text NULL. A place in
    // state 3 that is pinned and not bookmarked reads "3 1 0".
    return value(
        "select persistState || ' ' || ifnull(pinned, 'NULL') || ' ' || ifnull(bookmarked, "
        "'NULL') from Annotation where anno_mapobj_id=?",
        {*place.localMapObjectId()});
  }
  // Writes an annotation row for the place, as a sync would have left it.
  void seedRow(ORVPublicMapObject& place, int state, std::optional<int> pinned,
               std::optional<int> bookmarked) {
    // Storing the place comes first, since the insert needs its local id as the key.
    storePlace(place);
    ORVHubPersistController::sharedInstance()->inDatabase([&](base::Database& db) {
      ASSERT_TRUE(db.update(
          "insert into Annotation (anno_mapobj_id, persistState, pinned, bookmarked, on_hub, "
          "lastUpdated) values (?,?,?,?,0,1)",
          {*place.localMapObjectId(), state, pinned, bookmarked}));
    });
  }
  std::shared_ptr<ORVMapObjectAnnotation> load(ORVPublicMapObject& place) {
    return ORVMapObjectAnnotation::initWithMapObjAndPinColor(place, std::nullopt);
  }
};

// Every transition of the record's state table that a local change makes.
TEST_F(AnnotationTest, StateTable) {
  // One run of the table: the row to start from, the changes made in order, then the expected
  // state in memory and the expected row.
  struct Case {
    const char* name;
    std::optional<int> rowState;  // none: no row
    std::optional<int> rowPinned;
    std::optional<int> rowBookmarked;
    std::vector<std::pair<char, bool>> changes;  // 'p' pinned, 'b' bookmarked
    int state;
    std::string row;
  };
  // State 0 is in sync, 1 new, 2 deleted and 3 changed. Clearing a flag leads to 2 only when no
  // other flag is left: from "0 1 0", unpinning gives "2 0 0", but from "0 1 1" it gives "3 0 1".
  // A deleted row stays in the table, and setting a flag again turns it into 3, not back into 1. A
  // new record stays 1 while flags are added.
  const std::vector<Case> cases = {
      {"first load without a row", std::nullopt, {}, {}, {}, 1, "none"},
      {"new, pinned", std::nullopt, {}, {}, {{'p', true}}, 1, "1 1 0"},
      {"new, pinned and bookmarked", std::nullopt, {}, {}, {{'p', true}, {'b', true}}, 1, "1 1 1"},
      {"new, pinned then unpinned", std::nullopt, {}, {}, {{'p', true}, {'p', false}}, 2, "2 0 0"},
      {"in sync, bookmarked", 0, 1, 0, {{'b', true}}, 3, "3 1 1"},
      {"in sync, unpinned while bookmarked", 0, 1, 1, {{'p', false}}, 3, "3 0 1"},
      {"in sync, unbookmarked while pinned", 0, 1, 1, {{'b', false}}, 3, "3 1 0"},
      {"in sync, last flag cleared", 0, 1, 0, {{'p', false}}, 2, "2 0 0"},
      {"changed, last flag cleared", 3, 0, 1, {{'b', false}}, 2, "2 0 0"},
      {"deleted, pinned again", 2, 0, 0, {{'p', true}}, 3, "3 1 0"},
  };
  std::int64_t orvaneId = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case takes a catalogue id of its own, 101 and up, because the table is not emptied
    // between cases.
    auto spot = place(++orvaneId);
    if (c.rowState) seedRow(*spot, *c.rowState, c.rowPinned, c.rowBookmarked);
    auto annotation = load(*spot);
    for (const auto& [flag, on] : c.changes) {
      if (flag == 'p') {
        annotation->setPinned(on);
      } else {
        annotation->setBookmarked(on);
      }
    }
    EXPECT_EQ(annotation->currentState(), c.state);
    EXPECT_EQ(row(*spot), c.row);
  }
}

TEST_F(AnnotationTest, PlaceRowBeforeAnnotationRowAndNotificationAfterBoth) {
  // The triggers note each insert in the order in which SQLite runs it, so the log shows which of
  // the two rows was written first.
  execute("create table order_log (what text)");
  execute(
      "create trigger log_place after insert on MapObject begin insert into order_log values "
      "('place ' || new.Local_MapObj_ID); end");
  execute(
      "create trigger log_annotation after insert on Annotation begin insert into order_log "
      "values ('annotation ' || new.anno_mapobj_id); end");
  auto spot = place(7);
  auto annotation = load(*spot);
  EXPECT_EQ(annotation->currentState(), ORVHubRecord::kStateNew);
  std::vector<std::string> seenAtNotification;
  auto token = base::NotificationCenter::defaultCenter().addObserver(
      "pinnedChange", nullptr, [&](const base::Notification& n) {
        // The expected sender is the address of the record's ORVPlaceAnnotationRecord part; the
        // cast keeps the comparison right even where that differs from the address of the whole
        // object.
        EXPECT_EQ(n.sender, static_cast<const ORVPlaceAnnotationRecord*>(annotation.get()));
        // Read inside the observer, so the log holds just what was written by the time of the
        // notification. Reading it after setPinned would not show that the rows came before the
        // post.
        seenAtNotification.push_back(value("select group_concat(what, ', ') from order_log"));
      });
  annotation->setPinned(true);
  ASSERT_TRUE(spot->localMapObjectId());
  const std::string id = std::to_string(*spot->localMapObjectId());
  // A single element also proves that the change posted once.
  EXPECT_EQ(seenAtNotification, std::vector<std::string>{"place " + id + ", annotation " + id});
  // Two rows were inserted, but the one change asks for one push.
  EXPECT_EQ(pushes_->pushes.load(), 1);
  EXPECT_TRUE(annotation->id());
  EXPECT_EQ(annotation->mapObj(), spot);
}

TEST_F(AnnotationTest, SameValueWritesPostsAndPushesNothing) {
  auto spot = place(8);
  seedRow(*spot, 0, 1, 0);
  auto annotation = load(*spot);
  // Puts a known mark in the time column; the check for "0" below would notice a write that stamps
  // the row again.
  execute("update Annotation set lastUpdated=0");
  NotificationCounter pinned("pinnedChange");
  // The seeded row has pinned 1 and bookmarked 0, so both calls set what is already there.
  annotation->setPinned(true);
  annotation->setBookmarked(false);
  EXPECT_EQ(pinned.count(), 0);
  EXPECT_EQ(pushes_->pushes.load(), 0);
  EXPECT_EQ(value("select lastUpdated from Annotation"), "0");
  EXPECT_EQ(annotation->currentState(), ORVHubRecord::kStateInSync);
}

TEST_F(AnnotationTest, BookmarkingPostsNothingButPushes) {
  auto spot = place(9);
  auto annotation = load(*spot);
  NotificationCounter pinned("pinnedChange");
  annotation->setBookmarked(true);
  EXPECT_EQ(pinned.count(), 0);
  EXPECT_EQ(pushes_->pushes.load(), 1);
  // The flag that was never set is written as 0, not NULL, and the record remains new.
  EXPECT_EQ(row(*spot), "1 0 1");
}

TEST_F(AnnotationTest, UnsavedPlaceGivesANewUnpinnedRecord) {
  // A place without any id gives the load nothing to search by; both flags must come out as false
  // rather than unset.
  auto spot = std::make_shared<ORVPublicMapObject>();
  auto annotation = load(*spot);
  EXPECT_EQ(annotation->currentState(), ORVHubRecord::kStateNew);
  EXPECT_EQ(annotation->pinned(), false);
  EXPECT_EQ(annotation->bookmarked(), false);
}

TEST_F(AnnotationTest, LoadingByUniqueIdOrCatalogueIdAndPinnedOnlyWhenOne) {
  // The three keep flags choose which ids of the stored place the asking place knows; pinnedColumn
  // is the raw value in the row.
  struct Case {
    const char* name;
    bool keepLocalId, keepUniqueId, keepOrvaneId;
    int pinnedColumn;
    std::optional<bool> pinned;
    int state;
  };
  const std::vector<Case> cases = {
      {"by local id", true, false, false, 1, true, 0},
      {"by unique id", false, true, false, 1, true, 0},
      {"by catalogue id", false, false, true, 1, true, 0},
      {"pinned 2 reads as not pinned", true, false, false, 2, false, 0},
  };
  std::int64_t orvaneId = 200;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto stored = place(++orvaneId);
    seedRow(*stored, 0, c.pinnedColumn, 0);
    // A separate object with a single id, so that the load cannot succeed through one of the
    // others.
    auto asked = std::make_shared<ORVPublicMapObject>();
    if (c.keepLocalId) asked->setLocalMapObjectId(stored->localMapObjectId());
    if (c.keepUniqueId) asked->setUniqueId(stored->uniqueId());
    if (c.keepOrvaneId) asked->setOrvaneId(stored->orvaneId());
    auto annotation = load(*asked);
    EXPECT_EQ(annotation->pinned(), c.pinned);
    EXPECT_EQ(annotation->currentState(), c.state);
    // Whichever id was used for the search, the record ends up with the local id, which later
    // writes use as the key.
    EXPECT_EQ(annotation->mapObjId(), stored->localMapObjectId());
  }
}

// The Hub cache reader makes annotations with create() and fills them.
TEST_F(AnnotationTest, RecordMadeNewAndFilledFromARow) {
  // state is expected right after the row is read, stateAfterBookmarking once a flag has changed
  // and been written.
  struct Case {
    const char* name;
    int rowPinned;
    int rowState;
    int state;
    int stateAfterBookmarking;
  };
  // A record made with create() starts as new. A pinned row in sync leaves it at 1, and
  // bookmarking keeps 1. A pinned row in state 2 is taken over as 2, and bookmarking turns it into
  // 3. An unpinned row in sync gives 0, then 3.
  const std::vector<Case> cases = {
      {"pinned row in sync stays new", 1, 0, 1, 1},
      {"pinned row deleted", 1, 2, 2, 3},
      {"unpinned row in sync", 0, 0, 0, 3},
  };
  std::int64_t orvaneId = 300;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto spot = place(++orvaneId);
    seedRow(*spot, c.rowState, c.rowPinned, 0);
    auto annotation = ORVMapObjectAnnotation::create();
    annotation->setMapObj(spot);
    ORVHubPersistController::sharedInstance()->inDatabase([&](base::Database& db) {
      auto rows =
          db.query("select * from Annotation where anno_mapobj_id=?", {*spot->localMapObjectId()});
      // The result set stands before its first row until next() is called, and it is read while
      // the callback still has the database.
      ASSERT_TRUE(rows.next());
      annotation->setValuesFromResultSet(rows);
    });
    EXPECT_EQ(annotation->currentState(), c.state);
    annotation->setBookmarked(true);
    EXPECT_EQ(value("select persistState from Annotation"),
              std::to_string(c.stateAfterBookmarking));
    // The check above selects without a condition, so the table may hold only the row of the
    // current case.
    execute("delete from Annotation");
  }
}

TEST_F(AnnotationTest, DeleteModeRemovesTheRowExceptAPrivatePlaces) {
  auto spot = place(11);
  seedRow(*spot, 0, 1, 0);
  auto hub = ORVHubPersistController::sharedInstance();

  // A deletion received from the Hub: no place, the row goes.
  auto received = ORVMapObjectAnnotation::initFromHubWithState(ORVHubRecord::kStateDeleted);
  // The record carries no flags and no place object, just the deleted state and the local place
  // id, and that is enough to find the row.
  received->setMapObjId(spot->localMapObjectId());
  hub->persistDataComesFromHub(*received, true);
  EXPECT_EQ(count("select count(*) from Annotation"), 0);

  // A local deletion keeps its row for the push.
  auto local = load(*spot);
  // The row is gone, so the record loads as new: pinning inserts it in state 1, unpinning moves it
  // to 2 and leaves it in the table.
  local->setPinned(true);
  local->setPinned(false);
  EXPECT_EQ(row(*spot), "2 0 0");

  // The annotation of a user-created place is never removed this way.
  auto own = std::make_shared<ORVPrivateUserMapObject>(std::string("My spot"), 41.1, -8.6,
                                                       std::nullopt, std::nullopt, 3);
  auto ownAnnotation =
      ORVMapObjectAnnotation::initWithMapObjAndPinColorPinned(*own, std::nullopt, true);
  // Setting the flag also stores the place, which is where the local id checked next comes from.
  ownAnnotation->setBookmarked(true);
  ASSERT_TRUE(own->localMapObjectId());
  ownAnnotation->setCurrentState(ORVHubRecord::kStateDeleted);
  // The same call that removed the row of a public place above; here the count must still be 1.
  hub->persistDataComesFromHub(*ownAnnotation, true);
  EXPECT_EQ(
      count("select count(*) from Annotation where anno_mapobj_id=?", {*own->localMapObjectId()}),
      1);
}

// Only annotations of places the Hub knows are pushed; the others wait.
TEST_F(AnnotationTest, PushListTakesPlacesWithAHubId) {
  // One place for each situation: known has a Hub id and a waiting change, unknown has a waiting
  // change but no Hub id, and the row of synced is in state 0 with nothing to push.
  auto known = place(21);
  auto unknown = place(22);
  auto synced = place(23);
  // 2^40 does not fit in 32 bits, so an id narrowed anywhere on its way through the database would
  // fail the comparison below.
  storePlace(*known, std::int64_t{1} << 40);
  storePlace(*synced, 77);
  load(*known)->setPinned(true);
  load(*unknown)->setBookmarked(true);
  seedRow(*synced, 0, 1, 0);

  ORVMapObjectAnnotationList list;
  ORVHubPersistController::sharedInstance()->refresh(list);
  ASSERT_EQ(list.annotations().size(), 1u);
  const auto& pushed = list.annotations().front();
  // In a pushed record mapObjId holds the Hub's id of the place, not the local one.
  EXPECT_EQ(pushed->mapObjId(), std::int64_t{1} << 40);
  EXPECT_EQ(pushed->pinned(), true);
  EXPECT_EQ(pushed->currentState(), ORVHubRecord::kStateNew);
  EXPECT_EQ(list.result().size(), 1u);

  storePlace(*unknown, 78);
  ORVHubPersistController::sharedInstance()->refresh(list);
  // The same list is filled again: adding to the old contents would give 1 + 2 = 3. That known is
  // still in it shows that refreshing does not mark a change as pushed.
  EXPECT_EQ(list.annotations().size(), 2u);
}

// Records received from the Hub name their place by its Hub id.
TEST_F(AnnotationTest, HubIdsBecomeLocalIdsThroughTheFacade) {
  class Lookup final : public ORVHubPlaceIdLookup {
   public:
    // Knows a single Hub id, 2^40, and translates it to local id 12.
    std::optional<std::int64_t> getLocalMapIdFromHubID(std::int64_t hubId) override {
      if (hubId == std::int64_t{1} << 40) return 12;
      return std::nullopt;
    }
  };
  auto annotation = ORVMapObjectAnnotation::initFromHubWithState(ORVHubRecord::kStateInSync);
  auto attributes = ORVHubMapObjAttributes::create();
  annotation->setMapObjId(std::int64_t{1} << 40);
  attributes->setMapObjId(std::int64_t{1} << 40);
  // Without the facade nothing is known.
  annotation->changeHubIDToLocalID();
  // An id that cannot be translated is cleared; if it stayed, the Hub's number would pass for a
  // local id and point at another place.
  EXPECT_EQ(annotation->mapObjId(), std::nullopt);

  ORVUserDataServices::setPlaceIdLookup(std::make_shared<Lookup>());
  // Set again because the failed translation above cleared it. The attributes were not translated
  // then and still hold the Hub id.
  annotation->setMapObjId(std::int64_t{1} << 40);
  annotation->changeHubIDToLocalID();
  attributes->changeHubIDToLocalID();
  EXPECT_EQ(annotation->mapObjId(), 12);
  EXPECT_TRUE(annotation->isSyncedOnHub());
  EXPECT_EQ(attributes->mapObjId(), 12);
}

// A failing statement reports 0; the record keeps its values and state and
// the next change writes them.
TEST_F(AnnotationTest, FailingStatementsGiveZeroAndKeepTheState) {
  struct Case {
    const char* operation;
    bool seeded;
  };
  // The insert case needs a place without a row, while update and delete need a seeded one to work
  // on.
  for (const Case& c : {Case{"insert", false}, Case{"update", true}, Case{"delete", true}}) {
    SCOPED_TRACE(c.operation);
    // Removes what the previous round left, so that place 31 can be seeded a second time.
    execute("delete from Annotation");
    auto spot = place(c.seeded ? 31 : 32);
    if (c.seeded) seedRow(*spot, 0, 1, 0);
    auto annotation = load(*spot);
    const int before = annotation->currentState();
    failWrites("Annotation", c.operation);
    // Differs from the reported 0, so the check also fails if the callback never runs.
    int result = -1;
    ORVHubPersistController::sharedInstance()->inDatabase([&](base::Database& db) {
      result = annotation->persistDeleteModeLastDBCommand(
          db, false,
          std::string(c.operation) == "delete" ? ORVHubModelPersistence::kPersistDeleted : 0);
    });
    EXPECT_EQ(result, kFailed);
    EXPECT_EQ(annotation->currentState(), before);
    allowWrites("Annotation", c.operation);
  }
  // A failed insert of a flag change is written by the next change.
  execute("delete from Annotation");
  auto spot = place(33);
  auto annotation = load(*spot);
  failWrites("Annotation", "insert");
  annotation->setPinned(true);
  EXPECT_EQ(row(*spot), "none");
  EXPECT_EQ(annotation->currentState(), ORVHubRecord::kStateNew);
  allowWrites("Annotation", "insert");
  // The failed insert left the pin in memory only. This change inserts both flags at once, hence
  // "1 1 1" and not "1 0 1".
  annotation->setBookmarked(true);
  EXPECT_EQ(row(*spot), "1 1 1");
}

}  // namespace
