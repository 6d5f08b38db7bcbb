// The search on the map screen (which map is searched, the suggestions,
// results on the map, the marker viewing mode), the location button's modes
// and the presentation of secondary screens, on phone and tablet.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "MapViewControllerTestSupport.h"
#include "catalogue/lists/ORVMapDatabasePool.h"
#include "catalogue/model/ORVMap.h"
#include "guide/ORVGuideStructure.h"
#include "hub/ORVHubSyncPolicyController.h"
#include "mapview/screen/ORVLocationButton.h"
#include "mapview/screen/ORVMapViewController.h"
#include "mapview/view/ORVMapTiledScrollView.h"
#include "mapview/view/ORVMarker.h"
#include "places/ORVMapObject.h"
#include "places/ORVSearchThread.h"
#include "platform/base/Dates.h"
#include "platform/base/UserDefaults.h"
#include "platform/device/TestLocationProvider.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/PopoverController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Toolbar.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/UITesting.h"
#include "shell/ORVAppType.h"
#include "shell/ORVCLLocation.h"
#include "shell/ui/ORVNavigationControllerWithSpecialToolbar.h"

namespace mapscreentest {
namespace {

using ORVMVC = ORVMapViewController;

// A suggestion tree of two categories, whatever the map.
std::shared_ptr<ORVGuideStructure> twoCategories(const std::shared_ptr<ORVMap>&) {
  // The map is ignored, so each map under test offers the same suggestions. The root has no name;
  // only its two children are expected as rows.
  auto root = std::make_shared<ORVGuideStructure>();
  for (const char* name : {"Sights", "Food and drink"}) {
    auto node = std::make_shared<ORVGuideStructure>();
    node->setName(name);
    root->addSubStructure(node);
  }
  return root;
}

// Takes the names in table order from both kinds of row, categories and places. A place without a
// title gives an empty string, so it still counts in the size, while a row of another kind is left
// out.
std::vector<std::string> rowNames(const std::vector<ORVTableRow>& rows) {
  std::vector<std::string> names;
  for (const auto& row : rows) {
    if (const auto* node = std::get_if<std::shared_ptr<ORVGuideStructure>>(&row)) {
      names.push_back((*node)->name());
    } else if (const auto* p = std::get_if<std::shared_ptr<ORVGenericMapObject>>(&row)) {
      names.push_back((*p)->title().value_or(""));
    }
  }
  return names;
}

// Counts the marker views below the map view, not its annotations, so a pending layout has to be
// done before the count means anything.
std::size_t markerCount(ORVMapTiledScrollView& mapView) {
  return ui::testing::findViews<ORVMarker>(mapView).size();
}

// Builds on the map fixture with a fixed suggestion tree. The tree is set on the controller class
// and not on a screen, so SetUp does it before a test makes one. A test shows a screen, begins the
// search, types, settles, and only then reads the rows.
class MapScreenSearchTest : public MapViewControllerTest {
 protected:
  void SetUp() override {
    MapViewControllerTest::SetUp();
    ORVMapViewController::setPOICategoryTree(twoCategories);
  }
  // Begins a search (phone: a tap on the navigation bar's search bar).
  void beginSearch() {
    // The phone has a search bar in the navigation bar that only opens the search; the tablet's
    // search controller has its own bar in place from the start. After either tap the text goes
    // into the controller's bar.
    if (ui::isPad()) {
      ASSERT_TRUE(ui::testing::tap(*screen_->mySearchController()->searchBar()));
    } else {
      ASSERT_TRUE(ui::testing::tap(*screen_->navigationBarSearchBar()));
    }
    ui::testing::pump();
  }
  // Only enters the text. The query waits on the search thread, so results are there once
  // settleSearch() has run.
  void type(const std::string& text) {
    ASSERT_TRUE(ui::testing::typeText(*screen_->mySearchController()->searchBar(), text));
  }
  // Returns the rows by value, as they are at this moment; read them again after each change of
  // the text.
  std::vector<ORVTableRow> rows() { return screen_->searchTableController()->orvTableDataSet(); }
};

TEST_F(MapScreenSearchTest, SuggestionsOnEmptyTextAndOneCharacterSendsNothing) {
  show(makeScreen());
  beginSearch();
  EXPECT_EQ(rowNames(rows()), (std::vector<std::string>{"Sights", "Food and drink"}));
  // The open event carries the map the search will use, here the active map 101, since the centre
  // has not been moved.
  auto names = eventNames();
  EXPECT_NE(std::find(names.begin(), names.end(), "tap: open search"), names.end());
  EXPECT_EQ(lastProperties("tap: open search")["Orvane mapID"], 101);

  // Settling comes before the check, so an empty query list means that nothing was sent and not
  // that a query is still waiting. The suggestions go as soon as there is text, even though no
  // results replace them.
  type("K");
  settleSearch();
  EXPECT_TRUE(engines_.search->nameQueries().empty());
  EXPECT_TRUE(rows().empty());

  // Back to empty: the suggestions again, no toolbar items.
  ASSERT_TRUE(ui::testing::clearText(*screen_->mySearchController()->searchBar()->searchField()));
  // Two rows again without settling: the suggestions do not pass through the search thread.
  EXPECT_EQ(rowNames(rows()).size(), 2u);
  EXPECT_TRUE(screen_->toolbarItems().empty());
  EXPECT_FALSE(screen_->mySearchController()->searchResultsTableView()->tableFooterView())
      << "no banner outside a guide edition";
  snapshot(*window_, "phone_search_suggestions.png");
}

TEST_F(MapScreenSearchTest, AGuideEditionShowsTheBannerBelowTheSuggestions) {
  // The bundle is configured before the screen is made, so that the screen is built as the
  // edition's. Where that bundle is no guide edition the test is skipped, not failed.
  configure("com.orvane.portomap");
  if (!ORVAppType::isGuideApp()) GTEST_SKIP() << "no guide edition for this bundle";
  show(makeScreen());
  beginSearch();
  auto footer = screen_->mySearchController()->searchResultsTableView()->tableFooterView();
  ASSERT_TRUE(footer);
  EXPECT_EQ(footer->frame().height, 120);
  EXPECT_TRUE(ui::testing::findViewWithText(*footer, "More Guides \u25b8"));
}

// The map to search is settled when the search begins, from the centre at that time. This is why
// each half moves the map first and begins a search of its own.
TEST_F(MapScreenSearchTest, TheThreadSearchesTheMapUnderTheCentre) {
  show(makeScreen());
  screen_->setCenterCoordinate(middleOf(southTown()));
  beginSearch();
  // No time has to pass here: the thread gets its map from the beginning of the search, before any
  // query is typed.
  advance(0);
  EXPECT_EQ(lastProperties("tap: open search")["Orvane mapID"], 102);
  ASSERT_TRUE(thread_->activeMap());
  EXPECT_EQ(thread_->activeMap()->mapId(), 102);
  EXPECT_EQ(ORVMapDatabasePool::sharedInstance()->activeMap()->mapId(), 101)
      << "the active map stays";

  // Just north of the town no installed map lies under the centre: the
  // active map is searched.
  screen_->mySearchController()->setActive(false);
  // The first search has to be fully closed, or the next tap would not begin a new one and the map
  // would not be chosen again.
  ui::testing::pump();
  screen_->setCenterCoordinate(middleOf(northTown()));
  screen_->setCenterCoordinate({60.2, 24.95});
  // Checks the centre as read back from the screen, not the coordinate passed in, since the
  // fallback to the active map depends on where the map really stands.
  ASSERT_FALSE(ORVMVC::checkIfInMapBounds(screen_->centerCoordinate()));
  beginSearch();
  advance(0);
  EXPECT_EQ(thread_->activeMap()->mapId(), 101);
  EXPECT_EQ(lastProperties("tap: open search")["Orvane mapID"], 101);
}

TEST_F(MapScreenSearchTest, AllResultsOnTheMapAreFittedAndCentredOnlyInsideAMap) {
  // One café lies north of the town: the centre of the two is in no map.
  engines_.search->answer(
      "cafe", {place("Café Norte", {60.185, 24.95}), place("Café Sul", {60.215, 24.95})});
  show(makeScreen());
  // Starts close in, so that fitting both places has to zoom out. The scale is read just before
  // the tap and must be smaller after it.
  screen_->mapView()->setZoom(16);
  beginSearch();
  type("cafe");
  settleSearch();
  ASSERT_EQ(rowNames(rows()).size(), 2u);
  ASSERT_TRUE(screen_->showOnMapItem());
  const double scale = screen_->mapView()->zoomScale();
  ASSERT_TRUE(ui::testing::tapBarItem(*screen_->showOnMapItem()));
  EXPECT_TRUE(screen_->markerSetViewingMode());
  EXPECT_FALSE(screen_->mySearchController()->isActive());
  EXPECT_LT(screen_->mapView()->zoomScale(), scale);
  // The midpoint is (60.185 + 60.215) / 2 = 60.2 north, which lies in no map. The tolerance is ten
  // times that of the centred case in the next test, so stopping close to the midpoint fails here
  // as well.
  EXPECT_FALSE(near(screen_->centerCoordinate(), {60.2, 24.95}, 1e-2)) << "not centred";
  EXPECT_EQ(screen_->mapView()->annotations().size(), 2u);
}

TEST_F(MapScreenSearchTest, ResultsOfOneTownAreCentredAndStayAfterTheSearchEnds) {
  engines_.search->answer("cafe",
                          {place("Café A", {60.16, 24.93}), place("Café B", {60.18, 24.97})});
  show(makeScreen());
  beginSearch();
  type("cafe");
  settleSearch();
  ASSERT_TRUE(ui::testing::tapBarItem(*screen_->showOnMapItem()));
  // Halfway between the two places: (60.16 + 60.18) / 2 = 60.17 and (24.93 + 24.97) / 2 = 24.95.
  // This point is inside a map, so here the screen does centre on it.
  EXPECT_TRUE(near(screen_->centerCoordinate(), {60.17, 24.95}, 1e-3));
  // Brings the marker views up to date before they are counted.
  window_->layoutIfNeeded();
  EXPECT_EQ(markerCount(*screen_->mapView()), 2u);
  EXPECT_FALSE(screen_->toolbarItems().empty()) << "the standard items are back";
  ASSERT_TRUE(ui::testing::waitForTiles(*window_));
  snapshot(*window_, "phone_results_on_map.png");

  // A new search restores the pins first (there are none): the markers go.
  beginSearch();
  // Beginning a search is enough to leave the marker viewing mode; no text has been typed yet.
  EXPECT_FALSE(screen_->markerSetViewingMode());
  EXPECT_TRUE(screen_->mapView()->annotations().empty());
}

TEST_F(MapScreenSearchTest, AChosenResultIsCentredWithItsLabel) {
  auto cafe = place("Café Regatta", {60.165, 24.94});
  engines_.search->answer("regatta", {cafe});
  show(makeScreen());
  // Zoomed in from the widest zoom, where the town fills the view and a
  // place off its middle cannot be centred.
  screen_->mapView()->setZoom(16);
  beginSearch();
  type("regatta");
  settleSearch();
  ASSERT_EQ(rows().size(), 1u);
  // The only result is the first row of the first section. Choosing it ends in the marker viewing
  // mode, like showing all the results, but with the marker selected.
  ASSERT_TRUE(
      ui::testing::selectRow(*screen_->mySearchController()->searchResultsTableView(), {0, 0}));
  ui::testing::pump();
  EXPECT_TRUE(screen_->markerSetViewingMode());
  // Centred at once (the callout then scrolls the map so that it shows).
  auto marker = screen_->mapView()->markerForAnnotation(*cafe);
  ASSERT_TRUE(marker);
  EXPECT_TRUE(marker->selected());
  // The marker's frame is converted to window coordinates, where y grows downwards, so the point
  // tested is the middle of its lower edge. It must still be in the window after the callout has
  // scrolled the map.
  const ui::Rect shown = screen_->mapView()->convertRectToView(marker->frame(), window_.get());
  EXPECT_TRUE(window_->bounds().contains({shown.midX(), shown.maxY()}));
  // The place lies in the middle of the map between the navigation bar and
  // the window's bottom (the phone's map screen hides its toolbar), where
  // the centre is read: the centre after the choice is the place.
  const auto& mapView = *screen_->mapView();
  // Goes from the coordinate to a point in the map view and on to the window, so that it can be
  // compared with the navigation bar, which is converted to the window too.
  const ui::Point pin =
      mapView.convertPointToView(mapView.pointForCoordinate(cafe->coordinate()), window_.get());
  const ui::Rect bar =
      nav_->navigationBar()->convertRectToView(nav_->navigationBar()->bounds(), window_.get());
  // The expected height below holds only without a toolbar, which would take space from the bottom
  // and move the middle up.
  ASSERT_TRUE(nav_->isToolbarHidden());
  EXPECT_NEAR(pin.x, window_->bounds().midX(), 1);
  // Halfway between the bar's lower edge and the window's bottom, not the middle of the window.
  // With a bar ending at 64 in a window 568 high, the pin belongs at 316 and not at 284.
  EXPECT_NEAR(pin.y, (bar.maxY() + window_->bounds().maxY()) / 2, 1);
  // A hundred-thousandth of a degree of latitude is about a metre, so this asks for the place
  // itself and not just its surroundings.
  EXPECT_TRUE(near(screen_->centerCoordinate(), cafe->coordinate(), 1e-5));
}

TEST_F(MapScreenSearchTest, CancelReportsTheSearchAndEndsIt) {
  engines_.search->answer("cafe", {place("Café A", {60.16, 24.93})});
  show(makeScreen());
  beginSearch();
  type("cafe");
  settleSearch();
  ASSERT_TRUE(ui::testing::tap(*screen_->mySearchController()->searchBar()->cancelButton()));
  ui::testing::pump();
  // The event describes the search as it stood when cancelled: the text, the number of results and
  // the map. The results were settled before the tap, which is why the count is 1.
  const auto properties = lastProperties("tap: cancel search");
  EXPECT_EQ(properties["Orvane search query"], "cafe");
  EXPECT_EQ(properties["Orvane number results in mapobj list"], 1);
  EXPECT_EQ(properties["Orvane mapID"], 101);
  EXPECT_TRUE(screen_->mapView()->annotations().empty());
}

TEST_F(MapScreenSearchTest, TabletChoiceIsCentredAndTheTermKept) {
  // The idiom is switched before the screen is made, because the screen lays out its bars and its
  // search for one idiom.
  useTablet();
  engines_.search->answer("regatta", {place("Café Regatta", {60.165, 24.94})});
  show(makeScreen());
  beginSearch();
  type("regatta");
  settleSearch();
  ASSERT_EQ(rows().size(), 1u);
  ASSERT_TRUE(
      ui::testing::selectRow(*screen_->mySearchController()->searchResultsTableView(), {0, 0}));
  ui::testing::pump();
  EXPECT_TRUE(screen_->markerSetViewingMode());
  // The search is over, yet the tablet's bar keeps the term, so the user sees what the chosen
  // marker came from.
  EXPECT_EQ(screen_->navigationBarSearchBarTextiPad(), "regatta");
  ASSERT_TRUE(ui::testing::waitForTiles(*window_));
  snapshot(*window_, "tablet_chosen_result.png");
}

// --- The location button ----------------------------------------------------------

class LocationModeTest : public MapViewControllerTest {
 protected:
  // Taps the button inside the bar item and returns the mode the screen has afterwards. It uses
  // EXPECT_TRUE because ASSERT_TRUE needs a function returning void; a failed tap is recorded and
  // the test goes on.
  std::uint64_t press() {
    auto button = screen_->locationButton()->customView();
    EXPECT_TRUE(ui::testing::tap(*button));
    ui::testing::pump();
    return screen_->locationMode();
  }
};

TEST_F(LocationModeTest, TheButtonCyclesWithAndWithoutHeading) {
  struct Case {
    bool heading;
    std::vector<std::uint64_t> modes;
  };
  // Without a heading the step to mode 2 is left out, so presses alternate between 1 and 3. With
  // one, the fourth press is back at 1. Each case shows a new screen, so that its cycle starts
  // afresh.
  for (const Case& c : {Case{true, {1, 2, 3, 1}}, Case{false, {1, 3, 1, 3}}}) {
    SCOPED_TRACE(c.heading ? "heading" : "no heading");
    location_->setHeadingAvailable(c.heading);
    show(makeScreen());
    deliverLocation({60.17, 24.95});
    std::vector<std::uint64_t> modes;
    for (int i = 0; i < 4; ++i) modes.push_back(press());
    EXPECT_EQ(modes, c.modes);
    // The event names the mode before the press. The last of the four presses therefore reports
    // the mode after the third, modes[2]: 3 with a heading and 1 without.
    EXPECT_EQ(lastProperties("tap: location button")["Current location button mode"],
              ORVMVC::locationModeName(c.modes[2]));
    ASSERT_TRUE(screen_->mySearchController());
  }
}

TEST_F(LocationModeTest, APositionOutsideEveryMapAlertsOncePerPress) {
  show(makeScreen());
  deliverLocation({50, 10});
  // The press would normally start following, but the known position is in no map, so the screen
  // ends in the not fixed mode and says why.
  EXPECT_EQ(press(), ORVMVC::kLocationModeNotFixed);
  ui::testing::pump();
  EXPECT_EQ(ui::testing::visibleAlerts().size(), 1u);
  EXPECT_TRUE(screen_->didShowLocationErrorMessage());
  // The first alert has to be closed, or the check for no visible alerts would find it instead of
  // a new one.
  ui::testing::pressAlertButton(*ui::testing::topAlert(), 0);
  deliverLocation({50.1, 10});
  deliverLocation({50.2, 10});
  EXPECT_TRUE(ui::testing::visibleAlerts().empty()) << "not again until the next press";
  press();
  ui::testing::pump();
  EXPECT_EQ(ui::testing::visibleAlerts().size(), 1u);
}

TEST_F(LocationModeTest, WithoutAPositionTheScreenWaitsFollowing) {
  show(makeScreen());
  // The mode changes at once, before there is a position. The waiting flag and the activity
  // indicator cover the gap, and the first position clears both without touching the mode.
  EXPECT_EQ(press(), ORVMVC::kLocationModeFixed);
  EXPECT_TRUE(screen_->tappedOnLocationAndWaiting());
  EXPECT_TRUE(screen_->locationButton()->showingActivityIndicator());
  deliverLocation({60.17, 24.95});
  EXPECT_FALSE(screen_->tappedOnLocationAndWaiting());
  EXPECT_EQ(screen_->locationMode(), ORVMVC::kLocationModeFixed);
  EXPECT_FALSE(screen_->locationButton()->showingActivityIndicator());
}

TEST_F(LocationModeTest, TheDataTrafficSheetComesOnceADayWhileSyncIsNotAllowed) {
  location_->setHeadingAvailable(false);
  // Disabling the hub is what makes the sync not allowed; the assertion makes sure of it, as the
  // sheet depends on it.
  ORVHubSyncPolicyController::sharedInstance()->setHubEnabled(false);
  ASSERT_FALSE(ORVHubSyncPolicyController::sharedInstance()->syncAllowed());
  show(makeScreen());
  deliverLocation({60.17, 24.95});
  EXPECT_EQ(press(), ORVMVC::kLocationModeNone) << "the sheet asks first";
  auto sheet = ui::testing::topActionSheet();
  ASSERT_TRUE(sheet);
  EXPECT_EQ(sheet->title(), "Requesting your location causes data traffic if you are online.");
  ASSERT_TRUE(ui::testing::pressActionSheetButton(*sheet, "Proceed"));
  // The press itself left the mode at none. The button's answer carries out the step that the
  // press had asked for.
  EXPECT_EQ(screen_->locationMode(), ORVMVC::kLocationModeFixed);
  EXPECT_EQ(press(), ORVMVC::kLocationModeNotFixed) << "no sheet within a day";
  // One second past the interval on the test's clock, so the earlier sheet no longer counts and
  // the press brings a new one.
  clock_.advance(ORVMVC::kLocationAlertInterval + 1);
  press();
  EXPECT_TRUE(ui::testing::topActionSheet());
}

TEST_F(LocationModeTest, MovingTheMapFromCodeOrShowingPlacesLeavesFollowing) {
  show(makeScreen());
  deliverLocation({60.17, 24.95});
  ASSERT_EQ(press(), ORVMVC::kLocationModeFixed);
  screen_->setCenterCoordinate({60.16, 24.94});
  EXPECT_EQ(screen_->locationMode(), ORVMVC::kLocationModeNotFixed);
  // The map view keeps a location mode of its own, which must end together with the screen's, or
  // new positions could go on moving the map.
  EXPECT_EQ(screen_->mapView()->locationMode(), ORVMapTiledScrollView::kLocationModeEnded);
  // Follows again, so that the second way out, the marker viewing mode, starts from the same state
  // as the first.
  ASSERT_EQ(press(), ORVMVC::kLocationModeFixed);
  screen_->setMarkerViewingMode();
  EXPECT_EQ(screen_->locationMode(), ORVMVC::kLocationModeNotFixed);
}

// --- Presenting other screens -------------------------------------------------------

class PresentationTest : public MapViewControllerTest {
 protected:
  // The tablet toolbar's profile button.
  std::shared_ptr<ui::BarButtonItem> userItem() {
    // Looks the button up by its action, so the order of the toolbar's items does not matter. When
    // it is missing, the failure is recorded and null returned, since ASSERT_TRUE cannot be used
    // in a function with a result.
    for (const auto& item : screen_->toolbar()->items()) {
      if (item->action().selector == "tappedUserButton:") return item;
    }
    ADD_FAILURE() << "no profile button";
    return nullptr;
  }
};

TEST_F(PresentationTest, TwoQuickTapsOnAPhonePresentOnce) {
  show(makeScreen());
  auto screen = std::make_shared<ui::ViewController>();
  screen_->presentModalOrPopoverViewSender(screen, nullptr);
  // The second call comes before the main loop has run, while the first presentation is still on
  // its way. The flag waited for below stays set for that time.
  screen_->presentModalOrPopoverViewSender(screen, nullptr);
  ASSERT_TRUE(ui::testing::pumpUntil([&] { return !screen_->orvViewControllerWillBePresented(); }));
  EXPECT_EQ(screen_->presentedScreen(), screen);
  // The navigation controller does the presenting, not the map screen inside it. The cast gives
  // both sides of the comparison the same pointer type.
  EXPECT_EQ(screen->presentingViewController(), static_cast<ui::ViewController*>(nav_.get()));
}

TEST_F(PresentationTest, ATabletShowsAPopoverAtTheButtonAndNothingWhileOneIsDismissed) {
  useTablet();
  show(makeScreen());
  auto item = userItem();
  auto first = std::make_shared<ui::ViewController>();
  screen_->presentModalOrPopoverViewSender(first, item.get());
  ui::testing::pump();
  ASSERT_EQ(screen_->presentedScreen(), first);
  // The test gives the content no size, so the width comes from presenting it.
  EXPECT_EQ(first->preferredContentSize().width, 320);

  // A tap outside starts the dismissal; a toolbar tap meanwhile shows nothing.
  ASSERT_TRUE(screen_->popoverPresentationControllerShouldDismissPopover(
      *first->popoverPresentationController()));
  // The two delegate calls are made by hand, so that the dismissal stays open between them and the
  // second presentation falls exactly in that time.
  auto second = std::make_shared<ui::ViewController>();
  screen_->presentModalOrPopoverViewSender(second, item.get());
  ui::testing::pump();
  EXPECT_NE(screen_->presentedScreen(), second);
  screen_->popoverPresentationControllerDidDismissPopover(*first->popoverPresentationController());
  // This state belongs to the class and not to one screen. Left set, it would block popovers on
  // later screens as well.
  EXPECT_FALSE(ORVMVC::popoverDismissing());
}

TEST_F(PresentationTest, IgnoringPopoverDismissalKeepsThePopoverOpen) {
  useTablet();
  show(makeScreen());
  auto item = userItem();
  auto content = std::make_shared<ui::ViewController>();
  screen_->presentModalOrPopoverViewSender(content, item.get());
  ui::testing::pump();
  // The same tap outside is made twice, with only this flag changed in between, so the flag alone
  // decides whether the popover stays.
  screen_->setIgnorePopoverDismissal(true);
  ui::testing::tapOutsidePopover();
  ui::testing::pump();
  EXPECT_EQ(screen_->presentedScreen(), content);
  screen_->setIgnorePopoverDismissal(false);
  ui::testing::tapOutsidePopover();
  ui::testing::pump();
  EXPECT_FALSE(screen_->presentedScreen());
  EXPECT_FALSE(ORVMVC::popoverDismissing());
}

TEST_F(PresentationTest, AListAskingForTheMapIsDismissedBeforeTheMapShowsThePlace) {
  show(makeScreen());
  auto list = std::make_shared<ui::ViewController>();
  screen_->presentModalOrPopoverViewSender(list, nullptr);
  ui::testing::pump();
  ASSERT_EQ(screen_->presentedScreen(), list);
  auto cafe = place("Café Regatta", {60.165, 24.94});
  bool called = false;
  // The completion captures locals by reference; it runs at the latest in the pump below, while
  // they still exist. The called flag tells a completion that never ran from one that ran without
  // showing the place.
  screen_->viewControllerRequestPresentationOfMapViewAnimatedAndCompletion(*list, false, [&] {
    called = true;
    screen_->setMarkerViewingMode();
    screen_->showMapObjectWithLabel(cafe, true);
  });
  ui::testing::pump();
  EXPECT_TRUE(called);
  EXPECT_FALSE(screen_->presentedScreen());
  EXPECT_TRUE(screen_->mapView()->markerForAnnotation(*cafe));
}

}  // namespace
}  // namespace mapscreentest
