// Snapshots of the map view over Porto, imported from the OpenStreetMap
// extract beside the project (skipped without it), for people to look at:
// 200 places round the Baixa as aggregates at zoom 14 and as pins at 17,
// the map turned by 90 degrees with the heading and the location marker,
// the legend on each, and a place's table screen with its map cell. The
// assertions check what the pictures should show.
#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <unicode/locid.h>

#include "catalogue/lists/ORVMapDatabasePool.h"
#include "catalogue/lists/ORVMapsList.h"
#include "catalogue/model/ORVMap.h"
#include "mapview/tiles/ORVMapTileDataSource.h"
#include "mapview/tiles/ORVTileCacheThread.h"
#include "mapview/view/ORVAggregatedAnnotationEntry.h"
#include "mapview/view/ORVAnnotationManager.h"
#include "mapview/view/ORVCombinedPin.h"
#include "mapview/view/ORVLocationMarker.h"
#include "mapview/view/ORVMapLegend.h"
#include "mapview/view/ORVMapTiledScrollView.h"
#include "mapview/view/ORVMapViewDelegateProtocol.h"
#include "mapview/view/ORVPin.h"
#include "mapview/view/ORVTableViewWithMapCell.h"
#include "places/ORVMapObject.h"
#include "places/ORVPlaceAnnotationRecord.h"
#include "places/ORVPlaceAttributesRecord.h"
#include "places/PlaceServiceFakes.h"
#include "platform/base/Clock.h"
#include "platform/base/Database.h"
#include "platform/base/Files.h"
#include "platform/base/Status.h"
#include "platform/base/UserDefaults.h"
#include "platform/device/TestLocationProvider.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/UITesting.h"
#include "shell/ORVCLLocation.h"
#include "shell/ORVLaunchOptions.h"
#include "shell/ORVShellSetup.h"
#include "support/BuildPaths.h"
#include "support/PortoCity.h"
#include "support/TempDir.h"

namespace {

// Shows the map view and the place table screen over an imported Porto map and writes a PNG of
// each stage. The suite configures the shell in a scratch directory and installs the map once;
// each test then gets its own fakes, location provider and list of places. A test builds its
// screen in window_, feeds positions or headings through the provider, waits for the tiles and
// takes the snapshot, and the checks that follow read the same live views. Set-up failures are
// stored as text, so that each test reports them before it touches the map.
constexpr double kPi = std::numbers::pi;
// The Baixa, between Aliados and the Ribeira.
const device::Coordinate kBaixa{41.1440, -8.6120};

std::string outputFile(const std::string& name) {
  return orvtest::outputDirectory("mapview_view") + "/" + name;
}

// Answers every call with a constant or does nothing, so a callback from the map view changes
// nothing in a test.
struct Controller : ORVMapViewDelegateProtocol {
  int interfaceOrientation() const override { return 1; }
  void dismissPOISearchKeyboardOnIPad() override {}
  void didStopShowingFixedUserLocationForMapView(ORVMapTiledScrollView&) override {}
  void didStopShowingFixedUserLocationAndHeadingForMapView(ORVMapTiledScrollView&) override {}
  void mapViewDidTapAnnotationView(ORVMapTiledScrollView&, ORVMarker&) override {}
};

// A place screen in brief: the place's name and category over its map cell.
class PlaceScreen : public ORVTableViewWithMapCell {
 public:
  // Section 0 is this class's own single row. Other sections go to the base class, which supplies
  // the map cell, so both overrides must split on the same section number.
  int tableViewNumberOfRowsInSection(ui::TableView& table, int section) override {
    return section == 0 ? 1
                        : ORVTableViewWithMapCell::tableViewNumberOfRowsInSection(table, section);
  }
  std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(
      ui::TableView& table, const ui::IndexPath& indexPath) override {
    if (indexPath.section != 0) {
      return ORVTableViewWithMapCell::tableViewCellForRowAtIndexPath(table, indexPath);
    }
    // A new cell is made on each request and none is reused. The entry is read through mapEntry()
    // without a null check, so setMapEntry has to come before the screen is shown.
    auto cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Subtitle, "name");
    cell->textLabel()->setText(mapEntry()->title().value_or(""));
    cell->detailTextLabel()->setText(mapEntry()->subtitle().value_or(""));
    return cell;
  }
};

