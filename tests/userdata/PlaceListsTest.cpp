// The lists that hold a place, as the place model reads them through the data
// facade: found by the place's local, catalogue or unique id, removals and
// deleted lists left out, each list the list service's cached object.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "hub/ORVHubPlaceCacheFacade.h"
#include "hub/ORVHubServices.h"
#include "places/ORVPlaceServices.h"
#include "userdata/ORVHubList.h"
#include "userdata/ORVHubListPlaceFacade.h"
#include "userdata/ORVHubListService.h"
#include "userdata/ORVUserDataServices.h"
#include "userdata/UserDataTestSupport.h"

namespace {

class PlaceListsTest : public userdatatest::UserDataTest {
 protected:
  void SetUp() override {
    UserDataTest::SetUp();
    // As the program wires it: the Hub's facade, then user data's over it.
    ORVHubServices::install();
    ORVUserDataServices::install();
    ORVPlaceServices::setHubFacade(std::make_shared<ORVHubListPlaceFacade>(
        std::make_shared<ORVHubPlaceCacheFacade>(ORVPlaceServices::hubFacade())));
  }

  static std::shared_ptr<ORVHubListService> service() {
    return ORVHubListService::sharedInstance();
  }
  // The list ids of the place's lists as the place model sees them.
  static std::vector<std::int64_t> listIds(ORVMapObject& place) {
    place.isInLists();
    std::vector<std::int64_t> ids;
    for (const auto& [id, list] : place.inLists()) ids.push_back(id);
    return ids;
  }
  void member(const std::shared_ptr<ORVHubList>& list, std::int64_t placeId, int state) {
    execute("insert or replace into list_mapobj (list_id, list_mapobj_id, persistState) values (" +
            std::to_string(*list->id()) + ", " + std::to_string(placeId) + ", " +
            std::to_string(state) + ")");
  }
};

TEST_F(PlaceListsTest, APlaceFindsItsListsByItsFirstIdentity) {
  const auto dinner = service()->addlist("Dinner");
  const auto museums = service()->addlist("Museums");
  const auto stored = place(10);
  storePlace(*stored);
  const std::int64_t localId = *stored->localMapObjectId();
  member(dinner, localId, 0);
  member(museums, localId, 1);
  const std::vector<std::int64_t> both{*dinner->id(), *museums->id()};

  struct Case {
    const char* what;
    std::optional<std::int64_t> localId, orvaneId, uniqueId;
    std::vector<std::int64_t> lists;
    std::optional<std::int64_t> membershipPlaceId;
  };
  const Case cases[] = {
      {"local id", localId, std::nullopt, std::nullopt, both, localId},
      {"catalogue id only", std::nullopt, 10, std::nullopt, both, std::nullopt},
      {"unique id only", std::nullopt, std::nullopt, 9'000'010, both, std::nullopt},
      // The local id is asked first: a wrong catalogue id does not matter.
      {"local id before a wrong catalogue id", localId, 99, std::nullopt, both, localId},
      {"a catalogue id not in the place cache", std::nullopt, 11, 9'000'010, {}, std::nullopt},
      {"no identity", std::nullopt, std::nullopt, std::nullopt, {}, std::nullopt},
  };
  for (const auto& c : cases) {
    ORVMapObject asked;
    asked.setLocalMapObjectId(c.localId);
    asked.setOrvaneId(c.orvaneId);
    asked.setUniqueId(c.uniqueId);
    EXPECT_EQ(listIds(asked), c.lists) << c.what;
    for (const auto& [id, membership] : ORVHubListPlaceFacade::membershipsForMapObject(asked)) {
      EXPECT_EQ(membership->listID(), id) << c.what;
      EXPECT_EQ(membership->mapObjID(), c.membershipPlaceId) << c.what;
    }
  }
}

TEST_F(PlaceListsTest, RemovalsAndDeletedListsDoNotCount) {
  const auto dinner = service()->addlist("Dinner");
  const auto museums = service()->addlist("Museums");
  const auto trip = service()->addlist("Trip");
  const auto stored = place(10);
  storePlace(*stored);
  const std::int64_t localId = *stored->localMapObjectId();
  member(dinner, localId, 0);
  member(museums, localId, 2);  // removed here, not pushed yet
  member(trip, localId, 0);
  EXPECT_EQ(listIds(*stored), (std::vector<std::int64_t>{*dinner->id(), *trip->id()}));
  EXPECT_TRUE(stored->isInList(*dinner));
  EXPECT_FALSE(stored->isInList(*museums));

  // A deleted list keeps its memberships until the deletion is pushed; the
  // place is no longer on it.
  service()->deleteList(*trip);
  EXPECT_EQ(ORVHubListPlaceFacade::membershipsForMapObject(*stored).size(), 2u);
  EXPECT_EQ(listIds(*stored), std::vector<std::int64_t>{*dinner->id()});
  EXPECT_FALSE(stored->isInList(*trip));

  // A membership of a list that does not exist at all is left out too.
  execute("insert into list_mapobj (list_id, list_mapobj_id, persistState) values (77, " +
          std::to_string(localId) + ", 0)");
  EXPECT_EQ(stored->isInLists(), 1u);
}

TEST_F(PlaceListsTest, ThePlaceSeesTheListServicesListsAsTheyChange) {
  const auto dinner = service()->addlist("Dinner");
  const auto museums = service()->addlist("Museums");
  const auto stored = place(10, "Café Majestic");
  EXPECT_EQ(stored->isInLists(), 0u) << "not in the place cache yet";

  dinner->addMapObject(*stored);
  ASSERT_TRUE(stored->localMapObjectId()) << "adding stores the place first";
  service()->resetLists();
  ASSERT_EQ(stored->isInLists(), 1u);
  const auto named = std::dynamic_pointer_cast<ORVHubList>(stored->inLists().begin()->second);
  ASSERT_TRUE(named);
  EXPECT_EQ(named->name(), "Dinner");
  EXPECT_EQ(named, service()->allLists()[0]) << "the list service's cached list";

  museums->addMapObject(*stored);
  EXPECT_EQ(stored->isInLists(), 2u);
  dinner->removeMapObject(*stored);
  EXPECT_EQ(listIds(*stored), std::vector<std::int64_t>{*museums->id()});

  // Another object of the same place, known only by its catalogue id.
  const auto other = place(10, "Café Majestic");
  EXPECT_EQ(listIds(*other), std::vector<std::int64_t>{*museums->id()});
}

}  // namespace
