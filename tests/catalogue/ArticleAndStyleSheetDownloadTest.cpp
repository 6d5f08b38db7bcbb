/*
 * Runs the article and style sheet download services against a local HTTP server, with a maps list
 * and files under a temporary directory. The fixture writes an Info.json whose article and map
 * addresses point at that server, so the article service finds its archive through configuration.
 * Outcomes arrive through the main run loop: a test starts a download, pumps the loop until a
 * recording delegate or installation has heard enough, then checks the record, the database row
 * and the files. Work on the global queues can outlast the outcome, so tests drain those queues
 * before checking anything that depends on it.
 */
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "catalogue/ListsTestSupport.h"
#include "catalogue/ZipTestArchive.h"
#include "catalogue/download/ORVDownloadService.h"
#include "catalogue/download/ORVDownloadServiceProgressDelegate.h"
#include "catalogue/download/ORVDownloadStlyeSheetService.h"
#include "catalogue/download/ORVDownloadWikipediaService.h"
#include "catalogue/download/ORVDownloadWikipediaServiceDelegate.h"
#include "catalogue/download/ORVMapInstallation.h"
#include "catalogue/download/ORVMapServerConfiguration.h"
#include "catalogue/lists/ORVMapsList.h"
#include "catalogue/model/ORVMap.h"
#include "platform/base/CommandLine.h"
#include "platform/base/Files.h"
#include "platform/base/Log.h"
#include "platform/base/RunLoop.h"
#include "platform/base/SerialQueue.h"
#include "platform/base/Status.h"
#include "platform/net/CurlHttpClient.h"
#include "platform/net/support/TestHttpServer.h"
#include "shell/ORVShellSetup.h"

namespace {

using orvtest::TestHttpServer;

// Keeps successes and failures apart and counts both, so a test can notice a second report as well
// as a wrong one. ended() turns true on the first outcome of either kind and serves as the
// condition for the run loop waits.
struct ArticleDelegate : ORVDownloadWikipediaServiceDelegate {
  std::vector<std::string> failures;
  int successes = 0;
  void wikipediaDownloadFailed(const std::string& message) override { failures.push_back(message); }
  void wikipediaDownloadSuccessful() override { ++successes; }
  bool ended() const { return successes > 0 || !failures.empty(); }
};

// The cancelling test only needs to know that a first fraction has arrived: that is its sign that
// a transfer is under way.
struct RecordingProgress : ORVDownloadServiceProgressDelegate {
  std::vector<float> fractions;
  void setDownloadProgress(float progress) override { fractions.push_back(progress); }
};

// Writes every call into one list as text, so a single comparison checks which calls came, in what
// order and with what code. A failure with code 0 reads "downloadFailed 0".
struct FakeInstallation : ORVMapInstallation {
  std::vector<std::string> calls;
  void registerMap() override { calls.push_back("registerMap"); }
  void cleanupOldResources() override { calls.push_back("cleanupOldResources"); }
  void downloadFailed(std::int32_t code) override {
    calls.push_back("downloadFailed " + std::to_string(code));
  }
};

class ServerDownloadTest : public cataloguetest::ListsTest {
 protected:
  void SetUp() override {
    ListsTest::SetUp();
    ASSERT_TRUE(server.isRunning());
    // The trailing slash of the map address and the ftp scheme of the indexed one are deliberate:
    // the address test expects the slash to be dropped and the ftp address to count as not set.
    writeInfo({{"ARTICLE_BASE_URL", server.url("/articles")},
               {"MAP_BASE_URL", server.url("/maps/")},
               {"INDEXED_MAP_BASE_URL", "ftp://maps.example.org"}});
    // Comes after writeInfo, so that the shell is configured with the addresses of this server
    // already in Info.json.
    configure("en");
  }

  // The server configuration is static, so addresses taken from a command line in one test would
  // otherwise still hold in the next. The queues are drained before the main loop because their
  // blocks may post to it, and the loop is pumped until it has nothing left, since a handled block
  // may post another.
  void TearDown() override {
    ORVMapServerConfiguration::resetForTesting();
    base::drainGlobalQueues();
    while (base::RunLoop::main().pump() > 0) {
    }
    ListsTest::TearDown();
  }

