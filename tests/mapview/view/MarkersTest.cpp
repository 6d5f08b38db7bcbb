// Markers and the callout: what each kind draws (on a recording context),
// where it stands on the map, the location marker's accuracy circle and
// arrow, opening and closing the callout with the rectangle scrolled into
// view, the bubble's size, placement, touch area, pop-up and tap, and a
// snapshot of them all over a town.
#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <typeinfo>
#include <vector>

#include <gtest/gtest.h>

#include "mapview/tiles/ORVMapTileDataSource.h"
#include "mapview/view/MapViewTestSupport.h"
#include "mapview/view/ORVAggregatedAnnotationEntry.h"
#include "mapview/view/ORVCalloutView.h"
#include "mapview/view/ORVCombinedPin.h"
#include "mapview/view/ORVLocationMarker.h"
#include "mapview/view/ORVMapTiledLayerView.h"
#include "mapview/view/ORVMapTiledScrollView.h"
#include "mapview/view/ORVMapViewDelegateProtocol.h"
#include "mapview/view/ORVMarker.h"
#include "mapview/view/ORVPin.h"
#include "platform/device/TestLocationProvider.h"
#include "platform/gfx/RecordingContext.h"
#include "platform/gfx/TextLayout.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/UITesting.h"
#include "shell/ORVCLLocation.h"
#include "shell/ORVShellSetup.h"

namespace mapviewtest {
namespace {

using Kind = gfx::RecordingContext::Kind;

using Place = TestAnnotation;

// The count is passed apart from the colours, so the number shown in the bubble need not match how
// many colours there are. The default of 12 gives a label of two digits, which the width checks
// later compare with a count of three digits.
std::shared_ptr<ORVAggregatedAnnotationEntry> aggregateOf(const std::vector<gfx::Color>& colors,
                                                          long count = 12) {
  std::vector<ORVColor> pinColors;
  for (const auto& c : colors) pinColors.push_back(orvColor(c));
  return std::make_shared<ORVAggregatedAnnotationEntry>(device::Coordinate{60.1700, 24.9380}, count,
                                                        pinColors);
}

// Stands in for the map screen. Taps are the one thing it records; the other callbacks are there
// because the protocol asks for them. It stores plain pointers without owning the markers, so a
// test must hold its pin for as long as it compares them.
struct RecordingMarkerController : ORVMapViewDelegateProtocol {
  std::vector<ORVMarker*> tapped;
  int interfaceOrientation() const override { return 1; }
  void dismissPOISearchKeyboardOnIPad() override {}
  void didStopShowingFixedUserLocationForMapView(ORVMapTiledScrollView&) override {}
  void didStopShowingFixedUserLocationAndHeadingForMapView(ORVMapTiledScrollView&) override {}
  void mapViewDidTapAnnotationView(ORVMapTiledScrollView&, ORVMarker& marker) override {
    tapped.push_back(&marker);
  }
};

const gfx::Color kRedColour = gfx::Color::rgb(0.85, 0.2, 0.2);
const gfx::Color kGreenColour = gfx::Color::rgb(0.2, 0.6, 0.3);
const gfx::Color kBlueColour = gfx::Color::rgb(0.2, 0.4, 0.9);

// Asks the view to draw its whole bounds straight into a recorder, with no window or snapshot in
// between. The recorded rectangles are therefore in the view's own coordinates, wherever the view
// stands on the map, and the calls come back in drawing order: a later call lies on top of an
// earlier one.
std::vector<gfx::RecordingContext::Call> drawn(ui::View& view) {
  gfx::RecordingContext recording(1000, 1000);
  view.drawRect(recording, view.bounds());
  return recording.calls();
}

// Compares side by side with a small tolerance, because many of the expected values come out of
// floating point sums. The text goes with each of the four checks, so a failure names the shape it
// belongs to.
void expectRect(const ui::Rect& actual, const ui::Rect& expected, const char* what) {
  EXPECT_NEAR(actual.x, expected.x, 1e-6) << what;
  EXPECT_NEAR(actual.y, expected.y, 1e-6) << what;
  EXPECT_NEAR(actual.width, expected.width, 1e-6) << what;
  EXPECT_NEAR(actual.height, expected.height, 1e-6) << what;
}

class MarkersTest : public MapViewTest {
 protected:
  // The town's own tiles are replaced by one plain colour, so tests that look at markers and
  // scrolling don't depend on a rendered map. The tile source still describes the town.
  std::shared_ptr<ORVMapTiledScrollView> mapOfNorthTown(double zoom) {
    auto source = std::make_shared<RecordingTileSource>(
        tileSourceFor(northTown()),
        [](const ORVTileCoord&) { return solidTile(gfx::Color::rgb(0.93, 0.92, 0.88)); });
    auto view = showMapView({0, 0, 320, 480}, source);
    view->setZoom(zoom);
    view->setCenterCoordinate({60.1690, 24.9400});
    return view;
  }
  // Places a marker on the map as the map view does.
  template <class Marker>
  void putOnMap(ORVMapTiledScrollView& map, const std::shared_ptr<Marker>& marker,
                const device::Coordinate& at) {
    // The map view is set first, then the projected point, then the scale, because a marker's
    // frame is worked out as the projected point times the scale, less the anchor's share of its
    // size. The marker is added to the map when its place is already right.
    marker->setMapView(map.self<ORVMapTiledScrollView>());
    marker->setProjectedPoint(map.mercatorToScreenProjection().pointForMercator(
        ORVTileGrid::mercatorFromCoordinate(at.latitude, at.longitude)));
    // The projected point is in unscaled map units, while subviews stand in the scroll view's
    // points. The factor between them is the zoom scale times the screen scale, the same product
    // that divides the bounds further down to get back to map units.
    marker->setNewScale(map.zoomScale() * map.screenScale());
    map.addSubview(marker);
  }
};

// One pin goes through its states in turn, and each check builds on the one before. The dragged
// check is made on a pin that is already pinned, so it shows that the star gives way to the image
// just as the dot would.
TEST_F(MarkersTest, APinDrawsItsDotOrItsStarUnderItsImageExceptWhileDragged) {
  auto place = std::make_shared<Place>();
  auto pin = ORVPin::create(place, "p4");
  ASSERT_EQ(pin->image().size(), ui::Size(42, 40)) << "MapMarkerMapEntry.png";
  EXPECT_FALSE(pin->isOpaque());
  EXPECT_FALSE(pin->isUserInteractionEnabled());
  EXPECT_TRUE(pin->canShowCallout());
  pin->setPinColor(kGreenColour);

  auto calls = drawn(*pin);
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].kind, Kind::Fill);
  EXPECT_EQ(calls[0].color, kGreenColour);
  expectRect(calls[0].bounds, {3.5, 4.5, 18, 18}, "the dot: radius 9 at (12.5, 13.5)");
  EXPECT_EQ(calls[1].kind, Kind::Stroke);
  EXPECT_EQ(calls[1].color, kGreenColour);
  EXPECT_EQ(calls[2].kind, Kind::Image);
  expectRect(calls[2].bounds, {0, 0, 42, 40}, "the image over the whole pin");

