// The annotation manager: which annotations a tile answers, when crowded
// tiles fold into one aggregate, how a shown aggregate is kept up to date
// and dropped, tile borders, and the lists changed from another thread.
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "mapview/tiles/ORVMapTileDataSource.h"
#include "mapview/view/MapViewTestSupport.h"
#include "mapview/view/ORVAggregatedAnnotationEntry.h"
#include "mapview/view/ORVAnnotationManager.h"
#include "mapview/view/ORVCombinedPin.h"
#include "mapview/view/ORVMapTiledScrollView.h"
#include "mapview/view/ORVMarker.h"
#include "places/ORVMapObject.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/UITesting.h"

namespace mapviewtest {
namespace {

const ORVColor kRed{1, 0, 0, 1};
const ORVColor kGreen{0, 0.6, 0, 1};
const ORVColor kBlue{0, 0, 1, 1};
const ORVColor kYellow{1, 0.9, 0, 1};
const ORVColor kPurple{0.5, 0, 0.5, 1};

// The middle of the north town.
const device::Coordinate kCentre{60.1700, 24.9500};

// The fixture keeps a map view of 320 by 480 points and a manager side by side without connecting
// them. A test passes the map to the manager by hand through query, so the manager's answers can
// be checked apart from the layout pass; a test that wants the layout pass to ask the questions
// attaches the manager to the map itself.
class AnnotationManagerTest : public MapViewTest {
 protected:
  void SetUp() override {
    MapViewTest::SetUp();
    map_ = showMapView({0, 0, 320, 480}, tileSourceFor(northTown()));
  }

  // The tile of the town's middle at `zoom`.
  ORVTileCoord tileAt(int zoom) const { return grid_.coordToTileAtResolution(kCentre, zoom); }

  // The i-th of n points spread over the inside of the tile, away from its edges.
  device::Coordinate pointIn(const ORVTileCoord& tile, int i, int n) const {
    // The tile's origin is its north-west corner, so eastings grow from it and northings shrink.
    // Columns run from 10 to 90 percent of the width and rows cycle through 20, 40, 60 and 80
    // percent of the height. With n = 6, point 0 lies at 0.1 + 0.8 * 0.5 / 6 = 0.167 of the width
    // and point 5 at 0.833. For i below n each point has its own easting and stays off the
    // borders, so no rounding can move it into a neighbour tile.
    const ORVMercatorRect r = grid_.tileToRect(tile);
    const ORVMercatorPoint p{r.origin.easting + r.size.width * (0.1 + 0.8 * (i + 0.5) / n),
                             r.origin.northing - r.size.height * (0.2 + 0.2 * (i % 4))};
    device::Coordinate c;
    ORVTileGrid::coordinateFromMercator(p, c.latitude, c.longitude);
    return c;
  }

  // The colour and the pinned flag are what the manager sorts by when it folds a tile, so both are
  // set before the annotation is handed over.
  std::shared_ptr<TestAnnotation> annotationIn(const ORVTileCoord& tile, int i, int n,
                                               const ORVColor& color, bool pinned = false) {
    auto a = std::make_shared<TestAnnotation>(pointIn(tile, i, n));
    a->pinColor = color;
    a->setPinned(pinned);
    return a;
  }

  // A query is more than a lookup: it can create, update or drop the tile's aggregate and take
  // markers off the map it is given. Tests therefore depend on how often and in which order they
  // call it.
  ORVAnnotationManager::Annotations query(const ORVTileCoord& tile) {
    return manager_.annotationsForTileCoordMapView(tile, *map_);
  }

