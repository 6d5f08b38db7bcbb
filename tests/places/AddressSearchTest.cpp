/*
 * Runs the SQL address search against an installed test town, once from typed text and once from a
 * road that is already known. The fixture keeps the map for the length of each test and hands it
 * to the shared engine with every request. Further tests check that typed text can't alter the
 * statement and which engine a map is given.
 */
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "catalogue/model/ORVMap.h"
#include "places/ORVAddressMapObject.h"
#include "places/ORVAddressMapObjectFactory.h"
#include "places/ORVMapObjectFactory.h"
#include "places/ORVPublicMapObject.h"
#include "places/ORVSearchEngineFactory.h"
#include "places/QueryTestTown.h"
#include "platform/base/Database.h"

namespace placestest {
namespace {

class AddressSearchTest : public QueryTownTest {
 protected:
  void SetUp() override {
    QueryTownTest::SetUp();
    map_ = installTown();
    ASSERT_TRUE(map_);
  }
  void TearDown() override {
    map_.reset();
    QueryTownTest::TearDown();
  }

  // Returns the composed names in sorted order, so tests of typed text don't depend on the order
  // in which the engine delivers its hits.
  std::vector<std::string> search(const std::string& street, const std::string& number,
                                  std::int64_t position = 2) {
    std::vector<std::string> out;
    for (
        const auto& hit :
        engine_
            ->getAddressEntriesForMapEntrySearchStringAddrSearchStringMapAddressPositionSortCriteria(
                street, number, map_, position, 0)) {
      out.push_back(hit->name().value_or("?"));
    }
    std::sort(out.begin(), out.end());
    return out;
  }

  std::shared_ptr<ORVAddressMapObjectSearchInterface> engine_ =
      ORVAddressMapObjectFactory::sharedInstance();
  std::shared_ptr<ORVMap> map_;
};

TEST_F(AddressSearchTest, ATypedNumberFindsTheNumbersItStartsOfEveryMatchingStreet) {
  // The typed number is a prefix: "1" finds 1, 10 and 12a but not 2. The street is matched in
  // folded form, so "hauptstrasse" finds Hauptstraße, and "gasse" finds Nebengasse although it
  // stands at the end of that name.
  EXPECT_EQ(search("haupt", "1"), (std::vector<std::string>{"Hauptplatz 1", "Hauptstraße 1",
                                                            "Hauptstraße 10", "Hauptstraße 12a"}));
  EXPECT_EQ(search("hauptstrasse", "12"), std::vector<std::string>{"Hauptstraße 12a"});
  EXPECT_EQ(search("haupt", "1", 1),
            (std::vector<std::string>{"1 Hauptplatz", "1 Hauptstraße", "10 Hauptstraße",
                                      "12a Hauptstraße"}));
  EXPECT_EQ(search("gasse", "1"), std::vector<std::string>{"Nebengasse 11"});
  EXPECT_TRUE(search("markt", "1").empty());
}

TEST_F(AddressSearchTest, AllHouseNumbersOfARoadInTheDatabasesOrder) {
  const auto road = ORVMapObjectFactory::sharedInstance()->mapObjectWithOrvaneIdInMap(
      placeId("Hauptstraße"), map_);
  ASSERT_TRUE(road);
  const auto hits = engine_->getAddressEntriesForMapEntryIDMapAddressPosition(*road, map_, 2);
  std::vector<std::string> numbers;
  for (const auto& hit : hits) {
    numbers.push_back(hit->houseNo().value_or("?"));
    EXPECT_EQ(hit->streetName(), "Hauptstraße");
    EXPECT_EQ(hit->locationDescription(), "Neustadt") << "the map's name without a district";
  }
  // The numbers are ordered as text, which puts 10 and 12a ahead of 2. Sorting by value is left to
  // the hits' own sort keys.
  EXPECT_EQ(numbers, (std::vector<std::string>{"1", "10", "12a", "2"}));

  const auto museum =
      ORVMapObjectFactory::sharedInstance()->mapObjectWithOrvaneIdInMap(placeId("Krone"), map_);
  EXPECT_TRUE(engine_->getAddressEntriesForMapEntryIDMapAddressPosition(*museum, map_, 2).empty());
  // A place without an id can't be tied to address rows, so the answer is empty, just as for
  // Krone, which has an id but no house numbers.
  ORVPublicMapObject withoutId;
  EXPECT_TRUE(
      engine_->getAddressEntriesForMapEntryIDMapAddressPosition(withoutId, map_, 2).empty());
}

TEST_F(AddressSearchTest, CharactersSpecialToSqlMatchThemselvesAndChangeNoStatement) {
  search("haupt", "1");  // the map's one-time checks are behind us
  StatementCounter counter(*map_->mapDB());
  search("plain", "1");
  const auto plain = counter.take();
  ASSERT_EQ(plain.size(), 1u);
  // Used as patterns, % and _ would match nearly everything; here they must find nothing. The
  // recorded statements must also equal those of the plain search, which shows that the input
  // travels apart from the SQL text.
  const std::pair<const char*, const char*> cases[] = {
      {"haupt%", "1"},  {"%", "1"},       {"_", "1"},
      {"haupt", "%"},   {"haupt", "_"},   {"haupt", "1' or '1'='1"},
      {"haupt", "1\\"}, {"h\"aupt", "1"}, {"haupt'; DROP TABLE ORV_ADDRESSES; --", "1"},
  };
  for (const auto& [street, number] : cases) {
    EXPECT_TRUE(search(street, number).empty()) << street << " " << number;
    EXPECT_TRUE(counter.take() == plain) << street << " " << number;
  }
  EXPECT_EQ(search("haupt", "1").size(), 4u) << "the database is untouched";
}

TEST_F(AddressSearchTest, AMapSearchedThroughItsDatabaseGetsAnSqlEngine) {
  EXPECT_TRUE(std::dynamic_pointer_cast<ORVAddressMapObjectFactory>(
      ORVSearchEngineFactory::getAddressSearchEngine(map_)));
  // Without a map there is no engine, so callers have to expect null.
  EXPECT_EQ(ORVSearchEngineFactory::getAddressSearchEngine(nullptr), nullptr);
}

}  // namespace
}  // namespace placestest
