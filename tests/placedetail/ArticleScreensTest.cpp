/*
 * Opens the article viewer with its contents and infobox screens in a simulated phone or tablet
 * window and checks what they show, load, record and ask of the map screen. The fixture puts pages
 * into the article directory of one map and supplies fakes for lookup, analytics and time. A test
 * typically calls open(), then settle(), then taps a control or feeds the page a link, and pumps
 * the run loop before it checks. Lookups run off the main thread and are counted; settle()
 * measures that count against a baseline which carries on from page to page. A lookup can be held
 * back to let an older answer arrive late, and must be released before the queues are drained.
 */
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ShellUiTestSupport.h"
#include "catalogue/lists/ORVMapDatabasePool.h"
#include "catalogue/model/ORVMap.h"
#include "menu/analytics/ORVAnalytics.h"
#include "menu/navigation/ORVUserInterfaceStyleController.h"
#include "placedetail/ORVArticleLayouts.h"
#include "placedetail/ORVInfoboxWebViewController.h"
#include "placedetail/ORVTOCTableViewController.h"
#include "placedetail/ORVWikiViewController.h"
#include "places/ORVPublicMapObject.h"
#include "places/ORVWikiArticle.h"
#include "places/PlaceServiceFakes.h"
#include "platform/analytics/RecordingEventAnalyticsClient.h"
#include "platform/analytics/RecordingWebAnalyticsClient.h"
#include "platform/base/Clock.h"
#include "platform/base/Files.h"
#include "platform/base/Log.h"
#include "platform/base/Mutex.h"
#include "platform/base/RunLoop.h"
#include "platform/base/SerialQueue.h"
#include "platform/base/UserDefaults.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/PopoverPresentationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/WebView.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/UITesting.h"
#include "shell/ui/ORVMapViewPresentationDelegate.h"
#include "shell/ui/ORVUINavigationController.h"
#include "support/BuildPaths.h"
#include "support/TempDir.h"

namespace {

// Kept as a std::string so that fixture paths can be joined to it with +.
const std::string kData = ORV_PLACEDETAIL_DATA;

// Records what the viewer asks of the map screen; runs completions at once.
class RecordingPresentation : public ORVMapViewPresentationDelegate {
 public:
  void viewControllerRequestPresentationOfMapViewAnimatedAndCompletion(
      ui::ViewController&, bool animated, std::function<void()> completion) override {
    // The flag becomes part of the text, so comparing strings checks call and argument together:
    // "present map animated" against plain "present map".
    calls.push_back(std::string("present map") + (animated ? " animated" : ""));
    // Runs after the entry above is stored, so whatever the completion asks for is listed behind
    // it. An empty function is skipped, as calling one throws.
    if (completion) completion();
  }
  void showMapObjectWithLabel(const std::shared_ptr<ORVGenericMapObject>& place,
                              bool label) override {
    // A place without a title is recorded as "show ?", so a missing title fails a comparison
    // instead of throwing.
    calls.push_back("show " + place->title().value_or("?") + (label ? " labelled" : ""));
  }
  std::optional<ui::Rect> showMapObjects(
      const std::vector<std::shared_ptr<ORVGenericMapObject>>&) override {
    // Answers without a rectangle and leaves no entry in calls, so a test that compares calls
    // learns nothing of this request. The same holds for the overrides with empty bodies below.
    return std::nullopt;
  }
  void setMarkerViewingMode() override { calls.push_back("marker mode"); }
  void setCenterCoordinateAnimated(const device::Coordinate& c, bool animated) override {
    // std::to_string writes six decimals and the first seven characters are kept: 41.141 becomes
    // "41.141000" and then "41.1410". The longitude is not recorded.
    calls.push_back("centre " + std::to_string(c.latitude).substr(0, 7) +
                    (animated ? " animated" : ""));
  }
  void setMapRectangleAnimated(const ui::Rect&, bool) override {}
  void resetMapTileCache() override {}
  void dismissViewControllerUsingCurrentPresentationContextWithAnimation(ui::ViewController&,
                                                                         bool) override {}
  std::vector<std::string> calls;
};

// The list and rating screens: plain screens that remember their place.
class RecordingScreens : public ORVWikiViewScreens {
 public:
  std::shared_ptr<ui::ViewController> manageListScreen(
      const std::shared_ptr<ORVMapObject>& place,
      const std::weak_ptr<ORVMapViewPresentationDelegate>&) override {
    // A null place gives "lists none" and an untitled one "lists ?", so the two cases stay apart
    // in the record.
    calls.push_back("lists " + (place ? place->title().value_or("?") : std::string("none")));
    // A fresh, empty screen is enough: the tests look at whether something other than the viewer
    // is on top, not at its content.
    return std::make_shared<ui::ViewController>();
  }
  std::shared_ptr<ui::ViewController> writeRecommendationScreen(
      const std::shared_ptr<ORVGenericMapObject>& place,
      const std::weak_ptr<ORVWriteRecommendationFromWikiDelegate>& fromWiki) override {
    calls.push_back("rate " + (place ? place->title().value_or("?") : std::string("none")));
    // Kept weak, so the recorder does not prolong the life of the viewer behind it. Tests lock it
    // to compare it with the viewer or to call back through it.
    this->fromWiki = fromWiki;
    return std::make_shared<ui::ViewController>();
  }
  std::vector<std::string> calls;
  std::weak_ptr<ORVWriteRecommendationFromWikiDelegate> fromWiki;
};

// The viewer on the article set of map 77 (pages copied from the fixtures),
// places looked up by a fake, analytics recorded, a virtual clock.
class ArticleViewerTest : public shelluitest::ShellUiTest {
 protected:
  // Builds the surroundings before a viewer exists: style sheets in the resources directory, clean
  // process-wide state, the active map, its pages, then places and analytics. A viewer links to
  // the style sheets when it is constructed, so they have to be in place by then.
  void SetUp() override {
    ShellUiTest::SetUp();
    // A fatal assertion inside a helper ends just that helper; the wrapper makes SetUp() stop as
    // well.
    ASSERT_NO_FATAL_FAILURE(linkPackageImages());
    std::error_code error;
    for (const char* css : {"article", "ipad", "iphone", "generic", "retina", "infobox"}) {
      // With an error code the copy reports a failure instead of throwing. No overwrite option is
      // given, so a target that exists counts as a failure too.
      std::filesystem::copy_file(std::string(ORV_SOURCE_DIR) + "/resources/" + css + ".css",
                                 resourcesDir() + "/" + css + ".css", error);
      ASSERT_FALSE(error) << css;
    }
    // The image cache belongs to the process, not to one test, so images from an earlier test have
    // to go.
    ui::clearImageCache();
    ORVArticleLayouts::registerLayouts();
    // The links are made once per run. Without this reset, a viewer in a later test would find
    // them marked as made and create none.
    ORVWikiViewController::resetStyleSheetLinksForTesting();
    // The screens are a static setting of the viewer class. A test that needs them installs its
    // own, and the one about missing screens relies on the null set here.
    ORVWikiViewController::setScreens(nullptr);
    base::UserDefaults::standard().setBool("usagetrnew", true);
    fakes_ = std::make_unique<placestest::InstalledFakes>();

    map_ = std::make_shared<ORVMap>();
    map_->setMapId(77);
    // Latitudes 41.16 to 41.13, longitudes -8.64 to -8.58, zoom 10 to 18. The two places made
    // below lie inside; the save test later moves one of them out.
    map_->setCoordinatesCoord1LatCoord1LonCoord2LatCoord2LonMinZoomMaxZoom(41.16, -8.64, 41.13,
                                                                           -8.58, 10, 18);
    ORVMapDatabasePool::sharedInstance()->setActiveMap(map_);
    // Asked for after the id and the bounds are set, so the directory is that of the finished map.
    articleSet_ = base::files::join(ORVMap::wikiDirectoryPath(), map_->getWikipediaDirectory());
    ASSERT_TRUE(base::files::createDirectories(articleSet_));
    // The target names follow the rule in articleOf(): the title with underscores for spaces, plus
    // ".html". A page stored under another name would not be found by its article.
    copyPage("Full_page.html", "Casa_da_Ribeira.html");
    copyPage("No_infobox.html", "Torre_dos_Clérigos.html");
    // The lookup installed by open() does not know this title, so the page loads but belongs to no
    // place.
    copyPage("No_contents.html", "Quiet_Square.html");

    casa_ = place("Casa da Ribeira", 501, 41.141, -8.613);
    torre_ = place("Torre dos Clérigos", 502, 41.1457, -8.6146);
    events_ = std::make_shared<analytics::RecordingEventAnalyticsClient>();
    web_ = std::make_shared<analytics::RecordingWebAnalyticsClient>();
    analytics_ = std::make_shared<ORVAnalytics>(ORVAnalytics::Clients{events_, web_});
  }

