// Markers in the map view: the marker kind of each type and annotation, the
// found place's one marker, labels, markers upright on a turned map, the
// markers of the tiles in sight as the map scrolls, following a place's
// changes, the info and user markers, and dragging a pin.
#include <map>
#include <memory>
#include <set>
#include <string>
#include <typeinfo>
#include <vector>

#include <gtest/gtest.h>

#include "catalogue/model/ORVTileGeometry.h"
#include "mapview/tiles/ORVMapTileDataSource.h"
#include "mapview/view/MapViewTestSupport.h"
#include "mapview/view/ORVAggregatedAnnotationEntry.h"
#include "mapview/view/ORVAnnotationManager.h"
#include "mapview/view/ORVCalloutView.h"
#include "mapview/view/ORVCombinedPin.h"
#include "mapview/view/ORVInfoMarker.h"
#include "mapview/view/ORVMapTiledLayerView.h"
#include "mapview/view/ORVMapTiledScrollView.h"
#include "mapview/view/ORVPin.h"
#include "mapview/view/ORVTapDetectingMapViewDelegate.h"
#include "mapview/view/ORVUserMarker.h"
#include "places/ORVMapObject.h"
#include "places/ORVPrivateUserMapObject.h"
#include "platform/base/Clock.h"
#include "platform/base/RunLoop.h"
#include "platform/gfx/RecordingContext.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/UITesting.h"

namespace mapviewtest {
namespace {

using Kind = gfx::RecordingContext::Kind;

const ORVColor kPlacementRed{1, 0, 0, 1};
const ORVColor kTeal{0, 0.5, 0.5, 1};
// The middle of northTown: 60.170 lies halfway between 60.150 and 60.190, 24.950 halfway between
// 24.910 and 24.990. Places a few thousandths of a degree away are thus still inside the installed
// map.
const device::Coordinate kPlacementCentre{60.1700, 24.9500};

struct RecordingTapDelegate : ORVTapDetectingMapViewDelegate {
  std::vector<ui::Point> doubleTaps;
  void tapDetectingViewGotDoubleTapAtPoint(ORVMapTiledLayerView&, const ui::Point& p) override {
    doubleTaps.push_back(p);
  }
};

class MarkerPlacementTest : public MapViewTest {
 protected:
  // The last layout settles the range of tiles in sight before a test begins. showMapView takes
  // the delegate as a weak pointer, so taps_ is what keeps it alive.
  void SetUp() override {
    MapViewTest::SetUp();
    map_ = showMapView({0, 0, 320, 480}, tileSourceFor(northTown()), taps_);
    map_->setAnnotationManager(manager_);
    map_->setZoom(16);
    map_->setCenterCoordinate(kPlacementCentre);
    window_->layoutIfNeeded();
  }

  std::vector<std::shared_ptr<ORVMarker>> markers() const {
    std::vector<std::shared_ptr<ORVMarker>> out;
    for (const auto& sub : map_->subviews()) {
      if (auto m = std::dynamic_pointer_cast<ORVMarker>(sub)) out.push_back(m);
    }
    return out;
  }

  // A point of the window over the middle of a view's frame.
  ui::Point inWindow(const ui::View& view) const {
    // A frame is given in the superview's coordinates, so the conversion starts there and not at
    // the view; the null target stands for the window. The view must have a superview.
    const ui::Rect f = view.frame();
    return view.superview()->convertPointToView({f.midX(), f.midY()}, nullptr);
  }

  std::shared_ptr<ORVPrivateUserMapObject> userPlace(bool pinned) {
    auto place = std::make_shared<ORVPrivateUserMapObject>("My spot", kPlacementCentre.latitude,
                                                           kPlacementCentre.longitude, 41, 1, 3);
    place->mapObjectAnnotation()->setPinned(pinned);
    place->mapObjectAttributes()->setColor(kTeal);
    return place;
  }

