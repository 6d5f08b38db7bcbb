// The map download and installation service and the catalogue refresh,
// against the scripted map file server.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "catalogue/MapServerFixture.h"
#include "catalogue/ZipTestArchive.h"
#include "catalogue/download/ORVDownloadService.h"
#include "catalogue/install/ORVDownloadMapService.h"
#include "catalogue/install/ORVDownloadMapServiceDelegate.h"
#include "catalogue/install/ORVMapsListFileDownload.h"
#include "catalogue/lists/ORVMapCatalogue.h"
#include "catalogue/lists/ORVMapDatabasePool.h"
#include "catalogue/lists/ORVMapsList.h"
#include "catalogue/model/ORVMap.h"
#include "catalogue/model/ORVTileCacheCleaner.h"
#include "citygen/StyleSheetWriter.h"
#include "mapview/tiles/ORVTileCache.h"
#include "mapview/tiles/ORVTileCacheMapCleaner.h"
#include "platform/base/Clock.h"
#include "platform/base/Database.h"
#include "platform/base/Dates.h"
#include "platform/base/Files.h"
#include "platform/base/Log.h"
#include "platform/base/RunLoop.h"
#include "platform/base/SerialQueue.h"
#include "platform/base/UserDefaults.h"
#include "platform/base/Zlib.h"
#include "platform/net/CurlHttpClient.h"
#include "platform/net/DownloadTask.h"
#include "platform/net/NetworkActivityIndicator.h"

namespace {

using cataloguetest::binaryMapOf;
using cataloguetest::catalogueFile;
using cataloguetest::catalogueMap;
using cataloguetest::PackageArchive;
using cataloguetest::packageArchive;
using cataloguetest::styleSheetArchive;
using cataloguetest::ZipEntry;
using orvtest::TestHttpServer;

// Every failure in these tests reaches the delegate with this one text, so a test tells causes
// apart by files, requests or log lines.
constexpr const char* kFailure = "An error occurred while downloading the map.";

// Keeps the callbacks in order, so a test can check both the outcome and that a cancelled download
// reports nothing.
struct RecordingMapDelegate : ORVDownloadMapServiceDelegate {
  std::vector<std::string> calls;
  void mapDownloadFailed(const std::string& message) override {
    calls.push_back("failed: " + message);
  }
  void mapDownloadSuccessful() override { calls.push_back("successful"); }
};

// Runs the real service against the local server. Tests put archives on the server, start a
// download, and then compare the maps directory, the maps list, the pool and the requests
// received.
class MapDownloadTest : public cataloguetest::MapServerTest {
 protected:
  void SetUp() override {
    MapServerTest::SetUp();
    service = ORVDownloadMapService::create(client);
    service->setDelegate(delegate);
  }
  void TearDown() override {
    // The service goes first, while what the base fixture provides, such as the client, still
    // exists.
    service.reset();
    MapServerTest::TearDown();
  }

  // The catalogue's record of a map, as a store screen hands it over.
  std::shared_ptr<ORVMap> offered(std::int64_t mapId) {
    // Reads the record from the catalogue as it stands now, so a test that damages or replaces the
    // catalogue has to fetch its record beforehand.
    auto map = ORVMapCatalogue::getDownloadMapWithMapID(mapId);
    EXPECT_TRUE(map) << mapId;
    return map;
  }

  // Runs a download to its outcome; the outcome reported.
  std::string download(const std::shared_ptr<ORVMap>& map) {
    // Earlier outcomes are dropped first; otherwise the wait below would end at once with the
    // result of the previous download.
    delegate->calls.clear();
    service->startMapDownload(map);
    // Callbacks are waited for by running the main loop. After 30 seconds without one the
    // expectation fails and the method returns "nothing".
    EXPECT_TRUE(base::RunLoop::main().runUntil([&] { return !delegate->calls.empty(); }, 30.0));
    // The outcome can arrive before background clean-up is done. Draining the queues and then the
    // main loop lets tests look at the directory in its final state.
    base::drainGlobalQueues();
    base::RunLoop::main().pump();
    return delegate->calls.empty() ? "nothing" : delegate->calls.front();
  }

  // With the style sheet on the device a map download needs no second transfer, which keeps the
  // recorded requests to those of the map.
  void writeStyleSheet(const std::string& name, std::int64_t timeStamp) {
    const auto status = citygen::StyleSheetWriter::write(mapsDirectory(), name, timeStamp);
    ASSERT_TRUE(status.ok()) << status.error();
  }

  // Vienna (map 1) installed as version 44 from "<base>.orvdb", in the list
  // and in the pool, with its binary map, its articles and its style sheet.
  std::shared_ptr<ORVMap> installOldVienna(const std::string& baseName = "vienna") {
    auto vienna = installMap(baseName, 1, 44, "Vienna");
    // The contents are plain marker texts, so a test can tell at once whether an old file was
    // kept, replaced or put back.
    EXPECT_TRUE(base::files::writeFileAtomically(inMaps(baseName + ".orvbin"), "old binary map"));
    EXPECT_TRUE(base::files::writeFileAtomically(inMaps(baseName + ".idx"), "old index"));
    touch(base::files::join(ORVMap::wikiDirectoryPath(), "wikipedia_1_en/index.html"));
    ORVMapDatabasePool::sharedInstance()->addMap(vienna);
    // Returns the pool's member and not the local record, because the pool keeps a member that
    // already has the same id.
    return poolMap(1);
  }

  // Empty when the list has no row for the map, which tests use as the sign that nothing was
  // registered.
  std::optional<std::int64_t> installedVersion(std::int64_t mapId) {
    return integerFromMapsList("select VERSION from MAPS where MAP_ID = " + std::to_string(mapId));
  }

  // A pool that gives no set is treated like an empty one, so the answer is null in both cases.
  std::shared_ptr<ORVMap> poolMap(std::int64_t mapId) {
    for (const auto& map : ORVMapDatabasePool::sharedInstance()->maps().value_or(ORVMapSet())) {
      if (map->mapId() == mapId) return map;
    }
    return nullptr;
  }

  // Returns the methods of the requests for one path in the order received, for example HEAD then
  // GET for a probe followed by a transfer.
  std::vector<std::string> paths(const std::string& path) {
    std::vector<std::string> found;
    for (const auto& request : server.requestsFor(path)) found.push_back(request.method);
    return found;
  }

  // The lines logged since the last call.
  std::vector<std::string> takeLogged() {
    std::lock_guard<std::mutex> lock(loggedMutex);
    // Hands the lines over and leaves an empty list behind, so the next call sees later lines
    // alone.
    return std::exchange(logged, {});
  }