  // Order matters here. A lookup still held back is released first, since draining the queues
  // would otherwise wait for it without end. Window and viewer go next, then the remaining jobs
  // and their main-thread results run while the map, the fakes and the fixture they refer to still
  // exist.
  void TearDown() override {
    release();
    window_.reset();
    viewer_.reset();
    base::drainGlobalQueues();
    ui::testing::pump();
    // Static settings would otherwise reach into the next test.
    ORVWikiViewController::setScreens(nullptr);
    ORVMapDatabasePool::sharedInstance()->setActiveMap(nullptr);
    fakes_.reset();
    ShellUiTest::TearDown();
  }

  // Replaces a page of the same name, which lets a test swap the content of an article before
  // opening it. A failed assertion marks the test as failed but returns just from here; the caller
  // goes on.
  void copyPage(const std::string& fixture, const std::string& name) {
    const auto text = base::files::readFile(kData + "/" + fixture);
    ASSERT_TRUE(text);
    ASSERT_TRUE(base::files::writeFileAtomically(base::files::join(articleSet_, name), *text));
  }

  // The name set here is what title() yields later, and from that come the file name in
  // articleOf() and the texts in the recorders. The id is the one expected in the analytics
  // properties.
  std::shared_ptr<ORVPublicMapObject> place(const std::string& title, std::int64_t uniqueId,
                                            double latitude, double longitude) {
    auto p = std::make_shared<ORVPublicMapObject>();
    p->setName(title);
    p->setUniqueId(uniqueId);
    p->setLatLon(ORVCLLatLon{latitude, longitude});
    p->setDownloadeddetaildata(true);
    return p;
  }

  // Builds a new article on each call, so tests compare mapEntry() and not article pointers. The
  // place must have a title, because the optional is dereferenced without a check.
  std::shared_ptr<ORVWikiArticle> articleOf(const std::shared_ptr<ORVPublicMapObject>& p) {
    auto article = std::make_shared<ORVWikiArticle>(p->title());
    std::string file = *p->title() + ".html";
    // Turns "Casa da Ribeira.html" into "Casa_da_Ribeira.html". Working byte by byte is fine for
    // UTF-8, since a space byte does not occur inside a multi-byte character such as the "é" of
    // "Clérigos".
    for (char& c : file) c = c == ' ' ? '_' : c;
    article->setUri(base::files::join(articleSet_, file));
    article->setMapEntry(p);
    return article;
  }

  // Shows a viewer of `article`: pushed on a phone (over a plain screen),
  // presented on a tablet (over a plain root).
  void open(const std::shared_ptr<ORVPublicMapObject>& p, bool fromWikiPlus = false) {
    // Replaces the viewer of an earlier open() in the same test. Map, article, lookup and
    // analytics are set before it is shown further down, so the page load finds them in place.
    viewer_ = std::make_shared<ORVWikiViewController>();
    viewer_->setMap(map_);
    viewer_->setCurrentArticle(articleOf(p));
    viewer_->setCurrentMapEntry(p);
    viewer_->setMapViewPresentationDelegate(presentation_);
    viewer_->setOpenedFromWikiPlusScreen(fromWikiPlus);
    viewer_->setAnalytics(analytics_);
    viewer_->setPlaceLookup([this](const std::string& title, const std::shared_ptr<ORVMap>& map) {
      // The increment gives this call its ordinal, counted across the viewers of one test. A
      // blockLookup_ of 0 matches nothing, as the first ordinal is 1. Counting comes before the
      // wait, so a held lookup shows in lookups_ although it has not answered.
      if (++lookups_ == blockLookup_) {
        base::UniqueLock lock(lookupMutex_);
        // The predicate covers both a release that came before the wait and a wake-up without
        // cause.
        lock.wait(lookupReleased_, [this]() ORV_REQUIRES(lookupMutex_) { return released_; });
      }
      // Another map or an unknown title yields a null article, which the viewer has to take as "no
      // place for this page". Such a lookup still counts.
      if (map != map_) return std::shared_ptr<ORVWikiArticle>();
      if (title == "Casa da Ribeira") return articleOf(casa_);
      if (title == "Torre dos Clérigos") return articleOf(torre_);
      return std::shared_ptr<ORVWikiArticle>();
    });
    root_ = std::make_shared<ORVUIViewController>();
    if (ui::isPad()) {
      window_ = showInWindow(root_);
      root_->presentViewControllerAnimatedCompletion(viewer_, false);
    } else {
      // Stays unset on a tablet, so tablet tests go through root_ and the viewer's own
      // presentations.
      nav_ = std::make_shared<ORVUINavigationController>(root_);
      window_ = showInWindow(nav_);
      nav_->pushViewControllerAnimated(viewer_, false);
    }
    ui::testing::pump();
  }

  // Waits until the page and its copy are loaded and both jobs answered.
  void settle() {
    // A page brings two lookups, one for the file and one for its copy, so the target is the
    // baseline plus two: 2 after the first page, 4 after the second. The two web view conditions
    // keep the wait from ending between the file and its copy.
    ASSERT_TRUE(ui::testing::pumpUntil(
        [&] {
          return !viewer_->webView()->isLoading() && !viewer_->isReloadingImageFixedHTML() &&
                 lookups_ >= lookupsAtStart_ + 2;
        },
        20));
    // lookups_ rises when a lookup begins, not when its answer has arrived. Draining finishes the
    // jobs and the pump then delivers their results on the main thread.
    base::drainGlobalQueues();
    ui::testing::pump();
    // Sets the baseline for the next page. A test that waits in another way and then calls
    // settle() has to do this itself.
    lookupsAtStart_ = lookups_.load();
  }

  // Lets a held lookup go on. The flag changes under the mutex, so a waiter between its check and
  // its sleep cannot miss the signal. It stays set for the rest of the test, and calling this
  // again, as TearDown() does, changes nothing.
  void release() {
    base::LockGuard lock(lookupMutex_);
    released_ = true;
    lookupReleased_.notify_all();
  }