  pin->setPinned(true);
  ASSERT_EQ(pin->image().size(), ui::Size(26, 24)) << "MapMarkerMapEntryPinned";
  calls = drawn(*pin);
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].kind, Kind::Fill);
  // The outer star is the pin's colour with its brightness scaled, which scales the channels
  // alike: green 0.6 becomes 0.48 and red 0.2 becomes 0.16. The inner star keeps the full colour
  // and is set in by 3 points at the left, right and top.
  EXPECT_NEAR(calls[0].color.green, 0.6 * 0.8, 1e-12) << "the outer star, brightness x 0.8";
  EXPECT_NEAR(calls[0].color.red, 0.2 * 0.8, 1e-12);
  expectRect(calls[0].bounds, {1, 0, 24, 23}, "outer star");
  EXPECT_EQ(calls[1].color, kGreenColour);
  expectRect(calls[1].bounds, {4, 3, 18, 17.5}, "inner star");
  EXPECT_EQ(calls[2].kind, Kind::Image);

  pin->setDragStateAnimated(ORVMarker::kDragStateDragging, true);
  calls = drawn(*pin);
  ASSERT_EQ(calls.size(), 1u) << "dragged: the image alone";
  EXPECT_EQ(calls[0].kind, Kind::Image);

  // The icon is asked for directly here, so it is drawn although the pin is still being dragged.
  // With a shadow there are three fills: the outer star's outline moved from y 0 to y 2 in
  // translucent black, then two more on top of it.
  gfx::RecordingContext shadow(100, 100);
  pin->fillSavedPlaceIconWithColorAndShowShadow(shadow, true);
  const auto fills = shadow.callsOf(Kind::Fill);
  ASSERT_EQ(fills.size(), 3u);
  EXPECT_EQ(fills[0].color, gfx::Color::black().withAlpha(1.0 / 3)) << "the shadow first";
  expectRect(fills[0].bounds, {1, 2, 24, 23}, "2 points lower");
}

TEST_F(MarkersTest, APinStandsOnItsMapPointByItsNeedleOrByItsMiddle) {
  auto place = std::make_shared<Place>();
  auto pin = ORVPin::create(place, "p4");
  // At a scale of 0.5 the map point (1000, 500) lands at (500, 250) in the view. The frame then
  // hangs from the anchor: its left edge is 500 - 0.3 x 42 = 487.4 and its top is 250 - 0.89 x 40
  // = 214.4.
  pin->setProjectedPoint({1000, 500});
  pin->setNewScale(0.5);
  // The long number is 0.3 held as a float and widened to a double. The comparison is exact, so a
  // plain 0.3 would not match.
  EXPECT_EQ(pin->layer().anchorPoint(), ui::Point(0.30000001192092896, 0.89));
  EXPECT_EQ(pin->pinnedOffset(), ui::Size(0, 0));
  // The needle's tip, 30 % across and 89 % down the image, on the map point.
  const ui::Rect f = pin->frame();
  EXPECT_NEAR(f.x + 0.30000001192092896 * 42, 500, 1e-9);
  EXPECT_NEAR(f.y + 0.89 * 40, 250, 1e-9);

  // Pinning swaps the image and the anchor, and the scale is set again before the placement is
  // checked. The anchor is now the bottom middle, so an offset of half the star's height, 12 of
  // 24, moves it down from y 250 to 262. The frame's top is then 262 - 24 = 238 and its middle is
  // back at 250.
  pin->setPinned(true);
  pin->setNewScale(0.5);
  EXPECT_EQ(pin->layer().anchorPoint(), ui::Point(0.5, 1.0));
  EXPECT_EQ(pin->pinnedOffset(), ui::Size(0, 12));
  EXPECT_EQ(pin->frame(), ui::Rect(487, 238, 26, 24)) << "the star's middle on the map point";
  EXPECT_EQ(pin->anchorPoint(), ui::Point(500, 262)) << "the frame's bottom middle";

  // A pin made for a pinned place starts with the pinned placement and the
  // plain image; the map view then sets its state.
  place->setPinned(true);
  auto fresh = ORVPin::create(place, "p4");
  EXPECT_FALSE(fresh->pinned());
  EXPECT_EQ(fresh->layer().anchorPoint(), ui::Point(0.5, 1.0));
  // Half the height of the plain image, 20 of 40, since the pin has the pinned anchor but not yet
  // the star, for which the offset was 12.
  EXPECT_EQ(fresh->pinnedOffset(), ui::Size(0, 20));
  EXPECT_EQ(fresh->image().size(), ui::Size(42, 40));
}

