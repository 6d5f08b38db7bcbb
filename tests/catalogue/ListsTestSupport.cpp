/*
 * Fixture code for tests of the offered-maps catalogue and the local maps list. Both, like the
 * database pool, keep state for the whole process, so they are reset before and after every test.
 * Within a test, useCatalogue() writes and connects a catalogue, openMapsList() opens the list,
 * and mapFiles() or installMap() add maps. The SQL helpers open the list's file through
 * short-lived connections of their own, so a test checks what was stored and not what the list's
 * classes hold in memory.
 */
#include "catalogue/ListsTestSupport.h"

#include "catalogue/lists/ORVMapCatalogue.h"
#include "catalogue/lists/ORVMapDatabasePool.h"
#include "catalogue/lists/ORVMapsList.h"
#include "catalogue/model/ORVMap.h"
#include "citygen/CatalogueWriter.h"
#include "citygen/MapDatabaseWriter.h"
#include "citygen/StyleSheetWriter.h"
#include "platform/base/Database.h"
#include "platform/base/Files.h"
#include "shell/ORVAppConfigurationFactory.h"
#include "shell/ORVDocumentStorage.h"
#include "support/BuildPaths.h"

namespace cataloguetest {

namespace {

void resetLists() {
  ORVMapDatabasePool::sharedInstance()->resetForTesting();
  ORVMapsList::resetForTesting();
  ORVMapCatalogue::resetForTesting();
}

}  // namespace

citygen::CatalogueDescription sampleCatalogue() {
  citygen::Status status;
  auto catalogue = citygen::loadCatalogueDescription(
      std::string(ORV_SOURCE_DIR) + "/data/catalogue/catalogue.json", status);
  // EXPECT, because ASSERT cannot be used in a function that returns a value. A failed load is
  // reported here, and the test goes on with an empty catalogue.
  EXPECT_TRUE(catalogue) << status.error();
  return catalogue ? *catalogue : citygen::CatalogueDescription();
}

citygen::CatalogueMap catalogueMap(std::int64_t id, const std::string& nameEn,
                                   const std::string& country, std::int64_t category,
                                   std::optional<std::int64_t> version,
                                   std::optional<std::string> state) {
  citygen::CatalogueMap map;
  map.id = id;
  map.name["en"] = nameEn;
  map.country = country;
  map.state = std::move(state);
  map.category = category;
  map.version = version;
  // Id 30 with version 45 gives "map30.v45.zip". Without a version the map gets no archive name,
  // which keeps it out of the offered maps.
  if (version) map.fileName = "map" + std::to_string(id) + ".v" + std::to_string(*version) + ".zip";
  return map;
}

void ListsTest::SetUp() {
  CatalogueTest::SetUp();
  resetLists();
}

void ListsTest::TearDown() {
  // The reverse order of SetUp(): the lists are closed before the base fixture is taken down.
  resetLists();
  CatalogueTest::TearDown();
}

std::string ListsTest::mapsListPath() const {
  return base::files::join(ORVDocumentStorage::storagePath(), ORVMapsList::kFileName);
}

std::string ListsTest::cataloguePath() const {
  return base::files::join(ORVDocumentStorage::storagePath(),
                           ORVAppConfigurationFactory::kMultiCityCatalogueFile);
}

void ListsTest::useCatalogue(const citygen::CatalogueDescription& catalogue) {
  // Closed first, so that no connection stays on the file being replaced.
  ORVMapCatalogue::closeDBDownload();
  const auto status = citygen::CatalogueWriter::write(cataloguePath(), catalogue);
  // A failed ASSERT leaves only this function; the calling test runs on, still without a catalogue
  // connection.
  ASSERT_TRUE(status.ok()) << status.error();
  ORVMapCatalogue::initDBDownload(cataloguePath());
}

void ListsTest::openMapsList() {
  ASSERT_TRUE(ORVMapsList::initDB(mapsListPath()));
  ORVMapDatabasePool::sharedInstance()->setMapsFileDBPath(mapsListPath());
}

std::shared_ptr<ORVMap> ListsTest::mapFiles(const std::string& baseName, std::int64_t mapId,
                                            std::int64_t version, const std::string& name,
                                            bool withStyleSheet,
                                            std::optional<citygen::MapConfig> config) {
  // From here on the config has a value, so it can be dereferenced below without a check.
  if (!config) config = viennaConfig();
  auto map = writeMap(baseName, config, mapId);
  map->setVersion(version);
  map->setName(name);
  map->setName_localized(name);
  if (withStyleSheet && config->stylesheetName) {
    // The time stamp is derived from the style sheet's name and creation time, with 0 standing in
    // for a config without one.
    const auto status = citygen::StyleSheetWriter::write(
        mapsDirectory(), *config->stylesheetName,
        citygen::StyleSheetWriter::effectiveTimeStamp(*config->stylesheetName,
                                                      config->stylesheetCreatedAt.value_or(0)));
    EXPECT_TRUE(status.ok()) << status.error();
  }
  return map;
}

std::shared_ptr<ORVMap> ListsTest::installMap(const std::string& baseName, std::int64_t mapId,
                                              std::int64_t version, const std::string& name,
                                              bool withStyleSheet) {
  auto map = mapFiles(baseName, mapId, version, name, withStyleSheet);
  EXPECT_TRUE(ORVMapsList::saveToLocaleMaps(*map));
  return map;
}

void ListsTest::executeOnMapsList(const std::string& sql) {
  base::Database db;
  ASSERT_TRUE(db.open(mapsListPath(), base::OpenMode::ReadWrite));
  ASSERT_TRUE(db.execute(sql)) << db.lastErrorMessage();
}

std::optional<std::int64_t> ListsTest::integerFromMapsList(const std::string& sql) {
  base::Database db;
  // nullopt also stands for a list file that does not open, so expecting nullopt does not prove
  // that the file was read.
  if (!db.open(mapsListPath(), base::OpenMode::ReadOnly)) return std::nullopt;
  return db.queryInt64(sql);
}

std::optional<std::string> ListsTest::textFromMapsList(const std::string& sql) {
  base::Database db;
  if (!db.open(mapsListPath(), base::OpenMode::ReadOnly)) return std::nullopt;
  return db.queryText(sql);
}

std::optional<double> ListsTest::doubleFromMapsList(const std::string& sql) {
  base::Database db;
  if (!db.open(mapsListPath(), base::OpenMode::ReadOnly)) return std::nullopt;
  auto rows = db.query(sql);
  // Only the first column of the first row is read; a query without rows gives nullopt.
  if (!rows.next()) return std::nullopt;
  return rows.getDouble(0);
}

void RecordingFollower::followActiveMap(const std::shared_ptr<ORVMap>& map) {
  // Writes "a:1" for follower "a" and map 1, or "a:none" when there is no active map. Followers
  // sharing one log also show the order in which they were told.
  log_->push_back(name_ + ":" + (map ? std::to_string(map->mapId()) : std::string("none")));
}

}  // namespace cataloguetest
