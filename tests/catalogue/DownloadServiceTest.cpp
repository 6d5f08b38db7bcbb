#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unicode/locid.h>

#include "catalogue/CatalogueTestSupport.h"
#include "catalogue/ZipTestArchive.h"
#include "catalogue/download/ORVDownloadService.h"
#include "catalogue/download/ORVDownloadServiceDelegate.h"
#include "catalogue/download/ORVDownloadServiceProgressDelegate.h"
#include "catalogue/download/ORVStagingFolders.h"
#include "catalogue/model/ORVMap.h"
#include "platform/base/Files.h"
#include "platform/base/Log.h"
#include "platform/base/Paths.h"
#include "platform/base/RunLoop.h"
#include "platform/base/SerialQueue.h"
#include "platform/base/Zlib.h"
#include "platform/net/CurlHttpClient.h"
#include "platform/net/DownloadTask.h"
#include "platform/net/NetworkActivityIndicator.h"
#include "platform/net/support/TestHttpServer.h"

namespace {

using cataloguetest::ZipEntry;
using orvtest::TestHttpServer;

struct RecordingDelegate : ORVDownloadServiceDelegate {
  std::vector<std::int32_t> failures;
  int successes = 0;
  std::atomic<int> cleanups{0};
  std::function<void()> onCleanup;

  void downloadFailed(std::int32_t code) override { failures.push_back(code); }
  void downloadSuccessful() override { ++successes; }
  void cleanupOldResources() override {
    ++cleanups;
    if (onCleanup) onCleanup();
  }
  bool ended() const { return successes > 0 || !failures.empty(); }
};

struct DownloadProgressRecorder : ORVDownloadServiceProgressDelegate {
  std::vector<float> fractions;
  std::vector<std::string> texts;
  void setDownloadProgress(float progress) override { fractions.push_back(progress); }
  void setDownloadProgressText(const std::string& text) override { texts.push_back(text); }
  std::vector<std::string> unpackingTexts() const {
    std::vector<std::string> out;
    for (const auto& t : texts) {
      if (t.rfind("unpacking", 0) == 0) out.push_back(t);
    }
    return out;
  }
};

// Fails every download with a scripted code.
class FailingClient : public net::HttpClient {
 public:
  explicit FailingClient(net::ErrorCode code) : code_(code) {}
  net::HttpResponse send(const net::HttpRequest&) override { return {}; }
  std::shared_ptr<net::DownloadTask> startDownload(net::DownloadRequest request,
                                                   net::DownloadCallbacks callbacks) override {
    auto task = std::make_shared<net::DownloadTask>(std::move(request), std::move(callbacks));
    task->reportFailure({code_, "scripted", 0});
    return task;
  }

 private:
  net::ErrorCode code_;
};

class ScopedIcuLocale {
 public:
  explicit ScopedIcuLocale(const char* name) : previous_(icu::Locale::getDefault()) {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale(name), status);
  }
  ~ScopedIcuLocale() {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(previous_, status);
  }

 private:
  icu::Locale previous_;
};

class DownloadServiceTest : public cataloguetest::CatalogueTest {
 protected:
  void SetUp() override {
    CatalogueTest::SetUp();
    ASSERT_TRUE(server.isRunning());
    useClient(client);
  }

  void TearDown() override {
    base::drainGlobalQueues();
    while (base::RunLoop::main().pump() > 0) {
    }
    service.reset();
    CatalogueTest::TearDown();
  }

  void useClient(std::shared_ptr<net::HttpClient> httpClient) {
    service = std::make_shared<ORVDownloadService>(httpClient);
    delegate = std::make_shared<RecordingDelegate>();
    progress = std::make_shared<DownloadProgressRecorder>();
    service->setDelegate(delegate);
    service->setProgressDelegate(progress);
  }

  // Starts a download of `path` with fresh records.
  void start(const std::string& path) {
    delegate->failures.clear();
    delegate->successes = 0;
    progress->fractions.clear();
    progress->texts.clear();
    service->downloadFromURL(server.url(path));
  }
  // Starts a download of `path` and waits for its outcome.
  void download(const std::string& path) {
    start(path);
    ASSERT_TRUE(base::RunLoop::main().runUntil([&] { return delegate->ended(); }, 20.0));
  }

