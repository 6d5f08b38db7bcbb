/*
 * Builds the files a map server would offer (city packages, style sheets, articles, a catalogue)
 * and serves them from a local HTTP server, so that download tests run against real archives. The
 * archive functions write their content below a scratch directory, zip it there and return the
 * archive as bytes, which `serve` then puts at a path. `SetUp` points the program's base addresses
 * at the server before it configures the shell, then opens the maps list and installs the
 * catalogue. `TearDown` lets background work finish before it resets the shared objects. The
 * remaining helpers read or change the maps directory and the tile caches directly, so a test can
 * check what reached the disk.
 */
#include "catalogue/MapServerFixture.h"

#include <filesystem>

#include "catalogue/ZipTestArchive.h"
#include "catalogue/download/ORVMapServerConfiguration.h"
#include "catalogue/install/ORVMapsListFileDownload.h"
#include "catalogue/model/ORVMap.h"
#include "citygen/CatalogueWriter.h"
#include "citygen/MapDatabaseWriter.h"
#include "citygen/OrvbinBuilder.h"
#include "citygen/PlaceTables.h"
#include "citygen/StyleSheetWriter.h"
#include "mapview/tiles/ORVTileCache.h"
#include "mapview/tiles/ORVTileCacheMapCleaner.h"
#include "mapview/tiles/ORVTileCacheThread.h"
#include "platform/base/Database.h"
#include "platform/base/Dates.h"
#include "platform/base/Files.h"
#include "platform/base/Paths.h"
#include "platform/base/RunLoop.h"
#include "platform/base/SerialQueue.h"
#include "platform/base/UserDefaults.h"
#include "platform/net/CurlHttpClient.h"

