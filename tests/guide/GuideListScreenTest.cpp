#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "catalogue/lists/ORVMapDatabasePool.h"
#include "catalogue/model/ORVMap.h"
#include "guide/ListScreenTestSupport.h"
#include "guide/ORVGuideStructure.h"
#include "guide/ORVGuideStructureNearby.h"
#include "guide/ORVGuideStructureNotes.h"
#include "guide/ORVGuideStructurePinned.h"
#include "guide/ORVGuideStructureUserRatings.h"
#include "guide/ORVGuideStructureWikiPlus.h"
#include "guide/screens/ORVGuideScreenFactory.h"
#include "guide/screens/ORVMapsPOITableViewController.h"
#include "menu/usage/ORVDataCollectionMapObject.h"
#include "placedetail/ORVMapEntryViewController.h"
#include "placedetail/ORVWikiViewController.h"
#include "places/ORVMapObjectFactoryReturnObject.h"
#include "places/ORVWikiArticle.h"
#include "platform/base/Files.h"
#include "platform/base/UserDefaults.h"
#include "platform/device/DeviceFacts.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/TableView.h"
#include "platform/ui/testing/UITesting.h"
#include "shell/ORVCLLocation.h"
#include "shell/ui/ORVMapViewPresentationDelegate.h"

namespace guidetest {
namespace {

using GuideList = ORVMapsPOITableViewController;

// Records what the guide list opens and stores.
class RecordingFactory : public ORVGuideScreenFactory {
 public:
  std::vector<std::string> opened;
  std::vector<std::string> records;
  // The returned screens are blank: the tests look at which one was asked for, not at what it
  // shows.
  std::shared_ptr<ui::ViewController> ratingsListScreen(
      const std::shared_ptr<ORVGuideStructure>& node, const std::shared_ptr<ORVMap>&) override {
    opened.push_back("ratings " + node->name());
    return std::make_shared<ui::ViewController>();
  }
  std::shared_ptr<ui::ViewController> hotelSearchScreen(const std::shared_ptr<ORVGuideStructure>&,
                                                        const std::shared_ptr<ORVMap>&) override {
    opened.push_back("hotel search");
    return std::make_shared<ui::ViewController>();
  }
  // Whether the partners are configured, and whether the tours page opens
  // (the hotel partner's never does here).
  bool partnersConfigured = true;
  bool toursPartnerSet = true;
  // One switch answers for both partners, so a test configures both or neither.
  bool hasHotelPartner() override { return partnersConfigured; }
  bool hasToursPartner() override { return partnersConfigured; }
  bool launchToursPartner() override {
    // Returns before recording, so `opened` lists only pages that really opened.
    if (!toursPartnerSet) return false;
    opened.push_back("tours page");
    return true;
  }
  std::shared_ptr<ui::ViewController> settingsScreen(
      std::weak_ptr<ORVMapViewPresentationDelegate> delegate) override {
    // Holds the delegate strongly, so a test can compare it after the call has returned.
    settingsDelegate = delegate.lock();
    opened.push_back("settings");
    return std::make_shared<ui::ViewController>();
  }
  std::shared_ptr<ORVMapViewPresentationDelegate> settingsDelegate;
  void persistUsageRecord(const std::shared_ptr<ORVDataCollectionMapObject>& record) override {
    records.push_back(std::to_string(record->type()) + " at " +
                      std::to_string(record->listPosition().value_or(-99)));
  }
};

// A node whose result the test sets; a further page appends `pageSize`
// places and moves lastPage on.
class PagedNode : public ORVGuideStructure {
 public:
  using ORVGuideStructure::ORVGuideStructure;
  std::shared_ptr<ORVMapObjectFactoryReturnObject> result;
  int pageLoads = 0;
  // Hands out the stored result without a query. `result` must be set before the screen asks for
  // it; pagedNode() does so.
  Result mapObjectFactoryObj() override { return result; }
  // The requested page number is ignored; each call adds the same three places and counts one
  // page. The places go straight into the shared result, where the screen finds them.
  void loadMapObjectsAtPage(std::int64_t) override {
    ++pageLoads;
    auto more = places("More", 3);
    result->mapObjects().insert(result->mapObjects().end(), more.begin(), more.end());
    result->setLastPage(result->lastPage() + 1);
  }
  // Does nothing, so a request to free caches cannot take away the result the test set.
  void releaseCaches() override {}
};

// A place whose article file the test chooses.
class ArticlePlace : public ORVMapObject {
 public:
  ArticlePlace(const std::string& name, std::optional<std::string> file)
      : ORVMapObject(name, std::nullopt, 41.1413, -8.6155), file_(std::move(file)) {}
  // Makes a new article on each call, whatever the map, and points it at the chosen file. The path
  // may name a file that does not exist, which is the case the article test needs.
  std::shared_ptr<ORVWikiArticle> getWikiArticleForMap(const ORVMap*) override {
    auto article = std::make_shared<ORVWikiArticle>(name().value_or(""));
    article->setUri(file_);
    return article;
  }