  std::string writeArchive(const std::vector<ZipEntry>& entries) {
    std::string path = temp_.file("made.zip");
    EXPECT_TRUE(cataloguetest::writeZip(path, entries));
    return base::files::readFile(path).value_or("");
  }

  std::string inMaps(const std::string& name) {
    return base::files::join(ORVMap::mapsDirectoryPath(), name);
  }
  std::string contents(const std::string& path) {
    return base::files::readFile(path).value_or("<missing>");
  }

  base::LogCapture quiet{[](base::LogLevel, const std::string&, const std::string&) {}};
  TestHttpServer server;
  std::shared_ptr<net::CurlHttpClient> client = std::make_shared<net::CurlHttpClient>();
  std::shared_ptr<ORVDownloadService> service;
  std::shared_ptr<RecordingDelegate> delegate;
  std::shared_ptr<DownloadProgressRecorder> progress;
};

// --- Texts ----------------------------------------------------------------------------

TEST(DownloadServiceTexts, RemainingTime) {
  struct Case {
    std::uint64_t seconds;
    const char* text;
  } cases[] = {{3725, "1:02:05"}, {65, "01:05"},     {600, "10:00"},       {0, "00:00"},
               {9, "00:09"},      {3600, "1:00:00"}, {360000, "100:00:00"}};
  for (const auto& c : cases) {
    EXPECT_EQ(ORVDownloadService::remainingTimeText(c.seconds), c.text) << c.seconds;
  }
}

TEST(DownloadServiceTexts, MegabytesTakeTheLocalesSeparator) {
  struct Case {
    double megabytes;
    const char* locale;
    const char* text;
  } cases[] = {{12.34, "en_US", "12.3"},
               {12.34, "de_DE", "12,3"},
               {0.04, "en_US", "0.0"},
               {1234.56, "en_US", "1234.6"},
               {45.6, "fr_FR", "45,6"}};
  for (const auto& c : cases) {
    EXPECT_EQ(ORVDownloadService::megabytesText(c.megabytes, c.locale), c.text)
        << c.megabytes << " " << c.locale;
  }
}

TEST(DownloadServiceTexts, ProgressLine) {
  ScopedIcuLocale english("en_US");
  const double f = 12.3 / 45.6;
  EXPECT_EQ(ORVDownloadService::progressText({0, 45600000, 12300000}, 65.5 * f / (1 - f)),
            "12.3MB of 45.6MB - remaining 01:05");
  // A resumed transfer estimates from the bytes of this transfer only.
  EXPECT_EQ(ORVDownloadService::progressText({40000000, 60000000, 6000000}, 60.0),
            "46.0MB of 100.0MB - remaining 09:00");
  // Until bytes and the length are known: the starting text, never a division by zero.
  EXPECT_EQ(ORVDownloadService::progressText({0, std::nullopt, 5000}, 3.0),
            "starting download ...");
  EXPECT_EQ(ORVDownloadService::progressText({0, 100, 0}, 0.0), "starting download ...");
  EXPECT_EQ(ORVDownloadService::progressText({0, 0, 0}, 0.0), "starting download ...");
  // A server that sends more than it announced does not give a negative time.
  EXPECT_EQ(ORVDownloadService::progressText({0, 1000000, 2000000}, 5.0),
            "2.0MB of 1.0MB - remaining 00:00");
}

TEST(DownloadServiceTexts, FractionStartsFromTheResumedData) {
  EXPECT_EQ(ORVDownloadService::progressFraction({40, 60, 0}), 0.4);
  EXPECT_EQ(ORVDownloadService::progressFraction({0, std::nullopt, 10}), std::nullopt);
  EXPECT_EQ(ORVDownloadService::progressFraction({0, 0, 0}), std::nullopt);
}

