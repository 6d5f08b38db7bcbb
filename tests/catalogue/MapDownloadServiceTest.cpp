// The map download and installation service and the catalogue refresh,
// against the scripted map file server.
#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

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
#include "citygen/StyleSheetWriter.h"
#include "mapview/tiles/ORVTileCache.h"
#include "platform/base/Clock.h"
#include "platform/base/Dates.h"
#include "platform/base/Files.h"
#include "platform/base/Log.h"
#include "platform/base/RunLoop.h"
#include "platform/base/SerialQueue.h"
#include "platform/base/UserDefaults.h"
#include "platform/net/CurlHttpClient.h"
#include "platform/net/DownloadTask.h"
#include "platform/net/NetworkActivityIndicator.h"

namespace {

using cataloguetest::catalogueFile;
using cataloguetest::PackageArchive;
using cataloguetest::packageArchive;
using cataloguetest::styleSheetArchive;
using orvtest::TestHttpServer;

constexpr const char* kFailure = "An error occurred while downloading the map.";

struct RecordingMapDelegate : ORVDownloadMapServiceDelegate {
  std::vector<std::string> calls;
  void mapDownloadFailed(const std::string& message) override {
    calls.push_back("failed: " + message);
  }
  void mapDownloadSuccessful() override { calls.push_back("successful"); }
};

class MapDownloadTest : public cataloguetest::MapServerTest {
 protected:
  void SetUp() override {
    MapServerTest::SetUp();
    service = ORVDownloadMapService::create(client);
    service->setDelegate(delegate);
  }
  void TearDown() override {
    service.reset();
    MapServerTest::TearDown();
  }

  // The catalogue's record of a map, as a store screen hands it over.
  std::shared_ptr<ORVMap> offered(std::int64_t mapId) {
    auto map = ORVMapCatalogue::getDownloadMapWithMapID(mapId);
    EXPECT_TRUE(map) << mapId;
    return map;
  }

  // Runs a download to its outcome; the outcome reported.
  std::string download(const std::shared_ptr<ORVMap>& map) {
    delegate->calls.clear();
    service->startMapDownload(map);
    EXPECT_TRUE(base::RunLoop::main().runUntil([&] { return !delegate->calls.empty(); }, 30.0));
    base::drainGlobalQueues();
    base::RunLoop::main().pump();
    return delegate->calls.empty() ? "nothing" : delegate->calls.front();
  }

  void writeStyleSheet(const std::string& name, std::int64_t timeStamp) {
    const auto status = citygen::StyleSheetWriter::write(mapsDirectory(), name, timeStamp);
    ASSERT_TRUE(status.ok()) << status.error();
  }

  // Vienna (map 1) installed as version 44 from "<base>.orvdb", in the list
  // and in the pool, with its binary map, its articles and its style sheet.
  std::shared_ptr<ORVMap> installOldVienna(const std::string& baseName = "vienna") {
    auto vienna = installMap(baseName, 1, 44, "Vienna");
    EXPECT_TRUE(base::files::writeFileAtomically(inMaps(baseName + ".orvbin"), "old binary map"));
    EXPECT_TRUE(base::files::writeFileAtomically(inMaps(baseName + ".idx"), "old index"));
    touch(base::files::join(ORVMap::wikiDirectoryPath(), "wikipedia_1_en/index.html"));
    ORVMapDatabasePool::sharedInstance()->addMap(vienna);
    return poolMap(1);
  }

  std::optional<std::int64_t> installedVersion(std::int64_t mapId) {
    return integerFromMapsList("select VERSION from MAPS where MAP_ID = " + std::to_string(mapId));
  }

  std::shared_ptr<ORVMap> poolMap(std::int64_t mapId) {
    for (const auto& map : ORVMapDatabasePool::sharedInstance()->maps().value_or(ORVMapSet())) {
      if (map->mapId() == mapId) return map;
    }
    return nullptr;
  }

  std::vector<std::string> paths(const std::string& path) {
    std::vector<std::string> found;
    for (const auto& request : server.requestsFor(path)) found.push_back(request.method);
    return found;
  }