  // The mutex and the list are declared before the capture that uses them. Members are destroyed
  // in reverse order, so the capture ends while both still exist.
  std::mutex loggedMutex;
  std::vector<std::string> logged;
  // Lines may come from the service's background work, hence the lock around the list.
  base::LogCapture quiet{[this](base::LogLevel, const std::string&, const std::string& line) {
    std::lock_guard<std::mutex> lock(loggedMutex);
    logged.push_back(line);
  }};
  std::shared_ptr<RecordingMapDelegate> delegate = std::make_shared<RecordingMapDelegate>();
  std::shared_ptr<ORVDownloadMapService> service;
};

// --- Names and addresses --------------------------------------------------------------

TEST(MapDownloadNames, TheArchiveNameGivesTheInstalledDatabaseName) {
  // The version part and the archive ending are cut off and the database ending added. Names whose
  // base would be empty, made of dots, contain a space or be "hub" give no result.
  struct Case {
    const char* archive;
    std::optional<std::string> database;
  } cases[] = {{"vienna.v45.zip", "vienna.orvdb"},
               {"vienna.zip", "vienna.orvdb"},
               {"map5.v35.zip", "map5.orvdb"},
               {"vienna.orvdb.gz", "vienna.orvdb"},
               {"bavarian-alps.v40.zip", "bavarian-alps.orvdb"},
               {"hub.v1.zip", std::nullopt},
               {"..v1.zip", std::nullopt},
               {"a b.v1.zip", std::nullopt},
               {".v45.zip", std::nullopt}};
  for (const auto& c : cases) {
    EXPECT_EQ(ORVDownloadMapService::installedDatabaseFileName(c.archive), c.database) << c.archive;
  }
}

TEST_F(MapDownloadTest, AnIndexedMapIsBelowV6WithV5AsFallBackOtherMapsBelowTheMapBase) {
  // Version 40 is the first indexed one. The fall-back changes the address of indexed maps only:
  // 45 moves from v6 to v5, while 35 stays below the map base.
  struct Case {
    std::int64_t version;
    bool fallBack;
    std::string path;
  } cases[] = {{45, false, "/indexed/v6/x.v1.zip"},
               {45, true, "/indexed/v5/x.v1.zip"},
               {40, false, "/indexed/v6/x.v1.zip"},
               {39, false, "/maps/x.v1.zip"},
               {35, true, "/maps/x.v1.zip"}};
  for (const auto& c : cases) {
    ORVMap map;
    map.setVersion(c.version);
    EXPECT_EQ(ORVDownloadMapService::fileUrlMapUseFallBack("x.v1.zip", map, c.fallBack),
              server.url(c.path))
        << c.version << (c.fallBack ? " fall-back" : "");
  }
}

// --- Installation ---------------------------------------------------------------------

TEST_F(MapDownloadTest, AMapWhoseV6ArchiveIsMissingIsFetchedFromV5) {
  writeStyleSheet("orvane", ORVMap::kOrvaneDefaultStylesheetTimeStamp);
  // Served below v5 alone, so the probe at v6 finds nothing.
  serveMap("/indexed/v5/vienna.v45.zip", {"vienna"});

  EXPECT_EQ(download(offered(1)), "successful");
  // The v6 address sees a probe and no transfer, and the v5 address is then fetched without a
  // probe of its own.
  EXPECT_EQ(paths("/indexed/v6/vienna.v45.zip"), std::vector<std::string>{"HEAD"});
  EXPECT_EQ(paths("/indexed/v5/vienna.v45.zip"), std::vector<std::string>{"GET"});
  EXPECT_EQ(base::files::readFile(inMaps("vienna.orvbin")), binaryMapOf({"vienna"}));
  EXPECT_TRUE(server.requestsFor("/indexed/v6/orvane_1373637631.zip").empty())
      << "the style sheet is on the device";
}

TEST_F(MapDownloadTest, ASqlMapGetsSixIndexesAnIndexedMapNone) {
  writeStyleSheet("orvane", ORVMap::kOrvaneDefaultStylesheetTimeStamp);
  // Version 35 lies below the indexed versions, so this map is searched by SQL and needs indexes
  // built after unpacking.
  serveMap("/maps/map5.v35.zip", {"map5"});
  serveMap("/indexed/v6/vienna.v45.zip", {"vienna"});

  EXPECT_EQ(download(offered(5)), "successful");
  // The names come from the installed database itself, so the indexes were built there and not in
  // a working copy.
  EXPECT_EQ(indexNames("map5.orvdb"),
            (std::vector<std::string>{"ix10", "ix6", "ix7lat", "ix7lon", "ix8", "ix9"}));
  EXPECT_EQ(paths("/maps/map5.v35.zip"), (std::vector<std::string>{"HEAD", "GET"}));

  EXPECT_EQ(download(offered(1)), "successful");
  EXPECT_TRUE(indexNames("vienna.orvdb").empty());
}

TEST_F(MapDownloadTest, ASqlMapWithoutPlaceTablesFailsAtItsIndexes) {
  writeStyleSheet("orvane", ORVMap::kOrvaneDefaultStylesheetTimeStamp);
  PackageArchive linz{"map5"};
  // The index step needs the place tables; without them it fails after unpacking has already
  // succeeded.
  linz.placeTables = false;
  serveMap("/maps/map5.v35.zip", linz);

  EXPECT_EQ(download(offered(5)), std::string("failed: ") + kFailure);
  // Neither a file nor a row remains, so a failure at the index step undoes the installation as
  // well.
  EXPECT_FALSE(base::files::exists(inMaps("map5.orvdb")));
  EXPECT_FALSE(installedVersion(5));
}

TEST_F(MapDownloadTest, AnInstalledMapIsRegisteredPooledAndItsOldTilesCleaned) {
  writeStyleSheet("orvane", ORVMap::kOrvaneDefaultStylesheetTimeStamp);
  serveMap("/indexed/v6/vienna.v45.zip", {"vienna"});
  // The low-zoom tile belongs to map 20 and still has to go, since that cache is cleared as a
  // whole. In the high-zoom cache just the tile of map 1 goes and that of map 20 stays.
  storeTile(ORVTileCache::kLowCacheFileName, 1, 20);
  storeTile(ORVTileCache::kHighCacheFileName, 2, 1);
  storeTile(ORVTileCache::kHighCacheFileName, 3, 20);
  auto vienna = offered(1);
  vienna->setIsWikipediaDownloaded(true);  // wanted: the articles come next

  EXPECT_EQ(download(vienna), "successful");
  // The service works on the very record it was given, so the caller sees the file name, date and
  // configuration filled in.
  EXPECT_EQ(service->downloadMap(), vienna);
  EXPECT_EQ(vienna->fileName(), "vienna.orvdb");
  // A missing date counts as 0 and fails; 60 seconds allow for a slow run.
  EXPECT_NEAR(vienna->downloadDate().value_or(0), base::dates::now(), 60);
  EXPECT_EQ(vienna->center().latitude, 48.2085) << "MAP_CONFIG was read";
  EXPECT_EQ(installedVersion(1), 45);
  EXPECT_EQ(textFromMapsList("select FILE_NAME from MAPS where MAP_ID = 1"), "vienna.orvdb");
  EXPECT_EQ(integerFromMapsList("select IS_WIKIPEDIA_DOWNLOADED from MAPS where MAP_ID = 1"), 0)
      << "recorded once the article download has installed them";
  // The pool takes the downloaded record itself and not a copy read back from the list.
  EXPECT_EQ(poolMap(1), vienna);

  EXPECT_EQ(tileRows(ORVTileCache::kLowCacheFileName), 0) << "low-zoom cache cleared";
  EXPECT_EQ(tileRows(ORVTileCache::kHighCacheFileName, "MAP_ID = 1"), 0);
  EXPECT_EQ(tileRows(ORVTileCache::kHighCacheFileName, "MAP_ID = 20"), 1);
  EXPECT_GE(service->downloadDuration(), 0);
}

TEST_F(MapDownloadTest, AMissingStyleSheetIsDownloadedBeforeTheMapIsRegistered) {
  serveMap("/indexed/v6/vienna.v45.zip", {"vienna"});
  serveStyleSheet();

  EXPECT_EQ(download(offered(1)), "successful");
  // The style sheet goes through the same probe and transfer as a map.
  EXPECT_EQ(paths("/indexed/v6/orvane_1373637631.zip"), (std::vector<std::string>{"HEAD", "GET"}));
  EXPECT_TRUE(base::files::exists(inMaps("orvane_1373637631/orvane.rsdb")));
  EXPECT_EQ(installedVersion(1), 45);
  EXPECT_TRUE(poolMap(1));
}

TEST_F(MapDownloadTest, AStyleSheetThatCannotBeDownloadedLeavesNoMapBehind) {
  serveMap("/indexed/v6/vienna.v45.zip", {"vienna"});  // no style sheet on the server
  // Taken before the download, so that working folders and partly installed files would show up as
  // a difference.
  const auto before = mapsDirectoryEntries();

  EXPECT_EQ(download(offered(1)), std::string("failed: ") + kFailure);
  EXPECT_EQ(mapsDirectoryEntries(), before);
  EXPECT_FALSE(installedVersion(1));
  EXPECT_FALSE(poolMap(1));
  // After a failure the service no longer names a current map.
  EXPECT_FALSE(service->downloadMap());
}

// --- Updates --------------------------------------------------------------------------

TEST_F(MapDownloadTest, AnUpdateReplacesTheInstalledMapOfTheSameId) {
  auto old = installOldVienna();
  serveMap("/indexed/v6/vienna.v45.zip", {"vienna"});
  // Fetched after the old map was installed; it is a separate object with the same id, which the
  // pool check below depends on.
  auto update = offered(1);

  EXPECT_EQ(download(update), "successful");
  EXPECT_EQ(base::files::readFile(inMaps("vienna.orvbin")), binaryMapOf({"vienna"}));
  EXPECT_FALSE(base::files::exists(inMaps("vienna.idx"))) << "not in the new archive";
  EXPECT_FALSE(base::files::exists(
      base::files::join(ORVMap::wikiDirectoryPath(), "wikipedia_1_en/index.html")));
  EXPECT_EQ(installedVersion(1), 45);
  // The old row was replaced, not joined by a second one for the same map.
  EXPECT_EQ(integerFromMapsList("select count(*) from MAPS"), 1);
  // The pool now holds the new record, although simply adding a record with a known id would have
  // kept the old one.
  EXPECT_EQ(poolMap(1), update);
  EXPECT_EQ(ORVMapDatabasePool::sharedInstance()->maps()->size(), 1u);
  base::drainGlobalQueues();
  for (const auto& entry : mapsDirectoryEntries()) {
    // The search is anchored at position 0, so it matches names that start with a dot, as the
    // service's working folders do.
    EXPECT_NE(entry.rfind(".", 0), 0u) << "left behind: " << entry;
  }
}

// A tile cache whose purge fails: the update installs the map (it is usable)
// but says so instead of reporting a clean installation.
TEST_F(MapDownloadTest, AnUpdateWhoseOldTilesCannotBeDroppedSaysSo) {
  // Reports failure for the purge of a single map while clearing the low-zoom cache does nothing.
  // This isolates the one step whose failure must not undo the update.
  struct FailingCleaner : ORVTileCacheCleaner {
    void clearLowZoomCache() override {}
    bool cleanCacheForMap(const ORVMap&) override { return false; }
  };
  installOldVienna();
  serveMap("/indexed/v6/vienna.v45.zip", {"vienna"});
  // The cleaner is set on the class and not on one map, so the test has to put the real one back
  // before its second download.
  ORVMap::setTileCacheCleaner(std::make_shared<FailingCleaner>());
  EXPECT_EQ(download(offered(1)), "successful");
  EXPECT_EQ(installedVersion(1), 45);
  // Success alone would hide the problem, so the service keeps it as a flag that callers can ask
  // for.
  EXPECT_TRUE(service->staleTilesMayBeCached());
  bool said = false;
  for (const auto& line : takeLogged()) {
    said = said || line.find("old tiles could not be dropped") != std::string::npos;
  }
  EXPECT_TRUE(said);

  // The next clean installation is reported as one.
  ORVMap::setTileCacheCleaner(std::make_shared<ORVTileCacheMapCleaner>());
  serveMap("/indexed/v6/vienna.v45.zip", {"vienna"});
  EXPECT_EQ(download(offered(1)), "successful");
  // The flag describes the latest installation and must not stay set from an earlier one.
  EXPECT_FALSE(service->staleTilesMayBeCached());
}

TEST_F(MapDownloadTest, AnUpdateUnderANewBaseNameRemovesTheOldFiles) {
  installOldVienna("vienna-old");
  serveMap("/indexed/v6/vienna.v45.zip", {"vienna"});

  EXPECT_EQ(download(offered(1)), "successful");
  // The new archive brings no files of these names, so they would stay as orphans if the update
  // just overwrote its own.
  for (const char* name : {"vienna-old.orvdb", "vienna-old.orvbin", "vienna-old.idx"}) {
    EXPECT_FALSE(base::files::exists(inMaps(name))) << name;
  }
  EXPECT_TRUE(base::files::exists(inMaps("vienna.orvdb")));
  EXPECT_EQ(textFromMapsList("select FILE_NAME from MAPS where MAP_ID = 1"), "vienna.orvdb");
}

TEST_F(MapDownloadTest, AFailedUpdateLeavesTheOldMapWorking) {
  // Each case fails at another stage: in unpacking (nothing was put in
  // place), after the files were put in place (they are taken out again),
  // and while the map waits for its style sheet.
  auto damaged = packageArchive({"vienna"}, scratch);
  // Half an archive lacks the directory that ZIP keeps at its end.
  damaged.resize(damaged.size() / 2);
  // The package folder was written by the packageArchive call above, so this read has to come
  // after it.
  const std::string goodDatabase =
      base::files::readFile(base::files::join(scratch, "package-vienna/vienna.orvdb")).value();
  // A whole map database and the given entries.
  auto withGoodDatabase = [&](std::vector<ZipEntry> entries) {
    // Puts the intact database first, so that a failure comes from the entries a case adds and not
    // from a missing map.
    entries.insert(entries.begin(), ZipEntry{"vienna.orvdb", goodDatabase});
    const std::string path = base::files::join(scratch, "files.zip");
    EXPECT_TRUE(cataloguetest::writeZip(path, entries));
    return base::files::readFile(path).value_or("");
  };
  PackageArchive noDatabase{"vienna"};
  // An intact map that asks for a style sheet the server does not offer. It fails late, when the
  // new files have already replaced the old ones.
  PackageArchive newStyle{"vienna"};
  newStyle.config.stylesheetName = "winter";
  newStyle.config.stylesheetCreatedAt = 1400000000;
  struct Case {
    const char* name;
    std::string archive;
  } cases[] = {
      {"a cut-off archive", damaged},
      {"a map database that is no database",
       [&] {
         // 3000 bytes of text have a plausible size but no database header, so the damage shows
         // when the file is opened.
         const std::string path = base::files::join(scratch, "garbage.zip");
         cataloguetest::writeZip(path, {{"vienna.orvdb", std::string(3000, 'x'), false, false},
                                        {"vienna.orvbin", "new binary map", false, false}});
         return base::files::readFile(path).value_or("");
       }()},
      {"an archive without the map database",
       [&] {
         const std::string path = base::files::join(scratch, "nodb.zip");
         cataloguetest::writeZip(path, {{"vienna.orvbin", "new binary map", false, false}});
         return base::files::readFile(path).value_or("");
       }()},
      {"a style sheet the server does not have", packageArchive(newStyle, scratch)},
      // What such archives added goes with the undo.
      {"a stray file beside a damaged database",
       [&] {
         const std::string path = base::files::join(scratch, "stray.zip");
         cataloguetest::writeZip(path, {{"vienna.orvdb", std::string(3000, 'x'), false, false},
                                        {"readme.txt", "read me", false, false}});
         return base::files::readFile(path).value_or("");
       }()},
      // The renderer draws from the binary map alone: without it every tile
      // would be blank, and cached so.
      {"an archive without the binary map", withGoodDatabase({})},
      // Each file of the map is opened with its own reader before the map is accepted.
      {"a damaged binary map", withGoodDatabase({{"vienna.orvbin", "not a binary map"}})},
      {"a cut-off binary map",
       withGoodDatabase({{"vienna.orvbin", binaryMapOf({"vienna"}).substr(0, 60)}})},
      {"a binary map twice, the last one damaged",
       withGoodDatabase(
           {{"vienna.orvbin", binaryMapOf({"vienna"})}, {"vienna.orvbin", "not a binary map"}})},
      {"a damaged add-on database", withGoodDatabase({{"vienna.orvdbAddon", "not a database"}})},
      {"an add-on database without its features",
       withGoodDatabase({{"vienna.orvdbAddon",
                          [&] {
                            // A valid database with an unrelated table: it opens without error, so
                            // the check has to look for the expected content. It is closed before
                            // the file is read back, so that its pages are on disk.
                            const std::string path = base::files::join(scratch, "addon.db");
                            base::Database db;
                            EXPECT_TRUE(db.open(path));
                            EXPECT_TRUE(db.execute("CREATE TABLE t (x)"));
                            db.close();
                            return base::files::readFile(path).value();
                          }()}})},
      {"a damaged place index", withGoodDatabase({{"vienna.idx", "not an index"}})},
      {"a cut-off boundary index", withGoodDatabase({{"vienna.bidx", std::string("\x78\x0b")}})},
      {"a new style-sheet folder beside a damaged database",
       [&] {
         const std::string path = base::files::join(scratch, "newstyle.zip");
         // The folder is new to the device, so the undo has to remove it along with the other
         // files.
         cataloguetest::writeZip(path, {{"vienna.orvdb", std::string(3000, 'x'), false, false},
                                        {"vienna.idx", "new index", false, false},
                                        {"winter_1400000000/orvane.rsdb", "style", false, false}});
         return base::files::readFile(path).value_or("");
       }()},
  };
  auto old = installOldVienna();
  // The snapshot serves all cases. A case that left something behind would therefore also fail the
  // ones after it.
  const auto entries = mapsDirectoryEntries();
  const auto oldDatabase = base::files::readFile(inMaps("vienna.orvdb"));
  // Opens the old database before the updates start, so the cases run against a map that is in
  // use.
  ASSERT_TRUE(old->mapDB()) << "the old map is in use";

  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    serve("/indexed/v6/vienna.v45.zip", c.archive);
    EXPECT_EQ(download(offered(1)), std::string("failed: ") + kFailure);
    base::drainGlobalQueues();
    EXPECT_EQ(mapsDirectoryEntries(), entries);
    EXPECT_EQ(base::files::readFile(inMaps("vienna.orvdb")), oldDatabase);
    EXPECT_EQ(base::files::readFile(inMaps("vienna.orvbin")), "old binary map");
    EXPECT_EQ(base::files::readFile(inMaps("vienna.idx")), "old index");
    EXPECT_TRUE(base::files::exists(
        base::files::join(ORVMap::wikiDirectoryPath(), "wikipedia_1_en/index.html")));
    EXPECT_EQ(installedVersion(1), 44);
    // The same object must still be the member, since map views may hold on to it.
    EXPECT_EQ(poolMap(1), old);
    EXPECT_EQ(old->fileName(), "vienna.orvdb");
    ASSERT_TRUE(old->mapDB());
    // Clearing the mark forces a real read. Without this the record would answer from what it had
    // read before, and a dead connection would go unnoticed.
    old->setDidReadAdditionalPropertiesFromMapDB(false);
    old->readAdditionalPropertiesFromMapDB();
    EXPECT_TRUE(old->didReadAdditionalPropertiesFromMapDB());
  }
}