 private:
  std::optional<std::string> file_;
};

// The map screen as the list asks it.
class RecordingMap : public ORVMapViewPresentationDelegate {
 public:
  std::vector<std::string> calls;
  // Notes the request and dismisses nothing, so the list stays on the stack and can be examined
  // afterwards.
  void dismissViewControllerUsingCurrentPresentationContextWithAnimation(ui::ViewController&,
                                                                         bool) override {
    calls.push_back("dismiss");
  }
  void viewControllerRequestPresentationOfMapViewAnimatedAndCompletion(
      ui::ViewController&, bool, std::function<void()> completion) override {
    calls.push_back("present map");
    // Runs the completion at once, so whatever the list does after the map appears is recorded
    // before its call returns.
    if (completion) completion();
  }
  void showMapObjectWithLabel(const std::shared_ptr<ORVGenericMapObject>& place, bool) override {
    calls.push_back("show " + place->nameLocalized().value_or("?"));
  }
  std::optional<ui::Rect> showMapObjects(
      const std::vector<std::shared_ptr<ORVGenericMapObject>>& places) override {
    calls.push_back("show " + std::to_string(places.size()) + " places");
    // A fixed rectangle gives the list an area to fit, whatever the places are.
    return ui::Rect(-8.62, 41.14, 0.01, 0.01);
  }
  void setMarkerViewingMode() override { calls.push_back("markers"); }
  void setCenterCoordinateAnimated(const device::Coordinate&, bool) override {
    calls.push_back("centre");
  }
  void setMapRectangleAnimated(const ui::Rect&, bool) override { calls.push_back("fit"); }
  void resetMapTileCache() override {}
};

// The node gets an id but no map and no places, which is enough for tests about paths, toolbars
// and children.
std::shared_ptr<ORVGuideStructure> nodeWithId(const std::string& name, std::int64_t id) {
  auto node = std::make_shared<ORVGuideStructure>(name);
  node->setDatabase_id(id);
  return node;
}

std::vector<std::string> itemTitles(const ui::ViewController& screen) {
  std::vector<std::string> titles;
  for (const auto& item : screen.toolbarItems()) {
    // Buttons without a title are told apart by their content: "custom" for one holding a view,
    // "item" for the rest.
    titles.push_back(item->title().empty() ? (item->customView() ? "custom" : "item")
                                           : item->title());
  }
  return titles;
}

class GuideListScreenTest : public guidetest::ListScreenTest {
 protected:
  void SetUp() override {
    guidetest::ListScreenTest::SetUp();
    // Comes after the base setup and before any test creates a screen, so that screens find the
    // recording factory.
    ORVGuideScreenFactory::install(factory_);
    ORVMapDatabasePool::sharedInstance()->setActiveMap(sqlMap_);
  }
  void TearDown() override {
    // Undoes the setup in reverse order, with the base fixture last, so the next test does not
    // inherit this map or factory.
    ORVMapDatabasePool::sharedInstance()->setActiveMap(nullptr);
    ORVGuideScreenFactory::install(nullptr);
    guidetest::ListScreenTest::TearDown();
  }
  static void useTablet() {
    // Call it before the screen is shown: the toolbar depends on the idiom.
    ui::Application::sharedApplication().setUserInterfaceIdiom(ui::UserInterfaceIdiom::Pad);
  }
  // There are more pages as long as `lastPage` is below `pages`; passing 0 for both gives a list
  // that is complete.
  std::shared_ptr<PagedNode> pagedNode(int count, std::int64_t lastPage, std::int64_t pages) {
    auto node = std::make_shared<PagedNode>("Museums");
    node->setDatabase_id(101);
    node->setGuideStructureMap(sqlMap_);
    node->result =
        std::make_shared<ORVMapObjectFactoryReturnObject>(places("Museum", count), std::nullopt);
    node->result->setLastPage(lastPage);
    node->result->setNbTotalPages(pages);
    return node;
  }
  // Tells the screen that row `row` is displayed.
  static void display(GuideList& screen, int row) {
    // Calls the table's delegate method directly with a throwaway cell, so one row can be
    // "displayed" without laying out or scrolling the table.
    ui::TableViewCell cell(ui::TableViewCellStyle::Default, "row");
    screen.tableViewWillDisplayCellForRowAtIndexPath(*screen.tableView(), cell, {0, row});
  }

