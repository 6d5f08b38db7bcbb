// The table screen with a map cell: the small map of the place, the distance
// and the arrow or spot, their throttled refreshes, and the screen without a
// compass, without a position and without an installed map.
#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unicode/locid.h>

#include "mapview/view/MapViewTestSupport.h"
#include "mapview/view/ORVMapTiledScrollView.h"
#include "mapview/view/ORVPin.h"
#include "mapview/view/ORVTableViewWithMapCell.h"
#include "places/ORVMapObject.h"
#include "platform/base/Clock.h"
#include "platform/device/TestLocationProvider.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/UITesting.h"
#include "shell/ORVCLLocation.h"
#include "shell/ORVShellSetup.h"

namespace mapviewtest {
namespace {

// Checks the table screen with a map cell by feeding positions and headings through a test
// provider and reading the views the cell then holds. The data goes from the provider to the
// shared location object and from there to the screen. A test delivers what the cell should know
// before it calls showScreen, as the cell is built from what is known at that moment. The tests of
// refreshes put in a virtual clock before the first delivery and step it with wait, so that the
// intervals are exact.
constexpr double kCellPi = std::numbers::pi;
// Metres per degree of latitude on the sphere of the platform's distances.
constexpr double kMetresPerDegree = 6371008.8 * kCellPi / 180;
const device::Coordinate kPlace{60.1700, 24.9500};

// The position `metres` south of the place (and a little more, so that the
// distance text, which drops the fraction, shows `metres`).
device::Location southOfPlace(double metres, double accuracy = 50) {
  device::Location l;
  // For 80 m the offset is 80.25 / 111195, or about 0.00072 degrees, and the text reads "80 m"
  // once the fraction is dropped. The longitude is the place's own, so the place lies due north of
  // every such position.
  l.coordinate = {kPlace.latitude - (metres + 0.25) / kMetresPerDegree, kPlace.longitude};
  l.horizontalAccuracy = accuracy;
  return l;
}

class TableViewWithMapCellTest : public MapViewTest {
 protected:
  // The base class is set up first. The provider is then put in before the shared location object
  // is made again, so that the deliveries of a test reach the object the screen uses.
  void SetUp() override {
    MapViewTest::SetUp();
    saved_ = icu::Locale::getDefault();
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale("en"), status);
    provider_ = std::make_shared<device::TestLocationProvider>();
    ORVShellSetup::setLocationProviderForTesting(provider_);
    ORVCLLocation::resetSharedInstanceForTesting();
    location_ = ORVCLLocation::sharedInstance();
    location_->startUpdatingLocation();
    place_ = makePlace(1, kPlace, {0.9, 0.3, 0.1, 1});
  }

  // Takes things down in reverse: window, screen and location object are let go before the
  // provider is removed, and the base class comes last.
  void TearDown() override {
    screenWindow_.reset();
    screen_.reset();
    location_.reset();
    ORVShellSetup::setLocationProviderForTesting(nullptr);
    ORVCLLocation::resetSharedInstanceForTesting();
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(saved_, status);
    MapViewTest::TearDown();
  }

  // The entry is set before the screen enters a window, and the layout pass makes the table build
  // its cells. A second call replaces the screen and window of the first.
  void showScreen(std::shared_ptr<ORVGenericMapObject> place) {
    screen_ = std::make_shared<ORVTableViewWithMapCell>();
    screen_->setMapEntry(std::move(place));
    screenWindow_ = ui::testing::showInWindow(screen_);
    screenWindow_->layoutIfNeeded();
  }

  // Needs showScreen first. The section is asked of the screen and not written as a number, so it
  // follows the screen's own layout.
  std::shared_ptr<ui::TableViewCell> mapCell() {
    return screen_->tableView()->cellForRowAtIndexPath({screen_->mapCellSection(), 0});
  }

  // Moving the clock and running the loop belong together: the pump runs what has come due at the
  // new time. The clock has to be the one installed by the test's override.
  void wait(base::VirtualClock& clock, double seconds) {
    clock.advance(seconds);
    ui::testing::pump();
  }

