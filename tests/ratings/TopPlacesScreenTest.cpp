// The Top Places screen on phone and tablet: the header photo's four looks
// and the on-screen event, the place rows with distances, arrows and the dot,
// paging, the throttled refreshes on the virtual clock, the phone's bar over
// the photo and the stretching header, and what each row opens. Snapshots go
// to the test output folder "ratings".
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "catalogue/lists/ORVMapDatabasePool.h"
#include "catalogue/model/ORVMap.h"
#include "placedetail/ORVMapEntryViewController.h"
#include "places/ORVMapObject.h"
#include "platform/base/Log.h"
#include "platform/base/SerialQueue.h"
#include "platform/gfx/Color.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PopoverController.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/testing/UITesting.h"
#include "ratings/DiscoveryScreenFixture.h"
#include "ratings/TopPlacesFixture.h"
#include "ratings/discovery/ORVDiscoveryModeContainerViewController.h"
#include "ratings/discovery/ORVDiscoveryModeTopPlacesBannerCell.h"
#include "ratings/discovery/ORVDiscoveryModeTopPlacesMapObjectCell.h"
#include "ratings/discovery/ORVDiscoveryStoryboards.h"
#include "shell/ui/ORVBarColors.h"
#include "shell/ui/ORVWebBrowserViewController.h"

