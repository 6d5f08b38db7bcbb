// The nearby maps: the overlay while the first search runs, the results
// with their distances, the notices of a location error and of an empty
// answer, the selection events and the end of position following.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "catalogue/lists/ORVMapCatalogue.h"
#include "catalogue/model/ORVMap.h"
#include "places/ORVGenericMapObject.h"
#include "places/ORVHubMapSearchService.h"
#include "places/ORVSearchThreadDelegate.h"
#include "platform/base/NotificationCenter.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/testing/UITesting.h"
#include "shell/ui/ORVLockedView.h"
#include "shell/ui/ORVUIActivityIndicatorView.h"
#include "store/ORVMapListRows.h"
#include "store/ORVNearbyViewController.h"
#include "store/ORVStoreServices.h"
#include "store/StoreTestSupport.h"

namespace storetest {
namespace {

class NearbyMapsTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    auto services = ORVStoreServices::current();
    services.currentLocation = [this] { return position_; };
    services.startUpdatingLocation = [this] { ++locationStarts_; };
    services.findNearbyMaps = [this](std::weak_ptr<ORVSearchThreadDelegate> delegate) {
      searchDelegate_ = std::move(delegate);
      ++searches_;
    };
    services.mapDetailScreen = [this](const ORVMapDetailRequest& request) {
      detailRequests_.push_back(request);
      return std::make_shared<ui::ViewController>();
    };
    ORVStoreServices::install(services);
  }

  // The screen as the side menu shows it: in a navigation controller.
  std::shared_ptr<ORVNearbyViewController> open() {
    screen_ = std::make_shared<ORVNearbyViewController>();
    screen_->setMapViewPresentationDelegate(sideMenu_);
    nav_ = showInNavigation(screen_);
    return screen_;
  }
  void answer(std::optional<ORVNearbyMapResults> results) {
    const auto delegate = searchDelegate_.lock();
    ASSERT_TRUE(delegate) << "no search runs";
    delegate->getNearbyMapSearchResultsFromThread(results);
    ui::testing::pump();
  }
  static std::shared_ptr<ORVHubNearByMapSearchResult> nearby(std::int64_t id, double distance,
                                                             bool here) {
    auto result = std::make_shared<ORVHubNearByMapSearchResult>();
    result->mapId = id;
    result->distance = distance;
    result->youAreHere = here;
    result->map = ORVMapCatalogue::getDownloadMapWithMapID(id);
    return result;
  }
  ORVNearbyMapResults twoMaps() {
    return {{"A", {nearby(kPortoMapId, 0, true), nearby(kViennaMapId, 2300, false)}}};
  }
  std::string overlayText() const {
    const auto& overlay = screen_->activityIndicatorView();
    return overlay && overlay->progressText() ? overlay->progressText()->text() : "<none>";
  }
  bool overlayShown() const {
    const auto& overlay = screen_->activityIndicatorView();
    return overlay && overlay->isViewLoaded() && overlay->view()->superview();
  }
  static void postError(const std::string& text) {
    base::NotificationCenter::defaultCenter().post("locationError", nullptr,
                                                   nlohmann::json::array({text}));
  }
  static void postPosition() {
    base::NotificationCenter::defaultCenter().post("newLocation", nullptr,
                                                   device::Location().toJson());
  }

  std::optional<device::Location> position_;
  int locationStarts_ = 0;
  int searches_ = 0;
  std::weak_ptr<ORVSearchThreadDelegate> searchDelegate_;
  std::vector<ORVMapDetailRequest> detailRequests_;
  std::shared_ptr<RecordingSideMenu> sideMenu_ = std::make_shared<RecordingSideMenu>();
  std::shared_ptr<ORVNearbyViewController> screen_;
  std::shared_ptr<ui::NavigationController> nav_;
};

// Without a position the overlay reads "Determining" and "Location..." on
// two lines and location updates start; the position starts the search again.
TEST_F(NearbyMapsTest, WithoutAPositionItWaitsForOne) {
  open();
  EXPECT_EQ(screen_->title(), "Nearby Maps");
  EXPECT_EQ(analytics->matching("page:"),
            (std::vector<std::string>{"page:/maplist/download/nearby"}));
  EXPECT_EQ(locationStarts_, 1);
  EXPECT_EQ(searches_, 1);
  EXPECT_EQ(overlayText(), "Determining\nLocation...");
  EXPECT_TRUE(overlayShown());
  EXPECT_TRUE(screen_->tableView()->alwaysBounceVertical());

  position_ = device::Location();
  postPosition();
  ui::testing::pump();
  EXPECT_EQ(searches_, 2);
  EXPECT_EQ(locationStarts_, 1);
  EXPECT_EQ(overlayText(), "Searching...");

  // Later positions and errors are not followed any more.
  postPosition();
  postError("Position unavailable.");
  ui::testing::pump();
  EXPECT_EQ(searches_, 2);
  EXPECT_FALSE(screen_->lockedView());

  answer(twoMaps());
  EXPECT_FALSE(overlayShown());
}

