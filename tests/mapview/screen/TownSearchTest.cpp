// The map screen's in-map search over a town that citygen imported, searched
// by the real search thread through the SQL engine of its map database, on
// the phone: the typed name finds the town's places, shown with their
// categories under the search bar.
#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "MapScreenTestSupport.h"
#include "catalogue/lists/ORVMapDatabasePool.h"
#include "catalogue/model/ORVMap.h"
#include "guide/ORVGuideStructureNearby.h"
#include "mapview/screen/ORVViewControllerWithSearchBar.h"
#include "menu/analytics/ORVAnalytics.h"
#include "places/ORVGenericMapObject.h"
#include "places/ORVQuarrixIndexFactory.h"
#include "places/ORVSearchThread.h"
#include "places/QueryTestTown.h"
#include "places/ui/ORVSearchTableController.h"
#include "platform/analytics/RecordingEventAnalyticsClient.h"
#include "platform/analytics/RecordingWebAnalyticsClient.h"
#include "platform/base/Clock.h"
#include "platform/device/TestLocationProvider.h"
#include "platform/gfx/Font.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/UITesting.h"
#include "shell/ORVCLLocation.h"
#include "shell/ORVShellSetup.h"
#include "shell/ui/ORVNavigationControllerWithSpecialToolbar.h"
#include "support/BuildPaths.h"
#include "support/PackageResources.h"

namespace mapscreentest {
namespace {

class TownSearchTest : public placestest::QueryTownTest {
 protected:
  void SetUp() override {
    placestest::QueryTownTest::SetUp();
    gfx::Font::setFontTablePath(std::string(ORV_SOURCE_DIR) + "/resources/fonts.json");
    ui::testing::resetForTesting();
    orvtest::linkPackageImages(resourcesDirectory());
    ui::clearImageCache();
    ORVQuarrixIndexFactory::install();
    map_ = installTown(version());
    ASSERT_TRUE(map_);
    ORVMapDatabasePool::sharedInstance()->setActiveMap(map_);
    thread_ = std::make_shared<ORVSearchThread>();
    thread_->setActiveMap(map_);
    thread_->start();
  }
  void TearDown() override {
    window_.reset();
    nav_.reset();
    screen_.reset();
    thread_->stop();
    thread_.reset();
    ui::testing::resetForTesting();
    ui::testing::pump();
    ui::clearImageCache();
    ORVShellSetup::setLocationProviderForTesting(nullptr);
    map_.reset();
    ORVMap::setSearchIndexFactory(nullptr);
    placestest::QueryTownTest::TearDown();
  }
  // 39: searched through the map database, 44: through the place index.
  virtual std::int64_t version() const { return 39; }

  // The search screen on the phone in its navigation stack, shown.
  void showSearchScreen() {
    screen_ = ORVViewControllerWithSearchBar::create<ORVViewControllerWithSearchBar>();
    screen_->setSearchMap(true);
    screen_->setSearchThread(thread_);
    screen_->setAnalytics(std::make_shared<ORVAnalytics>(
        ORVAnalytics::Clients{std::make_shared<analytics::RecordingEventAnalyticsClient>(),
                              std::make_shared<analytics::RecordingWebAnalyticsClient>()}));
    nav_ = std::make_shared<ORVNavigationControllerWithSpecialToolbar>(screen_);
    screen_->view();
    nav_->navigationBar()->setBarTintColor(ui::Color::rgb255(247, 70, 61));
    window_ = ui::testing::showInWindow(nav_);
    ui::testing::pump();
  }

  void advance(double seconds) { advanceSearch(*thread_, clock_, seconds); }