  icu::Locale saved_;
  std::shared_ptr<device::TestLocationProvider> provider_;
  // The same shared object the screen listens to, kept so that tests can compare the arrow with
  // its current heading.
  std::shared_ptr<ORVCLLocation> location_;
  std::shared_ptr<ORVMapObject> place_;
  std::shared_ptr<ORVTableViewWithMapCell> screen_;
  std::shared_ptr<ui::Window> screenWindow_;
};

TEST_F(TableViewWithMapCellTest, TheMapCellShowsThePlaceOnASmallMapWithDistanceAndArrow) {
  provider_->deliverLocation(southOfPlace(80));
  provider_->deliverHeading({30, 30, 5, 0});
  showScreen(place_);
  EXPECT_EQ(screen_->mapCellSection(), 1);
  const auto cell = mapCell();
  ASSERT_TRUE(cell);
  EXPECT_EQ(cell->reuseIdentifier(), "c11");
  EXPECT_EQ(cell->selectionStyle(), ui::TableViewCellSelectionStyle::None);

  const auto map = screen_->mapView();
  ASSERT_TRUE(map);
  // The cell's parts have to sit in its content view, as the panel views at the end of this test
  // do.
  EXPECT_EQ(map->superview(), cell->contentView().get());
  EXPECT_FALSE(map->isUserInteractionEnabled());
  EXPECT_EQ(map->frame(), ui::Rect(0, 0, 320, 200));
  EXPECT_NEAR(map->zoom(), 17, 1e-9);
  EXPECT_NEAR(map->centerCoordinate().latitude, kPlace.latitude, 1e-4);
  EXPECT_NEAR(map->centerCoordinate().longitude, kPlace.longitude, 1e-4);
  const auto marker = std::dynamic_pointer_cast<ORVPin>(map->markerForAnnotation(*place_));
  ASSERT_TRUE(marker) << "the place's pin";
  EXPECT_FALSE(marker->selected());

  // The panel at the top right of the cell, the arrow at its left end, the
  // distance from 40 points on.
  ASSERT_TRUE(screen_->arrowBackgroundImageView() && screen_->arrowImageView() &&
              screen_->onSpotPointImageView() && screen_->distanceLabel());
  // 224 + 96 = 320, so the panel ends at the cell's right edge.
  EXPECT_EQ(screen_->arrowBackgroundImageView()->frame(), ui::Rect(224, 14, 96, 32));
  // The arrow is turned about its middle: its place before the turn.
  EXPECT_EQ(screen_->arrowImageView()->center(), ui::Point(233 + 15, 12 + 15));
  // Bounds and not the frame, because the frame of a turned view is the box round it: a square of
  // 30 points turned by 30 degrees has a frame about 41 points wide.
  EXPECT_EQ(screen_->arrowImageView()->bounds().size(), ui::Size(30, 30));
  EXPECT_EQ(screen_->onSpotPointImageView()->frame(), ui::Rect(235, 20, 22, 22));
  // 264 is the panel's 224 plus 40. The label ends at 314, inside the panel's right edge.
  EXPECT_EQ(screen_->distanceLabel()->frame(), ui::Rect(264, 15, 50, 33));
  EXPECT_EQ(screen_->distanceLabel()->text(), "80 m");
  EXPECT_EQ(screen_->distanceLabel()->font(), gfx::UIFont::boldSystem(15));
  EXPECT_TRUE(screen_->distanceLabel()->adjustsFontSizeToFitWidth());
  for (const auto& view : std::vector<std::shared_ptr<ui::View>>{
           screen_->arrowBackgroundImageView(), screen_->arrowImageView(),
           screen_->onSpotPointImageView(), screen_->distanceLabel()}) {
    EXPECT_EQ(view->superview(), cell->contentView().get());
  }
}

TEST_F(TableViewWithMapCellTest, WithinThePositionsAccuracyTheSpotStandsInForTheArrow) {
  struct Case {
    double metres;
    bool arrow;
  };
  // With 50 m accuracy a place 20 m away may be where the user stands, so no direction is shown;
  // at 80 m it lies outside the circle. Exactly one of arrow and spot is visible in each case.
  for (const Case& c : {Case{20, false}, Case{80, true}}) {
    SCOPED_TRACE(std::to_string(c.metres) + " m with 50 m accuracy");
    provider_->deliverLocation(southOfPlace(c.metres, 50));
    provider_->deliverHeading({40, 40, 5, 0});
    showScreen(place_);
    EXPECT_EQ(screen_->outsideRadiusOfUncertainty(), c.arrow);
    ASSERT_TRUE(screen_->arrowImageView() && screen_->onSpotPointImageView());
    EXPECT_EQ(screen_->arrowImageView()->isHidden(), !c.arrow);
    EXPECT_EQ(screen_->onSpotPointImageView()->isHidden(), c.arrow);
    if (c.arrow) {
      // The place lies due north: the arrow turns back by the heading.
      const double heading = location_->calcHeading();
      const double bearing = ORVCLLocation::getHeadingForDirectionFromCoordinateToCoordinate(
          location_->currentLocation()->coordinate, kPlace);
      // Both points share a longitude, so the bearing is 0 and the expected turn is the heading
      // alone, taken backwards.
      EXPECT_NEAR(bearing, 0, 1e-6);
      EXPECT_EQ(screen_->arrowImageView()->transform(),
                ui::AffineTransform::rotation(-(heading - bearing)));
    }
    // The first screen is let go before the next position is delivered, so it does not take part
    // in the second case.
    screenWindow_.reset();
    screen_.reset();
  }
}

TEST_F(TableViewWithMapCellTest, ALocationEverySecondFor30SecondsChangesTheDistanceThreeTimes) {
  base::VirtualClock clock;
  // Installed before the first delivery, so that the refresh intervals are measured on this clock
  // from the start.
  base::ScopedClockOverride useClock(clock);
  provider_->deliverLocation(southOfPlace(100));
  showScreen(place_);
  ASSERT_EQ(screen_->distanceLabel()->text(), "100 m");
  std::vector<std::string> shown{"100 m"};
  // The loop goes on for 15 s after the last delivery. A refresh still pending then gets its turn,
  // and one too many would show up in the count.
  for (int second = 1; second <= 45; ++second) {
    // Walking away, 10 m a second, for 30 s.
    if (second <= 30) provider_->deliverLocation(southOfPlace(100 + 10 * second));
    wait(clock, 1);
    const std::string text = screen_->distanceLabel()->text();
    // Changes are recorded, not readings. Each position is 10 m farther than the last, so a
    // refresh cannot hide behind an unchanged text.
    if (text != shown.back()) shown.push_back(text);
  }
  // The first text plus three refreshes; without a throttle the 30 deliveries would give 31
  // entries.
  EXPECT_EQ(shown.size(), 4u) << "three updates";
  // Each refresh shows the position of its moment.
  EXPECT_EQ(shown.back(), "400 m");
}

TEST_F(TableViewWithMapCellTest, TheArrowFollowsTheCompassAtMostEveryTenthOfASecond) {
  base::VirtualClock clock;
  base::ScopedClockOverride useClock(clock);
  provider_->deliverLocation(southOfPlace(200));
  provider_->deliverHeading({10, 10, 5, 0});
  showScreen(place_);
  const auto arrow = screen_->arrowImageView();
  // A copy from before the new readings, with the arrow turned for the heading of 10 degrees.
  const ui::AffineTransform before = arrow->transform();
  // Four readings 0.02 s apart take 0.08 s in all, which is still inside the tenth of a second, so
  // none of them may move the arrow yet.
  for (double h : {20.0, 30.0, 40.0, 50.0}) {
    provider_->deliverHeading({h, h, 5, 0});
    wait(clock, 0.02);
  }
  EXPECT_EQ(arrow->transform(), before) << "0.08 s after the first reading";
  // Brings the time to 0.11 s. The arrow then goes straight to the last heading, without showing
  // those between.
  wait(clock, 0.03);
  EXPECT_EQ(arrow->transform(),
            ui::AffineTransform::rotation(-static_cast<double>(location_->calcHeading())))
      << "the latest heading, 0.1 s after the first reading";
}

TEST_F(TableViewWithMapCellTest, WithoutACompassOnlyTheDistanceIsShown) {
  // Set before the screen is built, since the arrow and the spot are then not made at all: both
  // pointers are null and not just hidden. The panel stays as the background of the distance.
  provider_->setHeadingAvailable(false);
  provider_->deliverLocation(southOfPlace(80));
  showScreen(place_);
  EXPECT_FALSE(screen_->arrowImageView());
  EXPECT_FALSE(screen_->onSpotPointImageView());
  ASSERT_TRUE(screen_->distanceLabel());
  EXPECT_EQ(screen_->distanceLabel()->text(), "80 m");
  EXPECT_TRUE(screen_->arrowBackgroundImageView());
}

TEST_F(TableViewWithMapCellTest, WithoutAPositionTheCellShowsTheMapAloneUntilItIsBuiltAgain) {
  base::VirtualClock clock;
  base::ScopedClockOverride useClock(clock);
  showScreen(place_);
  const auto cell = mapCell();
  ASSERT_TRUE(cell);
  EXPECT_EQ(cell->contentView()->subviews().size(), 1u) << "the map alone";
  provider_->deliverLocation(southOfPlace(80));
  provider_->deliverHeading({10, 10, 5, 0});
  // Longer than the gap between distance refreshes, of which the walking test sees three in 30 s.
  // A refresh has had its chance and still adds no views to a cell built without them.
  wait(clock, 11);
  EXPECT_EQ(cell->contentView()->subviews().size(), 1u);
  EXPECT_FALSE(screen_->distanceLabel());

  // Built again, with the position known now.
  screen_->tableView()->reloadData();
  screenWindow_->layoutIfNeeded();
  EXPECT_TRUE(screen_->distanceLabel());
}

TEST_F(TableViewWithMapCellTest, APlaceInNoInstalledMapHasNoMapButItsDistance) {
  provider_->deliverLocation(southOfPlace(80));
  // Far outside the installed test map, so there is no map view, while distance and arrow need
  // just the two positions.
  const device::Coordinate vienna{48.2082, 16.3738};
  auto far = makePlace(2, vienna, {0, 0, 1, 1});
  showScreen(far);
  EXPECT_FALSE(screen_->mapView());
  ASSERT_TRUE(screen_->distanceLabel());
  // A missing distance makes value() throw, which fails the test. The text is compared with the
  // place's own formatter, so no unit is fixed here.
  EXPECT_EQ(screen_->distanceLabel()->text(),
            far->getDistanceFormattedFromLocation(location_->currentLocation()).value());
  EXPECT_TRUE(screen_->arrowImageView());
}

}  // namespace
}  // namespace mapviewtest