TEST(DownloadServiceTexts, OnlyKnownFileNamesAreDownloaded) {
  struct Case {
    const char* name;
    bool accepted;
  } cases[] = {
      {"vienna.v42.zip", true},
      {"wikipedia_1234_it.zip", true},
      {"orvane_1373637631.zip", true},
      {"vienna.orvdb.gz", true},
      {"vienna.orvdb", true},
      {"vienna.orvdbAddon", true},
      {"Lumivo.sqlite", false},
      {"Lumivo.sqlite.gz", false},
      {"hub.idx", false},
      {"hub.idx.gz", false},
      {"notes.txt", false},
      {".hidden.zip", false},
      {"..", false},
      {"a..zip", false},
      {"x%2F..zip", false},
      {"vienna", false},
      {"", false},
      {"zip", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ORVDownloadService::isAcceptableDownloadFileName(c.name), c.accepted) << c.name;
  }
}

// --- Transfer -------------------------------------------------------------------------

TEST_F(DownloadServiceTest, TemporaryAndResumePathsLieInTheTemporaryDirectory) {
  const std::string temporary = base::paths().temporary;
  EXPECT_EQ(ORVDownloadService::getFileTempPath("a.zip"), temporary + "/a.zip");
  base::files::removeAll(temporary + "/resume");
  EXPECT_EQ(ORVDownloadService::getFileResumePath("a.zip"), temporary + "/resume/a.zip");
  EXPECT_TRUE(base::files::isDirectory(temporary + "/resume"));
}

TEST_F(DownloadServiceTest, ADownloadDroppedAt40PercentResumesWithProgressFrom04) {
  std::string archive =
      writeArchive({{"paris.orvdb", TestHttpServer::patternBody(600000, 1), false, true},
                    {"paris.orvbin", TestHttpServer::patternBody(400000, 2), false, true}});
  const std::size_t dropAt = archive.size() * 4 / 10;
  server.serveFile("/v6/paris.v44.zip",
                   TestHttpServer::File(archive).withETag("\"p1\"").droppingAt(dropAt));
  download("/v6/paris.v44.zip");
  EXPECT_EQ(delegate->failures,
            std::vector<std::int32_t>{ORVDownloadServiceDelegate::kTransferFailed});
  EXPECT_EQ(delegate->cleanups, 0);
  EXPECT_EQ(base::files::fileSize(ORVDownloadService::getFileResumePath("paris.v44.zip")), dropAt);
  EXPECT_FALSE(service->urlConnection());
  EXPECT_FALSE(net::NetworkActivityIndicator::isVisible());

  // The second transfer pauses at 45 %, so that its first progress can be looked at.
  server.serveFile("/v6/paris.v44.zip", TestHttpServer::File(archive).withETag("\"p1\"").stallingAt(
                                            archive.size() * 45 / 100));
  start("/v6/paris.v44.zip");
  ASSERT_TRUE(base::RunLoop::main().runUntil([&] { return !progress->fractions.empty(); }));
  EXPECT_GE(progress->fractions.front(), 0.4f);
  EXPECT_LE(progress->fractions.front(), 0.45f);
  server.releaseStalls();
  ASSERT_TRUE(base::RunLoop::main().runUntil([&] { return delegate->ended(); }, 20.0));
  ASSERT_EQ(delegate->successes, 1);
  EXPECT_FLOAT_EQ(progress->fractions.back(), 1.0f);
  EXPECT_EQ(delegate->cleanups, 1);
  EXPECT_EQ(contents(inMaps("paris.orvdb")), TestHttpServer::patternBody(600000, 1));
  EXPECT_EQ(contents(inMaps("paris.orvbin")), TestHttpServer::patternBody(400000, 2));
  EXPECT_FALSE(base::files::exists(ORVDownloadService::getFileTempPath("paris.v44.zip")))
      << "the installed archive is deleted";
  EXPECT_FALSE(base::files::exists(ORVDownloadService::getFileResumePath("paris.v44.zip")));
  EXPECT_FALSE(service->isUnpackingDownload());
  EXPECT_FALSE(service->downloadTempFileName());
  EXPECT_FALSE(net::NetworkActivityIndicator::isVisible());
  auto requests = server.requestsFor("/v6/paris.v44.zip");
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].header("range"), "bytes=" + std::to_string(dropAt) + "-");
  EXPECT_EQ(requests[1].header("if-range"), "\"p1\"");
}

