/*
 * Builds the surroundings a map screen test runs in: two installed towns, a running search thread
 * over fake engines, recorded analytics and a clock the test moves. A test stores a position with
 * activate, makes a screen and hands it to show, which keeps it and its window until the teardown.
 * The activation must come before the screen is shown, because the screen opens from what is
 * stored. Time passes through the clock, so waiting for a search or a fade costs no real time.
 */
#include "MapViewControllerTestSupport.h"

#include <cmath>

#include <gtest/gtest.h>

#include "catalogue/lists/ORVMapDatabasePool.h"
#include "catalogue/lists/ORVMapsList.h"
#include "catalogue/model/ORVMap.h"
#include "mapview/TileTestSupport.h"
#include "mapview/screen/ORVMapViewController.h"
#include "mapview/view/ORVMapTiledScrollView.h"
#include "menu/analytics/ORVAnalytics.h"
#include "places/ORVMapObject.h"
#include "places/ORVSearchThread.h"
#include "places/PlaceServiceFakes.h"
#include "platform/analytics/RecordingEventAnalyticsClient.h"
#include "platform/analytics/RecordingWebAnalyticsClient.h"
#include "platform/device/TestLocationProvider.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Toolbar.h"
#include "platform/ui/testing/UITesting.h"
#include "shell/ui/ORVNavigationControllerWithSpecialToolbar.h"

