// The download controller: its questions, progress alerts and delegate calls
// in order, over the real services and the scripted map file server.
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "catalogue/MapServerFixture.h"
#include "catalogue/controller/ORVDownloadAnalytics.h"
#include "catalogue/controller/ORVDownloadController.h"
#include "catalogue/controller/ORVDownloadControllerDelegate.h"
#include "catalogue/controller/ORVDownloadHubSync.h"
#include "catalogue/download/ORVDownloadService.h"
#include "catalogue/lists/ORVMapCatalogue.h"
#include "catalogue/lists/ORVMapDatabasePool.h"
#include "catalogue/lists/ORVMapsList.h"
#include "catalogue/model/ORVMap.h"
#include "catalogue/model/ORVTileCacheCleaner.h"
#include "citygen/StyleSheetWriter.h"
#include "platform/base/Files.h"
#include "platform/base/Log.h"
#include "platform/base/RunLoop.h"
#include "platform/base/SerialQueue.h"
#include "platform/net/CurlHttpClient.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Label.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/Screen.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/UITesting.h"
#include "shell/ui/ORVShellLayouts.h"
#include "shell/ui/ORVUIActivityIndicatorView.h"

namespace {

using orvtest::TestHttpServer;

// One log of everything the controller tells its neighbours, in order.
using Log = std::vector<std::string>;

// Stands in for the screen and turns each delegate call into a log line. It does not override
// dismissDownloadViewAndShowMap, which makes it the screen that cannot show maps in the test about
// declining another map.
struct RecordingScreen : ORVDownloadControllerDelegate {
  explicit RecordingScreen(Log* log) : log(log) {}
  void finishedMapsDownloadDialogue() override { log->push_back("screen: finished download"); }
  void finishedMapsListDownloadDialogue() override { log->push_back("screen: finished list"); }
  void canceledDownload() override { log->push_back("screen: cancelled"); }
  void downloadFailed() override { log->push_back("screen: failed"); }
  // Borrowed from the fixture and shared with the hub and analytics recorders, so that calls to
  // different neighbours end up in one sequence.
  Log* log;
};

struct ScreenShowingMaps : RecordingScreen {
  using RecordingScreen::RecordingScreen;
  void dismissDownloadViewAndShowMap(const std::shared_ptr<ORVMap>& map) override {
    // A null map is logged as 0, so a wrong call shows up in the comparison instead of crashing
    // the test.
    log->push_back("screen: show map " + std::to_string(map ? map->mapId() : 0));
  }
};

// Records the sync requests. They are logged whatever syncAllowed() answers, so a log line shows
// that the controller asked, not that a sync would have run.
struct RecordingHub : ORVDownloadHubSync {
  explicit RecordingHub(Log* log) : log(log) {}
  bool syncAllowed() override { return allowed; }
  void manualAsyncWithHub() override { log->push_back("hub: manual sync"); }
  void manualAsyncWithHubImmediate() override { log->push_back("hub: immediate sync"); }
  Log* log;
  bool allowed = false;
};

// Writes analytics calls as text that is the same on every machine. The duration is reduced to
// whether it is a whole number and the location to whether there is one.
struct RecordingAnalytics : ORVDownloadAnalytics {
  explicit RecordingAnalytics(Log* log) : log(log) {}
  void trackEventAtLocationProperties(const std::string& name,
                                      const std::optional<device::Location>& location,
                                      const nlohmann::json& properties) override {
    // The duration depends on the machine; that it is a whole number does not.
    log->push_back(
        "event: " + name + " map " + properties.value("Orvane mapID", nlohmann::json()).dump() +
        (properties.value("Orvane download duration", nlohmann::json()).is_number_integer()
             ? ", seconds"
             : ", no duration") +
        (location ? ", located" : ""));
  }
  void trackWebEventActionLabelValue(const std::string& category, const std::string& action,
                                     const std::optional<std::string>& label,
                                     std::int64_t value) override {
    // The label may itself contain " - ". In "web: map_files start_download Vienna 1 - AT -1" the
    // label is "Vienna 1 - AT" and the value is -1. In "refresh_maps_list - -1" the first dash
    // means that there is no label.
    log->push_back("web: " + category + " " + action + " " + label.value_or("-") + " " +
                   std::to_string(value));
  }
  Log* log;
};

// Sets up a window with a real controller in it, on top of the server and catalogue of
// MapServerTest. The neighbours are recorders that share one log. Tests start a dialogue, press
// buttons through ui::testing, pump the run loop until something is visible or logged, and then
// compare the alerts, the log and the files.
class DownloadControllerTest : public cataloguetest::MapServerTest {
 protected:
  void SetUp() override {
    MapServerTest::SetUp();
    // The UI state is global, so it is cleared before the window is built and again in TearDown.
    // Otherwise alerts of one test could be on top in the next.
    ui::testing::resetForTesting();
    ORVShellLayouts::registerLayouts();
    window = std::make_shared<ui::Window>(ui::Screen::mainScreen().bounds());
    view = std::make_shared<ui::View>(window->bounds());
    window->addSubview(view);
    window->makeKeyAndVisible();
    // The hub, the analytics and the free space are static settings of the controller class. They
    // outlive a single controller, and TearDown has to take them back.
    ORVDownloadController::setHubSync(hub);
    ORVDownloadController::setAnalytics(analytics);
    // A fixed 10^12 bytes keeps the disk of the test machine out of the result. Tests about low
    // space set their own number afterwards.
    ORVDownloadController::setFreeDiskSpaceForTesting(1'000'000'000'000ull);
    controller = ORVDownloadController::create(view, client);
    controller->setDelegate(screen);
    // Puts the default style sheet with its default time stamp in the maps directory, so that it
    // is already there when a map gets installed.
    const auto status = citygen::StyleSheetWriter::write(mapsDirectory(), "orvane",
                                                         ORVMap::kOrvaneDefaultStylesheetTimeStamp);
    ASSERT_TRUE(status.ok()) << status.error();
  }

