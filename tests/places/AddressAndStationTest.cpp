/*
 * Checks how address hits build their names, sort and compare, and how metro stations fill
 * themselves from a row and fetch their lines. The first address tests construct hits directly;
 * the later ones feed query rows from a test town into the same class. Station tests read a row
 * through the fixture's database, while a station's lines come from the map that is active in the
 * shared database pool. A map therefore has to be installed and made active before lines are asked
 * for, and one test covers what happens otherwise.
 */
#include <algorithm>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "catalogue/lists/ORVMapDatabasePool.h"
#include "catalogue/model/ORVMap.h"
#include "places/ORVAddressMapObject.h"
#include "places/ORVPublicMapObject.h"
#include "places/ORVStation.h"
#include "places/PlacesTestTown.h"
#include "platform/base/Database.h"

namespace {

// --- Address hits --------------------------------------------------------------------

class AddressHitTest : public placestest::PlacesTest {};

// The position decides the side of the house number: 2 puts it behind the street, as in
// "Hauptstraße 12", while 0 and 1 put it in front, as in "12 Hauptstraße".
TEST_F(AddressHitTest, NamesFollowTheAddressPosition) {
  struct Case {
    std::optional<std::string> street;
    std::optional<std::string> streetEn;
    std::optional<std::string> number;
    std::int64_t position;
    bool loadLocalized;
    std::optional<std::string> name;
    std::optional<std::string> nameEn;
  };
  // An English name needs both the flag and an English street, so the fourth row (flag off) and
  // the fifth (no English street) expect none. A missing part leaves no stray space: a number
  // without a street gives "12", a street without a number gives "Hauptstraße".
  const std::vector<Case> cases = {
      {"Hauptstraße", "Main Street", "12", 2, true, "Hauptstraße 12", "Main Street 12"},
      {"Hauptstraße", "Main Street", "12", 1, true, "12 Hauptstraße", "12 Main Street"},
      {"Hauptstraße", "Main Street", "12", 0, true, "12 Hauptstraße", "12 Main Street"},
      {"Hauptstraße", "Main Street", "12", 2, false, "Hauptstraße 12", std::nullopt},
      {"Hauptstraße", std::nullopt, "12", 2, true, "Hauptstraße 12", std::nullopt},
      {std::nullopt, std::nullopt, "12", 2, true, "12", std::nullopt},
      {std::nullopt, "Main Street", "12a", 0, true, "12a", "12a Main Street"},
      {"Hauptstraße", std::nullopt, std::nullopt, 2, false, "Hauptstraße", std::nullopt},
  };
  // The raw street and number must also come back unchanged, whatever the position made of the
  // composed name.
  for (const Case& c : cases) {
    const ORVAddressMapObject hit(c.street, c.streetEn, c.number, 48.2, 16.37, 7, c.position,
                                  c.loadLocalized);
    const std::string label = c.street.value_or("-") + " / " + c.number.value_or("-") + " / " +
                              std::to_string(c.position);
    EXPECT_EQ(hit.name(), c.name) << label;
    EXPECT_EQ(hit.nameEN(), c.nameEn) << label;
    EXPECT_EQ(hit.streetName(), c.street) << label;
    EXPECT_EQ(hit.houseNo(), c.number) << label;
  }
}

TEST_F(AddressHitTest, HouseNumbersSortByTheirValue) {
  std::vector<std::shared_ptr<ORVAddressMapObject>> hits;
  for (const char* number : {"10a", "2", "10", " 7b"}) {
    hits.push_back(std::make_shared<ORVAddressMapObject>("Hauptstraße", std::nullopt, number, 0, 0,
                                                         std::nullopt, 2, false));
  }
  // The key is the leading integer of the house number: a letter behind it is ignored and a blank
  // before it is skipped, so "10a" gives 10 and " 7b" gives 7.
  EXPECT_EQ(hits[0]->nameOrder2(), ORVSortKey(std::int64_t{10}));
  EXPECT_EQ(hits[2]->nameOrder2(), hits[0]->nameOrder2()) << "10 and 10a are equal as numbers";
  EXPECT_EQ(hits[3]->nameOrder2(), ORVSortKey(std::int64_t{7}));
  // Compares type order first, then street, then number. The sort has to be stable because 10a and
  // 10 tie on all three keys; 10a was added first and so stays ahead of 10 in the expected order.
  std::stable_sort(hits.begin(), hits.end(), [](const auto& a, const auto& b) {
    if (a->sortOrder() != b->sortOrder()) return a->sortOrder() < b->sortOrder();
    if (a->nameOrder1() != b->nameOrder1()) return a->nameOrder1() < b->nameOrder1();
    return a->nameOrder2() < b->nameOrder2();
  });
  std::vector<std::string> order;
  for (const auto& hit : hits) order.push_back(*hit->houseNo());
  EXPECT_EQ(order, (std::vector<std::string>{"2", " 7b", "10a", "10"}));
  EXPECT_EQ(hits[0]->nameOrder1(), ORVSortKey(std::string("Hauptstraße")));
  EXPECT_EQ(hits[0]->sortOrder(), 1);
  EXPECT_EQ(hits[0]->mapObjectTypeId(), 15);
  EXPECT_EQ(hits[0]->mapObjectTypeNameLocalized(), "Address");
  EXPECT_EQ(hits[0]->subtitle(), "Address");
  // Without a house number the key is an empty one and not the number 0.
  EXPECT_EQ(ORVAddressMapObject("S", std::nullopt, std::nullopt, 0, 0, 1, 2, false).nameOrder2(),
            ORVSortKey());
}

// Equality rests on the address row's id alone. Street and number are the same for all hits here,
// so a comparison by name would wrongly join rows 9 and 10.
TEST_F(AddressHitTest, HitsAreEqualOnlyToHitsOfTheSameAddressRow) {
  const auto hit = [](std::optional<std::int64_t> id) {
    return std::make_shared<ORVAddressMapObject>("Hauptstraße", std::nullopt, "5", 0, 0, id, 2,
                                                 false);
  };
  auto road = std::make_shared<ORVPublicMapObject>();
  road->setUniqueId(31);
  auto placeWithSameNumber = std::make_shared<ORVPublicMapObject>();
  // This place holds the number 9 in the same kind of id as the hit does, yet it is of another
  // class, so the two must stay unequal.
  placeWithSameNumber->setOrvaneId(9);
  struct Case {
    const char* what;
    std::shared_ptr<ORVGenericMapObject> a;
    std::shared_ptr<ORVGenericMapObject> b;
    bool equal;
  };
  const std::vector<Case> cases = {
      {"same address row", hit(9), hit(9), true},
      {"other address rows", hit(9), hit(10), false},
      {"index hits carry no id", hit(std::nullopt), hit(std::nullopt), false},
      {"an index hit and its road", hit(std::nullopt), road, false},
      {"a place whose id is the row's number", hit(9), placeWithSameNumber, false},
  };
  // Both directions are checked because the two sides can be of different classes, each with its
  // own idea of equality. Equal objects must also share a hash, or hashed containers would keep
  // both.
  for (const Case& c : cases) {
    EXPECT_EQ(c.a->isEqual(*c.b), c.equal) << c.what;
    EXPECT_EQ(c.b->isEqual(*c.a), c.equal) << c.what << " (reversed)";
    if (c.equal) {
      EXPECT_EQ(c.a->hash(), c.b->hash()) << c.what;
    }
  }
  // The row id is kept as orvaneId and does not appear as uniqueId, so code that looks a hit up by
  // uniqueId finds none.
  EXPECT_FALSE(hit(9)->uniqueId());
}

class TownAddressTest : public placestest::TownTest {};

TEST_F(TownAddressTest, HitsFromAStreetsHouseNumbersCarryTheirDistrict) {
  // The rows of the SQL address search for the street.
  auto rows = townDatabase().query(
      "select a.rowid as address_id, o.mm_object_id, o.object_name, o.object_name_en, "
      "a.addrhouseno, a.latitude, a.longitude, b.* from MM_OBJECT o INNER JOIN ORV_ADDRESSES a "
      "ON o.MM_OBJECT_ID = a.MM_OBJECT_ID INNER JOIN orv_aggregated_boundaries b ON "
      "o.BOUNDARY_ID = b.BOUNDARY_ID WHERE o.mm_object_id = ? order by a.rowid",
      {placeId("Hauptstraße")});
  std::vector<std::shared_ptr<ORVAddressMapObject>> hits;
  while (rows.next())
    hits.push_back(ORVAddressMapObject::fromResultSet(rows, 0, "Teststadt", false));
  ASSERT_EQ(hits.size(), 4u);
  // With position 0 the number comes first. Names are compared as a set, so this check does not
  // depend on the order of the address rows.
  std::set<std::string> names;
  for (const auto& hit : hits) {
    names.insert(*hit->name());
    EXPECT_TRUE(hit->orvaneId());
    EXPECT_EQ(hit->locationDescription(), "Teststadt") << "no boundary names: the map's name";
  }
  EXPECT_EQ(names, (std::set<std::string>{"2 Hauptstraße", "5 Hauptstraße", "10 Hauptstraße",
                                          "10a Hauptstraße"}));
  EXPECT_NEAR(hits[0]->coordinate().latitude, 48.2, 0.01);

  // A row whose boundary id is NULL keeps no district text.
  auto bare = townDatabase().query(
      "select 'Gasse' as object_name, '3' as addrhouseno, 48.2 as latitude, 16.37 as longitude, "
      "77 as address_id, null as BOUNDARY_ID, 'Altstadt' as BOUNDARY_9");
  ASSERT_TRUE(bare.next());
  // The row does carry a district, "Altstadt", but its null boundary id rules that out, and the
  // map name passed in is not used as a fallback either.
  const auto hit = ORVAddressMapObject::fromResultSet(bare, 2, "Teststadt", false);
  EXPECT_EQ(hit->name(), "Gasse 3");
  EXPECT_EQ(hit->orvaneId(), 77);
  EXPECT_FALSE(hit->locationDescription());
}

// --- Metro stations ------------------------------------------------------------------------

class StationTest : public placestest::TownTest {
 protected:
  // Finds a station by name and fills it from its row. A missing row is reported with EXPECT_TRUE,
  // since the fatal ASSERT macros can't be used in a function that returns a value.
  std::shared_ptr<ORVStation> station(const std::string& name) {
    auto row = townDatabase().query("select * from metro_station where name = ?", {name});
    EXPECT_TRUE(row.next()) << name;
    auto s = std::make_shared<ORVStation>(row.getText("name"), std::nullopt,
                                          row.doubleValue("mapy"), row.doubleValue("mapx"));
    s->setValuesFromResultSet(row);
    return s;
  }
};

// Sorts the names so that comparisons don't depend on the set's own order; a line without a name
// shows up as "-".
std::vector<std::string> lineNames(const ORVLineSet& lines) {
  std::vector<std::string> names;
  for (const auto& line : lines) names.push_back(line->name().value_or("-"));
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(StationTest, AStationRowFillsTheStation) {
  auto row = townDatabase().query(
      "select 12 as station_id, 'Oper' as name, 'oper' as namenormalized, 85.4 as mapx, "
      "120.7 as mapy");
  ASSERT_TRUE(row.next());
  // The constructor's coordinate and the row's mapx and mapy are separate values: filling from the
  // row sets the latter. Loading a row doesn't mark the station as persisted.
  ORVStation opera("Oper", "Opera", 48.2, 16.37);
  opera.setValuesFromResultSet(row);
  EXPECT_EQ(opera.stationid(), 12);
  EXPECT_EQ(opera.name(), "Oper");
  EXPECT_EQ(opera.namenormalized(), "oper");
  EXPECT_EQ(opera.mapx(), 85.4);
  EXPECT_EQ(opera.mapy(), 120.7) << "read as a real, as mapx";
  EXPECT_FALSE(opera.persisted());
}

TEST_F(StationTest, LinesAreReadOnceAndAStationWithoutLinesKeepsAnEmptySet) {
  auto map = installTown();
  ORVMapDatabasePool::sharedInstance()->setActiveMap(map);
  // Starts counting after the map is installed and active, so statements run by that setup don't
  // distort the counts below.
  placestest::StatementCounter counter(*map->mapDB());

  const auto rathaus = station("Rathaus");
  EXPECT_EQ(lineNames(rathaus->lines()), (std::vector<std::string>{"U1", "U2"}));
  for (const auto& line : rathaus->lines()) {
    EXPECT_EQ(line->stationID(), rathaus->stationid());
    EXPECT_EQ(line->namesorting(), line->name());
    EXPECT_EQ(line->namenormalized(), line->name() == "U1" ? "u1" : "u2");
  }
  // One statement fetched both lines, although lines() has run twice by now. Taking the count also
  // clears it, so the next check sees just what the following call adds.
  EXPECT_EQ(counter.take().size(), 1u);
  rathaus->lines();
  EXPECT_TRUE(counter.take().empty());

  const auto museumsplatz = station("Museumsplatz");
  EXPECT_TRUE(museumsplatz->lines().empty());
  // The second call matters: if an empty result were taken for "not loaded yet", it would query
  // again and the count would be 2.
  EXPECT_TRUE(museumsplatz->lines().empty());
  EXPECT_EQ(counter.take().size(), 1u) << "the empty set is kept";
}

// With no map active the empty answer must not be kept, unlike the empty set of a station that
// really has no lines. Otherwise Rathaus would stay without its two lines after the map arrives.
TEST_F(StationTest, WithoutAnActiveMapLinesAreAskedAgainLater) {
  const auto rathaus = station("Rathaus");
  EXPECT_TRUE(rathaus->lines().empty());
  auto map = installTown();
  ORVMapDatabasePool::sharedInstance()->setActiveMap(map);
  EXPECT_EQ(rathaus->lines().size(), 2u);
}

TEST_F(StationTest, AStationKeepsItsPlaceAndItsLocalName) {
  const auto rathaus = station("Rathaus");
  rathaus->setNameEN(std::string("Town Hall"));
  const device::Coordinate before = rathaus->coordinate();
  const ORVMercatorPoint projected = rathaus->mercatorCoord();
  // The setter is accepted but has no effect, so neither the coordinate nor its projected form
  // moves. Callers can ask respondsToSetCoordinate() first, which answers false.
  rathaus->setCoordinate({48.1, 16.1});
  EXPECT_EQ(rathaus->coordinate().latitude, before.latitude);
  EXPECT_EQ(rathaus->coordinate().longitude, before.longitude);
  EXPECT_EQ(rathaus->mercatorCoord().northing, projected.northing);
  EXPECT_FALSE(rathaus->respondsToSetCoordinate());
  // The English name leads and the local one follows in brackets, while title and sort key stay
  // with the local name. The second sort key is empty, as a station has no number to sort by.
  EXPECT_EQ(rathaus->nameLocalized(), "Town Hall (Rathaus)");
  EXPECT_EQ(rathaus->title(), "Rathaus");
  EXPECT_EQ(rathaus->nameOrder1(), ORVSortKey(std::string("Rathaus")));
  EXPECT_EQ(rathaus->nameOrder2(), ORVSortKey());
  EXPECT_EQ(rathaus->sortOrder(), 0);
}

}  // namespace