TEST_F(MarkersTest, ACombinedPinTakesThreeColoursAndCountsInABubble) {
  struct Case {
    std::vector<gfx::Color> colors;
    gfx::Color first, second, third;
  };
  // One colour fills all three places. With two, the second colour takes places one and three and
  // the first takes place two, which is the dot drawn in the middle on top. From three colours on,
  // they go in their own order, and the fourth is left out.
  for (const Case& c : {Case{{kRedColour}, kRedColour, kRedColour, kRedColour},
                        Case{{kRedColour, kGreenColour}, kGreenColour, kRedColour, kGreenColour},
                        Case{{kRedColour, kGreenColour, kBlueColour, kRedColour},
                             kRedColour,
                             kGreenColour,
                             kBlueColour}}) {
    auto aggregate = aggregateOf(c.colors);
    auto pin = ORVCombinedPin::create(aggregate, "p3");
    EXPECT_EQ(pin->pinColor1(), c.first) << c.colors.size() << " colours";
    EXPECT_EQ(pin->pinColor2(), c.second) << c.colors.size() << " colours";
    EXPECT_EQ(pin->pinColor3(), c.third) << c.colors.size() << " colours";
  }

  auto aggregate = aggregateOf({kRedColour, kGreenColour, kBlueColour});
  auto pin = ORVCombinedPin::create(aggregate, "p3");
  const ui::Size image = pin->image().size();
  ASSERT_EQ(image, ui::Size(52, 40)) << "MapMarkerMapEntryMultiple.png";
  EXPECT_EQ(pin->labelText(), "12");
  EXPECT_EQ(pin->textOriginX(), 52 - 25);
  // The same font and line limit as the label has to be used here, because the pin's text box is
  // compared with this measurement exactly.
  gfx::TextStyle bold14;
  bold14.font = gfx::UIFont::boldSystem(14);
  bold14.maxLines = 1;
  const ui::Size twelve = gfx::measureText("12", bold14);
  EXPECT_EQ(pin->textBox(), twelve);
  // The bubble overlaps the image, so the width is the image's 52 plus the text less 10. The
  // height is the image's 40 plus 10 points above it, which is why the image and the dots are
  // drawn further down.
  EXPECT_EQ(pin->frame().size(), ui::Size(52 + twelve.width - 10, 50));

  const auto calls = drawn(*pin);
  // The first three fills are the dots, in stacking order: one, three, then two over both. Each
  // has a radius of 9, so dot 1 at (13, 24) starts at (4, 15). Further fills may follow, and they
  // are not checked here.
  const auto fills = [&] {
    std::vector<gfx::RecordingContext::Call> f;
    for (const auto& call : calls) {
      if (call.kind == Kind::Fill) f.push_back(call);
    }
    return f;
  }();
  ASSERT_GE(fills.size(), 3u);
  EXPECT_EQ(fills[0].color, kRedColour);
  expectRect(fills[0].bounds, {4, 15, 18, 18}, "dot 1 at (13, 24)");
  EXPECT_EQ(fills[1].color, kBlueColour);
  expectRect(fills[1].bounds, {27, 15, 18, 18}, "dot 3 at (36, 24)");
  EXPECT_EQ(fills[2].color, kGreenColour);
  expectRect(fills[2].bounds, {15.5, 16.5, 18, 18}, "dot 2 at (24.5, 25.5), on top");
  const auto images = [&] {
    for (const auto& call : calls) {
      if (call.kind == Kind::Image) return call;
    }
    return gfx::RecordingContext::Call{};
  }();
  expectRect(images.bounds, {0, 10, 52, 40}, "the image 10 points down");
  const auto& text = calls.back();
  EXPECT_EQ(text.kind, Kind::Text);
  EXPECT_EQ(text.text, "12");
  EXPECT_EQ(text.color, gfx::Color::white(1));

  // A count of 120 widens the bubble and the frame by the text's extra width.
  aggregate->setNumberOfAggregatedPins(120);
  pin->updatePinCount();
  const ui::Size wider = gfx::measureText("120", bold14);
  EXPECT_EQ(pin->labelText(), "120");
  EXPECT_NEAR(pin->frame().width - (52 + twelve.width - 10), wider.width - twelve.width, 1e-9);
}