  const ORVOpenStreetMapProjection grid_{};
  std::shared_ptr<ORVAnnotationManager> sharedManager_ = std::make_shared<ORVAnnotationManager>();
  // Refers to the object held by sharedManager_, which must stay declared above it because members
  // are initialised in declaration order. The shared pointer itself is needed where the map view
  // is to be given the manager.
  ORVAnnotationManager& manager_ = *sharedManager_;
  std::shared_ptr<ORVMapTiledScrollView> map_;
};

// Gives null for a plain annotation. The result is a borrowed pointer, valid while some shared
// pointer, such as the query's answer, keeps the annotation alive.
ORVAggregatedAnnotationEntry* asAggregate(const std::shared_ptr<ORVAnnotation>& a) {
  return dynamic_cast<ORVAggregatedAnnotationEntry*>(a.get());
}

TEST_F(AnnotationManagerTest, CrowdedTilesAtZoom15AndBelowFoldTheirUnpinnedAnnotations) {
  struct Case {
    int zoom;
    std::vector<ORVColor> unpinned;
    int pinned;
    // With 0 the expected answer is the aggregate followed by the pinned annotations, so its size
    // is 1 + pinned and not 0.
    std::size_t answered;  // annotations, or 0 for one aggregate
    std::vector<ORVColor> colors;
  };
  const std::vector<ORVColor> six{kRed, kGreen, kRed, kBlue, kGreen, kYellow};
  // The rows sit on both sides of each limit. Five unpinned annotations stay single and six fold;
  // zoom 15 still folds and zoom 16 does not. Pinned ones don't count towards the six: the last
  // row has 5 + 3 = 8 annotations in its tile and still answers all 8 singly.
  const Case cases[] = {
      {12, {kRed, kGreen, kRed, kBlue, kGreen}, 0, 5, {}},
      {12, six, 0, 0, {kRed, kGreen, kBlue, kYellow}},
      {15, six, 0, 0, {kRed, kGreen, kBlue, kYellow}},
      {16, six, 0, 6, {}},
      {14, six, 2, 0, {kRed, kGreen, kBlue, kYellow}},
      {14, {kRed, kGreen, kRed, kBlue, kGreen}, 3, 8, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("zoom " + std::to_string(c.zoom) + ", " + std::to_string(c.unpinned.size()) +
                 " unpinned, " + std::to_string(c.pinned) + " pinned");
    // A fresh manager for each row, so that neither annotations nor an aggregate of the row before
    // can count in this one.
    ORVAnnotationManager manager;
    const ORVTileCoord tile = tileAt(c.zoom);
    // Both groups share one numbering, so no two annotations coincide. With six unpinned and two
    // pinned, n is 8, the pinned ones take points 0 and 1 and the unpinned ones points 2 to 7.
    const int n = static_cast<int>(c.unpinned.size()) + c.pinned;
    // Pinned annotations first, so that the last of the tile is unpinned;
    // their colour never joins the aggregate's.
    for (int i = 0; i < c.pinned; ++i)
      manager.addAnnotation(annotationIn(tile, i, n, kPurple, true));
    for (std::size_t i = 0; i < c.unpinned.size(); ++i) {
      manager.addAnnotation(annotationIn(tile, c.pinned + static_cast<int>(i), n, c.unpinned[i]));
    }
    const auto all = manager.annotations();
    const auto answer = manager.annotationsForTileCoordMapView(tile, *map_);
    if (c.answered > 0) {
      EXPECT_EQ(answer.size(), c.answered);
      EXPECT_EQ(answer, all) << "the tile's annotations in insertion order";
      EXPECT_TRUE(manager.aggregatedAnnotations().empty());
      continue;
    }
    // The aggregate, then the pinned annotations, which are never folded in.
    ASSERT_EQ(answer.size(), 1u + c.pinned);
    // The raw pointer is good for the rest of this pass because the answer still holds the
    // aggregate.
    const auto* aggregate = asAggregate(answer.front());
    ASSERT_NE(aggregate, nullptr);
    for (int i = 0; i < c.pinned; ++i) EXPECT_EQ(answer[1 + i], all[i]);
    EXPECT_EQ(aggregate->numberOfAggregatedPins(), static_cast<long>(c.unpinned.size()));
    // Red, green, red, blue, green, yellow gives red, green, blue, yellow: a repeated colour is
    // listed once, at its first place.
    EXPECT_EQ(aggregate->colors(), c.colors) << "distinct, in first-seen order";
    EXPECT_EQ(aggregate->coordinate(), all.back()->coordinate()) << "at the tile's last one";
    EXPECT_EQ(manager.aggregatedAnnotations().size(), 1u);
  }
}

// Places 0 to 5 are unpinned and 6 and 7 pinned, so the tile has exactly the six it needs to fold.
// Place 2 is selected: if selection took it out of the count, five would remain and the tile would
// answer eight single places.
TEST_F(AnnotationManagerTest, AggregatingRemovesTheUnpinnedMarkersButNotPinnedOrSelectedOnes) {
  const ORVTileCoord tile = tileAt(14);
  std::vector<std::shared_ptr<ORVMapObject>> places;
  for (int i = 0; i < 8; ++i) {
    places.push_back(makePlace(100 + i, pointIn(tile, i, 8), kRed, i >= 6));
    manager_.addAnnotation(places.back());
    // Every place gets its marker before the query, since the test is about which of them the
    // query takes off the map.
    ASSERT_TRUE(map_->addMarkerWithAnnotationShowLabel(places.back(), false));
  }
  const auto selected = map_->markerForAnnotation(*places[2]);
  selected->setSelectedAnimated(true, false);

  const auto answer = query(tile);
  ASSERT_EQ(answer.size(), 3u) << "the aggregate and the two pinned places";
  EXPECT_EQ(asAggregate(answer.front())->numberOfAggregatedPins(), 6)
      << "the selected one still counts";
  // Places 2, 6 and 7 keep their markers and the other five lose theirs. The selected place is
  // folded into the count and yet stays visible.
  for (int i = 0; i < 8; ++i) {
    const bool kept = i == 2 || i >= 6;
    EXPECT_EQ(map_->markerForAnnotation(*places[i]) != nullptr, kept) << "place " << i;
  }
}

// The map view places the answered pins: a pinned place in a crowded tile
// gets its marker beside the aggregate even when it had none before.
TEST_F(AnnotationManagerTest, APinnedPlaceInACrowdedTileGetsItsMarkerBesideTheAggregate) {
  // Zoom and centre are set before the manager is attached, so that the layout pass asks for the
  // crowded tile at zoom 14, where folding applies.
  map_->setZoom(14);
  map_->setCenterCoordinate(kCentre);
  const ORVTileCoord tile = tileAt(14);
  auto pinned = makePlace(1, pointIn(tile, 3, 9), kPurple, true);
  std::vector<std::shared_ptr<ORVAnnotation>> all{pinned};
  for (int i = 0; i < 8; ++i) {
    // The pinned place has point 3 of the nine, so the loop's fourth place moves to point 8, which
    // the loop would not reach otherwise. All nine places keep distinct positions.
    all.push_back(makePlace(10 + i, pointIn(tile, i == 3 ? 8 : i, 9), kRed));
  }
  map_->setAnnotationManager(sharedManager_);
  map_->addAnnotations(all);
  // No query is made by hand here: the layout pass asks the manager for the tiles and turns the
  // answers into markers.
  window_->layoutIfNeeded();
  ASSERT_EQ(manager_.aggregatedAnnotations().size(), 1u);
  EXPECT_TRUE(map_->markerForAnnotation(*manager_.aggregatedAnnotations().front()));
  EXPECT_TRUE(map_->markerForAnnotation(*pinned)) << "the pin shows";
  // Counts from 1 because the pinned place is the first entry of the list.
  for (std::size_t i = 1; i < all.size(); ++i) EXPECT_FALSE(map_->markerForAnnotation(*all[i]));
  map_->setAnnotationManager(nullptr);
}

TEST_F(AnnotationManagerTest, AShownAggregateIsUpdatedByARequeryAndForgottenByAddAnnotations) {
  const ORVTileCoord tile = tileAt(13);
  // Six annotations on a grid of eight points leave points 6 and 7 free for the two that are added
  // later.
  for (int i = 0; i < 6; ++i) manager_.addAnnotation(annotationIn(tile, i, 8, kGreen));
  auto first = query(tile);
  ASSERT_EQ(first.size(), 1u);
  // The marker has to be on the map before the next query, because its presence decides whether
  // the aggregate is answered again or just updated in place.
  ASSERT_TRUE(map_->addMarkerWithAnnotationShowLabel(first.front(), false));
  auto marker =
      std::dynamic_pointer_cast<ORVCombinedPin>(map_->markerForAnnotation(*first.front()));
  ASSERT_TRUE(marker);
  EXPECT_EQ(marker->labelText(), "6");

  // A seventh annotation without forgetting the aggregates, before the
  // others (the aggregate lies at the tile's last annotation): the same one
  // is shown, with the new count.
  auto all = manager_.annotations();
  // At the front, the new annotation leaves the one at point 5 last in the tile, so the
  // aggregate's coordinate does not change and the count is the thing that does.
  all.insert(all.begin(), annotationIn(tile, 7, 8, kBlue));
  manager_.setAnnotations(all);
  EXPECT_TRUE(query(tile).empty()) << "its marker is on the map already";
  ASSERT_EQ(manager_.aggregatedAnnotations().size(), 1u);
  // Compares the pointers: it is the same object with a changed count, which is why the marker
  // already on the map can follow it from 6 to 7.
  EXPECT_EQ(manager_.aggregatedAnnotations().front(), first.front());
  EXPECT_EQ(asAggregate(first.front())->numberOfAggregatedPins(), 7);
  EXPECT_EQ(marker->labelText(), "7");

  // addAnnotations forgets the aggregates: the next query makes a new one.
  manager_.addAnnotations({annotationIn(tile, 6, 8, kBlue)});
  EXPECT_TRUE(manager_.aggregatedAnnotations().empty());
  const auto again = query(tile);
  // The old aggregate's marker does not suppress this answer, since the new aggregate is another
  // object. Its count is 6 + 1 + 1 = 8.
  ASSERT_EQ(again.size(), 1u);
  EXPECT_NE(again.front(), first.front());
  EXPECT_EQ(asAggregate(again.front())->numberOfAggregatedPins(), 8);
}

// The tile starts with exactly six annotations, so taking one away is enough to bring it under the
// limit. The change takes effect at the next query, which answers the five single annotations and
// clears away the aggregate and its marker.
TEST_F(AnnotationManagerTest, AnAggregateThatNoLongerStandsForItsTileGoesWithItsMarker) {
  const ORVTileCoord tile = tileAt(14);
  std::vector<std::shared_ptr<TestAnnotation>> annotations;
  for (int i = 0; i < 6; ++i) {
    annotations.push_back(annotationIn(tile, i, 6, kRed));
    manager_.addAnnotation(annotations.back());
  }
  const auto aggregate = query(tile);
  ASSERT_EQ(aggregate.size(), 1u);
  ASSERT_TRUE(map_->addMarkerWithAnnotationShowLabel(aggregate.front(), false));

  manager_.removeAnnotation(*annotations.front());
  EXPECT_EQ(query(tile).size(), 5u);
  EXPECT_TRUE(manager_.aggregatedAnnotations().empty());
  EXPECT_FALSE(map_->markerForAnnotation(*aggregate.front())) << "its marker left the map";

  // At zoom 16 a tile never aggregates and drops the aggregates inside it.
  manager_.addAnnotation(annotations.front());
  const auto again = query(tile);
  ASSERT_EQ(again.size(), 1u);
  // The fine tile is taken at the aggregate's own coordinate. A zoom 14 tile covers 16 tiles of
  // zoom 16, and a query of one that does not contain the aggregate would not show the rule.
  const ORVTileCoord fine = grid_.coordToTileAtResolution(again.front()->coordinate(), 16);
  // Called for its effect on the aggregates; the answer itself is not looked at.
  query(fine);
  EXPECT_TRUE(manager_.aggregatedAnnotations().empty());
}

TEST_F(AnnotationManagerTest, AShownAggregateWhoseMarkerWasTakenOffTheMapIsAnsweredAgain) {
  const ORVTileCoord tile = tileAt(14);
  for (int i = 0; i < 6; ++i) manager_.addAnnotation(annotationIn(tile, i, 6, kRed));
  const auto first = query(tile);
  ASSERT_EQ(first.size(), 1u);
  ASSERT_TRUE(map_->addMarkerWithAnnotationShowLabel(first.front(), false));
  // The marker is on the map and nothing has changed, so there is nothing new to place.
  EXPECT_TRUE(query(tile).empty());
  // A new layer view takes every marker off the map.
  map_->setupMapLayerViewWithDataSourceTapDetectingViewDelegate(tileSourceFor(northTown()), {});
  const auto again = query(tile);
  ASSERT_EQ(again.size(), 1u) << "else the tile would show neither the aggregate nor its pins";
  // The manager kept its aggregate through the loss of the marker and answers that same object. It
  // must look at the map's markers each time and not remember that it has answered once.
  EXPECT_EQ(again.front(), first.front());
}

TEST_F(AnnotationManagerTest, AnAnnotationOnATileBorderBelongsToExactlyOneTile) {
  const ORVTileCoord tile = tileAt(16);
  const ORVMercatorRect r = grid_.tileToRect(tile);
  // The tile's north-west corner, on four tiles' borders at once; and the
  // middle of its east edge.
  auto corner = std::make_shared<TestAnnotation>();
  // The Mercator point is set directly. Going through latitude and longitude could round it off
  // the border, and the test would then no longer be about a border.
  corner->mercator = r.origin;
  auto east = std::make_shared<TestAnnotation>();
  east->mercator =
      ORVMercatorPoint{r.origin.easting + r.size.width, r.origin.northing - r.size.height / 2};
  manager_.addAnnotations({corner, east});
  int cornerShown = 0, eastShown = 0;
  for (std::uint32_t dx : {0u, 1u, 2u}) {
    for (std::uint32_t dy : {0u, 1u, 2u}) {
      // The offsets 0 to 2 with 1 taken off cover the tile and its eight neighbours, which include
      // each tile that touches either point.
      const ORVTileCoord t{tile.x - 1 + dx, tile.y - 1 + dy, tile.zoom};
      for (const auto& a : query(t)) {
        if (a == corner) {
          ++cornerShown;
          EXPECT_EQ(t, tile) << "west and north edges belong to the tile";
        }
        if (a == east) {
          ++eastShown;
          EXPECT_EQ(t, (ORVTileCoord{tile.x + 1, tile.y, tile.zoom})) << "the east neighbour";
        }
      }
    }
  }
  // The totals are needed beside the checks inside the loop, which would also pass if no tile
  // answered the point at all.
  EXPECT_EQ(cornerShown, 1);
  EXPECT_EQ(eastShown, 1);
}

TEST_F(AnnotationManagerTest, TheListsAndTheBoundingBoxOfAddedAnnotations) {
  EXPECT_FALSE(manager_.addAnnotations({})) << "no rectangle for nothing";
  auto a = makePlace(7, {60.1600, 24.9300}, kRed);
  auto b = makePlace(8, {60.1800, 24.9700}, kBlue);
  // Shares just the id 7 with the first place; coordinate and colour differ. That lets the removal
  // below show that equality goes by the id.
  auto sameAsA = makePlace(7, {60.1650, 24.9350}, kGreen);
  // Rectangles are in degrees with the longitude as x and the latitude as y. A single annotation
  // gives one of zero size at its position.
  EXPECT_EQ(manager_.addAnnotation(a), ui::Rect(24.9300, 60.1600, 0, 0));
  const auto box = manager_.addAnnotations({b, sameAsA, a});
  ASSERT_TRUE(box);
  // The box spans the three annotations of this call: longitudes 24.93 to 24.97 and latitudes
  // 60.16 to 60.18, so it starts at the smallest of each and measures 0.04 by 0.02.
  EXPECT_NEAR(box->x, 24.9300, 1e-12);
  EXPECT_NEAR(box->y, 60.1600, 1e-12);
  EXPECT_NEAR(box->width, 0.04, 1e-12);
  EXPECT_NEAR(box->height, 0.02, 1e-12);
  EXPECT_EQ(manager_.annotations().size(), 4u) << "duplicates are kept";

  // Removing one removes every entry equal to it (same map-database id).
  manager_.removeAnnotation(*a);
  const auto left = manager_.annotations();
  // Of the four entries three have the id 7, the first place twice and its double once, so one
  // removal leaves a single entry.
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left.front(), b);

  // The list answered is a copy.
  auto copy = manager_.annotations();
  copy.clear();
  EXPECT_EQ(manager_.annotations().size(), 1u);
  manager_.removeAllAnnotations();
  EXPECT_TRUE(manager_.annotations().empty());
}

// Annotations arrive from the map screen's background work while the layout
// pass queries tiles on the main thread.
TEST_F(AnnotationManagerTest, AnnotationsAddedFromAnotherThreadWhileTilesAreQueried) {
  const ORVTileCoord tile = tileAt(14);
  // Atomic because the adder writes it while the main thread reads it in the loop condition.
  std::atomic<bool> done{false};
  std::thread adder([&] {
    for (int batch = 0; batch < 40; ++batch) {
      ORVAnnotationManager::Annotations annotations;
      // Each batch alone is far above the folding limit, and 40 batches of 25 make the 1000
      // expected at the end.
      for (int i = 0; i < 25; ++i) {
        auto a = std::make_shared<TestAnnotation>(pointIn(tile, i, 25));
        annotations.push_back(a);
      }
      manager_.addAnnotations(annotations);
    }
    done = true;
  });
  int queries = 0;
  // At least five queries run even if the adder finishes before the loop starts.
  while (!done || queries < 5) {
    const auto answer = query(tile);
    // The answer is empty until the first batch arrives and one aggregate afterwards. The check is
    // a non-fatal one: an ASSERT would leave the test with the thread still joinable, and
    // destroying such a thread ends the program.
    EXPECT_TRUE(answer.size() < 6) << "never six or more single ones at zoom 14";
    manager_.annotations();
    ++queries;
  }
  // Joined before the totals are compared, and before the locals that the thread uses by reference
  // go out of scope.
  adder.join();
  EXPECT_EQ(manager_.annotations().size(), 1000u);
  const auto answer = query(tile);
  ASSERT_EQ(answer.size(), 1u);
  EXPECT_EQ(asAggregate(answer.front())->numberOfAggregatedPins(), 1000);
}

}  // namespace
}  // namespace mapviewtest
