// The list service: lists made at the end of the cache, the cache dropped on
// every change, the last list (kept, forgotten, stale), the notes count, the
// removal from every list, and list members turned into pins once.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "hub/ORVHubPersistController.h"
#include "places/ORVPlaceServices.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/SerialQueue.h"
#include "platform/base/UserDefaults.h"
#include "userdata/ORVHubListBackwardCompability.h"
#include "userdata/ORVHubListService.h"
#include "userdata/ORVHubMapObjAttributes.h"
#include "userdata/ORVMapObjectSingleton.h"
#include "userdata/UserDataTestSupport.h"

namespace {

// The tests count on a new database for each case: the first list and the first stored place get
// local id 1, and some statements and expected texts use these numbers directly.
class ListServiceTest : public userdatatest::UserDataTest {
 protected:
  static std::shared_ptr<ORVHubListService> service() {
    return ORVHubListService::sharedInstance();
  }
  // One text per list, such as "Dinner 1 (0)" for name, index and number of items. Reading it
  // calls allLists(), which also fills the service's cache.
  std::vector<std::string> names() {
    std::vector<std::string> out;
    for (const auto& list : service()->allLists()) {
      out.push_back(list->name().value_or("-") + " " + std::to_string(list->index().value_or(0)) +
                    " (" + std::to_string(list->numberOfItems()) + ")");
    }
    return out;
  }
  // Reads the table without going through the service, so removals show as well: "1 1 2" is list
  // 1, place 1, state 2.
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
};

TEST_F(ListServiceTest, ANewListGoesAtTheEndAndTheNextQuestionReadsIt) {
  const auto first = service()->addlist("Dinner");
  ASSERT_TRUE(first);
  EXPECT_EQ(first->index(), 1) << "made while the cache is absent";
  // lists() only looks at the cache, while allLists() loads it when it is absent.
  EXPECT_EQ(service()->lists(), std::nullopt) << "the cache is dropped";
  // A new list's index is the number of cached lists plus one. Without this reload the cache would
  // be absent and "Museums" would get index 1 too.
  service()->allLists();
  service()->addlist("Museums");
  service()->allLists();
  service()->addlist("Cafés");
  EXPECT_EQ(names(), (std::vector<std::string>{"Dinner 1 (0)", "Museums 2 (0)", "Cafés 3 (0)"}));
  const auto fourth = service()->addlist("Bars");
  // The names() call above filled the cache with three lists, so the next index is 3 + 1.
  EXPECT_EQ(fourth->index(), 4) << "three lists were cached";
  const auto all = service()->allLists();
  ASSERT_EQ(all.size(), 4u);
  EXPECT_EQ(all[3]->id(), fourth->id());
  EXPECT_EQ(count("select count(*) from lists"), 4) << "one row per list";
}

TEST_F(ListServiceTest, EveryListOrMembershipChangeDropsTheCacheAndCountsSkipRemovals) {
  const auto list = service()->addlist("Dinner");
  storePlace(*place(10));
  storePlace(*place(11));
  // The two places have local ids 1 and 2. The first membership has state 1 and counts; the second
  // has state 2, a removal, so the list shows one item.
  execute("insert into list_mapobj (list_id, list_mapobj_id, persistState) values (" +
          std::to_string(*list->id()) + ", 1, 1), (" + std::to_string(*list->id()) + ", 2, 2)");
  EXPECT_EQ(names(), std::vector<std::string>{"Dinner 1 (1)"});
  for (const char* name : {"listMapObjChange", "listChange", "bookmsChange"}) {
    // Filled again on each pass. Otherwise the cache would still be empty from the pass before and
    // the check would prove nothing.
    service()->allLists();
    base::NotificationCenter::defaultCenter().post(name);
    // Checked straight after the post, with no queue drained in between, so the cache must be
    // dropped before post() returns.
    EXPECT_EQ(service()->lists(), std::nullopt) << name;
  }
  ORVHubList copy;
  copy.setId(list->id());
  // The copy carries nothing but an id. The lookup must give back the cached object itself, not
  // merely an equal record.
  EXPECT_EQ(service()->listForList(copy), service()->allLists()[0]);
}

TEST_F(ListServiceTest, TheLastListIsKeptForgottenOrFallsBackToTheBookmarkList) {
  // Written by SQL because addlist makes lists without a default id. The value 1 in list_defaultID
  // is what makes this row the bookmark list.
  execute(
      "insert into lists (list_name, list_index, list_defaultID, lastUpdated, persistState) "
      "values ('Saved', 1, 1, 0, 0)");
  const auto dinner = service()->addlist("Dinner");
  service()->updateLastList(dinner);
  EXPECT_EQ(base::UserDefaults::standard().integerForKey("lastListID"), *dinner->id());

  // After the lists are reloaded the last list is the element of the new array.
  service()->setLastList(nullptr);
  const auto all = service()->allLists();
  ASSERT_EQ(all.size(), 2u);
  // Compares pointers: the last list and the array must share one object, or a change to one would
  // not show in the other.
  EXPECT_EQ(service()->lastList(), all[1]);
  EXPECT_EQ(service()->lastList()->name(), "Dinner");

  service()->deleteList(*dinner);
  EXPECT_FALSE(base::UserDefaults::standard().has("lastListID"));
  EXPECT_TRUE(service()->lastList()->isBookmarkList());
  EXPECT_EQ(service()->lastList()->name(), "Saved") << "filled from the stored bookmark list";
  EXPECT_EQ(names(), std::vector<std::string>{"Saved 1 (0)"});

  // A stored id whose list is gone is removed and the bookmark list takes its place.
  base::UserDefaults::standard().setInteger("lastListID", 42);
  service()->setLastList(nullptr);
  EXPECT_TRUE(service()->lastList()->isBookmarkList());
  EXPECT_FALSE(base::UserDefaults::standard().has("lastListID"));
}

TEST_F(ListServiceTest, WithoutABookmarkRowTheLastListIsTheUnsavedBookmarkList) {
  const auto last = service()->lastList();
  EXPECT_TRUE(last->isBookmarkList());
  // No id means that the list exists in memory only. Asking for the last list must neither write a
  // row nor add an entry to allLists().
  EXPECT_EQ(last->id(), std::nullopt);
  EXPECT_EQ(service()->allLists().size(), 0u) << "loading the lists settles the last list";
}

TEST_F(ListServiceTest, TheNotesListCountsNotesNotDeletedAfterEveryChange) {
  // Only the first row counts: the second is marked deleted with state 2 and the third has no
  // note. That gives 1.
  execute(
      "insert into mapObjAttribute (attr_map_obj_id, attr_note, persistState, lastUpdated) "
      "values (101, 'a', 0, 0), (102, 'b', 2, 0), (103, NULL, 1, 0)");
  const auto notes = service()->smartList();
  EXPECT_TRUE(notes->loadingOfNumbersNeeded());
  EXPECT_EQ(notes->numberOfItems(), 1);
  EXPECT_EQ(service()->smartList(), notes) << "made once";

  auto bolsa = place(10);
  // Setting a note raises the count from 1 to 2 without the test asking for a reload.
  bolsa->setNote("terrace");
  EXPECT_EQ(notes->numberOfItems(), 2);
  notes->setLoadingOfNumbersNeeded(false);
  // A direct statement posts no notification, so the count stays at 2 until mapObjAttrChange asks
  // for a new one.
  execute("delete from mapObjAttribute");
  EXPECT_EQ(notes->numberOfItems(), 2) << "the stored count while no reload is asked";
  base::NotificationCenter::defaultCenter().post("mapObjAttrChange");
  EXPECT_EQ(notes->numberOfItems(), 0);
}

TEST_F(ListServiceTest, RemovingAPlaceFromAllListsWritesARemovalInEveryList) {
  const auto a = service()->addlist("A");
  const auto b = service()->addlist("B");
  auto bolsa = place(10);
  storePlace(*bolsa);
  execute("insert into list_mapobj (list_id, list_mapobj_id, persistState) values (" +
          std::to_string(*a->id()) + ", 1, 0)");
  service()->removeFromAllList(*bolsa);
  // A's row goes from state 0 to 2 instead of being deleted, and B gets a new row with state 2.
  EXPECT_EQ(memberships(), "1 1 2\n2 1 2\n") << "B never held it";
}

TEST_F(ListServiceTest, ListMembersBecomePinnedOnceWhenTheNextSyncFinishes) {
  const auto a = service()->addlist("A");
  auto bolsa = place(10);
  auto majestic = place(11, "Café Majestic");
  storePlace(*bolsa);
  storePlace(*majestic);
  execute("insert into list_mapobj (list_id, list_mapobj_id, persistState) values (" +
          std::to_string(*a->id()) + ", " + std::to_string(*bolsa->localMapObjectId()) + ", 1)");
  // The membership was inserted behind the objects' backs, so the cached places are loaded again
  // before the conversion.
  ORVMapObjectSingleton::sharedInstance()->reloadMapObjectList();

  // Made before the post, since a notification reaches only observers that are already registered.
  const auto converter = ORVHubListBackwardCompability::create();
  base::NotificationCenter::defaultCenter().post("syncFinished");
  // The conversion runs on a background queue, and the tables may be read only after it has
  // finished.
  base::drainGlobalQueues();
  EXPECT_EQ(
      value("select pinned from Annotation where anno_mapobj_id=?", {*bolsa->localMapObjectId()}),
      "1");
  // This place is in no list, so it gets no pinned value at all, not even 0.
  EXPECT_EQ(value("select pinned from Annotation where anno_mapobj_id=?",
                  {*majestic->localMapObjectId()}),
            "none");
  const auto pinned = ORVMapObjectSingleton::sharedInstance()->allPinnedMapObjects();
  ASSERT_EQ(pinned.size(), 1u) << "the cache holds the pinned copy";
  EXPECT_EQ(pinned[0]->localMapObjectId(), bolsa->localMapObjectId());

  // Once per converter: a later sync converts nothing more.
  execute("update Annotation set pinned = 0");
  base::NotificationCenter::defaultCenter().post("syncFinished");
  base::drainGlobalQueues();
  EXPECT_EQ(
      value("select pinned from Annotation where anno_mapobj_id=?", {*bolsa->localMapObjectId()}),
      "0");
}

}  // namespace
