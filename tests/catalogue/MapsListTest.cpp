/*
 * Tests the list of installed maps, a SQLite file with one table, through the static functions of
 * `ORVMapsList`. Tests of one kind hand the opening code a prepared file and check which columns,
 * rows and repairs come out. Those of the other kind install maps, call a list function and then
 * read the table with separate SQL, so that a value held only in memory cannot pass for a stored
 * one. Triggers, locks and held queues bring about the failures and delays that a normal run would
 * not show. User defaults remember the one-time corner repair and the last refreshed language, so
 * several tests open the list or refresh it repeatedly to see what happens only once.
 */
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/xattr.h>

#include "catalogue/ListsTestSupport.h"
#include "catalogue/lists/ORVMapCatalogue.h"
#include "catalogue/lists/ORVMapDatabasePool.h"
#include "catalogue/lists/ORVMapsList.h"
#include "catalogue/model/ORVMap.h"
#include "platform/base/Database.h"
#include "platform/base/Files.h"
#include "platform/base/Log.h"
#include "platform/base/SerialQueue.h"
#include "platform/base/UserDefaults.h"
#include "support/GlobalQueueHold.h"

namespace cataloguetest {
namespace {

// The 25 columns of MAPS, in the order a new file has them.
const std::vector<std::string> kAllColumns = {"MAP_ID",
                                              "MAP_NAME",
                                              "FILE_NAME",
                                              "DOWNLOAD_DATE",
                                              "VERSION",
                                              "ACTIVE",
                                              "LAST_LATITUDE",
                                              "LAST_LONGITUDE",
                                              "LAST_ZOOM",
                                              "COUNTRY",
                                              "STATE",
                                              "COUNTRY_NAME_LOCALIZED",
                                              "STATE_NAME_LOCALIZED",
                                              "MAP_NAME_LOCALIZED",
                                              "COORD1_LATITUDE",
                                              "COORD1_LONGITUDE",
                                              "COORD2_LATITUDE",
                                              "COORD2_LONGITUDE",
                                              "MIN_ZOOM",
                                              "MAX_ZOOM",
                                              "IS_WIKIPEDIA_DOWNLOADED",
                                              "MAP_DATA_DATE",
                                              "LAST_SYNC_DATE",
                                              "STYLESHEET_NAME",
                                              "STYLESHEET_CREATED_AT"};

std::vector<std::string> columnsOf(base::Database& db) {
  std::vector<std::string> columns;
  auto rows = db.query("PRAGMA table_info(MAPS)");
  while (rows.next()) columns.push_back(rows.textValue("name"));
  return columns;
}

// The CREATE TABLE of a list written by an older version: the first `count`
// columns of the current table.
std::string oldSchema(std::size_t count) {
  // Columns not named here become TEXT, which is enough for a migration that looks for missing
  // columns. `count` must not exceed the 25 names, because the loop indexes them unchecked. With
  // 11 the table ends at STATE, with 20 at MAX_ZOOM and with 24 at STYLESHEET_NAME.
  std::map<std::string, std::string> types = {{"MAP_ID", "INTEGER PRIMARY KEY NOT NULL"},
                                              {"MAP_NAME", "VARCHAR NOT NULL"},
                                              {"FILE_NAME", "VARCHAR NOT NULL"},
                                              {"VERSION", "INTEGER NOT NULL"},
                                              {"ACTIVE", "INTEGER NOT NULL DEFAULT 0"}};
  std::string sql = "CREATE TABLE MAPS (";
  for (std::size_t i = 0; i < count; ++i) {
    const auto it = types.find(kAllColumns[i]);
    sql += (i ? ", " : "") + kAllColumns[i] + " " + (it == types.end() ? "TEXT" : it->second);
  }
  return sql + ")";
}

class MapsListTest : public ListsTest {
 protected:
  // Some file systems refuse user attributes. The test that checks the backup mark asks this
  // first, so that it does not fail merely because of where the temporary directory lies.
  bool xattrsWork() {
    const std::string probe = temp_.file("xattr-probe");
    base::files::writeFileAtomically(probe, "x");
    return ::setxattr(probe.c_str(), "user.probe", "1", 1, 0) == 0;
  }
};

// --- Creation and migration -----------------------------------------------------------------

TEST_F(MapsListTest, ANewListHasTheWholeTableIsMarkedAndEmptiesCornersAtTheSecondStart) {
  auto& defaults = base::UserDefaults::standard();
  {
    // The block closes this connection before the list is opened again, so the second call behaves
    // like a new start of the program on an existing file.
    auto db = ORVMapsList::getMapsListLocalDBWithPath(mapsListPath());
    ASSERT_TRUE(db);
    EXPECT_EQ(columnsOf(*db), kAllColumns);
    ASSERT_TRUE(
        db->execute("INSERT INTO MAPS (MAP_ID, MAP_NAME, FILE_NAME, VERSION, COORD1_LATITUDE, "
                    "COORD1_LONGITUDE, COORD2_LATITUDE, COORD2_LONGITUDE, MIN_ZOOM) "
                    "VALUES (1, 'Vienna', 'vienna.orvdb', 44, 48.33, 16.18, 48.12, 16.58, 10)"));
  }
  if (xattrsWork()) {
    EXPECT_TRUE(base::files::isExcludedFromBackup(mapsListPath(), "com.apple.MobileBackup"));
  }
  EXPECT_FALSE(defaults.has(ORVMapsList::kCornersEmptiedKey)) << "a new file is not probed";

  // The file now exists, so this open runs the repair: it sets the four corners to NULL and
  // records that in the defaults. MIN_ZOOM stands for the columns that it must leave alone.
  ASSERT_TRUE(ORVMapsList::getMapsListLocalDBWithPath(mapsListPath()));
  EXPECT_TRUE(defaults.boolForKey(ORVMapsList::kCornersEmptiedKey));
  EXPECT_EQ(integerFromMapsList("SELECT COUNT(*) FROM MAPS WHERE COORD1_LATITUDE IS NULL AND "
                                "COORD1_LONGITUDE IS NULL AND COORD2_LATITUDE IS NULL AND "
                                "COORD2_LONGITUDE IS NULL"),
            1);
  EXPECT_EQ(doubleFromMapsList("SELECT MIN_ZOOM FROM MAPS"), 10) << "only the corners";

  // A corner is put back by hand. If the third open ignored the recorded key, the value would be
  // NULL again instead of 48.33.
  executeOnMapsList("UPDATE MAPS SET COORD1_LATITUDE = 48.33");
  ASSERT_TRUE(ORVMapsList::getMapsListLocalDBWithPath(mapsListPath()));
  EXPECT_EQ(doubleFromMapsList("SELECT COORD1_LATITUDE FROM MAPS"), 48.33) << "emptied once";
}

TEST_F(MapsListTest, ListsOfEveryOlderVersionGainTheMissingColumnsAndKeepTheirRows) {
  // The column count of each older table: before the localised names and
  // bounds, before the article flag, before the sync date, before each style
  // column.
  for (std::size_t count : {11u, 20u, 22u, 23u, 24u}) {
    SCOPED_TRACE(count);
    // Each round starts without a file; otherwise the migrated table of the previous round would
    // still be there and CREATE TABLE would fail.
    base::files::removeAll(mapsListPath());
    {
      base::Database old;
      ASSERT_TRUE(old.open(mapsListPath()));
      ASSERT_TRUE(old.execute(oldSchema(count)));
      // COUNTRY is the tenth column, so even the smallest table, with 11 columns, can take this
      // row.
      ASSERT_TRUE(
          old.execute("INSERT INTO MAPS (MAP_ID, MAP_NAME, FILE_NAME, VERSION, COUNTRY) "
                      "VALUES (7, 'Vienna', 'vienna.orvdb', 44, 'AT')"));
    }
    auto db = ORVMapsList::getMapsListLocalDBWithPath(mapsListPath());
    ASSERT_TRUE(db);
    EXPECT_EQ(columnsOf(*db), kAllColumns);
    // In SQL, joining anything with NULL gives NULL, so this one text also shows that none of the
    // three values was lost.
    EXPECT_EQ(db->queryText("SELECT MAP_NAME || '/' || COUNTRY || '/' || VERSION FROM MAPS"),
              "Vienna/AT/44");
    // Releases the first connection, so that the next open reads the schema from the file as a new
    // start would.
    db.reset();
    // A second open finds nothing to add.
    db = ORVMapsList::getMapsListLocalDBWithPath(mapsListPath());
    ASSERT_TRUE(db);
    EXPECT_EQ(columnsOf(*db), kAllColumns);
  }
}

TEST_F(MapsListTest, TheCornerRepairIsOnlyMarkedDoneWhenItsUpdateWorked) {
  {
    base::Database old;
    ASSERT_TRUE(old.open(mapsListPath()));
    // The table already has all 25 columns, so there is none to add and the corner repair is what
    // this open is left with.
    ASSERT_TRUE(old.execute(oldSchema(kAllColumns.size())));
    ASSERT_TRUE(
        old.execute("INSERT INTO MAPS (MAP_ID, MAP_NAME, FILE_NAME, VERSION, "
                    "COORD1_LATITUDE) VALUES (1, 'Vienna', 'vienna.orvdb', 44, 48.33)"));
    // The trigger aborts every row update, so the repair's statement fails and SQLite takes back
    // whatever it had changed.
    ASSERT_TRUE(
        old.execute("CREATE TRIGGER refuse BEFORE UPDATE ON MAPS BEGIN "
                    "SELECT RAISE(ABORT, 'refused'); END"));
  }
  std::vector<std::string> errors;
  {
    base::LogCapture capture(
        [&](base::LogLevel level, const std::string&, const std::string& line) {
          if (level == base::LogLevel::Error) errors.push_back(line);
        });
    // The open still succeeds: a failed repair costs neither the list nor its rows. It shows in
    // the error log, and the key stays unset.
    ASSERT_TRUE(ORVMapsList::getMapsListLocalDBWithPath(mapsListPath()));
  }
  EXPECT_FALSE(base::UserDefaults::standard().boolForKey(ORVMapsList::kCornersEmptiedKey));
  EXPECT_FALSE(errors.empty());
  EXPECT_EQ(doubleFromMapsList("SELECT COORD1_LATITUDE FROM MAPS"), 48.33);

  // With the trigger gone the next open tries the repair again, now empties the corner and marks
  // it done. Had the key been set after the failure, 48.33 would stay in the table for good.
  executeOnMapsList("DROP TRIGGER refuse");
  ASSERT_TRUE(ORVMapsList::getMapsListLocalDBWithPath(mapsListPath()));
  EXPECT_TRUE(base::UserDefaults::standard().boolForKey(ORVMapsList::kCornersEmptiedKey));
  EXPECT_EQ(doubleFromMapsList("SELECT COORD1_LATITUDE FROM MAPS"), std::nullopt);
}

TEST_F(MapsListTest, AFileThatIsNoDatabaseOpensNothingAndIsLeftAsItWas) {
  // A SQLite file begins with a fixed header text, which 4096 times 'x' does not have, so the file
  // is refused when its content is read.
  const std::string garbage(4096, 'x');
  ASSERT_TRUE(base::files::writeFileAtomically(mapsListPath(), garbage));
  base::LogCapture quiet([](base::LogLevel, const std::string&, const std::string&) {});
  // Each function reports the failure in its own form: no connection, false or an empty
  // dictionary. The final comparison makes sure that none of them replaced the file with a new
  // list.
  EXPECT_FALSE(ORVMapsList::getMapsListLocalDBWithPath(mapsListPath()));
  EXPECT_FALSE(ORVMapsList::initDB(mapsListPath()));
  EXPECT_TRUE(ORVMapsList::getLocalMapsDictionary().empty());
  EXPECT_FALSE(ORVMapsList::resetActive());
  EXPECT_EQ(base::files::readFile(mapsListPath()), garbage);
}

// --- Registration and the active flag ----------------------------------------------------------

TEST_F(MapsListTest, RegistrationWritesTheRowAndReplacingItKeepsActiveAndResetsTheSyncDate) {
  openMapsList();
  auto vienna = mapFiles("vienna", 1, 44, "Vienna");
  vienna->setCountry(std::string("AT"));
  vienna->setName_localized(std::string("Wien"));
  // The half second shows that the date is stored as a floating-point number and not cut to whole
  // seconds.
  vienna->setDownloadDate(1400000000.5);
  vienna->setLastZoom(14.3f);
  vienna->setIsWikipediaDownloaded(true);
  ASSERT_TRUE(ORVMapsList::saveToLocaleMaps(*vienna));

  // One NULL among these columns would turn the whole text into NULL, so the comparison also
  // proves that every one of them was written.
  EXPECT_EQ(
      textFromMapsList("SELECT MAP_NAME || '|' || MAP_NAME_LOCALIZED || '|' || COUNTRY || "
                       "'|' || FILE_NAME || '|' || VERSION || '|' || STYLESHEET_NAME || '|' "
                       "|| STYLESHEET_CREATED_AT || '|' || IS_WIKIPEDIA_DOWNLOADED FROM MAPS"),
      "Vienna|Wien|AT|vienna.orvdb|44|orvane|1373637631|1");
  EXPECT_EQ(doubleFromMapsList("SELECT DOWNLOAD_DATE FROM MAPS"), 1400000000.5);
  // 14.3 has no exact binary form, and the float differs from the double. The expected value goes
  // through the same float, since a plain 14.3 would not be equal.
  EXPECT_EQ(doubleFromMapsList("SELECT LAST_ZOOM FROM MAPS"), static_cast<double>(14.3f));
  // The corners come from the map database, as the registration read it afresh.
  EXPECT_EQ(doubleFromMapsList("SELECT COORD1_LATITUDE FROM MAPS"), 48.33);
  EXPECT_EQ(doubleFromMapsList("SELECT COORD2_LONGITUDE FROM MAPS"), 16.58);
  EXPECT_EQ(doubleFromMapsList("SELECT MAX_ZOOM FROM MAPS"), 18);

  ASSERT_TRUE(ORVMapsList::setActive(*vienna));
  // Both dates are filled in by hand, because a fresh row has nothing that the second registration
  // could visibly reset.
  executeOnMapsList("UPDATE MAPS SET LAST_SYNC_DATE = 1500000000, MAP_DATA_DATE = 1300000000");
  vienna->setVersion(45);
  // Saving the same id again must replace the row, not add one. ACTIVE survives, the two dates
  // become NULL, and the version and the bounds are written anew.
  ASSERT_TRUE(ORVMapsList::saveToLocaleMaps(*vienna));
  EXPECT_EQ(integerFromMapsList("SELECT COUNT(*) FROM MAPS"), 1);
  EXPECT_EQ(integerFromMapsList("SELECT ACTIVE FROM MAPS"), 1) << "an update keeps it active";
  EXPECT_EQ(
      integerFromMapsList("SELECT LAST_SYNC_DATE IS NULL AND MAP_DATA_DATE IS NULL FROM MAPS"), 1);
  EXPECT_EQ(integerFromMapsList("SELECT VERSION FROM MAPS"), 45);
  EXPECT_EQ(doubleFromMapsList("SELECT COORD1_LATITUDE FROM MAPS"), 48.33) << "written again";
}

TEST_F(MapsListTest, RegistrationTakesTheBoundsOfTheMapDatabaseNowInstalled) {
  openMapsList();
  auto map = installMap("vienna", 1, 44, "Vienna");
  map->releaseMapDB();  // as the download engine does before it replaces the files
  // The new bounds lie far from the Vienna ones, so a value left over from the first database
  // cannot be mistaken for the new one.
  citygen::MapConfig moved = viennaConfig();
  moved.northWest = {47.1, 15.4};
  moved.southEast = {47.0, 15.5};
  mapFiles("vienna", 1, 45, "Vienna", true, moved);  // the update's map database
  ASSERT_TRUE(ORVMapsList::saveToLocaleMaps(*map));
  // The record in memory takes the new bounds too, not just the row. `map` still held those of the
  // first installation when it was saved.
  EXPECT_EQ(map->coordinateTL().latitude, 47.1);
  EXPECT_EQ(doubleFromMapsList("SELECT COORD2_LONGITUDE FROM MAPS"), 15.5);
}

TEST_F(MapsListTest, OneRowIsActiveAtATime) {
  openMapsList();
  auto vienna = installMap("vienna", 1, 44, "Vienna");
  auto graz = installMap("graz", 3, 44, "Graz");
  ASSERT_TRUE(ORVMapsList::setActive(*vienna));
  ASSERT_TRUE(ORVMapsList::setActive(*graz));
  // `group_concat` puts the ids of the active rows into one value: 3 when Graz alone is active,
  // and NULL when no row is.
  EXPECT_EQ(integerFromMapsList("SELECT group_concat(MAP_ID) FROM MAPS WHERE ACTIVE = 1"), 3);
  ASSERT_TRUE(ORVMapsList::resetActive());
  EXPECT_EQ(integerFromMapsList("SELECT COUNT(*) FROM MAPS WHERE ACTIVE = 1"), 0);
}

TEST_F(MapsListTest, TheActiveMapChangesInOneStepOrNotAtAll) {
  openMapsList();
  auto vienna = installMap("vienna", 1, 44, "Vienna");
  auto graz = installMap("graz", 3, 44, "Graz");
  ASSERT_TRUE(ORVMapsList::setActive(*vienna));
  base::LogCapture quiet([](base::LogLevel, const std::string&, const std::string&) {});
  // A write that fails between clearing the flag and setting it (as a full
  // disk would), and a map without a row.
  executeOnMapsList(
      "CREATE TRIGGER refuse BEFORE UPDATE OF ACTIVE ON MAPS WHEN NEW.ACTIVE = 1 "
      "BEGIN SELECT RAISE(ABORT, 'disk full'); END");
  EXPECT_FALSE(ORVMapsList::setActive(*graz));
  EXPECT_EQ(integerFromMapsList("SELECT group_concat(MAP_ID) FROM MAPS WHERE ACTIVE = 1"), 1);
  executeOnMapsList("DROP TRIGGER refuse");
  // `mapFiles` creates the files without registering the map. Setting the flag then raises no SQL
  // error but matches no row, and this must count as a failure as well, or no map at all would be
  // active.
  auto unregistered = mapFiles("linz", 5, 44, "Linz");
  EXPECT_FALSE(ORVMapsList::setActive(*unregistered));
  EXPECT_EQ(integerFromMapsList("SELECT group_concat(MAP_ID) FROM MAPS WHERE ACTIVE = 1"), 1);
  // A step that includes the activation is undone with it.
  EXPECT_FALSE(ORVMapsList::inTransaction([&] {
    return ORVMapsList::setActive(*graz) && ORVMapsList::saveWikipediaToLocaleMaps(*graz) && false;
  }));
  EXPECT_EQ(integerFromMapsList("SELECT group_concat(MAP_ID) FROM MAPS WHERE ACTIVE = 1"), 1);
  EXPECT_TRUE(ORVMapsList::setActive(*graz));
  EXPECT_EQ(integerFromMapsList("SELECT group_concat(MAP_ID) FROM MAPS WHERE ACTIVE = 1"), 3);
}

TEST_F(MapsListTest, TheActiveMapIsRestoredOnlyWithItsStyleSheetAndAnIndex) {
  // Without the key set, a later open could empty the corners that registration has just stored,
  // and the check of the bounds below would fail for another reason than the one tested.
  openMapsList();
  // A later start: the one-time emptying of the corners has run.
  base::UserDefaults::standard().setBool(ORVMapsList::kCornersEmptiedKey, true);
  useCatalogue(sampleCatalogue());
  struct Case {
    const char* label;
    std::int64_t version;
    bool styleSheet;
    bool restored;
  } cases[] = {{"current map", 44, true, true},
               {"searched by SQL", 39, true, false},
               {"style sheet missing", 44, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // The maps directory is shared by the cases. A style sheet left from an earlier round would
    // make the case without one pass as if it had it.
    base::files::removeAll(base::files::join(mapsDirectory(), "orvane_1373637631"));
    executeOnMapsList("DELETE FROM MAPS");
    auto map = installMap("vienna", 1, c.version, "Vienna", c.styleSheet);
    map->setLastLatitude(48.2);
    map->setLastZoom(15.5f);
    // `installMap` has already registered the map, but before the position was set. Saving once
    // more brings latitude and zoom into the row from which `getActiveMap` builds its record.
    ASSERT_TRUE(ORVMapsList::saveToLocaleMaps(*map));
    ASSERT_TRUE(ORVMapsList::setActive(*map));
    const auto active = ORVMapsList::getActiveMap();
    // A null result is the expected answer for version 39 and for the missing style sheet, so
    // these rounds end here without a record to examine.
    ASSERT_EQ(active != nullptr, c.restored);
    if (!active) continue;
    EXPECT_EQ(active->mapId(), 1);
    EXPECT_EQ(active->lastLatitude(), 48.2);
    // 15.5 is exact in both float and double, so unlike 14.3 it needs no conversion for the
    // comparison.
    EXPECT_EQ(active->lastZoom(), 15.5f);
    EXPECT_EQ(active->active(), 1);
    EXPECT_TRUE(active->didReadCoordinatesFromDB());
    EXPECT_EQ(active->coordinateBR().longitude, 16.58);
    // The test never sets a country on the map. The value has to come from the catalogue, and the
    // next line checks that it was written back to the row as well.
    EXPECT_EQ(active->country(), "AT") << "repaired from the catalogue";
    EXPECT_EQ(textFromMapsList("SELECT COUNTRY FROM MAPS"), "AT");
  }
}

TEST_F(MapsListTest, WithTwoActiveRowsTheFirstRowIsRestored) {
  openMapsList();
  // Graz is installed first but Vienna is expected, so the order of installation does not decide
  // here: the row with the lower id, 1 before 3, wins.
  installMap("graz", 3, 44, "Graz");
  installMap("vienna", 1, 44, "Vienna");
  executeOnMapsList("UPDATE MAPS SET ACTIVE = 1");
  const auto active = ORVMapsList::getActiveMap();
  ASSERT_TRUE(active);
  EXPECT_EQ(active->mapId(), 1);
}

// --- Reading the list -------------------------------------------------------------------------

TEST_F(MapsListTest, TheGroupedListSortsByKeyThenNameAndFillsEmptyNames) {
  // The normalizer decides the section key. "Ávila" begins with "Á", which becomes "a", so the map
  // joins "Augsburg" under A instead of getting a section of its own.
  ORVGenericMapGroup::setSearchTextNormalizer(
      [](const std::string& c) { return c == "Á" ? std::string("a") : c; });
  openMapsList();
  // Each row covers a case of its own: Bremen has bounds but no state, Berlin has an archive name
  // and the active flag, Avila has an accented localized name, and Augsburg has no localized name
  // at all.
  executeOnMapsList(
      "INSERT INTO MAPS (MAP_ID, MAP_NAME, MAP_NAME_LOCALIZED, FILE_NAME, VERSION, COUNTRY, STATE, "
      "COORD1_LATITUDE, COORD1_LONGITUDE, COORD2_LATITUDE, COORD2_LONGITUDE, MIN_ZOOM, MAX_ZOOM, "
      "ACTIVE, LAST_ZOOM) VALUES "
      "(1, 'Bremen', 'Bremen', 'bremen.orvdb', 44, 'DE', NULL, 53.2, 8.6, 53.0, 8.9, 10, 18, 0, 0),"
      "(2, 'Berlin', 'Berlin', 'berlin.v52.zip', 52, 'DE', 'Berlin', 0, 0, 0, 0, 0, 0, 1, 14.5),"
      "(3, 'Avila', 'Ávila', 'avila.orvdb', 41, 'ES', NULL, 0, 0, 0, 0, 0, 0, 0, 0),"
      "(4, 'Augsburg', NULL, 'augsburg.orvdb', 40, 'DE', 'BY', 0, 0, 0, 0, 0, 0, 0, 0)");
  const auto sections = ORVMapsList::getLocalMapsDictionary();
  std::map<std::string, std::vector<std::int64_t>> ids;
  for (const auto& [key, maps] : sections) {
    for (const auto& map : maps) {
      ids[key].push_back(map->mapId());
      EXPECT_TRUE(map->alreadyDownloaded());
    }
  }
  // The ids follow the names: Augsburg (4) comes before Ávila (3), and Berlin (2) before Bremen
  // (1). Augsburg is in its place although its localized name is NULL, because the plain name
  // fills in.
  EXPECT_EQ(ids, (std::map<std::string, std::vector<std::int64_t>>{{"A", {4, 3}}, {"B", {2, 1}}}));

  const auto augsburg = sections.at("A")[0];
  EXPECT_EQ(augsburg->name_localized(), "Augsburg");
  // No stored country name: the name of its code in the user's language.
  EXPECT_EQ(augsburg->countryNameLocalized(), "Germany");
  EXPECT_EQ(augsburg->stateNameLocalized(), "BY");
  const auto berlin = sections.at("B")[0];
  EXPECT_EQ(berlin->fileName(), "berlin.orvdb") << "the installed name of an archive name";
  EXPECT_EQ(berlin->active(), 1);
  EXPECT_EQ(berlin->lastZoom(), 14.5f);
  EXPECT_FALSE(berlin->didReadCoordinatesFromDB()) << "zero corners are unknown bounds";
  const auto bremen = sections.at("B")[1];
  // The name is absent rather than empty, so code that shows it has to test for a value first.
  EXPECT_EQ(bremen->stateNameLocalized(), std::nullopt) << "no state, no state name";
  EXPECT_TRUE(bremen->didReadCoordinatesFromDB());
  EXPECT_EQ(bremen->coordinateTL().latitude, 53.2);
}

TEST_F(MapsListTest, TheStyleSheetRuleOfTheReaders) {
  openMapsList();
  // The five rows trace the rule. A NULL or empty name becomes "original" and keeps its time
  // stamp, 0 or 5. "orvane" with 0 gets the standard stamp 1373637631, but its own stamp,
  // 1400000000, is kept. Another name with a NULL stamp, "night", gets 0 and not the standard one.
  executeOnMapsList(
      "INSERT INTO MAPS (MAP_ID, MAP_NAME, FILE_NAME, VERSION, STYLESHEET_NAME, "
      "STYLESHEET_CREATED_AT) VALUES (1, 'A', 'a.orvdb', 44, NULL, NULL), "
      "(2, 'B', 'b.orvdb', 44, '', 5), (3, 'C', 'c.orvdb', 44, 'orvane', 0), "
      "(4, 'D', 'd.orvdb', 44, 'orvane', 1400000000), (5, 'E', 'e.orvdb', 44, 'night', NULL)");
  std::map<std::int64_t, std::string> directories;
  for (const auto& map : ORVMapSections::flattened(ORVMapsList::getLocalMapsDictionary())) {
    directories[map->mapId()] = map->orvaneStylesheetDirectory();
  }
  EXPECT_EQ(directories, (std::map<std::int64_t, std::string>{{1, "original_0"},
                                                              {2, "original_5"},
                                                              {3, "orvane_1373637631"},
                                                              {4, "orvane_1400000000"},
                                                              {5, "night_0"}}));
}

// --- Language refresh -------------------------------------------------------------------------

class LanguageRefreshTest : public MapsListTest {
 protected:
  // The catalogue is in place before the list is opened, and the rows are written with plain SQL
  // so that the tests fully control the starting names. No language has been recorded yet, so the
  // first refresh has work to do.
  void SetUp() override {
    MapsListTest::SetUp();
    useCatalogue(sampleCatalogue());
    openMapsList();
    // Registered in English; Munich's state as an id, Berlin's as the English name.
    executeOnMapsList(
        "INSERT INTO MAPS (MAP_ID, MAP_NAME, MAP_NAME_LOCALIZED, FILE_NAME, VERSION, COUNTRY, "
        "STATE, COUNTRY_NAME_LOCALIZED, STATE_NAME_LOCALIZED) VALUES "
        "(1, 'Vienna', 'Vienna', 'vienna.orvdb', 44, 'AT', NULL, 'Austria', NULL), "
        "(3, 'Grossglockner', 'Grossglockner hiking map', 'grossglockner.orvdb', 41, 'AT', NULL, "
        "'Austria', NULL), "
        "(10, 'Munich', 'Munich', 'munich.orvdb', 46, 'DE', 'BY', 'Germany', 'Bavaria'), "
        "(12, 'Berlin', 'Berlin', 'berlin.orvdb', 52, 'DE', 'Berlin', 'Germany', 'Berlin')");
  }

  std::map<std::int64_t, std::string> names() {
    std::map<std::int64_t, std::string> result;
    base::Database db;
    EXPECT_TRUE(db.open(mapsListPath(), base::OpenMode::ReadOnly));
    // Only the state is wrapped in `ifnull`, because maps without a state are normal here and a
    // NULL would wipe out the whole text. The function opens its own read-only connection and
    // therefore sees what was really stored.
    auto rows = db.query(
        "SELECT MAP_ID, MAP_NAME_LOCALIZED || '/' || COUNTRY_NAME_LOCALIZED || '/' || "
        "ifnull(STATE_NAME_LOCALIZED, '-') AS names FROM MAPS");
    while (rows.next()) result[rows.int64Value("MAP_ID")] = rows.textValue("names");
    return result;
  }
};

TEST_F(LanguageRefreshTest, NamesFollowTheContentLanguageOncePerLanguage) {
  // The refresh finds both of the state forms in the rows: the id "BY" becomes "Bayern", and the
  // name "Berlin" is matched as well.
  configureShell(kMultiCityBundleId, std::string("de"));
  ORVMapsList::updateLocalMapsToLanguage();
  EXPECT_EQ(names(),
            (std::map<std::int64_t, std::string>{{1, "Wien/Österreich/-"},
                                                 {3, "Großglockner Wanderkarte/Österreich/-"},
                                                 {10, "München/Deutschland/Bayern"},
                                                 {12, "Berlin/Deutschland/Berlin"}}));
  EXPECT_EQ(base::UserDefaults::standard().stringForKey(ORVMapsList::kLanguageKey), "de");

  // The edit is a marker: a second refresh that did any work would overwrite it with "Wien". It
  // stays because the recorded language is already "de".
  executeOnMapsList("UPDATE MAPS SET MAP_NAME_LOCALIZED = 'edited' WHERE MAP_ID = 1");
  ORVMapsList::updateLocalMapsToLanguage();
  EXPECT_EQ(names().at(1), "edited/Österreich/-") << "the same language refreshes nothing";

  configureShell(kMultiCityBundleId, std::string("it"));
  // The language differs from the recorded "de", so the names are written again and the marker
  // disappears. Map 3 shows that the fallback works per name: its title is in Italian only where
  // the catalogue has one, while its country is looked up separately.
  ORVMapsList::updateLocalMapsToLanguage();
  EXPECT_EQ(names().at(1), "Vienna/Austria/-");
  EXPECT_EQ(names().at(3), "Grossglockner mappa escursionistica/Austria/-")
      << "without an Italian name the English one";
  EXPECT_EQ(names().at(10), "Monaco di Baviera/Germania/Baviera");
  EXPECT_EQ(base::UserDefaults::standard().stringForKey(ORVMapsList::kLanguageKey), "it");
}

TEST_F(LanguageRefreshTest, AFailedRefreshIsTriedAgainAtTheNextStart) {
  configureShell(kMultiCityBundleId, std::string("de"));
  base::LogCapture quiet([](base::LogLevel, const std::string&, const std::string&) {});
  // A catalogue without its categories: the update fails.
  {
    // The block closes the connection before the refresh, which needs the same catalogue file.
    // Renaming the table makes the refresh's SQL fail while the file itself stays a valid
    // database.
    base::Database db;
    ASSERT_TRUE(db.open(cataloguePath(), base::OpenMode::ReadWrite));
    ASSERT_TRUE(db.execute("ALTER TABLE categories RENAME TO kinds"));
  }
  ORVMapsList::updateLocalMapsToLanguage();
  // The key is missing, not merely different, so the next start tries again. The row still has its
  // English names, which shows that a failed refresh leaves no partly translated list.
  EXPECT_FALSE(base::UserDefaults::standard().has(ORVMapsList::kLanguageKey));
  EXPECT_EQ(names().at(1), "Vienna/Austria/-");

  // The catalogue was detached again, so the next refresh can attach it.
  useCatalogue(sampleCatalogue());
  ORVMapsList::updateLocalMapsToLanguage();
  EXPECT_EQ(base::UserDefaults::standard().stringForKey(ORVMapsList::kLanguageKey), "de");
  EXPECT_EQ(names().at(1), "Wien/Österreich/-");
}

TEST_F(LanguageRefreshTest, AMissingCatalogueIsNotCreatedAndNothingIsRecorded) {
  configureShell(kMultiCityBundleId, std::string("de"));
  base::LogCapture quiet([](base::LogLevel, const std::string&, const std::string&) {});
  // The steps depend on each other: the catalogue object is reset, the file is removed, and then
  // the path is set again, so that the refresh knows where the catalogue should be but finds none
  // there.
  ORVMapCatalogue::resetForTesting();
  base::files::removeAll(cataloguePath());
  ORVMapCatalogue::initDBDownload(cataloguePath());
  ORVMapsList::updateLocalMapsToLanguage();
  // SQLite normally creates a database that is missing when it is opened or attached. An empty
  // file left here would look like an installed catalogue to later code.
  EXPECT_FALSE(base::files::exists(cataloguePath()));
  EXPECT_FALSE(base::UserDefaults::standard().has(ORVMapsList::kLanguageKey));
}

// --- Uninstalling
// ---------------------------------------------------------------------------------

TEST_F(MapsListTest, UninstallingDeletesTheMapsFilesRowAndArticles) {
  openMapsList();
  auto vienna = installMap("vienna", 1, 44, "Vienna");
  auto graz = installMap("graz", 3, 44, "Graz");
  const std::string maps = mapsDirectory();
  // The names are chosen to catch a loose match: "wikipedia_1_en" and "wikipedia_1_de" belong to
  // map 1, while "wikipedia_12_en" merely begins with the same digit and must stay. One entry is a
  // file inside a directory, so the removal has to cope with both kinds.
  for (const char* name : {"vienna.orvbin", "vienna.idx", "wikipedia_1_en", "wikipedia_1_de/a.html",
                           "wikipedia_12_en"}) {
    touch(base::files::join(ORVMap::wikiDirectoryPath(), name));
  }
  auto pool = ORVMapDatabasePool::sharedInstance();
  pool->setActiveMap(graz);

  EXPECT_TRUE(ORVMapsList::deleteFromLocalMapsWithMapID(1));
  // Work queued by the uninstall has to finish before the files are checked, or the result would
  // depend on timing.
  base::drainGlobalQueues();
  EXPECT_EQ(pool->activeMap(), graz) << "uninstalling another map keeps the active one";
  EXPECT_EQ(integerFromMapsList("SELECT group_concat(MAP_ID) FROM MAPS"), 3);
  for (const char* gone :
       {"vienna.orvdb", "vienna.orvbin", "vienna.idx", "wikipedia_1_en", "wikipedia_1_de"}) {
    EXPECT_FALSE(base::files::exists(base::files::join(maps, gone))) << gone;
  }
  // The style directory belongs to no single map. Graz still uses it, so removing Vienna must not
  // take it along.
  for (const char* kept : {"graz.orvdb", "wikipedia_12_en", "orvane_1373637631"}) {
    EXPECT_TRUE(base::files::exists(base::files::join(maps, kept))) << kept;
  }

  // An id without a row is no error: the DELETE runs and matches nothing. The checks below make
  // sure that this harmless call touches neither the active map nor another map's files.
  EXPECT_TRUE(ORVMapsList::deleteFromLocalMapsWithMapID(99)) << "the delete itself worked";
  EXPECT_EQ(pool->activeMap(), graz);
  EXPECT_TRUE(base::files::exists(base::files::join(maps, "graz.orvdb")));
  EXPECT_EQ(integerFromMapsList("SELECT COUNT(*) FROM MAPS"), 1);

  EXPECT_TRUE(ORVMapsList::deleteFromLocalMapsWithMapID(3));
  base::drainGlobalQueues();
  EXPECT_EQ(pool->activeMap(), nullptr) << "uninstalling the active map clears it";
  EXPECT_EQ(integerFromMapsList("SELECT COUNT(*) FROM MAPS"), 0);
}

// --- Position, sync date, article flag, bounds ---------------------------------------------------

TEST_F(MapsListTest, ThePositionLastViewedRoundTripsAndALockedListDoesNotWait) {
  openMapsList();
  auto vienna = installMap("vienna", 1, 44, "Vienna");
  vienna->setLastLatitude(48.21);
  vienna->setLastLongitude(16.37);
  vienna->setLastZoom(15.3f);
  ASSERT_TRUE(ORVMapsList::saveCoords(*vienna));

  // A new record that knows only its id is filled from the row, so the values cannot come from the
  // `vienna` object.
  auto read = std::make_shared<ORVMap>();
  read->setMapId(1);
  ORVMapsList::loadCoords(*read);
  EXPECT_EQ(read->lastLatitude(), 48.21);
  EXPECT_EQ(read->lastLongitude(), 16.37);
  EXPECT_EQ(read->lastZoom(), 15.3f);

  auto unknown = std::make_shared<ORVMap>();
  unknown->setMapId(99);
  // The 1 is a marker. If a missing row were read as zeros, the latitude would become 0.
  unknown->setLastLatitude(1);
  ORVMapsList::loadCoords(*unknown);
  EXPECT_EQ(unknown->lastLatitude(), 1) << "no row leaves the fields";

  base::Database holder;
  ASSERT_TRUE(holder.open(mapsListPath()));
  // The exclusive transaction on a second connection locks the file against readers and writers.
  // `saveCoords` has to give up and return false, since waiting for the lock would hang here: the
  // lock is released by this same thread further down.
  ASSERT_TRUE(holder.execute("BEGIN EXCLUSIVE"));
  vienna->setLastLatitude(0.5);
  {
    base::LogCapture quiet([](base::LogLevel, const std::string&, const std::string&) {});
    EXPECT_FALSE(ORVMapsList::saveCoords(*vienna));
  }
  ASSERT_TRUE(holder.execute("COMMIT"));
  // The refused 0.5 was not kept for later: the row still has 48.21. Only the explicit second
  // save, after the lock is gone, stores it.
  EXPECT_EQ(doubleFromMapsList("SELECT LAST_LATITUDE FROM MAPS"), 48.21);
  EXPECT_TRUE(ORVMapsList::saveCoords(*vienna));
  EXPECT_EQ(doubleFromMapsList("SELECT LAST_LATITUDE FROM MAPS"), 0.5);
}

// The map screen's save returns before its write: the readers answer with
// the pending position and active map, the writers of the flag let it run
// first, and the writes land in the order asked.
TEST_F(MapsListTest, APositionSavedInTheBackgroundIsReadAsStoredWhileItsWriteWaits) {
  openMapsList();
  auto vienna = installMap("vienna", 1, 44, "Vienna");
  auto graz = installMap("graz", 3, 44, "Graz");
  ASSERT_TRUE(ORVMapsList::setActive(*graz));
  // Reads the active ids from the table itself, so during a hold it shows the stored state and not
  // the pending one that the list's readers answer with.
  const auto activeRows = [this] {
    return integerFromMapsList("SELECT group_concat(MAP_ID) FROM MAPS WHERE ACTIVE = 1");
  };
  {
    // While the hold lives, queued background work does not run, so the saves below stay pending
    // for the whole block. Its end lets them run, and the checks after the block see the stored
    // result.
    orvtest::GlobalQueueHold hold;
    vienna->setLastLatitude(48.21);
    vienna->setLastLongitude(16.37);
    vienna->setLastZoom(15.5f);
    ORVMapsList::savePositionInBackground(*vienna);
    // Only the latitude changes, from 48.21 to 48.2. The readers must give the newer value
    // together with the longitude and zoom that both saves share.
    vienna->setLastLatitude(48.2);  // saved again: the newer one counts
    ORVMapsList::savePositionInBackground(*vienna);
    // These two checks keep the test honest: they prove that nothing is in the file yet, so the
    // answers that follow can only come from the pending save.
    ASSERT_EQ(activeRows(), 3) << "the caller's thread wrote the active map";
    ASSERT_NE(doubleFromMapsList("SELECT LAST_LATITUDE FROM MAPS WHERE MAP_ID = 1"), 48.2);

    auto read = std::make_shared<ORVMap>();
    read->setMapId(1);
    // `read` has nothing but its id, so the view has to combine the list with the position still
    // waiting for map 1.
    const ORVMapsList::OpeningView view = ORVMapsList::loadOpeningView(*read);
    EXPECT_EQ(view.position.latitude, 48.2);
    EXPECT_EQ(view.position.longitude, 16.37);
    EXPECT_EQ(view.zoom, 15.5);
    const auto active = ORVMapsList::getActiveMap();
    ASSERT_TRUE(active);
    EXPECT_EQ(active->mapId(), 1);
    EXPECT_EQ(active->lastLatitude(), 48.2);
    std::map<std::int64_t, std::shared_ptr<ORVMap>> rows;
    // The dictionary shows the pending change on both sides: map 1 already appears active and map
    // 3 no longer does, although the table still says the opposite.
    for (const auto& [key, maps] : ORVMapsList::getLocalMapsDictionary()) {
      for (const auto& map : maps) rows[map->mapId()] = map;
    }
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1]->active(), 1);
    EXPECT_EQ(rows[1]->lastZoom(), 15.5f);
    EXPECT_EQ(rows[3]->active(), 0);
  }
  EXPECT_EQ(activeRows(), 1);
  EXPECT_EQ(doubleFromMapsList("SELECT LAST_LATITUDE FROM MAPS WHERE MAP_ID = 1"), 48.2);
  EXPECT_EQ(doubleFromMapsList("SELECT LAST_ZOOM FROM MAPS WHERE MAP_ID = 1"), 15.5);