// The results, nearest first: the map with the position reads "you are on
// this map!", another its distance.
TEST_F(NearbyMapsTest, ResultsShowDistancesAndMarks) {
  installLocalMaps();
  position_ = device::Location();
  open();
  EXPECT_EQ(locationStarts_, 0);
  EXPECT_EQ(overlayText(), "Searching...");
  answer(twoMaps());
  EXPECT_FALSE(overlayShown());
  auto& table = *screen_->tableView();
  ASSERT_EQ(table.numberOfSections(), 1);
  ASSERT_EQ(table.numberOfRowsInSection(0), 2);
  const auto here = table.cellForRowAtIndexPath({0, 0});
  const auto away = table.cellForRowAtIndexPath({0, 1});
  EXPECT_EQ(here->textLabel()->text(), "Porto");
  EXPECT_EQ(here->detailTextLabel()->text(), "you are on this map!");
  EXPECT_EQ(away->textLabel()->text(), "Vienna");
  EXPECT_EQ(away->detailTextLabel()->text(),
            ORVGenericMapObject::distanceFormatter(2300).value_or("?") + " away");
  // Vienna is installed at the catalogue's version: marked installed.
  EXPECT_TRUE(
      ORVMapListRows::nearbyResult(*screen_->objectAtIndexPath({0, 1}))->map->alreadyDownloaded());
  snapshot("nearby_phone");
}

// A failed search (nothing) leaves the list empty without a notice; an
// empty answer shows the offline notice in two lines.
TEST_F(NearbyMapsTest, FailuresAndEmptyAnswers) {
  position_ = device::Location();
  open();
  answer(std::nullopt);
  EXPECT_FALSE(overlayShown());
  EXPECT_EQ(screen_->tableView()->numberOfSections(), 0);
  EXPECT_FALSE(screen_->lockedView());

  open();
  answer(ORVNearbyMapResults{{"A", {}}});
  EXPECT_FALSE(overlayShown());
  const auto& notice = screen_->lockedView();
  ASSERT_TRUE(notice);
  EXPECT_EQ(notice->primaryLabel()->text(),
            "You are currently offline (no connection to the internet).");
  EXPECT_EQ(notice->secondaryLabel()->text(), " You need to go online to download maps.");
  EXPECT_FALSE(screen_->tableView()->isScrollEnabled());
  EXPECT_EQ(notice->frame().width, screen_->tableView()->frame().width);
  snapshot("nearby_offline_phone");
}

// A location error: the error text as a notice (a first and a second
// sentence, a full stop added), the overlay gone and an error event.
TEST_F(NearbyMapsTest, LocationErrorsBecomeANotice) {
  struct Case {
    const char* text;
    const char* first;
    const char* second;
  } cases[] = {
      {"One. Two. Three.", "One.", " Two."},
      {"Position unavailable", "Position unavailable.", ""},
      {"Location services are off. Turn them on in the settings.", "Location services are off.",
       " Turn them on in the settings."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    analytics->events.clear();
    open();
    EXPECT_TRUE(overlayShown());
    postError(c.text);
    ui::testing::pump();
    EXPECT_FALSE(overlayShown());
    const auto& notice = screen_->lockedView();
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->primaryLabel()->text(), c.first);
    EXPECT_EQ(notice->secondaryLabel()->text(), c.second);
    EXPECT_EQ(
        analytics->matching("web:"),
        (std::vector<std::string>{std::string("web:mapdownload|/maplist/download/nearby\\errors|") +
                                  c.text + "|-1"}));
  }
  snapshot("nearby_location_error_phone");
}

// A tapped map sends the selection event (0 with the position on the map,
// else 1) and opens its detail with the catalogue record.
TEST_F(NearbyMapsTest, SelectionOpensTheDetail) {
  position_ = device::Location();
  open();
  answer(twoMaps());
  for (const int row : {0, 1}) {
    SCOPED_TRACE(row);
    analytics->events.clear();
    detailRequests_.clear();
    ASSERT_TRUE(ui::testing::selectRow(*screen_->tableView(), {0, row}));
    ui::testing::pump();
    EXPECT_EQ(
        analytics->events,
        (std::vector<std::string>{
            "web:mapdownload|/maplist/download/nearby\\errors|select a map|" + std::to_string(row),
            "page:/maplist/download/mapinfo"}));
    ASSERT_EQ(detailRequests_.size(), 1u);
    EXPECT_EQ(detailRequests_.front().onServerMap->mapId(), row == 0 ? kPortoMapId : kViennaMapId);
    EXPECT_EQ(detailRequests_.front().mapViewPresentationDelegate.lock(), sideMenu_);
    EXPECT_FALSE(screen_->tableView()->indexPathForSelectedRow());
    ASSERT_TRUE(ui::testing::tapBackButton(*nav_));
    ui::testing::pump();
  }
}

// The banner refresh on "syncFinished" survives the end of position following.
TEST_F(NearbyMapsTest, TheBannerRefreshOutlivesPositionFollowing) {
  useTablet(true);
  position_ = device::Location();
  open();
  postPosition();
  ui::testing::pump();
  answer(twoMaps());
  EXPECT_FALSE(screen_->banner());
  freeAppPromo = true;
  base::NotificationCenter::defaultCenter().post("syncFinished");
  ASSERT_TRUE(ui::testing::pumpUntil([&] { return screen_->banner() != nullptr; }));
  EXPECT_EQ(screen_->banner()->tag(), 1);
}

}  // namespace
}  // namespace storetest
