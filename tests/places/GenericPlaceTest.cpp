/*
 * Checks the generic place object: which name it shows, how ids decide equality and hash, what its
 * category yields, where it lies, and how district, city and distance texts are worded. Pure text
 * functions are driven by tables of cases, each row naming its input and the expected text, with a
 * missing value kept apart from an empty one. Stateful behaviour is tested step by step, and there
 * the order of calls matters, because names, the location and the Mercator position are computed
 * on first use and then kept. Tests that depend on the content language or the category data run
 * on a fixture, and the distance tests also save and restore ICU's default locale.
 */
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <unicode/locid.h>

#include "places/ORVGenericMapObject.h"
#include "places/ORVMapObjectType.h"
#include "places/PlacesTestSupport.h"
#include "platform/base/Database.h"
#include "platform/base/Log.h"
#include "platform/base/UserDefaults.h"
#include "shell/ORVCLLocation.h"

namespace {

using OptText = std::optional<std::string>;

// Builds a place at a fixed position with only the names a test cares about; a name left out stays
// absent, which is not the same input as an empty string.
std::shared_ptr<ORVGenericMapObject> place(OptText name = std::nullopt,
                                           OptText nameEn = std::nullopt) {
  return std::make_shared<ORVGenericMapObject>(std::move(name), std::move(nameEn), 41.1413,
                                               -8.6110);
}

class GenericPlaceTest : public placestest::PlacesTest {};

// --- Names ---------------------------------------------------------------------------

TEST(PlaceNames, LocalizedNameStandsBesideTheLocalOneUnlessOneContainsTheOther) {
  // When one name contains the other, the local name is shown, whichever is longer: "Sé" wins over
  // "Sé Cathedral", and "Torre dos Clérigos" over "Clérigos". An empty name counts as missing on
  // either side, and only when both are missing is the result absent.
  const struct {
    OptText local;
    OptText localized;
    OptText shown;
  } cases[] = {
      {"Altes Rathaus", "Old Town Hall", "Old Town Hall (Altes Rathaus)"},
      {"Altes Rathaus", "Altes Rathaus", "Altes Rathaus"},
      {"Altes Rathaus", std::nullopt, "Altes Rathaus"},
      {"Altes Rathaus", "", "Altes Rathaus"},
      {"Sé", "Sé Cathedral", "Sé"},                                 // localized contains local
      {"Torre dos Clérigos", "Clérigos", "Torre dos Clérigos"},     // contained in local
      {"Stephansdom", "stephansdom", "stephansdom (Stephansdom)"},  // case counts
      {std::nullopt, "Old Town Hall", "Old Town Hall"},
      {"", "Old Town Hall", "Old Town Hall"},
      {std::nullopt, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ORVGenericMapObject::substituteNameForNameLocalizedName(c.local, c.localized),
              c.shown)
        << c.local.value_or("(none)") << " / " << c.localized.value_or("(none)");
  }
}

TEST_F(GenericPlaceTest, NameFollowsTheContentLanguageAndIsCachedPerLanguage) {
  auto p = place("Altes Rathaus", "Old Town Hall");
  p->setNameDE("Altes Rathaus");
  p->setNameFR("Ancien hôtel de ville");
  // This first read computes the English name and stores it in the cache, which the check after
  // setNameEN further down depends on.
  EXPECT_EQ(p->nameLocalized(), "Old Town Hall (Altes Rathaus)");
  EXPECT_EQ(p->title(), p->nameLocalized());
  EXPECT_EQ(p->nameOrder1(), ORVSortKey(std::string("Old Town Hall (Altes Rathaus)")));
  EXPECT_EQ(p->nameOrder2(), ORVSortKey());
  // Supported languages are addressed by index: 0 is English here and 2 is French. The lookup
  // works whatever the current content language is.
  EXPECT_EQ(p->localizedNameForSupportedLanguage(2), "Ancien hôtel de ville (Altes Rathaus)");
  setLanguage("de");
  // The German name equals the local one, so it is shown once, without brackets.
  EXPECT_EQ(p->nameLocalized(), "Altes Rathaus");
  // A computed name stays until the cache is replaced.
  p->setNameEN("Old City Hall");
  EXPECT_EQ(p->localizedNameForSupportedLanguage(0), "Old Town Hall (Altes Rathaus)");
  // One entry each for English, French and German, the three languages asked for so far.
  EXPECT_EQ(p->cachedLocalizedNames().size(), 3u);
}

TEST_F(GenericPlaceTest, LanguageOutsideTheFiveGivesNothingAndCachesNothing) {
  auto p = place("Altes Rathaus", "Old Town Hall");
  // Both sides of the index range are tried, above it and below zero. The empty cache checked
  // afterwards shows that a failed lookup leaves no entry behind.
  EXPECT_EQ(p->localizedNameForSupportedLanguage(7), std::nullopt);
  EXPECT_EQ(p->localizedNameForSupportedLanguage(-1), std::nullopt);
  EXPECT_TRUE(p->cachedLocalizedNames().empty());
  // A place without names caches nothing either.
  EXPECT_EQ(place()->localizedNameForSupportedLanguage(0), std::nullopt);
}

// --- Identities ------------------------------------------------------------------------

TEST(PlaceIdentities, HubIdZeroReadsAsAbsent) {
  ORVGenericMapObject p;
  p.setHubMapObjectId(0);
  EXPECT_EQ(p.hubMapObjectId(), std::nullopt);
  p.setHubMapObjectId(77);
  EXPECT_EQ(p.hubMapObjectId(), 77);
}

TEST(PlaceIdentities, ParsedNullBecomesAbsent) {
  // The reply mixes the kinds of value a server may send: null, a number too large for 32 bits, a
  // string, a small number and an array.
  const auto reply = nlohmann::json::parse(
      R"({"uniqueId": null, "orvaneId": 9000000000, "name": "Sé", "n": 12, "list": [1]})");
  ORVGenericMapObject p;
  // A real id is set first, so the check proves that a parsed null clears an existing value and
  // does not merely leave an unset one alone.
  p.setUniqueId(5);
  p.setUniqueId(ORVGenericMapObject::cNumber(reply["uniqueId"]));
  EXPECT_EQ(p.uniqueId(), std::nullopt);
  EXPECT_EQ(ORVGenericMapObject::cNumber(reply["orvaneId"]), 9000000000);
  EXPECT_EQ(ORVGenericMapObject::cNumber(reply["name"]), std::nullopt);
  EXPECT_EQ(ORVGenericMapObject::cStr(reply["name"]), "Sé");
  EXPECT_EQ(ORVGenericMapObject::cStr(reply["uniqueId"]), std::nullopt);
  // Conversion to text accepts numbers, so 12 becomes "12", while conversion to a number does not
  // accept the string "Sé". An array gives no text at all.
  EXPECT_EQ(ORVGenericMapObject::cStr(reply["n"]), "12");
  EXPECT_EQ(ORVGenericMapObject::cStr(reply["list"]), std::nullopt);
}

struct Ids {
  std::optional<std::int64_t> unique;
  std::optional<std::int64_t> orvane;
};

std::shared_ptr<ORVGenericMapObject> withIds(const Ids& ids) {
  auto p = std::make_shared<ORVGenericMapObject>();
  p->setUniqueId(ids.unique);
  p->setOrvaneId(ids.orvane);
  return p;
}

TEST(PlaceEquality, ComparesUniqueIdsWhenBothHaveThemElseOrvaneIds) {
  const std::optional<std::int64_t> none;
  // Unique ids decide alone when both places have one, so {1, 10} equals {1, 20}. If either lacks
  // it, the orvane ids are compared: {1, 10} equals {none, 10}. The two kinds are never compared
  // with each other, so unique id 1 does not match orvane id 1, and two places without ids are
  // different.
  const struct {
    const char* label;
    Ids a;
    Ids b;
    bool equal;
  } cases[] = {
      {"same unique id", {1, none}, {1, none}, true},
      {"other unique id", {1, none}, {2, none}, false},
      {"same unique id, other orvane ids", {1, 10}, {1, 20}, true},
      {"other unique id, same orvane id", {1, 10}, {2, 10}, false},
      {"only one has a unique id: orvane ids equal", {1, 10}, {none, 10}, true},
      {"only one has a unique id: orvane ids differ", {1, 10}, {none, 20}, false},
      {"same orvane id", {none, 10}, {none, 10}, true},
      {"other orvane id", {none, 10}, {none, 20}, false},
      {"unique id against orvane id only", {1, none}, {none, 1}, false},
      {"no ids", {none, none}, {none, none}, false},
  };
  for (const auto& c : cases) {
    const auto a = withIds(c.a);
    const auto b = withIds(c.b);
    EXPECT_EQ(a->isEqual(*b), c.equal) << c.label;
    EXPECT_EQ(b->isEqual(*a), c.equal) << c.label << " (reversed)";
    // Holds for the row without ids too: such a place equals itself but no other place.
    EXPECT_TRUE(a->isEqual(*a)) << c.label;
    // Places of one kind of ids hash alike exactly when they are equal.
    const bool sameKind = c.a.unique.has_value() == c.b.unique.has_value();
    // Equal pairs of mixed kind, such as {1, 10} and {none, 10}, are left out, so nothing here
    // promises that their hashes agree.
    if (sameKind && c.equal) {
      EXPECT_EQ(a->hash(), b->hash()) << c.label;
    }
  }
  // Kept in a variable so that both objects are alive at once and cannot share an address when
  // their hashes are compared.
  const auto lone = withIds({none, none});
  EXPECT_NE(lone->hash(), withIds({none, none})->hash()) << "without ids: the object's own hash";
}

TEST(PlaceSorting, BarePlaceAsksToBeOverriddenAndSortsByTheLargerScore) {
  // Declared before the capture, whose callback holds a reference to it, so it is destroyed after
  // the capture.
  std::vector<std::string> lines;
  base::LogCapture capture(
      [&](base::LogLevel, const std::string&, const std::string& line) { lines.push_back(line); });
  ORVGenericMapObject p;
  EXPECT_EQ(p.sortOrder(), -1);
  // Fatal on purpose: the next line reads lines[0], which needs exactly this one logged line.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("ATTENTION OVERRIDDE THIS METHOD!!!"), std::string::npos);
  p.setScore(3);
  p.setCustomScore(2);
  EXPECT_EQ(p.sortScore(), 3);
  p.setCustomScore(5);
  EXPECT_EQ(p.sortScore(), 5);
  EXPECT_FALSE(p.isRoad());
  EXPECT_FALSE(p.hasWikipediaPage());
}

// --- Category ----------------------------------------------------------------------------

TEST_F(GenericPlaceTest, CategoryGivesSubtitleRootAndColour) {
  auto road = place("Rua de Santa Catarina");
  road->setMapObjectTypeId(29012);
  // Stops the test if no category was found, since the following lines dereference it.
  ASSERT_TRUE(road->mapObjectType());
  EXPECT_EQ(road->mapObjectType()->categoryID(), 29012);
  EXPECT_EQ(road->subtitle(), "Street");
  EXPECT_EQ(road->mapObjectRootTypeId(), 29);
  EXPECT_EQ(road->defaultColor(), ORVColor::fromRGBA255(120, 120, 120, 255));
  // Setting a colour has no visible effect on this class: color() still returns the grey of the
  // category.
  road->setColor(ORVColor::redColor());
  EXPECT_EQ(road->color(), road->defaultColor()) << "the root class shows the category colour";

  auto untyped = place("Nowhere");
  // An id without a category gives no type, root 0, no subtitle and no colour, rather than an
  // error.
  untyped->setMapObjectTypeId(424242);
  EXPECT_FALSE(untyped->mapObjectType());
  EXPECT_EQ(untyped->mapObjectRootTypeId(), 0);
  EXPECT_EQ(untyped->subtitle(), std::nullopt);
  EXPECT_EQ(untyped->color(), std::nullopt);
}

// --- Position ------------------------------------------------------------------------------

TEST(PlacePosition, LocationIsBuiltOnceFromTheDegrees) {
  ORVGenericMapObject p("Sé", std::nullopt, 41.1429, -8.6112);
  EXPECT_TRUE(p.hasLocation());
  // Must be checked before location() is called, because that call turns the degrees into a
  // location object and drops them. hasLocation() and coordinate() have to work from either form.
  ASSERT_TRUE(p.latLon());
  ASSERT_TRUE(p.location());
  EXPECT_FALSE(p.latLon()) << "only one of the two holds the position";
  EXPECT_TRUE(p.hasLocation());
  EXPECT_EQ(p.coordinate(), (device::Coordinate{41.1429, -8.6112}));

  ORVGenericMapObject nowhere;
  EXPECT_FALSE(nowhere.hasLocation());
  // A place without a position also reports 0, 0, so only hasLocation() tells it apart from a
  // place that really lies there.
  EXPECT_EQ(nowhere.coordinate(), (device::Coordinate{0, 0}));
  EXPECT_NEAR(nowhere.mercatorCoord().easting, 0, 1e-6);
  EXPECT_NEAR(nowhere.mercatorCoord().northing, 0, 1e-6);
}

TEST(PlacePosition, MercatorPositionUsesTheTileGridProjection) {
  // The corner of the square Web Mercator world: at this latitude the northing equals the easting
  // at 180 degrees, pi times the radius 6378137 m, about 20037508.34 m.
  ORVGenericMapObject p("", std::nullopt, 85.0511287798, 180);
  const auto m = p.mercatorCoord();
  EXPECT_NEAR(m.easting, 20037508.34, 0.01);
  EXPECT_NEAR(m.northing, 20037508.34, 0.01);
  // Cached: moving the degrees afterwards does not move it.
  p.setLatLon(ORVCLLatLon{10, 10});
  EXPECT_EQ(p.mercatorCoord(), m);
  // The degrees do follow the move, so after a Mercator read the two positions can differ.
  EXPECT_EQ(p.coordinate(), (device::Coordinate{10, 10}));
}

// --- District and city texts --------------------------------------------------------------

TEST(DistrictText, TwoMostSpecificLevelsAndTheUnlevelledNameInFront) {
  using Levels = std::array<OptText, 9>;  // levels 11 down to 3
  // Places each name at index 11 - level, so level 11 goes to slot 0 and level 3 to slot 8. Levels
  // must stay within 3 to 11 to fit the array; levels not named stay absent.
  const auto at = [](std::initializer_list<std::pair<int, const char*>> names) {
    Levels levels;
    for (const auto& [level, name] : names) levels[static_cast<std::size_t>(11 - level)] = name;
    return levels;
  };
  // At most two names are shown, most specific level first, so 11, 9 and 5 give only the first
  // two. The unlevelled name fills in when fewer than two levels are present, and then stands in
  // front: "Cidade, Bonfim". With no names the text is empty, not absent.
  const struct {
    const char* label;
    Levels levels;
    OptText unlevelled;
    const char* text;
  } cases[] = {
      {"11, 9, 5", at({{11, "Ribeira"}, {9, "Centro"}, {5, "Porto"}}), std::nullopt,
       "Ribeira, Centro"},
      {"11, 9 and unlevelled", at({{11, "Ribeira"}, {9, "Centro"}}), "Cidade", "Ribeira, Centro"},
      {"only unlevelled", at({}), "Cidade", "Cidade"},
      {"7 and unlevelled", at({{7, "Bonfim"}}), "Cidade", "Cidade, Bonfim"},
      {"only 3", at({{3, "Portugal"}}), std::nullopt, "Portugal"},
      {"nothing", at({}), std::nullopt, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ORVGenericMapObject::locationDescriptionFromBoundaryNames(c.levels, c.unlevelled),
              c.text)
        << c.label;
  }
}

TEST(DistrictText, FromAMapDatabaseRowOnlyWithABoundaryId) {
  base::Database db;
  ASSERT_TRUE(db.open(":memory:"));
  // The queries select literals, so no tables are needed. The preset "before" separates two
  // outcomes: with a boundary id the text is overwritten, even by an absent fallback, while a NULL
  // or unselected id leaves it untouched. Name columns missing from the query are tolerated.
  const struct {
    const char* label;
    std::string sql;
    OptText fallback;
    OptText text;
  } cases[] = {
      {"names",
       "SELECT 4 AS BOUNDARY_ID, NULL AS BOUNDARY_11, 'Sé' AS BOUNDARY_10, "
       "NULL AS BOUNDARY_9, 'Centro' AS BOUNDARY_8, 'Porto' AS BOUNDARY_7",
       "Porto", "Sé, Centro"},
      {"no names: the fallback", "SELECT 4 AS BOUNDARY_ID, NULL AS BOUNDARY_11", "Porto", "Porto"},
      {"no names, no fallback", "SELECT 4 AS BOUNDARY_ID", std::nullopt, std::nullopt},
      {"NULL boundary id", "SELECT NULL AS BOUNDARY_ID, 'Sé' AS BOUNDARY_11", "Porto", "before"},
      {"not selected", "SELECT 'Sé' AS BOUNDARY_11", "Porto", "before"},
  };
  for (const auto& c : cases) {
    auto rows = db.query(c.sql);
    ASSERT_TRUE(rows.next()) << c.label;
    ORVGenericMapObject p;
    p.setLocationDescription("before");
    p.setLocationDescriptionFromResultSetFallbackValue(rows, c.fallback);
    EXPECT_EQ(p.locationDescription(), c.text) << c.label;
  }
}

TEST_F(GenericPlaceTest, CityAndCountryTextOfTheContentLanguage) {
  ORVGenericMapObject p;
  p.setLocationDescriptionGlobal("Porto, Portugal");
  p.setLocationDescriptionGlobal_DE("Porto, Portugal (de)");
  p.setLocationDescriptionGlobal_EN("ignored for English");
  // English takes the global text even though an English one is set. French and Portuguese have no
  // text of their own here and fall back to the global one.
  const struct {
    const char* language;
    const char* text;
  } cases[] = {{"en", "Porto, Portugal"},
               {"de", "Porto, Portugal (de)"},
               {"fr", "Porto, Portugal"},
               {"pt", "Porto, Portugal"}};
  for (const auto& c : cases) {
    setLanguage(c.language);
    EXPECT_EQ(p.locationDescriptionGlobalLocalized(), c.text) << c.language;
  }
}

// --- Distances ------------------------------------------------------------------------------

class DistanceTextTest : public GenericPlaceTest {
 protected:
  void SetUp() override {
    GenericPlaceTest::SetUp();
    // ICU's default locale is shared by the whole process, so it is saved here and put back in
    // TearDown, or later tests would inherit the last pinned one.
    saved_ = icu::Locale::getDefault();
  }
  void TearDown() override {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(saved_, status);
    GenericPlaceTest::TearDown();
  }
  void pinLocale(const char* name) {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale(name), status);
    ASSERT_TRUE(U_SUCCESS(status));
  }
  icu::Locale saved_;
};

