// The lists overview and the add-to-list screen over the Hub database:
// sections and rows by mode, counts for one map or every map, the check
// buttons with one refresh after each toggle, the last list when leaving,
// and the screens the rows open.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ListScreensTestSupport.h"
#include "guide/ORVGuideStructure.h"
#include "placedetail/ORVMapEntryServices.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/UserDefaults.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TableView.h"
#include "platform/ui/testing/UITesting.h"
#include "shell/ui/ORVMapScreen.h"
#include "shell/ui/ORVMapViewPresentationDelegate.h"
#include "shell/ui/ORVTableViewCellWithLeftButtonAndDetailText.h"
#include "support/MapScreenFake.h"
#include "userdata/ORVHubList.h"
#include "userdata/ORVHubListService.h"
#include "userdata/screens/ORVCreateListTableViewController.h"
#include "userdata/screens/ORVEditListTableViewController.h"
#include "userdata/screens/ORVFavoritesViewController.h"
#include "userdata/screens/ORVListScreens.h"
#include "userdata/screens/ORVManageListTableViewController.h"
#include "userdata/screens/ORVNotesListTableViewController.h"

namespace userdatatest {
namespace {

// The map screen as the lists see it; records dismissals.
class FakeMapScreen : public orvtest::MapScreenFake, public ORVMapScreen {
 public:
  // Goes up by one for each request to close a screen. The screen under test does not close itself
  // but asks this delegate, so one tap on Done must leave exactly 1 here.
  int dismissals = 0;
  void dismissViewControllerUsingCurrentPresentationContextWithAnimation(ui::ViewController&,
                                                                         bool) override {
    ++dismissals;
  }
  void viewControllerRequestPresentationOfMapViewAnimatedAndCompletion(
      ui::ViewController&, bool, std::function<void()> completion) override {
    // The completion runs at once, inside the call, so that code waiting for the map to appear
    // goes on without an animation. An empty std::function would throw when called, hence the
    // check.
    if (completion) completion();
  }
  std::shared_ptr<ui::Toolbar> toolbar() const override { return nullptr; }
  bool ignorePopoverDismissal() const override { return false; }
  void setIgnorePopoverDismissal(bool) override {}
};

// Counts the computations of the counts (every refresh makes one).
class CountingManageList : public ORVManageListTableViewController {
 public:
  // Opening a screen already counts, so a test sets this to 0 just before the tap it wants to
  // measure.
  int countings = 0;
  void configureListItemCounts() override {
    ++countings;
    // The real computation still runs; without it the detail texts that the tests read would have
    // no counts behind them.
    ORVManageListTableViewController::configureListItemCounts();
  }
};

using Cell = ORVTableViewCellWithLeftButtonAndDetailText;

// The current place decides the mode of the screen: overview() leaves it unset, addToList() sets
// it. The helpers below read cells by section and row through the screen's own table, so a test
// sees the texts the screen would really show.
class ManageListScreenTest : public ListScreensTest {
 protected:
  std::shared_ptr<CountingManageList> overview(bool filtered) {
    auto screen = std::make_shared<CountingManageList>();
    screen->setMapViewPresentationDelegate(mapScreen_);
    screen->setOpenedFromMapView(true);
    screen->setCenterCoordinate({41.1456, -8.6146});
    // Without a filter the counts take in the places of every map.
    if (filtered) screen->setFilterToMap(porto_);
    return screen;
  }
  std::shared_ptr<CountingManageList> addToList(const std::shared_ptr<ORVMapObject>& place) {
    auto screen = std::make_shared<CountingManageList>();
    screen->setCurrentMapObject(place);
    screen->setMapViewPresentationDelegate(mapScreen_);
    return screen;
  }
  // The screen pushed above a first screen.
  void push(const std::shared_ptr<ui::ViewController>& screen) {
    // A plain controller goes underneath, so that popping the screen under test has something to
    // go back to. The tests about leaving and coming back depend on this.
    show(std::make_shared<ui::ViewController>());
    nav_->pushViewControllerAnimated(screen, false);
    settle();
  }
  Cell& cell(ORVManageListTableViewController& screen, int section, int row) {
    // The cell comes from the screen's data source as a base type and is cast down. A row of
    // another cell class therefore fails here with its section and row in the message.
    auto found =
        std::dynamic_pointer_cast<Cell>(screen.tableView()->cellForRowAtIndexPath({section, row}));
    EXPECT_TRUE(found) << section << "/" << row;
    // An ASSERT cannot be used in a function that returns a value, so a failed lookup is recorded
    // above and this empty cell is returned. It is static because the caller gets a reference that
    // must outlive the call.
    static Cell none;
    return found ? *found : none;
  }
  std::string text(ORVManageListTableViewController& screen, int section, int row) {
    return cell(screen, section, row).textLabel()->text();
  }
  std::string detail(ORVManageListTableViewController& screen, int section, int row) {
    return cell(screen, section, row).detailTextLabel()->text();
  }
  // Images are compared by their pixels, so a button passes whichever image object it holds, as
  // long as the picture is the same.
  static bool shows(const ui::Button& button, const char* image) {
    return button.imageForState(ui::kControlStateNormal).samePixels(ui::imageNamed(image));
  }
  // The position in lists() is also the row within the lists section, in both modes. The first
  // list of that name wins, and -1 means there is none, which is not a valid row.
  int rowOf(ORVManageListTableViewController& screen, const std::string& name) {
    for (std::size_t i = 0; i < screen.lists().size(); ++i) {
      if (screen.lists()[i]->name() == name) return static_cast<int>(i);
    }
    return -1;
  }