// The circle's radius in points is accuracy / metres per pixel x scale, and the marker's side is
// 2.04 times that radius, kept between 204 and 800. For 60 m at 0.5 m per pixel and scale 2 the
// radius is 240 and the side 489.6. For 400 m the side would be 816, so it is held at 800.
TEST_F(MarkersTest, TheLocationMarkerSizesAndDrawsItsAccuracyCircle) {
  struct Case {
    double accuracy;        // metres
    double metersPerPixel;  // per unscaled map point
    double scale;
    double side;
    const char* circle;  // "none", "circle" or "all"
  };
  // The pairs stand on either side of the changes: a radius of 25 draws no circle and 30 draws
  // one, both at the smallest side. The long decimals are 2.04 held as a float, times 100 or 240,
  // since the bounds are compared exactly.
  for (const Case& c :
       {Case{10, 10, 1, 203.99999618530273, "none"}, Case{25, 1, 1, 203.99999618530273, "none"},
        Case{30, 1, 1, 203.99999618530273, "circle"},
        Case{60, 0.5, 2, 2.0399999618530273 * 240, "circle"}, Case{400, 1, 1, 800, "all"},
        Case{500, 1, 1, 800, "all"}}) {
    auto marker = ORVLocationMarker::create(c.metersPerPixel, nullptr, "test1");
    device::Location location;
    location.coordinate = {60.17, 24.94};
    location.horizontalAccuracy = c.accuracy;
    marker->updateLocation(location);
    marker->setNewScale(c.scale);
    const double r = c.accuracy / c.metersPerPixel * c.scale;
    SCOPED_TRACE("radius " + std::to_string(r));
    EXPECT_EQ(marker->bounds(), ui::Rect(0, 0, c.side, c.side));
    const auto calls = drawn(*marker);
    // One call means the position image alone. Otherwise the first call is the accuracy area, told
    // apart by its width: at a radius of 240 the circle is 480 wide in a marker of 489.6, while at
    // the largest side the fill reaches from edge to edge.
    const std::string circle = calls.size() == 1                    ? "none"
                               : calls[0].bounds.width < c.side - 1 ? "circle"
                                                                    : "all";
    EXPECT_EQ(circle, c.circle);
    if (circle != "none") {
      EXPECT_EQ(calls[0].color, ORVLocationMarker::accuracyColor());
    }
    const auto& image = calls.back();
    ASSERT_EQ(image.kind, Kind::Image);
    // The centre is rounded to a float as the drawn position is. Half of 203.99999618530273
    // becomes exactly 102, so the image starts at 91. Without the rounding the value would be off
    // by about 0.0000019, more than expectRect allows.
    const double cx = static_cast<float>(c.side / 2);
    expectRect(image.bounds, {cx - 11, cx - 11, 22, 22}, "the position image in the middle");
  }

  // A new accuracy at the same coordinate is kept without resizing.
  auto marker = ORVLocationMarker::create(1, nullptr, "test1");
  device::Location here;
  here.coordinate = {60.17, 24.94};
  here.horizontalAccuracy = 10;
  marker->updateLocation(here);
  marker->setNewScale(1);
  // At 300 m the side would come to 612 if the marker were sized anew. The location has not moved,
  // so the accuracy is stored and the bounds stay at 204.
  here.horizontalAccuracy = 300;
  marker->updateLocation(here);
  EXPECT_EQ(marker->positionAccuracy(), 300);
  EXPECT_EQ(marker->bounds().width, 203.99999618530273);
}

TEST_F(MarkersTest, TheArrowFollowsTheHeadingUnlessBlockedAndHidesWithoutAccuracy) {
  auto marker = ORVLocationMarker::create(1, nullptr, "test1");
  marker->setNewScale(1);
  EXPECT_EQ(drawn(*marker).size(), 1u) << "no heading yet: no arrow";
  marker->updateHeadingAndAccuracy(0.0f, 0.1f);
  EXPECT_TRUE(marker->displayHeading());
  // The marker keeps twice the accuracy it is given. The 0.1f has to stay a float in the expected
  // value too, as 2.0 * 0.1 in doubles is a different number and the check is exact.
  EXPECT_EQ(marker->headingAccuracy(), 2.0 * 0.1f);
  auto calls = drawn(*marker);
  ASSERT_EQ(calls.size(), 2u);
  // Heading 0: the arrow 14.5 points straight above the centre.
  const double c = static_cast<float>(203.99999618530273 / 2);
  EXPECT_NEAR(calls[0].bounds.x, c - 6, 1e-4);
  EXPECT_NEAR(calls[0].bounds.y, c - 14.5 - 6, 1e-4);

  // Blocking holds back the heading alone. The accuracy given in the same call is still taken and
  // doubled, so the arrow can change its look while its direction stays.
  marker->setBlockHeadingUpdate(true);
  marker->updateHeadingAndAccuracy(1.5f, 0.2f);
  EXPECT_EQ(marker->heading(), 0) << "kept while the map turns with the heading";
  EXPECT_EQ(marker->headingAccuracy(), 2.0 * 0.2f);
  marker->setHeadingAccuracy(0);
  EXPECT_EQ(drawn(*marker).size(), 1u) << "no accuracy: no arrow";
}