class PortoSnapshotTest : public ::testing::Test {
 protected:
  // Runs once for the suite, as the import is shared by its tests. When Porto is unavailable it
  // returns with map_ still null, and SetUp then skips each test.
  static void SetUpTestSuite() {
    if (!portocity::portoUnavailable().empty()) return;
    scratch_ = new portocity::Scratch;
    ORVLaunchOptions options;
    options.bundleIdentifier = "com.orvane.citymaps";
    options.storage = scratch_->path() + "/storage";
    options.resources = std::string(ORV_BUILD_DIR) + "/share/orvane";
    options.userDefaultsPath = scratch_->path() + "/defaults.json";
    // A failure is kept in setUpError_ and not asserted here; SetUp asserts that the text is
    // empty, which stops each test before its body runs. map_ stays null on this path.
    if (const base::Status configured = ORVShellSetup::configure(options); !configured) {
      *setUpError_ = configured.error();
      return;
    }
    base::UserDefaults::standard().setObject("AppleLanguages", nlohmann::json::array({"en"}));
    ORVShellSetup::resetCachesForTesting();
    std::shared_ptr<ORVMap> map;
    // A failed import still leaves map_ pointing at a shared_ptr, which may be empty. Nothing may
    // follow it before the setUpError_ check in SetUp has passed.
    const citygen::Status installed = portocity::installPorto(map);
    if (!installed.ok()) *setUpError_ = installed.error();
    // Held through a raw pointer so that the map is released in TearDownTestSuite and not during
    // static destruction.
    map_ = new std::shared_ptr<ORVMap>(map);
  }

  // The users of the map files are reset first: the tile thread, then the database pool and the
  // list of maps. The scratch directory goes last because the storage lies inside it. After an
  // early return from the set-up both pointers are null, and deleting them does nothing.
  static void TearDownTestSuite() {
    ORVTileCacheThread::resetSharedInstanceForTesting();
    ORVMapDatabasePool::sharedInstance()->resetForTesting();
    ORVMapsList::resetForTesting();
    ORVShellSetup::resetCachesForTesting();
    delete map_;
    map_ = nullptr;
    delete scratch_;
    scratch_ = nullptr;
  }

