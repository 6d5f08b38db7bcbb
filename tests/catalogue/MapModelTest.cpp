/*
 * Tests the map record from its identity and file names to the databases, style sheets and search
 * indexes it opens. Much of the record is filled on first use: asking for the centre, the
 * connection or an index does the reading, and the answer is then usually kept, so the tests
 * change files or tables afterwards to see which answers are stale and which are fresh. Paths
 * depend on the configured edition, since a guide edition takes its maps from the application
 * package and other editions from the storage directory. Hub access, the maps list writer and the
 * index factory are set on the class and thus shared by its records.
 */
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "catalogue/CatalogueTestSupport.h"
#include "catalogue/model/ORVMap.h"
#include "catalogue/model/ORVMapCountry.h"
#include "catalogue/model/ORVMapFiles.h"
#include "platform/base/Database.h"
#include "platform/base/Files.h"
#include "platform/base/Log.h"
#include "shell/ORVCLLocation.h"

namespace cataloguetest {
namespace {

// Runs the action and returns the error lines logged meanwhile; other levels are dropped. The
// inner block ends the capture before the lines are handed back.
std::vector<std::string> capturedErrors(const std::function<void()>& action) {
  std::vector<std::string> lines;
  {
    base::LogCapture capture(
        [&](base::LogLevel level, const std::string&, const std::string& line) {
          if (level == base::LogLevel::Error) lines.push_back(line);
        });
    action();
  }
  return lines;
}

// --- Identity and names -------------------------------------------------------------

TEST(MapIdentityTest, RecordsOfOneMapAreInterchangeable) {
  auto a = std::make_shared<ORVMap>();
  a->setMapId(17);
  a->setName(std::string("Vienna"));
  auto b = std::make_shared<ORVMap>();
  b->setMapId(17);
  b->setName(std::string("Wien"));
  auto c = std::make_shared<ORVMap>();
  c->setMapId(18);

  // The names differ, so only the id can make these two equal, and the hash is the id itself.
  // Equal records must have equal hashes, or the set below could hold one map twice.
  EXPECT_TRUE(a->isEqual(b.get()));
  EXPECT_EQ(a->hash(), b->hash());
  EXPECT_EQ(a->hash(), 17u);
  EXPECT_FALSE(a->isEqual(c.get()));
  ORVMapCountry country;
  // Another kind of record and a null pointer both compare as unequal and do not fail.
  EXPECT_FALSE(a->isEqual(&country));
  EXPECT_FALSE(a->isEqual(nullptr));

  // The set compares the records and not the pointers, so a and b, both with id 17, take one place
  // and the size is 2. Looking up b succeeds whichever of the two was stored.
  ORVMapSet set{a, b, c};
  EXPECT_EQ(set.size(), 2u);
  EXPECT_EQ(set.count(b), 1u);
}

TEST(MapIdentityTest, LogDescriptionAndDefaults) {
  ORVMap map;
  EXPECT_EQ(map.addressPosition(), -1);
  EXPECT_EQ(map.orvaneStylesheet(), "original");
  EXPECT_EQ(map.orvaneStylesheetDirectory(), "original_0");
  // The pattern is name, id, dash, country. Absent texts are written as "(null)", and the id
  // starts at 0.
  EXPECT_EQ(map.logDescription(), "(null) 0 - (null)");
  map.setName(std::string("Vienna"));
  map.setMapId(1);
  map.setCountry(std::string("AT"));
  EXPECT_EQ(map.logDescription(), "Vienna 1 - AT");
}

TEST(MapIdentityTest, InstalledNameOfADownloadArchive) {
  struct Case {
    const char* given;
    const char* installed;
  } cases[] = {{"paris.orvdb", "paris.orvdb"},
               {"paris.v44.zip", "paris.orvdb"},
               {"vienna.v42.zip", "vienna.orvdb"},
               {"rome.zip", "rome.orvdb"},
               {"vienna.old.gz", "vienna.old.gz"}};
  for (const auto& c : cases) {
    ORVMap map;
    map.setFileName(std::string(c.given));
    map.changeDownloadFileNameToLocalDB();
    EXPECT_EQ(map.fileName(), std::optional<std::string>(c.installed)) << c.given;
  }
}

TEST(MapIdentityTest, FileAndStyleNamesThatCouldLeaveTheMapsDirectoryAreRefused) {
  struct Case {
    const char* name;
    bool accepted;
  } cases[] = {
      {"vienna.orvdb", true},     {"vienna.v42.zip", true}, {"res_vienna/map/map.orvdb", true},
      {"Lumivo_2-b", true},       {"../hub.sqlite", false}, {"/etc/passwd", false},
      {"maps/../x.orvdb", false}, {".hidden.orvdb", false}, {"vienna..orvdb", false},
      {"vienna.orvdb/", false},   {"a b.orvdb", false},     {"", false},
      {"vienna.orv db", false}};
  for (const auto& c : cases) {
    EXPECT_EQ(ORVMapFiles::isAcceptableFileName(c.name), c.accepted) << c.name;
  }

  ORVMap map;
  // A valid name is set first to show that a refused one clears it and does not leave the old file
  // in place. Without a name there is no path and no connection.
  map.setFileName(std::string("vienna.orvdb"));
  const auto errors = capturedErrors([&] { map.setFileName(std::string("../hub.sqlite")); });
  EXPECT_EQ(errors.size(), 1u);
  EXPECT_EQ(map.fileName(), std::nullopt);
  EXPECT_EQ(map.getFullDBPath(), std::nullopt);
  EXPECT_EQ(map.mapDB(), nullptr);

  // A refused name and an absent one both read as "original", so the code that builds style sheet
  // paths has a plain name to work with.
  EXPECT_EQ(capturedErrors([&] { map.setOrvaneStylesheet(std::string("../../x")); }).size(), 1u);
  EXPECT_EQ(map.orvaneStylesheet(), "original");
  map.setOrvaneStylesheet(std::nullopt);
  EXPECT_EQ(map.orvaneStylesheet(), "original");
  map.setOrvaneStylesheet(std::string("winter-2"));
  EXPECT_EQ(map.orvaneStylesheet(), "winter-2");
  EXPECT_EQ(map.orvaneStyleSheetFileNameWithExtension(), "winter-2.rsdb");
}

// --- Paths ----------------------------------------------------------------------------

class MapPathsTest : public CatalogueTest {};

TEST_F(MapPathsTest, FilesOfOneMapShareItsBaseName) {
  ORVMap map;
  map.setMapId(7);
  EXPECT_EQ(map.getFullDBPath(), std::nullopt);
  map.setFileName(std::string("paris.orvdb"));
  const std::string dir = storageDirectory() + "/Documents";
  EXPECT_EQ(ORVMap::mapsDirectoryPath(), dir);
  EXPECT_EQ(ORVMap::wikiDirectoryPath(), dir);
  EXPECT_EQ(map.getFullDBPath(), dir + "/paris.orvdb");
  // The index files swap the extension of the map file, while the add-on file below lengthens it
  // to ".orvdbAddon".
  EXPECT_EQ(map.getQuarrixMapDBPath(), dir + "/paris.idx");
  EXPECT_EQ(map.getQuarrixBoundaryDBPath(), dir + "/paris.bidx");
  EXPECT_EQ(map.addonDBPath(), dir + "/paris.orvdbAddon");
  EXPECT_EQ(map.getWikipediaDirectory(), "wikipedia_7_en");

  // The directory name joins the map id and the language. The same record answers "de" after the
  // switch, so the name is built on each call and not kept.
  configureShell(kMultiCityBundleId, "de");
  EXPECT_EQ(map.getWikipediaDirectory(), "wikipedia_7_de");
}

TEST_F(MapPathsTest, AGuideEditionKeepsItsMapInTheApplicationPackage) {
  configureShell(kGuideBundleId);
  ORVMap map;
  map.setFileName(std::string("res_viennamap/map/map.orvdb"));
  // Only the map files move into the package; the wiki directory stays in the storage directory.
  EXPECT_EQ(ORVMap::mapsDirectoryPath(), resourcesDirectory());
  EXPECT_EQ(ORVMap::wikiDirectoryPath(), storageDirectory() + "/Documents");
  EXPECT_EQ(map.getFullDBPath(), resourcesDirectory() + "/res_viennamap/map/map.orvdb");
  EXPECT_EQ(map.getQuarrixMapDBPath(), resourcesDirectory() + "/res_viennamap/map/map.idx");
  // No version was set on this record, so the edition alone decides here and the version limit
  // does not apply.
  EXPECT_TRUE(map.supportsQuarrix()) << "every map of a guide edition has an index";
}

// --- MAP_CONFIG ---------------------------------------------------------------------------

class MapConfigTest : public CatalogueTest {};

TEST_F(MapConfigTest, ReadsCentreStyleSheetAndBoundsOnce) {
  auto map = writeMap("vienna", viennaConfig());
  // Asking for the centre is what triggers the read. The same pass fills the style sheet and the
  // bounds, so the checks below need no explicit call.
  EXPECT_EQ(map->center(), (device::Coordinate{48.2085, 16.3731}));
  EXPECT_TRUE(map->didReadAdditionalPropertiesFromMapDB());
  EXPECT_EQ(map->orvaneStylesheet(), "orvane");
  // A stored time stamp of 0 is replaced for the name "orvane" only. The directory name then joins
  // name and time stamp with an underscore.
  EXPECT_EQ(map->orvaneStylesheetTimeStamp(), 1373637631) << "orvane with time stamp 0";
  EXPECT_EQ(map->orvaneStylesheetDirectory(), "orvane_1373637631");
  EXPECT_TRUE(map->didReadCoordinatesFromDB());
  EXPECT_EQ(map->mercatorRect().size.width, 44487);
  EXPECT_EQ(map->centerLocation().coordinate, map->center());

  // Read once: a changed row is not seen by the same record.
  execute("vienna.orvdb", "UPDATE MAP_CONFIG SET CENTER_LATITUDE = 1");
  // The row now says 1, but the record goes on answering with the value it read first.
  EXPECT_EQ(map->center().latitude, 48.2085);
}

TEST_F(MapConfigTest, StyleSheetVariantsOfOlderAndNewerMaps) {
  struct Case {
    const char* what;
    bool styleColumns;
    std::optional<std::string> name;
    std::optional<std::int64_t> createdAt;
    const char* expectedName;
    std::int64_t expectedTimeStamp;
  } cases[] = {
      {"older map without style columns", false, std::nullopt, std::nullopt, "original", 0},
      {"empty name", true, std::string(""), std::int64_t{5}, "original", 5},
      {"NULL columns", true, std::nullopt, std::nullopt, "original", 0},
      {"named style", true, std::string("winter"), std::int64_t{1400000000}, "winter", 1400000000},
      {"orvane with a time stamp", true, std::string("orvane"), std::int64_t{42}, "orvane", 42},
  };
  int n = 0;
  for (const auto& c : cases) {
    citygen::MapConfig config = viennaConfig();
    config.styleColumns = c.styleColumns;
    config.stylesheetName = c.name;
    config.stylesheetCreatedAt = c.createdAt;
    // The counter gives each case a database file of its own, so no case sees the table of the one
    // before.
    auto map = writeMap("variant" + std::to_string(n++), config);
    map->readAdditionalPropertiesFromMapDB();
    EXPECT_EQ(map->orvaneStylesheet(), c.expectedName) << c.what;
    EXPECT_EQ(map->orvaneStylesheetTimeStamp(), c.expectedTimeStamp) << c.what;
  }
}

TEST_F(MapConfigTest, AnEmptyTableIsAskedAgainOnEveryUse) {
  auto map = writeMap("empty", std::nullopt);
  // Without a row the defaults are returned and the read flags stay false. That is what makes the
  // next use query again.
  EXPECT_EQ(map->center(), (device::Coordinate{0, 0}));
  EXPECT_FALSE(map->didReadAdditionalPropertiesFromMapDB());
  EXPECT_EQ(map->orvaneStylesheet(), "original");
  EXPECT_FALSE(map->didReadCoordinatesFromDB());

  execute("empty.orvdb",
          "INSERT INTO MAP_CONFIG VALUES (48.2, 16.3, 48.33, 16.18, 48.12, 16.58, 10, 18, "
          "'orvane', 1500000000)");
  // The same record picks up the row added meanwhile; from here on it counts as read. The time
  // stamp is not 0, so it is taken as stored.
  EXPECT_EQ(map->center(), (device::Coordinate{48.2, 16.3}));
  EXPECT_TRUE(map->didReadAdditionalPropertiesFromMapDB());
  EXPECT_EQ(map->orvaneStylesheetTimeStamp(), 1500000000);
}

TEST_F(MapConfigTest, AStyleSheetNameFromTheDatabaseThatIsNoPlainNameIsRefused) {
  auto map = writeMap("evil", std::nullopt);
  execute("evil.orvdb",
          "INSERT INTO MAP_CONFIG VALUES (48.2, 16.3, 48.33, 16.18, 48.12, 16.58, 10, 18, "
          "'../../Lumivo', 7)");
  // The database is checked by the same rule as the setter. The refusal logs one error and leaves
  // the default name, but the 7 from the same row is still used, giving "original_7".
  EXPECT_EQ(capturedErrors([&] { map->readAdditionalPropertiesFromMapDB(); }).size(), 1u);
  EXPECT_EQ(map->orvaneStylesheet(), "original");
  EXPECT_EQ(map->orvaneStylesheetDirectory(), "original_7");
}

TEST_F(MapConfigTest, AMissingDatabaseKeepsEveryDefault) {
  ORVMap map;
  map.setFileName(std::string("nowhere.orvdb"));
  // With no file there is no connection, and each getter below has to cope with that by answering
  // with its default.
  EXPECT_EQ(map.mapDB(), nullptr);
  EXPECT_EQ(map.center(), (device::Coordinate{0, 0}));
  EXPECT_EQ(map.orvaneStylesheetDirectory(), "original_0");
  EXPECT_FALSE(map.hasStation());
  EXPECT_FALSE(map.hasRecommendation());
  EXPECT_FALSE(map.hasAddon());
  // SQLite can create an empty file when it opens a missing one, which would later pass for an
  // installed map.
  EXPECT_FALSE(base::files::exists(*map.getFullDBPath())) << "nothing is created";
}

// --- The map database --------------------------------------------------------------------

class MapDatabaseTest : public CatalogueTest {};

// Lists the databases of a connection, the main one first and the attached ones in the order they
// were attached. It takes the connection's mutex itself and holds it until the last row is read.
std::vector<std::string> schemas(base::Database& db) {
  std::lock_guard lock(db.mutex());
  std::vector<std::string> names;
  auto rows = db.query("PRAGMA database_list");
  while (rows.next()) names.push_back(rows.textValue("name"));
  return names;
}

TEST_F(MapDatabaseTest, OpensReadOnlyWithTheCategoryAndAddOnDatabasesAttached) {
  auto map = writeMap("vienna", viennaConfig());
  // An empty file is enough for the add-on to be attached, but it must exist before mapDB() opens
  // the connection, since the attaching happens then.
  touch(mapsDirectory() + "/vienna.orvdbAddon");
  auto db = map->mapDB();
  ASSERT_TRUE(db);
  EXPECT_EQ(map->mapDB(), db) << "kept";
  EXPECT_TRUE(map->hasAddon());
  EXPECT_EQ(schemas(*db), (std::vector<std::string>{"main", "attachedcategorydb", "addondb"}));

  // The statements below run directly on the connection that the map keeps and hands out, so the
  // test holds its mutex while using it.
  std::lock_guard lock(db->mutex());
  EXPECT_EQ(db->queryInt64("SELECT count(*) FROM attachedcategorydb.orv_obj_type"), 7);
  // The write must fail and log exactly one error. The inner check covers the return value, the
  // outer one the log.
  EXPECT_EQ(capturedErrors([&] { EXPECT_FALSE(db->execute("CREATE TABLE scribble (a)")); }).size(),
            1u)
      << "map databases are only read";
}

TEST_F(MapDatabaseTest, WithoutAddOnFileNoAddOnSchema) {
  auto map = writeMap("vienna", viennaConfig());
  auto db = map->mapDB();
  ASSERT_TRUE(db);
  EXPECT_FALSE(map->hasAddon());
  // The category database is attached either way; only the add-on depends on its file.
  EXPECT_EQ(schemas(*db), (std::vector<std::string>{"main", "attachedcategorydb"}));
}

TEST_F(MapDatabaseTest, ReleasedConnectionIsOpenedAfresh) {
  auto map = writeMap("vienna", viennaConfig());
  auto first = map->mapDB();
  // Releasing makes the record drop the connection it kept, so the next call has to open a new
  // one, which shows as a different pointer.
  map->releaseMapDB();
  auto second = map->mapDB();
  ASSERT_TRUE(second);
  EXPECT_NE(first, second);
}

TEST_F(MapDatabaseTest, TableChecksAreAskedOnceAndKept) {
  auto map = writeMap("vienna", viennaConfig());
  execute("vienna.orvdb", "CREATE TABLE metro_station (id INTEGER)");
  EXPECT_TRUE(map->hasStation());
  EXPECT_FALSE(map->hasRecommendation());
  execute("vienna.orvdb", "CREATE TABLE recommendation (id INTEGER)");
  // The table exists by now, but a negative answer is kept just like a positive one.
  EXPECT_FALSE(map->hasRecommendation()) << "the first answer is kept";

  // The kept answers belong to the record and not to the file: a second record of the same
  // database asks again and finds the new table.
  ORVMap other;
  other.setFileName(std::string("vienna.orvdb"));
  EXPECT_TRUE(other.hasRecommendation());
}

TEST_F(MapDatabaseTest, AGuideEditionAttachesItsStationsToTheHubDatabase) {
  auto hub = std::make_shared<InMemoryHubDatabase>();
  // Set on the class, so the records of both editions below would report to this one hub and its
  // call counter.
  ORVMap::setHubDatabaseAccess(hub);

  auto multiCity = writeMap("vienna", viennaConfig());
  execute("vienna.orvdb", "CREATE TABLE metro_station (id INTEGER)");
  // This map has a station table too, so the count of 0 can only come from the edition.
  ASSERT_TRUE(multiCity->mapDB());
  EXPECT_EQ(hub->calls, 0) << "only guide editions attach";

  configureShell(kGuideBundleId);
  // After the switch the maps directory is the package, so this writes a second "vienna.orvdb"
  // there and leaves the first alone. The attached path below confirms which of the two is used.
  auto guide = writeMap("vienna", viennaConfig());
  execute("vienna.orvdb", "CREATE TABLE metro_station (id INTEGER)");
  ASSERT_TRUE(guide->mapDB());
  EXPECT_EQ(hub->calls, 1);
  const auto attached = hub->attachedDatabases();
  ASSERT_EQ(attached.size(), 2u);
  EXPECT_EQ(attached[1].first, "stationdb");
  EXPECT_EQ(attached[1].second, resourcesDirectory() + "/vienna.orvdb");

  // No metro_station table is created here, so opening the map must leave the count at 1.
  auto withoutStations = writeMap("plain", viennaConfig());
  ASSERT_TRUE(withoutStations->mapDB());
  EXPECT_EQ(hub->calls, 1);
}

// --- Values read on first use ---------------------------------------------------------------

class MapValuesTest : public CatalogueTest {};

TEST_F(MapValuesTest, NonLatinMapsDependOnTheFirstPreferredLanguage) {
  struct Case {
    const char* deviceLanguage;
    std::optional<std::string> mapLanguage;
    // The result is true when the map names a language that differs from the device's. A region
    // counts as a difference, so "ja-JP" does not match a map in "ja"; a map without a language is
    // never flagged.
    bool expected;
  } cases[] = {{"ja", std::string("ja"), false},
               {"en", std::string("ja"), true},
               {"ja-JP", std::string("ja"), true},
               {"en", std::nullopt, false}};
  for (const auto& c : cases) {
    configureShell(kMultiCityBundleId, std::string(c.deviceLanguage));
    // A new record for each case keeps an answer found under one device language from carrying
    // over to the next.
    ORVMap map;
    map.setNonLatinMapLanguage(c.mapLanguage);
    EXPECT_EQ(map.nonLatinMapForCurrentUserLang(), c.expected)
        << c.deviceLanguage << " / " << c.mapLanguage.value_or("none");
  }
}

TEST_F(MapValuesTest, DistanceFromTheCentreNeedsACurrentPosition) {
  auto map = writeMap("vienna", viennaConfig());
  // -1 marks an unknown distance. It is not kept: the same record gives real distances once a
  // position is set.
  EXPECT_EQ(map->distanceFromMapCenter(), -1);

  ORVCLLocation::sharedInstance()->setFixedLocation({48.2085, 16.3731});
  EXPECT_NEAR(map->distanceFromMapCenter(), 0, 1e-6);
  ORVCLLocation::sharedInstance()->setFixedLocation({49.2085, 16.3731});
  // On a sphere with a radius of 6371 km, one degree is 2π × 6371000 / 360, or about 111195
  // metres.
  EXPECT_NEAR(map->distanceFromMapCenter(), 111195, 10) << "one degree of latitude";
}

TEST_F(MapValuesTest, HubSyncDateIsWrittenOnlyWhenItReplacesAnEarlierDate) {
  auto writer = std::make_shared<RecordingMapsListWriter>();
  ORVMap::setMapsListWriter(writer);
  ORVMap map;
  EXPECT_EQ(map.lastHubSyncDate(), std::nullopt);

  // Only replacing a date reaches the writer. 1000 finds no earlier date and is not written, 2000
  // replaces it and is written once, and a repeated 2000 changes nothing.
  map.setLastHubSyncDate(1000.0);
  EXPECT_TRUE(writer->syncDateWrites.empty()) << "the first date stays in memory";
  map.setLastHubSyncDate(2000.0);
  ASSERT_EQ(writer->syncDateWrites.size(), 1u);
  EXPECT_EQ(writer->syncDateWrites[0], 2000.0);
  map.setLastHubSyncDate(2000.0);
  EXPECT_EQ(writer->syncDateWrites.size(), 1u) << "the same date again writes nothing";

  // A creation date later than the sync date pulls the sync date up, here from 2000 to 5000, and
  // this counts as a replacement that is written. The earlier 4000 below leaves it alone.
  map.setCreationDate(5000.0);
  EXPECT_EQ(map.lastHubSyncDate(), 5000.0) << "raised to the map data date";
  ASSERT_EQ(writer->syncDateWrites.size(), 2u);
  EXPECT_EQ(writer->syncDateWrites[1], 5000.0);
  map.setCreationDate(4000.0);
  EXPECT_EQ(map.lastHubSyncDate(), 5000.0) << "a later date is not lowered";

  ORVMap fresh;
  // Raising needs a date to raise, so a creation date alone does not invent a sync date.
  fresh.setCreationDate(5000.0);
  EXPECT_EQ(fresh.lastHubSyncDate(), std::nullopt) << "an absent date stays absent";
}

// --- Style sheet ---------------------------------------------------------------------------------

class MapStyleSheetTest : public CatalogueTest {};

TEST_F(MapStyleSheetTest, FoundInThePackageOrInTheMapsDirectory) {
  auto map = writeMap("vienna", viennaConfig());
  map->readAdditionalPropertiesFromMapDB();
  // The name and time stamp are known, but neither place has the directory yet, so both paths are
  // absent.
  EXPECT_EQ(map->getOrvaneStyleSheetDirectoryPath(), std::nullopt);
  EXPECT_EQ(map->getOrvaneStyleSheetPath(), std::nullopt);

  // In the maps directory the directory counts only with an "orvane.rsdb".
  base::files::createDirectories(mapsDirectory() + "/orvane_1373637631/icons/1x");
  EXPECT_EQ(map->getOrvaneStyleSheetDirectoryPath(), std::nullopt);
  touch(mapsDirectory() + "/orvane_1373637631/orvane.rsdb");
  EXPECT_EQ(map->getOrvaneStyleSheetDirectoryPath(), mapsDirectory() + "/orvane_1373637631");
  EXPECT_EQ(map->getOrvaneStyleSheetPath(), mapsDirectory() + "/orvane_1373637631/orvane.rsdb");

  // An item of that name in the package wins.
  base::files::createDirectories(resourcesDirectory() + "/orvane_1373637631");
  // The directory in the package is empty and still wins: there the name alone is enough, without
  // the check for "orvane.rsdb".
  EXPECT_EQ(map->getOrvaneStyleSheetDirectoryPath(), resourcesDirectory() + "/orvane_1373637631");
}

TEST_F(MapStyleSheetTest, TheMapsDirectoryCheckLooksForOrvaneRsdbWhateverTheName) {
  ORVMap map;
  map.setOrvaneStylesheet(std::string("winter"));
  map.setOrvaneStylesheetTimeStamp(5);
  // The style sheet's own database is not enough, because the check for the maps directory looks
  // for "orvane.rsdb" whatever the style is called.
  touch(mapsDirectory() + "/winter_5/winter.rsdb");
  EXPECT_EQ(map.getOrvaneStyleSheetDirectoryPath(), std::nullopt);
  touch(mapsDirectory() + "/winter_5/orvane.rsdb");
  // Once the directory counts, the path is built from the style's own name, so it ends in
  // "winter.rsdb" and not in the file that was checked for.
  EXPECT_EQ(map.getOrvaneStyleSheetPath(), mapsDirectory() + "/winter_5/winter.rsdb");
}

TEST_F(MapStyleSheetTest, TheAnswerIsKeptUntilTheMapIsMarkedOutdated) {
  auto map = writeMap("vienna", viennaConfig());
  map->readAdditionalPropertiesFromMapDB();
  EXPECT_FALSE(map->existStyleSheetLocally());
  touch(mapsDirectory() + "/orvane_1373637631/orvane.rsdb");
  EXPECT_FALSE(map->existStyleSheetLocally()) << "kept";
  // The call drops the kept answer even though it passes false, so the file added above is found
  // at last.
  map->setOutdated(false);
  EXPECT_TRUE(map->existStyleSheetLocally());
  EXPECT_FALSE(map->outdated());
}

TEST_F(MapStyleSheetTest, OneSnapshotNamesOneStyleSheetWhileAnotherThreadSwitchesIt) {
  ORVMap map;
  // Both style sheets exist completely in the package, so a snapshot finds a directory and a
  // database whichever name is current. A mismatch can then only come from mixing the two.
  for (const char* name : {"summer", "winter"}) {
    base::files::createDirectories(resourcesDirectory() + "/" + name + "_5");
    touch(resourcesDirectory() + "/" + name + "_5/" + name + ".rsdb");
  }
  map.setOrvaneStylesheetTimeStamp(5);
  map.setOrvaneStylesheet(std::string("summer"));
  const ORVMap::StyleSheet first = map.styleSheet();
  EXPECT_EQ(first.directoryPath, resourcesDirectory() + "/summer_5");
  EXPECT_EQ(first.path, resourcesDirectory() + "/summer_5/summer.rsdb");
  EXPECT_TRUE(first.existsLocally);

  // One thread sets this while the other polls it, so it has to be atomic.
  std::atomic<bool> done{false};
  std::thread switcher([&] {
    for (int i = 0; i < 2000; ++i) {
      // Even rounds select "winter" and odd ones "summer", so the name changes on every round.
      map.setOrvaneStylesheet(std::string(i % 2 ? "summer" : "winter"));
    }
    done = true;
  });
  int mixed = 0;
  while (!done) {
    const ORVMap::StyleSheet style = map.styleSheet();
    ASSERT_TRUE(style.directoryPath && style.path);
    // rfind starting at position 0 can match only there, which makes this a test for a prefix: the
    // database must lie in the directory of the same snapshot.
    if (style.path->rfind(*style.directoryPath + "/", 0) != 0) ++mixed;
    // The prefix test would accept "summer_5/winter.rsdb", so directory and file name are checked
    // together as well.
    const bool summer = style.path->find("/summer_5/summer.rsdb") != std::string::npos;
    const bool winter = style.path->find("/winter_5/winter.rsdb") != std::string::npos;
    if (!summer && !winter) ++mixed;
  }
  // The thread refers to the map and the flag by reference, so it must end before they go out of
  // scope.
  switcher.join();
  EXPECT_EQ(mixed, 0) << "a directory of one style sheet with the database of the other";
}

TEST_F(MapStyleSheetTest, BoundsAndFilesAgreeWithTheirSingleValues) {
  auto map = writeMap("vienna", viennaConfig());
  map->readAdditionalPropertiesFromMapDB();
  // The snapshot gathers the values that the single getters also return, so the two must agree
  // while the record does not change.
  const ORVMap::Bounds bounds = map->bounds();
  EXPECT_EQ(bounds.mercatorRect.origin.easting, map->mercatorRect().origin.easting);
  EXPECT_EQ(bounds.mercatorRect.size.height, map->mercatorRect().size.height);
  EXPECT_EQ(bounds.topLeftBaseTile.x, map->TLCoordAtBinaryBaseLevel().x);
  EXPECT_EQ(bounds.topLeftBaseTile.y, map->TLCoordAtBinaryBaseLevel().y);
  EXPECT_EQ(bounds.tilesPerRow, map->maxTilesperRowOnBinaryBaseLevel());
  // Two unread records would also agree, with zeros; a positive count shows that real bounds were
  // compared.
  EXPECT_GT(bounds.tilesPerRow, 0);
  const ORVMap::Files files = map->files();
  EXPECT_EQ(files.mapId, map->mapId());
  EXPECT_EQ(files.fileName, map->fileName());
}

// --- Search indexes
// ----------------------------------------------------------------------------------

class MapIndexTest : public CatalogueTest {};

TEST_F(MapIndexTest, IndexesAreOpenedOnceThroughTheSearchEngine) {
  auto map = writeMap("vienna", viennaConfig());
  // The missing index is not remembered, so the same record can open one as soon as a factory is
  // installed.
  EXPECT_EQ(map->indexMap(), nullptr) << "no search engine installed";

  auto factory = std::make_shared<RecordingIndexFactory>();
  ORVMap::setSearchIndexFactory(factory);
  const auto index = map->indexMap();
  ASSERT_TRUE(index);
  EXPECT_EQ(map->indexMap(), index);
  const auto boundaries = map->boundaryIndex();
  ASSERT_TRUE(boundaries);
  EXPECT_EQ(map->boundaryIndex(), boundaries);

  // Each index was asked for twice but made once. They are recorded in the order of the first
  // requests, places before boundaries.
  ASSERT_EQ(factory->made.size(), 2u);
  const auto& places = *factory->made[0];
  EXPECT_EQ(places.path, mapsDirectory() + "/vienna.idx");
  EXPECT_EQ(places.recordClass, ORVMapSearchIndexFactory::RecordClass::MapObject);
  // The recorded index refers to its map weakly, so it has to be locked to be compared.
  EXPECT_EQ(places.map.lock(), map) << "the map is the index's delegate";
  EXPECT_EQ(places.approx, (std::make_pair(3u, 8u)));
  const auto& bounds = *factory->made[1];
  EXPECT_EQ(bounds.path, mapsDirectory() + "/vienna.bidx");
  EXPECT_EQ(bounds.recordClass, ORVMapSearchIndexFactory::RecordClass::Boundary);
  // Only the places index is given approximate-search values; the boundary index is opened without
  // them.
  EXPECT_EQ(bounds.approx, std::nullopt);
}

TEST_F(MapIndexTest, MapsFromVersionFortyAreSearchedThroughTheirIndex) {
  ORVMap map;
  // The limit is inclusive: 39 is still refused and 40 is accepted. It applies in this edition,
  // while a guide edition answers true without a version.
  map.setVersion(39);
  EXPECT_FALSE(map.supportsQuarrix());
  map.setVersion(40);
  EXPECT_TRUE(map.supportsQuarrix());
}

}  // namespace
}  // namespace cataloguetest