namespace cataloguetest {

namespace {

// The archive takes a detour through `scratch` because the writer produces a file, while the
// server wants bytes. A failure marks the test as failed but does not stop it; the caller may then
// get an empty string.
std::string zipBytes(const std::vector<ZipEntry>& entries, const std::string& scratch,
                     const std::string& name) {
  const std::string path = base::files::join(scratch, name + ".zip");
  EXPECT_TRUE(writeZip(path, entries)) << path;
  return base::files::readFile(path).value_or("");
}

// Every file below `root`, named relative to it.
std::vector<ZipEntry> treeEntries(const std::string& root, const std::string& prefix) {
  std::vector<ZipEntry> entries;
  // Only the tree below `prefix` is walked, but the names are relative to `root`, so the top
  // directory stays part of each entry name.
  for (const auto& item : std::filesystem::recursive_directory_iterator(root + "/" + prefix)) {
    if (!item.is_regular_file()) continue;
    const std::string relative = std::filesystem::relative(item.path(), root).string();
    entries.push_back(
        {relative, base::files::readFile(item.path().string()).value_or(""), false, false});
  }
  return entries;
}

}  // namespace

std::string binaryMapOf(const PackageArchive& package) {
  // One tile with one point: what a reader needs to take the file whole.
  citygen::OrvbinFile file;
  // The point below refers to this group through its `ruleGroupId` of 1, so the two numbers have
  // to change together.
  file.ruleGroups = {{1, {1}}};
  file.tiles.resize(1);
  citygen::OrvbinRecord point;
  point.fid = 1;
  point.ruleGroupId = 1;
  point.strings[7] = package.baseName;
  point.geometry = citygen::encodePointGeometry({100, 200});
  file.tiles[0].records = {point};
  std::string bytes;
  const auto status = citygen::buildOrvbin(file, bytes);
  EXPECT_TRUE(status.ok()) << status.error();
  // The text after the built map makes the bytes depend on the package: two packages with the same
  // base name but different `binaryMap` texts give different files, which lets a test tell an old
  // download from a new one.
  return bytes + package.binaryMap + package.baseName;
}

std::string packageArchive(const PackageArchive& package, const std::string& scratch) {
  const std::string directory = base::files::join(scratch, "package-" + package.baseName);
  // A test may build the same base name twice, for instance for an update. Without the removal the
  // second call would write into the database of the first.
  base::files::removeAll(directory);
  base::files::createDirectories(directory);
  const std::string database = base::files::join(directory, package.baseName + ".orvdb");
  {
    // The block ends the connection's life before the file is read for the zip, so the archive
    // holds the finished database.
    base::Database db;
    EXPECT_TRUE(db.open(database));
    auto status = citygen::MapDatabaseWriter::writeMapConfig(db, package.config);
    EXPECT_TRUE(status.ok()) << status.error();
    if (package.placeTables) {
      citygen::PlaceTables tables;
      citygen::PlaceRow cathedral;
      cathedral.id = 1;
      cathedral.type = 4;
      cathedral.name = "Stephansdom";
      cathedral.latitude = 48.2085;
      cathedral.longitude = 16.3731;
      tables.places.push_back(cathedral);
      // The address has the cathedral's coordinates, so both tables describe the same spot.
      tables.addresses.push_back({1, "3", 48.2085, 16.3731});
      status = citygen::writePlaceTables(db, tables);
      EXPECT_TRUE(status.ok()) << status.error();
    }
  }
  return zipBytes(
      {{package.baseName + ".orvdb", base::files::readFile(database).value_or(""), false, false},
       {package.baseName + ".orvbin", binaryMapOf(package), false, false}},
      scratch, package.baseName);
}

std::string styleSheetArchive(const std::string& name, std::int64_t timeStamp,
                              const std::string& scratch) {
  const std::string directory = base::files::join(scratch, "style-" + name);
  base::files::removeAll(directory);
  const auto status = citygen::StyleSheetWriter::write(directory, name, timeStamp);
  EXPECT_TRUE(status.ok()) << status.error();
  // The entries start with the directory that `directoryName` gives, not with the scratch
  // directory "style-" plus name, so unpacking the archive yields the style directory itself.
  return zipBytes(treeEntries(directory, citygen::StyleSheetWriter::directoryName(name, timeStamp)),
                  scratch, "style-" + name);
}

std::string articleArchive(std::int64_t mapId, const std::string& language, const std::string& text,
                           const std::string& scratch) {
  // For map 1 and language "en" the set is "wikipedia_1_en", and the text lands in
  // "wikipedia_1_en/index.html".
  const std::string set = "wikipedia_" + std::to_string(mapId) + "_" + language;
  return zipBytes({{set + "/index.html", text, false, false}}, scratch, set);
}

std::string catalogueFile(const citygen::CatalogueDescription& catalogue,
                          const std::string& scratch) {
  const std::string path = base::files::join(scratch, "catalogue.sqlite");
  const auto status = citygen::CatalogueWriter::write(path, catalogue);
  EXPECT_TRUE(status.ok()) << status.error();
  return base::files::readFile(path).value_or("");
}

citygen::CatalogueDescription MapServerTest::testCatalogue() {
  auto catalogue = sampleCatalogue();
  catalogue.maps.push_back(catalogueMap(5, "Linz", "AT", 1, 35));
  catalogue.maps.push_back(catalogueMap(6, "Graz", "AT", 1, 35));
  // `back()` is Graz here, so the file size goes to Graz alone. Another map added after it has to
  // come below this line.
  catalogue.maps.back().fileSize = 12.5;
  return catalogue;
}

// The order matters: the base class provides `temp_` and the directories, and the server's
// address, known only at run time, must be in Info.json before `configureShell` sets up the
// program. `scratch` has to exist before any archive is built.
void MapServerTest::SetUp() {
  ListsTest::SetUp();
  ASSERT_TRUE(server.isRunning());
  client = std::make_shared<net::CurlHttpClient>();
  const std::string info =
      R"({"CFBundleIdentifier": "com.orvane.citymaps", "CFBundleName": "Orvane",
          "MAP_BASE_URL": ")" +
      server.url("/maps") + R"(", "INDEXED_MAP_BASE_URL": ")" + server.url("/indexed") +
      R"(", "ARTICLE_BASE_URL": ")" + server.url("/articles") + R"("})";
  ASSERT_TRUE(
      base::files::writeFileAtomically(base::files::join(resourcesDirectory(), "Info.json"), info));
  configureShell(kMultiCityBundleId);
  scratch = temp_.file("scratch");
  base::files::createDirectories(scratch);
  openMapsList();
  useCatalogue(testCatalogue());
  setCatalogueAge(0);
  ORVMap::setTileCacheCleaner(std::make_shared<ORVTileCacheMapCleaner>());
}

