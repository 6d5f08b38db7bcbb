/*
 * Tests how the catalogue database is read: offered maps, countries, states and map types in
 * sections, the values of single maps, and the bounds a catalogue file must keep. The fixture
 * writes and connects the sample catalogue before each test; a test that needs other rows changes
 * a copy of the description and calls useCatalogue() again. configureShell() sets the content
 * language, which decides the name columns that are read. summary() turns sectioned lists into
 * plain maps of labels, so that a whole result is compared at once. The last two tests need no
 * fixture and check the description parser and the writer.
 */
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "catalogue/ListsTestSupport.h"
#include "catalogue/lists/ORVMapCatalogue.h"
#include "catalogue/lists/ORVMapsList.h"
#include "catalogue/model/ORVMap.h"
#include "catalogue/model/ORVMapCountry.h"
#include "catalogue/model/ORVMapState.h"
#include "catalogue/model/ORVMapType.h"
#include "citygen/CatalogueWriter.h"
#include "platform/base/Database.h"
#include "platform/base/Files.h"
#include "platform/base/Log.h"

namespace cataloguetest {
namespace {

// Section key to the ids (or names) listed under it.
template <typename T, typename F>
std::map<std::string, std::vector<std::string>> summary(const ORVSectionedList<T>& sections,
                                                        F&& label) {
  // A key appears only once a record is added, so a section without records would not show up
  // here. The order of records within a section is kept and therefore compared as well.
  std::map<std::string, std::vector<std::string>> result;
  for (const auto& [key, records] : sections) {
    for (const auto& record : records) result[key].push_back(label(*record));
  }
  return result;
}

std::string mapLabel(const ORVMap& map) {
  // "10 Munich", or "10 -" for a map without a localized name.
  return std::to_string(map.mapId()) + " " + map.name_localized().value_or("-");
}

std::shared_ptr<ORVMapCountry> countryWithId(const std::string& id) {
  auto country = std::make_shared<ORVMapCountry>(id);
  country->setCountryID(id);
  return country;
}

class MapCatalogueTest : public ListsTest {
 protected:
  void SetUp() override {
    ListsTest::SetUp();
    useCatalogue(sampleCatalogue());
  }
};

// --- The offered-maps query ---------------------------------------------------------------

TEST_F(MapCatalogueTest, TheOfferedMapsQueryReadsTheContentLanguagesColumns) {
  configureShell(kMultiCityBundleId, std::string("it"));
  const std::string sql = ORVMapCatalogue::mapSQL();
  for (const char* column : {"m.name_it", "k.name_it_singular", "s.name_it", "c.name_it",
                             "wiki_file_size_it", "wiki_article_it"}) {
    EXPECT_NE(sql.find(column), std::string::npos) << column;
  }
  // A placeholder left in the SQL would mean that the language code was not put in everywhere.
  EXPECT_EQ(sql.find("%@"), std::string::npos);
  EXPECT_EQ(sql.find("name_en_singular"), std::string::npos);
}

TEST_F(MapCatalogueTest, OfferedMapsBecomeRecordsWithTheirInstalledFileName) {
  configureShell(kMultiCityBundleId, std::string("de"));
  const auto munich = ORVMapCatalogue::getDownloadMapWithMapID(10);
  ASSERT_TRUE(munich);
  EXPECT_EQ(munich->name(), "Munich");
  EXPECT_EQ(munich->name_localized(), "München");
  EXPECT_EQ(munich->fileName(), "munich.orvdb") << "from munich.v46.zip";
  EXPECT_EQ(munich->version(), 46);
  EXPECT_EQ(munich->country(), "DE");
  EXPECT_EQ(munich->countryNameLocalized(), "Deutschland");
  EXPECT_EQ(munich->state(), "Bavaria") << "the state's English name when it has one";
  EXPECT_EQ(munich->stateNameLocalized(), "Bayern");
  // Float literals, because 15.3 has no exact binary form: the double 15.3 would not equal the
  // value held as a float. 41.5 is exact in both.
  EXPECT_EQ(munich->size(), 41.5f);
  EXPECT_EQ(munich->wikipediaSize(), 15.3f);
  EXPECT_EQ(munich->wikipediaCount(), 3905);
  EXPECT_EQ(munich->creationDate(), 1406851200.0);

  const auto cologne = ORVMapCatalogue::getDownloadMapWithMapID(13);
  ASSERT_TRUE(cologne);
  EXPECT_EQ(cologne->state(), "NW") << "the state id without a states row";
  const auto alps = ORVMapCatalogue::getDownloadMapWithMapID(14);
  ASSERT_TRUE(alps);
  EXPECT_EQ(alps->name_localized(), "Bayerische Alpen Wanderkarte") << "with the type's singular";
  // An id the catalogue does not have gives a null pointer, not an empty record.
  EXPECT_EQ(ORVMapCatalogue::getDownloadMapWithMapID(99), nullptr);
}

TEST_F(MapCatalogueTest, AnOfferedMapThatIsInstalledReadsItsOwnMapDatabase) {
  // Only the files are written; the maps list is never opened here. The offered map finds its
  // database through its file name in the maps directory.
  mapFiles("vienna", 1, 44, "Vienna");
  const auto vienna = ORVMapCatalogue::getDownloadMapWithMapID(1);
  ASSERT_TRUE(vienna);
  EXPECT_TRUE(vienna->didReadAdditionalPropertiesFromMapDB());
  EXPECT_EQ(vienna->orvaneStylesheetDirectory(), "orvane_1373637631");
  EXPECT_TRUE(vienna->coordinateInMap({48.2, 16.3}));
  const auto salzburg = ORVMapCatalogue::getDownloadMapWithMapID(2);
  ASSERT_TRUE(salzburg);
  EXPECT_FALSE(salzburg->didReadAdditionalPropertiesFromMapDB()) << "not installed";
}

TEST_F(MapCatalogueTest, OfferedMapsOfACountryByStateAndType) {
  const auto germany = countryWithId("DE");
  ORVMapState bavaria(std::string("BY"), std::string("Bavaria"), std::string("Bavaria"));
  ORVMapState allStates(std::string("all"), std::string("All Maps"), std::string("All Maps"));
  allStates.setIsWildcard(true);
  ORVMapType cities;
  cities.setDatabase_id(1);
  ORVMapType allTypes;
  // The same id as `cities`, so only the wildcard flag can tell them apart. If the id were used,
  // the "wildcards" case would lose map 14, which is of another type. Likewise "all" is the id of
  // no state and would match nothing.
  allTypes.setDatabase_id(1);
  allTypes.setIsWildcard(true);

  struct Case {
    const char* label;
    const ORVMapState* state;
    const ORVMapType* type;
    std::map<std::string, std::vector<std::string>> expected;
  } cases[] = {
      {"country",
       nullptr,
       nullptr,
       {{"B", {"14 Bavarian Alps hiking map", "12 Berlin"}},
        {"C", {"13 Cologne"}},
        {"M", {"10 Munich"}}}},
      {"wildcards",
       &allStates,
       &allTypes,
       {{"B", {"14 Bavarian Alps hiking map", "12 Berlin"}},
        {"C", {"13 Cologne"}},
        {"M", {"10 Munich"}}}},
      {"state", &bavaria, nullptr, {{"B", {"14 Bavarian Alps hiking map"}}, {"M", {"10 Munich"}}}},
      {"type",
       nullptr,
       &cities,
       {{"B", {"12 Berlin"}}, {"C", {"13 Cologne"}}, {"M", {"10 Munich"}}}},
      {"state and type", &bavaria, &cities, {{"M", {"10 Munich"}}}},
  };
  for (const auto& c : cases) {
    const auto maps = ORVMapCatalogue::getDownloadMapsDictionaryForCountryStateMapType(
        germany.get(), c.state, c.type);
    ASSERT_TRUE(maps) << c.label;
    // In section B map 14 comes before map 12, so records are ordered by name and not by id.
    EXPECT_EQ(summary(*maps, mapLabel), c.expected) << c.label << " (map 11 has no archive)";
  }
  // Without a country there is no list at all, unlike a country without matching maps, which gives
  // an empty one.
  EXPECT_FALSE(
      ORVMapCatalogue::getDownloadMapsDictionaryForCountryStateMapType(nullptr, nullptr, nullptr));
}

// --- Countries, states, map types -----------------------------------------------------------

TEST_F(MapCatalogueTest, CountriesAndStatesAreGroupedBySectionKey) {
  configureShell(kMultiCityBundleId, std::string("fr"));
  const auto countries = ORVMapCatalogue::getCountriesDictionary();
  ASSERT_TRUE(countries);
  // Germany stands under A for "Allemagne", so the section key comes from the localized name and
  // not from the English one. The label ends with the English name to show that both are read.
  EXPECT_EQ(summary(*countries,
                    [](const ORVMapCountry& c) {
                      return c.countryID().value_or("") + " " + c.name_localized().value_or("") +
                             " " + c.isocode().value_or("") + " " + c.name().value_or("");
                    }),
            (std::map<std::string, std::vector<std::string>>{
                {"A", {"DE Allemagne DE Germany", "AT Autriche AT Austria"}},
                {"F", {"FR France FR France"}},
                {"J", {"JP Japon JP Japan"}},
                {"P", {"PT Portugal PT Portugal"}}}));

  const auto stateLabel = [](const ORVMapState& s) {
    return s.stateid().value_or("") + " " + s.name().value_or("") + " " +
           s.name_localized().value_or("-");
  };
  const auto germanStates = ORVMapCatalogue::getStatesForCountryDictionary(*countryWithId("DE"));
  ASSERT_TRUE(germanStates);
  EXPECT_EQ(summary(*germanStates, stateLabel),
            (std::map<std::string, std::vector<std::string>>{
                {"B", {"BY Bavaria Bavière", "BE Berlin Berlin"}}, {"N", {"NW NW NW"}}}))
      << "a state without a states row is shown under its id";
  const auto austrianStates = ORVMapCatalogue::getStatesForCountryDictionary(*countryWithId("AT"));
  ASSERT_TRUE(austrianStates);
  // The sample has Austrian maps, but none of them has a state. The list still exists and is
  // merely empty.
  EXPECT_TRUE(austrianStates->empty()) << "maps without a state are no state";
}

TEST_F(MapCatalogueTest, ACountryWithoutANameInTheContentLanguageIsListedUnderItsEnglishName) {
  auto catalogue = sampleCatalogue();
  // The index depends on the order of the countries in the sample file and must follow it when a
  // country is added before Japan.
  catalogue.countries[2].name.erase("es");  // Japan
  useCatalogue(catalogue);
  configureShell(kMultiCityBundleId, std::string("es"));
  const auto countries = ORVMapCatalogue::getCountriesDictionary();
  ASSERT_TRUE(countries);
  ASSERT_EQ(countries->count("J"), 1u);
  // The English name only supplies the section key; the localized name stays unset, so a caller
  // can still see that it is missing.
  EXPECT_EQ(countries->at("J").at(0)->name_localized(), std::nullopt);
}

TEST_F(MapCatalogueTest, MapTypesAreListedOnlyForMoreThanTenMapsOfTwoOrMoreTypes) {
  // Both conditions are tested at their limits: 5 + 6 = 11 maps are listed and 5 + 5 = 10 are not,
  // while 50 maps of a single type are not listed either.
  struct Case {
    const char* label;
    std::vector<int> mapsPerType;
    bool listed;
  } cases[] = {{"2 types, 11 maps", {5, 6}, true},
               {"2 types, 10 maps", {5, 5}, false},
               {"1 type, 50 maps", {50}, false},
               {"3 types of 3, 4 and 5 maps", {3, 4, 5}, true}};
  const char* typeNames[] = {"Bike maps", "City maps", "Hiking maps"};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    citygen::CatalogueDescription catalogue;
    citygen::CatalogueCountry austria;
    austria.id = "AT";
    austria.name["en"] = "Austria";
    catalogue.countries.push_back(austria);
    // Runs on across the types, so that no two maps share an id.
    std::int64_t nextId = 1;
    // Types added in reverse name order: the list follows the English names.
    for (std::size_t type = c.mapsPerType.size(); type-- > 0;) {
      citygen::CatalogueCategory category;
      category.id = static_cast<std::int64_t>(type) + 1;
      category.name["en"] = typeNames[type];
      category.name["de"] = std::string("de ") + typeNames[type];
      catalogue.categories.push_back(category);
      for (int i = 0; i < c.mapsPerType[type]; ++i) {
        catalogue.maps.push_back(catalogueMap(nextId++, "Map", "AT", category.id, 44));
      }
    }
    // A map without a version has no archive. If it were counted, the case of 10 maps would reach
    // 11 and be listed, and type 1 would show one map too many.
    catalogue.maps.push_back(catalogueMap(nextId++, "Not offered", "AT", 1, std::nullopt));
    useCatalogue(catalogue);
    configureShell(kMultiCityBundleId, std::string("de"));

    const auto austria_ = countryWithId("AT");
    const auto types =
        ORVMapCatalogue::getMapsTypesDictionaryForCountryAndState(austria_.get(), nullptr);
    ASSERT_TRUE(types);
    // When the types are not listed the key itself is missing; it does not hold an empty list.
    ASSERT_EQ(types->count(ORVMapCatalogue::kMapTypesKey), c.listed ? 1u : 0u);
    if (!c.listed) {
      EXPECT_TRUE(types->empty());
      continue;
    }
    const auto& list = types->at(ORVMapCatalogue::kMapTypesKey);
    ASSERT_EQ(list.size(), c.mapsPerType.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
      EXPECT_EQ(list[i]->name(), typeNames[i]);
      EXPECT_EQ(list[i]->name_localized(), std::string("de ") + typeNames[i]);
      // Type ids were given as index + 1, so ids that rise with the list show that the name order
      // has undone the reverse insertion.
      EXPECT_EQ(list[i]->database_id(), static_cast<std::int64_t>(i) + 1);
      EXPECT_EQ(list[i]->mapcount(), c.mapsPerType[i]);
    }
  }
  EXPECT_FALSE(ORVMapCatalogue::getMapsTypesDictionaryForCountryAndState(nullptr, nullptr));
}

TEST_F(MapCatalogueTest, MapTypesOfAStateCountOnlyThatStatesMaps) {
  auto catalogue = sampleCatalogue();
  // The sample has only two Bavarian maps, too few for a list of types. Ten more make 12, and the
  // ids 100 to 109 are not used by the sample.
  for (int i = 0; i < 10; ++i)
    catalogue.maps.push_back(catalogueMap(100 + i, "Town", "DE", 1, 44, "BY"));
  useCatalogue(catalogue);
  const auto germany = countryWithId("DE");
  // The filter needs only the state's id; both names can be left out.
  ORVMapState bavaria(std::string("BY"), std::nullopt, std::nullopt);
  const auto types =
      ORVMapCatalogue::getMapsTypesDictionaryForCountryAndState(germany.get(), &bavaria);
  ASSERT_TRUE(types);
  ASSERT_EQ(types->count(ORVMapCatalogue::kMapTypesKey), 1u);
  const auto& list = types->at(ORVMapCatalogue::kMapTypesKey);
  ASSERT_EQ(list.size(), 2u);
  // Berlin and Cologne are city maps of Germany too; counting them would give 13.
  EXPECT_EQ(list[0]->mapcount(), 11) << "Munich and ten towns";
  EXPECT_EQ(list[1]->mapcount(), 1) << "the Bavarian Alps";
}

// --- Values of one map ------------------------------------------------------------------------

TEST_F(MapCatalogueTest, TheAddressFormatOfTheMapsCountryOrTheDefault) {
  // The position is the number of the capture group that holds the house number. With the Austrian
  // pattern "Ring 12a" gives "Ring" and "12a", so it is 2. Japan has no row of its own and gets
  // the same default as a map without a country.
  struct Case {
    std::optional<std::string> country;
    std::string regex;
    std::int64_t position;
  } cases[] = {{std::string("AT"), "(.+)\\s+(\\d+\\w*)", 2},
               {std::string("JP"), "(.+)\\s+(\\d+)", 2},
               {std::nullopt, "(.+)\\s+(\\d+)", 2}};
  for (const auto& c : cases) {
    ORVMap map;
    map.setCountry(c.country);
    EXPECT_EQ(map.addressRegex(), c.regex) << c.country.value_or("none");
    EXPECT_EQ(map.addressPosition(), c.position);
  }
  auto catalogue = sampleCatalogue();
  // Adds a second row for Austria behind the sample's own. Here the number comes first, so "12
  // Ring" has it in group 1.
  catalogue.addressFormats.push_back({"AT", "(\\d+)\\s+(.+)", 1});  // the last row wins
  useCatalogue(catalogue);
  ORVMap vienna;
  vienna.setCountry(std::string("AT"));
  EXPECT_EQ(vienna.addressPosition(), 1);
  EXPECT_EQ(vienna.addressRegex(), "(\\d+)\\s+(.+)");
}

TEST_F(MapCatalogueTest, WithoutACatalogueNothingIsReadAndItIsAskedAgainLater) {
  // Drops the connection that the fixture made, while the catalogue file stays in place for the
  // second half of the test.
  ORVMapCatalogue::resetForTesting();
  ORVMap map;
  // Map 20 is Tokyo although the country is set to Austria. The language is looked up by map id
  // and the address format by country, so one record can test both.
  map.setMapId(20);
  map.setCountry(std::string("AT"));
  // Not connected at all is different from a catalogue that cannot be read: here there is no
  // format, while a missing or damaged file gives the default one.
  EXPECT_EQ(map.addressPosition(), -1);
  EXPECT_EQ(map.addressRegex(), std::nullopt);
  EXPECT_EQ(map.nonLatinMapLanguage(), std::nullopt);
  EXPECT_FALSE(map.didReadNonLatinMapLanguageFromDB());
  EXPECT_EQ(map.updatedToMap(), nullptr);

  ORVMapCatalogue::initDBDownload(cataloguePath());
  // The same record now gets its answers, so the empty ones from before were not kept.
  EXPECT_EQ(map.addressPosition(), 2);
  EXPECT_EQ(map.nonLatinMapLanguage(), "ja");
}

TEST_F(MapCatalogueTest, NonLatinMapsAndWhenTheAnswerCountsAsRead) {
  auto catalogue = sampleCatalogue();
  citygen::CatalogueCountry russia;
  russia.id = "RU";
  russia.name["en"] = "Russia";
  russia.language = "ru";
  russia.nonLatin = true;
  // With Latin names in the data no special language is needed, although the country is marked as
  // non-Latin.
  russia.osmContainsLatin = true;
  catalogue.countries.push_back(russia);
  catalogue.maps.push_back(catalogueMap(30, "Moscow", "RU", 1, 45));
  useCatalogue(catalogue);

  struct Case {
    std::int64_t mapId;
    std::optional<std::string> language;
    bool read;
  } cases[] = {{20, std::string("ja"), true},  // Tokyo
               {30, std::nullopt, true},       // Moscow: the data has Latin names too
               {1, std::nullopt, false}};      // Vienna: asked again on every use
  for (const auto& c : cases) {
    ORVMap map;
    map.setMapId(c.mapId);
    EXPECT_EQ(map.nonLatinMapLanguage(), c.language) << c.mapId;
    // An empty language has two meanings, and this flag separates them: for Moscow it is a settled
    // answer, for Vienna the question stays open and the catalogue is asked again.
    EXPECT_EQ(map.didReadNonLatinMapLanguageFromDB(), c.read) << c.mapId;
  }
}

TEST_F(MapCatalogueTest, TheSuccessorAndTheArchiveNameOfAMap) {
  ORVMap oldBerlin;
  oldBerlin.setMapId(11);
  const auto successor = oldBerlin.updatedToMap();
  ASSERT_TRUE(successor);
  EXPECT_EQ(successor->mapId(), 12);
  EXPECT_EQ(successor->version(), 52);
  // Compares the pointers, so the second call must return the very same record and not an equal
  // one.
  EXPECT_EQ(oldBerlin.updatedToMap(), successor) << "kept once found";

  ORVMap munich;
  munich.setMapId(10);
  EXPECT_EQ(munich.updatedToMap(), nullptr);

  // The archive name closes the connection; the next read opens it again.
  EXPECT_EQ(munich.fileNameForDownload(), "munich.v46.zip");
  // Berlin 11 is in the catalogue but has no archive, so there is nothing to download.
  EXPECT_EQ(oldBerlin.fileNameForDownload(), std::nullopt);
  munich.setCountry(std::string("DE"));
  EXPECT_EQ(munich.addressPosition(), 2);
  // The lazy first group and the end anchor leave the whole number to group 2: "Ring 12 a" gives
  // "Ring" and "12 a".
  EXPECT_EQ(munich.addressRegex(), "(.+?)\\s+(\\d+\\s?[a-z]?)$");
}

TEST_F(MapCatalogueTest, AMapIsFilledFromItsCatalogueRow) {
  configureShell(kMultiCityBundleId, std::string("es"));
  ORVMap map;
  map.setMapId(10);
  // Takes the row's values as they stand, whereas getDownloadMapWithMapID() turns the same row
  // into state "Bavaria" and file name "munich.orvdb".
  ORVMapCatalogue::updateMapFromDownloadDB(map);
  EXPECT_EQ(map.name(), "Munich");
  EXPECT_EQ(map.name_localized(), "Múnich");
  EXPECT_EQ(map.country(), "DE");
  EXPECT_EQ(map.state(), "BY") << "the id, as the row has it";
  EXPECT_EQ(map.stateNameLocalized(), "Baviera");
  EXPECT_EQ(map.countryNameLocalized(), "Alemania");
  EXPECT_EQ(map.fileName(), "munich.v46.zip") << "the archive's name, unconverted";
  EXPECT_EQ(map.version(), 46);
  EXPECT_EQ(map.size(), 41.5f);

  ORVMap unknown;
  unknown.setMapId(99);
  unknown.setName(std::string("kept"));
  ORVMapCatalogue::updateMapFromDownloadDB(unknown);
  // An id without a catalogue row leaves the record as it was, without clearing any fields.
  EXPECT_EQ(unknown.name(), "kept");
}

TEST_F(MapCatalogueTest, TheCountryRepairWritesTheMapsRow) {
  openMapsList();
  // The row has neither COUNTRY nor STATE, which is what sets off the repair.
  executeOnMapsList(
      "INSERT INTO MAPS (MAP_ID, MAP_NAME, FILE_NAME, VERSION) "
      "VALUES (10, 'Munich', 'munich.orvdb', 46)");
  // Reading the list is what runs the repair: the values are looked up in the catalogue, set on
  // the record and written back to the row.
  const auto sections = ORVMapsList::getLocalMapsDictionary();
  const auto munich = sections.at("M").at(0);
  EXPECT_EQ(munich->country(), "DE") << "a listed map without a country is repaired";
  EXPECT_EQ(munich->state(), "BY");
  // In SQL, joining with NULL gives NULL, so this one text proves that both columns were written.
  EXPECT_EQ(textFromMapsList("SELECT COUNTRY || '/' || STATE FROM MAPS"), "DE/BY");
}

// --- A catalogue that is missing or damaged -----------------------------------------------------

TEST_F(MapCatalogueTest, AMissingOrDamagedCatalogueAnswersNothing) {
  // Swallows the log messages that the unusable files cause, for as long as this object lives.
  base::LogCapture quiet([](base::LogLevel, const std::string&, const std::string&) {});
  // The cast gives both elements the type const char*; a bare nullptr beside a string literal
  // would leave the list's type undeduced.
  for (const char* contents : {static_cast<const char*>(nullptr), "not a database at all"}) {
    SCOPED_TRACE(contents ? "damaged" : "missing");
    // Disconnects before the file is removed, so that no answer can come from a connection still
    // open on the old catalogue.
    ORVMapCatalogue::resetForTesting();
    base::files::removeAll(cataloguePath());
    if (contents) {
      ASSERT_TRUE(base::files::writeFileAtomically(cataloguePath(), contents));
    }
    ORVMapCatalogue::initDBDownload(cataloguePath());

    const auto germany = countryWithId("DE");
    const auto countries = ORVMapCatalogue::getCountriesDictionary();
    // For countries and states, no list and an empty list are both accepted; the offered maps
    // below must be an empty list.
    EXPECT_TRUE(!countries || countries->empty());
    const auto states = ORVMapCatalogue::getStatesForCountryDictionary(*germany);
    EXPECT_TRUE(!states || states->empty());
    const auto maps = ORVMapCatalogue::getDownloadMapsDictionaryForCountryStateMapType(
        germany.get(), nullptr, nullptr);
    ASSERT_TRUE(maps);
    EXPECT_TRUE(maps->empty());
    EXPECT_EQ(ORVMapCatalogue::getDownloadMapWithMapID(10), nullptr);
    ORVMap map;
    map.setMapId(10);
    map.setCountry(std::string("DE"));
    EXPECT_EQ(map.addressRegex(), ORVMapCatalogue::kDefaultAddressRegex);
    EXPECT_EQ(map.nonLatinMapLanguage(), std::nullopt);
    EXPECT_EQ(map.fileNameForDownload(), std::nullopt);
    // SQLite can create a missing file when it opens one, so a mere read must not leave an empty
    // catalogue behind.
    EXPECT_EQ(base::files::exists(cataloguePath()), contents != nullptr) << "never created";
  }
}

// --- What a catalogue may hold ----------------------------------------------------------------

// Open file descriptors of the process.
std::size_t openFileCount() {
  // Linux only. The listing may count the descriptor it uses itself, so only the difference
  // between two calls means anything.
  return base::files::listDirectory("/proc/self/fd").size();
}

TEST_F(MapCatalogueTest, ACatalogueBeyondItsBoundsIsNoUsableCatalogue) {
  const std::string original = *base::files::readFile(cataloguePath());
  // The changes go to a file of its own, which leaves the connected catalogue alone.
  const std::string path = cataloguePath() + ".probe";
  // A valid catalogue changed by SQL; the bounds: 100,000 rows per table,
  // 4,096 bytes per value.
  const std::string rows =
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
      "LIMIT %) ";
  const auto withRows = [&](const std::string& count, const std::string& insert) {
    std::string sql = rows;
    sql.replace(sql.find('%'), 1, count);
    return sql + insert;
  };
  // hex() writes two characters for each byte, so zeroblob(2048) becomes exactly 4,096 bytes, the
  // longest value allowed, and the added 'x' makes 4,097. The 99,990 new states and the sample's 2
  // stay within the row bound. The new map ids start above 100,000, clear of the sample's.
  const struct {
    const char* label;
    std::string sql;
    const char* fault;  // part of the fault, or nullptr when the file is usable
  } cases[] = {
      {"as written", "", nullptr},
      {"a name of 4,096 bytes", "UPDATE maps SET name_en = hex(zeroblob(2048)) WHERE map_id = 1",
       nullptr},
      {"a name of 5 MB", "UPDATE maps SET name_en = hex(zeroblob(2500000)) WHERE map_id = 1",
       "the table maps holds a value of more than 4096 bytes"},
      {"a name of 4,097 bytes",
       "UPDATE maps SET name_en = hex(zeroblob(2048)) || 'x' WHERE map_id = 1",
       "the table maps holds a value of more than 4096 bytes"},
      {"a blob of 4,097 bytes in an address format",
       "UPDATE ADDRESSFORMAT SET ADDRESSFORMAT = zeroblob(4097)",
       "the table ADDRESSFORMAT holds a value"},
      {"100,000 states",
       withRows("99990",
                "INSERT INTO states (state_id, name_en) SELECT 'S' || i, "
                "'State ' || i FROM n"),
       nullptr},
      {"a million maps",
       withRows("1000000",
                "INSERT INTO maps (map_id, name_en, country, category_id) SELECT "
                "100000 + i, 'Map ' || i, 'AT', 1 FROM n"),
       "the table maps has more than 100000 rows"},
      {"no maps", "DELETE FROM maps", "it lists no maps"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Every case starts again from the unchanged catalogue, so the changes do not add up.
    ASSERT_TRUE(base::files::writeFileAtomically(path, original));
    if (!c.sql.empty()) {
      // The connection ends with this block, so the change is complete and the file closed before
      // it is checked.
      base::Database db;
      ASSERT_TRUE(db.open(path, base::OpenMode::ReadWrite));
      ASSERT_TRUE(db.update(c.sql));
    }
    const auto fault = ORVMapCatalogue::catalogueFileFault(path);
    if (!c.fault) {
      EXPECT_EQ(fault, std::nullopt);
    } else {
      ASSERT_TRUE(fault);
      EXPECT_NE(fault->find(c.fault), std::string::npos) << *fault;
    }
  }
  EXPECT_EQ(ORVMapCatalogue::catalogueFileFault(path + ".missing"),
            "it does not open as a database");
}

TEST_F(MapCatalogueTest, RowsNamingAnInstalledMapOpenItsDatabaseOnlyWhileReadingIt) {
  mapFiles("vienna", 1, 44, "Vienna");
  auto catalogue = sampleCatalogue();
  for (std::int64_t id = 1000; id < 1300; ++id) {
    auto map = catalogueMap(id, "Vienna " + std::to_string(id), "AT", 1, 44);
    // Replaces the helper's "map1000.v44.zip", for which no files exist. With this name all 300
    // rows lead to the one installed database of Vienna.
    map.fileName = "vienna.v44.zip";
    catalogue.maps.push_back(map);
  }
  useCatalogue(catalogue);
  // Counted after the catalogue was written and before the first read, so that whatever the read
  // leaves open shows up as a difference.
  const std::size_t before = openFileCount();
  const auto austria = countryWithId("AT");
  const auto maps = ORVMapCatalogue::getDownloadMapsDictionaryForCountryStateMapType(
      austria.get(), nullptr, nullptr);
  ASSERT_TRUE(maps);
  std::size_t read = 0;
  for (const auto& [key, records] : *maps) {
    // Adds 1 for each record that read its map database; Austria's other maps are not installed
    // and add 0.
    for (const auto& record : records) read += record->didReadAdditionalPropertiesFromMapDB();
  }
  EXPECT_EQ(read, 301u) << "Vienna and the 300 rows naming its files";
  // The catalogue connection may have opened meanwhile; no map database stays open.
  EXPECT_LE(openFileCount(), before + 2);
}

// --- The catalogue description of citygen ----------------------------------------------------

TEST(CatalogueDescriptionTest, RefusesBrokenDescriptionsWithAMessageThatSaysWhere) {
  struct Case {
    const char* text;
    const char* messagePart;
  } cases[] = {
      {"[]", "not a JSON object"},
      {R"({"maps": {}})", "\"maps\" must be an array"},
      {R"({"maps": [{"name": {"en": "X"}}]})", "maps[0]: \"id\""},
      {R"({"maps": [{"id": 1, "name": {"xx": "X"}}]})", "maps[0].name.xx"},
      {R"({"maps": [{"id": 1, "wikiArticles": {"en": 1.5}}]})", "wikiArticles.en"},
      {R"({"maps": [{"id": 1}, {"id": 1}]})", "a second map 1"},
      {R"({"countries": [{"id": "AT", "nonLatin": 1}]})", "\"nonLatin\""},
      {R"({"addressFormats": [{"country": "AT", "format": "x"}]})", "\"position\""},
  };
  // Each text has a single fault, and the message must name the place, down to the index and key
  // as in "maps[0].name.xx". Values of the wrong kind are refused and not converted, such as the
  // number 1 for "nonLatin".
  for (const auto& c : cases) {
    citygen::Status status;
    EXPECT_FALSE(citygen::parseCatalogueDescription(c.text, status)) << c.text;
    EXPECT_NE(status.error().find(c.messagePart), std::string::npos)
        << c.text << " -> " << status.error();
  }
}

TEST(CatalogueDescriptionTest, TheSampleCatalogueWritesEveryTable) {
  orvtest::TempDir temp;
  const std::string path = temp.file("catalogue.sqlite");
  ASSERT_TRUE(citygen::CatalogueWriter::write(path, sampleCatalogue()).ok());
  base::Database db;
  ASSERT_TRUE(db.open(path, base::OpenMode::ReadOnly));
  // Includes Berlin 11, which has a row although it is not offered.
  EXPECT_EQ(db.queryInt64("SELECT COUNT(*) FROM maps"), 12);
  EXPECT_EQ(db.queryInt64("SELECT COUNT(*) FROM countries"), 5);
  // Only Bavaria and Berlin; NW is named by a map but has no row of its own.
  EXPECT_EQ(db.queryInt64("SELECT COUNT(*) FROM states"), 2);
  EXPECT_EQ(db.queryInt64("SELECT COUNT(*) FROM categories"), 2);
  // One fewer than the countries, because Japan relies on the default format.
  EXPECT_EQ(db.queryInt64("SELECT COUNT(*) FROM ADDRESSFORMAT"), 4);
  // The folded names the catalogue search compares typed text with.
  EXPECT_EQ(db.queryText("SELECT name_normalized_de FROM maps WHERE map_id = 10"), "muenchen");
  // Folding also drops the space and the capitals. The type's "hiking map" is not part of the
  // stored name.
  EXPECT_EQ(db.queryText("SELECT name_normalized_en FROM maps WHERE map_id = 14"), "bavarianalps");
  EXPECT_EQ(db.queryText("SELECT name_normalized_es FROM maps WHERE map_id = 9001"), "oporto");
  // A name missing in a language stays NULL here; the English one is not filled in.
  EXPECT_EQ(db.queryText("SELECT name_normalized_fr FROM maps WHERE map_id = 3"), std::nullopt);
  // The leading space is part of the value, since the singular is appended directly to the map's
  // name, as in "Bayerische Alpen Wanderkarte".
  EXPECT_EQ(db.queryText("SELECT name_fr_singular FROM categories WHERE category_id = 2"),
            " carte de randonnée");
  EXPECT_EQ(db.queryInt64("SELECT updated_to_map_id FROM maps WHERE map_id = 11"), 12);
  // Asked as IS NULL, so that the answer 1 also proves that the row exists; an empty text result
  // could not tell a NULL from a missing row.
  EXPECT_EQ(db.queryInt64("SELECT r_file_name IS NULL FROM maps WHERE map_id = 11"), 1);
}

}  // namespace
}  // namespace cataloguetest