  // Writes the window as a picture for people to look at; nothing compares it. EXPECT is used
  // because a fatal assertion cannot stand in a function that returns a value.
  std::string snapshot(const std::string& name) {
    const std::string path = orvtest::outputDirectory("placedetail") + "/" + name;
    EXPECT_TRUE(window_->writeSnapshot(path)) << path;
    return path;
  }

  // Names in the order recorded. Comparing the count before and after a step shows whether that
  // step recorded an event.
  std::vector<std::string> eventNames() {
    std::vector<std::string> names;
    for (const auto& e : events_->queue()) names.push_back(e.name);
    return names;
  }

  // Declared ahead of the override that refers to it. Members are destroyed in reverse order, so
  // the override ends before its clock does, and both outlast the members below.
  base::VirtualClock clock_;
  base::ScopedClockOverride useClock_{clock_};
  std::unique_ptr<placestest::InstalledFakes> fakes_;
  std::shared_ptr<ORVMap> map_;
  std::string articleSet_;
  std::shared_ptr<ORVPublicMapObject> casa_, torre_;
  std::shared_ptr<RecordingPresentation> presentation_ = std::make_shared<RecordingPresentation>();
  std::shared_ptr<analytics::RecordingEventAnalyticsClient> events_;
  std::shared_ptr<analytics::RecordingWebAnalyticsClient> web_;
  std::shared_ptr<ORVAnalytics> analytics_;
  std::shared_ptr<ORVUIViewController> root_;
  std::shared_ptr<ORVUINavigationController> nav_;
  std::shared_ptr<ORVWikiViewController> viewer_;
  std::shared_ptr<ui::Window> window_;
  // Raised by lookups on a worker thread and read by the test's thread, hence atomic.
  std::atomic<int> lookups_{0};
  // Value of lookups_ when the last page had settled; touched just by the test's own thread.
  int lookupsAtStart_ = 0;
  // The lookup of this ordinal (1 the first) waits for release().
  std::atomic<int> blockLookup_{0};
  // Guards released_ and is the mutex that lookupReleased_ waits with.
  base::Mutex lookupMutex_;
  std::condition_variable lookupReleased_;
  bool released_ ORV_GUARDED_BY(lookupMutex_) = false;
};

// --- Contents screen ------------------------------------------------------------------------

TEST_F(ArticleViewerTest, ContentsRowsAreIndentedByLevelFirstLevelInBlack) {
  auto toc = std::make_shared<ORVTOCTableViewController>();
  std::vector<ORVTOCObject> entries;
  // Two entries of level 2 and one of level 3 show that deeper levels differ in indentation but
  // not in style.
  for (std::uint64_t level : {1, 2, 2, 3}) entries.push_back({1, level, "#x", "L"});
  toc->setTocArray(entries);
  auto table = toc->tableView();
  ASSERT_EQ(table->numberOfRowsInSection(0), 4);
  // The indentation is the level minus one: 1, 2, 2, 3 become 0, 1, 1, 2.
  const int indents[] = {0, 1, 1, 2};
  for (int row = 0; row < 4; ++row) {
    auto cell = toc->tableViewCellForRowAtIndexPath(*table, ui::IndexPath::forRow(row, 0));
    EXPECT_EQ(cell->indentationLevel(), indents[row]) << row;
    // Levels 2 and 3 share the identifier "c2", so a reused cell may carry the indentation of
    // another level and needs it set anew for its row.
    EXPECT_EQ(cell->reuseIdentifier(), row == 0 ? "c1" : "c2");
    EXPECT_EQ(cell->textLabel()->textColor(),
              row == 0 ? ui::Color::black() : ui::Color::white(1.0 / 3));
  }
  toc->setTocArray({});
  table->reloadData();
  EXPECT_EQ(table->numberOfRowsInSection(0), 0) << "an empty list: an empty table";
  EXPECT_EQ(toc->orv_nameForScreenTracking(), "Wiki Table Of Content");
}

// --- Style-sheet links ----------------------------------------------------------------------

TEST_F(ArticleViewerTest, TheFirstViewerLinksTheStyleSheetsOnceAndReplacesWhatWasThere) {
  const std::string dir = ORVMap::wikiDirectoryPath();
  // An ordinary file where a link belongs: a symbolic link cannot be created over it, so the
  // viewer has to remove it first.
  ASSERT_TRUE(base::files::writeFileAtomically(dir + "/article.css", "stale"));
  // Constructing a viewer is enough to make the links; it is not shown.
  ORVWikiViewController first;
  for (const char* name : {"article", "ipad", "iphone", "generic", "retina", "infobox"}) {
    const std::string link = dir + "/" + name + ".css";
    ASSERT_TRUE(std::filesystem::is_symlink(link)) << link;
    EXPECT_EQ(std::filesystem::read_symlink(link).string(), resourcesDir() + "/" + name + ".css");
  }
  // The link's name has no "@2x", so a page can use one name whatever the scale of the screen.
  EXPECT_EQ(std::filesystem::read_symlink(dir + "/infoboxShowHideButton.png").string(),
            resourcesDir() + "/images/wikiinfo_button@2x.png")
      << "the scale-2 image on a scale-2 screen";
  // With one link gone, the second viewer would restore it if it linked again.
  std::filesystem::remove(dir + "/ipad.css");
  ORVWikiViewController second;
  EXPECT_FALSE(std::filesystem::exists(dir + "/ipad.css")) << "made once per run";
}

// --- Viewer on a phone --------------------------------------------------------------------

TEST_F(ArticleViewerTest, PhoneOpensTheArticleReadsItTwiceAndEnablesItsControls) {
  open(casa_);
  EXPECT_TRUE(ui::Application::sharedApplication().isStatusBarHidden());
  EXPECT_EQ(viewer_->title(), "Casa da Ribeira");
  settle();
  EXPECT_EQ(lookups_.load(), 2) << "the file and its copy are each looked up";
  EXPECT_EQ(viewer_->loadGeneration(), 4u) << "two loads, each started and finished";
  EXPECT_EQ(viewer_->webView()->historyURLs().size(), 1u) << "the copy keeps the page's entry";
  ASSERT_TRUE(viewer_->tocArray());
  EXPECT_EQ(viewer_->tocArray()->size(), 4u);
  EXPECT_TRUE(viewer_->buttons().toc->isEnabled());
  EXPECT_TRUE(viewer_->buttons().pinToMap->isEnabled());
  EXPECT_TRUE(viewer_->buttons().bookmark->isEnabled());
  // The history holds a single entry, so there is nothing to go back to.
  EXPECT_FALSE(viewer_->buttons().back->isEnabled());
  EXPECT_FALSE(viewer_->activityView());
  ASSERT_TRUE(viewer_->infoBoxUrl());
  EXPECT_EQ(base::files::readFile(articleSet_ + "/Infobox.html"),
            base::files::readFile(kData + "/Full_page.Infobox.html"))
      << "the infobox page written into the article set";
  EXPECT_NE(viewer_->webView()->pageText().find("merchant"), std::string::npos);
  snapshot("article_phone.png");
}

// The viewer loads the file and then its copy with "srcset" renamed: the
// copy reuses the file's layout, and neither runs on the main thread.
TEST_F(ArticleViewerTest, OneParseAndOneLayoutPerOpenOfAnArticle) {
  // The counters cover more than this one viewer, so the test works with differences between
  // readings.
  const auto before = ui::testing::webPageCounts();
  // A title the lookup does not know. Its two lookups count all the same, so settle() works as for
  // other pages.
  open(place("Quiet Square", 503, 41.14, -8.61));
  settle();
  const auto quiet = ui::testing::webPageCounts();
  EXPECT_EQ(viewer_->loadGeneration(), 4u) << "both loads started and finished";
  // One parse although two loads ran, which is what shows the copy using the file's result.
  EXPECT_EQ(quiet.parses - before.parses, 1);
  EXPECT_EQ(quiet.layouts - before.layouts, 1);
  EXPECT_EQ(quiet.onMainThread, before.onMainThread);

  // A page with a stylesheet: fetched before the one parse of its file
  // load; the copy adds nothing.
  release();
  // The first viewer goes entirely, with its queued jobs, so that nothing of it can add to the
  // counts read for the next one.
  window_.reset();
  viewer_.reset();
  base::drainGlobalQueues();
  ui::testing::pump();
  lookupsAtStart_ = lookups_.load();
  open(casa_);
  // This moment lies between the two loads: the file is done and the copy has begun. Readings here
  // and after settle() keep the cost of the file apart from that of the copy.
  ASSERT_TRUE(ui::testing::pumpUntil([&] { return viewer_->isReloadingImageFixedHTML(); }, 20));
  const auto file = ui::testing::webPageCounts();
  settle();
  const auto copy = ui::testing::webPageCounts();
  EXPECT_EQ(file.parses - quiet.parses, 1);
  EXPECT_EQ(file.layouts - quiet.layouts, 1);
  EXPECT_EQ(copy.parses, file.parses);
  EXPECT_EQ(copy.layouts, file.layouts);
  EXPECT_EQ(copy.onMainThread, before.onMainThread);
  EXPECT_NE(viewer_->webView()->pageText().find("merchant"), std::string::npos);
}

TEST_F(ArticleViewerTest, PhoneContentsJumpToTheSectionAndClose) {
  open(casa_);
  settle();
  ASSERT_TRUE(ui::testing::tap(*viewer_->buttons().toc));
  ui::testing::pump();
  // Presented modally, from the viewer's navigation stack.
  auto nav = std::dynamic_pointer_cast<ui::NavigationController>(nav_->presentedViewController());
  ASSERT_TRUE(nav);
  auto toc = std::dynamic_pointer_cast<ORVTOCTableViewController>(nav->topViewController());
  ASSERT_TRUE(toc);
  EXPECT_EQ(toc->title(), "Contents");
  ASSERT_EQ(toc->tableView()->numberOfRowsInSection(0), 4);
  snapshot("contents_phone.png");

  // Done closes without moving the page.
  ASSERT_TRUE(ui::testing::tapBarItem(*toc->navigationItem()->rightBarButtonItem()));
  ui::testing::pump();
  EXPECT_FALSE(nav_->presentedViewController());
  EXPECT_EQ(viewer_->webView()->contentOffset().y, 0);

  ASSERT_TRUE(ui::testing::tap(*viewer_->buttons().toc));
  ui::testing::pump();
  // The pointers above came from the presentation that has just closed, so both are taken again.
  nav = std::dynamic_pointer_cast<ui::NavigationController>(nav_->presentedViewController());
  toc = std::dynamic_pointer_cast<ORVTOCTableViewController>(nav->topViewController());
  // The number rises at the start and at the end of a load, so an equal value after the jump
  // proves that not even a load was started.
  const int generation = static_cast<int>(viewer_->loadGeneration());
  // Row 2 is the third entry of the contents.
  ASSERT_TRUE(ui::testing::selectRow(*toc->tableView(), ui::IndexPath::forRow(2, 0)));
  ui::testing::pump();
  EXPECT_FALSE(nav_->presentedViewController()) << "closed after the jump";
  EXPECT_GT(viewer_->webView()->contentOffset().y, 0) << "moved to \"Rooms & halls\"";
  EXPECT_FALSE(viewer_->activityView()) << "no indicator for a jump";
  EXPECT_FALSE(viewer_->webView()->isLoading());
  EXPECT_EQ(static_cast<int>(viewer_->loadGeneration()), generation) << "nothing loaded";
  EXPECT_TRUE(viewer_->buttons().back->isEnabled()) << "the jump is a step of the history";
  snapshot("article_phone_rooms.png");

  // Back within the page only scrolls: nothing loads, the contents stay.
  ASSERT_TRUE(ui::testing::tap(*viewer_->buttons().back));
  ui::testing::pump();
  EXPECT_EQ(viewer_->webView()->contentOffset().y, 0);
  EXPECT_FALSE(viewer_->webView()->isLoading());
  EXPECT_TRUE(viewer_->buttons().toc->isEnabled());
  EXPECT_TRUE(viewer_->buttons().forward->isEnabled());
}

// A page whose contents are a "div" (as real encyclopedia pages write them):
// the button lists its entries, one of them jumps to its section.
TEST_F(ArticleViewerTest, PhoneContentsOfADivBlockJumpToTheirSections) {
  // Takes the place of the page copied in SetUp(), and so has to come before open().
  copyPage("Div_contents.html", "Casa_da_Ribeira.html");
  open(casa_);
  settle();
  ASSERT_TRUE(viewer_->tocArray());
  ASSERT_TRUE(viewer_->buttons().toc->isEnabled());
  ASSERT_TRUE(viewer_->infoBoxUrl()) << "its infobox has the classes infobox and vcard";
  ASSERT_TRUE(ui::testing::tap(*viewer_->buttons().toc));
  ui::testing::pump();
  auto nav = std::dynamic_pointer_cast<ui::NavigationController>(nav_->presentedViewController());
  ASSERT_TRUE(nav);
  auto toc = std::dynamic_pointer_cast<ORVTOCTableViewController>(nav->topViewController());
  ASSERT_TRUE(toc);
  auto table = toc->tableView();
  ASSERT_EQ(table->numberOfRowsInSection(0), 5);
  const std::vector<std::pair<std::string, int>> rows = {{"History", 0},
                                                         {"Middle\u00A0Ages", 1},
                                                         {"1110\u20131387", 2},
                                                         {"Baroque", 1},
                                                         {"Cloister", 0}};
  for (int row = 0; row < 5; ++row) {
    auto cell = toc->tableViewCellForRowAtIndexPath(*table, ui::IndexPath::forRow(row, 0));
    EXPECT_EQ(cell->textLabel()->text(), rows[static_cast<std::size_t>(row)].first) << row;
    EXPECT_EQ(cell->indentationLevel(), rows[static_cast<std::size_t>(row)].second) << row;
  }
  snapshot("contents_div_phone.png");

  ASSERT_TRUE(ui::testing::selectRow(*table, ui::IndexPath::forRow(2, 0)));
  ui::testing::pump();
  EXPECT_FALSE(nav_->presentedViewController()) << "closed after the jump";
  // The address is that of the page plus the fragment as written in the contents, with the dash
  // not percent-encoded.
  EXPECT_EQ(viewer_->webView()->currentURL(), viewer_->startUrl().value_or("") + "#1110\u20131387");
  const double third = viewer_->webView()->contentOffset().y;
  EXPECT_GT(third, 0) << "moved to the third-level section";

  ASSERT_TRUE(ui::testing::tap(*viewer_->buttons().toc));
  ui::testing::pump();
  nav = std::dynamic_pointer_cast<ui::NavigationController>(nav_->presentedViewController());
  ASSERT_TRUE(nav);
  toc = std::dynamic_pointer_cast<ORVTOCTableViewController>(nav->topViewController());
  // The last row. Its offset is compared with that of the earlier jump, which shows that the two
  // entries lead to different sections.
  ASSERT_TRUE(ui::testing::selectRow(*toc->tableView(), ui::IndexPath::forRow(4, 0)));
  ui::testing::pump();
  EXPECT_GT(viewer_->webView()->contentOffset().y, third) << "\"Cloister\" stands further down";
}

TEST_F(ArticleViewerTest, PhoneInfoboxLinkBeforeAndAfterItsPageExists) {
  open(torre_);  // a page without infobox
  settle();
  EXPECT_FALSE(viewer_->infoBoxUrl());
  // The count is kept to show that a refused infobox link records no event either.
  const auto eventsBefore = eventNames().size();
  // The link is a command to the viewer rather than the address of a page, so it must not start a
  // load.
  ui::testing::pageRequestsURL(*viewer_->webView(), "myapp://infobox");
  ui::testing::pump();
  EXPECT_EQ(nav_->topViewController(), viewer_) << "nothing opens";
  EXPECT_FALSE(viewer_->activityView());
  EXPECT_EQ(eventNames().size(), eventsBefore);

  // Opens a second viewer with a new window and navigation stack. The lookup count goes on from
  // the first, which is why settle() works with a baseline and not with a fixed number.
  open(casa_);
  settle();
  ASSERT_TRUE(viewer_->infoBoxUrl());
  ui::testing::pageRequestsURL(*viewer_->webView(), "myapp://infobox");
  ui::testing::pump();
  auto info = std::dynamic_pointer_cast<ORVInfoboxWebViewController>(nav_->topViewController());
  ASSERT_TRUE(info) << "pushed on a phone";
  EXPECT_EQ(info->title(), "Info");
  // The viewer hides the status bar on a phone, and the infobox screen brings it back while it is
  // on top.
  EXPECT_FALSE(ui::Application::sharedApplication().isStatusBarHidden());
  ASSERT_TRUE(ui::testing::waitForPage(*info->infoboxWebView()));
  EXPECT_NE(info->infoboxWebView()->pageText().find("Silva & Sons <b>ltd</b>"), std::string::npos)
      << "the escaped text shows as text";
  snapshot("infobox_phone.png");
  // Its links: outside ones go to the system, others are refused.
  ui::testing::pageRequestsURL(*info->infoboxWebView(), "https://example.org/casa");
  ui::testing::pageRequestsURL(*info->infoboxWebView(), "javascript:alert(1)");
  ui::testing::pump();
  // Comparing the whole list shows both halves at once: the web link was handed on and the script
  // link was not.
  EXPECT_EQ(ui::Application::sharedApplication().openedURLs(),
            (std::vector<std::string>{"https://example.org/casa"}));
  EXPECT_FALSE(info->infoboxWebView()->isLoading());
  ASSERT_TRUE(ui::testing::tapBarItem(*info->navigationItem()->rightBarButtonItem()));
  ui::testing::pump();
  EXPECT_EQ(nav_->topViewController(), viewer_) << "popped";
  EXPECT_TRUE(ui::Application::sharedApplication().isStatusBarHidden())
      << "the viewer hides the status bar again";
}

TEST_F(ArticleViewerTest, PageViewsOfTheViewer) {
  // Waits for the tracker's queue first, as views may still be on their way, then keeps the screen
  // views. "screenView " has 11 characters, so substr(11) leaves the bare path.
  const auto pageViews = [&] {
    analytics_->waitForTrackerQueue();
    std::vector<std::string> names;
    for (const auto& call : web_->calls()) {
      if (call.rfind("screenView ", 0) == 0) names.push_back(call.substr(11));
    }
    return names;
  };
  open(casa_);
  settle();
  ASSERT_TRUE(ui::testing::tap(*viewer_->buttons().toc));
  ui::testing::pump();
  ASSERT_TRUE(ui::testing::tapBarItem(
      *std::dynamic_pointer_cast<ui::NavigationController>(nav_->presentedViewController())
           ->topViewController()
           ->navigationItem()
           ->rightBarButtonItem()));
  ui::testing::pump();
  ui::testing::pageRequestsURL(*viewer_->webView(), "Quiet_Square.html");
  settle();
  // Following the link and stepping back together add a single entry to the expected list, the one
  // ending in "wikibrowser_action".
  ASSERT_TRUE(ui::testing::tap(*viewer_->buttons().back));
  settle();
  ui::testing::pageRequestsURL(*viewer_->webView(), "myapp://infobox");
  ui::testing::pump();
  // The viewer appears again when the contents screen goes.
  const std::vector<std::string> expected = {
      "/mapobject/detailscreen", "/mapobject/detailscreen/wikiarticle/toc",
      "/mapobject/detailscreen", "/mapobject/detailscreen/wikiarticle/wikibrowser_action",
      "/mapobject/detailscreen/wikiarticle/info"};
  EXPECT_EQ(pageViews(), expected);
}

TEST_F(ArticleViewerTest, FollowingSeeAlsoMakesThatArticleCurrentButRateKeepsThePlaceOpened) {
  auto screens = std::make_shared<RecordingScreens>();
  ORVWikiViewController::setScreens(screens);
  open(casa_);
  settle();
  // Events recorded so far. The slice below starts at this index, so it begins with the first
  // event after the tap.
  const std::size_t before = events_->queue().size();
  // The offset is far beyond the length of the page, so the test need not know its height.
  viewer_->webView()->setContentOffset({0, 1e6});  // "See also" at the end of the page
  ASSERT_TRUE(ui::testing::followLink(*viewer_->webView(), "Torre dos Clérigos"));
  EXPECT_TRUE(viewer_->activityView()) << "a load shows the indicator";
  settle();
  EXPECT_FALSE(viewer_->activityView());
  ASSERT_TRUE(viewer_->currentArticle());
  EXPECT_EQ(viewer_->currentArticle()->mapEntry(), torre_);
  EXPECT_TRUE(viewer_->buttons().back->isEnabled());
  const auto all = events_->queue();
  const std::vector<analytics::RecordingEventAnalyticsClient::Event> events(
      all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.front().name, "open: wikipedia article");
  EXPECT_EQ(events.front().properties.value("Orvane wiki article url", ""), "Casa_da_Ribeira.html")
      << "built from the article current when the link was tapped";
  // The second argument is what comes back for a missing property. 0 differs from the expected
  // ids, so a missing one fails the check.
  EXPECT_EQ(events.front().properties.value("Orvane uniqueID", 0), 501);
  EXPECT_EQ(events.front().properties.value("Orvane mapID", 0), 77);

  ASSERT_TRUE(ui::testing::tap(*viewer_->buttons().lists));
  ui::testing::pump();
  EXPECT_NE(nav_->topViewController(), viewer_) << "the list screen pushed on a phone";
  // Brings the viewer back on top without animation, so that its next button can be tapped.
  nav_->popToViewControllerAnimated(viewer_.get(), false);
  ui::testing::pump();
  ASSERT_TRUE(ui::testing::tap(*viewer_->buttons().rate));
  ui::testing::pump();
  // The list screen gets the place of the current article, which is Torre after the link. The
  // rating screen gets the place handed over in open(), which stays Casa.
  EXPECT_EQ(screens->calls,
            (std::vector<std::string>{"lists Torre dos Clérigos", "rate Casa da Ribeira"}));
  EXPECT_NE(nav_->topViewController(), viewer_) << "pushed on a phone";
  // The cast turns both sides into the same interface pointer; the address of a base part can
  // differ from that of the whole object.
  EXPECT_EQ(screens->fromWiki.lock().get(),
            static_cast<ORVWriteRecommendationFromWikiDelegate*>(viewer_.get()));

  // Back to the first page: it is read again from its file.
  nav_->popToViewControllerAnimated(viewer_.get(), false);
  ui::testing::pump();
  ASSERT_TRUE(ui::testing::tap(*viewer_->buttons().back));
  settle();
  EXPECT_EQ(viewer_->currentArticle()->mapEntry(), casa_);
  EXPECT_TRUE(viewer_->buttons().forward->isEnabled());
}

TEST_F(ArticleViewerTest, APageWithoutPlaceDisablesMapAndSaveAndItsNextLinkHasNoProperties) {
  // The lookup knows neither this title nor "Quiet Square", so the viewer passes through two pages
  // without a place in a row.
  copyPage("No_contents.html", "Nowhere.html");
  open(casa_);
  settle();
  ui::testing::pageRequestsURL(*viewer_->webView(), "Nowhere.html");
  settle();
  EXPECT_FALSE(viewer_->currentArticle());
  EXPECT_FALSE(viewer_->buttons().pinToMap->isEnabled());
  EXPECT_FALSE(viewer_->buttons().bookmark->isEnabled());
  EXPECT_FALSE(viewer_->tocArray()) << "no contents on that page";
  EXPECT_FALSE(viewer_->buttons().toc->isEnabled());
  const std::size_t before = events_->queue().size();
  ui::testing::pageRequestsURL(*viewer_->webView(), "Quiet_Square.html");
  settle();
  const auto events = events_->queue();
  // Fatal, because the next lines use events[before], which exists just when something was added.
  ASSERT_GT(events.size(), before);
  EXPECT_EQ(events[before].name, "open: wikipedia article");
  EXPECT_FALSE(events[before].properties.contains("Orvane mapID"))
      << "no properties without a current article";
}

TEST_F(ArticleViewerTest, LinksStayInTheArticleDirectory) {
  open(casa_);
  settle();
  const int generation = static_cast<int>(viewer_->loadGeneration());
  // The four links stand for a web page, another scheme, an absolute path outside the article
  // directory and a relative path that climbs out of it. One is handed to the system; the
  // unchanged generation shows that none was loaded.
  ui::testing::pageRequestsURL(*viewer_->webView(), "https://en.wikipedia.org/wiki/Porto");
  ui::testing::pageRequestsURL(*viewer_->webView(), "ftp://example.org/file");
  ui::testing::pageRequestsURL(*viewer_->webView(), "file:///etc/passwd");
  ui::testing::pageRequestsURL(*viewer_->webView(), "../../../../../etc/passwd");
  ui::testing::pump();
  EXPECT_EQ(ui::Application::sharedApplication().openedURLs(),
            (std::vector<std::string>{"https://en.wikipedia.org/wiki/Porto"}))
      << "outside pages open in the system's browser";
  EXPECT_FALSE(viewer_->webView()->isLoading());
  EXPECT_FALSE(viewer_->activityView());
  EXPECT_EQ(static_cast<int>(viewer_->loadGeneration()), generation);
}

TEST_F(ArticleViewerTest, ResultsOfAnEarlierLoadAreDropped) {
  // Set before open(), because the lookups begin with the load that it starts.
  blockLookup_ = 2;  // the lookup of the page's copy, the last load of the first page
  open(casa_);
  // settle() would go on to drain the queues and so wait for the held lookup. The count still
  // reaches 2, since a lookup is counted before it waits.
  ASSERT_TRUE(ui::testing::pumpUntil(
      [&] {
        return !viewer_->webView()->isLoading() && !viewer_->isReloadingImageFixedHTML() &&
               lookups_ >= 2;
      },
      20));
  lookupsAtStart_ = lookups_.load();
  // "%C3%A9" is "é" in UTF-8. The file on disk carries the plain letter, so the viewer has to
  // decode the link to find it.
  ui::testing::pageRequestsURL(*viewer_->webView(), "Torre_dos_Cl%C3%A9rigos.html");
  // Not settle(): it would wait for the lookup that waits.
  ASSERT_TRUE(ui::testing::pumpUntil(
      [&] {
        return !viewer_->webView()->isLoading() && !viewer_->isReloadingImageFixedHTML() &&
               viewer_->currentArticle() && viewer_->currentArticle()->mapEntry() == torre_;
      },
      20));
  // Now the held answer for Casa arrives after Torre has become current. Draining and pumping make
  // sure it has been delivered before the check.
  release();
  base::drainGlobalQueues();
  ui::testing::pump();
  EXPECT_EQ(viewer_->currentArticle()->mapEntry(), torre_)
      << "the earlier page's place, found last, is not taken";
}

TEST_F(ArticleViewerTest, SaveOffersSaveOrSavedAndTogglesThePin) {
  open(casa_);
  settle();
  ASSERT_TRUE(ui::testing::tap(*viewer_->buttons().bookmark));
  auto sheet = ui::testing::topActionSheet();
  ASSERT_TRUE(sheet);
  EXPECT_EQ(sheet->tag(), ORVWikiViewController::kSaveSheetTag);
  EXPECT_EQ(sheet->buttonTitleAtIndex(sheet->firstOtherButtonIndex()), "Save");
  snapshot("save_sheet_phone.png");
  ASSERT_TRUE(ui::testing::pressActionSheetButton(*sheet, "Cancel"));
  // Written as "not true", so that a pin which was never set passes as well.
  EXPECT_NE(casa_->pinned(), true);
  ASSERT_TRUE(ui::testing::tap(*viewer_->buttons().bookmark));
  ASSERT_TRUE(ui::testing::pressActionSheetButton(*ui::testing::topActionSheet(), "Save"));
  EXPECT_EQ(casa_->pinned(), true);
  ASSERT_TRUE(ui::testing::tap(*viewer_->buttons().bookmark));
  // The label tells the present state and pressing it reverses that state, so "Saved" takes the
  // pin away.
  sheet = ui::testing::topActionSheet();
  EXPECT_EQ(sheet->buttonTitleAtIndex(sheet->firstOtherButtonIndex()), "Saved");
  ASSERT_TRUE(ui::testing::pressActionSheetButton(*sheet, "Saved"));
  EXPECT_EQ(casa_->pinned(), false);

  // A place outside every installed map gets no sheet.
  casa_->setLatLon(ORVCLLatLon{48.2, 16.37});
  // Latitude 48.2 and longitude 16.37 lie far outside the one map, which spans about 41.13 to
  // 41.16 and -8.64 to -8.58.
  ASSERT_TRUE(ui::testing::tap(*viewer_->buttons().bookmark));
  EXPECT_FALSE(ui::testing::topActionSheet());
}

TEST_F(ArticleViewerTest, PhoneShowOnMapPopsOnlyWhenOpenedFromTheArticleList) {
  for (const bool fromWikiPlus : {false, true}) {
    SCOPED_TRACE(fromWikiPlus);
    // Both rounds share one recorder, so the entries of the first must go.
    presentation_->calls.clear();
    open(casa_, fromWikiPlus);
    settle();
    ASSERT_TRUE(ui::testing::tap(*viewer_->buttons().pinToMap));
    ui::testing::pump();
    // The order is part of the check. "41.1410" is Casa's latitude as the recorder shortens it.
    EXPECT_EQ(presentation_->calls,
              (std::vector<std::string>{"present map animated", "marker mode",
                                        "show Casa da Ribeira labelled", "centre 41.1410"}));
    // Compares two truth values: the viewer is still on top exactly when it was not opened from
    // the article list.
    EXPECT_EQ(nav_->topViewController() == viewer_, !fromWikiPlus);
  }
}

TEST_F(ArticleViewerTest, TheIndicatorGoesAfterTenSecondsAndAFinishedLoadCancelsItsTimer) {
  open(casa_);
  settle();
  // A page that is missing never finishes: its indicator goes after 10 s.
  ui::testing::pageRequestsURL(*viewer_->webView(), "Missing_one.html");
  // A plain pump instead of settle(), which would wait for two lookups that a page without a file
  // does not bring.
  ui::testing::pump();
  ASSERT_TRUE(viewer_->activityView());
  ASSERT_TRUE(ui::testing::pumpUntil([&] { return !viewer_->webView()->isLoading(); }, 20));
  EXPECT_TRUE(viewer_->activityView()) << "a failed load is not reported";
  clock_.advance(5);
  ui::testing::pump();
  EXPECT_TRUE(viewer_->activityView());
  // A page that loads meanwhile removes the indicator and its timer...
  ui::testing::pageRequestsURL(*viewer_->webView(), "Quiet_Square.html");
  settle();
  EXPECT_FALSE(viewer_->activityView());
  // ...so the next indicator stays its full 10 s.
  ui::testing::pageRequestsURL(*viewer_->webView(), "Missing_two.html");
  ui::testing::pump();
  ASSERT_TRUE(viewer_->activityView());
  // Time counted from the first missing page: its timer would end at 10 s. The second page starts
  // at 5 s, so its own timer ends at 15 s. Advancing by 6 reaches 11 s, past the first and short
  // of the second.
  clock_.advance(6);
  ui::testing::pump();
  EXPECT_TRUE(viewer_->activityView()) << "not taken away by the first page's timer";
  // Reaches 15 s, the full ten seconds of the second indicator.
  clock_.advance(4);
  ui::testing::pump();
  EXPECT_FALSE(viewer_->activityView());
  // Giving up on a page must leave the bar usable, or the viewer could not be closed by its
  // button.
  EXPECT_TRUE(viewer_->topBarView()->isUserInteractionEnabled());
}

TEST_F(ArticleViewerTest, ListsAndRateWithoutTheirScreensLogALine) {
  open(casa_);
  settle();
  std::vector<std::string> lines;
  // Captures lines for as long as it lives, that is to the end of the test. Level and tag are
  // ignored; what counts is one line for each of the two taps.
  base::LogCapture capture(
      [&](base::LogLevel, const std::string&, const std::string& line) { lines.push_back(line); });
  ASSERT_TRUE(ui::testing::tap(*viewer_->buttons().lists));
  ASSERT_TRUE(ui::testing::tap(*viewer_->buttons().rate));
  EXPECT_EQ(lines.size(), 2u);
  EXPECT_EQ(nav_->topViewController(), viewer_);
}

TEST_F(ArticleViewerTest, AFileThatIsNotUtf8StaysAsFirstShown) {
  // In ISO-8859-1 the bytes e9 and e7 are "é" and "ç"; standing alone like this they are not valid
  // UTF-8. The "a" after e7 is written as \x61, because a plain "a" would be read as a further
  // digit of the escape before it.
  const std::string latin1 =
      "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><html><body><table id=\"toc\"><tr><td><ul>"
      "<li class=\"toclevel-1\"><a href=\"#A\"><span class=\"toctext\">Caf\xe9</span></a></li>"
      "</ul></td></tr></table><p>Pra\xe7\x61</p></body></html>";
  ASSERT_TRUE(base::files::writeFileAtomically(articleSet_ + "/Casa_da_Ribeira.html", latin1));
  open(casa_);
  // Waits for one lookup and not for two as settle() does, since no copy follows here.
  ASSERT_TRUE(ui::testing::pumpUntil([&] { return lookups_ >= 1; }, 20));
  base::drainGlobalQueues();
  ui::testing::pump();
  EXPECT_FALSE(viewer_->isReloadingImageFixedHTML());
  EXPECT_FALSE(viewer_->webView()->pageText().empty()) << "not replaced by an empty copy";
  EXPECT_EQ(viewer_->loadGeneration(), 2u) << "one load only";
}

TEST_F(ArticleViewerTest, DoneAndEscapeCloseTheViewerResetTheBarAndPop) {
  for (const bool escape : {false, true}) {
    SCOPED_TRACE(escape ? "escape" : "done");
    open(casa_);
    settle();
    if (escape) {
      // The return value tells the system that the gesture was handled.
      EXPECT_TRUE(viewer_->accessibilityPerformEscape());
    } else {
      ASSERT_TRUE(ui::testing::tap(*viewer_->buttons().done));
    }
    ui::testing::pump();
    EXPECT_EQ(nav_->topViewController(), root_);
    EXPECT_FALSE(ui::Application::sharedApplication().isStatusBarHidden());
  }
}

// The viewer paints the phone's navigation bar white while it is open; the
// screen it returns to shows the bar exactly as it was before, whichever way
// the viewer closes.
TEST_F(ArticleViewerTest, ThePhoneBarLooksAsBeforeOnceTheViewerCloses) {
  // The style is applied before the reference screen is made, so reference and later screens start
  // from the same look.
  ORVUserInterfaceStyleController::setAppStyle();
  // Collects the top 128 pixel rows over the full width of the window, row by row, so two bars can
  // be compared pixel for pixel.
  const auto barPixels = [](ui::Window& window) {
    const gfx::Image shot = window.snapshot();
    std::vector<gfx::Rgba8> pixels;
    for (int y = 0; y < 128; ++y) {
      for (int x = 0; x < shot.width(); ++x) pixels.push_back(shot.pixel(x, y));
    }
    return pixels;
  };
  // The title is part of the picture, so the reference and the screens compared with it need the
  // same one.
  const auto titled = [](const std::shared_ptr<ORVUIViewController>& screen) {
    screen->setTitle("Casa da Ribeira");
    return screen;
  };
  // The reference: a navigation stack that has never shown the viewer.
  auto before =
      std::make_shared<ORVUINavigationController>(titled(std::make_shared<ORVUIViewController>()));
  auto beforeWindow = showInWindow(before);
  ui::testing::pump();
  const auto expected = barPixels(*beforeWindow);
  // Copied, since the controller it is read from is released just below.
  const ui::Color titleBefore = before->navigationBar()->titleLabel()->textColor();
  beforeWindow.reset();
  before.reset();

  for (const std::string way : {"done", "escape", "show on map"}) {
    SCOPED_TRACE(way);
    // "Show on map" leaves the phone's viewer open unless it was opened from the article list, so
    // this way needs the flag.
    open(casa_, way == "show on map");
    settle();
    EXPECT_EQ(nav_->navigationBar()->barTintColor(), std::optional(ui::Color::white(1)))
        << "the viewer's own bar style";
    if (way == "done") {
      ASSERT_TRUE(ui::testing::tap(*viewer_->buttons().done));
    } else if (way == "escape") {
      EXPECT_TRUE(viewer_->accessibilityPerformEscape());
    } else {
      ASSERT_TRUE(ui::testing::tap(*viewer_->buttons().pinToMap));
    }
    ui::testing::pump();
    ASSERT_EQ(nav_->topViewController(), root_);
    // As the place screen does when it appears again.
    nav_->setNavigationBarHiddenAnimated(false, false);
    // The root screen that open() makes has no title; it gets the one of the reference.
    titled(root_);
    ui::testing::pump();
    EXPECT_EQ(nav_->navigationBar()->titleLabel()->textColor(), titleBefore);
    // The comparison is made inside EXPECT_TRUE, so a failure prints the message and not two long
    // lists of pixels.
    EXPECT_TRUE(barPixels(*window_) == expected) << "the bar looks otherwise than before";
  }
  snapshot("bar_after_article_phone.png");
}

// --- Viewer on a tablet ---------------------------------------------------------------------

TEST_F(ArticleViewerTest, TabletContentsInAPopoverInfoboxAsASheetMapDismissesTheViewer) {
  // Has to come before open(), which picks presenting or pushing by the kind of device.
  useTablet();
  open(casa_);
  settle();
  EXPECT_FALSE(ui::Application::sharedApplication().isStatusBarHidden());
  snapshot("article_tablet.png");

  ASSERT_TRUE(ui::testing::tap(*viewer_->buttons().toc));
  ui::testing::pump();
  // On a tablet the viewer itself presents the contents, whereas on a phone its navigation stack
  // does.
  auto nav =
      std::dynamic_pointer_cast<ui::NavigationController>(viewer_->presentedViewController());
  ASSERT_TRUE(nav);
  EXPECT_EQ(nav->modalPresentationStyle(), ui::ModalPresentationStyle::Popover);
  EXPECT_EQ(nav->preferredContentSize(), ui::Size(320, ui::Screen::mainScreen().bounds().height));
  auto popover = nav->popoverPresentationController();
  ASSERT_TRUE(popover);
  EXPECT_EQ(popover->permittedArrowDirections(), ui::kPopoverArrowDirectionAny);
  snapshot("contents_tablet.png");
  auto toc = std::dynamic_pointer_cast<ORVTOCTableViewController>(nav->topViewController());
  ASSERT_TRUE(ui::testing::selectRow(*toc->tableView(), ui::IndexPath::forRow(2, 0)));
  ui::testing::pump();
  EXPECT_FALSE(viewer_->presentedViewController()) << "the viewer closed the popover";
  EXPECT_EQ(viewer_->webView()->currentURL(), viewer_->startUrl().value_or("") + "#Rooms")
      << "the page moved to the section (it fits the tablet's screen whole)";
  EXPECT_TRUE(viewer_->buttons().back->isEnabled());

  ui::testing::pageRequestsURL(*viewer_->webView(), "myapp://infobox");
  ui::testing::pump();
  auto sheet =
      std::dynamic_pointer_cast<ui::NavigationController>(viewer_->presentedViewController());
  ASSERT_TRUE(sheet);
  EXPECT_EQ(sheet->modalPresentationStyle(), ui::ModalPresentationStyle::PageSheet);
  EXPECT_EQ(sheet->modalTransitionStyle(), ui::ModalTransitionStyle::CrossDissolve);
  auto info = std::dynamic_pointer_cast<ORVInfoboxWebViewController>(sheet->topViewController());
  ASSERT_TRUE(info);
  ASSERT_TRUE(ui::testing::waitForPage(*info->infoboxWebView()));
  snapshot("infobox_tablet.png");
  ASSERT_TRUE(ui::testing::tapBarItem(*info->navigationItem()->rightBarButtonItem()));
  ui::testing::pump();
  EXPECT_FALSE(viewer_->presentedViewController());

  ASSERT_TRUE(ui::testing::tap(*viewer_->buttons().pinToMap));
  ui::testing::pump();
  EXPECT_FALSE(root_->presentedViewController()) << "the viewer is dismissed";
  // As many requests as the phone test lists by name: present the map, set the marker mode, show
  // the place, centre on it.
  EXPECT_EQ(presentation_->calls.size(), 4u);
}

TEST_F(ArticleViewerTest, TabletListsAndRateOpenInAPopoverAtTheirButton) {
  useTablet();
  auto screens = std::make_shared<RecordingScreens>();
  ORVWikiViewController::setScreens(screens);
  open(casa_);
  settle();
  ASSERT_TRUE(ui::testing::tap(*viewer_->buttons().rate));
  ui::testing::pump();
  auto nav =
      std::dynamic_pointer_cast<ui::NavigationController>(viewer_->presentedViewController());
  ASSERT_TRUE(nav);
  EXPECT_FALSE(nav->isToolbarHidden());
  EXPECT_EQ(nav->modalPresentationStyle(), ui::ModalPresentationStyle::Popover);
  const ui::Rect rate = viewer_->buttons().rate->frame();
  // The popover has to point at the button that was tapped, so its source may not start to the
  // left of it.
  EXPECT_GE(nav->popoverPresentationController()->sourceRect().x, rate.x);
  // The rating screen closes the popover through the viewer.
  screens->fromWiki.lock()->closePopover();
  // Checked without a pump in between, so closePopover() has to take effect within the call.
  EXPECT_FALSE(viewer_->presentedViewController());
}

// --- Width ---------------------------------------------------------------------------------

// A page with a table too wide for a phone keeps to the phone's width: its
// text wraps at the view's width and the table is drawn smaller.
TEST_F(ArticleViewerTest, AWideArticleFitsAPhone) {
  // Six cells, each a single long word that cannot wrap, force the table to be wider than a phone.
  // The words are links because the frames of links can be read back from the web view.
  std::string cells;
  for (int i = 0; i < 6; ++i) {
    cells += "<td><a href=\"#c\">Counterrevolutionaries" + std::to_string(i) + "</a></td>";
  }
  std::string text;
  for (int i = 0; i < 40; ++i) text += "word" + std::to_string(i) + " ";
  ASSERT_TRUE(base::files::writeFileAtomically(base::files::join(articleSet_, "Wide_page.html"),
                                               "<html><body><p><a href=\"#t\">" + text +
                                                   "</a></p><table><tr>" + cells +
                                                   "</tr></table></body></html>"));
  // The title leads to the file written above through the naming rule in articleOf(). Here 77 is
  // the id of the place; that it equals the map's id has no meaning.
  open(place("Wide page", 77, 41.14, -8.61));
  settle();
  const auto& webView = *viewer_->webView();
  const double width = webView.bounds().width;
  // A scale of 1 together with a content width equal to the view's shows that the page as a whole
  // was not shrunk to make the table fit.
  EXPECT_EQ(webView.pageScale(), 1);
  EXPECT_EQ(webView.contentSize().width, width);
  const auto links = webView.links();
  // One link around the paragraph and six in the table. links[0] is the paragraph and links[6] the
  // last cell.
  ASSERT_EQ(links.size(), 7u);
  for (const auto& link : links) EXPECT_LE(link.frame.maxX(), width) << link.text;
  // The text keeps its size: the table's words are the smaller ones.
  EXPECT_LT(links[6].frame.height, links[0].frame.height / 3);
}

}  // namespace