TEST_F(MarkersTest, SelectingOpensTheCalloutOverTheMarkerAndSelectingAgainClosesIt) {
  auto map = mapOfNorthTown(16);
  auto place = std::make_shared<Place>();
  auto pin = ORVPin::create(place, "p4");
  putOnMap(*map, pin, place->where);
  auto other = ORVPin::create(std::make_shared<Place>(), "p4");
  putOnMap(*map, other, {60.1690, 24.9400});

  // The callout becomes a subview of the map, not of the pin, so it can lie over the other
  // markers. It follows that the pin has to take it away itself, both when it is closed and when
  // the pin leaves the map.
  pin->setSelectedAnimated(true, false);
  auto callout = pin->calloutView();
  ASSERT_TRUE(callout);
  EXPECT_EQ(callout->superview(), map.get());
  EXPECT_EQ(callout->parentAnnotationView(), pin);
  EXPECT_EQ(map->subviews().back(), callout) << "the callout above everything";
  EXPECT_EQ(map->subviews()[map->subviews().size() - 2], pin) << "its marker brought forward";
  EXPECT_TRUE(pin->selected());

  // Passing true again works as a switch and closes the callout. The test's own pointer keeps the
  // callout alive, so its cleared superview and parent can still be looked at.
  pin->setSelectedAnimated(true, false);
  EXPECT_FALSE(pin->calloutView()) << "selecting a selected marker closes its callout";
  EXPECT_EQ(callout->superview(), nullptr);
  EXPECT_FALSE(callout->parentAnnotationView());

  // A marker without callouts never opens one; removing a marker from the
  // map takes its callout along.
  auto plain = ORVMarker::create(place, "x");
  putOnMap(*map, plain, place->where);
  plain->setSelectedAnimated(true, false);
  EXPECT_FALSE(plain->calloutView());
  other->setSelectedAnimated(true, false);
  auto otherCallout = other->calloutView();
  ASSERT_TRUE(otherCallout);
  other->removeFromSuperview();
  EXPECT_EQ(otherCallout->superview(), nullptr);
  EXPECT_FALSE(other->mapView());
}

TEST_F(MarkersTest, TheCalloutIsScrolledIntoViewWithAMarginOnlyOnADeviceWithACompass) {
  const ui::Rect bounds{0, 0, 320, 480};
  const ui::Rect callout{10, 20, 300, 87};
  // The rule starts from the rectangle without a compass, (23, 10, 274, 107). A compass adds 0.22
  // x 320 = 70.4 on the left and on the right, so x is 23 - 70.4 = -47.4. It adds 0.22 x 480 =
  // 105.6 to the height, half above and half below, so y is 10 - 52.8 = -42.8.
  expectRect(ORVMarker::calloutVisibleRect(bounds, callout, true),
             {10 - 57.4, 20 - 62.8, 300 + 114.8, 87 + 125.6}, "compass: 0.22 of the bounds");
  expectRect(ORVMarker::calloutVisibleRect(bounds, callout, false), {23, 10, 274, 107},
             "no compass: 13 narrower on each side, 10 taller");

  // On the map: a pin near the top-left corner of the view; the view
  // scrolls so that the rectangle's top-left corner shows.
  ui::Point offsets[2];
  for (bool compass : {false, true}) {
    // The provider goes in first and the shared location object is reset after it, both before the
    // map and the pin are made, so that the answer about the compass comes from this provider and
    // not from one used earlier.
    auto provider = std::make_shared<device::TestLocationProvider>();
    provider->setHeadingAvailable(compass);
    ORVShellSetup::setLocationProviderForTesting(provider);
    ORVCLLocation::resetSharedInstanceForTesting();
    auto map = mapOfNorthTown(17);
    const ui::Rect b = map->bounds();
    // The corner is taken from the bounds as they are before anything is selected. A point 30
    // across and 60 down leaves too little room for the callout, so opening it must scroll the
    // view both left and up.
    const device::Coordinate corner = map->coordinateForPoint(
        map->mapView()->convertPointFromView({b.x + 30, b.y + 60}, map.get()));
    auto pin = ORVPin::create(std::make_shared<Place>(), "p4");
    putOnMap(*map, pin, corner);
    pin->setSelectedAnimated(true, false);
    ASSERT_TRUE(pin->calloutView());
    const ui::Rect wanted =
        ORVMarker::calloutVisibleRect(map->bounds(), pin->calloutView()->frame(), compass);
    EXPECT_NEAR(map->bounds().x, wanted.x, 1e-6) << (compass ? "compass" : "no compass");
    EXPECT_NEAR(map->bounds().y, wanted.y, 1e-6) << (compass ? "compass" : "no compass");
    // How far the view moved, not where it ended, so the two rounds can be compared. The callout
    // stands in the same place both times, so the difference is just the compass margin: 70.4
    // across and 52.8 down.
    offsets[compass] = {map->bounds().x - b.x, map->bounds().y - b.y};
    map->removeFromSuperview();
  }
  EXPECT_NEAR(offsets[0].x - offsets[1].x, 57.4 + 13, 1e-6);
  EXPECT_NEAR(offsets[0].y - offsets[1].y, 52.8, 1e-6);
  ORVShellSetup::setLocationProviderForTesting(nullptr);
}

