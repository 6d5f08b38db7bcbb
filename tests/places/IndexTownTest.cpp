/*
 * Installs one test town and puts the same questions to the SQL search and to the index search,
 * which have to agree on places and districts. The map's version decides which engine answers, so
 * a single installation serves both. Answers are reduced to sets of name and district, which makes
 * the comparison blind to result order and to repeats. A last test reads details of single places
 * through the index map.
 */
#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "catalogue/model/ORVMap.h"
#include "places/ORVAddressMapObject.h"
#include "places/ORVAddressMapObjectSearchInterface.h"
#include "places/ORVMapObject.h"
#include "places/ORVMapObjectSearchInterface.h"
#include "places/ORVPublicMapObject.h"
#include "places/ORVQuarrixIndexFactory.h"
#include "places/ORVQuarrixMapObjectFactory.h"
#include "places/ORVSearchEngineFactory.h"
#include "places/QueryTestTown.h"
#include "platform/base/Database.h"
#include "shell/ORVCLLatLon.h"
#include "shell/ORVCLLocation.h"

namespace placestest {
namespace {

using Found = std::set<std::pair<std::string, std::string>>;  // name, district

// Missing values become "?" and "-", so a place that loses its district in one engine shows up as
// a difference instead of being dropped.
Found found(const ORVPlaceList& places) {
  Found out;
  for (const auto& place : places) {
    out.emplace(place->name().value_or("?"), place->locationDescription().value_or("-"));
  }
  return out;
}

// What the four kinds of queries answer on one installation of the town.
struct Answers {
  Found name;
  Found types;
  Found nearest;
  Found houseNumbers;
};

// The index factory and the shared location outlive a single test, so TearDown clears both before
// the base class takes the town down. Left in place, they would carry over into whichever test
// runs next in the process.
class IndexTownTest : public QueryTownTest {
 protected:
  void SetUp() override {
    QueryTownTest::SetUp();
    ORVQuarrixIndexFactory::install();
  }
  void TearDown() override {
    ORVMap::setSearchIndexFactory(nullptr);
    ORVCLLocation::resetSharedInstanceForTesting();
    QueryTownTest::TearDown();
  }

  // Runs all four queries on whatever engine the map's current version selects, so the caller has
  // to set the version first.
  Answers ask(const std::shared_ptr<ORVMap>& map) {
    Answers answers;
    const auto engine = ORVSearchEngineFactory::getSearchEngine(map);
    const auto byName = engine->mapObjectsWithNameInMapLocationSortCriteria(
        engine->normalizeSearchText("Krone"), map, std::nullopt, 1);
    answers.name = found(byName->mapObjects());
    answers.types = found(engine->mapObjectsWithObjTypesInMap({2011}, map)->mapObjects());
    // The nearest ten, the device standing where it asks.
    ORVCLLocation::sharedInstance()->setFixedLocation(kDense);
    // The fixed location must be set before this point, since the sort below measures from the
    // current location. The list is a copy, and places at equal distance keep the engine's order.
    auto near = engine->mapObjectsNearLocationActivePOIListOfMapObjectTypes(at(kDense), map, {});
    auto places = near->mapObjects();
    std::stable_sort(places.begin(), places.end(), [](const auto& a, const auto& b) {
      return a->distanceFromCurrentLocation() < b->distanceFromCurrentLocation();
    });
    // The minimum matters when fewer than ten places are found: resizing upwards would append null
    // entries that found() then dereferences.
    places.resize(std::min<std::size_t>(places.size(), 10));
    answers.nearest = found(places);
    const auto hits =
        ORVSearchEngineFactory::getAddressSearchEngine(map)
            ->getAddressEntriesForMapEntrySearchStringAddrSearchStringMapAddressPositionSortCriteria(
                engine->normalizeSearchText("Haupt"), "1", map, 2, 1);
    for (const auto& hit : hits) {
      answers.houseNumbers.emplace(hit->name().value_or("?"),
                                   hit->locationDescription().value_or("-"));
    }
    return answers;
  }
};

TEST_F(IndexTownTest, BothEnginesFindTheSamePlacesWithTheSameDistricts) {
  const auto sqlMap = installTown(39);
  ASSERT_FALSE(sqlMap->supportsQuarrix());
  const Answers sql = ask(sqlMap);
  // The same package as an index map.
  const auto indexMap = sqlMap;
  indexMap->setVersion(44);
  ASSERT_TRUE(indexMap->supportsQuarrix());
  ASSERT_TRUE(std::dynamic_pointer_cast<ORVQuarrixMapObjectFactory>(
      ORVSearchEngineFactory::getSearchEngine(indexMap)));
  const Answers index = ask(indexMap);

  // Two empty sets would also be equal, so the SQL side is first shown to find something.
  EXPECT_FALSE(sql.name.empty());
  EXPECT_EQ(index.name, sql.name);
  EXPECT_FALSE(sql.types.empty());
  EXPECT_EQ(index.types, sql.types);
  EXPECT_EQ(sql.nearest.size(), 10u);
  EXPECT_EQ(index.nearest, sql.nearest);
  // Both search texts match as beginnings: "Haupt" finds Hauptstraße and Hauptplatz, and "1" finds
  // 1, 10 and 12a.
  EXPECT_EQ(sql.houseNumbers, (Found{{"Hauptstraße 1", "Neustadt"},
                                     {"Hauptstraße 10", "Neustadt"},
                                     {"Hauptstraße 12a", "Neustadt"},
                                     {"Hauptplatz 1", "Neustadt"}}));
  EXPECT_EQ(index.houseNumbers, sql.houseNumbers);
}

TEST_F(IndexTownTest, DetailsOfAnIndexMapComeFromThePlaceRecord) {
  const auto map = installTown(44);
  ASSERT_TRUE(map->supportsQuarrix());
  const auto museumRow = placeRow(placeId("Stadtmuseum"));
  const ORVCLLatLon position{museumRow.doubleValue("LATITUDE"), museumRow.doubleValue("LONGITUDE")};
  auto museum = std::make_shared<ORVPublicMapObject>();
  // The id combines the town and the place: the town's id times 100000, plus the place's own id.
  museum->setUniqueId(kQueryTownId * 100000 + placeId("Stadtmuseum"));
  museum->setLatLon(position);
  // The object holds just an id and a position until a detail is asked for; this first getter sets
  // off the lookup, which is why the flag is checked after it.
  EXPECT_EQ(museum->wikipediaAbstract(), "The museum of the town.");
  EXPECT_EQ(museum->wikipediaTitle(), "City Museum (Newtown)");
  EXPECT_TRUE(museum->downloadeddetaildata());

  // No record: nothing, and no second lookup.
  auto unknown = std::make_shared<ORVPublicMapObject>();
  unknown->setUniqueId(999);
  // It shares the museum's position, so only the id can make the lookup fail.
  unknown->setLatLon(position);
  EXPECT_FALSE(unknown->phone());
  EXPECT_TRUE(unknown->downloadeddetaildata());
  EXPECT_FALSE(unknown->website());
}

}  // namespace
}  // namespace placestest