  std::shared_ptr<FakeMapScreen> mapScreen_ = std::make_shared<FakeMapScreen>();
};

// The fourth place has Lisbon's coordinates, so the Porto filter leaves it out. Pinned places are
// then 3 of 4, notes 1 of 2, and members of the list 2 of 3. One of each kind outside the map
// makes a count that ignores the filter visible, as well as the singular "1 item".
TEST_F(ManageListScreenTest, TheOverviewCountsForOneMapOrForEveryMap) {
  const auto places = pinThreePlaces();
  auto lisbon = portoPlace(21, "Torre de Belém", 38.6916, -9.2160);
  lisbon->setPinned(true);
  auto tapas = addList("Tapas bars");
  places[0]->addToList(*tapas);
  places[1]->addToList(*tapas);
  lisbon->addToList(*tapas);
  places[2]->setNote("Climb the tower at sunset");
  lisbon->setNote("Pastéis nearby");
  settle();

  struct Case {
    bool filtered;
    const char* savedPlaces;
    const char* notes;
    const char* tapas;
  };
  for (const Case& c :
       {Case{true, "3 items", "1 item", "2 items"}, Case{false, "4 items", "2 items", "3 items"}}) {
    SCOPED_TRACE(c.filtered ? "Porto" : "every map");
    auto screen = overview(c.filtered);
    push(screen);
    EXPECT_EQ(screen->title(), "Lists");
    EXPECT_EQ(screen->orv_nameForScreenTracking(), "List Overview");
    ASSERT_EQ(screen->numberOfSections(), 2);
    EXPECT_EQ(text(*screen, 0, 0), "Saved Places");
    EXPECT_EQ(detail(*screen, 0, 0), c.savedPlaces);
    EXPECT_EQ(text(*screen, 0, 1), "Notes");
    EXPECT_EQ(detail(*screen, 0, 1), c.notes);
    const int row = rowOf(*screen, "Tapas bars");
    // Stops the test before -1 could be used as a row number.
    ASSERT_GE(row, 0);
    EXPECT_EQ(detail(*screen, 1, row), c.tapas);
    EXPECT_EQ(cell(*screen, 1, row).accessoryType(),
              ui::TableViewCellAccessoryType::DetailDisclosureButton);
    // The row that creates a list follows the last list, so its row number equals the number of
    // lists: with three lists in rows 0 to 2 it is row 3.
    const int create = static_cast<int>(screen->lists().size());
    EXPECT_EQ(text(*screen, 1, create), "Create a List");
    EXPECT_EQ(cell(*screen, 1, create).textLabel()->textColor(), ui::Color::rgb255(0, 122, 255));
    EXPECT_TRUE(screen->navigationItem()->rightBarButtonItem()) << "Done";
    // Every row's texts start at one x, whichever icon the row shows.
    const double textX = cell(*screen, 0, 0).textLabel()->frame().x;
    for (const auto& [section, r] : {std::pair{0, 1}, std::pair{1, row}, std::pair{1, create}}) {
      EXPECT_EQ(cell(*screen, section, r).textLabel()->frame().x, textX)
          << text(*screen, section, r);
    }
    if (c.filtered) snapshot("lists_overview_phone.png");
  }

  // A filter set later counts again at once.
  auto screen = overview(false);
  push(screen);
  // The screen has already counted for every map, which gave 4 items above. No settle() follows
  // the new filter, so a count put off until later would still show the old number here.
  screen->setFilterToMap(porto_);
  screen->tableView()->reloadData();
  EXPECT_EQ(detail(*screen, 0, 0), "3 items");
}

TEST_F(ManageListScreenTest, RowHeightsAndSectionsByMode) {
  auto place = portoPlace(11, "Palácio da Bolsa", 41.1413, -8.6155);
  auto screen = overview(true);
  push(screen);
  auto& table = *screen->tableView();
  const int create = static_cast<int>(screen->lists().size());
  // One row for each list and one more for "Create a List". That extra row is 44 high, while the
  // two fixed rows of section 0 are 52.
  EXPECT_EQ(screen->tableViewNumberOfRowsInSection(table, 1), create + 1);
  EXPECT_EQ(screen->tableViewHeightForRowAtIndexPath(table, {1, create}), 44);
  EXPECT_EQ(screen->tableViewHeightForRowAtIndexPath(table, {0, 0}), 52);
  EXPECT_EQ(screen->tableViewHeightForRowAtIndexPath(table, {0, 1}), 52);

  auto adding = addToList(place);
  push(adding);
  EXPECT_EQ(adding->title(), "Add to List");
  EXPECT_EQ(adding->orv_nameForScreenTracking(), "Add To List");
  // With a current place the section of fixed rows is gone, so the lists move from section 1 to
  // section 0. Index paths written for one mode do not fit the other.
  EXPECT_EQ(adding->numberOfSections(), 1);
  EXPECT_EQ(adding->listsSection(), 0);
  const int last = static_cast<int>(adding->lists().size());
  EXPECT_EQ(text(*adding, 0, last), "Create a List") << "no Saved Places or Notes here";
  EXPECT_FALSE(adding->navigationItem()->rightBarButtonItem()) << "pushed from the place screen";
}

TEST_F(ManageListScreenTest, ACheckButtonTogglesTheMembershipFollowedByOneRefresh) {
  auto place = portoPlace(11, "Palácio da Bolsa", 41.1413, -8.6155);
  auto tapas = addList("Tapas bars");
  auto art = addList("Art");
  settle();
  auto screen = addToList(place);
  push(screen);
  const int tapasRow = rowOf(*screen, "Tapas bars");
  const int artRow = rowOf(*screen, "Art");
  auto& button = *cell(*screen, 0, tapasRow).leftSidedButton();
  EXPECT_TRUE(shows(button, "add_blue"));
  EXPECT_DOUBLE_EQ(cell(*screen, 0, tapasRow).indentationWidth(), 45);

  // Drops the countings made while the screen was opening.
  screen->countings = 0;
  ASSERT_TRUE(ui::testing::tap(button));
  // The new image and the new count are checked before settle(), so the tap itself must change the
  // row; the refresh that comes later may not be what makes it right.
  EXPECT_TRUE(shows(button, "check_green"));
  EXPECT_EQ(detail(*screen, 0, tapasRow), "1 item");
  settle();
  EXPECT_TRUE(isMember(*place, *tapas));
  EXPECT_EQ(screen->countings, 1) << "one refresh after the toggle";
  // Lists are compared by id, so the check holds even if the service hands out another object for
  // the same list. Both the screen and the service must remember the choice.
  EXPECT_EQ(screen->lastSelectedList()->id(), tapas->id());
  EXPECT_EQ(ORVHubListService::sharedInstance()->lastList()->id(), tapas->id());
  // The cell is fetched again after the refresh, because the table may show the row with another
  // cell than the one the first button belonged to.
  EXPECT_TRUE(
      shows(*cell(*screen, 0, rowOf(*screen, "Tapas bars")).leftSidedButton(), "check_green"));
  snapshot("add_to_list_phone.png");

  // A row tap toggles too; the first list added to stays the one chosen.
  screen->countings = 0;
  // artRow was found before the first toggle, so this line also relies on the rows keeping their
  // order through a refresh.
  ASSERT_TRUE(ui::testing::selectRow(*screen->tableView(), {0, artRow}));
  settle();
  EXPECT_TRUE(isMember(*place, *art));
  EXPECT_EQ(screen->countings, 1);
  EXPECT_EQ(screen->lastSelectedList()->id(), tapas->id());

  screen->countings = 0;
  // A second tap on the same list takes the place out again: the button goes back from check_green
  // to add_blue, again with a single refresh.
  ASSERT_TRUE(ui::testing::tap(*cell(*screen, 0, rowOf(*screen, "Tapas bars")).leftSidedButton()));
  settle();
  EXPECT_FALSE(isMember(*place, *tapas));
  EXPECT_EQ(screen->countings, 1);
  EXPECT_TRUE(shows(*cell(*screen, 0, rowOf(*screen, "Tapas bars")).leftSidedButton(), "add_blue"));
}

// The rule looks at the memberships when the screen is left, not at the taps. In the third case
// the place starts in Art, the tap on Tapas bars makes it two lists, and the tap on Art leaves
// one, so Tapas bars becomes the last list. With two lists at the end nothing is chosen.
TEST_F(ManageListScreenTest, LeavingWithThePlaceInExactlyOneListMakesItTheLastList) {
  struct Case {
    const char* what;
    std::vector<std::string> before;  // lists the place is in when the screen opens
    std::vector<std::string> tapped;  // check buttons tapped on the screen
    const char* last;                 // the last list afterwards ("" : unchanged)
  };
  const Case cases[] = {
      {"added to one list here", {}, {"Art"}, "Art"},
      {"already in one list", {"Art"}, {}, "Art"},
      {"moved from one list to another", {"Art"}, {"Tapas bars", "Art"}, "Tapas bars"},
      {"in two lists", {"Art", "Tapas bars"}, {}, ""},
  };
  // Raised before each use, so the four cases work with the places 31 to 34 and no membership
  // carries over from one case to the next.
  std::int64_t orvaneId = 30;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto service = ORVHubListService::sharedInstance();
    // The lists of the case before are still in the database. If they stayed, two lists would
    // share a name and rowOf() would find the first, perhaps the old one.
    for (const auto& list : service->allLists()) {
      if (list->name() == "Art" || list->name() == "Tapas bars") service->deleteList(*list);
    }
    auto art = addList("Art");
    auto tapas = addList("Tapas bars");
    auto place = portoPlace(++orvaneId, "Livraria Lello", 41.1469, -8.6149);
    for (const auto& name : c.before) place->addToList(name == "Art" ? *art : *tapas);
    auto bookmarks = service->lastList();
    // Clears the stored choice so that no case inherits the one before it. What lastList() answers
    // after this is the value the "unchanged" case must find again.
    service->updateLastList(nullptr);
    settle();
    const auto lastBefore = service->lastList();

    auto screen = addToList(place);
    push(screen);
    for (const auto& name : c.tapped) {
      ASSERT_TRUE(ui::testing::tap(*cell(*screen, 0, rowOf(*screen, name)).leftSidedButton()));
      settle();
    }
    // Created after the taps, so that it counts the notifications sent on leaving and not those of
    // the toggles.
    userdatatest::NotificationCounter changes("listMapObjChange");
    nav_->popViewControllerAnimated(false);
    settle();
    const auto last = service->lastList();
    ASSERT_TRUE(last);
    // Tests the first character: for the empty text that is the terminating zero, which leads to
    // the branch for an unchanged last list.
    if (*c.last) {
      EXPECT_EQ(last->name(), c.last);
      EXPECT_EQ(changes.count(), 1);
    } else {
      EXPECT_EQ(last->id(), lastBefore->id());
      EXPECT_EQ(changes.count(), 0);
    }
  }
}

// While another controller covers the overview, a change sets a flag and the refresh waits until
// the screen is about to appear. The flag must be true before the pop and false after it, and the
// count goes from 3 to 4.
TEST_F(ManageListScreenTest, AChangeElsewhereRefreshesAnOverviewOffScreenWhenItShowsAgain) {
  pinThreePlaces();
  auto screen = overview(true);
  push(screen);
  EXPECT_EQ(detail(*screen, 0, 0), "3 items");
  nav_->pushViewControllerAnimated(std::make_shared<ui::ViewController>(), false);
  settle();
  auto extra = portoPlace(14, "Livraria Lello", 41.1469, -8.6149);
  extra->setPinned(true);
  settle();
  EXPECT_TRUE(screen->reloadOnNextViewWillAppear());
  nav_->popViewControllerAnimated(false);
  settle();
  EXPECT_FALSE(screen->reloadOnNextViewWillAppear());
  EXPECT_EQ(detail(*screen, 0, 0), "4 items");
}

TEST_F(ManageListScreenTest, RowsOpenTheirScreens) {
  pinThreePlaces();
  auto tapas = addList("Tapas bars");
  settle();
  auto screen = overview(true);
  push(screen);
  auto& table = *screen->tableView();
  // Asks the navigation controller anew on each call, since the top screen changes with every push
  // and pop in this test.
  const auto top = [this] { return nav_->topViewController(); };

  ASSERT_TRUE(ui::testing::selectRow(table, {0, 0}));
  settle();
  auto saved = std::dynamic_pointer_cast<ORVFavoritesViewController>(top());
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->title(), "Saved Places");
  // The overview hands its own filter on to the screen it opens; otherwise the saved places would
  // be those of every map.
  EXPECT_EQ(saved->guideStructure()->filterToMap(), porto_) << "opened from the map screen";
  EXPECT_EQ(saved->orvTableDataSet().size(), 3u);
  nav_->popViewControllerAnimated(false);
  settle();