namespace topplacestest {
namespace {

// The word goes into the failure traces and the snapshots' file names, so changing it renames the
// pictures too.
std::string idiomName(bool tablet) {
  return tablet ? "tablet" : "phone";
}

// A tour place: one of the index map's places (the tour is not stored, so
// its photo cannot be found).
std::shared_ptr<ORVGenericMapObject> tourPlace() {
  auto place = guidetest::place("Torre dos Clérigos", 41.1458, -8.6141);
  place->setUniqueId(880001);
  return place;
}

// Runs four cases on both idioms and reads the chosen header from three sides: the type the screen
// reports, the views it hides or shows, and the property sent with the event. The type text in the
// table is compared with the screen and with the event, so the two must keep the same wording.
TEST_F(TopPlacesTest, TheHeaderShowsTheTourPhotoTheTopPhotoOrAMessage) {
  const ui::Image top = riverTownPhoto();
  struct Case {
    const char* name;
    bool online;
    bool isOffline;
    bool tour;
    bool topPhoto;
    const char* type;
    bool photo;
    const char* message;  // the primary line of the view shown instead of a photo
  };
  for (const bool tablet : {false, true}) {
    // The second case carries both a tour and a top photo and still expects the placeholder: once
    // a tour is set its photo decides the header, and one that cannot be found does not fall back
    // to the top photo. The third case has neither and ends in the same view.
    for (const Case c : {
             Case{"top photo", true, false, false, true, "Top Photo", true, nullptr},
             Case{"tour photo missing", true, false, true, true, "Photo Placeholder", false,
                  "No photos available for this map yet"},
             Case{"no photo", true, false, false, false, "Photo Placeholder", false,
                  "No photos available for this map yet"},
             Case{"offline", false, true, false, false, "Photo Placeholder", false,
                  "No internet connection"},
         }) {
      SCOPED_TRACE(std::string(c.name) + " on a " + idiomName(tablet));
      // The events pile up over the eight passes, so the test compares with the count taken here:
      // one more event for a showing, neither none nor two.
      const auto before = trackedEvents("on_screen: top places screen").size();
      TopPlacesInputs inputs;
      inputs.tablet = tablet;
      inputs.online = c.online;
      inputs.isOffline = c.isOffline;
      inputs.showDiscoveryMode = c.tour;
      if (c.tour) inputs.tour = {tourPlace()};
      if (c.topPhoto) inputs.topImage = top;
      const auto screen = showTopPlaces(inputs);
      const auto& header = screen->header();
      EXPECT_EQ(screen->headerType(), c.type);
      EXPECT_EQ(header.discoverBackgroundImage->isHidden(), !c.photo);
      EXPECT_EQ(header.discoverBackgroundImage->image().isNull(), !c.photo);
      EXPECT_TRUE(header.discoveryBanner->isHidden()) << "no tour photo, no banner";
      const bool offlineShown = !header.noConnectionContainerView->isHidden();
      const bool noPhotoShown = !header.noPhotoContainerView->isHidden();
      if (c.message) {
        const auto& primary =
            offlineShown ? header.noConnectionPrimaryLabel : header.noPhotoPrimaryLabel;
        // Exactly one of the two message views may show. The label picked above is meaningful only
        // then, because it is the no-photo label whenever the offline view is hidden, even if both
        // views are.
        EXPECT_TRUE(offlineShown != noPhotoShown);
        EXPECT_EQ(primary->text(), c.message);
        EXPECT_TRUE(ui::testing::isOnScreen(*primary));
      } else {
        EXPECT_FALSE(offlineShown || noPhotoShown);
      }
      if (c.isOffline) {
        EXPECT_EQ(header.noConnectionSecondaryLabel->text(),
                  "Connect with the internet to discover the city in photos");
      }
      const auto events = trackedEvents("on_screen: top places screen");
      ASSERT_EQ(events.size(), before + 1);
      EXPECT_EQ(events.back().properties["Top places screen header type"], c.type);
      EXPECT_EQ(events.back().properties["Orvane mapID"], 9002);
      EXPECT_EQ(hubEvents_->names().back(), "on_screen: top places screen") << "also on the Hub";
      // The tour case is left out because the file name depends on the offline flag and the idiom
      // alone: it would also be called no_photo, and two cases would write to one file.
      if (!c.photo && !c.tour) {
        snapshotTopPlaces("top_places_" + std::string(c.isOffline ? "offline" : "no_photo") + "_" +
                          idiomName(tablet) + ".png");
      }
    }
  }
}

// On a tablet the screen lives in a popover 320 points wide: the message
// shown instead of a photo spans the header but for its side margins, its
// lines whole, however the popover sized the screen on its way there.
TEST_F(TopPlacesTest, TheTabletsPopoverShowsTheHeadersMessageWhole) {
  useIdiom(true);
  setOnline(true);
  // The stack is built by hand, because the screen has to sit in a navigation controller inside a
  // popover, over a plain root controller that lends the view to point at. The waits further down
  // cover two separate things, the choice of the header and the arrival of the worker's page,
  // before the labels are measured.
  auto root = std::make_shared<ui::ViewController>();
  show(root);
  auto screen = std::make_shared<TopPlacesUnderTest>();
  screen->setMapViewPresentationDelegate(mapScreen_);
  auto navigation = std::make_shared<ui::NavigationController>(screen);
  auto popover = std::make_shared<ui::PopoverController>(navigation);
  popover->presentPopoverFromRectInViewPermittedArrowDirectionsAnimated(
      {500, 0, 44, 44}, *root->view(), ui::kPopoverArrowDirectionAny, false);
  ui::testing::pump();
  waitForHeader(*screen);
  waitForTopPlaces(*screen);
  ui::testing::pump();
  const auto& header = screen->header();
  ASSERT_FALSE(header.noPhotoContainerView->isHidden());
  const double width = header.noPhotoContainerView->bounds().width;
  EXPECT_EQ(width, 320);
  for (const auto& label : {header.noPhotoPrimaryLabel, header.noPhotoSecondaryLabel}) {
    SCOPED_TRACE(label->text());
    EXPECT_EQ(label->frame().x, 24);
    // With a width of 320 a label is 320 - 48 = 272 points wide; starting at 24 it ends at 296 and
    // leaves another 24 on the right.
    EXPECT_EQ(label->frame().width, width - 48);
  }
  snapshotTopPlaces("top_places_no_photo_popover_tablet.png");
  popover->dismissPopoverAnimated(false);
}

// The first showing sends one event; pushing a plain controller and popping it makes the same
// screen appear a second time, which has to choose the header and send the event again. The count
// is absolute, unlike in the header test, so nothing else in this test may show the screen.
TEST_F(TopPlacesTest, EveryAppearanceChoosesTheHeaderAgainAndSendsTheEvent) {
  TopPlacesInputs inputs;
  inputs.topImage = riverTownPhoto();
  const auto screen = showTopPlaces(inputs);
  EXPECT_EQ(screen->title(), "Top Places");
  EXPECT_EQ(screen->header().discoverLabel->text(), "Discover Porto in photos");
  push(std::make_shared<ui::ViewController>());
  navigation_->popViewControllerAnimated(false);
  ui::testing::pump();
  waitForHeader(*screen);
  EXPECT_EQ(trackedEvents("on_screen: top places screen").size(), 2u);
}

// Asks in two ways: the table view for the row counts, which shows what it has taken in, and the
// screen's own methods for the heights and the tours cell, which works for rows that are not on
// screen.
TEST_F(TopPlacesTest, RowsListTheHotelsTheToursAndTheTopPlacesWithTheirHeights) {
  const auto screen = showTopPlaces({});
  auto& table = *screen->tableView();
  ASSERT_EQ(table.numberOfSections(), 3);
  // The hotels row hangs on the map's guide: one row when guideStructures() has entries, none when
  // it is empty.
  EXPECT_EQ(table.numberOfRowsInSection(Screen::kHotelsSection),
            screen->guideStructures().empty() ? 0 : 1);
  EXPECT_EQ(table.numberOfRowsInSection(Screen::kToursSection), 1);
  EXPECT_EQ(table.numberOfRowsInSection(Screen::kPlacesSection), 30);
  EXPECT_EQ(screen->tableViewHeightForRowAtIndexPath(table, {Screen::kToursSection, 0}), 70);
  EXPECT_EQ(screen->tableViewHeightForRowAtIndexPath(table, {Screen::kPlacesSection, 3}), 83);
  EXPECT_EQ(screen->tableViewHeightForHeaderInSection(table, Screen::kPlacesSection), 0);
  const auto tours = screen->tableViewCellForRowAtIndexPath(table, {Screen::kToursSection, 0});
  EXPECT_EQ(tours->textLabel()->text(), "Tours & Activities");
  EXPECT_EQ(tours->detailTextLabel()->text(), "Skip the Line, Attractions, Excursions");
  const auto place = placeCell(*screen, 0);
  ASSERT_TRUE(place);
  EXPECT_EQ(place->titleLabel()->text(), "Sight 1");
  EXPECT_FALSE(place->iconImage()->image().isNull()) << "the category's icon";
}

// The first page of top places is searched and read on a worker: the screen
// shows its bar, header and partner rows at once with an empty place section,
// and its places fill in once the page arrives on the main thread.
TEST_F(TopPlacesTest, TheScreenShowsAtOnceAndItsPlacesFillInWhenTheWorkerHasReadThem) {
  for (const bool tablet : {false, true}) {
    SCOPED_TRACE(idiomName(tablet));
    useIdiom(tablet);
    // The source holds its read back until open() is called, which splits the showing into two
    // states that can be looked at in turn: loading with no places, then filled. Without the gate
    // the worker could finish before the first checks, and they would pass or fail by timing.
    const auto source = gatedTopPlaces(30);
    auto screen = std::make_shared<TopPlacesUnderTest>();
    screen->source = source;
    screen->setMapViewPresentationDelegate(mapScreen_);
    show(screen);
    waitForHeader(*screen);
    auto& table = *screen->tableView();
    EXPECT_TRUE(screen->topPlacesLoading());
    EXPECT_FALSE(screen->topPlaces());
    EXPECT_EQ(table.numberOfRowsInSection(Screen::kHotelsSection), 1);
    EXPECT_EQ(table.numberOfRowsInSection(Screen::kToursSection), 1);
    EXPECT_EQ(table.numberOfRowsInSection(Screen::kPlacesSection), 0) << "filled before it came";
    EXPECT_EQ(screen->title(), "Top Places");
    EXPECT_TRUE(ui::testing::isOnScreen(table));
    snapshotTopPlaces("top_places_arriving_" + idiomName(tablet) + ".png");

    source->open();
    waitForTopPlaces(*screen);
    EXPECT_FALSE(source->firstReadOnMainThread()) << "the main thread read the first page";
    // Compares pointers: the screen must hold the very list the worker read.
    EXPECT_EQ(screen->topPlaces(), source);
    ASSERT_EQ(table.numberOfRowsInSection(Screen::kPlacesSection), 30);
    const auto first = placeCell(*screen, 0);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->titleLabel()->text(), "Place 1");
    snapshotTopPlaces("top_places_arrived_" + idiomName(tablet) + ".png");
  }
}

// A screen closed while its places are still being read takes nothing: the
// worker does not keep it alive, and the page that comes afterwards is
// dropped. A page read for the map shown before is not taken either.
TEST_F(TopPlacesTest, APageThatArrivesForAClosedScreenOrAnEarlierMapIsDropped) {
  {
    // The first scene destroys the screen during the read, the second keeps it and changes the map
    // below it. In both the gates fix the order in which things arrive, so the outcome does not
    // depend on how fast the worker is.
    const auto source = gatedTopPlaces(30);
    std::weak_ptr<Screen> closed;
    {
      auto screen = std::make_shared<TopPlacesUnderTest>();
      screen->source = source;
      show(screen);
      ASSERT_TRUE(screen->topPlacesLoading());
      closed = screen;
    }
    // The window and the navigation stack hold the screen too, so they go as well, and the pump
    // runs what the main thread still has queued. The gate is still closed here: the read is
    // pending at the moment the screen must be gone.
    window_.reset();
    navigation_.reset();
    ui::testing::pump();
    EXPECT_TRUE(closed.expired()) << "the read keeps the screen alive";
    source->open();
    // The order matters: draining lets the worker finish and hand over its page, and the pump then
    // runs what was posted to the main thread. Checked earlier, the test would look at a delivery
    // that had not been tried.
    base::drainGlobalQueues();
    ui::testing::pump();
    EXPECT_EQ(source.use_count(), 2) << "only the test holds the page (and its gate list)";
  }
  {
    const auto earlier = gatedTopPlaces(30);
    // Thirty and twelve places, so the row count at the end tells which of the two pages the table
    // shows.
    const auto later = gatedTopPlaces(12);
    auto screen = std::make_shared<TopPlacesUnderTest>();
    screen->source = earlier;
    show(screen);
    ASSERT_TRUE(screen->topPlacesLoading());
    // Another map becomes active; the screen appears again over it.
    ORVMapDatabasePool::sharedInstance()->setActiveMap(sqlMap_);
    screen->source = later;
    push(std::make_shared<ui::ViewController>());
    navigation_->popViewControllerAnimated(false);
    ui::testing::pump();
    EXPECT_EQ(screen->activeMap(), sqlMap_);
    later->open();
    waitForTopPlaces(*screen);
    EXPECT_EQ(screen->topPlaces(), later);
    // The stale page is let through last, after the right one has been taken. In this order a
    // screen that took whatever arrives would end up with the wrong map's thirty places.
    earlier->open();
    base::drainGlobalQueues();
    ui::testing::pump();
    EXPECT_EQ(screen->topPlaces(), later) << "the earlier map's page replaced the later one";
    EXPECT_EQ(screen->tableView()->numberOfRowsInSection(Screen::kPlacesSection), 12);
  }
}

// Calls the display callback by hand for one row and reads from the source which pages were asked
// for. The source and the screen are made anew for each case, so loads cannot add up between
// cases.
TEST_F(TopPlacesTest, APageIsRequestedOnlyAmongTheLast25LoadedPlacesWhileThereAreMore) {
  struct Case {
    int loaded;
    std::int64_t lastPage;
    std::int64_t pages;
    int row;
    bool loads;
  };
  // The cases pin down the limit row > loaded - 25. With 130 loaded it is 105, so row 105 stays
  // quiet and row 106 asks; with 25 loaded it is 0, so row 1 asks and row 0 does not. With 24
  // loaded it would be -1, yet neither row 0 nor row 23 pages: so short a list does not load more.
  // On page 3 of 3 even the last row asks for nothing.
  for (const Case c :
       {Case{24, 1, 3, 0, false}, Case{24, 1, 3, 23, false}, Case{25, 1, 3, 0, false},
        Case{25, 1, 3, 1, true}, Case{25, 1, 3, 24, true}, Case{25, 3, 3, 24, false},
        Case{130, 1, 3, 105, false}, Case{130, 2, 3, 106, true}}) {
    SCOPED_TRACE(std::to_string(c.loaded) + " loaded, page " + std::to_string(c.lastPage) + " of " +
                 std::to_string(c.pages) + ", row " + std::to_string(c.row));
    auto source = std::make_shared<PagedTopPlaces>(c.loaded, c.lastPage, c.pages);
    auto screen = std::make_shared<TopPlacesUnderTest>();
    screen->source = source;
    screen->view();  // loaded, not shown: only the rows the test names display
    waitForTopPlaces(*screen);
    ui::TableViewCell cell;
    screen->tableViewWillDisplayCellForRowAtIndexPath(*screen->tableView(), cell,
                                                      {Screen::kPlacesSection, c.row});
    // Pages count from 0, so the source's 1 means one page in hand and is at the same time the
    // number of the second page, the one to ask for. The source adds 100 places for a page: 130
    // loaded become 230.
    EXPECT_EQ(source->pagesLoaded,
              c.loads ? std::vector<std::int64_t>{c.lastPage} : std::vector<std::int64_t>{});
    EXPECT_FALSE(screen->loadingInProgress());
    if (c.loads) {
      EXPECT_EQ(screen->lastPageLoaded(), c.lastPage);
      EXPECT_EQ(screen->mapObjects().size(), static_cast<std::size_t>(c.loaded + 100));
    }
    // Rows of the other sections never page.
    screen->tableViewWillDisplayCellForRowAtIndexPath(*screen->tableView(), cell,
                                                      {Screen::kToursSection, 0});
    EXPECT_EQ(source->pagesLoaded.size(), c.loads ? 1u : 0u);
  }
}

// The same paging through a real table and the map's index. Of 130 places the first page brings
// 100; scrolling to row 99 displays rows past 100 - 25 = 75, which asks for the second page with
// the remaining 30.
TEST_F(TopPlacesTest, ScrollingToTheEndLoadsTheNextPageOfTheMapsTopPlaces) {
  index_->places = guidetest::places("Sight", 130);
  const auto screen = showTopPlaces({});
  auto& table = *screen->tableView();
  EXPECT_EQ(table.numberOfRowsInSection(Screen::kPlacesSection), 100) << "the first page";
  // Empties the record of calls, so the one counted below is not the first page's.
  index_->takeCalls();
  table.scrollToRowAtIndexPathAtScrollPositionAnimated({Screen::kPlacesSection, 99},
                                                       ui::TableViewScrollPosition::Bottom, false);
  ui::testing::pump();
  ui::testing::pump();
  EXPECT_EQ(screen->mapObjects().size(), 130u);
  EXPECT_EQ(screen->lastPageLoaded(), 1);
  EXPECT_EQ(table.numberOfRowsInSection(Screen::kPlacesSection), 130) << "the table reloaded";
  const auto calls = index_->takeCalls();
  // A single call, although more than one row near the end comes on screen with the scroll: the
  // rows must not each start a request.
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_NE(calls[0].find("topByScore("), std::string::npos);
  EXPECT_NE(calls[0].find(", 1)"), std::string::npos) << "the second page";
  // The last page is in: no further request.
  table.scrollToRowAtIndexPathAtScrollPositionAnimated({Screen::kPlacesSection, 129},
                                                       ui::TableViewScrollPosition::Bottom, false);
  ui::testing::pump();
  EXPECT_TRUE(index_->takeCalls().empty());
}

// Marks the label with a text no refresh would write, gives a position and sees whether the mark
// is gone. The test keeps hold of one cell throughout, so a refresh has to write into the cells on
// show; swapping them for others would leave the mark.
TEST_F(TopPlacesTest, DistancesRefreshAtMostEvery10SecondsAndOnlyForANewPosition) {
  const auto screen = showTopPlaces({});
  const auto cell = placeCell(*screen, 0);
  ASSERT_TRUE(cell);
  const auto distance = [&] { return cell->distanceLabel()->text(); };
  EXPECT_EQ(distance(), "") << "no position yet";
  struct Step {
    double after;  // seconds on the virtual clock since the previous step
    double latitude;
    double accuracy;
    bool refreshed;
  };
  // The appearance tried at 0 s. Every step marks the label first. The third
  // position differs only in its accuracy: an attempt, but no refresh (the
  // location service announces no position equal to the last one).
  for (const Step s :
       {Step{1, 41.15, 10, false}, Step{9.5, 41.16, 10, true}, Step{10, 41.16, 20, false},
        Step{5, 41.17, 10, false}, Step{5, 41.17, 12, true}}) {
    SCOPED_TRACE("after " + std::to_string(s.after) + " s at " + std::to_string(s.latitude));
    // On the clock the steps fall at 1, 10.5, 20.5, 25.5 and 30.5 s. The first is under 10 s from
    // the appearance, the second is past it and refreshes. The third counts as an attempt and
    // restarts the wait although nothing was written: 25.5 is therefore too early, though 15 s
    // after the last refresh, and 30.5 is just in time.
    advance(s.after);
    cell->distanceLabel()->setText("marked");
    givePosition(s.latitude, -8.61, s.accuracy);
    EXPECT_EQ(distance() != "marked", s.refreshed);
    if (s.refreshed) {
      EXPECT_FALSE(distance().empty());
    }
  }
  // Hidden, the screen marks a refresh for its next appearance.
  push(std::make_shared<ui::ViewController>());
  EXPECT_FALSE(screen->needsLocationUpdate());
  // Twenty seconds rule out the 10 second limit as the reason: the refresh is put off because the
  // screen is covered.
  advance(20);
  givePosition(41.18, -8.61);
  EXPECT_TRUE(screen->needsLocationUpdate());
  navigation_->popViewControllerAnimated(false);
  ui::testing::pump();
  EXPECT_FALSE(screen->needsLocationUpdate());
}

// Works like the distances test, with the arrow's rotation in place of the label's text: the
// transform is set back to identity before a heading arrives, and any other value afterwards means
// the arrow was turned.
TEST_F(TopPlacesTest, ArrowsTurnAtMostEvery300MillisecondsAndAHiddenScreenMarksARefresh) {
  givePosition(41.14, -8.61, 10);
  const auto screen = showTopPlaces({});
  const auto cell = placeCell(*screen, 0);
  ASSERT_TRUE(cell);
  const auto& arrow = cell->headingImage();
  EXPECT_FALSE(arrow->image().isNull());
  const auto turned = [&] { return !(arrow->transform() == ui::AffineTransform::identity()); };
  struct Step {
    double after;
    bool refreshed;
  };
  double heading = 10;
  advance(1);
  // Counted from the first turn, the later steps come after 0.1, 0.29 and 0.40 s, so the last
  // alone is past 0.3 s. It follows a refused heading by just 0.11 s, which shows that a refusal
  // does not restart the wait.
  for (const Step s : {Step{0.1, true}, Step{0.1, false}, Step{0.19, false}, Step{0.11, true}}) {
    SCOPED_TRACE("after " + std::to_string(s.after) + " s");
    advance(s.after);
    arrow->setTransform(ui::AffineTransform::identity());
    device::Heading h;
    // Headings of 30, 50, 70 and 90 degrees: new each time, and none in line with the first sight,
    // which lies due north of the position. A heading straight at the place would give an unturned
    // arrow and look like a missing refresh.
    h.magneticHeading = heading += 20;
    location_->deliverHeading(h);
    ui::testing::pump();
    EXPECT_EQ(turned(), s.refreshed);
  }
  push(std::make_shared<ui::ViewController>());
  EXPECT_FALSE(screen->needsHeadingUpdate());
  advance(1);
  device::Heading h;
  h.magneticHeading = 200;
  location_->deliverHeading(h);
  ui::testing::pump();
  EXPECT_TRUE(screen->needsHeadingUpdate()) << "marked for the next appearance";
  navigation_->popViewControllerAnimated(false);
  ui::testing::pump();
  EXPECT_FALSE(screen->needsHeadingUpdate());
}

// Compares two sights on either side of the accuracy. The first is about 6 m away, within the 15
// m, and gets the dot; the second is 11 m further, about 17 m away, and keeps the arrow.
TEST_F(TopPlacesTest, APlaceCloserThanThePositionsAccuracyGetsTheDot) {
  for (const bool tablet : {false, true}) {
    SCOPED_TRACE(idiomName(tablet));
    // Sight 1 lies at (41.15, -8.61), the next ones 11 m apart northwards; a
    // position 6 m south of Sight 1, accurate to 15 m.
    givePosition(41.14995, -8.61, 15);
    device::Heading north;
    north.trueHeading = 0;
    location_->deliverHeading(north);
    TopPlacesInputs inputs;
    inputs.tablet = tablet;
    inputs.topImage = riverTownPhoto();
    const auto screen = showTopPlaces(inputs);
    const auto dot = ui::imageNamed("DiscoveryCell_HeadingDot");
    const auto arrow = ui::imageNamed("DiscoveryCell_HeadingArrow");
    const auto near = placeCell(*screen, 0);
    const auto far = placeCell(*screen, 1);
    ASSERT_TRUE(near && far);
    EXPECT_TRUE(near->headingImage()->image().samePixels(dot));
    EXPECT_TRUE(far->headingImage()->image().samePixels(arrow));
    EXPECT_FALSE(near->distanceLabel()->text().empty());
    snapshotTopPlaces("top_places_dot_" + idiomName(tablet) + ".png");
    // Clears what would outlast the pass. The tablet's pass gives the same position again, which
    // would not be announced as new, and the refresh times belong to the class and not to a
    // screen, so they could hold back its first refresh on a clock that has not moved.
    losePosition();
    Screen::resetRefreshTimesForTesting();
  }
}

// Scrolls across the limit in both directions and checks together what makes up a look:
// translucency, title colour, tint and background image. They must change as one, or the white
// title meant for the photo could stand on the solid bar.
TEST_F(TopPlacesTest, ThePhonesBarTurnsSolidFrom200PointsAndTransparentAgainAboveThem) {
  TopPlacesInputs inputs;
  inputs.topImage = riverTownPhoto();
  const auto screen = showTopPlaces(inputs);
  const auto bar = navigation_->navigationBar();
  auto& table = *screen->tableView();
  EXPECT_TRUE(screen->isBarTransparent()) << "over the photo at first";
  const ui::Color white = ui::Color::white(1);
  const ui::Color darkRed = ORVBarColors::inkOnRedBar();
  struct Step {
    double y;
    bool transparent;
    bool faded;  // a 0.5 s fade, for a change of look
  };
  // The switch lies between 199 and 200. Going on to 450 keeps the solid look and going from 199
  // to 0 the transparent one, so neither fades; the fade belongs to the steps that cross the
  // limit, 199 to 200 and 450 to 199.
  for (const Step s : {Step{199, true, false}, Step{200, false, true}, Step{450, false, false},
                       Step{199, true, true}, Step{0, true, false}}) {
    SCOPED_TRACE("offset " + std::to_string(s.y));
    // Removes the fade of the step before, so that one found below was started by this offset.
    bar->layer().removeAllAnimations();
    table.setContentOffset({0, s.y});
    ui::testing::pump();
    EXPECT_EQ(screen->isBarTransparent(), s.transparent);
    EXPECT_EQ(bar->isTranslucent(), s.transparent);
    EXPECT_EQ(bar->titleTextAttributes().foregroundColor, s.transparent ? white : darkRed);
    EXPECT_EQ(bar->tintColor(), s.transparent ? white : ORVBarColors::inkOnRedBar());
    EXPECT_TRUE(bar->backgroundImageForBarMetrics(ui::BarMetrics::Default)
                    .samePixels(s.transparent ? screen->transparentBarBackground()
                                              : screen->regularBarBackground()));
    const auto* fade = bar->layer().animationForKey("fade");
    EXPECT_EQ(fade != nullptr, s.faded);
    if (fade) {
      EXPECT_EQ(fade->duration, 0.5);
    }
    if (s.y == 450) snapshotTopPlaces("top_places_bar_solid_phone.png");
  }
  // Before a row opens its screen the bar turns solid at once.
  table.setContentOffset({0, 0});
  ui::testing::pump();
  ASSERT_TRUE(screen->isBarTransparent());
  ASSERT_TRUE(ui::testing::selectRow(table, {Screen::kPlacesSection, 0}));
  // There is no pump between the tap and these checks: the bar must be solid when the selection
  // returns, with no fade running, or the next screen would open under a bar still changing.
  EXPECT_FALSE(screen->isBarTransparent());
  EXPECT_FALSE(bar->isTranslucent());
  EXPECT_TRUE(bar->layer().animationKeys().empty());
}

// An offset of 450 is far past the phone's limit of 200, and the way back to 0 crosses it again,
// so either switch would show here if the tablet shared the phone's rule.
TEST_F(TopPlacesTest, TheTabletsBarKeepsItsLookWhileScrolling) {
  TopPlacesInputs inputs;
  inputs.tablet = true;
  inputs.topImage = riverTownPhoto();
  const auto screen = showTopPlaces(inputs);
  const auto bar = navigation_->navigationBar();
  EXPECT_EQ(bar->titleTextAttributes().foregroundColor, ui::Color::black());
  // The starting translucency is noted rather than assumed: the test asks that scrolling leaves it
  // as it was.
  const bool translucent = bar->isTranslucent();
  for (const double y : {450.0, 0.0}) {
    screen->tableView()->setContentOffset({0, y});
    ui::testing::pump();
    EXPECT_FALSE(screen->isBarTransparent());
    EXPECT_EQ(bar->isTranslucent(), translucent);
    EXPECT_TRUE(bar->layer().animationKeys().empty());
    if (y > 0) snapshotTopPlaces("top_places_bar_scrolled_tablet.png");
  }
}

// The height is 300 plus the distance pulled. At an offset of -40 it is 340; scrolled the other
// way, to 60, it is 300 again and not 240, so the header stretches but does not shrink.
TEST_F(TopPlacesTest, PullingTheTableDownStretchesTheHeaderPhoto) {
  for (const bool tablet : {false, true}) {
    SCOPED_TRACE(idiomName(tablet));
    TopPlacesInputs inputs;
    inputs.tablet = tablet;
    inputs.topImage = riverTownPhoto();
    const auto screen = showTopPlaces(inputs);
    auto& table = *screen->tableView();
    EXPECT_EQ(screen->headerContentViewHeight(), 300);
    table.setContentOffset({0, -40});
    ui::testing::pump();
    EXPECT_EQ(screen->headerContentViewHeight(), 340);
    const auto frame = screen->header().headerContentView->frame();
    EXPECT_EQ(frame.height, 340);
    // With the top at -40 and a height of 340 the lower edge stays at 300, where it is without the
    // pull.
    EXPECT_EQ(frame.y, -40) << "it grows upwards into the pulled space";
    EXPECT_EQ(screen->header().discoverBackgroundImage->frame().height, 340);
    snapshotTopPlaces("top_places_pulled_" + idiomName(tablet) + ".png");
    table.setContentOffset({0, 60});
    ui::testing::pump();
    EXPECT_EQ(screen->headerContentViewHeight(), 300);
  }
}

// One tap, three outcomes. Offline wins over the idiom: both devices show the alert. Online the
// idiom decides, the phone pushing the browser screen and the tablet handing the address to the
// system. The three outcomes are checked in every pass, so a case also fails if it does more than
// its own.
TEST_F(TopPlacesTest, TheToursRowOpensThePartnersPageOnlineAndAnAlertOffline) {
  struct Case {
    bool tablet;
    bool online;
    bool link;
    const char* status;
    const char* opened;  // "browser", "system" or "alert"
  };
  for (const Case c :
       {Case{false, true, true, "Online", "browser"}, Case{true, true, true, "Online", "system"},
        Case{false, false, true, "Offline", "alert"},
        Case{true, false, true, "Offline", "alert"}}) {
    SCOPED_TRACE(idiomName(c.tablet) + (c.online ? " online" : " offline") +
                 (c.link ? "" : " without a link"));
    ORVGetYourGuideUtil::install(c.link ? std::shared_ptr<ORVGetYourGuideUtil>(tours_) : nullptr);
    tours_->asked.clear();
    TopPlacesInputs inputs;
    inputs.tablet = c.tablet;
    inputs.online = c.online;
    inputs.isOffline = !c.online;
    const auto screen = showTopPlaces(inputs);
    // Taken after the screen is shown and before the tap, so the difference of one is the tap's
    // own event.
    const auto before = trackedEvents("tap: get your guide cell in top places screen").size();
    ASSERT_TRUE(ui::testing::selectRow(*screen->tableView(), {Screen::kToursSection, 0}));
    ui::testing::pump();
    const auto events = trackedEvents("tap: get your guide cell in top places screen");
    ASSERT_EQ(events.size(), before + 1);
    EXPECT_EQ(events.back().properties["Connection status"], c.status);
    EXPECT_EQ(events.back().properties["Orvane mapID"], 9002);
    EXPECT_EQ(hubEvents_->names().back(), "tap: get your guide cell in top places screen");
    const std::string opened = c.opened;
    const auto top = navigation_->topViewController();
    const auto browser = std::dynamic_pointer_cast<ORVWebBrowserViewController>(top);
    EXPECT_EQ(browser != nullptr, opened == "browser");
    if (browser) {
      EXPECT_EQ(browser->title(), "Tours & Activities");
    }
    const auto& urls = ui::Application::sharedApplication().openedURLs();
    EXPECT_EQ(!urls.empty() && urls.back() == "https://tours.example/cities/9002?ref=topplaces",
              opened == "system");
    if (opened == "browser" || opened == "system") {
      EXPECT_EQ(tours_->asked, std::vector<std::string>{"9002 topplaces"});
    }
    const auto alert = ui::testing::topAlert();
    EXPECT_EQ(alert != nullptr, opened == "alert");
    if (alert) {
      EXPECT_EQ(alert->title(),
                "No internet connection. Please connect with the internet to search for tours "
                "and activities");
      EXPECT_EQ(alert->buttonTitleAtIndex(0), "Ok");
      EXPECT_EQ(alert->numberOfButtons(), 1);
      ui::testing::pressAlertButton(*alert, 0);
    }
  }
  // Without a tours partner there is no row to tap.
  ORVGetYourGuideUtil::install(nullptr);
  const auto screen = showTopPlaces({});
  EXPECT_EQ(screen->tableView()->numberOfRowsInSection(Screen::kToursSection), 0);
  EXPECT_THAT(ui::testing::textsOnScreen(*screen->view()),
              ::testing::Not(::testing::Contains("Tours & Activities")));
}

// The factory is asked in both passes and records the same request. With a hotel search its screen
// is pushed and nothing is logged; without one the Top Places screen stays on top and one line
// goes to the log.
TEST_F(TopPlacesTest, TheHotelsRowOpensTheHotelSearchWhenThereIsOne) {
  for (const bool hotels : {true, false}) {
    SCOPED_TRACE(hotels ? "with a hotel search" : "without one");
    factory_->hotels = hotels;
    factory_->opened.clear();
    const auto screen = showTopPlaces({});
    ASSERT_FALSE(screen->guideStructures().empty()) << "the map's guide has categories";
    const auto node = screen->guideStructures().front();
    const auto cell =
        screen->tableViewCellForRowAtIndexPath(*screen->tableView(), {Screen::kHotelsSection, 0});
    EXPECT_EQ(cell->textLabel()->text(), node->name());
    std::vector<std::string> logged;
    {
      // The capture ends with this block, so it holds the log lines of the tap and the pump and
      // none from showing the screen. The list is declared outside because the callback fills it
      // by reference and it is read after the block.
      base::LogCapture capture([&](base::LogLevel, const std::string&, const std::string& line) {
        logged.push_back(line);
      });
      ASSERT_TRUE(ui::testing::selectRow(*screen->tableView(), {Screen::kHotelsSection, 0}));
      ui::testing::pump();
    }
    EXPECT_EQ(factory_->opened,
              std::vector<std::string>{"hotel search " + node->name() + " in 9002"});
    if (hotels) {
      EXPECT_EQ(navigation_->topViewController()->title(), "Hotels");
      EXPECT_TRUE(logged.empty());
    } else {
      EXPECT_EQ(navigation_->topViewController(), screen);
      EXPECT_EQ(logged.size(), 1u);
    }
  }
}

// Rows count from 0 and the sights from 1, so row 2 opens Sight 3. The pushed screen must also
// have been handed the map screen as its delegate.
TEST_F(TopPlacesTest, APlaceRowPushesThePlaceScreenAndStoresTheUsageRecord) {
  const auto screen = showTopPlaces({});
  ASSERT_TRUE(ui::testing::selectRow(*screen->tableView(), {Screen::kPlacesSection, 2}));
  ui::testing::pump();
  const auto place =
      std::dynamic_pointer_cast<ORVMapEntryViewController>(navigation_->topViewController());
  ASSERT_TRUE(place);
  EXPECT_EQ(place->mapObject()->nameLocalized(), "Sight 3");
  EXPECT_EQ(place->mapViewPresentationDelegate(), mapScreen_);
  EXPECT_TRUE(place->hidesBottomBarWhenPushed());
  EXPECT_EQ(factory_->records, std::vector<std::string>{"type 1 at 2"});
}

// The screen does not close itself: Done results in a single call on the map screen, which is left
// to do the dismissing.
TEST_F(TopPlacesTest, DoneAsksTheMapScreenToDismissTheScreen) {
  const auto screen = showTopPlaces({});
  ASSERT_TRUE(ui::testing::tapBarItem(*screen->doneButton()));
  EXPECT_EQ(mapScreen_->calls, std::vector<std::string>{"dismiss"});
}

// Over the small town with its stored tour: the header shows the first tour
// place's photo under the banner, and a tap on it opens the discovery mode.
class TopPlacesTourTest : public discoverytest::DiscoveryScreenTest {
 protected:
  // The base sets up first, the storyboards and refresh times follow. The times are kept by the
  // class, so without the reset they would carry over from a test run earlier in the same process.
  void SetUp() override {
    discoverytest::DiscoveryScreenTest::SetUp();
    ORVDiscoveryStoryboards::registerStoryboards();
    ORVDiscoveryModeTopPlacesTableViewController::resetRefreshTimesForTesting();
  }
  void TearDown() override {
    ui::Storyboard::unregisterAllForTesting();
    discoverytest::DiscoveryScreenTest::TearDown();
  }
  // The storyboard's stack for the idiom, its first screen given `tour`.
  std::shared_ptr<TopPlacesUnderTest> showWithTour(
      bool tablet, std::vector<std::shared_ptr<ORVGenericMapObject>> tour) {
    useIdiom(tablet);
    auto screen = std::make_shared<TopPlacesUnderTest>();
    // No places, page 1 of 1: the list starts empty for the five places added below, and with no
    // page left the table has nothing more to ask for.
    auto source = std::make_shared<PagedTopPlaces>(0, 1, 1);
    for (const auto id : {discoverytest::kTorre, discoverytest::kSe, discoverytest::kMuseu,
                          discoverytest::kCafe, discoverytest::kPonte}) {
      source->result->mapObjects().push_back(place(id));
    }
    screen->source = source;
    // Has to look at the tour before the next line moves it away; afterwards the vector could be
    // empty and the mode would be off.
    screen->setShowDiscoveryMode(!tour.empty());
    screen->setDiscoveryModeObjects(std::move(tour));
    navigation_ = std::make_shared<ui::NavigationController>(screen);
    show(navigation_);
    // The header type is empty until a header has been chosen. These are EXPECT and not ASSERT
    // because the function returns a value, and a fatal assertion can stand only in one that
    // returns void.
    EXPECT_TRUE(ui::testing::pumpUntil([&] { return !screen->headerType().empty(); }, 20));
    EXPECT_TRUE(ui::testing::pumpUntil([&] { return !screen->topPlacesLoading(); }, 20));
    return screen;
  }
  std::shared_ptr<ui::NavigationController> navigation_;
};

TEST_F(TopPlacesTourTest, TheFirstTourPlacesPhotoFillsTheHeaderUnderTheBanner) {
  for (const bool tablet : {false, true}) {
    SCOPED_TRACE(idiomName(tablet));
    clearEvents();
    const auto screen = showWithTour(tablet, tourPlaces());
    const auto& header = screen->header();
    EXPECT_EQ(screen->headerType(), "Discovery mode photo");
    EXPECT_FALSE(header.discoverBackgroundImage->image().isNull());
    EXPECT_TRUE(ui::testing::isOnScreen(*header.discoveryBanner));
    // The banner and the header must share one label object, so the text set for the header is the
    // one the banner shows.
    EXPECT_EQ(header.discoveryBanner->titleLabel(), header.discoverLabel);
    EXPECT_EQ(header.discoverLabel->text(), "Discover Vila Nova in photos");
    EXPECT_TRUE(header.noPhotoContainerView->isHidden());
    const auto events = eventsNamed("on_screen: top places screen");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].properties["Top places screen header type"], "Discovery mode photo");
    snapshot("top_places_tour_" + idiomName(tablet) + ".png");
  }
}