  std::shared_ptr<RecordingTapDelegate> taps_ = std::make_shared<RecordingTapDelegate>();
  std::shared_ptr<ORVAnnotationManager> manager_ = std::make_shared<ORVAnnotationManager>();
  std::shared_ptr<ORVMapTiledScrollView> map_;
  const ORVOpenStreetMapProjection grid_{};
};

// The places are all unpinned, so a pin that reports pinned took it from the type string and not
// from the place's record. The pinned map entry works with and without .png, and an unknown string
// falls back to a plain ORVPin.
TEST_F(MarkerPlacementTest, ATypeStringChoosesTheMarkerKind) {
  struct Case {
    const char* type;
    const std::type_info& kind;
    bool pinned;
  };
  const Case cases[] = {
      {"MapMarkerFoundWikiArticle", typeid(ORVInfoMarker), false},
      {"MapMarkerFoundMapEntry", typeid(ORVInfoMarker), false},
      {"MapMarkerFoundStation", typeid(ORVInfoMarker), false},
      {"MapMarkerUserDroppedPinned.png", typeid(ORVUserMarker), true},
      {"MapMarkerUserDropped.png", typeid(ORVUserMarker), false},
      {"a", typeid(ORVCombinedPin), false},
      {"MapMarkerMapEntryPinned", typeid(ORVPin), true},
      {"MapMarkerMapEntryPinned.png", typeid(ORVPin), true},
      {"MapMarkerMapEntry.png", typeid(ORVPin), false},
      {"anything else", typeid(ORVPin), false},
  };
  int id = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    auto place = makePlace(id++, kPlacementCentre, kTeal);
    const ui::Rect r = map_->addMarkerWithAnnotationTypeShowLabel(place, c.type, false);
    EXPECT_EQ(r, ui::Rect(kPlacementCentre.longitude, kPlacementCentre.latitude, 0, 0));
    const auto marker = map_->markerForAnnotation(*place);
    ASSERT_TRUE(marker);
    const ORVMarker& shown = *marker;
    // typeid on a reference to a polymorphic object gives its most derived class, so this asks for
    // the exact class, where a dynamic_cast would let subclasses through.
    EXPECT_EQ(typeid(shown), c.kind);
    EXPECT_EQ(marker->mapView(), map_);
    EXPECT_EQ(marker->annotation(), place);
    if (auto* pin = dynamic_cast<ORVPin*>(marker.get())) {
      EXPECT_EQ(pin->pinned(), c.pinned);
      EXPECT_EQ(pin->pinColor(), gfx::Color::rgb(0, 0.5, 0.5)) << "the annotation's colour";
    }
    if (c.kind == typeid(ORVInfoMarker)) {
      EXPECT_EQ(marker->tag(), ORVMapTiledScrollView::kFoundMarkerTag);
      EXPECT_EQ(map_->currentFoundMapEntryMarker(), marker);
      // One image for a place, an article and a station.
      EXPECT_EQ(marker->image().size(), ui::Size(28, 44));
      EXPECT_TRUE(marker->canShowCallout());
    }
    marker->removeFromSuperview();
  }
}

// Here no type string is given, so the kind follows from the annotation's class and pinned flag.
// Each case also asks for a label, and a label shows as selection, which is what the selected()
// check reads.
TEST_F(MarkerPlacementTest, AnAnnotationChoosesItsTypeAndOnlyPlacesAndAggregatesInAMapGetOne) {
  auto pinnedUser = userPlace(true);
  auto user = userPlace(false);
  user->setLocalMapObjectId(42);
  auto rating = std::make_shared<ORVPrivateUserRatingMapObject>(
      "Rated", kPlacementCentre.latitude, kPlacementCentre.longitude, 43, 1, 3);
  auto pinned = makePlace(1, kPlacementCentre, kPlacementRed, true);
  auto plain = makePlace(2, kPlacementCentre, kPlacementRed, false);
  auto aggregate = std::make_shared<ORVAggregatedAnnotationEntry>(
      kPlacementCentre, 7, std::vector<ORVColor>{kPlacementRed});
  struct Case {
    std::shared_ptr<ORVAnnotation> annotation;
    const std::type_info& kind;
    bool pinned;
  };
  const Case cases[] = {
      {pinnedUser, typeid(ORVUserMarker), true},
      {user, typeid(ORVUserMarker), false},
      {rating, typeid(ORVPin), false},  // not exactly the user's place kind
      {pinned, typeid(ORVPin), true},
      {plain, typeid(ORVPin), false},
      {aggregate, typeid(ORVCombinedPin), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind.name());
    // Asked with a label: an aggregate never gets one.
    ASSERT_TRUE(map_->addMarkerWithAnnotationShowLabel(c.annotation, true));
    const auto marker = map_->markerForAnnotation(*c.annotation);
    ASSERT_TRUE(marker);
    const ORVMarker& shown = *marker;
    EXPECT_EQ(typeid(shown), c.kind);
    if (auto* pin = dynamic_cast<ORVPin*>(marker.get())) {
      EXPECT_EQ(pin->pinned(), c.pinned);
    }
    EXPECT_EQ(marker->selected(), c.kind != typeid(ORVCombinedPin));
    marker->removeFromSuperview();
  }

  // No marker and no rectangle for what is no place, lies in no installed
  // map, or is nothing.
  const std::size_t before = markers().size();
  // TestAnnotation stands at 60.1685, 24.9415 by default, inside northTown, so it is turned down
  // for what it is and not for where it is.
  EXPECT_FALSE(map_->addMarkerWithAnnotationShowLabel(std::make_shared<TestAnnotation>(), false));
  // A true place, but at latitude 48.2 it lies between the two towns: southTown reaches up to
  // 38.740 and northTown begins at 60.150.
  EXPECT_FALSE(
      map_->addMarkerWithAnnotationShowLabel(makePlace(9, {48.2, 16.37}, kPlacementRed), false));
  EXPECT_FALSE(map_->addMarkerWithAnnotationShowLabel(nullptr, false));
  EXPECT_EQ(markers().size(), before);
}

TEST_F(MarkerPlacementTest, ANewFoundPlaceReplacesTheOldOneAndALabelSelectsOnlyTheNewMarker) {
  auto first = makePlace(1, kPlacementCentre, kPlacementRed);
  auto second = makePlace(2, {60.1710, 24.9520}, kPlacementRed);
  auto third = makePlace(3, {60.1690, 24.9480}, kPlacementRed);
  map_->addMarkerWithAnnotationTypeShowLabel(first, ORVMapTiledScrollView::kTypeFoundMapEntry,
                                             true);
  // This shared pointer keeps the old marker alive after the map drops it, so its superview and
  // callout can still be read below.
  const auto firstMarker = map_->currentFoundMapEntryMarker();
  ASSERT_TRUE(firstMarker && firstMarker->calloutView());
  map_->addMarkerWithAnnotationShowLabel(third, false);

  map_->addMarkerWithAnnotationTypeShowLabel(second, ORVMapTiledScrollView::kTypeFoundStation,
                                             true);
  int infoMarkers = 0;
  for (const auto& m : markers()) infoMarkers += dynamic_cast<ORVInfoMarker*>(m.get()) ? 1 : 0;
  EXPECT_EQ(infoMarkers, 1) << "both never show at once";
  EXPECT_EQ(firstMarker->superview(), nullptr);
  EXPECT_FALSE(firstMarker->calloutView()) << "its callout left with it";
  EXPECT_EQ(map_->currentFoundMapEntryMarker(), map_->markerForAnnotation(*second));

  // A pin with a label becomes the only selected marker.
  map_->addMarkerWithAnnotationShowLabel(makePlace(4, kPlacementCentre, kPlacementRed), true);
  int selected = 0;
  for (const auto& m : markers()) selected += m->selected() ? 1 : 0;
  EXPECT_EQ(selected, 1);
  EXPECT_FALSE(map_->currentFoundMapEntryMarker()->selected());
  EXPECT_FALSE(map_->currentFoundMapEntryMarker()->calloutView());
}

// The map is turned before the marker is added, so the marker must get its counter-turn on being
// added: 0.5 from the map and -0.5 of its own cancel out.
TEST_F(MarkerPlacementTest, AMarkerAddedToATurnedMapStaysUpright) {
  map_->setCurrentMapRotation(0.5);
  auto place = makePlace(1, kPlacementCentre, kPlacementRed);
  map_->addMarkerWithAnnotationShowLabel(place, false);
  EXPECT_EQ(map_->markerForAnnotation(*place)->transform(), ui::AffineTransform::rotation(-0.5));

  // On the map as the mapping puts it: projected point and centre at the scale.
  const auto marker = map_->markerForAnnotation(*place);
  const ui::Point expected = map_->mercatorToScreenProjection().pointForMercator(
      ORVTileGrid::mercatorFromCoordinate(kPlacementCentre.latitude, kPlacementCentre.longitude));
  EXPECT_EQ(marker->projectedPoint(), expected);
}

// One annotation in the middle of every zoom-16 tile around the centre.
class TileColumnsTest : public MarkerPlacementTest {
 protected:
  // Puts a 9 by 9 block of places, 81 in all, one per tile, around the centre tile. Ids stay
  // unique because dy + 4 is at most 8 and fits the last digit: the first corner gets 1000 and the
  // last 1088. The block must reach past the tiles in sight, so that scrolling by a tile brings a
  // place into view.
  void SetUp() override {
    MarkerPlacementTest::SetUp();
    const ORVTileCoord centre = grid_.coordToTileAtResolution(kPlacementCentre, 16);
    std::vector<std::shared_ptr<ORVAnnotation>> all;
    for (int dx = -4; dx <= 4; ++dx) {
      for (int dy = -4; dy <= 4; ++dy) {
        const ORVTileCoord tile{centre.x + dx, centre.y + dy, 16};
        const ORVMercatorRect r = grid_.tileToRect(tile);
        device::Coordinate c;
        // The rectangle's origin is its north-west corner and northing grows to the north, so the
        // middle lies half a width east and half a height south, hence the plus and the minus.
        ORVTileGrid::coordinateFromMercator(
            {r.origin.easting + r.size.width / 2, r.origin.northing - r.size.height / 2},
            c.latitude, c.longitude);
        auto place = makePlace(1000 + (dx + 4) * 10 + (dy + 4), c, kPlacementRed);
        tileOf_[place.get()] = tile;
        all.push_back(place);
      }
    }
    // addAnnotations leaves the placing of markers to the next layout, so the layout has to follow
    // before a test looks for them.
    map_->addAnnotations(all);
    window_->layoutIfNeeded();
    // Owns the places, whose raw addresses are the keys of tileOf_. A test that empties the map
    // still reads coordinates through those keys, so the places must not die with the map's own
    // references.
    places_ = all;
  }

