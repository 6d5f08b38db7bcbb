#include "catalogue/CatalogueTestSupport.h"

#include <nlohmann/json.hpp>

#include "catalogue/model/ORVGenericMapGroup.h"
#include "catalogue/model/ORVMap.h"
#include "citygen/CategoryDatabaseWriter.h"
#include "citygen/MapDatabaseWriter.h"
#include "platform/base/Database.h"
#include "platform/base/Files.h"
#include "platform/base/Paths.h"
#include "platform/base/Status.h"
#include "platform/base/UserDefaults.h"
#include "shell/ORVLaunchOptions.h"
#include "shell/ORVShellSetup.h"
#include "support/BuildPaths.h"

namespace cataloguetest {

// The centre lies inside the corners: 48.2085 between 48.12 and 48.33, 16.3731 between 16.18 and
// 16.58. Keep it so when changing either.
citygen::MapConfig viennaConfig() {
  citygen::MapConfig config;
  config.center = {48.2085, 16.3731};
  config.northWest = {48.33, 16.18};
  config.southEast = {48.12, 16.58};
  config.minZoom = 10;
  config.maxZoom = 18;
  config.stylesheetName = "orvane";
  config.stylesheetCreatedAt = 0;
  return config;
}

namespace {

// The collaborators are set through static functions, so one installed by a test would stay in
// place for the next test unless removed here.
void resetCollaborators() {
  ORVMap::setMapsListWriter(nullptr);
  ORVMap::setSearchIndexFactory(nullptr);
  ORVMap::setHubDatabaseAccess(nullptr);
  ORVGenericMapGroup::setSearchTextNormalizer(nullptr);
}

}  // namespace

void CatalogueTest::SetUp() {
  resetCollaborators();
  base::files::createDirectories(resourcesDirectory());
  base::files::writeFileAtomically(base::files::join(resourcesDirectory(), "Info.json"),
                                   R"({"CFBundleIdentifier": "com.orvane.citymaps",
                                       "CFBundleDisplayName": "Orvane", "CFBundleName": "Orvane",
                                       "CFBundleShortVersionString": "1.0"})");
  citygen::Status status;
  // Found through the source directory known to the build, so the tests do not depend on the
  // directory they are started from.
  const auto tree = citygen::loadCategoryTree(
      std::string(ORV_SOURCE_DIR) + "/data/testcity/categories.json", status);
  ASSERT_TRUE(tree) << status.error();
  status = citygen::CategoryDatabaseWriter::write(
      base::files::join(resourcesDirectory(), citygen::CategoryDatabaseWriter::kFileName), *tree);
  ASSERT_TRUE(status.ok()) << status.error();
  // Last, once both files are in place. A fatal failure inside configureShell only leaves that
  // function, but GoogleTest still skips the test body because it happened during SetUp.
  configureShell(kMultiCityBundleId);
}

void CatalogueTest::TearDown() {
  resetCollaborators();
  ORVShellSetup::resetCachesForTesting();
}

// May be called again within a test: the directories stay the same, so files written earlier
// survive. The language is stored after configure(), which names the defaults file of this test,
// and the caches are cleared last so that nothing read under the former edition or language
// remains. Without a language the list is ["en"].
void CatalogueTest::configureShell(const std::string& bundleIdentifier,
                                   const std::optional<std::string>& firstLanguage) {
  ORVLaunchOptions options;
  options.bundleIdentifier = bundleIdentifier;
  options.storage = storageDirectory();
  options.resources = resourcesDirectory();
  options.userDefaultsPath = temp_.file("defaults.json");
  const base::Status configured = ORVShellSetup::configure(options);
  ASSERT_TRUE(configured.ok()) << configured.error();
  base::UserDefaults::standard().setObject("AppleLanguages",
                                           nlohmann::json::array({firstLanguage.value_or("en")}));
  ORVShellSetup::resetCachesForTesting();
}

std::string CatalogueTest::storageDirectory() const {
  return temp_.file("storage");
}
std::string CatalogueTest::resourcesDirectory() const {
  return temp_.file("resources");
}
// Asks the model instead of the temporary directory, so the answer follows the edition configured
// last.
std::string CatalogueTest::mapsDirectory() const {
  return ORVMap::mapsDirectoryPath();
}

