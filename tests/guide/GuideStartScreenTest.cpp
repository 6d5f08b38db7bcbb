/*
 * Drives the guide's start screen through a real navigation stack and checks its city header, its
 * three table sections and what taps on them open. The fixture feeds the screen from three sides:
 * a factory that logs requests instead of opening pages, a catalogue database written for the
 * test, and canned answers from the places index. A test picks the edition and adjusts the answers
 * first, then calls showStart, because the screen reads much of this while it is being shown. The
 * factory, the catalogue, the active map and the bundle are process-wide, so TearDown has to put
 * them back for the next test.
 */
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "catalogue/lists/ORVMapCatalogue.h"
#include "catalogue/lists/ORVMapDatabasePool.h"
#include "catalogue/model/ORVMap.h"
#include "citygen/CatalogueDescription.h"
#include "citygen/CatalogueWriter.h"
#include "guide/ListScreenTestSupport.h"
#include "guide/ORVGuideStructure.h"
#include "guide/screens/ORVGuideScreenFactory.h"
#include "guide/screens/ORVGuideScreenTableViewCell.h"
#include "guide/screens/ORVGuideTableViewController.h"
#include "placedetail/ORVWikiViewController.h"
#include "places/ORVMapObjectFactoryReturnObject.h"
#include "places/ORVWikiArticle.h"
#include "platform/base/Files.h"
#include "platform/base/SerialQueue.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Application.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/testing/UITesting.h"
#include "shell/ORVApplicationBundle.h"
#include "shell/ORVShellSetup.h"
#include "support/BuildPaths.h"

namespace guidetest {
namespace {

using StartScreen = ORVGuideTableViewController;

// Records the partner pages and article downloads the start screen asks for.
class StartFactory : public ORVGuideScreenFactory {
 public:
  // Entries stand in call order, and tests compare the whole list, so an extra or reordered
  // request fails them too.
  std::vector<std::string> opened;
  // Whether the tours partner is configured, and whether its page opens.
  bool toursPartnerConfigured = true;
  bool toursPartnerSet = true;
  bool hasToursPartner() override { return toursPartnerConfigured; }
  bool launchToursPartner() override {
    // Leaves before logging, so `opened` holds a tours entry only when the page really opened.
    if (!toursPartnerSet) return false;
    opened.push_back("tours page");
    return true;
  }
  std::shared_ptr<ui::ViewController> hotelSearchScreen(
      const std::shared_ptr<ORVGuideStructure>& node, const std::shared_ptr<ORVMap>&) override {
    // Logs the node's name, which shows that the hotels node itself was handed over. The empty
    // controller gives the navigation something to push and later pop.
    opened.push_back("hotel search " + node->name());
    return std::make_shared<ui::ViewController>();
  }
  std::shared_ptr<ORVDownloadController> startArticleDownload(
      const std::shared_ptr<ui::View>&, const std::shared_ptr<ORVMap>& map) override {
    // Logs the map id so a test can tell whose articles were asked for; the null result means no
    // download runs.
    opened.push_back("articles of " + std::to_string(map->mapId()));
    return nullptr;
  }
  void persistUsageRecord(const std::shared_ptr<ORVDataCollectionMapObject>&) override {}
};

// The city's own article place, with its abstract and article file.
class CityPlace : public ORVMapObject {
 public:
  // The path is only stored here. Whether a file exists there is up to each test.
  explicit CityPlace(std::string file)
      : ORVMapObject("Porto", std::nullopt, 41.1496, -8.611), file_(std::move(file)) {
    setWikipediaAbstract(
        "Porto is the second-largest city in Portugal, on the estuary of the Douro river in the "
        "north of the country.");
  }
  // Builds a new article on each call and ignores the map, so a test may pass nullptr just to
  // learn the file path.
  std::shared_ptr<ORVWikiArticle> getWikiArticleForMap(const ORVMap*) override {
    auto article = std::make_shared<ORVWikiArticle>("Porto");
    article->setUri(file_);
    return article;
  }

