/*
 * Checks when a guide node queries for its places and when it answers from its cache, how it pages
 * and sorts, and how nodes are linked in the tree and described. A test sets the engine's answers,
 * drives the node, then compares the lines from takeCalls() with the queries it expects. The map
 * given to a node decides which engine hears it: sqlMap_ leads to sql_, which answers whole lists,
 * and indexMap_ to index_, which answers pages of 100.
 */
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "guide/GuideTestSupport.h"
#include "guide/ORVFilterBarUtil.h"
#include "guide/ORVGuideStructure.h"
#include "places/ORVMapObjectFactoryReturnObject.h"
#include "shell/ORVCLLocation.h"

namespace guidetest {
namespace {

using Ids = std::vector<std::int64_t>;
using Strings = std::vector<std::string>;

device::Location at(double latitude, double longitude) {
  device::Location location;
  location.coordinate = {latitude, longitude};
  return location;
}

class GuideStructureTest : public GuideTest {
 protected:
  // Type ids are handed over only when given, so std::nullopt builds a node on which
  // setBuiltTypeIDs() was not called, which differs from passing an empty list.
  std::shared_ptr<ORVGuideStructure> node(const std::shared_ptr<ORVMap>& map,
                                          std::optional<Ids> typeIds) {
    auto n = std::make_shared<ORVGuideStructure>("Museums");
    n->setGuideStructureMap(map);
    if (typeIds) n->setBuiltTypeIDs(*typeIds);
    return n;
  }
};

TEST_F(GuideStructureTest, ANodeWithoutTypeIdsLoadsNothingAndKeepsASetCache) {
  auto n = node(sqlMap_, std::nullopt);
  EXPECT_EQ(n->mapObjectFactoryObj(), nullptr);
  EXPECT_EQ(n->mapObjectFactoryObj(), nullptr);
  EXPECT_TRUE(sql_->calls.empty());

  auto given = std::make_shared<ORVMapObjectFactoryReturnObject>();
  n->setMapObjectFactoryObj(given);
  n->releaseCaches();
  EXPECT_EQ(n->mapObjectFactoryObj(), given);
}

TEST_F(GuideStructureTest, TheFirstReadQueriesByTypeOnceAndANilAnswerIsAskedAgain) {
  sql_->places = places("Museu", 3);
  auto n = node(sqlMap_, Ids{12, 13});
  const auto first = n->mapObjectFactoryObj();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(names(first->mapObjects()), (Strings{"Museu 1", "Museu 2", "Museu 3"}));
  EXPECT_EQ(n->mapObjectFactoryObj(), first);
  EXPECT_EQ(sql_->takeCalls(), (Strings{"objTypes([12,13], 9001)"}));

  // takeCalls() above emptied the record, so the two calls counted below are the two reads after
  // the release. A null answer is not kept as a cache; a node that remembered it would record one
  // call instead of two.
  n->releaseCaches();
  sql_->silent = {"objTypes"};
  EXPECT_EQ(n->mapObjectFactoryObj(), nullptr);
  EXPECT_EQ(n->mapObjectFactoryObj(), nullptr);
  EXPECT_EQ(sql_->takeCalls().size(), 2u);
}

TEST_F(GuideStructureTest, PagingLoadsThePageNamedByTheCacheAndContinuesTheStoredQuery) {
  index_->places = places("Café", 250);
  auto n = node(indexMap_, Ids{201});
  const auto result = n->mapObjectFactoryObj();
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(result->mapObjects().size(), 100u);
  // 250 hits at 100 a page make three pages of 100, 100 and 50. lastPage() is 1 once page 0 is
  // loaded, so it doubles as the zero-based number of the page to load next.
  EXPECT_EQ(result->lastPage(), 1);
  EXPECT_EQ(result->nbTotalPages(), 3);

  // Whatever page is asked for, the next one of the stored query is loaded.
  n->loadMapObjectsAtPage(7);
  n->loadMapObjectsAtPage(0);
  // q0 is the query handed out with the first answer. The arguments 7 and 0 lead to pages 1 and 2,
  // because the cache stands at 1 and then at 2.
  EXPECT_EQ(index_->takeCalls(),
            (Strings{"objTypes([201], 9002)", "page(q0, 1, 9002)", "page(q0, 2, 9002)"}));
  // The pages are appended to the result object already handed out, so a holder of that pointer
  // sees the longer list.
  EXPECT_EQ(n->mapObjectFactoryObj(), result);
  ASSERT_EQ(result->mapObjects().size(), 250u);
  EXPECT_EQ(*result->mapObjects()[99]->name(), "Café 100");
  EXPECT_EQ(*result->mapObjects()[100]->name(), "Café 101");
  EXPECT_EQ(*result->mapObjects()[249]->name(), "Café 250");
  EXPECT_EQ(result->lastPage(), 3);
  EXPECT_EQ(result->nbTotalPages(), 3);
}

TEST_F(GuideStructureTest, AReloadAroundALocationFirstLoadsByTypeThenReplacesThePlaces) {
  index_->places = places("Café", 150);
  index_->answers["tagsAround"] = places("Near", 2);
  auto n = node(indexMap_, Ids{201, 202});
  n->loadMapObjectsForLocation(at(41.1456, -8.6107));
  EXPECT_EQ(index_->takeCalls(),
            (Strings{"tagsAround([201,202], 9002, 41.1456,-8.6107, 100000000, 0)",
                     "objTypes([201,202], 9002)"}));
  const auto result = n->mapObjectFactoryObj();
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(names(result->mapObjects()), (Strings{"Near 1", "Near 2"}));
  EXPECT_EQ(result->lastPage(), 1);
  // The page count stays that of the load by type (150 hits).
  EXPECT_EQ(result->nbTotalPages(), 2);
  // The search around the location is recorded first and creates queries[0]; the load by type
  // creates queries[1]. The node ends with the places and the query of the former and the page
  // count of the latter.
  EXPECT_EQ(result->lastSearchQuery(), index_->queries.at(0));
}

TEST_F(GuideStructureTest, RestoringTypeIdsGivesBackTheBuiltOnesAndLeavesTheCache) {
  auto built = node(sqlMap_, Ids{101, 102});
  const auto cache = built->mapObjectFactoryObj();
  built->setMapObjectObjTypeIDs(Ids{102});
  EXPECT_EQ(built->mapObjectObjTypeIDs(), Ids{102});
  built->setMapObjectObjTypeIDs(std::nullopt);
  EXPECT_EQ(built->mapObjectObjTypeIDs(), (Ids{101, 102}));
  // The engine builds a new result object for each answer, so getting the same pointer back shows
  // that changing the type ids caused no reload.
  EXPECT_EQ(built->mapObjectFactoryObj(), cache);

  auto special = node(sqlMap_, std::nullopt);
  special->setMapObjectObjTypeIDs(Ids{4});
  special->setMapObjectObjTypeIDs(std::nullopt);
  EXPECT_FALSE(special->mapObjectObjTypeIDs());
}

TEST_F(GuideStructureTest, ChildNamesAreJoinedWithoutTheAllNode) {
  struct Case {
    const char* name;
    Strings children;
    std::optional<std::string> joined;
  } cases[] = {
      {"all first", {"All", "Museums", "Galleries"}, "Museums, Galleries"},
      {"one child", {"Parks"}, "Parks"},
      {"only all", {"All"}, std::nullopt},
      {"leaf", {}, std::nullopt},
  };
  // The children get a name and no id, so it is the name All that keeps a child out of the string.
  // When no other name remains the answer is std::nullopt, not an empty string.
  for (const Case& c : cases) {
    auto parent = std::make_shared<ORVGuideStructure>("Sights");
    for (const auto& name : c.children) {
      parent->addSubStructure(std::make_shared<ORVGuideStructure>(name));
    }
    EXPECT_EQ(parent->subCategoryNamesCombinedString(), c.joined) << c.name;
  }
}

TEST_F(GuideStructureTest, ChildrenKnowTheirParentAndTheRootId) {
  auto root = std::make_shared<ORVGuideStructure>("Porto");
  auto sights = std::make_shared<ORVGuideStructure>("Sights");
  sights->setDatabase_id(1);
  auto museums = std::make_shared<ORVGuideStructure>("Museums");
  museums->setDatabase_id(101);
  auto all = std::make_shared<ORVGuideStructure>("All");
  all->setDatabase_id(ORVGuideStructure::kAllId);
  root->addSubStructure(sights);
  sights->addSubStructure(museums);
  sights->insertSubStructureAtIndex(all, 0);
  // Index 9 lies past the end of a list of two; the node is appended and ends up at index 2.
  sights->insertSubStructureAtIndex(std::make_shared<ORVGuideStructure>("Other"), 9);

  ASSERT_EQ(sights->childGuideStructures().size(), 3u);
  EXPECT_EQ(sights->childGuideStructures()[0], all);
  EXPECT_EQ(sights->childGuideStructures()[2]->name(), "Other");
  EXPECT_EQ(museums->parentGuideStructure(), sights);
  // The root was given no id and reports 0. Sights has id 1, so an answer of 0 shows that the
  // climb goes past the parent up to the top.
  EXPECT_EQ(museums->rootGuideStructureDbId(), 0);
  EXPECT_EQ(all->rootGuideStructureDbId(), 0);

  auto nearby = std::make_shared<ORVGuideStructure>("Nearby");
  nearby->setDatabase_id(ORVGuideStructure::kNearbyId);
  EXPECT_EQ(nearby->rootGuideStructureDbId(), 100000);
}

TEST_F(GuideStructureTest, DescriptionNamesIdCountAndCategoryType) {
  ORVGuideStructure parks("Parks");
  parks.setDatabase_id(12);
  parks.setSubObjectCounts(40);
  parks.setCategoryType(1);
  EXPECT_EQ(parks.description(), "Parks 12 objCount: 40, catType: 1");
  EXPECT_EQ(parks.guideStructureScreenDescriptor(), "poi list");
}

TEST_F(GuideStructureTest, ADistanceSortPutsNodesAfterEveryPlaceOfKnownDistance) {
  ORVCLLocation::sharedInstance()->setFixedLocation({41.15, -8.61});
  auto node = std::make_shared<ORVGuideStructure>("Aaa node");
  auto far = place("Far", 41.16, -8.61);
  auto near = place("Near", 41.1501, -8.61);
  auto nowhere = std::make_shared<ORVMapObject>("Zed", std::nullopt, 0, 0);
  // The constructor takes plain numbers, so the position has to be cleared afterwards to get a
  // place of unknown distance.
  nowhere->setLocation(std::nullopt);
  EXPECT_EQ(nowhere->distanceFromCurrentLocation(), ORVGuideStructure::kNodeDistance);
  std::vector<std::shared_ptr<ORVSortableObject>> list{node, far, nowhere, near};
  ORVSortByDescriptors(list, {ORVSortKeyName::DistanceFromCurrentLocation,
                              ORVSortKeyName::NameOrder1, ORVSortKeyName::NameOrder2});
  // Unknown distances are 1e8 like a node's and fall back to the names.
  const std::vector<std::shared_ptr<ORVSortableObject>> expected{near, far, node, nowhere};
  EXPECT_EQ(list, expected);
}

TEST_F(GuideStructureTest, RelevanceOrderSortsByScoreOnIndexMapsOnly) {
  for (const auto& map : {indexMap_, sqlMap_}) {
    auto n = node(map, Ids{1});
    auto result = std::make_shared<ORVMapObjectFactoryReturnObject>(
        ORVPlaceList{place("Low", 41.1, -8.6, 1), place("High", 41.1, -8.6, 9),
                     place("Mid A", 41.1, -8.6, 5), place("Mid B", 41.1, -8.6, 5)},
        std::nullopt);
    n->setMapObjectFactoryObj(result);
    n->sortByRelevance();
    // Mid A and Mid B share score 5 and must keep their given order. On the SQL map the list stays
    // as it was given, with Low first.
    const Strings expected = map == indexMap_ ? Strings{"High", "Mid A", "Mid B", "Low"}
                                              : Strings{"Low", "High", "Mid A", "Mid B"};
    EXPECT_EQ(names(result->mapObjects()), expected) << mapName(map);
  }
  // Without a cache nothing is loaded.
  node(indexMap_, Ids{1})->sortByRelevance();
  EXPECT_TRUE(index_->calls.empty());
}

}  // namespace
}  // namespace guidetest