TEST_F(DownloadServiceTest, AFileChangedOnTheServerIsDownloadedAgainFromZero) {
  std::string first =
      writeArchive({{"paris.orvdb", TestHttpServer::patternBody(300000, 1), false, true}});
  std::string second =
      writeArchive({{"paris.orvdb", TestHttpServer::patternBody(300000, 9), false, true}});
  server.serveFile("/v6/paris.v44.zip",
                   TestHttpServer::File(first).withETag("\"p1\"").droppingAt(first.size() / 2));
  download("/v6/paris.v44.zip");
  ASSERT_EQ(delegate->failures.size(), 1u);

  server.serveFile("/v6/paris.v44.zip",
                   TestHttpServer::File(second).withETag("\"p2\"").stallingAt(second.size() / 10));
  start("/v6/paris.v44.zip");
  ASSERT_TRUE(base::RunLoop::main().runUntil([&] { return !progress->fractions.empty(); }));
  EXPECT_LE(progress->fractions.front(), 0.1f) << "started again from zero";
  server.releaseStalls();
  ASSERT_TRUE(base::RunLoop::main().runUntil([&] { return delegate->ended(); }, 20.0));
  ASSERT_EQ(delegate->successes, 1);
  EXPECT_EQ(contents(inMaps("paris.orvdb")), TestHttpServer::patternBody(300000, 9));
}