  ASSERT_TRUE(ui::testing::selectRow(table, {0, 1}));
  settle();
  EXPECT_TRUE(std::dynamic_pointer_cast<ORVNotesListTableViewController>(top()));
  nav_->popViewControllerAnimated(false);
  settle();

  const int row = rowOf(*screen, "Tapas bars");
  ASSERT_TRUE(ui::testing::selectRow(table, {1, row}));
  settle();
  auto list = std::dynamic_pointer_cast<ORVFavoritesViewController>(top());
  ASSERT_TRUE(list);
  EXPECT_EQ(list->title(), "Tapas bars");
  EXPECT_EQ(list->currentList()->id(), tapas->id());
  // Opening a list from its row also makes it the last list, kept in the user defaults by its id.
  EXPECT_EQ(base::UserDefaults::standard().integerForKey("lastlist"), *tapas->id());
  nav_->popViewControllerAnimated(false);
  settle();

  // The same row has two targets: a tap on the row opens the list's places, a tap on its accessory
  // button opens the screen that edits the list.
  ASSERT_TRUE(ui::testing::tapAccessoryButton(table, {1, row}));
  settle();
  auto edit = std::dynamic_pointer_cast<ORVEditListTableViewController>(top());
  ASSERT_TRUE(edit);
  EXPECT_EQ(edit->currentList()->id(), tapas->id());
  nav_->popViewControllerAnimated(false);
  settle();