// Queued work goes first, then the main loop is pumped until it reports nothing more to do,
// because background work may hand its results to the main thread. Only then are the shared
// objects reset; a late callback would otherwise meet them half torn down or leak into the next
// test.
void MapServerTest::TearDown() {
  base::drainGlobalQueues();
  while (base::RunLoop::main().pump() > 0) {
  }
  ORVTileCacheThread::resetSharedInstanceForTesting();
  ORVMap::setTileCacheCleaner(nullptr);
  ORVMapServerConfiguration::resetForTesting();
  ListsTest::TearDown();
}

void MapServerTest::serve(const std::string& path, const std::string& bytes) {
  // The tag is the same for every file, so serving other bytes at a path leaves its ETag
  // unchanged.
  server.serveFile(path, orvtest::TestHttpServer::File(bytes).withETag("\"1\""));
}

std::string MapServerTest::serveMap(const std::string& path, const PackageArchive& package) {
  const std::string archive = packageArchive(package, scratch);
  serve(path, archive);
  return archive;
}

void MapServerTest::serveStyleSheet() {
  // The path spells out the time stamp while the archive takes it from the constant, so both have
  // to name the same value.
  serve("/indexed/v6/orvane_1373637631.zip",
        styleSheetArchive("orvane", ORVMap::kOrvaneDefaultStylesheetTimeStamp, scratch));
}

void MapServerTest::setCatalogueAge(double secondsAgo) {
  base::UserDefaults::standard().setDouble(
      ORVMapsListFileDownload::kLastDownloadKey,
      base::dates::toReferenceDate(base::dates::now()) - secondsAgo);
}

std::string MapServerTest::inMaps(const std::string& name) const {
  return base::files::join(mapsDirectory(), name);
}

std::vector<std::string> MapServerTest::mapsDirectoryEntries() const {
  return base::files::listDirectory(mapsDirectory());
}

std::vector<std::string> MapServerTest::indexNames(const std::string& fileName) const {
  std::vector<std::string> names;
  base::Database db;
  // A database that cannot be opened gives an empty list, the same answer as one without indexes.
  if (!db.open(inMaps(fileName), base::OpenMode::ReadOnly)) return names;
  // Indexes that SQLite creates itself for UNIQUE or PRIMARY KEY constraints have no SQL text, so
  // the condition leaves only those made by a CREATE INDEX.
  auto rows = db.query(
      "select name from sqlite_master where type = 'index' and sql is not null "
      "order by name");
  while (rows.next()) names.push_back(rows.textValue("name"));
  return names;
}

std::int64_t MapServerTest::tileRows(const std::string& cacheFile, const std::string& where) const {
  base::Database db;
  if (!db.open(base::files::join(base::paths().caches, cacheFile), base::OpenMode::ReadOnly)) {
    // A file that does not open and a query that fails both give -1, which keeps them apart from a
    // cache with 0 matching rows. `where` goes into the statement as it stands, so the default "1"
    // counts every row.
    return -1;
  }
  return db.queryInt64("select count(*) from TILES where " + where).value_or(-1);
}

void MapServerTest::storeTile(const std::string& cacheFile, std::int64_t hash, std::int64_t mapId) {
  // The result is not used; the call comes first so that the tile cache has dealt with this file
  // before the plain connection below inserts into TILES.
  ORVTileCache::databaseQueueAtPath(base::files::join(base::paths().caches, cacheFile));
  base::Database db;
  ASSERT_TRUE(db.open(base::files::join(base::paths().caches, cacheFile)));
  // Zoom, x and y are fixed, so rows stored by this helper differ only in hash and map id, and a
  // test should select them by these.
  ASSERT_TRUE(
      db.update("insert into TILES (hash, zoom, x, y, MAP_ID, data) values (?, 10, 1, 1, "
                "?, x'89504e47')",
                {hash, mapId}));
}

}  // namespace cataloguetest