  void SetUp() override {
    if (!portocity::portoUnavailable().empty()) {
      GTEST_SKIP() << portocity::portoUnavailable();
    }
    // A fatal failure here skips the test body, but TearDown still runs.
    ASSERT_TRUE(setUpError_->empty()) << *setUpError_;
    // The process-wide locale is saved before it is changed, and TearDown puts it back. English
    // keeps the formatted texts the same on every machine.
    saved_ = icu::Locale::getDefault();
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale("en"), status);
    ui::testing::resetForTesting();
    ui::clearImageCache();
    fakes_ = std::make_unique<placestest::InstalledFakes>();
    provider_ = std::make_shared<device::TestLocationProvider>();
    // The provider has to be in place before the shared location object is dropped and made again.
    // In the other order the new object could start on the earlier provider.
    ORVShellSetup::setLocationProviderForTesting(provider_);
    ORVCLLocation::resetSharedInstanceForTesting();
    ORVCLLocation::sharedInstance()->startUpdatingLocation();
    places_ = placesRoundTheBaixa(200);
  }

  void TearDown() override {
    // googletest calls TearDown after a skipped or failed SetUp too. A null map_ means that SetUp
    // stopped before it changed anything, so there is nothing to undo.
    if (!map_) return;
    // The window goes first, and the pump runs work still queued while the fakes and the test
    // provider are in place. They are taken away after that.
    window_.reset();
    places_.clear();
    ui::testing::resetForTesting();
    ui::testing::pump();
    ORVShellSetup::setLocationProviderForTesting(nullptr);
    ORVCLLocation::resetSharedInstanceForTesting();
    fakes_.reset();
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(saved_, status);
  }

  // The `count` named places nearest the Baixa (roads and localities left
  // out), in their category colours; every twentieth one pinned.
  std::vector<std::shared_ptr<ORVMapObject>> placesRoundTheBaixa(int count) {
    std::vector<std::shared_ptr<ORVMapObject>> places;
    const auto db = (*map_)->mapDB();
    // Without a database the list stays empty, which the size check in the first test reports.
    if (!db) return places;
    // The lock is held until the function returns, so it covers the query and every step through
    // its rows.
    std::lock_guard lock(db->mutex());
    // Nearness is the squared difference in plain degrees, not in metres. At 41 degrees north a
    // degree of longitude is about three quarters as long as one of latitude, so places to the
    // east or west rank somewhat farther than they are. The bound values follow the question
    // marks: latitude twice, longitude twice, then the limit.
    auto row = db->query(
        "select MM_OBJECT_ID, OBJECT_NAME, OBJECT_NAME_EN, LATITUDE, LONGITUDE, obj_type "
        "from mm_object where obj_type < 29000 and OBJECT_NAME is not null "
        "order by (LATITUDE - ?) * (LATITUDE - ?) + (LONGITUDE - ?) * (LONGITUDE - ?) limit ?",
        {kBaixa.latitude, kBaixa.latitude, kBaixa.longitude, kBaixa.longitude,
         static_cast<std::int64_t>(count)});
    while (row.next()) {
      auto place = std::make_shared<ORVMapObject>(
          row.getText("OBJECT_NAME"), row.getText("OBJECT_NAME_EN"),
          row.getDouble("LATITUDE").value_or(0), row.getDouble("LONGITUDE").value_or(0));
      place->setOrvaneId(row.getInt64("MM_OBJECT_ID"));
      place->setMapObjectTypeId(row.getInt64("obj_type").value_or(0));
      places.push_back(place);
    }
    for (std::size_t i = 0; i < places.size(); ++i) {
      places[i]->mapObjectAttributes()->setColor(places[i]->defaultColor());
      // Indices 0, 20, 40 up to 180 are pinned, which makes 10 of 200. The aggregate test counts
      // on that number.
      places[i]->mapObjectAnnotation()->setPinned(i % 20 == 0);
    }
    return places;
  }

  // A phone's map screen in brief: the map view, in a square of the screen's
  // diagonal when it is to turn, and the legend along the bottom.
  void showMapScreen(bool turning) {
    auto screen = std::make_shared<ui::ViewController>();
    window_ = ui::testing::showInWindow(screen);
    const ui::Rect bounds = screen->view()->bounds();
    ui::Rect frame = bounds;
    if (turning) {
      // A square with the screen's diagonal as its side covers the screen at any angle. For 320 by
      // 480 points the half diagonal is 288.4, the side 576 and the origin (-128, -48), which
      // keeps the middles together.
      const double side = std::floor(2 * std::hypot(bounds.width / 2, bounds.height / 2));
      frame = {std::trunc((bounds.width - side) / 2), std::trunc((bounds.height - side) / 2), side,
               side};
    }
    auto source = std::make_shared<ORVMapTileDataSource>();
    source->setMapCordinateTopLeftBottomRightMinResolutionMaxResolution(
        (*map_)->coordinateTL(), (*map_)->coordinateBR(), 10, 18);
    map_view_ = ORVMapTiledScrollView::create(frame, 0, source, {}, true, turning);
    map_view_->setControllerDelegate(controller_);
    map_view_->setAnnotationManager(std::make_shared<ORVAnnotationManager>());
    screen->view()->addSubview(map_view_);
    // A strip 26 points high at the bottom edge. It is added after the map, so it is drawn over
    // it.
    legend_ = ORVMapLegend::create({0, bounds.height - 26, bounds.width, 26});
    screen->view()->addSubview(legend_);
    map_view_->setMapLegendDelegate(legend_);
  }

  // Needs showMapScreen first, which makes map_view_ and window_. The layout pass at the end
  // brings the markers up to date before a test looks at them.
  void showPlaces(double zoom, const device::Coordinate& centre = kBaixa) {
    map_view_->setZoom(zoom);
    map_view_->setCenterCoordinate(centre);
    map_view_->addAnnotations({places_.begin(), places_.end()});
    window_->layoutIfNeeded();
  }

  // Looks at the map view's direct subviews, and a class derived from Marker counts as well.
  // Markers outside the visible part are included, so callers that count what can be seen also ask
  // inSight.
  template <class Marker>
  std::vector<std::shared_ptr<Marker>> markersOf() const {
    std::vector<std::shared_ptr<Marker>> out;
    for (const auto& sub : map_view_->subviews()) {
      if (auto m = std::dynamic_pointer_cast<Marker>(sub)) out.push_back(m);
    }
    return out;
  }

  // Frames of direct subviews and the bounds of their parent share one coordinate system, so no
  // conversion is needed. A marker that is partly visible counts as in sight.
  bool inSight(const ui::View& marker) const {
    return map_view_->bounds().intersects(marker.frame());
  }

  static portocity::Scratch* scratch_;
  static std::shared_ptr<ORVMap>* map_;
  // Empty means that the set-up went well.
  static std::string* setUpError_;

  base::VirtualClock clock_;
  // Must stay below clock_, which it refers to: members are built in order and destroyed in
  // reverse. As a member it also covers SetUp and TearDown.
  base::ScopedClockOverride useClock_{clock_};
  icu::Locale saved_;
  std::unique_ptr<placestest::InstalledFakes> fakes_;
  std::shared_ptr<device::TestLocationProvider> provider_;
  std::shared_ptr<Controller> controller_ = std::make_shared<Controller>();
  std::vector<std::shared_ptr<ORVMapObject>> places_;
  std::shared_ptr<ui::Window> window_;
  std::shared_ptr<ORVMapTiledScrollView> map_view_;
  std::shared_ptr<ORVMapLegend> legend_;
};