  ASSERT_TRUE(ui::testing::selectRow(table, {1, static_cast<int>(screen->lists().size())}));
  settle();
  EXPECT_TRUE(std::dynamic_pointer_cast<ORVCreateListTableViewController>(top()));
  // The notes list sends its own page view ("/poi").
  std::erase(pageViews_, std::string("/poi"));
  // The whole sequence is compared, in the order of opening. The overview comes back after each
  // pop, so a page view sent again on every return would fail here too.
  EXPECT_EQ(pageViews_, (std::vector<std::string>{"/mapobject/addtolist", "/lists/one_list",
                                                  "../edit_listname", "../create_list"}));

  // Done hands the screen back to the map screen.
  nav_->popViewControllerAnimated(false);
  settle();
  ASSERT_TRUE(ui::testing::tapBarItem(*screen->navigationItem()->rightBarButtonItem()));
  EXPECT_EQ(mapScreen_->dismissals, 1);
}

// Here the screen is the first one in its navigation controller and has no presentation delegate,
// unlike the screens from overview(). There is then a button on the left and nothing on the right.
TEST_F(ManageListScreenTest, OpenedByTheSideMenuOnAPhoneItShowsTheMenuButtonAndNoDone) {
  auto screen = std::make_shared<ORVManageListTableViewController>();
  screen->setOpenedFromMapView(true);
  show(screen);
  EXPECT_EQ(screen->title(), "Lists");
  EXPECT_FALSE(screen->navigationItem()->leftBarButtonItems().empty());
  EXPECT_FALSE(screen->navigationItem()->rightBarButtonItem());
}