  // The annotations with a marker, and the tile of each.
  std::map<const ORVAnnotation*, std::shared_ptr<ORVMarker>> shown() const {
    std::map<const ORVAnnotation*, std::shared_ptr<ORVMarker>> out;
    for (const auto& m : markers()) out[m->annotation().get()] = m;
    return out;
  }

  std::vector<std::shared_ptr<ORVAnnotation>> places_;
  std::map<const ORVAnnotation*, ORVTileCoord> tileOf_;
};

// A tile is 320 points at this scale and the view is 320 wide, so moving the offset by 320 shifts
// the range by exactly one column. If columns 3 to 4 were in sight, they become 4 to 5: 3 loses
// its marker, 5 gains one and 4 must keep the very same object.
TEST_F(TileColumnsTest, ScrollingOneTileChangesOneColumnOfMarkers) {
  ASSERT_EQ(map_->resolution(), 16);
  ASSERT_EQ(map_->scaleNormalizedByResolution(), 1) << "a tile is 320 view points";
  const auto before = shown();
  const std::int32_t firstColumn = map_->firstVisibleColumn();
  const std::int32_t lastColumn = map_->lastVisibleColumn();
  ASSERT_GT(before.size(), 2u);
  for (const auto& [annotation, marker] : before) {
    // Tile x counts over the whole world grid, visible columns from colOffset. The cast to a
    // signed type comes before the subtraction, so a tile left of the offset gives a negative
    // column instead of wrapping round to a huge one.
    const std::int32_t column =
        static_cast<std::int32_t>(tileOf_.at(annotation).x) - map_->colOffset();
    EXPECT_TRUE(column >= firstColumn && column <= lastColumn);
  }

  const ui::Point offset = map_->contentOffset();
  map_->setContentOffset({offset.x + 320, offset.y});
  window_->layoutIfNeeded();
  EXPECT_EQ(map_->firstVisibleColumn(), firstColumn + 1);
  EXPECT_EQ(map_->lastVisibleColumn(), lastColumn + 1);
  const auto after = shown();
  for (const auto& [annotation, tile] : tileOf_) {
    const std::int32_t column = static_cast<std::int32_t>(tile.x) - map_->colOffset();
    const std::int32_t row = static_cast<std::int32_t>(tile.y) - map_->rowOffset();
    if (row < map_->firstVisibleRow() || row > map_->lastVisibleRow()) continue;
    SCOPED_TRACE("column " + std::to_string(column) + " row " + std::to_string(row));
    if (column == firstColumn) {
      EXPECT_EQ(after.count(annotation), 0u) << "left sight";
    } else if (column == lastColumn + 1) {
      EXPECT_EQ(after.count(annotation), 1u) << "came into sight";
    } else if (column > firstColumn && column <= lastColumn) {
      ASSERT_EQ(after.count(annotation), 1u);
      EXPECT_EQ(after.at(annotation), before.at(annotation)) << "kept its marker";
    }
  }
}

// Works on new places at the coordinates of the old ones, so a marker left over from before cannot
// satisfy the checks. The visible range is read twice: before addAnnotations to pick the top left
// place, because that call empties the range, and again after the layout has filled it.
TEST_F(TileColumnsTest, AfterAddAnnotationsEveryTileInSightGetsItsMarkersTopLeftIncluded) {
  // Placed once: the placed range is the range in sight. New annotations
  // forget it, so that every tile in sight is placed again, the first row
  // and column included.
  const auto inSight = [&](const ORVTileCoord& tile) {
    const std::int32_t column = static_cast<std::int32_t>(tile.x) - map_->colOffset();
    const std::int32_t row = static_cast<std::int32_t>(tile.y) - map_->rowOffset();
    return row >= map_->firstVisibleRow() && row <= map_->lastVisibleRow() &&
           column >= map_->firstVisibleColumn() && column <= map_->lastVisibleColumn();
  };
  map_->removeAllAnnotations();
  std::vector<std::shared_ptr<ORVAnnotation>> again;
  std::shared_ptr<ORVAnnotation> topLeft;
  for (const auto& [annotation, tile] : tileOf_) {
    auto place = makePlace(7000 + static_cast<std::int64_t>(again.size()), annotation->coordinate(),
                           kPlacementRed);
    // The column formula turned round: offset plus first visible column gives the world tile. The
    // place is picked by its tile because tileOf_ is ordered by address, which says nothing of
    // position.
    if (tile.x == static_cast<std::uint32_t>(map_->colOffset() + map_->firstVisibleColumn()) &&
        tile.y == static_cast<std::uint32_t>(map_->rowOffset() + map_->firstVisibleRow())) {
      topLeft = place;
    }
    again.push_back(place);
  }
  ASSERT_TRUE(topLeft) << "the grid of places covers the tiles in sight";
  map_->addAnnotations(again);
  EXPECT_GT(map_->firstVisibleRow(), map_->lastVisibleRow()) << "nothing counts as placed";
  window_->layoutIfNeeded();
  EXPECT_TRUE(map_->markerForAnnotation(*topLeft));
  for (std::size_t i = 0; i < again.size(); ++i) {
    const ORVTileCoord tile =
        grid_.coordToTileAtResolution(again[i]->coordinate(), map_->resolution());
    EXPECT_EQ(map_->markerForAnnotation(*again[i]) != nullptr, inSight(tile)) << "place " << i;
  }
}

// Two routes through updateAnnotation. An ORVPin is changed in place when its place loses the
// pinned flag; an info marker is thrown away and built again, in the form the new flag calls for,
// with the label carried over.
TEST_F(MarkerPlacementTest, UnpinningAPlaceKeepsItsPinAndRemakesAnInfoMarker) {
  // A pinned place with its pin.
  auto place = makePlace(1, kPlacementCentre, kPlacementRed, true);
  map_->addAnnotations({place});
  window_->layoutIfNeeded();
  const auto pin = std::dynamic_pointer_cast<ORVPin>(map_->markerForAnnotation(*place));
  ASSERT_TRUE(pin && pin->pinned());
  place->mapObjectAnnotation()->setPinned(false);
  place->mapObjectAttributes()->setColor(kTeal);
  map_->updateAnnotation(place);
  EXPECT_EQ(map_->markerForAnnotation(*place), pin) << "the same pin";
  EXPECT_FALSE(pin->pinned());
  EXPECT_EQ(pin->image().size(), ui::Size(42, 40)) << "the plain pin's image";
  EXPECT_EQ(pin->pinColor(), gfx::Color::rgb(0, 0.5, 0.5));

  // A found place shown by the info marker with its callout.
  auto found = makePlace(2, {60.1710, 24.9520}, kPlacementRed, true);
  manager_->addAnnotation(found);
  map_->addMarkerWithAnnotationTypeShowLabel(found, ORVMapTiledScrollView::kTypeFoundMapEntry,
                                             true);
  // Holding the old marker keeps its address in use, so the comparison below cannot be fooled by a
  // new marker made at the same address.
  const auto info = map_->currentFoundMapEntryMarker();
  found->mapObjectAnnotation()->setPinned(false);
  map_->updateAnnotation(found);
  const auto remade = map_->markerForAnnotation(*found);
  ASSERT_TRUE(remade);
  EXPECT_NE(remade, info) << "made again";
  EXPECT_TRUE(dynamic_cast<ORVInfoMarker*>(remade.get()));
  EXPECT_TRUE(remade->calloutView()) << "with the label it had";
  EXPECT_EQ(manager_->annotations().size(), 1u) << "the unpinned place left the manager";

  // Pinned again: a pin with the label, and the manager holds the place.
  found->mapObjectAnnotation()->setPinned(true);
  map_->updateAnnotation(found);
  const auto asPin = std::dynamic_pointer_cast<ORVPin>(map_->markerForAnnotation(*found));
  ASSERT_TRUE(asPin);
  EXPECT_TRUE(asPin->pinned());
  EXPECT_TRUE(asPin->calloutView());
  EXPECT_EQ(manager_->annotations().size(), 2u);

  // Without a marker: a pinned place joins the manager with a pin, an
  // unpinned one changes nothing.
  auto elsewhere = makePlace(3, {60.1690, 24.9480}, kPlacementRed, false);
  map_->updateAnnotation(elsewhere);
  EXPECT_FALSE(map_->markerForAnnotation(*elsewhere));
  EXPECT_EQ(manager_->annotations().size(), 2u);
  elsewhere->mapObjectAnnotation()->setPinned(true);
  map_->updateAnnotation(elsewhere);
  EXPECT_TRUE(map_->markerForAnnotation(*elsewhere));
  EXPECT_EQ(manager_->annotations().size(), 3u);
}

TEST_F(MarkerPlacementTest, ACalloutSitsLowerOverAnInfoMarkerThanOverAPin) {
  auto place = makePlace(1, kPlacementCentre, kPlacementRed);
  // The label is left out, so the callout measured here is the one the test makes. It is given its
  // parent marker and annotation before setPosition, which places it relative to the parent's
  // centre.
  map_->addMarkerWithAnnotationTypeShowLabel(place, ORVMapTiledScrollView::kTypeFoundMapEntry,
                                             false);
  const auto info = map_->currentFoundMapEntryMarker();
  auto callout = ORVCalloutView::create(place, "CalloutAnnotation");
  callout->setParentAnnotationView(info);
  callout->setAnnotation(place);
  callout->setPosition();
  EXPECT_EQ(callout->secondYOffset(), 20);
  EXPECT_EQ(callout->yOffset(), 39.5);
  EXPECT_EQ(callout->frame().height, 79);
  EXPECT_EQ(callout->center(), ui::Point(info->center().x, info->center().y - 39.5));
  // The pointer's tip ends just over the marker's head.
  const double tip = callout->frame().y + 0.5 + 79 - 56 + 20 + 15;
  // With the marker 44 points high, its top is 22 above its centre, while the callout's top is 79
  // above it. The sum adds 58.5 to the latter, so the tip is 20.5 above the centre, which is 1.5
  // below the marker's top.
  EXPECT_NEAR(tip, info->frame().y + 1.5, 1e-9);
}

// Added without a label, the marker starts unselected and lets a touch at its middle fall through.
// Selecting it switches on touches, dragging and the callout; deselecting takes dragging and the
// callout away.
TEST_F(MarkerPlacementTest, AUserMarkerTakesTouchesAndMovesItsCalloutOnlyWhileSelected) {
  auto place = userPlace(true);
  map_->addMarkerWithAnnotationShowLabel(place, false);
  const auto marker = std::dynamic_pointer_cast<ORVUserMarker>(map_->markerForAnnotation(*place));
  ASSERT_TRUE(marker);
  EXPECT_FALSE(marker->isUserInteractionEnabled());
  EXPECT_FALSE(marker->draggable());
  EXPECT_NE(window_->hitTestWithEvent(inWindow(*marker)), marker) << "touches pass to the map";

  marker->setSelectedAnimated(true, false);
  EXPECT_TRUE(marker->isUserInteractionEnabled());
  EXPECT_TRUE(marker->draggable());
  ASSERT_TRUE(marker->calloutView());
  EXPECT_EQ(window_->hitTestWithEvent(inWindow(*marker)), marker);
  marker->setCenter({100, 200});
  EXPECT_EQ(marker->calloutView()->center(), ui::Point(100, 172)) << "28 points above";

  marker->setSelectedAnimated(false, false);
  EXPECT_FALSE(marker->draggable());
  EXPECT_FALSE(marker->calloutView());
}

// Dragging runs on a virtual clock: the drag starts 0.3 s after touch-down.
class PinDragTest : public MarkerPlacementTest {
 protected:
  // The place is added with a label, since a user marker can be dragged only while selected.
  // start_ is read from the virtual clock, and the touches' timestamps are counted from it.
  void SetUp() override {
    MarkerPlacementTest::SetUp();
    place_ = userPlace(true);
    map_->addMarkerWithAnnotationShowLabel(place_, true);
    marker_ = std::dynamic_pointer_cast<ORVUserMarker>(map_->markerForAnnotation(*place_));
    ASSERT_TRUE(marker_ && marker_->draggable());
    start_ = clock_.now();
  }