portocity::Scratch* PortoSnapshotTest::scratch_ = nullptr;
std::shared_ptr<ORVMap>* PortoSnapshotTest::map_ = nullptr;
// Allocated here and not in the suite set-up, so that it can be read even when the set-up returned
// early.
std::string* PortoSnapshotTest::setUpError_ = new std::string;

TEST_F(PortoSnapshotTest, TwoHundredPlacesAsAggregatesAtZoom14AndAsPinsAt17) {
  ASSERT_EQ(places_.size(), 200u);
  showMapScreen(false);
  // At zoom 14 the middle of the city's map fills the screen.
  const device::Coordinate tl = (*map_)->coordinateTL();
  const device::Coordinate br = (*map_)->coordinateBR();
  showPlaces(14, {(tl.latitude + br.latitude) / 2, (tl.longitude + br.longitude) / 2});
  // The tiles have to be in before the picture is taken, since a tile without an image is drawn as
  // plain grey.
  ASSERT_TRUE(ui::testing::waitForTiles(*window_, 120));
  ASSERT_TRUE(window_->writeSnapshot(outputFile("porto_aggregates_z14.png")));
  const auto aggregates = markersOf<ORVCombinedPin>();
  ASSERT_FALSE(aggregates.empty());
  long aggregated = 0;
  // The cast is to a reference, so an annotation of another type throws and fails the test instead
  // of giving a null pointer.
  for (const auto& a : aggregates) {
    aggregated +=
        dynamic_cast<ORVAggregatedAnnotationEntry&>(*a->annotation()).numberOfAggregatedPins();
  }
  int pinned = 0;
  for (const auto& pin : markersOf<ORVPin>()) pinned += pin->pinned() ? 1 : 0;
  EXPECT_EQ(pinned, 10) << "every pin shows beside the aggregates";
  // A lower bound and not 200, as places standing beside the aggregates as pins are not in this
  // sum.
  EXPECT_GT(aggregated, 150);
  EXPECT_EQ(legend_->alpha(), 1);
  EXPECT_EQ(legend_->metersPerPixel(), map_view_->legendMetersPerPixel());

  // The same map view goes on with the annotations it has; they are not added a second time.
  map_view_->setZoom(17);
  map_view_->setCenterCoordinate(kBaixa);
  window_->layoutIfNeeded();
  // Aggregates may still be among the subviews after the zoom, so the check is that none is in
  // sight and not that none exists.
  for (const auto& aggregate : markersOf<ORVCombinedPin>()) {
    EXPECT_FALSE(inSight(*aggregate)) << "no aggregates above zoom 15";
  }
  int shown = 0;
  for (const auto& pin : markersOf<ORVPin>()) shown += inSight(*pin) ? 1 : 0;
  EXPECT_GT(shown, 10);
  // The nearest place with its callout.
  map_view_->markerForAnnotation(*places_[1])->setSelectedAnimated(true, false);
  ASSERT_TRUE(ui::testing::waitForTiles(*window_, 120));
  ASSERT_TRUE(window_->writeSnapshot(outputFile("porto_pins_z17.png")));
}

