// The rows of the map store's lists, per kind of object, and the side
// menu's outdated-map row.
#include <algorithm>

#include <gtest/gtest.h>

#include "catalogue/lists/ORVMapCatalogue.h"
#include "catalogue/lists/ORVMapManager.h"
#include "catalogue/model/ORVMap.h"
#include "catalogue/model/ORVMapCountry.h"
#include "catalogue/model/ORVMapState.h"
#include "store/ORVRootMapsTableViewController.h"
#include "store/StoreTestSupport.h"

namespace storetest {
namespace {

class MapListRowsTest : public StoreTest {};

// The test catalogue has what the store's levels tell apart.
TEST_F(MapListRowsTest, TestCatalogueHoldsTheLevelCases) {
  const auto countries = ORVMapCatalogue::getCountriesDictionary();
  ASSERT_TRUE(countries);
  std::shared_ptr<ORVMapCountry> kosovo, us, portugal;
  for (const auto& [key, list] : *countries) {
    for (const auto& country : list) {
      if (country->countryID() == kCountryWithoutIso) kosovo = country;
      if (country->countryID() == kUnitedStates) us = country;
      if (country->countryID() == "PT") portugal = country;
    }
  }
  ASSERT_TRUE(kosovo && us && portugal);
  EXPECT_FALSE(kosovo->isocode());
  EXPECT_EQ(us->isocode(), "US");
  EXPECT_TRUE(ORVMapCatalogue::getStatesForCountryDictionary(*portugal)->empty());

  const ORVMapState california(kCalifornia, "California", "California");
  const ORVMapState newYork(kNewYork, "New York", "New York");
  const auto californiaTypes =
      ORVMapCatalogue::getMapsTypesDictionaryForCountryAndState(us.get(), &california);
  ASSERT_TRUE(californiaTypes);
  ASSERT_EQ(californiaTypes->count(ORVMapCatalogue::kMapTypesKey), 1u);
  EXPECT_EQ(californiaTypes->at(ORVMapCatalogue::kMapTypesKey).size(), 2u);
  const auto newYorkTypes =
      ORVMapCatalogue::getMapsTypesDictionaryForCountryAndState(us.get(), &newYork);
  ASSERT_TRUE(newYorkTypes);
  EXPECT_TRUE(newYorkTypes->empty());
}

// The installed maps: one current, one of version 29, one without its style sheet.
TEST_F(MapListRowsTest, LocalMapsAreCurrentOldAndStyleless) {
  const auto local = installLocalMaps();
  ORVMapManager manager;
  manager.reloadDLMapsDataFromDB();
  ASSERT_EQ(manager.numberOfDownloadedfMaps(), 3);
  std::vector<std::int64_t> outdated;
  for (const auto& map : manager.outdatedMaps()) outdated.push_back(map->mapId());
  std::sort(outdated.begin(), outdated.end());
  EXPECT_EQ(outdated, (std::vector<std::int64_t>{kSalzburgMapId, kMunichMapId}));
  EXPECT_TRUE(local.current->existStyleSheetLocally());
  EXPECT_FALSE(local.styleless->existStyleSheetLocally());
  EXPECT_EQ(local.styleless->countryNameLocalized(), "Germany");
}

TEST_F(MapListRowsTest, DetailTextNamesStateAndCountry) {
  auto munich = ORVMapCatalogue::getDownloadMapWithMapID(kMunichMapId);
  ASSERT_TRUE(munich);
  EXPECT_EQ(ORVRootMapsTableViewController::detailTextForMap(*munich), "Bavaria, Germany");
}

}  // namespace
}  // namespace storetest
