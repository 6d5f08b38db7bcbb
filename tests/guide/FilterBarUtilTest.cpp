/*
 * Tests the two helpers behind the sort and filter bar: ORVFilterBarUtil for SQL maps and
 * ORVQuarrixFilterBarUtil for maps with a place index. They decide which sort fields a list
 * offers, turn a chosen segment into an order, and filter places by category. Both remember the
 * last order in two user default flags, which the tests read back after each sort. The SQL helper
 * sorts and filters places already at hand, while the index helper may query again, so the tests
 * compare the recorded queries as well.
 */
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "guide/GuideTestSupport.h"
#include "guide/ORVFilterBarUtil.h"
#include "guide/ORVGuideServices.h"
#include "guide/ORVGuideStructure.h"
#include "guide/ORVGuideStructurePinned.h"
#include "guide/ORVGuideStructureWikiPlus.h"
#include "places/ORVMapObjectTypeFactory.h"
#include "platform/base/UserDefaults.h"
#include "shell/ORVCLLocation.h"

namespace guidetest {
namespace {

using Strings = std::vector<std::string>;
using Fields = std::optional<Strings>;

class FilterBarUtilTest : public GuideTest {
 protected:
  void SetUp() override {
    GuideTest::SetUp();
    // Changes a copy of the installed services and installs it again, so that the other services
    // of the base fixture stay as they are.
    auto services = ORVGuideServices::current();
    services.trackEvent = [this](const std::string& name, const nlohmann::json& properties) {
      // One string per event, name then JSON, lets a test compare name, properties and order in a
      // single check.
      events_.push_back(name + " " + properties.dump());
    };
    ORVGuideServices::install(std::move(services));
  }
  static void givePosition() { ORVCLLocation::sharedInstance()->setFixedLocation({41.15, -8.61}); }
  // First the name flag, then the relevance flag. Name sorting leaves (true, false), relevance
  // (false, true) and distance (false, false).
  static std::pair<bool, bool> flags() {
    auto& defaults = base::UserDefaults::standard();
    return {defaults.boolForKey(ORVFilterBarUtil::kSearchOrderKey),
            defaults.boolForKey(ORVFilterBarUtil::kSearchOrderRelevanceKey)};
  }
  template <class Node>
  std::shared_ptr<ORVGuideStructure> make(const std::shared_ptr<ORVMap>& map) {
    // Every node has the same name, so differences between cases come from its class and its map.
    auto node = std::make_shared<Node>("list");
    node->setGuideStructureMap(map);
    return node;
  }
  std::vector<std::string> events_;
};

TEST_F(FilterBarUtilTest, SortFieldsFollowMapKindListKindAndPosition) {
  // `relevance` is the position of "Relevance" within `fields`: 2 after Name and Distance, 1 when
  // Distance drops out for lack of a position. A SQL place list never offers it and gives -1. An
  // index place list without a position offers no fields at all, and its index is then 0.
  struct Case {
    const char* name;
    bool index;
    int kind;  // 0 plain, 1 article (relevance) list, 2 pinned (name) list
    bool position;
    Fields fields;
    std::int64_t relevance;
  } cases[] = {
      {"sql place list, no position", false, 0, false, Strings{"Name"}, -1},
      {"sql place list", false, 0, true, Strings{"Name", "Distance"}, -1},
      {"sql article list", false, 1, true, Strings{"Name", "Distance", "Relevance"}, 2},
      {"sql article list, no position", false, 1, false, Strings{"Name", "Relevance"}, 1},
      {"index place list", true, 0, true, Strings{"Distance", "Relevance"}, 1},
      {"index place list, no position", true, 0, false, std::nullopt, 0},
      {"index pinned list", true, 2, true, Strings{"Name", "Distance", "Relevance"}, 2},
      {"index pinned list, no position", true, 2, false, Strings{"Name", "Relevance"}, 1},
  };
  for (const Case& c : cases) {
    // Clears the position left by the previous case; without this a "no position" case after a
    // positioned one would still offer Distance.
    ORVCLLocation::sharedInstance()->stopUpdatingLocation();
    if (c.position) givePosition();
    const auto map = c.index ? indexMap_ : sqlMap_;
    const auto node = c.kind == 1   ? make<ORVGuideStructureWikiPlus>(map)
                      : c.kind == 2 ? make<ORVGuideStructurePinned>(map)
                                    : make<ORVGuideStructure>(map);
    std::unique_ptr<ORVFilterBarUtil> util;
    if (c.index) {
      util = std::make_unique<ORVQuarrixFilterBarUtil>();
    } else {
      util = std::make_unique<ORVFilterBarUtil>();
    }
    // The fields are asked for first because the index helper takes its relevance position from
    // the fields it last worked out.
    EXPECT_EQ(util->availableSortBarFieldWithGuideStructure(node), c.fields) << c.name;
    EXPECT_EQ(util->relevanceSortOptionIndex(), c.relevance) << c.name;
  }
}

// The first argument alone can bring the section up: with true, even a plain list on a SQL map
// shows it. With false the kind of list decides, and on the index helper an article list does not
// show it.
TEST_F(FilterBarUtilTest, TheSortSectionShowsForArticleListsOnSqlMapsOnly) {
  const auto articles = make<ORVGuideStructureWikiPlus>(sqlMap_);
  const auto plain = make<ORVGuideStructure>(sqlMap_);
  ORVFilterBarUtil sql;
  ORVQuarrixFilterBarUtil index;
  EXPECT_TRUE(sql.shouldShowFilterBarSortSectionWithGuideStructure(false, articles));
  EXPECT_FALSE(sql.shouldShowFilterBarSortSectionWithGuideStructure(false, plain));
  EXPECT_TRUE(sql.shouldShowFilterBarSortSectionWithGuideStructure(true, plain));
  EXPECT_FALSE(index.shouldShowFilterBarSortSectionWithGuideStructure(false, articles));
}

TEST_F(FilterBarUtilTest, RememberedSortsMapToTheSegmentsOfTheFieldsOffered) {
  givePosition();
  // No fields were requested from this helper, and it still answers 0 and 1.
  ORVFilterBarUtil sql;
  EXPECT_EQ(sql.indexOfNameOrRelevanceSortOption(), 0);
  EXPECT_EQ(sql.indexOfDistanceSortOption(), 1);
  // An index list offers Distance, Relevance; a name list Name, Distance,
  // Relevance, where "by name" is 0 and "by distance" 1.
  ORVQuarrixFilterBarUtil plain;
  // Called for its effect, not its result: the helper keeps the offered fields and answers the two
  // index questions from them. That is why the two index helpers here, which differ only in the
  // node they were asked about, give different segments.
  plain.availableSortBarFieldWithGuideStructure(make<ORVGuideStructure>(indexMap_));
  EXPECT_EQ(plain.indexOfNameOrRelevanceSortOption(), 1);
  EXPECT_EQ(plain.indexOfDistanceSortOption(), 0);
  ORVQuarrixFilterBarUtil pinned;
  pinned.availableSortBarFieldWithGuideStructure(make<ORVGuideStructurePinned>(indexMap_));
  EXPECT_EQ(pinned.indexOfNameOrRelevanceSortOption(), 0);
  EXPECT_EQ(pinned.indexOfDistanceSortOption(), 1);
}

TEST_F(FilterBarUtilTest, SortDescriptorsSetTheRememberedOrder) {
  using K = ORVSortKeyName;
  // Follows the flags from step to step on one helper, so the order of the calls matters.
  ORVFilterBarUtil sql;
  EXPECT_EQ(sql.sortDiscriptorForSortBarIndex(0),
            (ORVSortDescriptors{K::SortOrder, K::NameOrder1, K::NameOrder2}));
  EXPECT_EQ(flags(), std::make_pair(true, false));
  // Set by hand so that both flags are true before the next call, which makes an unwanted write to
  // either visible.
  base::UserDefaults::standard().setBool(ORVFilterBarUtil::kSearchOrderRelevanceKey, true);
  // Segment 2 has no descriptors on the SQL helper, and asking for it leaves both flags alone.
  EXPECT_EQ(sql.sortDiscriptorForSortBarIndex(2), std::nullopt);
  EXPECT_EQ(flags(), std::make_pair(true, true));
  // Distance clears both flags, including the one set by hand above.
  EXPECT_EQ(sql.sortDiscriptorForSortBarIndex(1),
            (ORVSortDescriptors{K::DistanceFromCurrentLocation, K::NameOrder1, K::NameOrder2}));
  EXPECT_EQ(flags(), std::make_pair(false, false));

  ORVQuarrixFilterBarUtil index;
  // Without a position the index helper has nothing to measure from and returns no descriptors;
  // the same call succeeds once a position is given.
  EXPECT_EQ(index.sortDiscriptorForSortBarIndex(0), std::nullopt);
  givePosition();
  EXPECT_EQ(index.sortDiscriptorForSortBarIndex(0),
            (ORVSortDescriptors{K::DistanceFromCurrentLocation, K::NameOrder1, K::NameOrder2}));
}

TEST_F(FilterBarUtilTest, SqlRelevanceSortFallsBackToDistanceThenNames) {
  givePosition();
  // The fourth argument of place() is the relevance. "Top" leads with 9. The two places with 5 are
  // split by distance from latitude 41.15: 0.001 degrees for "Near 5" against 0.02 for "Far 5".
  // The last two share relevance and coordinates, so only their names can order them.
  const ORVPlaceList sorted = ORVFilterBarUtil().sortMapObjectsByRelevance(
      {place("Far 5", 41.17, -8.61, 5), place("Top", 41.2, -8.61, 9),
       place("Near 5", 41.151, -8.61, 5), place("Bolhão", 41.16, -8.61, 1),
       place("adega", 41.16, -8.61, 1)},
      nullptr, true);
  // Names compare by collation: lower-case "adega" before "Bolhão".
  EXPECT_EQ(names(sorted), (Strings{"Top", "Near 5", "Far 5", "adega", "Bolhão"}));
  EXPECT_EQ(flags(), std::make_pair(false, true));
  // The SQL helper reports no tap here, although the same last argument is passed as in the index
  // sorts that do report one.
  EXPECT_TRUE(events_.empty());
}

TEST_F(FilterBarUtilTest, NameSortsUseTheCollationOfTheLanguage) {
  // Comparing bytes would give Faro, Zoo, aveiro, Évora, since capitals precede small letters and
  // accented ones come last.
  ORVPlaceList places{place("Faro"), place("Évora"), place("Zoo"), place("aveiro")};
  places = ORVFilterBarUtil().sortMapObjectsByNameOrDistance(places, nullptr, 0, false);
  EXPECT_EQ(names(places), (Strings{"aveiro", "Évora", "Faro", "Zoo"}));
}

TEST_F(FilterBarUtilTest, SqlTypeFilterKeepsThePlacesOfTheLevelOneCategory) {
  // The last argument of place() is the object type: 1484 belongs to category 14 and 1011 does
  // not.
  sql_->places = {place("Grande Hotel", 41.14, -8.61, 0, 1484),
                  place("Torre dos Clérigos", 41.145, -8.614, 0, 1011)};
  const auto node = make<ORVGuideStructure>(sqlMap_);
  node->setBuiltTypeIDs({14, 1});
  ORVFilterBarUtil sql;
  // A null category means no filter, so both places come back.
  EXPECT_EQ(names(sql.filterMapObjectsForType(nullptr, node)),
            (Strings{"Grande Hotel", "Torre dos Clérigos"}));
  const auto hotels = ORVMapObjectTypeFactory::sharedInstance()->categoryByCategoryId(14);
  EXPECT_EQ(names(sql.filterMapObjectsForType(hotels, node)), Strings{"Grande Hotel"});
  // Two filter calls, one query: the second one narrows the places the node already holds.
  EXPECT_EQ(sql_->takeCalls(), Strings{"objTypes([14,1], 9001)"});
}

TEST_F(FilterBarUtilTest, IndexSortsAndFiltersQueryTheIndexAgain) {
  givePosition();
  // The two answers hold the same places in opposite order, so the resulting order tells which
  // query was used.
  index_->places = {place("Sé"), place("Ribeira")};
  index_->answers["tagsAround"] = {place("Ribeira"), place("Sé")};
  const auto node = make<ORVGuideStructure>(indexMap_);
  node->setBuiltTypeIDs({1, 2});
  ORVQuarrixFilterBarUtil index;

  // The place list passed in is empty; the result comes from the index through the node. Segment 0
  // is Distance for a plain index list, hence the query around the position.
  EXPECT_EQ(names(index.sortMapObjectsByNameOrDistance({}, node, 0, true)),
            (Strings{"Ribeira", "Sé"}));
  EXPECT_EQ(flags(), std::make_pair(false, false));
  EXPECT_EQ(names(index.sortMapObjectsByRelevance({}, node, true)), (Strings{"Sé", "Ribeira"}));
  EXPECT_EQ(flags(), std::make_pair(false, true));
  const auto sights = ORVMapObjectTypeFactory::sharedInstance()->categoryByCategoryId(1);
  // Filtering rewrites the type ids on the node itself: category 1 narrows them to [1].
  index.filterMapObjectsForType(sights, node);
  EXPECT_EQ(node->mapObjectObjTypeIDs(), std::vector<std::int64_t>{1});
  // Clearing the filter puts back the built ids {1, 2}. Without that, the list would stay limited
  // to the last category.
  index.filterMapObjectsForType(nullptr, node);
  EXPECT_EQ(node->mapObjectObjTypeIDs(), (std::vector<std::int64_t>{1, 2}));
  // The [1] query comes from the category filter, and the last one shows that clearing the filter
  // queries with both types again.
  EXPECT_EQ(index_->takeCalls(), (Strings{"tagsAround([1,2], 9002, 41.1500,-8.6100, 100000000, 0)",
                                          "objTypes([1,2], 9002)", "objTypes([1,2], 9002)",
                                          "objTypes([1], 9002)", "objTypes([1,2], 9002)"}));
  EXPECT_EQ(events_,
            (Strings{
                R"(tap: filter bar sort segmented control {"Sort selection":"Distance sorting"})",
                R"(tap: filter bar sort segmented control {"Sort selection":"Relevance sorting"})",
            }));
}

TEST_F(FilterBarUtilTest, IndexNameListsSortByNameInMemoryAndByDistanceAsSegmentOne) {
  givePosition();
  // Equal coordinates, with the names out of order, so a sort by distance could not produce the
  // expected result.
  index_->places = {place("Sé", 41.1, -8.6), place("Capela", 41.1, -8.6)};
  const auto pinned = make<ORVGuideStructurePinned>(indexMap_);
  ORVQuarrixFilterBarUtil index;
  // A pinned list leads with Name, so segment 0 means name here, whereas for a plain index list it
  // means distance.
  EXPECT_EQ(names(index.sortMapObjectsByNameOrDistance({}, pinned, 0, true)),
            (Strings{"Capela", "Sé"}));
  EXPECT_EQ(flags(), std::make_pair(true, false));
  index.sortMapObjectsByNameOrDistance({}, pinned, 1, false);
  EXPECT_EQ(flags(), std::make_pair(false, false));
  // A pinned list sorts its loaded places by distance; the index is asked once.
  EXPECT_EQ(index_->takeCalls(), Strings{"pinned(none, [])"});
  // Two sorts but one event. The calls differ in their segment and in their last argument, which
  // is true for the first and false for the second.
  EXPECT_EQ(events_.size(), 1u);
}

}  // namespace
}  // namespace guidetest