  std::shared_ptr<RecordingFactory> factory_ = std::make_shared<RecordingFactory>();
  std::shared_ptr<RecordingMap> map_ = std::make_shared<RecordingMap>();
};

TEST_F(GuideListScreenTest, PagingLoadsTheNextPageFromTheLast24RowsWhileThereAreMore) {
  struct Case {
    int loaded;
    std::int64_t lastPage;
    std::int64_t pages;
    int row;
    bool loads;
  };
  // The limit is the row count minus 24. With 25 rows loaded, row 1 loads the next page and row 0
  // does not; with 130, row 106 does and row 105 does not. With 24 rows or fewer every row
  // qualifies. Page 3 of 3 never loads, however far down the row is.
  for (const Case c : {Case{25, 1, 3, 1, true}, Case{25, 1, 3, 24, true}, Case{25, 1, 3, 0, false},
                       Case{24, 1, 3, 0, true}, Case{24, 1, 3, 23, true}, Case{25, 3, 3, 24, false},
                       Case{130, 1, 3, 105, false}, Case{130, 1, 3, 106, true}}) {
    SCOPED_TRACE(std::to_string(c.loaded) + " loaded, row " + std::to_string(c.row));
    const auto node = pagedNode(c.loaded, c.lastPage, c.pages);
    auto screen = std::make_shared<GuideList>(node, sqlMap_);
    screen->view();  // loaded, not shown: only the rows the test names display
    display(*screen, c.row);
    EXPECT_EQ(node->pageLoads, c.loads ? 1 : 0);
    // Paging must clear its progress flag, whether it loaded or not.
    EXPECT_FALSE(screen->loadingInProgress());
    if (c.loads) {
      // With 25 rows loaded the table must hold 28, which shows the screen took over the node's
      // grown result.
      EXPECT_EQ(screen->orvTableDataSet().size(), static_cast<std::size_t>(c.loaded + 3))
          << "the new places join the rows";
    }
  }
}

TEST_F(GuideListScreenTest, PageViewsNameTheNodePathOrNearby) {
  // Id 0 marks the root, which adds nothing to the path; museums below sights below the root gives
  // "/3/52".
  const auto root = nodeWithId("Porto", 0);
  const auto sights = nodeWithId("Sights", 3);
  const auto museums = nodeWithId("Museums", 52);
  root->addSubStructure(sights);
  sights->addSubStructure(museums);
  EXPECT_EQ(GuideList::guideStructurePath(museums.get()), "/3/52");
  EXPECT_EQ(GuideList::guideStructurePath(root.get()), "");
  show(std::make_shared<GuideList>(museums, sqlMap_));
  // A nearby list has its own fixed page name instead of a path built from ids.
  push(std::make_shared<GuideList>(std::make_shared<ORVGuideStructureNearby>("Nearby"), sqlMap_));
  EXPECT_EQ(pageViews_, (std::vector<std::string>{"/poi/3/52", "/nearby"}));
}

TEST_F(GuideListScreenTest, ATabletToolbarCarriesThePartnerButtonOfItsCategory) {
  useTablet();
  struct Case {
    std::int64_t id;
    std::vector<std::string> items;
  };
  // Ids 14 and 1487 carry the hotel button, 9 the tours button, and 1486 none. With no items the
  // toolbar is hidden rather than shown empty.
  for (const Case& c : {Case{1487, {"Book Hotels"}}, Case{1486, {}}, Case{14, {"Book Hotels"}},
                        Case{9, {"Book Tours & Activities"}}}) {
    SCOPED_TRACE(c.id);
    auto screen = std::make_shared<GuideList>(nodeWithId("Category", c.id), sqlMap_);
    show(screen);
    EXPECT_EQ(itemTitles(*screen), c.items);
    EXPECT_EQ(navigation_->isToolbarHidden(), c.items.empty());
  }
  // Only the tours button reports that it was shown. The event says "Entertainment" although each
  // node here is called "Category", so that text comes from the id and not from the node's name.
  EXPECT_EQ(webEvents_,
            std::vector<std::string>{
                "mapobject/show_getyourguide_bookbutton/POI_category_Entertainment/-1"});

  // "All" below the hotels: the button from stack position 2 on.
  const auto hotels = nodeWithId("Hotels", 14);
  // "All" is no partner category by its own id; it sits below the hotels and holds a hotel type.
  const auto all = nodeWithId("All", 100002);
  all->setGuideStructureMap(sqlMap_);
  all->setMapObjectObjTypeIDs(ORVGuideStructure::TypeIds{1484});
  all->setOriginalMapObjectObjTypeIDs(ORVGuideStructure::TypeIds{1484});
  hotels->addSubStructure(all);
  sql_->places = {place("Grande Hotel do Porto", 41.1472, -8.6069, 0, 1484),
                  place("Hotel Infante Sagres", 41.1475, -8.6115, 0, 1484),
                  place("Pestana Vintage Porto", 41.1406, -8.6128, 0, 1484)};
  // The root takes stack position 0, so the first push lands on 1 and the second on 2. The same
  // node is pushed twice to show that the position alone brings the hotel button.
  show(std::make_shared<GuideList>(nodeWithId("Porto", 0), sqlMap_));
  push(std::make_shared<GuideList>(all, sqlMap_));
  EXPECT_EQ(itemTitles(*navigation_->topViewController()), std::vector<std::string>{"item"})
      << "position 1: only show on map";
  push(std::make_shared<GuideList>(all, sqlMap_));
  EXPECT_EQ(itemTitles(*navigation_->topViewController()),
            (std::vector<std::string>{"Book Hotels", "item"}))
      << "and show on map";
  snapshot("tablet-toolbar-hotel-category.png");
}

TEST_F(GuideListScreenTest, APhoneHidesTheToolbarAndHidesTheBottomBarWhenPushed) {
  auto screen = std::make_shared<GuideList>(nodeWithId("Apartments", 1487), sqlMap_);
  show(screen);
  // The button is still built on a phone; only the toolbar that would carry it stays hidden.
  EXPECT_EQ(itemTitles(*screen), std::vector<std::string>{"Book Hotels"});
  EXPECT_TRUE(navigation_->isToolbarHidden());
  EXPECT_TRUE(screen->hidesBottomBarWhenPushed());
}

TEST_F(GuideListScreenTest, TheToursPageAsksFirstWhileOffline) {
  useTablet();
  // The flag has to change before the services are installed again for the screen to see itself as
  // offline.
  syncAllowed_ = false;
  installServices();
  auto screen = std::make_shared<GuideList>(nodeWithId("Entertainment", 9), sqlMap_);
  show(screen);
  // While offline the tap brings up a sheet first; the tours page opens once "Go online" is
  // pressed.
  screen->tappedGygButton();
  const auto sheet = ui::testing::topActionSheet();
  ASSERT_TRUE(sheet);
  EXPECT_EQ(sheet->title(), "This feature needs Internet access.");
  ASSERT_TRUE(ui::testing::pressActionSheetButton(*sheet, "Go online"));
  EXPECT_EQ(factory_->opened, std::vector<std::string>{"tours page"});
  // Looks at the last event because showing the button has already sent one.
  EXPECT_EQ(webEvents_.back(),
            "mapobject/tap_getyourguide_bookbutton/POI_category_Entertainment/-1");
}

TEST_F(GuideListScreenTest, WithoutPartnersNoToolbarCarriesAPartnerButton) {
  factory_->partnersConfigured = false;
  useTablet();
  // The same ids that bring a button when partners are configured, so the empty toolbars here come
  // from the missing partners.
  for (const std::int64_t id : {1487, 14, 9}) {
    SCOPED_TRACE(id);
    auto screen = std::make_shared<GuideList>(nodeWithId("Category", id), sqlMap_);
    show(screen);
    EXPECT_TRUE(itemTitles(*screen).empty());
    EXPECT_TRUE(navigation_->isToolbarHidden());
  }
  EXPECT_TRUE(webEvents_.empty()) << "no tours button shown";
}

TEST_F(GuideListScreenTest, PartnerButtonsWhosePagesDoNotOpenSayWhy) {
  // The factory opens no hotel partner; its tours page does not open.
  factory_->toursPartnerSet = false;
  auto screen = std::make_shared<GuideList>(nodeWithId("Entertainment", 9), sqlMap_);
  show(screen);
  struct Case {
    // A pointer to the tap method lets one loop check both buttons with their own title and
    // message.
    void (GuideList::*tap)();
    const char* title;
    const char* message;
  };
  // Both taps go to the same screen: the methods can be called whether or not that category shows
  // the button.
  for (const Case c : {Case{&GuideList::tappedGygButton, GuideList::kNoToursPartnerTitle,
                            GuideList::kNoToursPartnerMessage},
                       Case{&GuideList::tappedBookingButton, GuideList::kNoHotelPartnerTitle,
                            GuideList::kNoHotelPartnerMessage}}) {
    ((*screen).*c.tap)();
    // The alert is looked up only after the pending interface work has run.
    ui::testing::pump();
    const auto alert = ui::testing::topAlert();
    ASSERT_TRUE(alert) << c.title;
    EXPECT_EQ(alert->title(), c.title);
    EXPECT_EQ(alert->message(), c.message);
    // Closes the alert before the next round, which would otherwise find this one still on top.
    ASSERT_TRUE(ui::testing::pressAlertButton(*alert, "Ok"));
  }
  EXPECT_TRUE(factory_->opened.empty());
}

TEST_F(GuideListScreenTest, CurrentMapOrWorldwideSetsTheNodesMapFilterOnATablet) {
  useTablet();
  auto pinned = std::make_shared<ORVGuideStructurePinned>("Pinned");
  pinned->setGuideStructureMap(sqlMap_);
  // The filter starts at the current map, so the control must open on segment 0.
  pinned->setFilterToMap(sqlMap_);
  auto screen = std::make_shared<GuideList>(pinned, sqlMap_);
  show(screen);
  std::shared_ptr<ui::SegmentedControl> control;
  for (const auto& item : screen->toolbarItems()) {
    // The segmented control is found by its type, since it has no title to search for.
    if (auto c = std::dynamic_pointer_cast<ui::SegmentedControl>(item->customView())) control = c;
  }
  ASSERT_TRUE(control);
  EXPECT_EQ(control->selectedSegmentIndex(), 0);
  EXPECT_EQ(control->widthForSegmentAtIndex(1), 125) << "system 8.0";
  ASSERT_TRUE(ui::testing::selectSegment(*control, 1));
  // An empty map filter stands for worldwide.
  EXPECT_FALSE(pinned->filterToMap());
  // The reload built the toolbar again.
  for (const auto& item : screen->toolbarItems()) {
    // The old pointer still refers to the control of the previous toolbar, so it is fetched again
    // before its selection is read.
    if (auto c = std::dynamic_pointer_cast<ui::SegmentedControl>(item->customView())) control = c;
  }
  EXPECT_EQ(control->selectedSegmentIndex(), 1);
  // Choosing segment 0 puts the screen's map back as the filter. Both changes are reported, in the
  // order they were made.
  ASSERT_TRUE(ui::testing::selectSegment(*control, 0));
  EXPECT_EQ(pinned->filterToMap(), sqlMap_);
  EXPECT_EQ(webEvents_, (std::vector<std::string>{"bottomfilterbar/filter/all/-1",
                                                  "bottomfilterbar/filter/thismap/-1"}));

  // Before 7.0.3 the segments are 130 points wide.
  device::DeviceFacts old = device::facts();
  // Only the system version changes; the other device facts stay as the fixture set them.
  device::DeviceFacts seven = old;
  seven.systemVersion = "7.0";
  device::setFacts(seven);
  // The width is fixed when the toolbar is built, so it has to be built again under the older
  // version.
  screen->setToolbarItemsShowOnMap(true, false);
  for (const auto& item : screen->toolbarItems()) {
    if (auto c = std::dynamic_pointer_cast<ui::SegmentedControl>(item->customView())) control = c;
  }
  EXPECT_EQ(control->widthForSegmentAtIndex(0), 130);
  // The device facts are global, so they are put back for the tests that follow.
  device::setFacts(old);
}

TEST_F(GuideListScreenTest, UsageRecordsCarryTheListPosition) {
  const auto node = pagedNode(3, 0, 0);
  auto screen = std::make_shared<GuideList>(node, sqlMap_);
  screen->setMapViewPresentationDelegate(map_);
  show(screen);
  // Opening the detail screen from row 2 stores a record of type 1 with position 2.
  screen->openMapObjectDetailScreen({0, 2});
  // Showing a place on the map stores type 3. The position is looked up in the list: the second
  // museum gives 1, and a place from elsewhere gives -1.
  screen->showMapObjectOnMap(node->result->mapObjects()[1]);
  screen->showMapObjectOnMap(place("Elsewhere"));
  EXPECT_EQ(factory_->records, (std::vector<std::string>{"1 at 2", "3 at 1", "3 at -1"}));
  // The recording map presents nothing, so the detail screen pushed by the first call is still on
  // top.
  const auto placeScreen =
      std::dynamic_pointer_cast<ORVMapEntryViewController>(navigation_->topViewController());
  ASSERT_TRUE(placeScreen) << "the place screen is pushed";
  EXPECT_EQ(placeScreen->mapViewPresentationDelegate(), map_);
  EXPECT_TRUE(placeScreen->hidesBottomBarWhenPushed());
  // Both places go through the same sequence: the map is presented, centred and put in marker mode
  // before the label is shown.
  EXPECT_EQ(map_->calls,
            (std::vector<std::string>{"present map", "centre", "markers", "show Museum 2",
                                      "present map", "centre", "markers", "show Elsewhere"}));
}

TEST_F(GuideListScreenTest, AnArticleListOpensTheArticleOrElseTheMap) {
  sqlMap_->setIsWikipediaDownloaded(true);
  const std::string file = base::files::join(storageDirectory(), "Palacio_da_Bolsa.html");
  // The file must really exist, because its presence decides between the article and the map.
  ASSERT_TRUE(base::files::writeFileAtomically(file, "<html><body>Bolsa</body></html>"));
  auto withFile = std::make_shared<ArticlePlace>("Palácio da Bolsa", file);
  // The article has a path, but no file lies there, so the list falls back to the map.
  auto withoutFile = std::make_shared<ArticlePlace>("Casa da Música", file + ".missing");
  auto articles = std::make_shared<ORVGuideStructureWikiPlus>("Articles");
  articles->setGuideStructureMap(sqlMap_);
  auto screen = std::make_shared<GuideList>(articles, sqlMap_);
  screen->setMapViewPresentationDelegate(map_);
  show(screen);
  EXPECT_EQ(eventsNamed("on_screen: tapable wikipedia article link").size(), 1u);

  // Runs first so that the records are still empty; after the other call this check could not tell
  // the two apart.
  screen->showMapObjectOnMap(withoutFile);
  EXPECT_TRUE(factory_->records.empty()) << "no record without the article file";
  EXPECT_EQ(map_->calls.back(), "show Casa da Música");

  screen->showMapObjectOnMap(withFile);
  ASSERT_TRUE(screen->wikidetailViewController());
  EXPECT_EQ(navigation_->topViewController(), screen->wikidetailViewController());
  // Type 2 is the record for an article. Its position is -1 because the place was made by the test
  // and is not in the list.
  EXPECT_EQ(factory_->records, std::vector<std::string>{"2 at -1"});
}

TEST_F(GuideListScreenTest, RowsOpenChildListsTheHotelSearchAndTheRatings) {
  const auto root = nodeWithId("Porto", 0);
  const auto sights = nodeWithId("Sights", 1);
  // Id 14 again: from the guide's root, its row leads to the hotel search instead of a child list.
  const auto hotels = nodeWithId("Hotels", 14);
  root->addSubStructure(sights);
  root->addSubStructure(hotels);
  auto screen = std::make_shared<GuideList>(root, sqlMap_);
  show(screen);
  ASSERT_EQ(screen->orvTableDataSet().size(), 2u) << "the children of a node without places";
  screen->didSelectORVGuideStructure(sights);
  // The pushed screen is of the same class, showing the chosen node and taking its name as title.
  auto pushed = std::dynamic_pointer_cast<GuideList>(navigation_->topViewController());
  ASSERT_TRUE(pushed);
  EXPECT_EQ(pushed->guideStructure(), sights);
  EXPECT_EQ(pushed->title(), "Sights");
  screen->didSelectORVGuideStructure(hotels);
  // The factory is asked for "Ratings" although the node is created as "My ratings", so this kind
  // of node does not report the name it was given.
  screen->didSelectORVGuideStructure(
      std::make_shared<ORVGuideStructureUserRatings>("My ratings", nullptr, std::nullopt));
  EXPECT_EQ(factory_->opened, (std::vector<std::string>{"hotel search", "ratings Ratings"}));
}

TEST_F(GuideListScreenTest, AChangedNotesListGetsANewNotesNode) {
  auto notes = std::make_shared<ORVGuideStructureNotes>("Notes");
  auto screen = std::make_shared<GuideList>(notes, sqlMap_);
  show(screen);
  // The request takes effect when the pending work runs, hence the pump before the node is read.
  screen->viewNeedsReload();
  ui::testing::pump();
  const auto replaced = std::dynamic_pointer_cast<ORVGuideStructureNotes>(screen->guideStructure());
  ASSERT_TRUE(replaced);
  // The node must be another object, so that the changed notes are not hidden behind the old
  // node's loaded result.
  EXPECT_NE(replaced, notes);
  EXPECT_EQ(replaced->name(), "Notes");
  // The first node was never given a map, so the new one gets both its map and its filter from the
  // screen.
  EXPECT_EQ(replaced->guideStructureMap(), sqlMap_);
  EXPECT_EQ(replaced->filterToMap(), sqlMap_);
}

TEST_F(GuideListScreenTest, ANearbyListThatFollowsThePositionIsInDistanceOrder) {
  // Starts from a remembered sort by name, so the flags have something to lose.
  base::UserDefaults::standard().setBool("searchorderkey", true);
  auto nearby = std::make_shared<ORVGuideStructureNearby>("Nearby");
  nearby->setGuideStructureMap(sqlMap_);
  auto screen = std::make_shared<GuideList>(nearby, sqlMap_);
  // Set before the screen is shown, because the order is reset while it opens.
  screen->setFollowLocation(true);
  show(screen);
  // Both flags false stands for distance order.
  EXPECT_FALSE(base::UserDefaults::standard().boolForKey("searchorderkey"));
  EXPECT_FALSE(base::UserDefaults::standard().boolForKey("searchorderrelevkey"));
  EXPECT_TRUE(screen->shouldDisplaySortAndFilterBar());

  // Sets the flag again after the first screen cleared it; otherwise the second half would prove
  // nothing.
  base::UserDefaults::standard().setBool("searchorderkey", true);
  auto kept = std::make_shared<GuideList>(nearby, sqlMap_);
  push(kept);
  EXPECT_TRUE(base::UserDefaults::standard().boolForKey("searchorderkey"))
      << "not following: the saved choice stays";
}

// Saved Places on a map with a place index leads with "Name": a list opened
// again (as after a restart) shows the order remembered when it was last
// opened or chosen, and opening it does not remember another one.
TEST_F(GuideListScreenTest, ANameListOnAnIndexMapReopensOnTheRememberedSort) {
  ORVMapDatabasePool::sharedInstance()->setActiveMap(indexMap_);
  mapsCover_ = true;
  index_->places = {place("Sé", 41.1428, -8.6113), place("Capela das Almas", 41.1472, -8.6064)};
  struct Case {
    const char* what;
    bool position;
    bool byName;
    bool byRelevance;
    const char* shown;
  };
  // The name flag wins when both are set, so (true, true) and (true, false) both open on Name.
  // Relevance needs (false, true) and distance (false, false). The offered fields change with the
  // position, so the same order may sit on another segment: Relevance is segment 1 without a
  // position and 2 with one.
  for (const Case& c : {Case{"first use", false, true, true, "Name"},
                        Case{"first use with a position", true, true, true, "Name"},
                        Case{"by relevance", false, false, true, "Relevance"},
                        Case{"by relevance with a position", true, false, true, "Relevance"},
                        Case{"by distance", true, false, false, "Distance"},
                        Case{"by name", true, true, false, "Name"}}) {
    SCOPED_TRACE(c.what);
    // Each case sets or removes the position itself, as the previous one may have left the
    // opposite.
    if (c.position) {
      givePosition(41.1428, -8.6113);
    } else {
      losePosition();
    }
    auto& defaults = base::UserDefaults::standard();
    defaults.setBool("searchorderkey", c.byName);
    defaults.setBool("searchorderrelevkey", c.byRelevance);
    std::vector<std::string> shown;
    // Opens the list three times without touching the flags in between. If opening stored a
    // different order, the second or third round would show it.
    for (int opening = 0; opening < 3; ++opening) {
      // A new node and a new screen each time, so nothing but the stored flags carries over.
      auto pinned = std::make_shared<ORVGuideStructurePinned>("Saved Places");
      pinned->setGuideStructureMap(indexMap_);
      auto screen = std::make_shared<GuideList>(pinned, indexMap_);
      show(screen);
      const auto fields = screen->horizontalScrollBarGetSortBarFields();
      ASSERT_TRUE(fields);
      const auto segment = screen->scrollAndFilterBar()->selectedSegmentedControlState();
      // -1 means no segment is selected, so the range is checked before the number is used as an
      // index.
      ASSERT_GE(segment, 0);
      ASSERT_LT(static_cast<std::size_t>(segment), fields->size());
      // Compares the field's name and not its number, which shifts with the fields offered.
      shown.push_back((*fields)[static_cast<std::size_t>(segment)]);
    }
    EXPECT_EQ(shown, std::vector<std::string>(3, c.shown));
  }
}

TEST_F(GuideListScreenTest, ShowAllOnMapAndCloseReportTheList) {
  const auto node = pagedNode(3, 0, 0);
  auto screen = std::make_shared<GuideList>(node, sqlMap_);
  screen->setMapViewPresentationDelegate(map_);
  show(screen);
  screen->tappedMapButton();
  // The fit comes last because its rectangle is what showing the places returns.
  EXPECT_EQ(map_->calls,
            (std::vector<std::string>{"present map", "markers", "show 3 places", "fit"}));
  screen->dismissMapsPOITableViewController();
  EXPECT_EQ(map_->calls.back(), "dismiss");
  for (const char* event : {"tap: show all mapobj on map", "tap: close mapobj list"}) {
    SCOPED_TRACE(event);
    // Each event must be sent exactly once, with the list's size, the node's id and the id of the
    // map.
    const auto sent = eventsNamed(event);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].properties["Orvane number results in mapobj list"], 3);
    EXPECT_EQ(sent[0].properties["Orvane mapobj category id"], 101);
    EXPECT_EQ(sent[0].properties["Orvane mapID"], 9001);
  }
}