TEST_F(DistanceTextTest, PreferredUnitInEnglishAndGerman) {
  // Small units are cut, not rounded: 999.9 m gives "999 m", and 1608 m, about 5275.6 ft, gives
  // "5275 ft". Larger ones are rounded, with at most one decimal below 100 and none above: 99949 m
  // gives "99.9 km", 170000 m gives "106 mi". Miles begin between 1608 and 1609 m. A negative
  // distance has no text.
  const struct {
    const char* locale;
    bool miles;
    double metres;
    OptText text;
  } cases[] = {
      {"en", false, 0, "0 m"},         {"en", false, 999.9, "999 m"},
      {"en", false, 1000, "1 km"},     {"en", false, 1540, "1.5 km"},
      {"de", false, 1540, "1,5 km"},   {"en", false, 99949, "99.9 km"},
      {"en", false, 123456, "123 km"}, {"de", false, 1234567, "1235 km"},  // no grouping
      {"en", true, 1608, "5275 ft"},   {"en", true, 1609, "1 mi"},
      {"en", true, 2500, "1.6 mi"},    {"de", true, 2500, "1,6 mi"},
      {"en", true, 170000, "106 mi"},  {"de", true, 1700000, "1056 mi"},
      {"en", false, -1, std::nullopt}, {"en", true, -0.5, std::nullopt},
  };
  for (const auto& c : cases) {
    pinLocale(c.locale);
    base::UserDefaults::standard().setBool("showmileskey", c.miles);
    EXPECT_EQ(ORVGenericMapObject::distanceFormatter(c.metres), c.text)
        << c.locale << " " << (c.miles ? "miles " : "metric ") << c.metres;
  }
}

