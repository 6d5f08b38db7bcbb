// A map download started from a list, end to end against the scripted map
// server: after "No" to another download the map is shown, on a tablet's
// map screen or through the phone's side menu.
#include <gtest/gtest.h>

#include "catalogue/controller/ORVDownloadController.h"
#include "catalogue/lists/ORVMapCatalogue.h"
#include "catalogue/lists/ORVMapDatabasePool.h"
#include "catalogue/lists/ORVMapSections.h"
#include "catalogue/lists/ORVMapsList.h"
#include "catalogue/model/ORVMap.h"
#include "mapview/screen/ORVMapViewController.h"
#include "mapview/view/ORVMapTiledScrollView.h"
#include "places/ORVHubMapSearchService.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/testing/UITesting.h"
#include "store/ORVMapListRows.h"
#include "store/StoreTestList.h"
#include "store/StoreTestSupport.h"

namespace storetest {
namespace {

class StoreDownloadTest : public StoreTest {
 protected:
  static bool waitForQuestion() {
    return ui::testing::pumpUntil(
        [] {
          const auto alert = ui::testing::topAlert();
          return alert && alert->tag() == ORVDownloadController::kContinueQuestionTag;
        },
        60);
  }
  static std::shared_ptr<ORVMap> installed(std::int64_t id) {
    for (const auto& map : ORVMapSections::flattened(ORVMapsList::getLocalMapsDictionary())) {
      if (map->mapId() == id) return map;
    }
    return nullptr;
  }
};

// Phone: the side menu gets the new map, without animation.
TEST_F(StoreDownloadTest, APhoneHandsTheNewMapToTheSideMenu) {
  servePorto();
  auto sideMenu = std::make_shared<RecordingSideMenu>();
  auto list = std::make_shared<StoreTestList>();
  list->setMapViewPresentationDelegate(sideMenu);
  const auto porto = ORVMapCatalogue::getDownloadMapWithMapID(kPortoMapId);
  showInNavigation(list);
  list->showRows({{"P", {ORVMapListRows::entry(porto)}}});

  list->dlController()->startMapsDownloadDialogueWithUserAlerts(porto, true);
  ASSERT_TRUE(waitForQuestion());
  ASSERT_TRUE(ui::testing::pressAlertButton(*ui::testing::topAlert(), "No"));
  ui::testing::pump();
  EXPECT_EQ(sideMenu->calls, (std::vector<std::string>{"launchMap:9001:NO"}));
  EXPECT_TRUE(installed(kPortoMapId));
}

// Tablet: a place hit's map is downloaded from the question; the map screen
// then shows it at zoom 13 on its centre and the list goes.
TEST_F(StoreDownloadTest, ATabletShowsThePlaceHitsMapOnTheMapScreen) {
  useTablet(true);
  servePorto();
  auto mapScreen = ORVMapViewController::create();
  auto list = std::make_shared<StoreTestList>();
  list->setMapViewPresentationDelegate(mapScreen);
  auto hit = std::make_shared<ORVHubMapSearchResult>();
  hit->displayName = "Bolsa";
  hit->map = ORVMapCatalogue::getDownloadMapWithMapID(kPortoMapId);
  window = ui::testing::showInWindow(mapScreen);
  auto nav = std::make_shared<ui::NavigationController>(list);
  mapScreen->presentViewControllerAnimatedCompletion(nav, false);
  ui::testing::pump();
  list->showRows({{"{PLACE}", {ORVMapListRows::entry(hit)}}});
  ASSERT_TRUE(ui::testing::selectRow(*list->tableView(), {0, 0}));
  ui::testing::pump();
  const auto sheet = ui::testing::topActionSheet();
  ASSERT_TRUE(sheet);
  ASSERT_TRUE(ui::testing::pressActionSheetButton(*sheet, "Download (21 MB)"));

  ASSERT_TRUE(waitForQuestion());
  ASSERT_TRUE(ui::testing::pressAlertButton(*ui::testing::topAlert(), "No"));
  ui::testing::pump();
  const auto porto = installed(kPortoMapId);
  ASSERT_TRUE(porto);
  const auto active = ORVMapDatabasePool::sharedInstance()->activeMap();
  ASSERT_TRUE(active);
  EXPECT_EQ(active->mapId(), kPortoMapId);
  const auto centre = mapScreen->centerCoordinate();
  EXPECT_NEAR(centre.latitude, 41.1496, 1e-3);
  EXPECT_NEAR(centre.longitude, -8.6109, 1e-3);
  ASSERT_TRUE(mapScreen->mapView());
  // Zoom 13, or the least the view allows for a map as small as the test
  // city (the whole map fills the tablet's view below 13.8).
  EXPECT_GE(mapScreen->mapView()->zoom(), 13);
  EXPECT_LT(mapScreen->mapView()->zoom(), 14);
  EXPECT_FALSE(mapScreen->presentedViewController()) << "the list is dismissed";
}

}  // namespace
}  // namespace storetest
