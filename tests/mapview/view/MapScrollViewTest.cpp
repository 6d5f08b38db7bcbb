// The map scroll view: its mercator mapping, the zoom model, conversions
// between coordinates and points, centring (and re-centring on another
// installed map), the legend's scale, and orvane-mapview on a generated town.
#include <cmath>
#include <memory>

#include <gtest/gtest.h>

#include "catalogue/model/ORVMap.h"
#include "catalogue/model/ORVTileGeometry.h"
#include "mapview/tiles/ORVMapTileDataSource.h"
#include "mapview/view/MapViewTestSupport.h"
#include "mapview/view/ORVMapLegendDelegate.h"
#include "mapview/view/ORVMapOverlayView.h"
#include "mapview/view/ORVMapTiledLayerView.h"
#include "mapview/view/ORVMapTiledScrollView.h"
#include "mapview/view/ORVMercatorToScreenProjection.h"
#include "platform/base/Files.h"
#include "platform/gfx/ImageIO.h"
#include "support/BuildPaths.h"
#include "support/ProgramRun.h"

namespace mapviewtest {
namespace {

constexpr double kDegreesPrecision = 1e-9;

bool nearCoordinate(const device::Coordinate& a, const device::Coordinate& b, double degrees) {
  return std::abs(a.latitude - b.latitude) <= degrees &&
         std::abs(a.longitude - b.longitude) <= degrees;
}

// Great-circle distance in metres on the mean-radius sphere.
double groundMetres(const device::Coordinate& a, const device::Coordinate& b) {
  constexpr double r = 6371008.8, k = 0.017453292519943295;
  const double dLat = (b.latitude - a.latitude) * k, dLon = (b.longitude - a.longitude) * k;
  const double h =
      std::sin(dLat / 2) * std::sin(dLat / 2) +
      std::cos(a.latitude * k) * std::cos(b.latitude * k) * std::sin(dLon / 2) * std::sin(dLon / 2);
  return 2 * r * std::asin(std::sqrt(h));
}

struct RecordingLegend : ORVMapLegendDelegate {
  std::vector<double> metersPerPixel;
  int redraws = 0;
  void setMetersPerPixel(double m) override { metersPerPixel.push_back(m); }
  void redraw() override { ++redraws; }
};

TEST(MercatorToScreenProjectionTest, OneSinglePrecisionScaleServesBothAxes) {
  ORVMercatorToScreenProjection mapping(ui::Rect(0, 0, 3, 7));
  mapping.setProjectedBounds({{500, 200}, {1000, 1000}});
  // (float)(1000 / 3) = 333.33334350585938 and (float)(1000 / 7) =
  // 142.85714721679688; their float sum halved.
  EXPECT_EQ(mapping.metersPerPoint(), 238.09524536132812f);
  const ui::Point p = mapping.pointForMercator({1500, 1200});
  EXPECT_DOUBLE_EQ(p.x, 1000 / 238.09524536132812);
  EXPECT_DOUBLE_EQ(p.y, 7 - 1000 / 238.09524536132812);
  const ORVMercatorPoint back = mapping.mercatorForPoint(p);
  EXPECT_NEAR(back.easting, 1500, 1e-9);
  EXPECT_NEAR(back.northing, 1200, 1e-9);
  // Metres per point at 60 degrees: the ground shrinks by cos(60).
  EXPECT_EQ(mapping.reportedMetersPerPoint(60), 119.04762268066406f);
  // A point beyond the planet's east edge comes back on its west side.
  mapping.setProjectedBounds({{20000000, 0}, {1000, 1000}});
  EXPECT_LT(mapping.mercatorForPoint({200, 0}).easting, 0);
}

class MapScrollViewTest : public MapViewTest {};

TEST_F(MapScrollViewTest, TheZoomScaleMapsToZoomLevelsAndResolutions) {
  auto view = showMapView({0, 0, 320, 480}, tileSourceFor(northTown()));
  ASSERT_TRUE(view->mapView());
  EXPECT_EQ(view->maximumZoomScale(), 0.5);
  EXPECT_DOUBLE_EQ(view->minimumZoomScale(), 0.800000011920929 / 512);
  EXPECT_EQ(view->zoomScale(), 0.5) << "set up at the maximum";
  EXPECT_EQ(view->contentSize(), view->mapView()->dataSource()->mapSize());
  struct Case {
    double zoomScale;
    double zoom;
    int resolution;
    double tileViewPoints;  // one tile of the resolution on screen
  };
  const double minimum = view->minimumZoomScale();
  for (const Case& c : {Case{0.5, 18, 18, 320}, Case{0.375, 18 - std::log2(1 / 0.75), 18, 240},
                        Case{0.25, 17, 17, 320}, Case{0.1, 18 - std::log2(5), 16, 256},
                        Case{minimum, 10 - std::log2(1.25), 10, 256}}) {
    view->setZoomScale(c.zoomScale);
    SCOPED_TRACE(c.zoomScale);
    EXPECT_NEAR(view->zoom(), c.zoom, 1e-6);
    EXPECT_EQ(view->resolution(), c.resolution);
    EXPECT_NEAR(view->scaleNormalizedByResolution() * 320, c.tileViewPoints, 1e-4);
    const ORVTileCoord origin = view->mapView()->dataSource()->originTileAtResolution(c.resolution);
    EXPECT_EQ(view->colOffset(), static_cast<std::int32_t>(origin.x));
    EXPECT_EQ(view->rowOffset(), static_cast<std::int32_t>(origin.y));
  }
  view->setZoom(17);
  EXPECT_EQ(view->zoomScale(), 0.25);
  EXPECT_EQ(view->zoom(), 17);
}

TEST_F(MapScrollViewTest, PointsAndCoordinatesConvertBothWays) {
  auto view = showMapView({0, 0, 320, 480}, tileSourceFor(northTown()));
  const device::Coordinate centre = tiletest::centreOf(northTown());
  for (double zoom : {18.0, 15.5, 12.0}) {
    view->setZoom(zoom);
    view->setCenterCoordinate(centre);
    for (const device::Coordinate& c :
         {centre, northTown().northWest, device::Coordinate{60.1612, 24.9801}}) {
      const ui::Point inView = view->pointForCoordinate(c);
      const ui::Point inLayer = view->mapView()->convertPointFromView(inView, view.get());
      const device::Coordinate back = view->coordinateForPoint(inLayer);
      EXPECT_NEAR(back.latitude, c.latitude, kDegreesPrecision) << "zoom " << zoom;
      EXPECT_NEAR(back.longitude, c.longitude, kDegreesPrecision) << "zoom " << zoom;
    }
    // Centred: the coordinate sits in the middle of the view.
    const ui::Point middle = view->pointForCoordinate(centre);
    EXPECT_NEAR(middle.x, view->bounds().midX(), 1) << "zoom " << zoom;
    EXPECT_NEAR(middle.y, view->bounds().midY(), 1) << "zoom " << zoom;
  }
  // The map point of a coordinate lies in the tile of the grid that holds it
  // (give or take the few points by which the mapping's bounds, 2 m inside
  // the tiles, and its single-precision scale shift it).
  view->setZoom(18);
  const ui::Point mapPoint = view->mercatorToScreenProjection().pointForMercator(
      ORVTileGrid::mercatorFromCoordinate(centre.latitude, centre.longitude));
  auto source = std::dynamic_pointer_cast<ORVMapTileDataSource>(view->mapView()->dataSource());
  const ORVTileCoord tile = source->coordToTileAtResolution(centre, 18);
  constexpr double kSlack = 0.5 + 16.0 / 320;
  EXPECT_NEAR(source->tlTile().x + mapPoint.x / 320, tile.x + 0.5, kSlack);
  EXPECT_NEAR(source->tlTile().y + mapPoint.y / 320, tile.y + 0.5, kSlack);
}

TEST_F(MapScrollViewTest, ANewFrameKeepsTheCoordinateInTheCentre) {
  auto view = showMapView({0, 0, 320, 480}, tileSourceFor(northTown()));
  const device::Coordinate c{60.1688, 24.9412};
  view->setZoom(16);
  view->setCenterCoordinate(c);
  view->setFrame({0, 0, 480, 320});
  EXPECT_EQ(view->bounds().size(), ui::Size(480, 320));
  // Each centring lands on a whole point: within two points of the middle.
  const ui::Point shown = view->pointForCoordinate(c);
  EXPECT_NEAR(shown.x, view->bounds().midX(), 2);
  EXPECT_NEAR(shown.y, view->bounds().midY(), 2);

  // No map rectangle bigger than one tile: no layer view, no centre.
  auto tiny = ORVMapTiledScrollView::create({0, 0, 320, 480}, 0, nullptr, {}, true, false);
  EXPECT_FALSE(tiny->mapView());
  EXPECT_EQ(tiny->centerCoordinate(), (device::Coordinate{1000, 1000}));
  tiny->setFrame({0, 0, 100, 100});
  EXPECT_EQ(tiny->bounds().size(), ui::Size(100, 100));
}

TEST_F(MapScrollViewTest, CentringLeavesTheBarsOutAndTheCentreReadIsTheCentreSet) {
  auto view = showMapView({0, 0, 320, 480}, tileSourceFor(northTown()));
  view->setZoom(16);
  const device::Coordinate c = tiletest::centreOf(northTown());
  view->setCenterCoordinate(c);
  // Bars over the top of the view: the centre stays where it was.
  view->setIOS7TransparentBars(64);
  EXPECT_TRUE(nearCoordinate(view->centerCoordinate(), c, 1e-5));
  for (double bars : {0.0, 64.0, 108.0}) {
    view->setIOS7TransparentBars(bars);
    // Moves north and south, east and west: each lands on the middle of
    // the part the bars leave visible, whichever way the map scrolled.
    for (const device::Coordinate& target :
         {device::Coordinate{60.18, 24.93}, device::Coordinate{60.16, 24.97}, c}) {
      SCOPED_TRACE(testing::Message() << "bars " << bars << " at " << target.latitude);
      view->setCenterCoordinate(target);
      const ui::Point shown = view->pointForCoordinate(target);
      EXPECT_NEAR(shown.x, view->bounds().midX(), 0.5);
      EXPECT_NEAR(shown.y, view->bounds().midY() + bars / 2, 0.5);
      EXPECT_TRUE(nearCoordinate(view->centerCoordinate(), target, 1e-5));
      // The centre read and set again, as a restart does: nothing moves.
      const ui::Point offset = view->contentOffset();
      for (int i = 0; i < 3; ++i) view->setCenterCoordinate(view->centerCoordinate());
      EXPECT_EQ(view->contentOffset(), offset);
    }
  }
}

TEST_F(MapScrollViewTest, CentringFarAwayReaimsTheTileSourceOnTheMapThereAndKeepsTheZoom) {
  auto source = tileSourceFor(northTown());
  auto view = showMapView({0, 0, 320, 480}, source);
  view->setZoom(15.5);
  const ORVTileCoord northOrigin = source->tlTile();

  // Within the map: only a scroll.
  const auto layerView = view->mapView();
  const device::Coordinate inTown{60.1700, 24.9300};
  view->setCenterCoordinate(inTown);
  EXPECT_EQ(view->mapView(), layerView);
  EXPECT_EQ(source->tlTile(), northOrigin);
  EXPECT_NEAR(view->centerCoordinate().latitude, inTown.latitude, 1e-5);

  // A point of the outer margin that no installed map holds: the Atlantic,
  // about 2000 km (mercator) west of the south town, seen from there.
  view->setCenterCoordinate(tiletest::centreOf(southTown()));
  const auto southLayer = view->mapView();
  const ORVTileCoord southOrigin = source->tlTile();
  const ui::Point offset = view->contentOffset();
  const ORVMercatorPoint west = ORVTileGrid::mercatorFromCoordinate(38.72, -9.18);
  const ORVMercatorPoint sea{west.easting - 2.0e6, west.northing};
  const ui::Point seaInView = view->mercatorToScreenProjection().pointForMercator(sea);
  const double v = view->zoomScale() * view->screenScale();
  ASSERT_LT(seaInView.x * v, view->mapView()->frame().minX() + v * source->boundaryLeft())
      << "the test point lies in the outer margin";
  ASSERT_GT(seaInView.x, 0) << "and inside the map rectangle";
  view->setCenterMercatorAnimated(sea, true);
  EXPECT_EQ(view->mapView(), southLayer);
  EXPECT_EQ(source->tlTile(), southOrigin);
  EXPECT_EQ(view->contentOffset(), offset) << "nothing scrolls";

  // The other town, thousands of kilometres away: a new rectangle around it,
  // a new layer view, the same zoom level, the town in the middle.
  view->setCenterCoordinate(tiletest::centreOf(northTown()));
  EXPECT_NE(view->mapView(), southLayer);
  EXPECT_EQ(source->tlTile(), northOrigin);
  EXPECT_NEAR(view->zoom(), 15.5, 1e-9);
  const device::Coordinate centre = view->centerCoordinate();
  EXPECT_NEAR(centre.latitude, tiletest::centreOf(northTown()).latitude, 1e-5);
  EXPECT_NEAR(centre.longitude, tiletest::centreOf(northTown()).longitude, 1e-5);
  EXPECT_EQ(southLayer->superview(), nullptr) << "the old layer view is gone from the map";
}

// What of the map the view shows, in map points.
ui::Rect shownMapPoints(const ORVMapTiledScrollView& view) {
  const ui::Rect b = view.bounds();
  const double v = view.zoomScale() * view.screenScale();
  return {b.x / v, b.y / v, b.width / v, b.height / v};
}

TEST_F(MapScrollViewTest, HeldToTheMapZoomingOutAndDraggingStopAtItsEdges) {
  auto view = showMapView({0, 0, 320, 480}, tileSourceFor(northTown()));
  const double widest = view->minimumZoomScale();
  view->setMapCorners(northTown().northWest, northTown().southEast);
  const ui::Rect area = view->mapArea();
  ASSERT_GT(area.width, 0);
  ASSERT_GT(view->minimumZoomScale(), widest) << "the town is smaller than the widest zoom";
  ASSERT_LE(view->minimumZoomScale(), view->maximumZoomScale());
  const ui::Point middle{160, 240};
  // Within a point of the map (centring lands on whole points).
  auto expectWithinMap = [&](const char* what) {
    const ui::Rect shown = shownMapPoints(*view);
    const double slack = 1 / (view->zoomScale() * view->screenScale());
    EXPECT_GE(shown.minX(), area.minX() - slack) << what;
    EXPECT_GE(shown.minY(), area.minY() - slack) << what;
    EXPECT_LE(shown.maxX(), area.maxX() + slack) << what;
    EXPECT_LE(shown.maxY(), area.maxY() + slack) << what;
  };

  struct Case {
    const char* what;
    double pinch;      // a pinch about the middle by this factor first
    ui::Point drag;    // then a finger drag by this much
    double shownEdge;  // which edge of the map then lines up with the view's
    char edge;         // 'l', 't', 'r', 'b' or 0 for none
  };
  for (const Case& c :
       {Case{"pinched far out", 1e-4, {0, 0}, 0, 0},
        Case{"dragged past the west edge", 1, {1e7, 0}, area.minX(), 'l'},
        Case{"dragged past the north edge", 1, {0, 1e7}, area.minY(), 't'},
        Case{"dragged past the east edge", 1, {-1e7, 0}, area.maxX(), 'r'},
        Case{"dragged past the south edge", 1, {0, -1e7}, area.maxY(), 'b'},
        Case{"zoomed in and dragged far away", 50, {-3e7, 3e7}, area.maxX(), 'r'}}) {
    SCOPED_TRACE(c.what);
    view->setZoomScale(view->minimumZoomScale() * 4);
    view->setCenterCoordinate(tiletest::centreOf(northTown()));
    view->pinchZoom(c.pinch, middle);
    if (c.pinch < 1) {
      EXPECT_EQ(view->zoomScale(), view->minimumZoomScale());
    }
    if (c.drag != ui::Point{}) {
      ASSERT_TRUE(view->beginDragging());
      view->dragBy(c.drag);
      view->endDragging(false);
    }
    expectWithinMap(c.what);
    const ui::Rect shown = shownMapPoints(*view);
    const double slack = 1 / (view->zoomScale() * view->screenScale());
    // The view stops its margin inside the edge, where the tiles' last
    // pixel does not blend with the grey beyond the map.
    const double margin = ORVMapTiledScrollView::kEdgeMargin * slack;
    switch (c.edge) {
      case 'l':
        EXPECT_NEAR(shown.minX(), c.shownEdge + margin, slack);
        break;
      case 't':
        EXPECT_NEAR(shown.minY(), c.shownEdge + margin, slack);
        break;
      case 'r':
        EXPECT_NEAR(shown.maxX(), c.shownEdge - margin, slack);
        break;
      case 'b':
        EXPECT_NEAR(shown.maxY(), c.shownEdge - margin, slack);
        break;
      default:
        break;
    }
  }

  // The map fills the view at the widest zoom: one side fits exactly, but
  // for the margin at each end.
  view->setZoomScale(0);
  const ui::Rect shown = shownMapPoints(*view);
  const double margins =
      2 * ORVMapTiledScrollView::kEdgeMargin / (view->zoomScale() * view->screenScale());
  EXPECT_TRUE(std::abs(shown.width + margins - area.width) < 1e-6 * area.width ||
              std::abs(shown.height + margins - area.height) < 1e-6 * area.height);
  expectWithinMap("at the widest zoom");

  // A result picked now is centred at the zoom the view has, the widest the
  // map allows, even one at the map's corner; the next drag brings the map
  // back to fill the view.
  for (const device::Coordinate& place :
       {tiletest::centreOf(northTown()), device::Coordinate{60.1505, 24.9895}}) {
    view->setZoomScale(0);
    view->setCenterCoordinate(place);
    EXPECT_EQ(view->zoomScale(), view->minimumZoomScale());
    const ui::Point p = view->pointForCoordinate(place);
    EXPECT_NEAR(p.x, view->bounds().midX(), 1);
    EXPECT_NEAR(p.y, view->bounds().midY(), 1);
    ASSERT_TRUE(view->beginDragging());
    view->dragBy({1, 1});
    view->endDragging(false);
    expectWithinMap("a picked result, then a drag");
  }

  // A narrower view lets the map go a little further out.
  const double before = view->minimumZoomScale();
  view->setFrame({0, 0, 200, 300});
  EXPECT_LT(view->minimumZoomScale(), before);
  expectWithinMap("after a new frame");

  // Centring on the other town re-aims the view and holds it to that town.
  view->setFrame({0, 0, 320, 480});
  view->setZoom(15);
  view->setCenterCoordinate(tiletest::centreOf(southTown()));
  const device::Coordinate centre = view->centerCoordinate();
  EXPECT_NEAR(centre.latitude, tiletest::centreOf(southTown()).latitude, 1e-4);
  EXPECT_NEAR(view->zoom(), 15, 1e-9);
  // The held area is the part the town's tiles draw, its mercator rectangle
  // 20 m inside its corners: beyond it a tile at the edge is grey.
  const ui::Rect south = view->mapArea();
  const ORVMercatorPoint northWest = ORVTileGrid::mercatorFromCoordinate(
      southTown().northWest.latitude, southTown().northWest.longitude);
  const ui::Point southCorner = view->mercatorToScreenProjection().pointForMercator(
      {northWest.easting + ORVMap::kMercatorInset, northWest.northing - ORVMap::kMercatorInset});
  EXPECT_NEAR(south.minX(), southCorner.x, 1e-6);
  EXPECT_NEAR(south.minY(), southCorner.y, 1e-6);
  ASSERT_TRUE(view->beginDragging());
  view->dragBy({-1e8, -1e8});
  view->endDragging(false);
  EXPECT_LE(shownMapPoints(*view).maxX(), south.maxX() + 1);
  EXPECT_LE(shownMapPoints(*view).maxY(), south.maxY() + 1);

  // A new layer view forgets the map until it is told it again.
  view->setupMapLayerViewWithDataSourceTapDetectingViewDelegate(view->mapView()->dataSource(), {});
  EXPECT_TRUE(view->mapArea().isEmpty());
  EXPECT_DOUBLE_EQ(view->minimumZoomScale(), widest);
  EXPECT_EQ(view->contentInset(), ui::EdgeInsets{});
}

TEST_F(MapScrollViewTest, TheLegendAndTheOverlaysFollowTheZoom) {
  auto view = showMapView({0, 0, 320, 480}, tileSourceFor(northTown()));
  view->setZoom(15);  // no legend yet: nothing to tell
  auto legend = std::make_shared<RecordingLegend>();
  view->setMapLegendDelegate(legend);
  auto overlay = std::make_shared<ORVMapOverlayView>(ui::Rect(0, 0, 10, 10));
  overlay->setProjectedPoint({1000, 500});
  view->addSubview(overlay);
  view->setCenterCoordinate(tiletest::centreOf(northTown()));
  // A scroll tells the legend the scale of its latitude without a redraw.
  EXPECT_EQ(legend->redraws, 0);

  view->setZoom(16);
  ASSERT_FALSE(legend->metersPerPixel.empty());
  EXPECT_GE(legend->redraws, 1) << "a zoom redraws the legend";
  EXPECT_EQ(overlay->center(), ui::Point(250, 125))
      << "projected point x zoom scale (1/8) x screen scale (2)";
  // The scale bar measures the ground at the view's latitude (60 degrees):
  // 100 view points across the middle of the view.
  const double perPoint = legend->metersPerPixel.back();
  const ui::Rect b = view->bounds();
  auto at = [&](double x) {
    return view->coordinateForPoint(
        view->mapView()->convertPointFromView({x, b.midY()}, view.get()));
  };
  const double ground = groundMetres(at(b.midX() - 50), at(b.midX() + 50));
  EXPECT_NEAR(perPoint * 100 / ground, 1, 0.005);
  EXPECT_DOUBLE_EQ(perPoint, view->legendMetersPerPixel());
}

TEST_F(MapScrollViewTest, OrvaneMapviewDrawsTheInstalledTownAndSaysWhatItAskedFor) {
  const std::string png = temp_.file("view.png");
  const orvtest::ToolRun run = orvtest::runProgram(
      "orvane-mapview",
      {"--storage", storageDirectory(), "--resources", std::string(ORV_BUILD_DIR) + "/share/orvane",
       "--center", "60.17,24.95", "--zoom", "15.5", "--size", "200x300", "-o", png},
      temp_.file("run.txt"), orvtest::Captured::OutputAndErrors);
  ASSERT_EQ(run.exitStatus, 0) << run.output;
  EXPECT_NE(run.output.find("zoom 15.50, resolution 16, centre 60.17"), std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("of zoom 16, columns"), std::string::npos) << run.output;
  const gfx::Image image = gfx::readImageFile(png, 2);
  ASSERT_FALSE(image.isNull());
  EXPECT_EQ(image.width(), 400);
  EXPECT_EQ(image.height(), 600);
}

}  // namespace
}  // namespace mapviewtest