TEST_F(DistanceTextTest, LegendUnitsInEnglishAndGerman) {
  // The feet flag gives the unit of the input, so 7920 with it set is 7920 / 5280 = 1.5 mi, while
  // 1608 without it is metres. The digits are a maximum: 3218.7 m with two digits is still "2 mi".
  // Unlike the preferred-unit texts, thousands are grouped and a negative distance gives an empty
  // string.
  const struct {
    const char* locale;
    double distance;
    bool miles;
    int digits;
    bool feet;
    const char* text;
  } cases[] = {
      {"en", 5279, true, 0, true, "5279 ft"},
      {"en", 5280, true, 0, true, "1 mi"},
      {"en", 7920, true, 1, true, "1.5 mi"},
      {"de", 7920, true, 1, true, "1,5 mi"},
      {"en", 1608, true, 0, false, "5275 ft"},
      {"en", 3218.7, true, 2, false, "2 mi"},
      {"en", 999, false, 1, false, "999 m"},
      {"en", 2250, false, 1, false, "2.2 km"},  // 2.25 rounds half to even
      {"de", 2250, false, 2, false, "2,25 km"},
      {"en", 12345678, false, 0, false, "12,346 km"},  // grouping on
      {"de", 12345678, false, 0, false, "12.346 km"},
      {"en", -1, false, 1, false, ""},
      {"de", -1, true, 1, true, ""},
  };
  for (const auto& c : cases) {
    pinLocale(c.locale);
    EXPECT_EQ(ORVGenericMapObject::distanceFormatterReturnMilesWithMaxFractionDigitsDistanceInFeet(
                  c.distance, c.miles, c.digits, c.feet),
              c.text)
        << c.locale << " " << c.distance << (c.feet ? " ft" : " m");
  }
}