// Both callers use manageListScreen(), but on different objects: the shared one for the place
// screen, and a plain ORVListScreens for the article viewer. The difference shows in
// openedFromWikiView().
TEST_F(ManageListScreenTest, ThePlaceScreenAndTheArticleViewerOpenAddToList) {
  auto place = portoPlace(11, "Palácio da Bolsa", 41.1413, -8.6155);
  const auto lists = ORVListScreens::placeListScreens();
  ASSERT_TRUE(lists);
  auto fromPlace = std::dynamic_pointer_cast<ORVManageListTableViewController>(
      lists->manageListScreen(place, mapScreen_));
  ASSERT_TRUE(fromPlace);
  EXPECT_FALSE(fromPlace->openedFromMapView());
  EXPECT_FALSE(fromPlace->openedFromWikiView());
  EXPECT_EQ(fromPlace->currentMapObject(), place);

  ORVListScreens articles;
  auto fromArticle = std::dynamic_pointer_cast<ORVManageListTableViewController>(
      articles.manageListScreen(place, mapScreen_));
  ASSERT_TRUE(fromArticle);
  EXPECT_TRUE(fromArticle->openedFromWikiView());
  // Switched before the push, so that the screen already finds a tablet when it sets up its
  // navigation bar.
  useTablet();
  push(fromArticle);
  EXPECT_TRUE(fromArticle->navigationItem()->rightBarButtonItem()) << "Done on a tablet";
}

}  // namespace
}  // namespace userdatatest
