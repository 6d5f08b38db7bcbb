// Personal lists and memberships: writing lists made here and received from
// the Hub, the explicit insert with its pending delayed write, equality, the
// membership rows and the two push lists.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "hub/ORVHubModelPersistence.h"
#include "hub/ORVHubPersistController.h"
#include "platform/base/Clock.h"
#include "platform/base/Database.h"
#include "platform/base/SerialQueue.h"
#include "userdata/ORVHubList.h"
#include "userdata/ORVUserDataServices.h"
#include "userdata/UserDataTestSupport.h"

namespace {

using userdatatest::UserDataTest;

class ListTest : public UserDataTest {
 protected:
  // The list rows as "id name index defaultID state hubID" lines.
  std::string lists() {
    std::string out;
    ORVHubPersistController::sharedInstance()->inDatabase([&](base::Database& db) {
      auto rows = db.query(
          "select list_id || ' ' || list_name || ' ' || list_index || ' ' || "
          "ifnull(list_defaultID, '-') || ' ' || persistState || ' ' || ifnull(list_hub_id, "
          "'-') from lists order by list_id");
      while (rows.next()) out += rows.getText(0).value_or("?") + "\n";
    });
    return out;
  }
  std::string memberships() {
    std::string out;
    ORVHubPersistController::sharedInstance()->inDatabase([&](base::Database& db) {
      auto rows = db.query(
          "select list_id || ' ' || list_mapobj_id || ' ' || persistState from list_mapobj order "
          "by list_id, list_mapobj_id");
      while (rows.next()) out += rows.getText(0).value_or("?") + "\n";
    });
    return out;
  }
  // A list as the list service makes one: a long delay, then the name and
  // index, then an explicit write.
  std::shared_ptr<ORVHubList> madeByService(const std::string& name, int index) {
    auto list = ORVHubList::create();
    list->setDelay(100000);
    list->setName(name);
    list->setIndex(index);
    ORVHubPersistController::sharedInstance()->persist(*list);
    return list;
  }
};

TEST_F(ListTest, NewListIsStoredChangedAndPushedAsNew) {
  auto list = madeByService("Dinner", 1);
  EXPECT_EQ(list->currentState(), ORVHubRecord::kStateChanged);
  EXPECT_EQ(lists(), "1 Dinner 1 - 3 -\n");
  EXPECT_EQ(list->id(), 1);
  EXPECT_EQ(pushes_->pushes.load(), 1);

  ORVHubListList newLists;
  newLists.setOnlyNewList(true);
  ORVHubPersistController::sharedInstance()->refresh(newLists);
  ASSERT_EQ(newLists.lists().size(), 1u);
  EXPECT_TRUE(newLists.hasNewList());
  EXPECT_EQ(newLists.lists()[0]->name(), "Dinner");
}

TEST_F(ListTest, ExplicitInsertStaysOneRowWhenItsPendingWriteComesDue) {
  base::VirtualClock clock;
  base::ScopedClockOverride useClock(clock);
  auto list = madeByService("Museums", 4);
  EXPECT_EQ(lists(), "1 Museums 4 - 3 -\n");
  EXPECT_EQ(list->id(), 1);
  advance(clock, 100001);
  base::drainGlobalQueues();
  EXPECT_EQ(lists(), "1 Museums 4 - 3 -\n");

  // A later change of that record updates its row.
  list->setIndex(5);
  advance(clock, 100001);
  base::drainGlobalQueues();
  EXPECT_EQ(lists(), "1 Museums 5 - 3 -\n");
}

TEST_F(ListTest, ListsReceivedFromTheHub) {
  auto hub = ORVHubPersistController::sharedInstance();
  auto bookmarks = ORVHubList::initWithBookmarkDefaultList();
  bookmarks->setPersisted(true);
  bookmarks->setIndex(0);
  bookmarks->setName(std::string("Saved places"));
  bookmarks->setPersisted(false);
  hub->persist(*bookmarks);
  EXPECT_EQ(lists(), "1 Saved places 0 1 3 -\n");

  // The Hub's bookmark list, without a local id, updates the stored one.
  auto received = ORVHubList::initWithValuesNameDefaultIDIndex(500, std::string("Bookmarks"), 1, 0);
  received->setPersisted(true);
  received->setCurrentState(ORVHubRecord::kStateInSync);
  received->setPersisted(false);
  hub->persistDataComesFromHub(*received, true);
  EXPECT_EQ(lists(), "1 Bookmarks 0 1 0 500\n");

  // The acknowledgement of a pushed list changes only its Hub id.
  auto own = madeByService("Cafés", 2);
  auto acknowledged = ORVHubList::initWithHubAndLocalIDLocalID(501, *own->id());
  hub->persistDataComesFromHub(*acknowledged, true);
  EXPECT_EQ(lists(), "1 Bookmarks 0 1 0 500\n2 Cafés 2 - 3 501\n");

  // A deletion echoed by the Hub removes the row, a local one keeps it.
  // The list service deletes its cached record, read from the table.
  hub->refresh(*own);
  EXPECT_EQ(own->hubID(), 501);
  own->deleteList();
  hub->persist(*own);
  EXPECT_EQ(lists(), "1 Bookmarks 0 1 0 500\n2 Cafés 2 - 2 501\n");
  auto deleted =
      ORVHubList::initWithValuesNameDefaultIDIndex(501, std::string("Cafés"), std::nullopt, 2);
  deleted->setPersisted(true);
  deleted->setCurrentState(ORVHubRecord::kStateDeleted);
  deleted->setPersisted(false);
  hub->persistDataComesFromHub(*deleted, true);
  EXPECT_EQ(lists(), "1 Bookmarks 0 1 0 500\n");
}

TEST_F(ListTest, EqualityByLocalIdOrSameObject) {
  auto a = ORVHubList::create();
  auto b = ORVHubList::create();
  auto c = ORVHubList::create();
  c->setId(3);
  auto d = ORVHubList::create();
  d->setId(3);
  struct Case {
    const char* name;
    const ORVHubList& left;
    const ORVHubList& right;
    bool equal;
  };
  const std::vector<Case> cases = {
      {"same object without id", *a, *a, true},
      {"two records without ids", *a, *b, false},
      {"id and no id", *c, *a, false},
      {"no id and id", *a, *c, false},
      {"equal ids", *c, *d, true},
  };
  for (const Case& entry : cases) {
    SCOPED_TRACE(entry.name);
    EXPECT_EQ(entry.left.isEqual(entry.right), entry.equal);
  }
  EXPECT_TRUE(ORVHubList::initWithBookmarkDefaultList()->isBookmarkList());
  EXPECT_TRUE(ORVHubList::initWithBookmarkDefaultList()->isDefaultList());
  EXPECT_FALSE(a->isDefaultList());
}

TEST_F(ListTest, MembershipRows) {
  auto list = madeByService("Dinner", 1);
  auto stored = place(60);
  storePlace(*stored);
  auto fresh = place(61);

  // A place without a local id gets its place row first.
  list->addMapObject(*fresh);
  ASSERT_TRUE(fresh->localMapObjectId());
  list->addMapObject(*stored);
  // Removing a place that is not a member writes a removal row all the same.
  auto stranger = place(62);
  storePlace(*stranger);
  list->removeMapObject(*stranger);
  list->removeMapObject(*stored);
  const std::string listId = std::to_string(*list->id());
  EXPECT_EQ(memberships(), listId + " " + std::to_string(*stored->localMapObjectId()) + " 2\n" +
                               listId + " " + std::to_string(*fresh->localMapObjectId()) + " 1\n" +
                               listId + " " + std::to_string(*stranger->localMapObjectId()) +
                               " 2\n");

  // The Hub's report of a removal deletes the row; a list without a local id
  // cannot hold memberships.
  EXPECT_TRUE(list->deleteMapObjectByID(stranger->localMapObjectId()));
  EXPECT_FALSE(ORVHubList::create()->addMapObjectByIDState(stored->localMapObjectId(), 0));
  EXPECT_EQ(count("select count(*) from list_mapobj"), 2);
}

// Memberships go out only when their place and their list are on the Hub.
TEST_F(ListTest, MembershipPushListWaitsForHubIds) {
  auto onHub = madeByService("On the Hub", 1);
  auto local = madeByService("Local", 2);
  ORVHubPersistController::sharedInstance()->persistDataComesFromHub(
      *ORVHubList::initWithHubAndLocalIDLocalID(std::int64_t{1} << 40, *onHub->id()), true);
  auto known = place(70);
  auto unknown = place(71);
  storePlace(*known, (std::int64_t{1} << 40) + 1);
  onHub->addMapObject(*known);
  onHub->addMapObject(*unknown);
  local->addMapObject(*known);

  ORVHubListListMapObj pushList;
  ORVHubPersistController::sharedInstance()->refresh(pushList);
  ASSERT_EQ(pushList.result().size(), 1u);
  const auto& pushed = *pushList.result()[0];
  EXPECT_EQ(pushed.listHubID(), std::int64_t{1} << 40);
  EXPECT_EQ(pushed.hubMapObjID(), (std::int64_t{1} << 40) + 1);
  EXPECT_EQ(pushed.listID(), onHub->id());
  EXPECT_EQ(pushed.mapObjID(), known->localMapObjectId());
  EXPECT_EQ(pushed.currentState(), ORVHubRecord::kStateNew);

  ORVHubListList all;
  ORVHubPersistController::sharedInstance()->refresh(all);
  EXPECT_EQ(all.lists().size(), 2u);
  EXPECT_FALSE(all.hasNewList());
  ORVHubListList newOnly;
  newOnly.setOnlyNewList(true);
  ORVHubPersistController::sharedInstance()->refresh(newOnly);
  ASSERT_EQ(newOnly.lists().size(), 1u);
  EXPECT_EQ(newOnly.lists()[0]->name(), "Local");
}

TEST_F(ListTest, MembershipFindsItsListThroughTheListCache) {
  class Cache final : public ORVHubListCache {
   public:
    std::shared_ptr<ORVHubList> listForList(const ORVHubList& list) override {
      ++asked;
      return cached->isEqual(list) ? cached : nullptr;
    }
    std::shared_ptr<ORVHubList> cached;
    int asked = 0;
  };
  auto cache = std::make_shared<Cache>();
  cache->cached = madeByService("Dinner", 1);
  ORVUserDataServices::setListCache(cache);
  ORVHubListMapObj membership;
  membership.setListID(cache->cached->id());
  EXPECT_EQ(membership.list(), cache->cached);
  EXPECT_EQ(membership.list(), cache->cached);
  EXPECT_EQ(cache->asked, 1);
}

TEST_F(ListTest, FailingStatementsGiveZeroAndKeepTheState) {
  auto list = madeByService("Dinner", 1);
  for (const char* operation : {"insert", "update", "delete"}) {
    SCOPED_TRACE(operation);
    const bool inserting = std::string(operation) == "insert";
    failWrites("lists", operation);
    int result = -1;
    const int state = list->currentState();
    ORVHubPersistController::sharedInstance()->inDatabase([&](base::Database& db) {
      result = list->persistDeleteModeLastDBCommand(
          db, false,
          inserting
              ? ORVHubModelPersistence::kPersistInserted
              : (std::string(operation) == "delete" ? ORVHubModelPersistence::kPersistDeleted : 0));
    });
    EXPECT_EQ(result, ORVHubModelPersistence::kPersistFailed);
    EXPECT_EQ(list->currentState(), state);
    allowWrites("lists", operation);
  }
  EXPECT_EQ(lists(), "1 Dinner 1 - 3 -\n");
}

}  // namespace