  // Replaces the whole Info.json, which is why the bundle identifier and name are written again
  // here. Keys and values are joined in without escaping, so they must hold no quotes or
  // backslashes.
  void writeInfo(const std::vector<std::pair<std::string, std::string>>& keys) {
    std::string json = R"({"CFBundleIdentifier": "com.orvane.citymaps", "CFBundleName": "Orvane")";
    for (const auto& [key, value] : keys) json += ", \"" + key + "\": \"" + value + "\"";
    json += "}";
    ASSERT_TRUE(base::files::writeFileAtomically(
        base::files::join(resourcesDirectory(), "Info.json"), json));
  }

  void configure(const std::string& language) {
    configureShell(cataloguetest::kMultiCityBundleId, language);
  }

  // A bare record with an id, without a row in the maps list. That is enough for asking an archive
  // name.
  std::shared_ptr<ORVMap> map(std::int64_t mapId) {
    auto record = std::make_shared<ORVMap>();
    record->setMapId(mapId);
    return record;
  }

  // Builds the zip in a scratch file, reads it back and gives the server the bytes, not the path.
  // A later call can therefore reuse the same scratch file. The bytes are also returned to the
  // caller.
  std::string serveArchive(const std::string& path,
                           const std::vector<cataloguetest::ZipEntry>& entries,
                           bool stall = false) {
    std::string file = temp_.file("served.zip");
    EXPECT_TRUE(cataloguetest::writeZip(file, entries));
    std::string archive = base::files::readFile(file).value_or("");
    TestHttpServer::File served(archive);
    served.withETag("\"a\"");
    // Half the size, rounded down: an archive of 1001 bytes stalls at byte 500. The client then
    // has data to report progress on but cannot finish.
    if (stall) served.stallingAt(archive.size() / 2);
    server.serveFile(path, served);
    return archive;
  }

  // A map of id 1234 in the local maps list, with the given article flag.
  std::shared_ptr<ORVMap> installedMap(bool articles) {
    openMapsList();
    auto installed = installMap("vienna", 1234, 52, "Vienna");
    installed->setIsWikipediaDownloaded(articles);
    // Saves the flag to the row too, so that record and row agree when a test begins.
    EXPECT_TRUE(ORVMapsList::saveWikipediaToLocaleMaps(*installed));
    return installed;
  }
  // The name is pasted into the SQL, so pass only a plain column name. The row is the one
  // installedMap creates. An empty result equals no number, so a missing row fails a comparison
  // with 0 as well as with 1.
  std::optional<std::int64_t> column(const std::string& name) {
    return integerFromMapsList("select " + name + " from MAPS where MAP_ID = 1234");
  }

  std::string inArticles(const std::string& name) {
    return base::files::join(ORVMap::wikiDirectoryPath(), name);
  }