  // The moved place stores itself 2 s later and asks for a push 30 s after
  // that: both run while the fakes are there.
  void TearDown() override {
    wait(ORVPrivateUserMapObject::kStoreDelay + ORVPrivateUserMapObject::kPushDelay + 1);
    MarkerPlacementTest::TearDown();
  }

  // Takes no real time for the delay: the clock jumps ahead and one pump then runs what has come
  // due on the main loop.
  void wait(double seconds) {
    clock_.advance(seconds);
    base::RunLoop::main().pump();
  }

  base::VirtualClock clock_;
  // Built after clock_ and destroyed before it, by the order of declaration, so the override does
  // not outlive its clock. As a member it is in force before SetUp runs, so delays begun there go
  // by the virtual clock.
  base::ScopedClockOverride useClock_{clock_};
  std::shared_ptr<ORVPrivateUserMapObject> place_;
  std::shared_ptr<ORVUserMarker> marker_;
  double start_ = 0;
};

// The finger lifts at 0.2 s, before the 0.3 s start. The clock then runs on to 0.7 s, so a start
// that had not been called off would show as a drag.
TEST_F(PinDragTest, ALiftWithinTheDelayDoesNotDragAndADoubleTapReachesTheTapDelegate) {
  const ui::Point p = inWindow(*marker_);
  ASSERT_TRUE(window_->injectTouchesBegan({p}, start_));
  wait(0.2);
  window_->injectTouchesEnded(start_ + 0.2);
  wait(0.5);
  EXPECT_FALSE(map_->draggingMarker());
  EXPECT_EQ(marker_->dragState(), ORVMarker::kDragStateNone);
  EXPECT_TRUE(map_->isScrollEnabled());
  EXPECT_TRUE(taps_->doubleTaps.empty());

  // Two quick taps: the second is a double tap at that point of the map.
  ASSERT_TRUE(window_->injectTouchesBegan({p}, start_ + 1));
  // The first tap lifts 0.05 s after touch-down and the second lands 0.1 s later. The lone tap
  // from before ended 0.8 s earlier and must not pair up with the first: one double tap in all is
  // expected.
  window_->injectTouchesEnded(start_ + 1.05);
  ASSERT_TRUE(window_->injectTouchesBegan({p}, start_ + 1.15));
  window_->injectTouchesEnded(start_ + 1.2);
  wait(1);
  ASSERT_EQ(taps_->doubleTaps.size(), 1u);
  const ui::Point inLayer = map_->mapView()->convertPointFromView(p, nullptr);
  EXPECT_NEAR(taps_->doubleTaps.front().x, inLayer.x, 1e-9);
  EXPECT_NEAR(taps_->doubleTaps.front().y, inLayer.y, 1e-9);
  EXPECT_FALSE(map_->draggingMarker());
}

// Lifts the pin at 0.3 s, moves it in two steps and drops it, then works out from its anchor where
// the place should be. The moves and the drop are not followed by a pump: they must take effect as
// the touches are injected.
TEST_F(PinDragTest, ADroppedPinMovesItsPlaceToTheCoordinateUnderItsStar) {
  const ui::Point p = inWindow(*marker_);
  const ui::Point startAnchor = marker_->anchorPoint();
  const ui::Size offset = marker_->pinnedOffset();
  ASSERT_EQ(offset, ui::Size(0, 12)) << "a pinned pin stands on its star's middle";
  ASSERT_TRUE(window_->injectTouchesBegan({p}, start_));
  wait(0.3);
  ASSERT_EQ(map_->draggingMarker(), marker_);
  EXPECT_FALSE(map_->isScrollEnabled());
  EXPECT_EQ(marker_->dragState(), ORVMarker::kDragStateDragging);
  EXPECT_TRUE(marker_->image().samePixels(ui::imageNamed(ORVUserMarker::kPinnedDraggingImage)));
  EXPECT_FALSE(marker_->image().samePixels(ui::imageNamed(ORVUserMarker::kPinnedImage)));
  {
    gfx::RecordingContext context(100, 100);
    // Draws into a recorder and looks at the order of calls: the first fill must be the shadow, a
    // third-opaque black, under whatever is painted later.
    marker_->drawRect(context, marker_->bounds());
    const auto fills = context.callsOf(Kind::Fill);
    ASSERT_FALSE(fills.empty());
    EXPECT_EQ(fills.front().color, gfx::Color::black().withAlpha(1.0 / 3)) << "lifted: a shadow";
  }

  window_->injectTouchesMoved({{p.x + 15, p.y + 10}}, start_ + 0.4);
  window_->injectTouchesMoved({{p.x + 30, p.y + 20}}, start_ + 0.5);
  window_->injectTouchesEnded(start_ + 0.6);
  EXPECT_FALSE(map_->draggingMarker());
  EXPECT_TRUE(map_->isScrollEnabled());
  EXPECT_EQ(marker_->dragState(), ORVMarker::kDragStateNone);

  // The star's middle, 30 and 20 view points on: the anchor less the offset.
  const ui::Point anchor = marker_->anchorPoint();
  EXPECT_NEAR(anchor.x, startAnchor.x + 30, 1e-9);
  EXPECT_NEAR(anchor.y, startAnchor.y + 20, 1e-9);
  const double z = map_->zoomScale();
  // The anchor stands 12 points below the place's spot. The offset is in view points, so it is
  // taken off before dividing by the zoom scale: at a scale of 0.5, an anchor y of 212 gives (212
  // - 12) / 0.5 = 400.
  const device::Coordinate expected =
      map_->coordinateForPoint({(anchor.x - offset.width) / z, (anchor.y - offset.height) / z});
  EXPECT_EQ(place_->coordinate(), expected);
  const device::Coordinate original = map_->coordinateForPoint(
      {(startAnchor.x - offset.width) / z, (startAnchor.y - offset.height) / z});
  EXPECT_NEAR(original.latitude, kPlacementCentre.latitude, 1e-9) << "before: the place itself";
  EXPECT_NEAR(original.longitude, kPlacementCentre.longitude, 1e-9);
  // The pin stays where it was dropped at every zoom.
  const ui::Point projected = marker_->projectedPoint();
  // Sets the present scale once more, zoom times screen scale. The anchor must come out of the
  // projected point again, so a drop that had moved the pin but not that point would show here as
  // a jump back.
  marker_->setNewScale(map_->zoomScale() * map_->screenScale());
  EXPECT_NEAR(marker_->anchorPoint().x, anchor.x, 1e-6);
  EXPECT_NEAR(marker_->anchorPoint().y, anchor.y, 1e-6);
  EXPECT_EQ(marker_->projectedPoint(), projected);
  EXPECT_TRUE(marker_->image().samePixels(ui::imageNamed(ORVUserMarker::kPinnedImage)))
      << "the pinned image again";
  EXPECT_FALSE(marker_->calloutView() && marker_->calloutView()->center().x != marker_->center().x);
}

}  // namespace
}  // namespace mapviewtest
