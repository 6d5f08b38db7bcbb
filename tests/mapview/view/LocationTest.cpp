// The user's position and heading on the map view: the location marker's
// life, the follow modes and what ends them, compass headings as angles on
// screen in each orientation, and the map turned with every overlay view
// kept upright.
#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mapview/tiles/ORVMapTileDataSource.h"
#include "mapview/view/MapViewTestSupport.h"
#include "mapview/view/ORVAnnotationManager.h"
#include "mapview/view/ORVCalloutView.h"
#include "mapview/view/ORVLocationMarker.h"
#include "mapview/view/ORVMapTiledScrollView.h"
#include "mapview/view/ORVMapViewDelegateProtocol.h"
#include "mapview/view/ORVPin.h"
#include "mapview/view/ORVUserMarker.h"
#include "places/ORVMapObject.h"
#include "places/ORVPrivateUserMapObject.h"
#include "platform/base/Clock.h"
#include "platform/base/RunLoop.h"
#include "platform/device/TestLocationProvider.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/UITesting.h"
#include "shell/ORVCLLocation.h"
#include "shell/ORVShellSetup.h"

namespace mapviewtest {
namespace {

constexpr double kPi = std::numbers::pi;
const device::Coordinate kMapCentre{60.1700, 24.9500};

// Stands in for the map screen: it tells the map which way the interface is turned and counts what
// the map reports back. The map reads the orientation when it converts a heading, so a test can
// change it between two headings.
struct RecordingController : ORVMapViewDelegateProtocol {
  int orientation = 1;
  int keyboardDismissals = 0;
  int stoppedFollowing = 0;
  int stoppedFollowingWithHeading = 0;
  int interfaceOrientation() const override { return orientation; }
  void dismissPOISearchKeyboardOnIPad() override { ++keyboardDismissals; }
  void didStopShowingFixedUserLocationForMapView(ORVMapTiledScrollView&) override {
    ++stoppedFollowing;
  }
  void didStopShowingFixedUserLocationAndHeadingForMapView(ORVMapTiledScrollView&) override {
    ++stoppedFollowingWithHeading;
  }
  void mapViewDidTapAnnotationView(ORVMapTiledScrollView&, ORVMarker&) override {}
};

// The accuracy is a radius in metres, which the marker takes over as its own position accuracy.
device::Location positionAt(const device::Coordinate& c, double accuracy = 50) {
  device::Location l;
  l.coordinate = c;
  l.horizontalAccuracy = accuracy;
  return l;
}

// Angles are in degrees. A true heading of -1 stands for none, and the magnetic heading is then
// the one that counts; note that the accuracy comes before it in the parameters.
device::Heading headingOf(double trueHeading, double accuracy = 10, double magnetic = 0) {
  device::Heading h;
  h.trueHeading = trueHeading;
  h.magneticHeading = magnetic;
  h.headingAccuracy = accuracy;
  return h;
}

// Positions and headings enter at the test provider, pass through the shared location object and
// reach the map view, which moves its marker or itself and reports to the recording controller.
// The map is not made in SetUp, because some conditions, such as a missing compass, have to be set
// before it exists.
class LocationTest : public MapViewTest {
 protected:
  void SetUp() override {
    MapViewTest::SetUp();
    provider_ = std::make_shared<device::TestLocationProvider>();
    // The test provider is in place before the shared location object is dropped and made anew, so
    // the new one works with this provider and carries no position or heading over from an earlier
    // test.
    ORVShellSetup::setLocationProviderForTesting(provider_);
    ORVCLLocation::resetSharedInstanceForTesting();
    location_ = ORVCLLocation::sharedInstance();
    location_->startUpdatingLocation();
  }

  void TearDown() override {
    // The map goes before the location object it listens to, and the shared instance is reset
    // last, once the provider is withdrawn, so that the next test starts without either.
    map_.reset();
    location_.reset();
    ORVShellSetup::setLocationProviderForTesting(nullptr);
    ORVCLLocation::resetSharedInstanceForTesting();
    MapViewTest::TearDown();
  }