  // Swallows log output for the length of a test. Members are destroyed in reverse order, so the
  // client goes before the server it talks to, and this capture goes last.
  base::LogCapture quiet{[](base::LogLevel, const std::string&, const std::string&) {}};
  TestHttpServer server;
  std::shared_ptr<net::CurlHttpClient> client = std::make_shared<net::CurlHttpClient>();
};

// --- Addresses ------------------------------------------------------------------------

TEST_F(ServerDownloadTest, BaseAddressesComeFromTheInformationFileAndTheCommandLine) {
  EXPECT_EQ(ORVMapServerConfiguration::articleBaseURL(), server.url("/articles"));
  EXPECT_EQ(ORVMapServerConfiguration::mapBaseURL(), server.url("/maps")) << "trailing / dropped";
  EXPECT_EQ(ORVMapServerConfiguration::indexedMapBaseURL(), std::nullopt) << "not http(s)";

  const char* good[] = {"orvane", "--indexed-map-url", "https://maps.example.org/indexed/",
                        "--article-url", "https://articles.example.org"};
  base::CommandLine commandLine(5, const_cast<char**>(good));
  const base::Status applied = ORVMapServerConfiguration::applyCommandLine(commandLine);
  ASSERT_TRUE(applied.ok()) << applied.error();
  // The trailing slash is dropped from command line addresses just as from those of Info.json.
  EXPECT_EQ(ORVMapServerConfiguration::indexedMapBaseURL(), "https://maps.example.org/indexed");
  EXPECT_EQ(ORVMapServerConfiguration::articleBaseURL(), "https://articles.example.org");
  // An address the command line does not mention keeps its value from Info.json.
  EXPECT_EQ(ORVMapServerConfiguration::mapBaseURL(), server.url("/maps"));

  // In turn: a scheme other than http(s), a scheme without a host, a host without a scheme, and a
  // script address. The check after the loop shows that a refused address leaves the earlier one
  // in place.
  for (const char* bad : {"file:///etc", "http://", "maps.example.org", "javascript:x"}) {
    const char* argv[] = {"orvane", "--map-url", bad};
    base::CommandLine refused(3, const_cast<char**>(argv));
    EXPECT_FALSE(ORVMapServerConfiguration::applyCommandLine(refused).ok()) << bad;
  }
  EXPECT_EQ(ORVMapServerConfiguration::mapBaseURL(), server.url("/maps"));
}

// --- Articles -------------------------------------------------------------------------

TEST_F(ServerDownloadTest, TheArticleArchiveIsNamedAfterTheMapAndTheContentLanguage) {
  // Only an exact match picks a language of its own: "de" gives the German archive, but "de-AT"
  // falls back to English, as does "pt", for which no content language exists.
  struct Case {
    const char* language;
    const char* name;
  } cases[] = {{"it", "wikipedia_1234_it.zip"}, {"pt", "wikipedia_1234_en.zip"},
               {"de", "wikipedia_1234_de.zip"}, {"de-AT", "wikipedia_1234_en.zip"},
               {"fr", "wikipedia_1234_fr.zip"}, {"es", "wikipedia_1234_es.zip"}};
  for (const auto& c : cases) {
    configure(c.language);
    EXPECT_EQ(ORVDownloadWikipediaService::archiveNameForMap(*map(1234)), c.name) << c.language;
  }
}

TEST_F(ServerDownloadTest, DownloadedArticlesAreInstalledAndFlagged) {
  configure("it");
  serveArchive("/articles/wikipedia_1234_it.zip",
               {{"wikipedia_1234_it/index.html", "<h1>Roma</h1>", false, false},
                {"wikipedia_1234_it/images/a.png", "png", false, false}});
  auto rome = installedMap(false);
  auto service = ORVDownloadWikipediaService::create(client);
  auto delegate = std::make_shared<ArticleDelegate>();
  service->setDelegate(delegate);
  service->startWikipediaDownload(rome);
  // The service holds the map while its download runs and lets go of it by the time the outcome is
  // reported, which the check for an empty downloadMap() further down relies on.
  EXPECT_EQ(service->downloadMap(), rome);
  ASSERT_TRUE(base::RunLoop::main().runUntil([&] { return delegate->ended(); }, 20.0));

  EXPECT_EQ(delegate->successes, 1);
  EXPECT_TRUE(rome->isWikipediaDownloaded());
  EXPECT_EQ(column("IS_WIKIPEDIA_DOWNLOADED"), 1);
  EXPECT_FALSE(service->downloadMap());
  EXPECT_EQ(base::files::readFile(inArticles("wikipedia_1234_it/index.html")), "<h1>Roma</h1>");
  // An assertion that stops the test, because the next line reads the first request.
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(server.requests()[0].path, "/articles/wikipedia_1234_it.zip");

  // A block still finishing on a global queue may hold a reference to the service. Without the
  // drain, the expiry check could fail by timing alone.
  base::drainGlobalQueues();
  std::weak_ptr<ORVDownloadWikipediaService> released = service;
  service.reset();
  EXPECT_TRUE(released.expired()) << "nothing of the finished download keeps the service";
}

TEST_F(ServerDownloadTest, AFailedArticleDownloadLeavesTheArticlesAsTheyWere) {
  // An article file and a set flag exist beforehand, so a failure path that deleted the one or
  // cleared the other would show.
  base::files::writeFileAtomically(inArticles("wikipedia_1234_en.html"), "old articles");
  auto vienna = installedMap(true);
  auto service = ORVDownloadWikipediaService::create(client);
  auto delegate = std::make_shared<ArticleDelegate>();
  service->setDelegate(delegate);
  service->startWikipediaDownload(vienna);  // the server has no such archive
  ASSERT_TRUE(base::RunLoop::main().runUntil([&] { return delegate->ended(); }, 20.0));
  // Comparing the whole list also checks that the failure was reported once.
  EXPECT_EQ(delegate->failures,
            std::vector<std::string>{"An error occurred while downloading the map."});
  EXPECT_FALSE(service->downloadMap());
  EXPECT_TRUE(vienna->isWikipediaDownloaded());
  EXPECT_EQ(column("IS_WIKIPEDIA_DOWNLOADED"), 1);
  EXPECT_EQ(base::files::readFile(inArticles("wikipedia_1234_en.html")), "old articles");
}

TEST_F(ServerDownloadTest, AnArticleArchiveMayBringOnlyTheMapsArticles) {
  auto vienna = installedMap(false);
  // The contents of the list after the map is installed, so that any later difference comes from
  // the downloads.
  const auto list = base::files::readFile(mapsListPath());
  // Each intruder travels behind a proper article entry. The proper entry must not be left
  // installed either: one foreign name makes the whole archive fail. Service and delegate are new
  // in each round, so the counts start at zero.
  for (const char* intruder : {"Lumivo.sqlite", "vienna.orvdb", "wikipedia_99_en/index.html"}) {
    SCOPED_TRACE(intruder);
    serveArchive("/articles/wikipedia_1234_en.zip",
                 {{"wikipedia_1234_en/index.html", "<h1>Wien</h1>", false, false},
                  {intruder, "evil", false, false}});
    auto service = ORVDownloadWikipediaService::create(client);
    auto delegate = std::make_shared<ArticleDelegate>();
    service->setDelegate(delegate);
    service->startWikipediaDownload(vienna);
    ASSERT_TRUE(base::RunLoop::main().runUntil([&] { return delegate->ended(); }, 20.0));
    EXPECT_EQ(delegate->successes, 0);
    // Compares contents instead of testing for existence, so a file that already had this name
    // does no harm. A missing file passes too.
    EXPECT_NE(base::files::readFile(inArticles(intruder)), "evil");
    EXPECT_FALSE(base::files::exists(inArticles("wikipedia_1234_en/index.html")));
  }
  // Compares inside EXPECT_TRUE so that a mismatch does not print two whole database files.
  EXPECT_TRUE(base::files::readFile(mapsListPath()) == list) << "the maps list changed";
}

TEST_F(ServerDownloadTest, CancellingAnArticleDownloadClearsTheFlagAndEveryArticleFileOfTheMap) {
  // Two languages of map 1234 and one file of map 99: cancelling has to remove the first two and
  // spare the third.
  for (const char* name :
       {"wikipedia_1234_en.html", "wikipedia_1234_de.html", "wikipedia_99_en.html"}) {
    base::files::writeFileAtomically(inArticles(name), name);
  }
  base::files::createDirectories(inArticles("wikipedia_1234_en/images"));
  serveArchive("/articles/wikipedia_1234_en.zip",
               {{"wikipedia_1234_en/index.html", TestHttpServer::patternBody(100000), false, true}},
               /*stall=*/true);
  auto vienna = installedMap(true);
  ASSERT_TRUE(ORVMapsList::setActive(*vienna));
  // Changes the row directly, without telling the record. If cancelling wrote the whole row from
  // the record, this date would be lost.
  executeOnMapsList("update MAPS set LAST_SYNC_DATE = 1700000000 where MAP_ID = 1234");
  auto service = ORVDownloadWikipediaService::create(client);
  auto delegate = std::make_shared<ArticleDelegate>();
  auto progress = std::make_shared<RecordingProgress>();
  service->setDelegate(delegate);
  service->setProgressDelegate(progress);
  service->startWikipediaDownload(vienna);
  // Once a fraction has arrived the download is running, and the stall keeps it from completing
  // before the cancel.
  ASSERT_TRUE(base::RunLoop::main().runUntil([&] { return !progress->fractions.empty(); }));

  service->cancelDownload();
  // Checked without pumping the loop first: record and row must have changed by the time
  // cancelDownload() returns.
  EXPECT_FALSE(vienna->isWikipediaDownloaded());
  EXPECT_EQ(column("IS_WIKIPEDIA_DOWNLOADED"), 0) << "recorded at once";
  EXPECT_EQ(column("ACTIVE"), 1) << "the rest of the row is not written";
  EXPECT_EQ(column("LAST_SYNC_DATE"), 1700000000);
  // The files may go later than the flag, so the condition drains the queues on each try.
  ASSERT_TRUE(base::RunLoop::main().runUntil([&] {
    base::drainGlobalQueues();
    return !base::files::exists(inArticles("wikipedia_1234_de.html"));
  }));
  // The German file being gone does not prove that the others are, so the queues are drained once
  // more before they are checked.
  base::drainGlobalQueues();
  EXPECT_FALSE(base::files::exists(inArticles("wikipedia_1234_en.html")));
  EXPECT_FALSE(base::files::exists(inArticles("wikipedia_1234_en")));
  EXPECT_TRUE(base::files::exists(inArticles("wikipedia_99_en.html")));
  EXPECT_FALSE(service->downloadMap());
  // Lets the held response go on and pumps the loop, giving a late callback its chance. After a
  // cancel the delegate must hear neither success nor failure.
  server.releaseStalls();
  while (base::RunLoop::main().pump() > 0) {
  }
  EXPECT_FALSE(delegate->ended());
}

// --- Style sheets ---------------------------------------------------------------------

TEST_F(ServerDownloadTest, AnInstalledStyleSheetLetsTheMapInstallationGoOn) {
  // The second entry separates its folders with backslashes. It must still be unpacked into real
  // folders, which the last check of this test looks for.
  serveArchive("/maps/orvane_1373637631.zip",
               {{"orvane_1373637631/orvane.rsdb", "style database", false, false},
                {"orvane_1373637631\\icons\\2x\\bar.png", "png", false, false}});
  auto installation = std::make_shared<FakeInstallation>();
  auto service = ORVDownloadStlyeSheetService::create(client);
  service->setMapService(installation);
  EXPECT_FALSE(service->downloadService()->progressDelegate());
  service->downloadStyleSheet(server.url("/maps/orvane_1373637631.zip"));
  ASSERT_TRUE(base::RunLoop::main().runUntil([&] { return !installation->calls.empty(); }, 20.0));
  EXPECT_EQ(installation->calls, std::vector<std::string>{"registerMap"});
  EXPECT_FALSE(service->mapService()) << "let go once the outcome is passed on";

  // This record took no part in the download. It derives the directory from style name and time
  // stamp, "orvane" and 1373637631, and must arrive at the folder the archive brought.
  ORVMap vienna;
  vienna.setOrvaneStylesheet("orvane");
  vienna.setOrvaneStylesheetTimeStamp(1373637631);
  EXPECT_EQ(vienna.getOrvaneStyleSheetDirectoryPath(),
            base::files::join(ORVMap::mapsDirectoryPath(), "orvane_1373637631"));
  EXPECT_TRUE(base::files::exists(
      base::files::join(ORVMap::mapsDirectoryPath(), "orvane_1373637631/icons/2x/bar.png")));
}

// Nothing is served at this address, so the request fails. The wait is for two calls, because
// stopping at the first would miss the second, and the comparison fixes their order: clean up,
// then report.
TEST_F(ServerDownloadTest, AStyleSheetThatFailsUndoesTheMapInstallation) {
  auto installation = std::make_shared<FakeInstallation>();
  auto service = ORVDownloadStlyeSheetService::create(client);
  service->setMapService(installation);
  service->downloadStyleSheet(server.url("/maps/missing_1.zip"));
  ASSERT_TRUE(
      base::RunLoop::main().runUntil([&] { return installation->calls.size() >= 2; }, 20.0));
  EXPECT_EQ(installation->calls,
            (std::vector<std::string>{"cleanupOldResources", "downloadFailed 0"}));
}

}  // namespace
