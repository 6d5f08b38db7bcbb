/*
 * Tests the SQL place engine on a generated town: searches by name, type and location, article
 * lookups, and the statements they run. The fixture sets German as the language, installs the town
 * and asks the engine directly, without a search thread. The engine is one shared instance that
 * remembers the size of its nearby box between calls, so SetUp puts it back to its first value.
 * Where the SQL itself matters, a StatementCounter on the map's database collects the statements,
 * and take() gives those run since the last take().
 */
#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "catalogue/lists/ORVMapCatalogue.h"
#include "catalogue/model/ORVMap.h"
#include "citygen/CatalogueDescription.h"
#include "citygen/CatalogueWriter.h"
#include "places/ORVMapObjectFactory.h"
#include "places/ORVPublicMapObject.h"
#include "places/ORVSearchEngineFactory.h"
#include "places/QueryTestTown.h"
#include "platform/base/Database.h"

namespace placestest {
namespace {

class SqlQueryTest : public QueryTownTest {
 protected:
  void SetUp() override {
    QueryTownTest::SetUp();
    setLanguage("de");
    map_ = installTown();
    ASSERT_TRUE(map_);
    // Without this the size left by an earlier test would carry over, and the nearby test counts
    // on starting from 0.005.
    engine_->setNearbyHalfSizeForTesting(ORVMapObjectFactory::kNearbyFirstHalfSize);
  }
  void TearDown() override {
    map_.reset();
    ORVMapCatalogue::resetForTesting();
    QueryTownTest::TearDown();
  }

  // The engine expects folded text, so what a user would type goes through normalizeSearchText
  // first. No location is passed, and criterion 1 does not sort by distance.
  ORVMapObjectSearchInterface::Result byName(const std::string& typed) {
    return engine_->mapObjectsWithNameInMapLocationSortCriteria(engine_->normalizeSearchText(typed),
                                                                map_, std::nullopt, 1);
  }

  // A catalogue in which the town lies in `country`, which writes its place
  // names in Greek (not in Latin script) when `nonLatin`.
  void useCatalogue(bool nonLatin) {
    // The description names the town's own map id, 4343, which is what ties the installed map to
    // the country and its script.
    citygen::Status status;
    const auto catalogue = citygen::parseCatalogueDescription(
        std::string(R"({"categories": [{"id": 1, "name": {"en": "City maps"}}],
          "countries": [{"id": "GR", "iso": "GR", "name": {"en": "Greece"}, "language": "el",
                         "nonLatin": )") +
            (nonLatin ? "true" : "false") + R"(}],
          "maps": [{"id": 4343, "name": {"en": "Neustadt"}, "country": "GR", "category": 1,
                    "version": 39}]})",
        status);
    // A failed ASSERT leaves only this helper, not the test that called it.
    ASSERT_TRUE(catalogue) << status.error();
    // The counter gives each catalogue a file of its own, so a case does not write over the file
    // of an earlier one.
    const std::string path = temp_.file("catalogue" + std::to_string(++catalogues_) + ".sqlite");
    ASSERT_TRUE(citygen::CatalogueWriter::write(path, *catalogue).ok());
    ORVMapCatalogue::initDBDownload(path);
  }