TEST_F(GuideListScreenTest, TheSettingsGetTheListsMapScreenAndFlipInTheirOwnStack) {
  useTablet();
  auto screen = std::make_shared<GuideList>(pagedNode(3, 0, 0), sqlMap_);
  // The delegate has to be set on the list first, since the list passes it on to the settings.
  screen->setMapViewPresentationDelegate(map_);
  show(screen);
  screen->toggleBetweenMainAndConfigView();
  EXPECT_EQ(factory_->opened, std::vector<std::string>{"settings"});
  EXPECT_EQ(factory_->settingsDelegate, map_) << "Done and Help go through the map screen";
  // Presented by the stack that holds the list.
  const auto stack =
      std::dynamic_pointer_cast<ui::NavigationController>(navigation_->presentedViewController());
  ASSERT_TRUE(stack);
  // The settings screen is the top of a navigation stack of its own, and that stack is what gets
  // presented. The flip is set on the settings screen itself.
  const auto settings = stack->topViewController();
  EXPECT_EQ(settings->modalTransitionStyle(), ui::ModalTransitionStyle::FlipHorizontal);
  EXPECT_TRUE(settings->hidesBottomBarWhenPushed());
}

TEST_F(GuideListScreenTest, TheBarsFilterComesBackOnlyWhenItIsStillOffered) {
  mapsCover_ = true;
  givePosition(41.14, -8.61);
  const auto ines = std::make_shared<ListUser>("Inês");
  const auto joao = std::make_shared<ListUser>("João");
  const auto node = pagedNode(3, 0, 0);
  // The authors of the result become the friends in the bar, in this order.
  node->result->setAuthors(ORVHubUserList{ines, joao});
  auto screen = std::make_shared<GuideList>(node, sqlMap_);
  show(screen);
  ASSERT_TRUE(screen->shouldDisplaySortAndFilterBar());
  auto& bar = *screen->scrollAndFilterBar();

  screen->setLastFilteredObject(std::shared_ptr<ORVGuideUser>(joao));
  screen->resetFilterBarToPrevious();
  // Column 0 is "All", so Inês is 1 and João 2.
  EXPECT_EQ(bar.selectedFriend(), 2) << "after the All column";

  // Drops the selection made above; otherwise João's column would still be selected and the check
  // for -1 would fail.
  bar.reloadData();
  // Rui is not among the authors of the result, so there is no column to go back to.
  screen->setLastFilteredObject(std::shared_ptr<ORVGuideUser>(std::make_shared<ListUser>("Rui")));
  screen->resetFilterBarToPrevious();
  EXPECT_EQ(bar.selectedFriend(), -1) << "no longer among the friends: the bar stays";
}