// --- Hostile archives -----------------------------------------------------------------

TEST_F(MapDownloadTest, AnArchiveMayBringOnlyItsOwnMapsFiles) {
  // Vienna 44 installed, Linz ("map5") and the catalogue beside it, and the
  // shared style sheet: none of them may change through Vienna's archive.
  installOldVienna();
  mapFiles("map5", 5, 35, "Linz");
  packageArchive({"vienna"}, scratch);
  // A real map database, so that a refusal comes from the additional entry and not from the map
  // itself.
  const std::string good =
      base::files::readFile(base::files::join(scratch, "package-vienna/vienna.orvdb")).value();
  const std::string style = "orvane_1373637631/orvane.rsdb";
  const std::string catalogueName = "LumivoDownloadList_60.sqlite";
  // Compared byte by byte after each archive. Vienna's own files are in the list too, since a
  // refused update must leave them alone.
  const std::vector<std::string> guarded = {"map5.orvdb", ORVMapsList::kFileName, catalogueName,
                                            style,        "vienna.orvdb",         "vienna.orvbin"};
  struct Case {
    const char* label;
    std::vector<ZipEntry> entries;
    bool installed;
  } cases[] = {
      {"another map's database", {{"vienna.orvdb", good}, {"map5.orvdb", "evil"}}, false},
      {"another map's database as a directory",
       {{"vienna.orvdb", good}, {"map5.orvdb/", ""}},
       false},
      {"its own database as a directory", {{"vienna.orvdb/", ""}, {"vienna.orvbin", "x"}}, false},
      {"the maps list", {{"vienna.orvdb", good}, {ORVMapsList::kFileName, "evil"}}, false},
      {"the catalogue", {{"vienna.orvdb", good}, {catalogueName, "evil"}}, false},
      {"a file of no map", {{"vienna.orvdb", good}, {"readme.txt", "read me"}}, false},
      // 1.5 MiB may be installed for a map of 0.5 MB (the free-space rule).
      {"a bomb", {{"vienna.orvdb", good}, {"vienna.orvbin", std::string(4 << 20, '\0')}}, false},
      // Its own style-sheet folder may come along, but never over the installed one.
      {"the shared style sheet",
       {{"vienna.orvdb", good}, {"vienna.orvbin", binaryMapOf({"vienna"})}, {style, "evil"}},
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const auto entries = mapsDirectoryEntries();
    std::map<std::string, std::optional<std::string>> before;
    // A file that does not exist is recorded as an empty optional, so an archive that creates it
    // is noticed as well.
    for (const auto& name : guarded) before[name] = base::files::readFile(inMaps(name));
    const std::string path = base::files::join(scratch, "hostile.zip");
    ASSERT_TRUE(cataloguetest::writeZip(path, c.entries));
    serve("/indexed/v6/vienna.v45.zip", base::files::readFile(path).value());
    auto vienna = offered(1);
    // Sets the size from which the limit for unpacking follows: 4 MiB of zeros shrink to little in
    // the archive but exceed the 1.5 MiB allowed.
    vienna->setSize(0.5f);

    EXPECT_EQ(download(vienna), c.installed ? "successful" : std::string("failed: ") + kFailure);
    base::drainGlobalQueues();
    // Even the accepted archive has to leave Linz, the catalogue and the installed style sheet
    // untouched.
    for (const auto& name : guarded) {
      // An installation rewrites its own files and its row in the maps list.
      if (c.installed && (name.rfind("vienna.", 0) == 0 || name == ORVMapsList::kFileName)) {
        continue;
      }
      EXPECT_TRUE(base::files::readFile(inMaps(name)) == before[name]) << name << " changed";
    }
    if (!c.installed) {
      EXPECT_EQ(mapsDirectoryEntries(), entries);
    }
    // The accepted archive is the last row on purpose: once version 45 is installed, a refused
    // archive after it would no longer find 44.
    EXPECT_EQ(installedVersion(1), c.installed ? 45 : 44);
  }
}

TEST_F(MapDownloadTest, AnEntryNamingAnotherMapsFilesIsRefusedBeforeTheTransfer) {
  // Linz (map 5) installed from "map5.orvdb"; catalogue entries of other maps
  // name Linz's files.
  auto linz = installMap("map5", 5, 35, "Linz");
  ASSERT_TRUE(base::files::writeFileAtomically(inMaps("map5.orvbin"), "Linz's binary map"));
  ORVMapDatabasePool::sharedInstance()->addMap(linz);
  const auto linzDatabase = base::files::readFile(inMaps("map5.orvdb"));
  const auto entries = mapsDirectoryEntries();
  auto catalogue = testCatalogue();
  // Both names lead to the installed name map5.orvdb: one loses its version part and the other has
  // none.
  const std::pair<std::int64_t, std::string> offers[] = {{70, "map5.v36.zip"}, {71, "map5.zip"}};
  for (const auto& [id, fileName] : offers) {
    catalogue.maps.push_back(catalogueMap(id, "Casino", "AT", 1, 36));
    // The added entry is changed in place, so the file name is the only thing that clashes with
    // Linz.
    catalogue.maps.back().fileName = fileName;
    serveMap("/maps/" + fileName, {"map5"});
  }
  useCatalogue(catalogue);
  const auto pooled = poolMap(5);
  ASSERT_TRUE(pooled);
  for (const auto& [id, fileName] : offers) {
    SCOPED_TRACE(fileName);
    // Throws away earlier lines, so the count below covers this download alone.
    takeLogged();
    EXPECT_EQ(download(offered(id)), std::string("failed: ") + kFailure);
    const auto logged = takeLogged();
    // Not even a probe is sent, so the clash is found from the names before any request for the
    // archive.
    EXPECT_TRUE(paths("/maps/" + fileName).empty()) << "nothing is fetched";
    EXPECT_EQ(mapsDirectoryEntries(), entries);
    EXPECT_EQ(base::files::readFile(inMaps("map5.orvdb")), linzDatabase);
    EXPECT_EQ(base::files::readFile(inMaps("map5.orvbin")), "Linz's binary map");
    EXPECT_EQ(integerFromMapsList("select count(*) from MAPS"), 1);
    EXPECT_EQ(textFromMapsList("select FILE_NAME from MAPS where MAP_ID = 5"), "map5.orvdb");
    EXPECT_EQ(poolMap(5), pooled);
    // Exactly one line explains the refusal and names the map that owns the files, as the delegate
    // gets just the general message.
    EXPECT_EQ(std::count_if(logged.begin(), logged.end(),
                            [](const std::string& line) {
                              return line.find("names the files of the installed map 5") !=
                                     std::string::npos;
                            }),
              1)
        << ::testing::PrintToString(logged);
  }
  // Linz's own update still replaces them.
  serveMap("/maps/map5.v35.zip", {"map5"});
  // Needed from here on only: the refused downloads never came as far as a style sheet.
  writeStyleSheet("orvane", ORVMap::kOrvaneDefaultStylesheetTimeStamp);
  EXPECT_EQ(download(offered(5)), "successful");
}

TEST_F(MapDownloadTest, TheTransferStopsAtItsBoundOverTheCatalogueSize) {
  writeStyleSheet("orvane", ORVMap::kOrvaneDefaultStylesheetTimeStamp);
  const auto entries = mapsDirectoryEntries();
  // One server never ends its body and the other sends 3 MiB where 2.25 MiB may come. The limit
  // therefore has to be applied while data arrives.
  struct Case {
    const char* label;
    std::function<void()> serve;
  } cases[] = {
      {"a body without end", [&] { server.serveEndless("/indexed/v6/vienna.v45.zip"); }},
      {"a file larger than announced",
       [&] { serve("/indexed/v6/vienna.v45.zip", TestHttpServer::patternBody(3 << 20)); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    c.serve();
    auto vienna = offered(1);
    vienna->setSize(1.0f);  // 1.25 MiB + 1 MiB may come
    EXPECT_EQ(download(vienna), std::string("failed: ") + kFailure);
    EXPECT_EQ(mapsDirectoryEntries(), entries);
    const std::string resume = ORVDownloadService::getFileResumePath("vienna.v45.zip");
    // What has arrived may stay for resuming, but at most 1310720 + 1048576 = 2359296 bytes of it.
    // A missing file counts as 0.
    EXPECT_LE(base::files::fileSize(resume).value_or(0), 1.25 * (1 << 20) + (1 << 20));
  }
}

TEST_F(MapDownloadTest, ACompressedMapFileStopsAtItsBound) {
  writeStyleSheet("orvane", ORVMap::kOrvaneDefaultStylesheetTimeStamp);
  // A real map database padded to 8 MiB: a few kB compressed.
  packageArchive({"vienna"}, scratch);
  const std::string database = base::files::join(scratch, "package-vienna/vienna.orvdb");
  {
    // The inner block closes the database before the file is read, so the padding is in the file
    // that gets compressed.
    base::Database db;
    ASSERT_TRUE(db.open(database));
    ASSERT_TRUE(db.execute("CREATE TABLE padding (data BLOB)"));
    // 8388608 zero bytes compress to almost nothing, so the transfer stays within its own limit
    // and the limit on the unpacked size has to stop it.
    ASSERT_TRUE(db.update("INSERT INTO padding VALUES (zeroblob(8388608))"));
  }
  const auto compressed = base::zlib::gzipCompress(base::files::readFile(database).value());
  ASSERT_TRUE(compressed);
  auto catalogue = testCatalogue();
  for (auto& map : catalogue.maps) {
    // The file name decides how the download is unpacked; this one is a single compressed database
    // and no archive.
    if (map.id == 1) map.fileName = "vienna.orvdb.gz";
  }
  useCatalogue(catalogue);
  serve("/indexed/v6/vienna.orvdb.gz", *compressed);
  auto vienna = offered(1);
  vienna->setSize(1.0f);  // 3 MiB may be installed

  EXPECT_EQ(download(vienna), std::string("failed: ") + kFailure);
  // The partly unpacked database must not appear under its final name.
  EXPECT_FALSE(base::files::exists(inMaps("vienna.orvdb")));
  EXPECT_FALSE(installedVersion(1));
}

TEST_F(MapDownloadTest, AStyleSheetArchiveMayBringOnlyItsOwnFolder) {
  mapFiles("map5", 5, 35, "Linz");
  const auto linz = base::files::readFile(inMaps("map5.orvdb"));
  // Removes the style sheet, so that Vienna's installation has to fetch the archive under test.
  base::files::removeAll(inMaps("orvane_1373637631"));
  serveMap("/indexed/v6/vienna.v45.zip", {"vienna"});
  const std::string path = base::files::join(scratch, "style.zip");
  // The folder is the expected one and the second entry belongs to another map, so the archive has
  // to be refused as a whole.
  ASSERT_TRUE(cataloguetest::writeZip(
      path, {{"orvane_1373637631/orvane.rsdb", "style"}, {"map5.orvdb", "evil"}}));
  serve("/indexed/v6/orvane_1373637631.zip", base::files::readFile(path).value());
  const auto entries = mapsDirectoryEntries();

  EXPECT_EQ(download(offered(1)), std::string("failed: ") + kFailure);
  EXPECT_EQ(base::files::readFile(inMaps("map5.orvdb")), linz);
  // Vienna itself was intact but is undone too, since it cannot be drawn without its style sheet.
  EXPECT_EQ(mapsDirectoryEntries(), entries);
}

// --- Interrupted installations --------------------------------------------------------

TEST_F(MapDownloadTest, WorkingFoldersOfAnEndedProgramAreSweptAtTheNextInstallation) {
  writeStyleSheet("orvane", ORVMap::kOrvaneDefaultStylesheetTimeStamp);
  serveMap("/indexed/v6/vienna.v45.zip", {"vienna"});
  mapFiles("map5", 5, 35, "Linz");
  const auto linz = base::files::readFile(inMaps("map5.orvdb"));
  // An update of Linz killed after its new files were put in place: the
  // kept folder names the map, its old database is kept, its new one in place.
  const std::string kept = inMaps(".replaced-999999999-a");
  // Creates the folder along with a placeholder, which the rename in the next step replaces with
  // the real old database.
  touch(base::files::join(kept, "map5.orvdb"));
  ASSERT_TRUE(base::files::rename(inMaps("map5.orvdb"), base::files::join(kept, "map5.orvdb")));
  // Names the map the kept files belong to, so that the sweep knows which new files to take out
  // again.
  ASSERT_TRUE(base::files::writeFileAtomically(base::files::join(kept, "base"), "map5"));
  ASSERT_TRUE(base::files::writeFileAtomically(inMaps("map5.orvdb"), "unchecked new database"));
  ASSERT_TRUE(base::files::writeFileAtomically(inMaps("map5.orvbin"), "unchecked new binary"));
  // Unpacking and removal folders, of an older program (no process id) too.
  for (const char* name : {".unpacking-999999999-b", ".unpacking-c", ".removed-999999999-d"}) {
    touch(base::files::join(inMaps(name), "vienna.orvdb"));
  }
  // A folder of a program that still runs stays.
  const std::string running = inMaps(".unpacking-" + std::to_string(getppid()) + "-e");
  touch(base::files::join(running, "x"));

  EXPECT_EQ(download(offered(1)), "successful");
  // The interrupted update is rolled back to the last state known to work, not completed from its
  // unchecked files.
  EXPECT_EQ(base::files::readFile(inMaps("map5.orvdb")), linz) << "put back";
  EXPECT_FALSE(base::files::exists(inMaps("map5.orvbin"))) << "not part of Linz before";
  for (const auto& entry : mapsDirectoryEntries()) {
    if (entry.rfind(".", 0) == 0) {
      // The folder of the running process is the single dot entry allowed to remain.
      EXPECT_EQ(inMaps(entry), running) << "left behind: " << entry;
    }
  }
  EXPECT_TRUE(base::files::exists(running));
}

TEST_F(MapDownloadTest, AnUpdateWaitingForItsStyleSheetKeepsItsFolderThroughTheSweep) {
  // The style-sheet download sweeps before it installs; the update's kept
  // files are in use then and must survive it, so that the failure undoes.
  auto old = installOldVienna();
  // The map is intact, so its files are put in place before the new style sheet is requested.
  PackageArchive newStyle{"vienna"};
  newStyle.config.stylesheetName = "winter";
  newStyle.config.stylesheetCreatedAt = 1400000000;
  serveMap("/indexed/v6/vienna.v45.zip", newStyle);
  const std::string path = base::files::join(scratch, "winter.zip");
  // The archive opens but lacks the file a style sheet needs. The failure thus comes after the
  // sweep, when the kept files are required for the undo.
  ASSERT_TRUE(cataloguetest::writeZip(path, {{"winter_1400000000/winter.rsdb", "no orvane.rsdb"}}));
  serve("/indexed/v6/winter_1400000000.zip", base::files::readFile(path).value());
  const auto entries = mapsDirectoryEntries();

  EXPECT_EQ(download(offered(1)), std::string("failed: ") + kFailure);
  base::drainGlobalQueues();
  EXPECT_EQ(base::files::readFile(inMaps("vienna.orvbin")), "old binary map");
  EXPECT_EQ(base::files::readFile(inMaps("vienna.idx")), "old index");
  EXPECT_EQ(mapsDirectoryEntries(), entries);
  EXPECT_EQ(installedVersion(1), 44);
}

// --- Cancellation ---------------------------------------------------------------------

TEST_F(MapDownloadTest, ACancelDuringTheCatalogueRefreshOrTheProbeStartsNoTransfer) {
  writeStyleSheet("orvane", ORVMap::kOrvaneDefaultStylesheetTimeStamp);
  struct Case {
    const char* name;
    const char* method;
    std::string path;
    // 90000 seconds is more than a day and forces a refresh; 0 skips it, so the probe becomes the
    // first request.
    double catalogueAge;
  } cases[] = {{"refresh", "GET", "/indexed/v6/LumivoDownloadList_60.sqlite", 90000},
               {"probe", "HEAD", "/indexed/v6/vienna.v45.zip", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The request list is compared as a whole, so those of the previous row have to go.
    server.clearRequests();
    setCatalogueAge(c.catalogueAge);
    // The server holds the request until the test has cancelled.
    std::promise<void> arrived;
    // Two signals fix the order: the server reports the request, the test cancels, and the server
    // may answer after that.
    std::promise<void> cancelled;
    // The handler is stored as a copyable function, so it needs a shared future, which can be
    // copied.
    auto released = cancelled.get_future().share();
    const std::string body = c.method == std::string("GET")
                                 ? catalogueFile(testCatalogue(), scratch)
                                 : packageArchive({"vienna"}, scratch);
    // Only the first matching request is held. A second one would set the arrived promise again,
    // which throws.
    std::atomic<bool> held{false};
    // The handler is registered for GET but sees HEAD requests too, which is why it compares the
    // method itself.
    server.handle("GET", c.path, [&, released, body](const TestHttpServer::Request& request) {
      if (request.method == c.method && !held.exchange(true)) {
        arrived.set_value();
        // The time limit keeps the server thread from hanging if the test never gives its signal.
        released.wait_for(std::chrono::seconds(20));
      }
      TestHttpServer::Response response;
      response.body = body;
      return response;
    });
    auto vienna = offered(1);
    // The download starts on its own thread, as the test has to stay free to cancel while the
    // request is held.
    std::thread downloading([&] { service->startMapDownload(vienna); });
    EXPECT_EQ(arrived.get_future().wait_for(std::chrono::seconds(20)), std::future_status::ready);
    // Cancelled before the answer is released, so the service learns of it when the request
    // returns and must stop there.
    service->cancelDownload();
    cancelled.set_value();
    downloading.join();
    base::drainGlobalQueues();
    base::RunLoop::main().pump();

    // A cancel is the user's own doing and is reported neither as a failure nor as a success.
    EXPECT_TRUE(delegate->calls.empty());
    EXPECT_FALSE(service->downloadService()->urlConnection());
    EXPECT_EQ(net::NetworkActivityIndicator::count(), 0);
    // The held probe itself was already sent, so one HEAD is expected in that row; in the refresh
    // row the archive is never asked for.
    const auto expected = c.method == std::string("HEAD") ? std::vector<std::string>{"HEAD"}
                                                          : std::vector<std::string>{};
    EXPECT_EQ(paths("/indexed/v6/vienna.v45.zip"), expected) << "no transfer";
    EXPECT_FALSE(installedVersion(1));
    EXPECT_FALSE(service->downloadMap());
    // The handler refers to promises of this iteration and must not outlive them.
    server.remove(c.path);
  }
}

TEST_F(MapDownloadTest, ACancelWhileTheStyleSheetLoadsPutsTheOldMapBack) {
  auto old = installOldVienna();
  PackageArchive newStyle{"vienna"};
  newStyle.config.stylesheetName = "winter";
  newStyle.config.stylesheetCreatedAt = 1400000000;
  serveMap("/indexed/v6/vienna.v45.zip", newStyle);
  const std::string style = styleSheetArchive("winter", 1400000000, scratch);
  // The transfer stops halfway, which holds the update between its installed files and its
  // registration.
  server.serveFile("/indexed/v6/winter_1400000000.zip",
                   TestHttpServer::File(style).withETag("\"s\"").stallingAt(style.size() / 2));
  const auto entries = mapsDirectoryEntries();

  service->startMapDownload(offered(1));
  // Waits for the style sheet's request, which is sent only after the map's files were put in
  // place.
  ASSERT_TRUE(base::RunLoop::main().runUntil(
      [&] { return !server.requestsFor("/indexed/v6/winter_1400000000.zip").empty(); }, 20.0));
  ASSERT_EQ(base::files::readFile(inMaps("vienna.orvbin")), binaryMapOf({"vienna"}))
      << "the new files are in place";
  // Cancelling comes before releasing the stall; the other way round the style sheet could arrive
  // and complete the update.
  service->cancelDownload();
  server.releaseStalls();
  base::drainGlobalQueues();
  base::RunLoop::main().pump();

  EXPECT_TRUE(delegate->calls.empty());
  EXPECT_EQ(mapsDirectoryEntries(), entries);
  EXPECT_EQ(base::files::readFile(inMaps("vienna.orvbin")), "old binary map");
  // The list still names the old version, so the row is not touched before the style sheet is
  // there.
  EXPECT_EQ(installedVersion(1), 44);
  EXPECT_EQ(poolMap(1), old);
}

// --- Catalogue refresh ----------------------------------------------------------------

TEST_F(MapDownloadTest, TheCatalogueIsOutdatedOneSecondAfterADay) {
  // A fixed clock makes the ages exact; with real time the limit at 86400 could be passed between
  // two statements.
  base::VirtualClock clock(1'700'000'000.0);
  base::ScopedClockOverride override(clock);
  struct Case {
    double age;
    bool outdated;
  } cases[] = {{86401, true}, {86400, false}, {0, false}};
  for (const auto& c : cases) {
    setCatalogueAge(c.age);
    EXPECT_EQ(ORVMapsListFileDownload::isOutdated(), c.outdated) << c.age;
  }
  // Without a recorded date there is no age to compare, and the catalogue has to count as
  // outdated.
  base::UserDefaults::standard().removeObjectForKey(ORVMapsListFileDownload::kLastDownloadKey);
  EXPECT_TRUE(ORVMapsListFileDownload::isOutdated()) << "never downloaded";
}

TEST_F(MapDownloadTest, ADamagedCatalogueIsFetchedAgainAtOnce) {
  writeStyleSheet("orvane", ORVMap::kOrvaneDefaultStylesheetTimeStamp);
  serve("/indexed/v6/LumivoDownloadList_60.sqlite", catalogueFile(testCatalogue(), scratch));
  serveMap("/indexed/v6/vienna.v45.zip", {"vienna"});
  // Taken while the catalogue is still readable; afterwards it would give no record to start the
  // download with.
  auto vienna = offered(1);
  setCatalogueAge(0);  // refreshed just now, then damaged
  {
    // The lock covers both closing and overwriting, so no other thread can open the catalogue
    // between the two steps.
    std::lock_guard lock(ORVMapCatalogue::catalogueLock());
    ORVMapCatalogue::closeDBDownload();
    ASSERT_TRUE(base::files::writeFileAtomically(cataloguePath(), std::string(4096, 'x')));
  }
  EXPECT_FALSE(ORVMapCatalogue::getDownloadMapWithMapID(1)) << "it answers nothing";
  // The age is 0, so this answer comes from the state of the file and not from its date.
  EXPECT_TRUE(ORVMapsListFileDownload::isOutdated());

  EXPECT_EQ(download(vienna), "successful");
  // One transfer without a probe repairs the catalogue, and the map's download then carries on in
  // the same call.
  EXPECT_EQ(paths("/indexed/v6/LumivoDownloadList_60.sqlite"), std::vector<std::string>{"GET"});
  EXPECT_TRUE(ORVMapCatalogue::getDownloadMapWithMapID(1));
  EXPECT_FALSE(ORVMapsListFileDownload::isOutdated());
}

TEST_F(MapDownloadTest, AnOutdatedCatalogueIsRefreshedBeforeTheMap) {
  writeStyleSheet("orvane", ORVMap::kOrvaneDefaultStylesheetTimeStamp);
  auto newer = testCatalogue();
  for (auto& map : newer.maps) {
    if (map.id == 1) {
      map.fileName = "vienna.v46.zip";
      map.version = 46;
    }
  }
  serve("/indexed/v6/LumivoDownloadList_60.sqlite", catalogueFile(newer, scratch));
  serveMap("/indexed/v6/vienna.v46.zip", {"vienna"});
  // One second more than a day, the smallest whole age that triggers the refresh.
  setCatalogueAge(86401);

  // The record handed over still comes from the old catalogue. Version 46 is the only archive
  // served, so success means that the refreshed entry decided what to fetch.
  EXPECT_EQ(download(offered(1)), "successful");
  EXPECT_EQ(installedVersion(1), 46);
  EXPECT_FALSE(ORVMapsListFileDownload::isOutdated());
}

TEST_F(MapDownloadTest, ADownloadedCatalogueReplacesTheInstalledOne) {
  auto newer = testCatalogue();
  newer.maps.push_back(cataloguetest::catalogueMap(99, "Innsbruck", "AT", 1, 50));
  serve("/indexed/v6/LumivoDownloadList_60.sqlite", catalogueFile(newer, scratch));
  // An age of 1000 seconds lies outside the 60 seconds allowed below, so the check fails unless
  // the download records a new date.
  setCatalogueAge(1000);
  // Also opens the catalogue connection, so the later lookup shows that it was renewed and not
  // left on the old file.
  ASSERT_FALSE(ORVMapCatalogue::getDownloadMapWithMapID(99));

  EXPECT_TRUE(ORVMapsListFileDownload::downloadMapsListFile(client));
  EXPECT_TRUE(ORVMapCatalogue::getDownloadMapWithMapID(99)) << "the connection reads the new file";
  EXPECT_NEAR(ORVMapsListFileDownload::lastDownloadDate(),
              base::dates::toReferenceDate(base::dates::now()), 60);
  EXPECT_FALSE(
      base::files::exists(ORVDownloadService::getFileTempPath("LumivoDownloadList_60.sqlite")));
}

TEST_F(MapDownloadTest, ACatalogueThatIsNotUsableKeepsTheInstalledOne) {
  auto empty = testCatalogue();
  empty.maps.clear();
  auto longName = testCatalogue();
  // The file is a proper catalogue with maps in it; one oversized name is enough to refuse it.
  longName.maps.front().name["en"] = std::string(10000, 'n');
  struct Case {
    const char* name;
    std::optional<std::string> served;
    bool failWrite;
  } cases[] = {{"missing on the server", std::nullopt, false},
               {"not a database", std::string(5000, 'x'), false},
               {"no maps", catalogueFile(empty, scratch), false},
               {"a name of 10,000 bytes", catalogueFile(longName, scratch), false},
               {"a full disk", catalogueFile(testCatalogue(), scratch), true}};
  const auto installed = base::files::readFile(cataloguePath());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    setCatalogueAge(1000);
    // The date must not move on failure, or the next attempt would be put off by a day.
    const double recorded = ORVMapsListFileDownload::lastDownloadDate();
    if (c.served) {
      serve("/indexed/v6/LumivoDownloadList_60.sqlite", *c.served);
    } else {
      server.remove("/indexed/v6/LumivoDownloadList_60.sqlite");
    }
    // Armed directly before the call, so that the one failing write belongs to the download and
    // not to the preparation.
    if (c.failWrite) base::files::failNextWritesForTesting(1);
    EXPECT_FALSE(ORVMapsListFileDownload::downloadMapsListFile(client));
    EXPECT_EQ(base::files::readFile(cataloguePath()), installed);
    EXPECT_EQ(ORVMapsListFileDownload::lastDownloadDate(), recorded);
    // The installed catalogue must still answer, not merely be unchanged on disk.
    EXPECT_TRUE(ORVMapCatalogue::getDownloadMapWithMapID(1));
  }
}

// --- Tile cache ----------------------------------------------------------------------

TEST_F(MapDownloadTest, ClearingTheLowZoomCacheLeavesTheHighZoomTiles) {
  storeTile(ORVTileCache::kLowCacheFileName, 1, 20);
  // Tiles of two maps lie in the low-zoom cache, so an empty cache afterwards shows that clearing
  // does not go by map.
  storeTile(ORVTileCache::kLowCacheFileName, 2, 21);
  storeTile(ORVTileCache::kHighCacheFileName, 3, 20);
  ORVTileCache cache;
  cache.clearLowZoomCache();
  EXPECT_EQ(tileRows(ORVTileCache::kLowCacheFileName), 0);
  EXPECT_EQ(tileRows(ORVTileCache::kHighCacheFileName), 1);
}

}  // namespace