 private:
  std::string file_;
};

// The list-mode root of a map: no places of its own, its children the rows.
class RootNode : public ORVGuideStructure {
 public:
  using ORVGuideStructure::ORVGuideStructure;
  Result mapObjectFactoryObj() override { return nullptr; }
};

// Without hotels the root has no children, which is the state of a map that has no hotels row.
std::shared_ptr<ORVGuideStructure> listRoot(bool withHotels) {
  auto root = std::make_shared<RootNode>("Porto");
  if (!withHotels) return root;
  auto hotels = std::make_shared<ORVGuideStructure>("Hotels");
  hotels->setDatabase_id(ORVMapsPOITableViewController::kHotelsId);
  // The order and the leading "All" matter: the hotels row is expected to list these names in this
  // order with "All" left out.
  for (const char* name : {"All", "Hotels", "Hostels", "Guest Houses"}) {
    hotels->addSubStructure(std::make_shared<ORVGuideStructure>(name));
  }
  root->addSubStructure(hotels);
  return root;
}

// The start screen, in the multi-city edition or in the Porto guide edition
// (edition 19), over the index map of the guide tests with its article set
// and a catalogue that offers its articles (12.34 MB).
class GuideStartScreenTest : public ListScreenTest {
 protected:
  // The base set-up goes first because the steps below use its index map, index and temporary
  // directory. A failed ASSERT here keeps the test body from running, but TearDown still runs.
  void SetUp() override {
    ListScreenTest::SetUp();
    ORVGuideScreenFactory::install(factory_);
    citygen::Status status;
    auto catalogue = citygen::loadCatalogueDescription(
        std::string(ORV_SOURCE_DIR) + "/data/catalogue/catalogue.json", status);
    ASSERT_TRUE(catalogue) << status.error();
    citygen::CatalogueMap porto;
    // The entry must carry the index map's own id, 9002, or the screen would find no article offer
    // for its map.
    porto.id = indexMap_->mapId();
    porto.name["en"] = "Porto";
    porto.country = "PT";
    porto.category = 1;
    porto.version = 44;
    porto.fileName = "porto.v44.zip";
    // Shown rounded to one decimal, so the download question reads "12.3 MB".
    porto.wikiFileSize["en"] = 12.34;
    catalogue->maps.push_back(porto);
    const std::string path = temp_.file("catalogue.sqlite");
    const auto written = citygen::CatalogueWriter::write(path, *catalogue);
    ASSERT_TRUE(written.ok()) << written.error();
    // The database is opened only after the finished description, with Porto added, has been
    // written to the file.
    ORVMapCatalogue::initDBDownload(path);
    ORVMapDatabasePool::sharedInstance()->setActiveMap(indexMap_);
    // The folder name holds the map id and the language. The folder is only named here, not
    // created; the article test makes it when a case needs it.
    articleSet_ = base::files::join(ORVMap::wikiDirectoryPath(), "wikipedia_9002_en");
    city_ = std::make_shared<CityPlace>(base::files::join(articleSet_, "Porto.html"));
    // Answers are looked up by query name. A test that wants other places replaces an entry before
    // it calls showStart.
    index_->answers["cityArticle"] = {city_};
    index_->answers["topByScore"] = places("Top", 30);
  }
  // Undoes the process-wide set-up and leaves the base tear-down for last, as the steps before it
  // still use the resources directory.
  void TearDown() override {
    // Back to the multi-city edition first: a guide edition would build its
    // packaged map when the active one goes.
    useEdition("com.orvane.citymaps", "Orvane");
    ORVMapDatabasePool::sharedInstance()->setActiveMap(nullptr);
    ORVGuideScreenFactory::install(nullptr);
    ORVMapCatalogue::closeDBDownload();
    ORVMapCatalogue::resetForTesting();
    ListScreenTest::TearDown();
  }
  // Runs as the Porto guide edition from here on.
  void useGuideEdition() { useEdition("com.orvane.portomap", "Porto"); }
  // Changes the edition by rewriting the bundle's Info.json and loading it again. The caches are
  // reset last, since values worked out from the former identifier could otherwise outlive the
  // switch. A failed ASSERT ends only this helper, and the calling test goes on with a recorded
  // failure.
  void useEdition(const std::string& identifier, const std::string& name) {
    const nlohmann::json info = {{"CFBundleIdentifier", identifier},
                                 {"CFBundleDisplayName", name},
                                 {"CFBundleName", name},
                                 {"CFBundleShortVersionString", "1.0"}};
    ASSERT_TRUE(base::files::writeFileAtomically(
        base::files::join(resourcesDirectory(), "Info.json"), info.dump()));
    ORVApplicationBundle::loadMainBundle(resourcesDirectory(), std::nullopt);
    ORVShellSetup::resetCachesForTesting();
  }
  // The setting sits on the shared application, so it also holds for every screen shown later in
  // the same test.
  static void useTablet() {
    ui::Application::sharedApplication().setUserInterfaceIdiom(ui::UserInterfaceIdiom::Pad);
  }
  // Sets the flag before the screen is shown, because the sections depend on it from the first
  // load. The screen gets the fixture's index map in either case.
  std::shared_ptr<StartScreen> showStart(bool withHotels = true, bool flag = true) {
    auto screen = std::make_shared<StartScreen>(listRoot(withHotels), indexMap_);
    screen->setShowTopPlacesInSection(flag);
    show(screen);
    return screen;
  }
  // The header's subviews, back to front.
  static std::vector<std::shared_ptr<ui::View>> headerViews(StartScreen& screen) {
    // No header gives an empty list, so tests can check for its absence directly. Indexing into
    // the result is valid only once a header is known to exist.
    const auto header = screen.tableView()->tableHeaderView();
    return header ? header->subviews() : std::vector<std::shared_ptr<ui::View>>{};
  }

