/*
 * Prepares the search tests of a map screen and drives them step by step on a virtual clock.
 * Set-up starts a search thread on the test's engines and gives it and the map pool the same map;
 * present() then hands the thread and recording analytics to a screen and puts it in a window.
 * Tests type into the search controller's bar, let the thread's delays pass, and read the table or
 * the rows. Tear-down lets go of the screens before the thread they use.
 */
#include "MapScreenTestSupport.h"

#include <filesystem>
#include <system_error>

#include <gtest/gtest.h>

#include "catalogue/lists/ORVMapDatabasePool.h"
#include "catalogue/model/ORVMap.h"
#include "mapview/screen/ORVViewControllerWithSearchBar.h"
#include "menu/analytics/ORVAnalytics.h"
#include "places/ORVGenericMapObject.h"
#include "places/ORVSearchThread.h"
#include "platform/analytics/RecordingEventAnalyticsClient.h"
#include "platform/analytics/RecordingWebAnalyticsClient.h"
#include "platform/gfx/Image.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/Screen.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/SearchDisplayController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/UITesting.h"
#include "shell/ui/ORVNavigationControllerWithSpecialToolbar.h"
#include "support/PackageResources.h"
#include "support/TempDir.h"

namespace mapscreentest {

void MapScreenTest::SetUp() {
  shelluitest::ShellUiTest::SetUp();
  // A test that sets up twice finds the link made the first time.
  if (!std::filesystem::exists(resourcesDir() + "/images")) {
    orvtest::linkPackageImages(resourcesDir());
  }
  // Images looked up by an earlier test must not stand in for the linked ones.
  ui::clearImageCache();
}

// The first settling lets the thread take up waiting work at the old time, so its delays count
// from there. The second lets it finish what the advance made due, and the pump runs what it
// handed to the main thread.
void advanceSearch(ORVSearchThread& thread, base::VirtualClock& clock, double seconds) {
  thread.settleForTesting();
  clock.advance(seconds);
  thread.settleForTesting();
  ui::testing::pump();
}

void MapSearchTest::SetUp() {
  MapScreenTest::SetUp();
  thread_ = std::make_shared<ORVSearchThread>();
  // The engines are in place before the thread starts, and useMap() needs the thread to exist.
  thread_->setEnginesForTesting(engines_.engines());
  thread_->start();
  useMap(39);
  events_ = std::make_shared<analytics::RecordingEventAnalyticsClient>();
  analytics_ = std::make_shared<ORVAnalytics>(
      ORVAnalytics::Clients{events_, std::make_shared<analytics::RecordingWebAnalyticsClient>()});
}

void MapSearchTest::TearDown() {
  window_.reset();
  nav_.reset();
  presented_.reset();
  thread_->stop();
  thread_.reset();
  // The pool is shared and outlives the test, so its active map is cleared for the next one.
  ORVMapDatabasePool::sharedInstance()->setActiveMap(nullptr);
  MapScreenTest::TearDown();
}

// Makes a new map object each time, with the same id, so only the version differs between calls.
void MapSearchTest::useMap(std::int64_t version) {
  map_ = std::make_shared<ORVMap>();
  map_->setMapId(77);
  map_->setVersion(version);
  thread_->setActiveMap(map_);
  ORVMapDatabasePool::sharedInstance()->setActiveMap(map_);
}

void MapSearchTest::present(const std::shared_ptr<ORVViewControllerWithSearchBar>& screen) {
  presented_ = screen;
  screen->setSearchMap(true);
  screen->setSearchThread(thread_);
  screen->setAnalytics(analytics_);
  if (ui::isPad()) {
    window_ = showInWindow(screen);
  } else {
    nav_ = std::make_shared<ORVNavigationControllerWithSpecialToolbar>(screen);
    // Called for its effect: it loads the view before the navigation bar is coloured and shown.
    screen->view();
    nav_->navigationBar()->setBarTintColor(ui::Color::rgb255(247, 70, 61));
    window_ = showInWindow(nav_);
  }
  ui::testing::pump();
}

void MapSearchTest::advance(double seconds) {
  advanceSearch(*thread_, clock_, seconds);
}

// Two steps, because the delivery delay starts only once the search has run; one advance by the
// sum would leave the results waiting.
void MapSearchTest::settle() {
  advance(ORVSearchThread::kSqlSearchDelay);
  advance(ORVSearchThread::kSqlDeliveryDelay);
}

void MapSearchTest::typeOnPhone(const std::string& text) {
  ASSERT_TRUE(ui::testing::tap(*presented_->navigationBarSearchBar()));
  ASSERT_TRUE(ui::testing::typeText(displayBar(), text));
}

// Needs present() first, and the reference lasts no longer than the presented screen's search
// controller.
ui::SearchBar& MapSearchTest::displayBar() {
  return *presented_->mySearchController()->searchBar();
}

ui::TableView& MapSearchTest::resultTable() {
  return *presented_->mySearchController()->searchResultsTableView();
}

ORVSearchResults placesOf(const std::vector<ORVTableRow>& rows) {
  ORVSearchResults places;
  for (const auto& row : rows) {
    if (const auto* place = std::get_if<std::shared_ptr<ORVGenericMapObject>>(&row)) {
      places.push_back(*place);
    }
  }
  return places;
}

bool showsImage(const ui::Image& image, const std::string& name) {
  // A name without an image gives false, so a missing resource cannot pass as a match.
  const ui::Image expected = ui::imageNamed(name);
  return !expected.isNull() && image.samePixels(expected);
}

std::string snapshot(ui::Window& window, const std::string& name) {
  const std::string path = orvtest::outputDirectory("mapview_screen") + "/" + name;
  EXPECT_TRUE(window.writeSnapshot(path)) << path;
  return path;
}

}  // namespace mapscreentest