namespace mapscreentest {

// The corners are the north-west and the south-east one. At this latitude 0.08 degrees of
// longitude are about as long as 0.04 of latitude, so the town is roughly square.
tiletest::TestMap northTown() {
  return {101, "north_town", {60.190, 24.910}, {60.150, 24.990}, 44};
}

tiletest::TestMap southTown() {
  return {102, "south_town", {38.740, -9.180}, {38.700, -9.100}, 44};
}

// The plain mean of the corners, 60.170 and 24.950 for the north town. It holds as long as a town
// does not cross the 180th meridian.
device::Coordinate middleOf(const tiletest::TestMap& town) {
  return {(town.northWest.latitude + town.southEast.latitude) / 2,
          (town.northWest.longitude + town.southEast.longitude) / 2};
}

// Compares each axis by itself in degrees, not by distance on the ground.
bool near(const device::Coordinate& a, const device::Coordinate& b, double degrees) {
  return std::abs(a.latitude - b.latitude) <= degrees &&
         std::abs(a.longitude - b.longitude) <= degrees;
}

// The bounds' origin is the current scroll offset. The half point on each side allows for rounding
// to pixels.
bool onTheMap(const ORVMapTiledScrollView& view) {
  const ui::Point o = view.bounds().origin();
  const ui::Point lo = view.minimumContentOffset(), hi = view.maximumContentOffset();
  return o.x >= lo.x - 0.5 && o.x <= hi.x + 0.5 && o.y >= lo.y - 0.5 && o.y <= hi.y + 0.5;
}

void MapViewControllerTest::SetUp() {
  MapScreenTest::SetUp();
  tiletest::resetTileRoadState();
  ORVMapViewController::resetProcessFlagsForTesting();
  fakes_ = std::make_unique<placestest::InstalledFakes>();
  const citygen::Status installed = tiletest::installMaps({northTown(), southTown()});
  ASSERT_TRUE(installed.ok()) << installed.error();
  thread_ = std::make_shared<ORVSearchThread>();
  thread_->setEnginesForTesting(engines_.engines());
  thread_->start();
  thread_->setSearchMap(true);
  events_ = std::make_shared<analytics::RecordingEventAnalyticsClient>();
  analytics_ = std::make_shared<ORVAnalytics>(
      ORVAnalytics::Clients{events_, std::make_shared<analytics::RecordingWebAnalyticsClient>()});
  // Comes after the installation, since the town is looked up among the pool's maps.
  activate(northTown());
}

void MapViewControllerTest::TearDown() {
  // The screen and its holders go first, while the search thread the screen was given still runs.
  window_.reset();
  nav_.reset();
  screen_.reset();
  thread_->stop();
  thread_.reset();
  // The category tree belongs to the class and not to a screen, so a test that set one would
  // otherwise pass it on to the next.
  ORVMapViewController::setPOICategoryTree(nullptr);
  ORVMapViewController::resetProcessFlagsForTesting();
  MapScreenTest::TearDown();
  fakes_.reset();
  tiletest::resetTileRoadState();
}

void MapViewControllerTest::activate(const tiletest::TestMap& town,
                                     std::optional<device::Coordinate> last, float lastZoom) {
  auto pool = ORVMapDatabasePool::sharedInstance();
  std::shared_ptr<ORVMap> map;
  if (auto maps = pool->maps()) {
    for (const auto& m : *maps) {
      if (m->mapId() == town.mapId) map = m;
    }
  }
  ASSERT_TRUE(map) << "map " << town.mapId << " is not installed";
  // Without a position the map keeps the one it has. With one, the pool's own object is changed
  // and then saved, so memory and store agree.
  if (last) {
    map->setLastLatitude(last->latitude);
    map->setLastLongitude(last->longitude);
    map->setLastZoom(lastZoom);
    ASSERT_TRUE(ORVMapsList::saveCoords(*map));
  }
  ASSERT_TRUE(ORVMapsList::setActive(*map));
  pool->setActiveMap(map);
}

std::shared_ptr<ORVMapViewController> MapViewControllerTest::makeScreen() {
  auto screen = ORVMapViewController::create();
  screen->setSearchThread(thread_);
  screen->setAnalytics(analytics_);
  // The sink refers to the fixture, so the screen must not outlive it.
  screen->setUsageRecordSinkForTesting([this](std::shared_ptr<ORVDataCollectionMapObject> record) {
    usageRecords_.push_back(std::move(record));
  });
  return screen;
}

void MapViewControllerTest::show(const std::shared_ptr<ORVMapViewController>& screen) {
  screen_ = screen;
  const ui::Color red = ui::Color::rgb255(247, 70, 61);
  if (ui::isPad()) {
    // Loads the view before its toolbar is coloured.
    screen->view();
    screen->toolbar()->setBarTintColor(red);
    window_ = showInWindow(screen);
  } else {
    nav_ = std::make_shared<ORVNavigationControllerWithSpecialToolbar>(screen);
    nav_->navigationBar()->setBarTintColor(red);
    window_ = showInWindow(nav_);
  }
  ui::testing::pump();
}

void MapViewControllerTest::advance(double seconds) {
  advanceSearch(*thread_, clock_, seconds);
}

void MapViewControllerTest::settleSearch() {
  // Two steps, because the delivery's delay starts only once the search has run.
  advance(ORVSearchThread::kSqlSearchDelay);
  advance(ORVSearchThread::kSqlDeliveryDelay);
}

void MapViewControllerTest::deliverLocation(const device::Coordinate& where) {
  device::Location location;
  location.coordinate = where;
  location.horizontalAccuracy = 10;
  // Taken from the virtual clock, so the position is as fresh as the time the screen sees.
  location.timestamp = clock_.now();
  location_->deliverLocation(location);
  ui::testing::pump();
}

std::vector<std::string> MapViewControllerTest::eventNames() const {
  std::vector<std::string> names;
  for (const auto& event : events_->queue()) names.push_back(event.name);
  return names;
}

nlohmann::json MapViewControllerTest::lastProperties(const std::string& name) const {
  // Stays null when no event has the name; a later match overwrites an earlier one.
  nlohmann::json found;
  for (const auto& event : events_->queue()) {
    if (event.name == name) found = event.properties;
  }
  return found;
}

std::shared_ptr<ORVMapObject> MapViewControllerTest::place(const std::string& name,
                                                           const device::Coordinate& where) {
  return std::make_shared<ORVMapObject>(name, name, where.latitude, where.longitude);
}

}  // namespace mapscreentest