// Selected as a tap selects it, with the pop-up animation: the rectangle is
// worked out from the callout's whole frame, not from the speck the
// animation starts from, so that a place near the map's left or right edge,
// on a device without a compass, ends with the callout's frame in view but
// for the 13 points the rule leaves out on each side.
TEST_F(MarkersTest, ACalloutNearTheMapsSideIsScrolledInByItsWholeFrame) {
  auto provider = std::make_shared<device::TestLocationProvider>();
  provider->setHeadingAvailable(false);
  ORVShellSetup::setLocationProviderForTesting(provider);
  ORVCLLocation::resetSharedInstanceForTesting();
  for (const bool left : {true, false}) {
    SCOPED_TRACE(left ? "left edge" : "right edge");
    auto map = mapOfNorthTown(17);
    const ui::Rect b = map->bounds();
    // The place is 20 points from the side and halfway down, so the callout sticks out sideways.
    // More than 200 wide and centred on the pin, it reaches at least 100 points to each side, well
    // past the edge.
    const device::Coordinate near = map->coordinateForPoint(map->mapView()->convertPointFromView(
        {left ? b.x + 20 : b.maxX() - 20, b.midY()}, map.get()));
    auto place = std::make_shared<Place>();
    place->titleText = "Igreja de São Francisco de Assis";
    auto pin = ORVPin::create(place, "p4");
    putOnMap(*map, pin, near);
    pin->setSelectedAnimated(true, true);
    auto callout = pin->calloutView();
    ASSERT_TRUE(callout);
    // The pop-up works on the transform, so an identity transform marks its end. The frame is read
    // after that, because a scaled view's frame is not its final one.
    ASSERT_TRUE(ui::testing::pumpUntil([&] { return callout->transform().isIdentity(); }));
    ui::testing::pump();
    const ui::Rect shown = map->bounds();
    const ui::Rect bubble = callout->frame();
    EXPECT_GT(bubble.width, 200);
    EXPECT_GE(bubble.x + 13, shown.x - 0.5) << "cut on the left";
    EXPECT_LE(bubble.maxX() - 13, shown.maxX() + 0.5) << "cut on the right";
    map->removeFromSuperview();
  }
  ORVShellSetup::setLocationProviderForTesting(nullptr);
}

// A place the program centred on (a search result) near the map's west
// edge: the view lies partly beyond the map, as code may centre it. The
// callout opened there shows whole (but for the 13 points the rule leaves
// out on each side): the view settles onto the map, as a drag would, and
// leaves it only as far as the callout needs, not pulled onto the map with
// the callout past the window's left edge.
TEST_F(MarkersTest, ACalloutOpenedWhereCodeCentredBeyondTheMapsEdgeStaysInView) {
  auto provider = std::make_shared<device::TestLocationProvider>();
  provider->setHeadingAvailable(false);
  ORVShellSetup::setLocationProviderForTesting(provider);
  ORVCLLocation::resetSharedInstanceForTesting();
  auto map = mapOfNorthTown(17);
  // The corners give the map an area with edges. Without them there would be no west edge for the
  // view to lie beyond or to settle back to.
  map->setMapCorners(northTown().northWest, northTown().southEast);
  const ui::Rect area = map->mapArea();
  ASSERT_GT(area.width, 0);
  // 40 points of the view inside the map's west edge.
  const double s = map->screenScale(), v = map->zoomScale() * s;
  const device::Coordinate west =
      map->coordinateForPoint({(area.minX() + 40 / v) * s, area.midY() * s});
  // The centre is 40 points inside the edge and the view is 320 wide, so its left 160 - 40 = 120
  // points lie beyond the map before the callout opens.
  map->setCenterCoordinate(west);
  const ui::Rect centred = map->bounds();
  auto place = std::make_shared<Place>(west);
  place->titleText = "Igreja de São Francisco de Assis";
  auto pin = ORVPin::create(place, "p4");
  putOnMap(*map, pin, west);
  pin->setSelectedAnimated(true, true);
  auto callout = pin->calloutView();
  ASSERT_TRUE(callout);
  ASSERT_TRUE(ui::testing::pumpUntil([&] { return callout->transform().isIdentity(); }));
  ui::testing::pump();
  const ui::Rect shown = map->bounds();
  EXPECT_GE(callout->frame().x + 13, shown.x - 0.5) << "the callout is cut on the left";
  // Together with the two checks below this pins the view between its start and the map's edge. A
  // callout 300 wide, for example, begins 110 points outside the map; less the 13 left out, the
  // view should stop 97 points beyond the edge, short of the 120 it began with.
  EXPECT_NEAR(callout->frame().x + 13, shown.x, 0.5) << "further beyond the map than needed";
  EXPECT_GT(shown.x, centred.x + 1) << "not settled towards the map";
  EXPECT_LT(shown.x / v, area.minX()) << "the callout needs the view to leave the map";
  ORVShellSetup::setLocationProviderForTesting(nullptr);
}