  base::VirtualClock clock_;
  base::ScopedClockOverride useClock_{clock_};
  std::shared_ptr<ORVMap> map_;
  std::shared_ptr<ORVSearchThread> thread_;
  std::shared_ptr<ORVViewControllerWithSearchBar> screen_;
  std::shared_ptr<ORVNavigationControllerWithSpecialToolbar> nav_;
  std::shared_ptr<ui::Window> window_;
};

TEST_F(TownSearchTest, ATypedNameFindsTheTownsPlacesAfterThePause) {
  showSearchScreen();

  ASSERT_TRUE(ui::testing::tap(*screen_->navigationBarSearchBar()));
  auto& bar = *screen_->mySearchController()->searchBar();
  ASSERT_TRUE(ui::testing::typeText(bar, "Kro"));
  advance(0.3);
  ASSERT_TRUE(ui::testing::typeText(bar, "ne"));
  advance(0.6);
  EXPECT_TRUE(screen_->searchTableController()->orvTableDataSet().empty())
      << "still within the pause";
  advance(ORVSearchThread::kSqlSearchDelay);
  advance(ORVSearchThread::kSqlDeliveryDelay);

  const auto rows = placesOf(screen_->searchTableController()->orvTableDataSet());
  ASSERT_FALSE(rows.empty());
  std::vector<std::string> names;
  for (const auto& place : rows) names.push_back(place->title().value_or("?"));
  for (const char* expected : {"Krone", "Gasthof Krone", "Kronen-Apotheke"}) {
    EXPECT_NE(std::find(names.begin(), names.end(), expected), names.end()) << expected;
  }
  EXPECT_TRUE(ui::testing::findViewWithAccessibilityLabel(*screen_->view(), "Gasthof Krone"));
  EXPECT_EQ(screen_->toolbarItems().size(), 1u) << "the show-on-map button";
  snapshot(*window_, "phone_search_results_town.png");
}

// The town with its place index, which answers at once.
class IndexTownSearchTest : public TownSearchTest {
 protected:
  std::int64_t version() const override { return 44; }
};

// A user far from the town (in Lisbon, then in Helsinki) types a point of
// the town's quiet north: the list is the nearby list at that point, its
// most relevant places first, whichever way the user's position lies.
TEST_F(IndexTownSearchTest, ATypedCoordinateListsTheNearbyListOfThatPoint) {
  ASSERT_TRUE(map_->supportsQuarrix());
  thread_->setNearbyPlaces(&ORVGuideStructureNearby::placesAroundLocationInMap);
  auto position = std::make_shared<device::TestLocationProvider>();
  ORVShellSetup::setLocationProviderForTesting(position);
  const device::Coordinate typed = kSparse;
  std::vector<std::vector<std::string>> lists;
  for (const device::Coordinate user :
       {device::Coordinate{38.7223, -9.1393}, device::Coordinate{60.1699, 24.9384}}) {
    SCOPED_TRACE(user.latitude);
    device::Location here;
    here.coordinate = user;
    here.horizontalAccuracy = 10;
    here.timestamp = clock_.now();
    ORVCLLocation::sharedInstance()->startUpdatingLocation();
    position->deliverLocation(here);
    ASSERT_TRUE(ORVCLLocation::sharedInstance()->currentLocation());

    showSearchScreen();
    ASSERT_TRUE(ui::testing::tap(*screen_->navigationBarSearchBar()));
    ASSERT_TRUE(
        ui::testing::typeText(*screen_->mySearchController()->searchBar(), "48.2800, 16.3600"));
    advance(0);
    advance(0);
    const auto rows = placesOf(screen_->searchTableController()->orvTableDataSet());
    ASSERT_FALSE(rows.empty());
    std::vector<std::string> names;
    for (const auto& place : rows) {
      names.push_back(place->title().value_or("?"));
      // Within the list's radius of the typed point, far from the user.
      ASSERT_TRUE(place->location());
      EXPECT_LT(device::distanceBetween(place->location()->coordinate, typed), 20000)
          << names.back();
    }
    for (const char* nearPoint : {"Einsiedelei", "Fernblick"}) {
      EXPECT_NE(std::find(names.begin(), names.end(), nearPoint), names.end()) << nearPoint;
    }
    // The nearby list's order: the most relevant first, not the nearest to
    // the user.
    for (std::size_t i = 1; i < rows.size(); ++i) {
      EXPECT_GE(rows[i - 1]->sortScore(), rows[i]->sortScore()) << names[i - 1] << ", " << names[i];
    }
    lists.push_back(names);
    snapshot(*window_,
             "phone_search_typed_coordinate_town_" + std::to_string(lists.size()) + ".png");
    window_.reset();
    nav_.reset();
    screen_.reset();
  }
  ASSERT_EQ(lists.size(), 2u);
  EXPECT_EQ(lists[0].front(), lists[1].front()) << "the first place follows the user's position";
}

}  // namespace
}  // namespace mapscreentest