  // Created together with the fixture, before SetUp installs it, so a test can change its switches
  // before the first screen appears.
  std::shared_ptr<StartFactory> factory_ = std::make_shared<StartFactory>();
  std::shared_ptr<CityPlace> city_;
  std::string articleSet_;
};

TEST_F(GuideStartScreenTest, TheCityHeaderOfAGuideEditionOnPhoneAndTablet) {
  useGuideEdition();
  struct Case {
    bool tablet;
    gfx::Color band;
    const char* png;
  };
  // The phone case has to come first, since nothing between the passes undoes useTablet.
  for (const Case c : {Case{false, gfx::Color::rgb255(216, 60, 52), "start-screen-phone.png"},
                       Case{true, gfx::Color::rgb255(237, 239, 242), "start-screen-tablet.png"}}) {
    SCOPED_TRACE(c.png);
    if (c.tablet) useTablet();
    auto screen = showStart();
    const auto views = headerViews(*screen);
    // Fatal on purpose: the indices up to 7 below would run past the end of a shorter list.
    ASSERT_EQ(views.size(), 8u) << "picture, shade, band, title, credit, shade, mark, abstract";
    EXPECT_EQ(screen->tableView()->tableHeaderView()->frame().height, 244);
    // The picture is 243 points high in a header of 244, which leaves one point below it.
    EXPECT_EQ(views[0]->frame(), ui::Rect(0, 0, 320, 243));
    // The band lies wholly above the header, from y -500 to 0, so it comes into view only when the
    // table is pulled down.
    EXPECT_EQ(views[2]->frame(), ui::Rect(0, -500, 320, 500));
    EXPECT_EQ(views[2]->backgroundColor(), c.band);
    EXPECT_EQ(ui::testing::textOf(*views[3]), "Porto");
    EXPECT_EQ(views[4], screen->imageCopyrightLabel());
    // The credit text is set from the start while its label stays hidden; a tap on the picture
    // reveals it.
    EXPECT_TRUE(views[4]->isHidden());
    EXPECT_EQ(ui::testing::textOf(*views[4]),
              "Author: Luca Ferri, flickr user lferri, licenced under: CC BY-SA 3.0");
    EXPECT_EQ(ui::testing::textOf(*views[7]), *city_->wikipediaAbstract());
    EXPECT_EQ(screen->title(), "Top Places");
    snapshot(c.png);
  }
}

TEST_F(GuideStartScreenTest, NoCityHeaderOutsideGuideEditionsOrBelowTheRoot) {
  auto multi = showStart();
  EXPECT_TRUE(headerViews(*multi).empty());
  useGuideEdition();
  // Built after the switch to the guide edition, and at this moment the only screen of its
  // navigation, so it gets the header that the first one lacked.
  auto root = showStart();
  // Same edition, map and tree as the root screen. Only its place in the navigation stack differs,
  // so that alone must account for the absent header.
  auto pushed = std::make_shared<StartScreen>(listRoot(true), indexMap_);
  push(pushed);
  EXPECT_FALSE(headerViews(*root).empty());
  EXPECT_TRUE(headerViews(*pushed).empty()) << "not the only screen of its navigation";
}

TEST_F(GuideStartScreenTest, TapsOnThePictureFadeTheCreditLineInAndOut) {
  useGuideEdition();
  auto screen = showStart();
  const auto picture = headerViews(*screen)[0];
  const auto& credit = screen->imageCopyrightLabel();
  // Created after the screen is up and before the first tap, so it counts the two fades and none
  // of the animations of showing the screen.
  ui::AnimationRecorder recorder;
  ASSERT_TRUE(ui::testing::tap(*picture));
  EXPECT_FALSE(credit->isHidden());
  EXPECT_EQ(credit->alpha(), 1);
  ASSERT_TRUE(ui::testing::tap(*picture));
  // After fading out, the label must be hidden as well as transparent, because the next tap
  // decides by its state whether to show or hide it.
  EXPECT_TRUE(credit->isHidden());
  EXPECT_EQ(credit->alpha(), 0);
  ASSERT_EQ(recorder.records().size(), 2u);
  for (const auto& record : recorder.records()) {
    EXPECT_EQ(record.duration, 1.0);
    EXPECT_TRUE(record.changed(*credit, "alpha"));
  }
}

TEST_F(GuideStartScreenTest, TheAbstractOpensTheArticleOrOffersTheDownload) {
  useGuideEdition();
  struct Case {
    const char* name;
    bool folder, file;
    bool viewer, question;
  };
  // Only an absent folder leads to the question. A folder without the city's file counts as
  // downloaded, so the tap opens nothing and asks nothing.
  for (const Case c : {Case{"folder missing", false, false, false, true},
                       Case{"folder without the file", true, false, false, false},
                       Case{"article there", true, true, true, false}}) {
    SCOPED_TRACE(c.name);
    // Each pass starts without the folder, so files written for one case cannot decide the next.
    std::filesystem::remove_all(articleSet_);
    if (c.folder) {
      ASSERT_TRUE(base::files::createDirectories(articleSet_));
    }
    if (c.file) {
      // Takes the path from the article itself, so the file lands exactly where the screen will
      // look for it.
      ASSERT_TRUE(base::files::writeFileAtomically(*city_->getWikiArticleForMap(nullptr)->uri(),
                                                   "<html><body><p>Porto</p></body></html>"));
    }
    auto screen = showStart();
    // The abstract is the last of the header's eight views, hence index 7.
    ASSERT_TRUE(ui::testing::tap(*headerViews(*screen)[7]));
    ui::testing::pump();
    const auto viewer =
        std::dynamic_pointer_cast<ORVWikiViewController>(navigation_->topViewController());
    EXPECT_EQ(viewer != nullptr, c.viewer);
    if (viewer) {
      EXPECT_EQ(viewer, screen->wikidetailViewController());
      EXPECT_TRUE(viewer->openedFromWikiPlusScreen()) << "the first screen is a guide list";
    }
    const auto alerts = ui::testing::visibleAlerts();
    ASSERT_EQ(alerts.size(), c.question ? 1u : 0u);
    if (c.question) {
      EXPECT_EQ(alerts[0]->title(), "Do you want to download the Articles for Porto (12.3 MB)?");
      EXPECT_EQ(alerts[0]->tag(), ORVMapsPOITableViewController::kArticleDownloadAlertTag);
      // The question has to be closed here: left open, it would be counted in the next pass, which
      // expects no alert.
      ui::testing::pressAlertButton(*alerts[0], "No");
    }
    // Takes this pass's screens down, lets background work finish and then runs what it left for
    // the main queue, so nothing late reaches the next pass.
    window_.reset();
    navigation_.reset();
    base::drainGlobalQueues();
    ui::testing::pump();
  }
  EXPECT_TRUE(factory_->opened.empty()) << "No starts nothing";
}

TEST_F(GuideStartScreenTest, YesDownloadsTheArticlesOfTheScreensMap) {
  auto screen = showStart();
  // The message is put in front of the question, separated by an empty line, so one alert both
  // reports success and offers the articles.
  screen->toggleWikiDownloadWithSuccessMessage("Saved.");
  auto alert = ui::testing::topAlert();
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->title(), "Saved.\n\nDo you want to download the Articles for Porto (12.3 MB)?");
  ASSERT_TRUE(ui::testing::pressAlertButton(*alert, "Yes"));
  ui::testing::pump();
  // Comparing the whole list also proves that a single "Yes" starts one download and no more.
  EXPECT_EQ(factory_->opened, std::vector<std::string>{"articles of 9002"});