  base::LogCapture quiet{[](base::LogLevel, const std::string&, const std::string&) {}};
  std::shared_ptr<RecordingMapDelegate> delegate = std::make_shared<RecordingMapDelegate>();
  std::shared_ptr<ORVDownloadMapService> service;
};

// --- Names and addresses --------------------------------------------------------------

TEST(MapDownloadNames, TheArchiveNameGivesTheInstalledDatabaseName) {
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
  serveMap("/indexed/v5/vienna.v45.zip", {"vienna"});

  EXPECT_EQ(download(offered(1)), "successful");
  EXPECT_EQ(paths("/indexed/v6/vienna.v45.zip"), std::vector<std::string>{"HEAD"});
  EXPECT_EQ(paths("/indexed/v5/vienna.v45.zip"), std::vector<std::string>{"GET"});
  EXPECT_EQ(base::files::readFile(inMaps("vienna.orvbin")), "binary map of vienna");
  EXPECT_TRUE(server.requestsFor("/indexed/v6/orvane_1373637631.zip").empty())
      << "the style sheet is on the device";
}

TEST_F(MapDownloadTest, ASqlMapGetsSixIndexesAnIndexedMapNone) {
  writeStyleSheet("orvane", ORVMap::kOrvaneDefaultStylesheetTimeStamp);
  serveMap("/maps/map5.v35.zip", {"map5"});
  serveMap("/indexed/v6/vienna.v45.zip", {"vienna"});

  EXPECT_EQ(download(offered(5)), "successful");
  EXPECT_EQ(indexNames("map5.orvdb"),
            (std::vector<std::string>{"ix10", "ix6", "ix7lat", "ix7lon", "ix8", "ix9"}));
  EXPECT_EQ(paths("/maps/map5.v35.zip"), (std::vector<std::string>{"HEAD", "GET"}));

  EXPECT_EQ(download(offered(1)), "successful");
  EXPECT_TRUE(indexNames("vienna.orvdb").empty());
}

TEST_F(MapDownloadTest, ASqlMapWithoutPlaceTablesFailsAtItsIndexes) {
  writeStyleSheet("orvane", ORVMap::kOrvaneDefaultStylesheetTimeStamp);
  PackageArchive linz{"map5"};
  linz.placeTables = false;
  serveMap("/maps/map5.v35.zip", linz);

  EXPECT_EQ(download(offered(5)), std::string("failed: ") + kFailure);
  EXPECT_FALSE(base::files::exists(inMaps("map5.orvdb")));
  EXPECT_FALSE(installedVersion(5));
}

TEST_F(MapDownloadTest, AnInstalledMapIsRegisteredPooledAndItsOldTilesCleaned) {
  writeStyleSheet("orvane", ORVMap::kOrvaneDefaultStylesheetTimeStamp);
  serveMap("/indexed/v6/vienna.v45.zip", {"vienna"});
  storeTile(ORVTileCache::kLowCacheFileName, 1, 20);
  storeTile(ORVTileCache::kHighCacheFileName, 2, 1);
  storeTile(ORVTileCache::kHighCacheFileName, 3, 20);
  auto vienna = offered(1);
  vienna->setIsWikipediaDownloaded(true);  // wanted: the articles come next

  EXPECT_EQ(download(vienna), "successful");
  EXPECT_EQ(service->downloadMap(), vienna);
  EXPECT_EQ(vienna->fileName(), "vienna.orvdb");
  EXPECT_NEAR(vienna->downloadDate().value_or(0), base::dates::now(), 60);
  EXPECT_EQ(vienna->center().latitude, 48.2085) << "MAP_CONFIG was read";
  EXPECT_EQ(installedVersion(1), 45);
  EXPECT_EQ(textFromMapsList("select FILE_NAME from MAPS where MAP_ID = 1"), "vienna.orvdb");
  EXPECT_EQ(integerFromMapsList("select IS_WIKIPEDIA_DOWNLOADED from MAPS where MAP_ID = 1"), 0)
      << "recorded once the article download has installed them";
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
  EXPECT_EQ(paths("/indexed/v6/orvane_1373637631.zip"), (std::vector<std::string>{"HEAD", "GET"}));
  EXPECT_TRUE(base::files::exists(inMaps("orvane_1373637631/orvane.rsdb")));
  EXPECT_EQ(installedVersion(1), 45);
  EXPECT_TRUE(poolMap(1));
}

TEST_F(MapDownloadTest, AStyleSheetThatCannotBeDownloadedLeavesNoMapBehind) {
  serveMap("/indexed/v6/vienna.v45.zip", {"vienna"});  // no style sheet on the server
  const auto before = mapsDirectoryEntries();

  EXPECT_EQ(download(offered(1)), std::string("failed: ") + kFailure);
  EXPECT_EQ(mapsDirectoryEntries(), before);
  EXPECT_FALSE(installedVersion(1));
  EXPECT_FALSE(poolMap(1));
  EXPECT_FALSE(service->downloadMap());
}

// --- Updates --------------------------------------------------------------------------

TEST_F(MapDownloadTest, AnUpdateReplacesTheInstalledMapOfTheSameId) {
  auto old = installOldVienna();
  serveMap("/indexed/v6/vienna.v45.zip", {"vienna"});
  auto update = offered(1);

  EXPECT_EQ(download(update), "successful");
  EXPECT_EQ(base::files::readFile(inMaps("vienna.orvbin")), "binary map of vienna");
  EXPECT_FALSE(base::files::exists(inMaps("vienna.idx"))) << "not in the new archive";
  EXPECT_FALSE(base::files::exists(
      base::files::join(ORVMap::wikiDirectoryPath(), "wikipedia_1_en/index.html")));
  EXPECT_EQ(installedVersion(1), 45);
  EXPECT_EQ(integerFromMapsList("select count(*) from MAPS"), 1);
  EXPECT_EQ(poolMap(1), update);
  EXPECT_EQ(ORVMapDatabasePool::sharedInstance()->maps()->size(), 1u);
  base::drainGlobalQueues();
  for (const auto& entry : mapsDirectoryEntries()) {
    EXPECT_NE(entry.rfind(".", 0), 0u) << "left behind: " << entry;
  }
}

TEST_F(MapDownloadTest, AnUpdateUnderANewBaseNameRemovesTheOldFiles) {
  installOldVienna("vienna-old");
  serveMap("/indexed/v6/vienna.v45.zip", {"vienna"});

  EXPECT_EQ(download(offered(1)), "successful");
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
  damaged.resize(damaged.size() / 2);
  PackageArchive noDatabase{"vienna"};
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
  };
  auto old = installOldVienna();
  const auto entries = mapsDirectoryEntries();
  const auto oldDatabase = base::files::readFile(inMaps("vienna.orvdb"));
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
    EXPECT_EQ(poolMap(1), old);
    EXPECT_EQ(old->fileName(), "vienna.orvdb");
    ASSERT_TRUE(old->mapDB());
    old->setDidReadAdditionalPropertiesFromMapDB(false);
    old->readAdditionalPropertiesFromMapDB();
    EXPECT_TRUE(old->didReadAdditionalPropertiesFromMapDB());
  }
}