TEST_F(GuideListScreenTest, ANearbyListFollowingThePositionReloadsWhereTheTravellerGoes) {
  mapsCover_ = true;
  // The source answers the same two places wherever it is asked, so the reload has to be seen in
  // the queries and the node's position, not in the rows.
  sql_->answers["near"] = {place("Sé", 41.1428, -8.6113), place("Ribeira", 41.1405, -8.6130)};
  givePosition(41.1428, -8.6113);
  auto nearby = std::make_shared<ORVGuideStructureNearby>("Nearby");
  nearby->setGuideStructureMap(sqlMap_);
  // The node starts at the current position, so showing the list does not count as a move.
  nearby->setLocation(ORVCLLocation::sharedInstance()->currentLocation());
  auto screen = std::make_shared<GuideList>(nearby, sqlMap_);
  screen->setFollowLocation(true);
  show(screen);
  ASSERT_EQ(screen->orvTableDataSet().size(), 2u);
  // Throws away the queries of the first load, so that those found at the end belong to the
  // reload.
  sql_->takeCalls();
  // Two kilometres on: after the 10 s pause the node moves and reloads.
  givePosition(41.1600, -8.6300);
  advance(10);
  // The reload moves the node itself, so its stored location is the new one.
  EXPECT_EQ(nearby->location()->coordinate.latitude, 41.16);
  EXPECT_FALSE(sql_->takeCalls().empty()) << "queried again around the new position";
}

}  // namespace
}  // namespace guidetest