TEST_F(TopPlacesTourTest, ATourWhoseFirstPhotoCannotBeLoadedShowsThePlaceholderWithoutBanner) {
  // The Café has no photo.
  const auto screen = showWithTour(false, {place(discoverytest::kCafe), place(discoverytest::kSe)});
  // The tour is set and its mode switched on, since the list is not empty; the banner stays hidden
  // all the same, so it follows the photo and not the mode.
  EXPECT_EQ(screen->headerType(), "Photo Placeholder");
  EXPECT_TRUE(screen->header().discoveryBanner->isHidden());
  EXPECT_FALSE(screen->header().noPhotoContainerView->isHidden());
}

TEST_F(TopPlacesTourTest, TappingThePhonesHeaderPushesTheDiscoveryModeWithTheTour) {
  const auto tour = tourPlaces();
  const auto screen = showWithTour(false, tour);
  // A screen made outside the storyboard has no segue: the storyboard's own.
  auto board = ui::Storyboard::storyboardWithName("ORVDiscoveryMode_iPhone");
  ASSERT_TRUE(board);
  auto stack = std::dynamic_pointer_cast<ui::NavigationController>(
      board->instantiateInitialViewController());
  ASSERT_TRUE(stack);
  auto boarded = std::dynamic_pointer_cast<ORVDiscoveryModeTopPlacesTableViewController>(
      stack->viewControllers().front());
  // Set before the stack is shown, because the header is chosen when the screen appears.
  boarded->setShowDiscoveryMode(true);
  boarded->setDiscoveryModeObjects(tour);
  show(stack);
  ASSERT_TRUE(ui::testing::pumpUntil([&] { return !boarded->headerType().empty(); }, 20));
  ASSERT_TRUE(ui::testing::tap(*boarded->header().discoverButton));
  ui::testing::pump();
  const auto container = std::dynamic_pointer_cast<ORVDiscoveryModeContainerViewController>(
      stack->topViewController());
  ASSERT_TRUE(container);
  EXPECT_EQ(container->discoveryModeObjects(), tour);
  EXPECT_FALSE(stack->navigationBar()->isTranslucent()) << "the container finds a solid bar";
  (void)screen;
}

}  // namespace
}  // namespace topplacestest