// "vienna" becomes "vienna.orvdb". The record receives only its id and file name; the values of
// the config are in the database alone. A failed write is reported with EXPECT, since ASSERT
// cannot be used in a function that returns a value.
std::shared_ptr<ORVMap> CatalogueTest::writeMap(const std::string& baseName,
                                                const std::optional<citygen::MapConfig>& config,
                                                std::int64_t mapId) {
  const std::string fileName = baseName + ".orvdb";
  const auto status =
      citygen::MapDatabaseWriter::write(base::files::join(mapsDirectory(), fileName), config);
  EXPECT_TRUE(status.ok()) << status.error();
  auto map = std::make_shared<ORVMap>();
  map->setMapId(mapId);
  map->setFileName(fileName);
  return map;
}

void CatalogueTest::execute(const std::string& fileName, const std::string& sql) {
  base::Database db;
  ASSERT_TRUE(db.open(base::files::join(mapsDirectory(), fileName), base::OpenMode::ReadWrite));
  ASSERT_TRUE(db.execute(sql)) << db.lastErrorMessage();
}

// For "a/b/c.txt" the directory "a/b" is created first; a path without a slash skips that step. An
// existing file is replaced by an empty one.
void CatalogueTest::touch(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash != std::string::npos) base::files::createDirectories(path.substr(0, slash));
  ASSERT_TRUE(base::files::writeFileAtomically(path, ""));
}

void RecordingMapsListWriter::saveBoundingCoordinates(const ORVMap& map) {
  const auto tl = map.coordinateTL();
  const auto br = map.coordinateBR();
  // The order must match the fields of BoundsWrite: top left corner, bottom right corner, zooms.
  // These are copies, so later changes to the map do not alter the entry.
  boundsWrites.push_back({map.mapId(), tl.latitude, tl.longitude, br.latitude, br.longitude,
                          map.minZoom(), map.maxZoom()});
}

void RecordingMapsListWriter::saveLastSyncDate(const ORVMap&, std::optional<double> date) {
  // A write without a date is recorded as an empty entry, which differs from no write at all.
  syncDateWrites.push_back(date);
}

std::shared_ptr<QXIndex> RecordingIndexFactory::indexWithFilename(const std::string& path,
                                                                  const std::weak_ptr<ORVMap>& map,
                                                                  RecordClass recordClass) {
  // The approximation stays empty until setMinWordSizeForApprox is called, so a test can tell
  // whether it was. The returned handle shares ownership with this record and points at it under
  // another type, so it must never be used as a real index.
  auto record = std::make_shared<Made>(Made{path, recordClass, map, std::nullopt});
  made.push_back(record);
  // The index type is the search engine's; the handle only has to round-trip.
  return std::shared_ptr<QXIndex>(record, reinterpret_cast<QXIndex*>(record.get()));
}

void RecordingIndexFactory::setMinWordSizeForApprox(QXIndex& index, unsigned nbCharsDist1,
                                                    unsigned nbCharsDist2) {
  // Undoes the cast of indexWithFilename, so it is valid only for handles made there.
  reinterpret_cast<Made*>(&index)->approx = std::make_pair(nbCharsDist1, nbCharsDist2);
}

// An in-memory database lasts as long as its connection. Keeping one open for the life of the
// object lets later blocks see what earlier ones created or attached.
InMemoryHubDatabase::InMemoryHubDatabase() : db_(std::make_unique<base::Database>()) {
  db_->open(":memory:");
}

InMemoryHubDatabase::~InMemoryHubDatabase() = default;

void InMemoryHubDatabase::inHubDatabase(const std::function<void(base::Database&)>& work) {
  // Counted before the work runs, so a block that reads the counter finds itself included.
  ++calls;
  work(*db_);
}

std::vector<std::pair<std::string, std::string>> InMemoryHubDatabase::attachedDatabases() {
  std::vector<std::pair<std::string, std::string>> result;
  // SQLite lists the main database here too, so the result holds "main" besides whatever was
  // attached.
  auto rows = db_->query("PRAGMA database_list");
  while (rows.next()) result.emplace_back(rows.textValue("name"), rows.textValue("file"));
  return result;
}

}  // namespace cataloguetest