  std::shared_ptr<ORVMapObjectFactory> engine_ = ORVMapObjectFactory::sharedInstance();
  std::shared_ptr<ORVMap> map_;
  int catalogues_ = 0;
};

// The factory hands out the shared instance itself rather than an engine per map, and answers a
// null map with null.
TEST_F(SqlQueryTest, AMapSearchedThroughItsDatabaseGetsTheOneSqlEngine) {
  const auto engine = ORVSearchEngineFactory::getSearchEngine(map_);
  EXPECT_EQ(engine, engine_);
  EXPECT_EQ(ORVSearchEngineFactory::getSearchEngine(map_), engine);
  EXPECT_EQ(ORVSearchEngineFactory::getSearchEngine(nullptr), nullptr);
}

// --- Names --------------------------------------------------------------------------------

TEST_F(SqlQueryTest, NameSearchListsPatternMatchesBeforeTheExactOne) {
  // The exact match comes from a second pass that appends to the first, so "Krone" must be last.
  // The order within the pattern pass is left open, which is why the other three are sorted before
  // they are compared.
  auto found = names(byName("Krone").get());
  ASSERT_EQ(found.size(), 4u);
  EXPECT_EQ(found.back(), "Krone");
  found.pop_back();
  EXPECT_EQ(sorted(found),
            (std::vector<std::string>{"Gasthof Krone", "Kronen-Apotheke", "Kronengasse"}));
}

// Replacement looks at both passes together. "Post" finds Posthorn and Hotel Post by pattern and
// Post exactly, and the hotel removes the exact Post. "Markt" finds Marktcafé by pattern, and the
// hotel Markt from the exact pass removes it. The names are compared unsorted, so their order
// counts here.
TEST_F(SqlQueryTest, HotelsReplaceThePlacesTheyReplaceAcrossBothPasses) {
  struct Case {
    const char* typed;
    std::vector<std::string> names;
    const char* why;
  } cases[] = {
      {"Post", {"Posthorn", "Hotel Post"}, "a pattern match removes the exact match it replaces"},
      {"Markt", {"Markt"}, "an exact match removes the pattern match it replaces"},
      {"Posthorn", {"Posthorn"}, "nothing to replace"},
  };
  for (const auto& c : cases) EXPECT_EQ(names(byName(c.typed).get()), c.names) << c.why;
}

// Asking for the id of a replaced place gives the hotel instead, so the id of Marktcafé answers
// with Markt. An id the town does not have gives null.
TEST_F(SqlQueryTest, AHotelTakesThePlaceOfTheMainPlaceItEquals) {
  struct Case {
    std::int64_t id;
    std::optional<std::string> name;
  } cases[] = {{placeId("Krone"), "Krone"},
               {placeId("Post"), "Hotel Post"},
               {placeId("Marktcafé"), "Markt"},
               {987654321, std::nullopt}};
  for (const auto& c : cases) {
    const auto place = engine_->mapObjectWithOrvaneIdInMap(c.id, map_);
    EXPECT_EQ(place ? place->name() : std::nullopt, c.name) << c.id;
  }
}

TEST_F(SqlQueryTest, ALatinTextFindsPlacesOfANonLatinMapByTheirEnglishName) {
  struct Case {
    const char* language;
    bool nonLatinMap;
    const char* typed;
    bool found;
  } cases[] = {
      // A Latin map checks the content language's column: no German name.
      {"de", false, "museum", false},
      {"en", false, "museum", true},
      // The whole English name is no pattern match, and the exact pass
      // checks the local name alone.
      {"en", false, "Museum of Art", false},
      // A map of Greek names for a German or English reader also checks the
      // English column, in both passes.
      {"de", true, "museum", true},
      {"de", true, "Museum of Art", true},
      {"en", true, "art", true},
      {"de", true, "Μουσείο", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.language) + (c.nonLatinMap ? " Greek map: " : " Latin map: ") +
                 c.typed);
    setLanguage(c.language);
    useCatalogue(c.nonLatinMap);
    // Makes sure that the catalogue really put the map into the mode the case is about; otherwise
    // a wrong setup could pass as a search result.
    ASSERT_EQ(map_->nonLatinMapForCurrentUserLang(), c.nonLatinMap);
    const auto result = byName(c.typed);
    ASSERT_TRUE(result);
    const auto& places = result->mapObjects();
    // Looks for the local name whatever text was typed: a match through the English column still
    // returns the place under its Greek name.
    const auto museum = std::find_if(places.begin(), places.end(), [](const auto& place) {
      return place->name() == "Μουσείο Τέχνης";
    });
    EXPECT_EQ(museum != places.end(), c.found);
    if (c.found && c.nonLatinMap) {
      EXPECT_EQ((*museum)->nameEN(), "Museum of Art");
    }
    // The catalogue is global, so it is taken down before the next case installs its own.
    ORVMapCatalogue::resetForTesting();
  }
}

// Typed characters that SQL treats specially match themselves, and no text
// changes a statement: every search runs the statements of a plain text.
TEST_F(SqlQueryTest, CharactersSpecialToSqlMatchThemselvesAndChangeNoStatement) {
  byName("plain");  // the map's one-time checks (stations) are behind us
  // Created after the first search, so that the one-time statements do not end up in the list the
  // later searches are compared with.
  StatementCounter counter(*map_->mapDB());
  byName("plain");
  const auto plainName = counter.take();
  engine_->mapObjectWithWikiTitleInMap("plain", map_);
  const auto plainTitle = counter.take();
  // Two empty lists would be equal too, and the comparisons below would then prove nothing.
  ASSERT_FALSE(plainName.empty());

  // The town also has an "AxB Imbiss". If "_" were a wildcard, "A_B" would find both snack bars,
  // and a "%" acting as one would match far more than "Bar 100%".
  struct Case {
    const char* typed;
    std::vector<std::string> names;
  } cases[] = {
      {"Bar 100%", {"Bar 100%"}}, {"%", {"Bar 100%"}},
      {"0%", {"Bar 100%"}},       {"A_B", {"A_B Imbiss"}},
      {"_", {"A_B Imbiss"}},      {"\"Mond\"", {"Bistro \"Mond\""}},
      {"n; B", {"Wein; Bier"}},   {"k\\S", {"Back\\Stube"}},
      {"\\", {"Back\\Stube"}},    {"Zum 'Anker'", {"Zum 'Anker'"}},
      {"' or 1=1 --", {}},        {"x'); DROP TABLE mm_object; --", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sorted(names(byName(c.typed).get())), c.names) << c.typed;
    // The SQL must be the same whatever was typed, so a change that pasted the text into a
    // statement would show here, even for a text that happens to find the right places.
    EXPECT_TRUE(counter.take() == plainName) << c.typed;
  }

  const std::pair<const char*, std::optional<std::string>> titles[] = {
      {"Zum 'Anker' \"alt\"", "Zum 'Anker'"},
      {"Zum 'Anker' %", std::nullopt},
      {"Krone (Neustadt)' or '1'='1", std::nullopt},
  };
  for (const auto& [title, name] : titles) {
    const auto place = engine_->mapObjectWithWikiTitleInMap(title, map_);
    EXPECT_EQ(place ? place->name() : std::nullopt, name) << title;
    EXPECT_TRUE(counter.take() == plainTitle) << title;
  }
  // The same four places as in the first name test, so the typed DROP TABLE did not run.
  EXPECT_EQ(names(byName("Krone").get()).size(), 4u) << "the database is untouched";
}

// --- Types ----------------------------------------------------------------------------------

TEST_F(SqlQueryTest, TypesMatchByLeafByLevelTwoAndByLevelOne) {
  // A short id covers the longer ones that begin with it: 2011 gives the three restaurants, 201
  // adds the two snack bars of 2012, and 2 also takes in the cafés of 2021 and the bakery.
  const std::vector<std::string> restaurants = {"Bistro \"Mond\"", "Gasthof Krone", "Krone"};
  struct Case {
    std::vector<std::int64_t> ids;
    std::vector<std::string> names;
  } cases[] = {
      {{2011}, restaurants},
      {{201}, {"A_B Imbiss", "AxB Imbiss", "Bistro \"Mond\"", "Gasthof Krone", "Krone"}},
      {{2},
       {"A_B Imbiss", "AxB Imbiss", "Back\\Stube", "Bistro \"Mond\"", "Einsiedelei",
        "Gasthof Krone", "Krone", "Marktcafé"}},
      {{14}, {"Hotel Post", "Hotel Stern", "Markt"}},
      {{2012, 2021}, {"A_B Imbiss", "AxB Imbiss", "Einsiedelei", "Marktcafé"}},
      // The hotel Markt replaces Marktcafé when both answer.
      {{2012, 2021, 1484},
       {"A_B Imbiss", "AxB Imbiss", "Einsiedelei", "Hotel Post", "Hotel Stern", "Markt"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sorted(names(engine_->mapObjectsWithObjTypesInMap(c.ids, map_).get())), c.names)
        << c.ids.front();
  }
  // No types means no answer, not all places.
  EXPECT_EQ(engine_->mapObjectsWithObjTypesInMap({}, map_), nullptr);
}

// --- Near a location ------------------------------------------------------------------------

TEST_F(SqlQueryTest, TheNearbyBoxAdaptsToHowDenseTheLastAnswerWas) {
  // The steps build on each other, since each starts from the size the last one left, so they
  // cannot be reordered. Growing goes 0.005 + 0.03 = 0.035, then 0.065 capped to 0.05; shrinking
  // goes 0.05 - 0.03 = 0.02, then -0.01 raised to 0.005.
  struct Step {
    device::Coordinate at;
    double halfSizeBefore;
    double halfSizeAfter;
  } steps[] = {
      // Sparse: answered from the 0.1 box, the next box grows by 0.03 up to 0.05.
      {kSparse, 0.005, 0.035},
      {kSparse, 0.035, 0.05},
      {kSparse, 0.05, 0.05},
      // Dense: answered from the box itself, the next one shrinks down to 0.005.
      {kDense, 0.05, 0.02},
      {kDense, 0.02, 0.005},
      {kDense, 0.005, 0.005},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(std::to_string(step.halfSizeBefore));
    EXPECT_NEAR(engine_->nearbyHalfSize(), step.halfSizeBefore, 1e-12);
    const auto here = at(step.at);
    // With a null map the engine itself looks for an installed map around the point; the last
    // check shows null when there is none.
    const auto result =
        engine_->mapObjectsNearLocationActivePOIListOfMapObjectTypes(here, nullptr, {});
    ASSERT_TRUE(result);
    EXPECT_NEAR(engine_->nearbyHalfSize(), step.halfSizeAfter, 1e-12);
    const auto found = names(result.get());
    ASSERT_FALSE(found.empty());
    EXPECT_LE(found.size(), ORVMapObjectFactory::kNearbyKept);
    const bool sparse = step.at == kSparse;
    EXPECT_EQ(found.front(), sparse ? "Einsiedelei" : "Laden 28");
    // The 0.1 box reaches the viewpoint 0.02 degrees away; a box of 0.005 to
    // 0.05 around the shops does not reach the café 0.062 degrees away.
    EXPECT_EQ(std::count(found.begin(), found.end(), sparse ? "Fernblick" : "Einsiedelei"),
              sparse ? 1 : 0);
    // Hidden types (streets) are not listed.
    EXPECT_EQ(std::count(found.begin(), found.end(), "Dichtgasse"), 0);
    // Checks that the places come nearest first; equal distances are allowed.
    double last = 0;
    for (const auto& place : result->mapObjects()) {
      const double metres = device::distanceBetween(place->location()->coordinate, here.coordinate);
      EXPECT_GE(metres, last) << place->name().value_or("?");
      last = metres;
    }
  }
  EXPECT_EQ(engine_->mapObjectsNearLocationActivePOIListOfMapObjectTypes(at({10, 10}), nullptr, {}),
            nullptr)
      << "outside every installed map";
}

// At most two places come back, the nearest place and the nearest hotel. An empty neighbourhood
// gives a result without places, not null as in the nearby query outside all maps.
TEST_F(SqlQueryTest, TheNearestPlaceAndTheNearestHotelComeFromASmallBox) {
  struct Case {
    device::Coordinate at;
    std::vector<std::string> names;
  } cases[] = {
      {{kCentre.latitude + 0.0001, kCentre.longitude + 0.0001}, {"Hotel Stern", "Krone"}},
      // Only the hidden street is near: streets are not listed.
      {{kCentre.latitude, kCentre.longitude - 0.0035}, {}},
      {{48.3000, 16.4400}, {}},
  };
  for (const auto& c : cases) {
    const auto result = engine_->mapObjectsNearestToLocationInMap(at(c.at), map_);
    ASSERT_TRUE(result);
    EXPECT_EQ(sorted(names(result.get())), c.names) << c.at.latitude << "," << c.at.longitude;
    for (const auto& place : result->mapObjects()) {
      EXPECT_FALSE(place->didNotLoadRecommendations()) << "ratings are loaded lazily";
    }
  }
}

// --- Articles --------------------------------------------------------------------------------

TEST_F(SqlQueryTest, ArticlePlacesTopPlacesAndTheCityArticle) {
  // Here an empty type list means no filter, unlike in mapObjectsWithObjTypesInMap, where it gives
  // null.
  EXPECT_EQ(sorted(names(engine_->mapObjectsWithWikiPlusInMapObjectTypeIDs(map_, {}).get())),
            (std::vector<std::string>{"Gasthof Krone", "Krone", "Neustadt", "Stadtmuseum",
                                      "Zum 'Anker'"}));
  EXPECT_EQ(names(engine_->topPlacesObjectTypeIDs(map_, {}).get()),
            std::vector<std::string>{"Stadtmuseum"});
  EXPECT_EQ(names(engine_->cityArticle(map_).get()), std::vector<std::string>{"Neustadt"});

  const auto city = engine_->cityArticleOnlyWithArticle(map_);
  ASSERT_TRUE(city);
  EXPECT_EQ(city->name(), "Neustadt");
  EXPECT_EQ(city->nameEN(), "Newtown");
  EXPECT_EQ(city->orvaneId(), placeId("Neustadt"));
  EXPECT_EQ(city->score(), 7.0);
  EXPECT_EQ(engine_->cityArticleAbstract(map_), "Eine Stadt für Abfragen.");
  // The abstract is picked at the time of the call, so changing the language is enough and the map
  // need not be installed again.
  setLanguage("en");
  EXPECT_EQ(engine_->cityArticleAbstract(map_), "A town for queries.");
}

// Only the titles of the current language count: "Stadtmuseum Neustadt" works in German and finds
// nothing in English. The whole title is needed, so "Gasthof" does not lead to Gasthof Krone.
TEST_F(SqlQueryTest, APlaceIsFoundByTheArticleTitleOfTheContentLanguage) {
  struct Case {
    const char* language;
    const char* title;
    std::optional<std::string> name;
  } cases[] = {
      {"de", "Krone (Neustadt)", "Krone"},
      {"de", "Stadtmuseum Neustadt", "Stadtmuseum"},
      {"en", "City Museum (Newtown)", "Stadtmuseum"},
      {"en", "Stadtmuseum Neustadt", std::nullopt},
      // The city place (type 20100) by its own name in the content language,
      // and named by its title.
      {"en", "Newtown", "Newtown"},
      {"de", "Gasthof", std::nullopt},
  };
  for (const auto& c : cases) {
    setLanguage(c.language);
    const auto place = engine_->mapObjectWithWikiTitleInMap(c.title, map_);
    EXPECT_EQ(place ? place->name() : std::nullopt, c.name) << c.language << " " << c.title;
  }
}

// The town with metro stations: the station columns and join run.
class SqlStationTownTest : public TownTest {};

TEST_F(SqlStationTownTest, AMapWithStationsJoinsThemIntoItsPlaces) {
  auto map = installTown();
  ASSERT_TRUE(map->hasStation());
  StatementCounter counter(*map->mapDB());
  const auto engine = ORVMapObjectFactory::sharedInstance();
  // "rathaus" is already in folded form, so it goes to the engine without normalizeSearchText.
  const auto found =
      engine->mapObjectsWithNameInMapLocationSortCriteria("rathaus", map, std::nullopt, 1);
  ASSERT_EQ(found->mapObjects().size(), 1u);
  EXPECT_EQ(found->mapObjects().front()->name(), "Rathaus");
  // The main statements join the stations, the add-on statements never.
  for (const auto& statement : counter.take()) {
    // The comparison checks both directions at once: a main statement without the join fails, and
    // so does an add-on statement with it.
    const bool addon = statement.find("addondb.MM_OBJECT") != std::string::npos;
    EXPECT_EQ(statement.find("LEFT JOIN metro_station st") != std::string::npos, !addon)
        << statement;
  }
  // The loop above has emptied the counter, so only the statements of the city article are
  // checked, and these do without the stations even on a map that has them.
  engine->cityArticle(map);
  for (const auto& statement : counter.take()) {
    EXPECT_EQ(statement.find("metro_station"), std::string::npos) << statement;
  }
}

}  // namespace
}  // namespace placestest