TEST_F(MarkersTest, TheCalloutIsAtMost300WideAndHangs43AndAHalfAboveAPin) {
  auto map = mapOfNorthTown(16);
  auto place = std::make_shared<Place>();
  place->titleText = "Kansallismuseo ja Suomen kansallisoopperan kesäteatteri";
  auto pin = ORVPin::create(place, "p4");
  putOnMap(*map, pin, place->where);

  // The callout is made by hand instead of by selecting the pin, so its size and offset can be
  // checked as they are before the pop-up changes its anchor.
  auto callout = ORVCalloutView::create(place, ORVMarker::kCalloutReuseIdentifier);
  const double chevron = callout->accessory()->frame().width;
  ASSERT_EQ(chevron, 10) << "the Chevron image";
  EXPECT_EQ(callout->frame().size(), ui::Size(300, 99)) << "no marker yet";
  callout->setMapView(map);
  callout->setParentAnnotationView(pin);
  callout->setAnnotation(place);
  callout->setPosition();
  EXPECT_EQ(callout->frame().size(), ui::Size(300, 87));
  EXPECT_EQ(callout->maximumTextWidth(), 300 - (10 + 42));
  // Half of the height of 87, so the callout's bottom edge falls on the marker's centre. After the
  // pop-up the anchor is the bottom middle and the offset 0, which gives the same place.
  EXPECT_EQ(callout->yOffset(), 43.5);
  EXPECT_EQ(callout->center(), ui::Point(pin->center().x, pin->center().y - 43.5));
  EXPECT_EQ(callout->projectedPoint(), pin->projectedPoint());
  callout->layoutIfNeeded();
  // The chevron ends 15 points from the right edge and is centred on the body's 43 points of
  // height: its top is 14 and its middle 14 + 7.5 = 21.5.
  EXPECT_EQ(callout->accessory()->frame(), ui::Rect(300 - 10 - 15, (38 + 5 - 15) / 2.0, 10, 15));
  // The body takes touches; the pointer's tip and the margin below do not.
  EXPECT_TRUE(callout->pointInsideWithEvent({150, 20}));
  // The body is drawn from (7.5, 0.5) and is 43 high, down to 43.5. So (8, 1) is just inside its
  // corner and (5, 20) just left of it, while y 50 is already in the pointer.
  EXPECT_TRUE(callout->pointInsideWithEvent({8, 1}));
  EXPECT_FALSE(callout->pointInsideWithEvent({150, 43.5 + 15}));
  EXPECT_FALSE(callout->pointInsideWithEvent({150, 50}));
  EXPECT_FALSE(callout->pointInsideWithEvent({5, 20}));

  // A short title: as wide as its texts, the chevron and the margins.
  place->titleText = "Sé";
  callout->setAnnotation(place);
  gfx::TextStyle subtitle;
  subtitle.font = gfx::UIFont::system(12);
  subtitle.maxLines = 1;
  // The short title is narrower than the subtitle, so the subtitle sets the width. The place is
  // the same object as before; setAnnotation is what makes the callout measure its texts again.
  EXPECT_EQ(callout->frame().width, gfx::measureText("Merikatu 8", subtitle).width + 10 + 42);

  // On a narrower screen the bubble is narrower too.
  ui::Screen::mainScreen().setBounds({0, 0, 280, 480});
  // The long title is back so that the width runs into its limit, which is now the screen's 280
  // and not 300.
  place->titleText = "Kansallismuseo ja Suomen kansallisoopperan kesäteatteri";
  callout->setAnnotation(place);
  EXPECT_EQ(callout->frame().width, 280);
}

TEST_F(MarkersTest, TheCalloutPopsUpThenHangsFromItsBottomMiddleAndReportsATap) {
  auto map = mapOfNorthTown(16);
  auto controller = std::make_shared<RecordingMarkerController>();
  map->setControllerDelegate(controller);
  auto place = std::make_shared<Place>();
  auto pin = ORVPin::create(place, "p4");
  putOnMap(*map, pin, place->where);

  // Has to exist before the pin is selected, as the three steps of the pop-up are recorded while
  // the callout opens. Together they last 0.075 + 0.1 + 0.075 = 0.25 seconds.
  ui::AnimationRecorder recorder;
  pin->setSelectedAnimated(true, false);
  auto callout = pin->calloutView();
  ASSERT_TRUE(callout);
  struct Step {
    const char* name;
    double duration;
    ui::ViewAnimationCurve curve;
  };
  for (const Step& s : {Step{"animateIn", 0.075, ui::ViewAnimationCurve::EaseOut},
                        Step{"animateInStepTwo", 0.1, ui::ViewAnimationCurve::EaseInOut},
                        Step{"animateInStepThree", 0.075, ui::ViewAnimationCurve::EaseInOut}}) {
    const auto records = recorder.named(s.name);
    ASSERT_EQ(records.size(), 1u) << s.name;
    EXPECT_EQ(records[0].duration, s.duration) << s.name;
    EXPECT_EQ(records[0].curve, s.curve) << s.name;
    EXPECT_TRUE(records[0].changed(*callout, "transform")) << s.name;
  }
  EXPECT_EQ(callout->yOffset(), 0);
  EXPECT_EQ(callout->layer().anchorPoint(), ui::Point(0.5, 1.0));
  EXPECT_TRUE(callout->transform().isIdentity());
  EXPECT_EQ(callout->frame(), callout->endFrame()) << "where it stood before the pop-up";
  EXPECT_EQ(callout->center(), pin->center()) << "its bottom middle on the marker's centre";

  // A tap on the body reaches the map screen with the marker.
  const ui::Point body = callout->convertPointToView({callout->bounds().width / 2, 20}, nullptr);
  ASSERT_TRUE(ui::testing::tapAtPoint(*window_, body));
  ASSERT_EQ(controller->tapped.size(), 1u);
  EXPECT_EQ(controller->tapped[0], pin.get());
  // So does a tap on the chevron, a button that keeps its taps from the
  // body's recogniser.
  window_->layoutIfNeeded();
  const auto& chevron = *callout->accessory();
  const ui::Point mark = chevron.convertPointToView(
      {chevron.bounds().width / 2, chevron.bounds().height / 2}, nullptr);
  ASSERT_TRUE(ui::testing::tapAtPoint(*window_, mark));
  ASSERT_EQ(controller->tapped.size(), 2u) << "the chevron's tap went nowhere";
  EXPECT_EQ(controller->tapped[1], pin.get());

  // Its drawing: the bubble filled white and edged in light grey, then the
  // subtitle in grey and the title in black.
  const auto calls = drawn(*callout);
  ASSERT_GE(calls.size(), 4u);
  EXPECT_EQ(calls[0].kind, Kind::Fill);
  EXPECT_EQ(calls[0].color, gfx::Color::white(1));
  expectRect(calls[0].bounds, {7.5, 0.5, callout->bounds().width - 15, 43 + 15},
             "body and pointer");
  EXPECT_EQ(calls[1].kind, Kind::Stroke);
  EXPECT_EQ(calls[1].lineWidth, 0.5);
  const auto texts = [&] {
    std::vector<gfx::RecordingContext::Call> t;
    for (const auto& call : calls) {
      if (call.kind == Kind::Text) t.push_back(call);
    }
    return t;
  }();
  ASSERT_EQ(texts.size(), 2u);
  // The subtitle is drawn first although it is the lower line, at y 25.5 against the title's 2.5.
  // Both start 12 points inside the body's left edge, 7.5 + 12 = 19.5.
  EXPECT_EQ(texts[0].text, "Merikatu 8");
  EXPECT_EQ(texts[0].textRect.origin(), ui::Point(19.5, 25.5));
  EXPECT_EQ(texts[1].text, "Café Regatta");
  EXPECT_EQ(texts[1].color, gfx::Color::black());
  EXPECT_EQ(texts[1].textRect.origin(), ui::Point(19.5, 2.5));
}