  // Leaves the map laid out at zoom 16 around the test centre, with no position delivered yet. A
  // test that depends on the provider's abilities must set them before calling this.
  void showMap() {
    map_ = showMapView({0, 0, 320, 480}, tileSourceFor(northTown()), {}, true, true);
    map_->setControllerDelegate(controller_);
    map_->setAnnotationManager(std::make_shared<ORVAnnotationManager>());
    map_->setZoom(16);
    map_->setCenterCoordinate(kMapCentre);
    window_->layoutIfNeeded();
  }

  std::shared_ptr<device::TestLocationProvider> provider_;
  std::shared_ptr<ORVCLLocation> location_;
  std::shared_ptr<RecordingController> controller_ = std::make_shared<RecordingController>();
  std::shared_ptr<ORVMapTiledScrollView> map_;
};

TEST_F(LocationTest, TheMarkerComesWithTheFirstPositionFollowsItAndGoesWithAnError) {
  showMap();
  EXPECT_FALSE(map_->locationMarker()) << "no position yet";

  // The recorder has to exist before the position is delivered, or the fade-in would go
  // unrecorded.
  ui::AnimationRecorder animations;
  provider_->deliverLocation(positionAt(kMapCentre, 40));
  // Holding the marker here keeps it alive after the map lets go of it, so its missing superview
  // can still be checked at the end.
  const auto marker = map_->locationMarker();
  ASSERT_TRUE(marker);
  EXPECT_EQ(marker->superview(), map_.get());
  EXPECT_EQ(marker->metersPerPixel(),
            map_->mercatorToScreenProjection().reportedMetersPerPoint(kMapCentre.latitude))
      << "ground metres per map point at the position";
  EXPECT_EQ(marker->positionAccuracy(), 40);
  EXPECT_EQ(marker->alpha(), 1);
  EXPECT_FALSE(animations.named(ORVMapTiledScrollView::kFadeInMarkerAnimation).empty());
  EXPECT_TRUE(provider_->updatingHeading()) << "a device with a compass";

  // Mode 0: the marker moves (animated), the map stays.
  const device::Coordinate centre = map_->centerCoordinate();
  // Cleared so that the fade-in does not mix with the move, of which exactly one is expected.
  animations.clear();
  const device::Coordinate next{60.1720, 24.9540};
  provider_->deliverLocation(positionAt(next));
  EXPECT_EQ(map_->locationMarker(), marker) << "the same marker";
  EXPECT_EQ(marker->currentLocation(), next);
  // The marker sits at the position's Mercator point as projected by the map's current projection,
  // the same path the test takes here.
  EXPECT_EQ(marker->projectedPoint(),
            map_->mercatorToScreenProjection().pointForMercator(
                ORVTileGrid::mercatorFromCoordinate(next.latitude, next.longitude)));
  ASSERT_EQ(animations.named(ORVMapTiledScrollView::kMoveMarkerAnimation).size(), 1u);
  EXPECT_EQ(animations.named(ORVMapTiledScrollView::kMoveMarkerAnimation).front().duration, 0.5);
  EXPECT_EQ(map_->centerCoordinate(), centre);

  // Mode 1: the map centres on each new position in 0.75 s.
  map_->setShowsFixedUserLocationAndMapHeadingAnimated(true, false, false);
  animations.clear();
  const device::Coordinate third{60.1660, 24.9440};
  provider_->deliverLocation(positionAt(third));
  const auto move = animations.named(ORVMapTiledScrollView::kMoveMapAndMarkerAnimation);
  ASSERT_EQ(move.size(), 1u);
  EXPECT_EQ(move.front().duration, 0.75);
  // A ten-thousandth of a degree of latitude is about 11 metres, while the position moved by 0.006
  // degrees. The tolerance allows for rounding in the projection but not for a map that stayed
  // put.
  EXPECT_NEAR(map_->centerCoordinate().latitude, third.latitude, 1e-4);
  EXPECT_NEAR(map_->centerCoordinate().longitude, third.longitude, 1e-4);
  EXPECT_EQ(marker->currentLocation(), third);

  // An error takes the position away, and the marker with it.
  provider_->deliverError({});
  EXPECT_FALSE(map_->locationMarker());
  EXPECT_EQ(marker->superview(), nullptr);
}

TEST_F(LocationTest, WithoutACompassNoHeadingUpdatesReachTheMarker) {
  // Set before the map exists and before the first position, because it is with the marker's
  // arrival that heading updates are started.
  provider_->setHeadingAvailable(false);
  showMap();
  provider_->deliverLocation(positionAt(kMapCentre));
  ASSERT_TRUE(map_->locationMarker());
  EXPECT_FALSE(provider_->updatingHeading());
  map_->setShowsFixedUserLocationAndMapHeadingAnimated(true, false, false);
  // Following the position does not start the compass either, so a heading delivered now must
  // leave the marker without a heading display.
  provider_->deliverHeading(headingOf(90));
  EXPECT_FALSE(map_->locationMarker()->displayHeading());
}

// The pair of follow and heading picks the mode: position alone is 1, and heading, with or without
// position, is 2. Mode 0 is the state before anything was asked, and 3 is the state after
// following was switched off or ended by the user.
TEST_F(LocationTest, TheModesAndWhatEndsThem) {
  showMap();
  provider_->deliverLocation(positionAt(kMapCentre));
  // The heading is known before mode 2 is entered, so the map turns at once instead of waiting for
  // the next delivery.
  provider_->deliverHeading(headingOf(30));
  EXPECT_EQ(map_->locationMode(), 0);

  map_->setShowsFixedUserLocationAndMapHeadingAnimated(true, false, true);
  EXPECT_EQ(map_->locationMode(), 1);
  EXPECT_FALSE(location_->shouldShowLocationCalibration());
  map_->setShowsFixedUserLocationAndMapHeadingAnimated(true, true, true);
  EXPECT_EQ(map_->locationMode(), 2);
  EXPECT_TRUE(location_->shouldShowLocationCalibration());
  EXPECT_NE(map_->currentMapRotation(), 0) << "turned to the heading";

  // Back to following the position alone: the rotation is reset, animated
  // as asked.
  {
    ui::AnimationRecorder animations;
    map_->setShowsFixedUserLocationAndMapHeadingAnimated(true, false, false);
    EXPECT_EQ(map_->locationMode(), 1);
    EXPECT_EQ(map_->currentMapRotation(), 0);
    EXPECT_TRUE(map_->transform().isIdentity());
    EXPECT_TRUE(animations.named(ORVMapTiledScrollView::kRotationAnimation).empty());
    // Turns the map once more, without animation, so that the animated return on the next line has
    // a rotation to undo.
    map_->setShowsFixedUserLocationAndMapHeadingAnimated(false, true, false);
    map_->setShowsFixedUserLocationAndMapHeadingAnimated(true, false, true);
    const auto rotations = animations.named(ORVMapTiledScrollView::kRotationAnimation);
    ASSERT_FALSE(rotations.empty());
    // The last recorded rotation is the one that belongs to the animated reset: half a second at
    // constant speed.
    EXPECT_EQ(rotations.back().duration, 0.5);
    EXPECT_EQ(rotations.back().curve, ui::ViewAnimationCurve::Linear);
  }

  // Dragging the map ends following: mode 1 and mode 2 tell the screen,
  // modes 0 and 3 do not.
  struct Case {
    bool follow, heading;
    int before;
    int stopped, stoppedWithHeading;
  };
  // Each row gives the two switches, the mode they lead to, and how often each of the two
  // callbacks is expected. Mode 1 reports through the first, mode 2 through the second, and mode 3
  // has nothing left to end.
  for (const Case& c :
       {Case{true, false, 1, 1, 0}, Case{false, true, 2, 0, 1}, Case{false, false, 3, 0, 0}}) {
    SCOPED_TRACE("mode " + std::to_string(c.before));
    map_->setShowsFixedUserLocationAndMapHeadingAnimated(c.follow, c.heading, false);
    ASSERT_EQ(map_->locationMode(), c.before);
    *controller_ = RecordingController{};
    ASSERT_TRUE(ui::testing::dragScrollView(*map_, {40, 0}));
    EXPECT_EQ(map_->locationMode(), 3);
    EXPECT_EQ(map_->currentMapRotation(), 0);
    // The keyboard is dismissed by the drag itself, also in mode 3 where no follow mode ends.
    EXPECT_EQ(controller_->keyboardDismissals, 1);
    EXPECT_EQ(controller_->stoppedFollowing, c.stopped);
    EXPECT_EQ(controller_->stoppedFollowingWithHeading, c.stoppedWithHeading);
  }
}

TEST_F(LocationTest, TouchingADraggablePinEndsFollowingTheHeadingWithoutADrag) {
  showMap();
  provider_->deliverLocation(positionAt(kMapCentre));
  provider_->deliverHeading(headingOf(45));
  auto place = std::make_shared<ORVPrivateUserMapObject>("My spot", 60.1705, 24.9510, 41, 1, 3);
  map_->addMarkerWithAnnotationShowLabel(place, true);
  const auto marker = std::dynamic_pointer_cast<ORVUserMarker>(map_->markerForAnnotation(*place));
  ASSERT_TRUE(marker && marker->draggable());
  map_->setShowsFixedUserLocationAndMapHeadingAnimated(true, true, false);
  // The map has to be turned beforehand, or the reset to 0 after the touch would prove nothing.
  ASSERT_NE(map_->currentMapRotation(), 0);

  // With a virtual clock the touch can be held for a second without waiting. The clock is declared
  // before its override so that it is destroyed after it.
  base::VirtualClock clock;
  base::ScopedClockOverride useClock(clock);
  const ui::Rect f = marker->frame();
  // The marker's frame is in the map's coordinates and the touch in the window's. The conversion
  // includes the map's rotation, without which the touch would miss the turned pin.
  const ui::Point p = map_->convertPointToView({f.midX(), f.midY()}, nullptr);
  ASSERT_TRUE(window_->injectTouchesBegan({p}, clock.now()));
  clock.advance(1);
  // Lets work that became due during the held second run, so a drag that starts after a delay
  // would have had its chance before the finger lifts.
  base::RunLoop::main().pump();
  window_->injectTouchesEnded(clock.now());
  EXPECT_EQ(map_->locationMode(), 3);
  EXPECT_EQ(map_->currentMapRotation(), 0);
  EXPECT_EQ(controller_->stoppedFollowingWithHeading, 1);
  EXPECT_FALSE(map_->draggingMarker()) << "the touch only ended the mode";
}

TEST_F(LocationTest, HeadingsBecomeAnglesOnScreenByTheInterfaceOrientation) {
  showMap();
  provider_->deliverLocation(positionAt(kMapCentre));
  struct Case {
    int orientation;
    double trueHeading, magnetic;
    double angle;  // of the heading on screen
  };
  // The angle is the heading in radians plus a share for the orientation: nothing for 1, a quarter
  // turn for 3, a half for 2 and three quarters for 4. A heading of 90 degrees in orientation 3
  // gives pi / 2 + pi / 2 = pi. Sums are not wrapped, so orientation 4 gives 2 pi and not 0.
  const Case cases[] = {
      {1, 90, 0, kPi / 2},                // portrait: the map turns to 3 pi / 2
      {3, 90, 0, kPi},                    // landscape right: the map turns to pi
      {2, 90, 0, kPi / 2 + kPi},          // upside down
      {4, 90, 0, kPi / 2 + 3 * kPi / 2},  // landscape left
      {1, -1, 45, kPi / 4},               // no true heading: the magnetic one
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("orientation " + std::to_string(c.orientation) + ", heading " +
                 std::to_string(c.trueHeading));
    // The orientation must be set before the mode changes, since entering mode 2 may already turn
    // the map by the heading of the row before.
    controller_->orientation = c.orientation;
    EXPECT_EQ(map_->calculateHeadingRelativeToInterfaceOrientation(
                  c.trueHeading == -1 ? c.magnetic : c.trueHeading),
              static_cast<float>(c.angle));
    map_->setShowsFixedUserLocationAndMapHeadingAnimated(true, true, false);
    provider_->deliverHeading(headingOf(c.trueHeading, 10, c.magnetic));
    const float x = static_cast<float>(c.angle);
    // The expected value repeats the rounding step by step: the angle becomes a float first, and
    // the difference is rounded again. In orientation 4 this matters, because the float nearest to
    // 2 pi differs from the double and the result is a tiny number instead of 0.
    EXPECT_EQ(map_->currentMapRotation(), static_cast<float>(2 * kPi - x));
    EXPECT_EQ(map_->transform(), ui::AffineTransform::rotation(map_->currentMapRotation()));
    // Back to mode 1, which sets the rotation to 0, so each row starts from an upright map.
    map_->setShowsFixedUserLocationAndMapHeadingAnimated(true, false, false);
  }
  // Checks the arithmetic alone, without the map: the rounded route for the portrait row ends at
  // the same float as 3 pi / 2.
  EXPECT_EQ(static_cast<float>(2 * kPi - static_cast<float>(kPi / 2)),
            static_cast<float>(3 * kPi / 2));
}

TEST_F(LocationTest, TheMarkerKeepsPointingAlongTheHeadingWhileTheMapTurns) {
  showMap();
  provider_->deliverLocation(positionAt(kMapCentre));
  const auto marker = map_->locationMarker();
  provider_->deliverHeading(headingOf(20, 5));
  map_->setShowsFixedUserLocationAndMapHeadingAnimated(true, true, false);
  // The first turn blocks the marker's own heading updates.
  const double h = marker->heading();
  EXPECT_EQ(h, static_cast<float>(20 * kPi / 180));
  EXPECT_TRUE(marker->blockHeadingUpdate());
  EXPECT_TRUE(marker->transform().isIdentity());

  provider_->deliverHeading(headingOf(60, 8));
  const double a = map_->currentMapRotation();
  EXPECT_EQ(a, static_cast<float>(2 * kPi - static_cast<float>(60 * kPi / 180)));
  EXPECT_EQ(marker->heading(), h) << "blocked: the old heading stays";
  // The accuracy is not blocked and follows the new heading. It is stored as the full width of the
  // cone, 8 degrees to either side, hence the factor of 2.
  EXPECT_EQ(marker->headingAccuracy(), 2.0 * static_cast<float>(8 * kPi / 180));
  // The marker still holds 20 degrees while the map has turned by 360 - 60 = 300. Turning the
  // marker by -300 - 20 = -320 degrees, the same as +40, adds the missing step from 20 to 60, so
  // it keeps pointing up the screen.
  EXPECT_EQ(marker->transform(), ui::AffineTransform::rotation(-a - h));

  // Turned back: upright, heading updates free again.
  map_->resetMapHeadingAnimated(false);
  EXPECT_TRUE(marker->transform().isIdentity());
  EXPECT_FALSE(marker->blockHeadingUpdate());
}

TEST_F(LocationTest, MarkersOnATurnedMapStayUprightAndNoHeadingKeepsTheRotation) {
  showMap();
  provider_->deliverLocation(positionAt(kMapCentre));
  // Added while the map is upright, so this pin and its callout get their counter-rotation from
  // the turn itself.
  auto before = makePlace(1, {60.1710, 24.9520}, {1, 0, 0, 1});
  map_->addMarkerWithAnnotationShowLabel(before, true);
  const auto pin = map_->markerForAnnotation(*before);
  ASSERT_TRUE(pin->calloutView());

  map_->setShowsFixedUserLocationAndMapHeadingAnimated(true, true, false);
  EXPECT_EQ(map_->currentMapRotation(), 0) << "no heading: nothing turns";
  provider_->deliverHeading(headingOf(100));
  // For 100 degrees the map turns by 360 - 100 = 260 degrees, and an overlay is upright when it is
  // turned by the same angle the other way.
  const double a = map_->currentMapRotation();
  ASSERT_NE(a, 0);
  EXPECT_EQ(pin->transform(), ui::AffineTransform::rotation(-a));
  // Compares the cosine term of the matrix, about -0.17 for this angle, where a callout that was
  // not turned back would have 1.
  EXPECT_EQ(pin->calloutView()->transform().a, ui::AffineTransform::rotation(-a).a)
      << "the callout too";

  // This one arrives on a map that is already turned and no further heading follows, so the
  // rotation has to be applied when the marker is added.
  auto after = makePlace(2, {60.1690, 24.9480}, {0, 0, 1, 1});
  map_->addMarkerWithAnnotationShowLabel(after, false);
  EXPECT_EQ(map_->markerForAnnotation(*after)->transform(), ui::AffineTransform::rotation(-a));
}

}  // namespace
}  // namespace mapviewtest