  {
    orvtest::GlobalQueueHold hold;
    graz->setLastLatitude(47.07);
    ORVMapsList::savePositionInBackground(*graz);
    // The background save would also make Graz active. `setActive` therefore lets it run first,
    // which is why latitude 47.07 is already in the file, and then sets Vienna.
    ASSERT_TRUE(ORVMapsList::setActive(*vienna));
    EXPECT_EQ(doubleFromMapsList("SELECT LAST_LATITUDE FROM MAPS WHERE MAP_ID = 3"), 47.07);
    EXPECT_EQ(activeRows(), 1);
  }
  // Asked again after the hold has ended: a copy of the save still in the queue would now have
  // made map 3 active.
  EXPECT_EQ(activeRows(), 1) << "the earlier save landed after the later activation";

  // A map without a row: nothing is written, the active map stays.
  auto unregistered = mapFiles("linz", 5, 44, "Linz");
  unregistered->setLastLatitude(48.3);
  {
    bool logged = false;
    base::LogCapture capture(
        [&logged](base::LogLevel level, const std::string&, const std::string&) {
          if (level == base::LogLevel::Error) logged = true;
        });
    {
      // The inner block ends the hold while the log capture is still alive, so the error from the
      // delayed write is recorded before `logged` is checked.
      orvtest::GlobalQueueHold hold;
      ORVMapsList::savePositionInBackground(*unregistered);
      // Even while its save is pending, a map without a row is not presented as the active one.
      EXPECT_EQ(ORVMapsList::getActiveMap()->mapId(), 1);
    }
    EXPECT_TRUE(logged);
  }
  EXPECT_EQ(activeRows(), 1);
}

TEST_F(MapsListTest, TheFirstSyncDateOfARecordReadWithoutOneStaysInMemory) {
  openMapsList();
  installMap("vienna", 1, 44, "Vienna");
  auto read = ORVMapSections::flattened(ORVMapsList::getLocalMapsDictionary()).at(0);
  // The row has no sync date yet, so the first date set on this record stays out of the table,
  // which still returns NULL. The second one is written through to the row, without a call to a
  // save function.
  read->setLastHubSyncDate(1500000000.0);
  EXPECT_EQ(doubleFromMapsList("SELECT LAST_SYNC_DATE FROM MAPS"), std::nullopt);
  read->setLastHubSyncDate(1600000000.0);
  EXPECT_EQ(doubleFromMapsList("SELECT LAST_SYNC_DATE FROM MAPS"), 1600000000.0);
  auto again = ORVMapSections::flattened(ORVMapsList::getLocalMapsDictionary()).at(0);
  EXPECT_EQ(again->lastHubSyncDate(), 1600000000.0);
}

TEST_F(MapsListTest, BoundsBroughtInFromTheMapDatabaseAreStoredInTheRow) {
  openMapsList();
  installMap("vienna", 1, 44, "Vienna");
  // Empties the row as the one-time repair would, while the bounds remain available in the
  // installed map database.
  executeOnMapsList(
      "UPDATE MAPS SET COORD1_LATITUDE = NULL, COORD1_LONGITUDE = NULL, "
      "COORD2_LATITUDE = NULL, COORD2_LONGITUDE = NULL");
  auto read = ORVMapSections::flattened(ORVMapsList::getLocalMapsDictionary()).at(0);
  ASSERT_FALSE(read->didReadCoordinatesFromDB());
  // Asking whether a point lies in the map is what triggers the reading. The point is inside the
  // box, with 48.2 between 48.12 and 48.33 and 16.3 between 16.18 and 16.58. The same call stores
  // the corners in the row, as the next two checks show.
  EXPECT_TRUE(read->coordinateInMap({48.2, 16.3}));
  EXPECT_EQ(doubleFromMapsList("SELECT COORD1_LONGITUDE FROM MAPS"), 16.18);
  EXPECT_EQ(doubleFromMapsList("SELECT COORD2_LATITUDE FROM MAPS"), 48.12);
}

TEST_F(MapsListTest, TheArticleFlagIsWrittenAloneAndReadBackInAGuideEdition) {
  openMapsList();
  auto vienna = installMap("vienna", 1, 44, "Vienna");
  ASSERT_TRUE(ORVMapsList::setActive(*vienna));
  vienna->setIsWikipediaDownloaded(true);
  ASSERT_TRUE(ORVMapsList::saveWikipediaToLocaleMaps(*vienna));
  // The two flags are joined as text: "1" and "1" give "11", read as the number 11. A 10 would
  // mean that saving the article flag had cleared ACTIVE.
  EXPECT_EQ(integerFromMapsList("SELECT IS_WIKIPEDIA_DOWNLOADED || ACTIVE FROM MAPS"), 11);

  // The record has no id of its own, so in the guide edition the row is found through the
  // edition's map and not through the record.
  auto record = std::make_shared<ORVMap>();
  ORVMapsList::readWikiPropertyFromMapDB(*record);
  EXPECT_FALSE(record->isWikipediaDownloaded()) << "only guide editions read it";
  configureShell(kGuideBundleId);  // edition 6, whose map has the id 1
  ORVMapsList::readWikiPropertyFromMapDB(*record);
  EXPECT_TRUE(record->isWikipediaDownloaded());
}

}  // namespace
}  // namespace cataloguetest