  void TearDown() override {
    // The controller goes first, while the window, the recorders and the static settings it may
    // use still exist. The base fixture is taken down last, since the controller was created with
    // its client.
    controller.reset();
    ORVDownloadController::setHubSync(nullptr);
    ORVDownloadController::setAnalytics(nullptr);
    ORVDownloadController::setFreeDiskSpaceForTesting(std::nullopt);
    ui::testing::resetForTesting();
    window.reset();
    MapServerTest::TearDown();
  }

  // Returns the catalogue's entry for a map on offer, as opposed to installMap, which gives a map
  // that is already installed.
  std::shared_ptr<ORVMap> offered(std::int64_t mapId) {
    auto map = ORVMapCatalogue::getDownloadMapWithMapID(mapId);
    EXPECT_TRUE(map) << mapId;
    return map;
  }

  // The title (and tag) of the alert on top, or "none".
  static std::string topAlert() {
    // Gives "tag title", for example "24 Downloading Articles for Vienna". The plain messages in
    // these tests have the tag 0, so their texts start with "0 ".
    auto alert = ui::testing::topAlert();
    return alert ? std::to_string(alert->tag()) + " " + alert->title() : "none";
  }

  bool waitFor(const std::function<bool()>& condition) {
    // Runs the main loop until the condition holds, for at most 30 seconds. The controller's
    // callbacks need this loop, so blocking the thread instead would keep them from arriving.
    return ui::testing::pumpUntil(condition, 30.0);
  }
  bool waitForAlert(int tag) {
    return waitFor([tag] {
      // Only the alert on top is looked at. One that lies below another does not end the wait.
      auto alert = ui::testing::topAlert();
      return alert && alert->tag() == tag;
    });
  }
  bool waitForLog(const std::string& entry) {
    // Searches the whole log, including lines from before the call. A test that waits for the same
    // line a second time must clear the log first.
    return waitFor([&] { return std::find(log.begin(), log.end(), entry) != log.end(); });
  }