TEST_F(MarkersTest, SnapshotOfTheMarkerKindsAndACallout) {
  // The town as the renderer draws it, about 300 x 450 m around the middle.
  auto map = showMapView({0, 0, 320, 480}, tileSourceFor(northTown()));
  map->setZoom(16);
  map->setCenterCoordinate({60.1690, 24.9400});

  // The metres per point are asked for at the town's latitude, because the scale of a Mercator map
  // changes with latitude and the accuracy circle would otherwise have the wrong size.
  auto location = ORVLocationMarker::create(
      map->mercatorToScreenProjection().reportedMetersPerPoint(60.169), nullptr, "test1");
  device::Location here;
  here.coordinate = {60.1674, 24.9386};
  here.horizontalAccuracy = 40;
  // Location and heading are set before the marker goes on the map, since it is the scale set
  // there that sizes the marker for its accuracy.
  location->updateLocation(here);
  location->updateHeadingAndAccuracy(static_cast<float>(std::numbers::pi / 4), 0.3f);
  putOnMap(*map, location, here.coordinate);
  map->setLocationMarker(location);

  struct Shown {
    device::Coordinate at;
    gfx::Color color;
    bool pinned;
  };
  for (const Shown& s : {Shown{{60.1703, 24.9383}, kRedColour, false},
                         Shown{{60.1700, 24.9420}, kGreenColour, false},
                         Shown{{60.1679, 24.9421}, kBlueColour, true}}) {
    auto place = std::make_shared<Place>();
    place->where = s.at;
    auto pin = ORVPin::create(place, "p4");
    // The pinned state comes before putOnMap, because it changes the anchor and the offset from
    // which the frame is worked out.
    pin->setPinned(s.pinned);
    pin->setPinColor(s.color);
    putOnMap(*map, pin, s.at);
  }
  auto aggregate = aggregateOf({kRedColour, kGreenColour, kBlueColour});
  auto combined = ORVCombinedPin::create(aggregate, "p3");
  putOnMap(*map, combined, {60.1684, 24.9378});

  auto place = std::make_shared<Place>();
  place->subtitleText = "Merikatu 8, Helsinki";
  place->where = {60.1691, 24.9402};
  auto selected = ORVPin::create(place, "p4");
  selected->setPinColor(gfx::Color::rgb(0.9, 0.5, 0.1));
  putOnMap(*map, selected, place->where);
  // Selected last, so that the callout and its pin are brought in front of the markers added
  // before.
  selected->setSelectedAnimated(true, false);

  // The snapshot must wait for the tiles, which this test draws for real; otherwise the picture
  // could show a town that is only partly there.
  ASSERT_TRUE(ui::testing::waitForTiles(*window_, 60));
  ASSERT_TRUE(window_->writeSnapshot(outputFile("markers.png")));
  const ui::Image shot = window_->snapshot();
  // The callout's body is white where its title is not.
  const auto callout = selected->calloutView();
  // This point falls in a gap. The texts start at 19.5 and are at most the width less 52, so they
  // end 32.5 points from the right edge, and the chevron begins 25 points from it. At 30 points
  // from the edge there is just the bubble's white.
  const ui::Point inBody = callout->convertPointToView({callout->bounds().width - 30, 36}, nullptr);
  // The snapshot has two pixels for each point, hence the doubling.
  EXPECT_EQ(shot.pixel(static_cast<int>(inBody.x * 2), static_cast<int>(inBody.y * 2)),
            (gfx::Rgba8{255, 255, 255, 255}));
  // Every marker is in sight.
  for (const auto& sub : map->subviews()) {
    // The map's other subviews are passed over by the cast. Frames and bounds are both in the
    // scroll view's coordinates, so they can be compared directly, and a marker that is partly in
    // sight is enough.
    if (const auto* marker = dynamic_cast<ORVMarker*>(sub.get())) {
      EXPECT_TRUE(map->bounds().intersects(sub->frame())) << typeid(*marker).name();
    }
  }
}

}  // namespace
}  // namespace mapviewtest