TEST_F(DownloadServiceTest, TransferFailuresMapToTheirCodes) {
  struct Case {
    net::ErrorCode error;
    std::vector<std::int32_t> reported;
  } cases[] = {
      {net::ErrorCode::NotConnectedToInternet, {ORVDownloadServiceDelegate::kNotConnected}},
      {net::ErrorCode::TimedOut, {ORVDownloadServiceDelegate::kTransferFailed}},
      {net::ErrorCode::CannotFindHost, {ORVDownloadServiceDelegate::kTransferFailed}},
      {net::ErrorCode::Cancelled, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(net::describe(c.error));
    useClient(std::make_shared<FailingClient>(c.error));
    service->downloadFromURL("http://maps.invalid/v6/a.v1.zip");
    while (base::RunLoop::main().pump() > 0) {
    }
    EXPECT_EQ(delegate->failures, c.reported);
    EXPECT_EQ(delegate->successes, 0);
    EXPECT_FALSE(net::NetworkActivityIndicator::isVisible());
  }
}

TEST_F(DownloadServiceTest, AnErrorStatusAndARefusedNameFailTheTransfer) {
  server.serveStatus("/v6/missing.v1.zip", 404, "<html>missing</html>");
  download("/v6/missing.v1.zip");
  EXPECT_EQ(delegate->failures,
            std::vector<std::int32_t>{ORVDownloadServiceDelegate::kTransferFailed});
  EXPECT_FALSE(base::files::exists(ORVDownloadService::getFileTempPath("missing.v1.zip")));

  server.serveFile("/v6/Lumivo.sqlite", TestHttpServer::File("not a maps list"));
  download("/v6/Lumivo.sqlite");
  EXPECT_EQ(delegate->failures,
            std::vector<std::int32_t>{ORVDownloadServiceDelegate::kTransferFailed});
  EXPECT_TRUE(server.requestsFor("/v6/Lumivo.sqlite").empty()) << "nothing is fetched";
  EXPECT_FALSE(base::files::exists(inMaps("Lumivo.sqlite")));
}

// --- Installation ---------------------------------------------------------------------

TEST_F(DownloadServiceTest, AnArchiveOf25EntriesReportsUnpackingAt40And80Percent) {
  server.serveFile("/v6/rome.v44.zip",
                   TestHttpServer::File(writeArchive(cataloguetest::numberedEntries(25, "rome"))));
  download("/v6/rome.v44.zip");
  ASSERT_EQ(delegate->successes, 1);
  EXPECT_EQ(progress->unpackingTexts(),
            (std::vector<std::string>{"unpacking ...", "unpacking: 40%", "unpacking: 80%"}));
  EXPECT_EQ(contents(inMaps("rome25.txt")), "contents of rome25.txt");
}

TEST_F(DownloadServiceTest, ArticlesGoToTheArticleDirectoryAndMapsToTheMapsDirectory) {
  configureShell(cataloguetest::kGuideBundleId);  // maps directory: the application package
  ASSERT_NE(ORVMap::mapsDirectoryPath(), ORVMap::wikiDirectoryPath());
  server.serveFile(
      "/wikipedia_7_en.zip",
      TestHttpServer::File(writeArchive({{"wikipedia_7_en/index.html", "<p>", false, false}})));
  server.serveFile("/v6/vienna.v42.zip",
                   TestHttpServer::File(writeArchive({{"vienna.orvdb", "map", false, false}})));
  download("/wikipedia_7_en.zip");
  ASSERT_EQ(delegate->successes, 1);
  download("/v6/vienna.v42.zip");
  ASSERT_EQ(delegate->successes, 1);
  EXPECT_EQ(contents(base::files::join(ORVMap::wikiDirectoryPath(), "wikipedia_7_en/index.html")),
            "<p>");
  EXPECT_EQ(contents(base::files::join(ORVMap::mapsDirectoryPath(), "vienna.orvdb")), "map");
  EXPECT_FALSE(base::files::exists(base::files::join(ORVMap::wikiDirectoryPath(), "vienna.orvdb")));
}

TEST_F(DownloadServiceTest, AGzipFileIsDecompressedIntoTheMapsDirectory) {
  std::string database = TestHttpServer::patternBody(50000, 4);
  base::files::writeFileAtomically(inMaps("vienna.orvdb"), "old database");
  server.serveFile("/v6/vienna.orvdb.gz",
                   TestHttpServer::File(*base::zlib::gzipCompress(database)));
  download("/v6/vienna.orvdb.gz");
  ASSERT_EQ(delegate->successes, 1);
  EXPECT_EQ(delegate->cleanups, 1);
  EXPECT_EQ(contents(inMaps("vienna.orvdb")), database);
  EXPECT_FALSE(base::files::exists(ORVDownloadService::getFileTempPath("vienna.orvdb")));
  EXPECT_FALSE(base::files::exists(ORVDownloadService::getFileTempPath("vienna.orvdb.gz")));

  server.serveFile("/v6/broken.orvdb.gz", TestHttpServer::File("this is not gzip data"));
  download("/v6/broken.orvdb.gz");
  EXPECT_EQ(delegate->failures,
            std::vector<std::int32_t>{ORVDownloadServiceDelegate::kInstallationFailed});
  EXPECT_FALSE(base::files::exists(inMaps("broken.orvdb")));
}

TEST_F(DownloadServiceTest, APlainFileIsMovedIntoTheMapsDirectory) {
  server.serveFile("/v6/vienna.orvdbAddon", TestHttpServer::File("add-on"));
  download("/v6/vienna.orvdbAddon");
  ASSERT_EQ(delegate->successes, 1);
  EXPECT_EQ(contents(inMaps("vienna.orvdbAddon")), "add-on");
}

TEST_F(DownloadServiceTest, ADamagedOrUnsafeArchiveFailsAndKeepsTheInstalledMap) {
  base::files::writeFileAtomically(inMaps("paris.orvdb"), "installed map");
  const std::string outside = base::files::join(storageDirectory(), "../outside.orvdb");
  std::string good = writeArchive({{"paris.orvdb", "new map", false, false},
                                   {"paris.orvbin", std::string(5000, 'b'), false, false}});
  struct Case {
    const char* label;
    std::string archive;
  } cases[] = {
      {"truncated", good.substr(0, good.size() - 30)},
      {"parent entry", writeArchive({{"paris.orvdb", "new map", false, false},
                                     {"../outside.orvdb", "escaped", false, false}})},
      {"absolute entry",
       writeArchive({{"paris.orvdb", "new map", false, false},
                     {base::files::normalize(outside), "escaped", false, false}})},
      {"an entry twice", writeArchive({{"paris.orvdb", "new map", false, false},
                                       {"paris.orvdb", "swapped map", false, false}})},
      {"a path too deep to write",
       [&] {
         std::string deep = "paris_1/";
         for (int i = 0; i < 3000; ++i) deep += "d/";
         return writeArchive(
             {{"paris.orvdb", "new map", false, false}, {deep + "x", "x", false, false}});
       }()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    server.serveFile("/v6/paris.v44.zip", TestHttpServer::File(c.archive));
    download("/v6/paris.v44.zip");
    EXPECT_EQ(delegate->failures,
              std::vector<std::int32_t>{ORVDownloadServiceDelegate::kInstallationFailed});
    EXPECT_EQ(delegate->cleanups, 0)
        << "what the new map replaces is only removed once it is whole";
    EXPECT_EQ(contents(inMaps("paris.orvdb")), "installed map");
    EXPECT_FALSE(base::files::exists(outside));
    EXPECT_FALSE(service->isUnpackingDownload());
    // Nothing of the attempt stays: neither the refused archive nor a working folder.
    EXPECT_FALSE(base::files::exists(ORVDownloadService::getFileTempPath("paris.v44.zip")));
    for (const std::string& name : base::files::listDirectory(ORVMap::mapsDirectoryPath())) {
      EXPECT_FALSE(ORVStagingFolders::isStagingName(name)) << name;
      EXPECT_NE(name, "paris_1");
    }
    delegate->cleanups = 0;
  }
}

TEST_F(DownloadServiceTest, CancellingWhileUnpackingReportsNothing) {
  server.serveFile("/v6/paris.v44.zip",
                   TestHttpServer::File(writeArchive(cataloguetest::numberedEntries(12, "paris"))));
  std::weak_ptr<ORVDownloadService> weak = service;
  // The installation is under way when the old map is about to be replaced.
  delegate->onCleanup = [weak] {
    if (auto s = weak.lock()) s->cancelDownload();
  };
  service->downloadFromURL(server.url("/v6/paris.v44.zip"));
  ASSERT_TRUE(base::RunLoop::main().runUntil([&] { return delegate->cleanups > 0; }, 20.0));
  ASSERT_TRUE(base::RunLoop::main().runUntil([&] { return !service->isUnpackingDownload(); }));
  base::drainGlobalQueues();
  while (base::RunLoop::main().pump() > 0) {
  }
  EXPECT_FALSE(delegate->ended());
  EXPECT_FALSE(service->isUnpackingDownload());
  EXPECT_FALSE(base::files::exists(inMaps("paris01.txt")));
  EXPECT_FALSE(base::files::exists(ORVDownloadService::getFileTempPath("paris.v44.zip")));
}

TEST_F(DownloadServiceTest, CancellingTheTransferReportsNothingAndKeepsThePartialData) {
  std::string archive =
      writeArchive({{"paris.orvdb", TestHttpServer::patternBody(200000, 3), false, true}});
  server.serveFile("/v6/paris.v44.zip",
                   TestHttpServer::File(archive).withETag("\"p\"").stallingAt(100000));
  service->downloadFromURL(server.url("/v6/paris.v44.zip"));
  ASSERT_TRUE(base::RunLoop::main().runUntil(
      [&] { return !progress->fractions.empty() && progress->fractions.back() > 0.49f; }));
  EXPECT_TRUE(net::NetworkActivityIndicator::isVisible());
  service->cancelDownload();
  EXPECT_FALSE(net::NetworkActivityIndicator::isVisible());
  EXPECT_FALSE(service->urlConnection());
  server.releaseStalls();
  client.reset();  // the service keeps the client; the transfer thread ends with the cancel
  while (base::RunLoop::main().pump() > 0) {
  }
  EXPECT_FALSE(delegate->ended());
  EXPECT_TRUE(base::files::exists(ORVDownloadService::getFileResumePath("paris.v44.zip")));
}

}  // namespace