  // A map the catalogue does not know gets no question.
  auto unknown = std::make_shared<ORVMap>();
  unknown->setMapId(9999);
  auto other = std::make_shared<StartScreen>(listRoot(true), unknown);
  other->toggleWikiDownloadWithSuccessMessage(std::nullopt);
  // Passes when no alert is left. Otherwise each one is reported by its title, which says more
  // than a wrong count would.
  for (const auto& shown : ui::testing::visibleAlerts()) ADD_FAILURE() << shown->title();
}

TEST_F(GuideStartScreenTest, TheStorePageOfACitysGuideEdition) {
  const std::string edition9 = "https://apps.apple.com/app/id918204359?mt=8";
  EXPECT_EQ(ORVMapsPOITableViewController::getAppStoreURLForGuideWithID(4), edition9);
  // Two city ids, 4 and 65, lead to the same edition, so the mapping is not one to one. Id 10 has
  // no edition and gives no address.
  EXPECT_EQ(ORVMapsPOITableViewController::getAppStoreURLForGuideWithID(65), edition9);
  EXPECT_EQ(ORVMapsPOITableViewController::getAppStoreURLForGuideWithID(10), std::nullopt);
  // Compares with the count before the tap, since the shared application may already hold
  // addresses from elsewhere.
  auto opened = ui::Application::sharedApplication().openedURLs().size();
  StartScreen(listRoot(true), indexMap_).guideBannerTapped();
  EXPECT_EQ(ui::Application::sharedApplication().openedURLs().size(), opened)
      << "map 9002 has no guide edition";
}

TEST_F(GuideStartScreenTest, AMapWithoutACityArticleGetsAHeaderWithoutAbstract) {
  useGuideEdition();
  // Replaces the fixture's answer before the screen is built, because the header takes its shape
  // from it.
  index_->answers["cityArticle"] = {};
  auto screen = showStart();
  const auto views = headerViews(*screen);
  // The abstract and the mark before it drop out, so 8 views become 6, while the indices of those
  // in front, such as the title at 3, stay the same.
  ASSERT_EQ(views.size(), 6u);
  EXPECT_EQ(ui::testing::textOf(*views[3]), "Porto");
  // Called directly, as there is no abstract to tap. Without a city article it must neither ask
  // nor push a screen.
  screen->wikiAbstractSelected();
  EXPECT_TRUE(ui::testing::visibleAlerts().empty());
  EXPECT_EQ(navigation_->topViewController(), screen);
}

TEST_F(GuideStartScreenTest, SectionsNeedTheFlagAndAnActiveMap) {
  auto flagless = showStart(true, false);
  EXPECT_EQ(flagless->tableView()->numberOfSections(), 0);
  auto screen = showStart();
  EXPECT_EQ(screen->tableView()->numberOfSections(), 3);
  ORVMapDatabasePool::sharedInstance()->setActiveMap(nullptr);
  // The table keeps its old counts until it is reloaded, so clearing the active map shows up only
  // after this call.
  screen->tableView()->reloadData();
  EXPECT_EQ(screen->tableView()->numberOfSections(), 0);
}

TEST_F(GuideStartScreenTest, RowsOfTheThreeSections) {
  auto screen = showStart();
  auto& table = *screen->tableView();
  // Fatal, since the cells of these rows are requested below.
  ASSERT_EQ(table.numberOfRowsInSection(0), 1);
  ASSERT_EQ(table.numberOfRowsInSection(1), 1);
  EXPECT_EQ(table.numberOfRowsInSection(2), 30);
  const auto hotels = std::dynamic_pointer_cast<ORVGuideScreenTableViewCell>(
      screen->tableViewCellForRowAtIndexPath(table, {0, 0}));
  ASSERT_TRUE(hotels);
  EXPECT_EQ(hotels->textLabel()->text(), "Hotels");
  EXPECT_EQ(hotels->detailTextLabel()->text(), "Hotels, Hostels, Guest Houses") << "without All";
  EXPECT_TRUE(hotels->iconImageView()->image());
  const auto tours = std::dynamic_pointer_cast<ORVGuideScreenTableViewCell>(
      screen->tableViewCellForRowAtIndexPath(table, {1, 0}));
  ASSERT_TRUE(tours);
  EXPECT_EQ(tours->textLabel()->text(), "Tours & Activities");
  EXPECT_EQ(tours->detailTextLabel()->text(), "Skip the Line, Attractions, Excursions");
  const auto top = screen->tableViewCellForRowAtIndexPath(table, {2, 0});
  EXPECT_EQ(top->accessoryType(), ui::TableViewCellAccessoryType::DisclosureIndicator);
  EXPECT_EQ(screen->tableViewHeightForRowAtIndexPath(table, {1, 0}), 50);
  EXPECT_EQ(screen->tableViewHeightForFooterInSection(table, 2), 1);
  // Outside the guide editions the table starts 25 points higher and the
  // first section's header is 1 point high.
  EXPECT_EQ(table.contentInset().top, -25);
  EXPECT_EQ(screen->tableViewHeightForHeaderInSection(table, 0), 1);
  EXPECT_EQ(screen->tableViewHeightForHeaderInSection(table, 1), 10);
  // Switches the edition under a screen that is already up: the same call now gives 10 instead of
  // 1, so the height must be worked out on each call and not stored.
  useGuideEdition();
  EXPECT_EQ(screen->tableViewHeightForHeaderInSection(table, 0), 10);
  EXPECT_EQ(eventsNamed("on_screen: guide screen").size(), 1u);
  EXPECT_EQ(eventsNamed("on_screen: guide screen")[0].properties["Orvane screen type"],
            "Top places screen");
}

TEST_F(GuideStartScreenTest, TheTopPlacesPageOn) {
  index_->answers["topByScore"] = places("Top", 130);
  auto screen = showStart();
  // The first load stops at 100 of the 130 places.
  EXPECT_EQ(screen->topPlacesTableDataSet().size(), 100u);
  ui::TableViewCell cell;
  // Row 80 lies 20 rows before the end of the first 100, so its display fetches the remaining 30.
  // The data set grows at once, while the table's row count is read after the main queue has run.
  screen->tableViewWillDisplayCellForRowAtIndexPath(*screen->tableView(), cell, {2, 80});
  EXPECT_EQ(screen->topPlacesTableDataSet().size(), 130u);
  ui::testing::pump();
  EXPECT_EQ(screen->tableView()->numberOfRowsInSection(2), 130);
}

TEST_F(GuideStartScreenTest, RowTapsOpenHotelsToursAndPlaces) {
  syncAllowed_ = false;  // the tours row does not check the network
  installServices();
  auto screen = showStart();
  ASSERT_TRUE(ui::testing::selectRow(*screen->tableView(), {1, 0}));
  ui::testing::pump();
  EXPECT_EQ(webEvents_, std::vector<std::string>{
                            "mapobject/tap_getyourguide_bookbutton/POI_category_Entertainment/-1"});
  // The tours page pushes no screen here, so the selection must go away without the start screen
  // appearing again.
  EXPECT_FALSE(screen->tableView()->indexPathForSelectedRow());
  ASSERT_TRUE(ui::testing::selectRow(*screen->tableView(), {0, 0}));
  ui::testing::pump();
  EXPECT_EQ(factory_->opened, (std::vector<std::string>{"tours page", "hotel search Hotels"}));
  // Leaving the hotel search makes the start screen appear again, which is what clears the hotels
  // row's selection.
  navigation_->popToRootViewControllerAnimated(false);
  ui::testing::pump();
  EXPECT_FALSE(screen->tableView()->indexPathForSelectedRow()) << "cleared on appearing";
  ASSERT_TRUE(ui::testing::selectRow(*screen->tableView(), {2, 3}));
  ui::testing::pump();
  EXPECT_EQ(navigation_->topViewController()->title(), "Info");
}

TEST_F(GuideStartScreenTest, WithoutAToursPartnerThereIsNoToursRow) {
  factory_->toursPartnerConfigured = false;
  auto screen = showStart();
  // The tours section stays and is merely empty, so the top places keep section number 2.
  EXPECT_EQ(screen->tableView()->numberOfSections(), 3);
  EXPECT_EQ(screen->tableView()->numberOfRowsInSection(0), 1);
  EXPECT_EQ(screen->tableView()->numberOfRowsInSection(1), 0);
  EXPECT_THAT(ui::testing::textsOnScreen(*screen->view()),
              ::testing::Not(::testing::Contains("Tours & Activities")));
}

TEST_F(GuideStartScreenTest, TheToursRowWhosePageDoesNotOpenSaysWhy) {
  // The partner stays configured, so the row is there and can be tapped, but launching its page
  // fails.
  factory_->toursPartnerSet = false;
  auto screen = showStart();
  ASSERT_TRUE(ui::testing::selectRow(*screen->tableView(), {1, 0}));
  ui::testing::pump();
  const auto alert = ui::testing::topAlert();
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->title(), StartScreen::kNoToursPartnerTitle);
  EXPECT_EQ(alert->message(), StartScreen::kNoToursPartnerMessage);
  ASSERT_TRUE(ui::testing::pressAlertButton(*alert, "Ok"));
  EXPECT_TRUE(factory_->opened.empty());
  EXPECT_FALSE(screen->tableView()->indexPathForSelectedRow());
}

TEST_F(GuideStartScreenTest, AMapWithoutHotelsHasNoHotelsRow) {
  auto screen = showStart(false);
  // The hotels section keeps its place with no rows, so the tours row is still in section 1.
  EXPECT_EQ(screen->tableView()->numberOfRowsInSection(0), 0);
  EXPECT_EQ(screen->tableView()->numberOfRowsInSection(1), 1);
  // Calls the handler for a row the table no longer has. With no hotels node to pass on, it must
  // do nothing.
  screen->tableViewDidSelectRowAtIndexPath(*screen->tableView(), {0, 0});
  EXPECT_TRUE(factory_->opened.empty());
}

}  // namespace
}  // namespace guidetest