TEST_F(DistanceTextTest, DistanceFromTheCurrentPosition) {
  pinLocale("en");
  auto se = place("Sé", std::nullopt);
  se->setLatLon(ORVCLLatLon{41.1429, -8.6112});
  // Has to come before a fixed position is set on the shared location object; until then the
  // distance is unknown.
  EXPECT_EQ(se->distanceFromCurrentLocation(), ORVGenericMapObject::kUnknownDistance);

  ORVCLLocation::sharedInstance()->setFixedLocation({41.1458, -8.6109});  // Aliados, 323 m north
  // The 0.0029 degrees of latitude make about 322 m and the 0.0003 of longitude about 25 m,
  // together roughly 323 m. The tolerance leaves room for the earth model used.
  EXPECT_NEAR(se->distanceFromCurrentLocation(), 323, 2);
  EXPECT_EQ(ORVGenericMapObject().distanceFromCurrentLocation(),
            ORVGenericMapObject::kUnknownDistance)
      << "a place without a location";

  const auto here = ORVCLLocation::sharedInstance()->currentLocation();
  EXPECT_EQ(se->getDistanceFormattedFromLocation(here), "323 m");
  // The text is absent when either end is missing, whereas the numeric distance uses
  // kUnknownDistance for that.
  EXPECT_EQ(se->getDistanceFormattedFromLocation(std::nullopt), std::nullopt);
  EXPECT_EQ(ORVGenericMapObject().getDistanceFormattedFromLocation(here), std::nullopt);
}

}  // namespace