// --- Cancellation ---------------------------------------------------------------------

TEST_F(MapDownloadTest, ACancelDuringTheCatalogueRefreshOrTheProbeStartsNoTransfer) {
  writeStyleSheet("orvane", ORVMap::kOrvaneDefaultStylesheetTimeStamp);
  struct Case {
    const char* name;
    const char* method;
    std::string path;
    double catalogueAge;
  } cases[] = {{"refresh", "GET", "/indexed/v6/LumivoDownloadList_60.sqlite", 90000},
               {"probe", "HEAD", "/indexed/v6/vienna.v45.zip", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server.clearRequests();
    setCatalogueAge(c.catalogueAge);
    // The server holds the request until the test has cancelled.
    std::promise<void> arrived;
    std::promise<void> cancelled;
    auto released = cancelled.get_future().share();
    const std::string body = c.method == std::string("GET")
                                 ? catalogueFile(testCatalogue(), scratch)
                                 : packageArchive({"vienna"}, scratch);
    std::atomic<bool> held{false};
    server.handle("GET", c.path, [&, released, body](const TestHttpServer::Request& request) {
      if (request.method == c.method && !held.exchange(true)) {
        arrived.set_value();
        released.wait_for(std::chrono::seconds(20));
      }
      TestHttpServer::Response response;
      response.body = body;
      return response;
    });
    auto vienna = offered(1);
    std::thread downloading([&] { service->startMapDownload(vienna); });
    EXPECT_EQ(arrived.get_future().wait_for(std::chrono::seconds(20)), std::future_status::ready);
    service->cancelDownload();
    cancelled.set_value();
    downloading.join();
    base::drainGlobalQueues();
    base::RunLoop::main().pump();

    EXPECT_TRUE(delegate->calls.empty());
    EXPECT_FALSE(service->downloadService()->urlConnection());
    EXPECT_EQ(net::NetworkActivityIndicator::count(), 0);
    const auto expected = c.method == std::string("HEAD") ? std::vector<std::string>{"HEAD"}
                                                          : std::vector<std::string>{};
    EXPECT_EQ(paths("/indexed/v6/vienna.v45.zip"), expected) << "no transfer";
    EXPECT_FALSE(installedVersion(1));
    EXPECT_FALSE(service->downloadMap());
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
  server.serveFile("/indexed/v6/winter_1400000000.zip",
                   TestHttpServer::File(style).withETag("\"s\"").stallingAt(style.size() / 2));
  const auto entries = mapsDirectoryEntries();

  service->startMapDownload(offered(1));
  ASSERT_TRUE(base::RunLoop::main().runUntil(
      [&] { return !server.requestsFor("/indexed/v6/winter_1400000000.zip").empty(); }, 20.0));
  ASSERT_EQ(base::files::readFile(inMaps("vienna.orvbin")), "binary map of vienna")
      << "the new files are in place";
  service->cancelDownload();
  server.releaseStalls();
  base::drainGlobalQueues();
  base::RunLoop::main().pump();

  EXPECT_TRUE(delegate->calls.empty());
  EXPECT_EQ(mapsDirectoryEntries(), entries);
  EXPECT_EQ(base::files::readFile(inMaps("vienna.orvbin")), "old binary map");
  EXPECT_EQ(installedVersion(1), 44);
  EXPECT_EQ(poolMap(1), old);
}

// --- Catalogue refresh ----------------------------------------------------------------

TEST_F(MapDownloadTest, TheCatalogueIsOutdatedOneSecondAfterADay) {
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
  base::UserDefaults::standard().removeObjectForKey(ORVMapsListFileDownload::kLastDownloadKey);
  EXPECT_TRUE(ORVMapsListFileDownload::isOutdated()) << "never downloaded";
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
  setCatalogueAge(86401);

  EXPECT_EQ(download(offered(1)), "successful");
  EXPECT_EQ(installedVersion(1), 46);
  EXPECT_FALSE(ORVMapsListFileDownload::isOutdated());
}

TEST_F(MapDownloadTest, ADownloadedCatalogueReplacesTheInstalledOne) {
  auto newer = testCatalogue();
  newer.maps.push_back(cataloguetest::catalogueMap(99, "Innsbruck", "AT", 1, 50));
  serve("/indexed/v6/LumivoDownloadList_60.sqlite", catalogueFile(newer, scratch));
  setCatalogueAge(1000);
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
  struct Case {
    const char* name;
    std::optional<std::string> served;
    bool failWrite;
  } cases[] = {{"missing on the server", std::nullopt, false},
               {"not a database", std::string(5000, 'x'), false},
               {"no maps", catalogueFile(empty, scratch), false},
               {"a full disk", catalogueFile(testCatalogue(), scratch), true}};
  const auto installed = base::files::readFile(cataloguePath());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    setCatalogueAge(1000);
    const double recorded = ORVMapsListFileDownload::lastDownloadDate();
    if (c.served) {
      serve("/indexed/v6/LumivoDownloadList_60.sqlite", *c.served);
    } else {
      server.remove("/indexed/v6/LumivoDownloadList_60.sqlite");
    }
    if (c.failWrite) base::files::failNextWritesForTesting(1);
    EXPECT_FALSE(ORVMapsListFileDownload::downloadMapsListFile(client));
    EXPECT_EQ(base::files::readFile(cataloguePath()), installed);
    EXPECT_EQ(ORVMapsListFileDownload::lastDownloadDate(), recorded);
    EXPECT_TRUE(ORVMapCatalogue::getDownloadMapWithMapID(1));
  }
}

// --- Tile cache ----------------------------------------------------------------------

TEST_F(MapDownloadTest, ClearingTheLowZoomCacheLeavesTheHighZoomTiles) {
  storeTile(ORVTileCache::kLowCacheFileName, 1, 20);
  storeTile(ORVTileCache::kLowCacheFileName, 2, 21);
  storeTile(ORVTileCache::kHighCacheFileName, 3, 20);
  ORVTileCache cache;
  cache.clearLowZoomCache();
  EXPECT_EQ(tileRows(ORVTileCache::kLowCacheFileName), 0);
  EXPECT_EQ(tileRows(ORVTileCache::kHighCacheFileName), 1);
}

}  // namespace