  // A GET of the file has reached the server (its sending may stall there).
  bool transferStarted(const std::string& path) {
    // A download also sends a HEAD request for the same path, which does not mean that data is on
    // its way. Only a GET counts here.
    for (const auto& request : server.requestsFor(path)) {
      if (request.method == "GET") return true;
    }
    return false;
  }

  // Swallows the program's log output for as long as the fixture lives, as failed downloads are
  // part of these tests.
  base::LogCapture quiet{[](base::LogLevel, const std::string&, const std::string&) {}};
  // Declared before the recorders because they take its address. Members are built in this order
  // and destroyed in reverse, so the log outlives the fixture's own references to them.
  Log log;
  std::shared_ptr<RecordingScreen> screen = std::make_shared<RecordingScreen>(&log);
  std::shared_ptr<RecordingHub> hub = std::make_shared<RecordingHub>(&log);
  std::shared_ptr<RecordingAnalytics> analytics = std::make_shared<RecordingAnalytics>(&log);
  std::shared_ptr<ui::Window> window;
  std::shared_ptr<ui::View> view;
  std::shared_ptr<ORVDownloadController> controller;
};

// --- Free space -----------------------------------------------------------------------

TEST(DownloadControllerFreeSpace, ThreeTimesTheMapAndArticleMegabytesMustBeFree) {
  // The need is three times the megabytes at 1048576 bytes each. For 120 that is 360 * 1048576 =
  // 377487360, and for 38.5 it is 115.5 * 1048576 = 121110528. Exactly that much is enough and one
  // byte less is not.
  struct Case {
    float megabytes;
    std::uint64_t free;
    bool enough;
  } cases[] = {{120, 377487360, true},
               {120, 377487359, false},
               {0, 0, true},
               {38.5f, 121110528, true},
               {38.5f, 121110527, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(ORVDownloadController::isEnoughFreeSpace(c.megabytes, c.free), c.enough)
        << c.megabytes << " MB, " << c.free << " bytes";
  }
}

TEST_F(DownloadControllerTest, WithTooLittleFreeSpaceTheDownloadDoesNotStart) {
  auto vienna = offered(1);
  vienna->setSize(100);
  vienna->setWikipediaSize(20);
  // Makes the articles count towards the need. The map's 100 MB alone ask for 314572800 bytes,
  // which the space set below would cover. With the 20 MB of articles the need is 377487360, one
  // byte more than is free.
  vienna->setIsWikipediaDownloaded(true);
  ORVDownloadController::setFreeDiskSpaceForTesting(377487359);

  controller->startMapsDownloadDialogueWithUserAlerts(vienna, true);
  ui::testing::pump();
  EXPECT_EQ(topAlert(),
            "0 Not enough free memory available to download the map. Sync your device with your "
            "computer.");
  EXPECT_EQ(ui::testing::visibleAlerts().size(), 1u) << "no progress alert";
  EXPECT_TRUE(log.empty());
  // The space is checked before anything is asked of the server, so not even a HEAD request is
  // seen.
  EXPECT_TRUE(server.requests().empty());
}

// --- A whole download -----------------------------------------------------------------

TEST_F(DownloadControllerTest, ADownloadShowsItsProgressThenAsksForAnotherMap) {
  serveMap("/indexed/v6/vienna.v45.zip", {"vienna"});
  auto vienna = offered(1);

  controller->startMapsDownloadDialogueWithUserAlerts(vienna, true);
  // The progress alert is already up when the call returns, with no pumping of the loop in
  // between.
  auto progress = ui::testing::topAlert();
  ASSERT_TRUE(progress);
  EXPECT_EQ(progress->tag(), ORVDownloadController::kMapProgressAlertTag);
  EXPECT_EQ(progress->title(), "Downloading Vienna map");
  EXPECT_EQ(progress->message(), "Please wait...\n\nstarting download ...");
  EXPECT_EQ(progress->accessibilityLabel(), "mapdownloadprogressalert");
  EXPECT_EQ(progress->buttonTitleAtIndex(0), "Cancel download");
  ASSERT_TRUE(controller->progressView());
  // The bar starts at 2 percent and not at zero, together with the starting text in its label.
  EXPECT_FLOAT_EQ(static_cast<float>(controller->progressView()->progress()), 0.02f);
  EXPECT_EQ(controller->progressLabel()->text(), "starting download ...");
  // The idle timer is off while the download runs, which keeps the device from going to sleep. It
  // has to be on again once the question appears.
  EXPECT_TRUE(ui::Application::sharedApplication().isIdleTimerDisabled());

  ASSERT_TRUE(waitForAlert(ORVDownloadController::kContinueQuestionTag));
  auto question = ui::testing::topAlert();
  EXPECT_EQ(question->title(),
            "Finished downloading Vienna Guide successfully!\n\nDownload "
            "another Guide?");
  EXPECT_EQ(question->accessibilityLabel(), "continuemapsdownloadalert");
  EXPECT_EQ(ui::testing::visibleAlerts().size(), 1u) << "the progress alert is gone";
  EXPECT_FALSE(ui::Application::sharedApplication().isIdleTimerDisabled());
  ASSERT_TRUE(ui::testing::pressAlertButton(*question, "Yes"));

  const Log expected = {"web: map_files start_download Vienna 1 - AT -1", "hub: manual sync",
                        "event: tap: map downloadload successfull map 1, seconds, located",
                        "screen: finished download", "hub: immediate sync"};
  // The whole log is compared, so an additional call or a changed order fails as well as a missing
  // one.
  EXPECT_EQ(log, expected);
  EXPECT_EQ(controller->downloadMap(), vienna);
  EXPECT_EQ(vienna->fileName(), "vienna.orvdb");
  EXPECT_TRUE(ORVMapDatabasePool::sharedInstance()->maps()->count(vienna));
}

TEST_F(DownloadControllerTest, DecliningAnotherMapShowsTheMapToAScreenThatShowsMaps) {
  serveMap("/indexed/v6/vienna.v45.zip", {"vienna"});
  struct Case {
    std::shared_ptr<RecordingScreen> screen;
    Log expected;
  } cases[] = {
      {std::make_shared<ScreenShowingMaps>(&log), {"screen: show map 1", "hub: immediate sync"}},
      {std::make_shared<RecordingScreen>(&log), {"hub: immediate sync"}}};
  // Runs the same download for a screen that shows maps and one that does not. Both get the
  // immediate hub sync after "No", but only the first is told to show the map.
  for (auto& c : cases) {
    controller->setDelegate(c.screen);
    controller->startMapsDownloadDialogueWithUserAlerts(offered(1), false);
    ASSERT_TRUE(waitForAlert(ORVDownloadController::kContinueQuestionTag));
    // Drops what was logged during the download, so that only the calls caused by the answer are
    // compared.
    log.clear();
    ASSERT_TRUE(ui::testing::pressAlertButton(*ui::testing::topAlert(), "No"));
    EXPECT_EQ(log, c.expected);
  }
}

TEST_F(DownloadControllerTest, ArticlesFollowTheMapUnderTheSameProgressAlert) {
  serveMap("/indexed/v6/vienna.v45.zip", {"vienna"});
  serve("/articles/wikipedia_1_en.zip",
        cataloguetest::articleArchive(1, "en", "<h1>Wien</h1>", scratch));
  auto vienna = offered(1);
  // On a map from the catalogue this flag asks for the articles as well. The same flag is written
  // to the maps list once they are installed.
  vienna->setIsWikipediaDownloaded(true);
  // Suppresses the question for another map. It holds for one download only: the controller has
  // reset it by the end, which is checked below.
  controller->setAbortBeforeContinueMapDownloadDialog(true);

  controller->startMapsDownloadDialogueWithUserAlerts(vienna, false);
  auto progress = ui::testing::topAlert();
  ASSERT_TRUE(progress);
  // Waits on the alert taken at the start. Its title changes when the articles begin, and the next
  // check shows that it is still the same alert and not a second one.
  ASSERT_TRUE(waitFor([&] { return progress->title() == "Downloading Articles"; }));
  EXPECT_EQ(ui::testing::topAlert(), progress);
  ASSERT_TRUE(waitForLog("screen: finished download"));

  EXPECT_EQ(topAlert(), "none") << "the owner asked for no question";
  EXPECT_FALSE(controller->abortBeforeContinueMapDownloadDialog());
  EXPECT_TRUE(vienna->isWikipediaDownloaded());
  EXPECT_EQ(integerFromMapsList("select IS_WIKIPEDIA_DOWNLOADED from MAPS where MAP_ID = 1"), 1);
  EXPECT_TRUE(base::files::exists(
      base::files::join(ORVMap::wikiDirectoryPath(), "wikipedia_1_en/index.html")));
  EXPECT_NE(
      std::find(log.begin(), log.end(), "web: wikipedia_files start_download Vienna 1 - AT -1"),
      log.end());
}

TEST_F(DownloadControllerTest, AFailedDownloadIsShownAndEndsTheDownload) {
  controller->startMapsDownloadDialogueWithUserAlerts(offered(1), true);  // nothing on the server
  // The failure arrives through the delegate. By then the progress alert has made way for the
  // error message, and the controller holds neither the map nor the alert, so that a new download
  // can start.
  ASSERT_TRUE(waitForLog("screen: failed"));
  EXPECT_EQ(topAlert(), "0 An error occurred while downloading the map.");
  EXPECT_EQ(ui::testing::visibleAlerts().size(), 1u);
  EXPECT_FALSE(controller->downloadMap());
  EXPECT_FALSE(controller->progressAlert());
  EXPECT_FALSE(ui::Application::sharedApplication().isIdleTimerDisabled());
}

TEST_F(DownloadControllerTest, CancellingAMapDownloadDropsItsPartialData) {
  // Data that does not compress, so that the first half reaches the disk.
  cataloguetest::PackageArchive vienna{"vienna"};
  // The fixed seed gives the same bytes on each run.
  std::mt19937 random(7);
  vienna.binaryMap.resize(400000);
  for (char& c : vienna.binaryMap) c = static_cast<char>(random());
  const std::string archive = cataloguetest::packageArchive(vienna, scratch);
  // The server sends half of the archive and then waits, which holds the download in the middle
  // for as long as the test needs.
  server.serveFile("/indexed/v6/vienna.v45.zip",
                   TestHttpServer::File(archive).withETag("\"1\"").stallingAt(archive.size() / 2));
  const std::string partial = ORVDownloadService::getFileResumePath("vienna.v45.zip");

  controller->startMapsDownloadDialogueWithUserAlerts(offered(1), true);
  // Cancels only once some bytes are in the partial file. Otherwise its absence at the end would
  // prove nothing.
  ASSERT_TRUE(waitFor([&] { return base::files::fileSize(partial).value_or(0) > 0; }));
  ASSERT_TRUE(ui::testing::pressAlertButton(*ui::testing::topAlert(), "Cancel download"));
  // Lets the server finish its stalled answer. Draining the queues and pumping the loop then gives
  // late callbacks their chance to run, so the checks see the final state.
  server.releaseStalls();
  base::drainGlobalQueues();
  ui::testing::pump();

  EXPECT_FALSE(base::files::exists(partial));
  // A cancelled map download is reported to the screen as finished, whereas cancelling an article
  // download reports "cancelled".
  EXPECT_EQ(log.back(), "screen: finished download");
  EXPECT_EQ(topAlert(), "none");
  EXPECT_FALSE(controller->downloadMap());
  EXPECT_FALSE(base::files::exists(inMaps("vienna.orvdb")));
}

// --- Updates --------------------------------------------------------------------------

TEST_F(DownloadControllerTest, AnInstalledMapIsUpdatedAfterTheQuestionAndStaysAsItIsMeanwhile) {
  // Version 44 is installed while the catalogue offers 45, so starting the download leads to the
  // update question first.
  auto installed = installMap("vienna", 1, 44, "Vienna");
  installed->setAlreadyDownloaded(true);
  ORVMapDatabasePool::sharedInstance()->addMap(installed);
  const std::string archive = cataloguetest::packageArchive({"vienna"}, scratch);
  server.serveFile("/indexed/v6/vienna.v45.zip",
                   TestHttpServer::File(archive).withETag("\"1\"").stallingAt(archive.size() / 2));

  controller->startMapsDownloadDialogueWithUserAlerts(installed, true);
  auto sheet = ui::testing::topActionSheet();
  ASSERT_TRUE(sheet);
  EXPECT_EQ(sheet->tag(), ORVDownloadController::kUpdateQuestionTag);
  EXPECT_EQ(sheet->title(),
            "You already downloaded this Guide. Do you want to download again and update?");
  EXPECT_EQ(sheet->actionSheetStyle(), ui::ActionSheetStyle::BlackTranslucent);
  ASSERT_TRUE(ui::testing::pressActionSheetButton(*sheet, "Update"));

  // With the GET received and the archive stalled halfway, the update is surely in progress when
  // the installed record is examined. It must keep its file name and version until the new map is
  // in place.
  ASSERT_TRUE(waitFor([&] { return transferStarted("/indexed/v6/vienna.v45.zip"); }));
  EXPECT_EQ(installed->fileName(), "vienna.orvdb") << "the installed record is not the download's";
  EXPECT_EQ(installed->version(), 44);
  server.releaseStalls();
  ASSERT_TRUE(waitForAlert(ORVDownloadController::kContinueQuestionTag));
  EXPECT_EQ(integerFromMapsList("select VERSION from MAPS where MAP_ID = 1"), 45);
  // An update of an installed map is tracked as start_update, where a first download is
  // start_download.
  EXPECT_EQ(log.front(), "web: map_files start_update Vienna 1 - AT -1");
}

// An update whose old tiles stay in the tile cache installs the map and
// tells the user so, above the question for another map (a clean update
// shows the question alone, above).
TEST_F(DownloadControllerTest, AnUpdateWhoseOldTilesCannotBeDroppedShowsAnAlert) {
  // Answers false for each map, which the controller treats as old tiles that are still in the
  // cache.
  struct FailingCleaner : ORVTileCacheCleaner {
    void clearLowZoomCache() override {}
    bool cleanCacheForMap(const ORVMap&) override { return false; }
  };
  auto installed = installMap("vienna", 1, 44, "Vienna");
  installed->setAlreadyDownloaded(true);
  serveMap("/indexed/v6/vienna.v45.zip", {"vienna"});
  ORVMap::setTileCacheCleaner(std::make_shared<FailingCleaner>());
  controller->startMapsDownloadDialogueWithUserAlerts(installed, false);
  // Also ends when the question stands alone. If the message were missing, the test would then
  // fail at the comparison of the text and not after a wait of 30 seconds.
  ASSERT_TRUE(waitFor([] {
    return ui::testing::visibleAlerts().size() == 2 ||
           (ui::testing::topAlert() &&
            ui::testing::topAlert()->tag() == ORVDownloadController::kContinueQuestionTag);
  }));
  ui::testing::pump();
  // The tiles are a side matter: the new version is recorded as installed even though the cleaning
  // failed.
  EXPECT_EQ(integerFromMapsList("select VERSION from MAPS where MAP_ID = 1"), 45);
  EXPECT_EQ(topAlert(),
            "0 Vienna was installed, but its old map tiles could not be deleted. Orvane draws "
            "the map anew and empties its tile cache at the next start.");
  ASSERT_EQ(ui::testing::visibleAlerts().size(), 2u);
  // Closing the message uncovers the question below it, so the dialogue goes on as after any
  // update.
  ASSERT_TRUE(ui::testing::pressAlertButton(*ui::testing::topAlert(), "Ok"));
  ui::testing::pump();
  ASSERT_TRUE(ui::testing::topAlert());
  EXPECT_EQ(ui::testing::topAlert()->tag(), ORVDownloadController::kContinueQuestionTag);
  EXPECT_EQ(ui::testing::visibleAlerts().size(), 1u);
}

TEST_F(DownloadControllerTest, DecliningTheUpdateQuestionDownloadsNothing) {
  auto installed = installMap("vienna", 1, 44, "Vienna");
  installed->setAlreadyDownloaded(true);
  controller->startMapsDownloadDialogueWithUserAlerts(installed, true);
  ASSERT_TRUE(ui::testing::pressActionSheetButton(*ui::testing::topActionSheet(), "Cancel"));
  // Gives work that was started in spite of the answer the time to reach the server, so that the
  // empty request list means something.
  base::drainGlobalQueues();
  ui::testing::pump();
  EXPECT_FALSE(controller->downloadMap());
  EXPECT_EQ(topAlert(), "none");
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(DownloadControllerTest, ABulkUpdateDownloadsASuccessorOnceAndSkipsItsEntry) {
  // Map 11 is replaced in the catalogue by map 12, which is installed too. Both entries of the
  // list therefore lead to the same file, berlin.v52.zip.
  auto oldBerlin = installMap("berlin-old", 11, 38, "Berlin");
  auto berlin = installMap("berlin", 12, 45, "Berlin");
  for (const auto& map : {oldBerlin, berlin}) map->setAlreadyDownloaded(true);
  serveMap("/indexed/v6/berlin.v52.zip", {"berlin"});

  controller->updateMaps({oldBerlin, berlin});
  auto sheet = ui::testing::topActionSheet();
  ASSERT_TRUE(sheet);
  EXPECT_EQ(sheet->tag(), ORVDownloadController::kBulkUpdateQuestionTag);
  EXPECT_EQ(sheet->title(), "Update all 2 outdated Guides (requires Internet)?");
  ASSERT_TRUE(ui::testing::pressActionSheetButton(*sheet, "Update"));

  ASSERT_TRUE(waitForLog("screen: finished download"));
  EXPECT_EQ(topAlert(), "0 Finished updating 2 Guides successfully!");
  // The messages count both Guides, but the file is fetched once. The first entry already brings
  // map 12 to version 52, and the second is then skipped.
  EXPECT_EQ(server.requestsFor("/indexed/v6/berlin.v52.zip").size(), 2u) << "HEAD and one GET";
  EXPECT_EQ(integerFromMapsList("select VERSION from MAPS where MAP_ID = 12"), 52);
  EXPECT_EQ(integerFromMapsList("select VERSION from MAPS where MAP_ID = 11"), 38)
      << "the replaced map stays installed";
  EXPECT_FALSE(controller->bulkMapsDownloadList());
  EXPECT_EQ(controller->bulkMapsDownloadListCurrentIdx(), ORVDownloadController::kNoBulkIndex);
  // The screen hears of the end once for the whole list and not once per map.
  EXPECT_EQ(std::count(log.begin(), log.end(), "screen: finished download"), 1);
}

TEST_F(DownloadControllerTest, UpdatingAnEmptyListAsksNothing) {
  // With nothing to update there is no question, and no bulk list is left behind that a later
  // download could take for its own.
  controller->updateMaps({});
  ui::testing::pump();
  EXPECT_FALSE(ui::testing::topActionSheet());
  EXPECT_FALSE(controller->bulkMapsDownloadList());
}

// --- Articles alone -------------------------------------------------------------------

TEST_F(DownloadControllerTest, ArticlesOfAnInstalledMapEndWithAMessageOrAFailure) {
  auto vienna = installMap("vienna", 1, 45, "Vienna");
  serve("/articles/wikipedia_1_en.zip",
        cataloguetest::articleArchive(1, "en", "<h1>Wien</h1>", scratch));

  controller->startWikipediaDownloadForMap(vienna);
  EXPECT_EQ(topAlert(), "24 Downloading Articles for Vienna");
  ASSERT_TRUE(
      waitFor([] { return topAlert() == "0 Finished downloading Articles successfully!"; }));
  EXPECT_EQ(integerFromMapsList("select IS_WIKIPEDIA_DOWNLOADED from MAPS where MAP_ID = 1"), 1);
  // Closes the success message, so that the alert found in the second half is the one of the
  // failed attempt.
  ui::testing::pressAlertButton(*ui::testing::topAlert(), "Ok");

  // Takes the archive away and empties the log, so the same call now fails and the wait below
  // cannot be satisfied by an older line.
  server.remove("/articles/wikipedia_1_en.zip");
  log.clear();
  controller->startWikipediaDownloadForMap(vienna);
  ASSERT_TRUE(waitForLog("screen: failed"));
  ASSERT_TRUE(
      waitFor([] { return topAlert() == "0 An error occurred while downloading the map."; }));
  EXPECT_EQ(ui::testing::visibleAlerts().size(), 1u);
}

TEST_F(DownloadControllerTest, CancellingAnArticleDownloadTellsTheScreen) {
  auto vienna = installMap("vienna", 1, 45, "Vienna");
  const std::string archive =
      cataloguetest::articleArchive(1, "en", TestHttpServer::patternBody(200000), scratch);
  server.serveFile("/articles/wikipedia_1_en.zip",
                   TestHttpServer::File(archive).withETag("\"a\"").stallingAt(archive.size() / 2));
  controller->startWikipediaDownloadForMap(vienna);
  ASSERT_TRUE(waitFor([&] { return transferStarted("/articles/wikipedia_1_en.zip"); }));
  // The cancellation reaches the screen while the button press is handled: the log is checked
  // without pumping the loop in between.
  ASSERT_TRUE(ui::testing::pressAlertButton(*ui::testing::topAlert(), "Cancel download"));
  server.releaseStalls();
  EXPECT_EQ(log.back(), "screen: cancelled");
  EXPECT_EQ(topAlert(), "none");
}

// --- Catalogue ------------------------------------------------------------------------

TEST_F(DownloadControllerTest, TheCatalogueIsRefreshedBehindTheBusyOverlay) {
  struct Case {
    const char* name;
    bool served;
    std::string alert;
  } cases[] = {{"served", true, "none"},
               {"missing", false, "0 An error occurred while downloading the maps list file."}};
  // The same dialogue runs once with the list on the server and once without it. The overlay must
  // come and go in both passes, and only the second leaves an alert.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    log.clear();
    if (c.served) {
      serve("/indexed/v6/LumivoDownloadList_60.sqlite",
            cataloguetest::catalogueFile(testCatalogue(), scratch));
    } else {
      server.remove("/indexed/v6/LumivoDownloadList_60.sqlite");
    }
    controller->startMapsListDownloadDialogueWithActionSheet();
    auto sheet = ui::testing::topActionSheet();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->tag(), ORVDownloadController::kMapsListQuestionTag);
    EXPECT_EQ(sheet->title(), "Update the list of available maps now (requires Internet)?");
    ASSERT_TRUE(ui::testing::pressActionSheetButton(*sheet, "Update"));
    // Kept in a local variable, because the checks after the download still need this overlay to
    // see that it has left the window.
    auto overlay = controller->activityIndicatorView();
    ASSERT_TRUE(overlay);
    EXPECT_EQ(overlay->progressText()->text(), "downloading ...");
    EXPECT_TRUE(overlay->view()->superview());
    // The overlay blocks the whole window while the list is loading, so a failure has to unblock
    // it just as a success does.
    EXPECT_FALSE(window->isUserInteractionEnabled());

    // The screen is told that the list dialogue has finished even when the file is missing. Only
    // the alert tells the two outcomes apart.
    ASSERT_TRUE(waitForLog("screen: finished list"));
    EXPECT_EQ(topAlert(), c.alert);
    EXPECT_FALSE(overlay->view()->superview());
    EXPECT_TRUE(window->isUserInteractionEnabled());
    EXPECT_EQ(log.front(), "web: map_files refresh_maps_list - -1");
    // Closes an error message before the next pass, which expects to find its own alert or none on
    // top.
    if (auto alert = ui::testing::topAlert()) ui::testing::pressAlertButton(*alert, "Ok");
  }
}

}  // namespace