TEST_F(PortoSnapshotTest, TheMapTurnedByTheHeadingWithUprightMarkersAndTheLocationMarker) {
  showMapScreen(true);
  showPlaces(17);
  device::Location here;
  // About 67 m south and 33 m east of the first centre. Both offsets are larger than the 1e-4
  // degrees allowed at the end, so the centre checks fail if the map stays on the Baixa.
  here.coordinate = {kBaixa.latitude - 0.0006, kBaixa.longitude + 0.0004};
  here.horizontalAccuracy = 40;
  provider_->deliverLocation(here);
  device::Heading heading;
  heading.trueHeading = 270;  // facing west: the map turns by 90 degrees
  heading.headingAccuracy = 15;
  provider_->deliverHeading(heading);
  // Position and heading were delivered before this call. Without animation the turn is complete
  // when the checks read it.
  map_view_->setShowsFixedUserLocationAndMapHeadingAnimated(true, true, false);
  window_->layoutIfNeeded();
  ASSERT_TRUE(ui::testing::waitForTiles(*window_, 120));
  ASSERT_TRUE(window_->writeSnapshot(outputFile("porto_turned_z17.png")));

  const double a = map_view_->currentMapRotation();
  // The map turns against the heading: minus 270 degrees is the same turn as plus 90, which is pi
  // / 2.
  EXPECT_NEAR(a, kPi / 2, 1e-6);
  for (const auto& pin : markersOf<ORVPin>()) {
    // Pins are subviews of the turned map, so each has to carry the opposite turn to stand upright
    // on the screen.
    EXPECT_EQ(pin->transform(), ui::AffineTransform::rotation(-a)) << "upright";
  }
  const auto marker = map_view_->locationMarker();
  ASSERT_TRUE(marker);
  EXPECT_GT(marker->accuracyRadius(), 25) << "the accuracy circle shows";
  EXPECT_TRUE(marker->displayHeading());
  EXPECT_NEAR(map_view_->centerCoordinate().latitude, here.coordinate.latitude, 1e-4);
  EXPECT_NEAR(map_view_->centerCoordinate().longitude, here.coordinate.longitude, 1e-4);
}

TEST_F(PortoSnapshotTest, APlacesTableScreenWithItsMapCellDistanceAndArrow) {
  // Livraria Lello or whichever place is nearest the Baixa, seen from 250 m
  // south-west, the phone pointing north.
  const auto place = places_[0];
  device::Location here;
  // About 178 m south and 142 m west of the place, far outside the 30 m accuracy. That is why the
  // arrow is expected and the spot is hidden.
  here.coordinate = {place->coordinate().latitude - 0.0016, place->coordinate().longitude - 0.0017};
  here.horizontalAccuracy = 30;
  provider_->deliverLocation(here);
  device::Heading heading;
  heading.trueHeading = 0;
  heading.headingAccuracy = 10;
  // Both deliveries come before the screen is shown, because a cell built without a position holds
  // the map alone.
  provider_->deliverHeading(heading);
  auto screen = std::make_shared<PlaceScreen>();
  screen->setMapEntry(place);
  window_ = ui::testing::showInWindow(screen);
  window_->layoutIfNeeded();
  ASSERT_TRUE(screen->mapView());
  ASSERT_TRUE(ui::testing::waitForTiles(*window_, 120));
  ASSERT_TRUE(window_->writeSnapshot(outputFile("porto_place_map_cell.png")));
  ASSERT_TRUE(screen->distanceLabel());
  // The expected text comes from the place's own formatter with the same position, so the wording
  // is not fixed here. The question mark makes a missing distance show up as a mismatch.
  EXPECT_EQ(screen->distanceLabel()->text(),
            place->getDistanceFormattedFromLocation(here).value_or("?"));
  ASSERT_TRUE(screen->arrowImageView());
  EXPECT_FALSE(screen->arrowImageView()->isHidden());
  EXPECT_TRUE(screen->onSpotPointImageView()->isHidden());
}

}  // namespace
