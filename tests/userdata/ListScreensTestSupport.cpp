/*
 * Prepares the surroundings in which list screens can run in a test, and takes them down again.
 * SetUp builds on the base fixture: it installs fonts, images, layouts and services, makes Porto
 * the active map and routes the guide's callbacks into the fixture's own fields. A test then
 * stores places or lists, calls show() and lets settle() finish the queued work before it looks at
 * the result. The membership and pin checks query the tables, so they report what was written, not
 * what the objects in memory hold.
 */
#include "ListScreensTestSupport.h"

#include <filesystem>
#include <system_error>

#include <gtest/gtest.h>

#include "catalogue/lists/ORVMapDatabasePool.h"
#include "catalogue/model/ORVMap.h"
#include "guide/ORVGuideServices.h"
#include "hub/ORVHubPlaceCacheFacade.h"
#include "hub/ORVHubServices.h"
#include "places/ORVPlaceServices.h"
#include "platform/base/RunLoop.h"
#include "platform/base/SerialQueue.h"
#include "platform/gfx/Font.h"
#include "platform/ui/Appearance.h"
#include "platform/ui/Application.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Nib.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/UITesting.h"
#include "shell/ui/ORVShellLayouts.h"
#include "support/BuildPaths.h"
#include "support/PackageResources.h"
#include "support/TempDir.h"
#include "userdata/ORVHubList.h"
#include "userdata/ORVHubListService.h"
#include "userdata/screens/ORVListScreenLayouts.h"

namespace userdatatest {

void ListScreensTest::SetUp() {
  UserDataTest::SetUp();
  gfx::Font::setFontTablePath(std::string(ORV_SOURCE_DIR) + "/resources/fonts.json");
  orvtest::linkPackageImages(resourcesDirectory());
  ui::clearImageCache();
  ui::testing::resetForTesting();
  ui::Nib::unregisterAllForTesting();
  ORVShellLayouts::registerLayouts();
  ORVListScreenLayouts::registerLayouts();
  // The place queries read the Hub database through the Hub's services (the
  // lists of a place still come from user data's facade below).
  ORVHubServices::install();
  // The current facade is read and handed to the new one before being replaced, so it stays
  // reachable behind the cache.
  ORVPlaceServices::setHubFacade(
      std::make_shared<ORVHubPlaceCacheFacade>(ORVPlaceServices::hubFacade()));

  // The program's red bars, and the traveller standing by the Aliados.
  auto& bar = ui::Appearance::forKind(ui::Appearance::Kind::NavigationBar);
  bar.barTintColor = ui::Color::rgb255(247, 70, 61);
  bar.tintColor = ui::Color::white(1);
  bar.titleTextColor = ui::Color::white(1);
  // Held in an optional so that it starts after the base set-up and ends at a chosen point in
  // TearDown.
  position_.emplace();
  position_->locate(41.1469, -8.6110);

  porto_ = std::make_shared<ORVMap>();
  porto_->setMapId(9001);
  porto_->setName_localized("Porto");
  // The corners are north-west, then south-east. The position above lies inside: 41.1469 is
  // between 41.13 and 41.19, and -8.6110 between -8.70 and -8.55.
  porto_->setCoordinatesCoord1LatCoord1LonCoord2LatCoord2LonMinZoomMaxZoom(41.19, -8.70, 41.13,
                                                                           -8.55, 10, 18);
  ORVMapDatabasePool::sharedInstance()->setActiveMap(porto_);

  ORVGuideServices services;
  services.trackPageView = [this](const std::string& page) { pageViews_.push_back(page); };
  // The flag is read at each call, so a test can change hubEnabled_ after SetUp. The callbacks
  // hold a pointer to the fixture and must be removed before it goes away.
  services.hubEnabled = [this] { return hubEnabled_; };
  services.isCoordinateInMaps = [](const device::Coordinate&) { return true; };
  ORVGuideServices::install(services);
}

void ListScreensTest::TearDown() {
  // Pending work ends while the services and the map are still in place. The second settle below
  // does the same for work set off by closing the window.
  settle();
  window_.reset();
  nav_.reset();
  ui::testing::resetForTesting();
  settle();
  ORVGuideServices::reset();
  ui::Appearance::resetForTesting();
  position_.reset();
  ORVMapDatabasePool::sharedInstance()->setActiveMap(nullptr);
  ui::Nib::unregisterAllForTesting();
  ui::clearImageCache();
  UserDataTest::TearDown();
}

// Call this before show(), so that the window and the screen are made with the tablet idiom in
// place.
void ListScreensTest::useTablet() {
  ui::Application::sharedApplication().setUserInterfaceIdiom(ui::UserInterfaceIdiom::Pad);
}

void ListScreensTest::show(const std::shared_ptr<ui::ViewController>& screen) {
  nav_ = std::make_shared<ui::NavigationController>(screen);
  window_ = ui::testing::showInWindow(nav_);
  ui::testing::pump();
}

void ListScreensTest::settle() {
  // Queue work can post to the main loop, which can start more queue work, so one round is not
  // enough. Chains longer than three rounds are not waited for.
  for (int i = 0; i < 3; ++i) {
    base::drainGlobalQueues();
    ui::testing::pump();
  }
}

void ListScreensTest::snapshot(const std::string& name) {
  settle();
  const std::string path = orvtest::outputDirectory("userdata") + "/" + name;
  ASSERT_TRUE(window_->writeSnapshot(path)) << path;
}

std::shared_ptr<ORVPublicMapObject> ListScreensTest::portoPlace(std::int64_t orvaneId,
                                                                const std::string& name,
                                                                double latitude, double longitude,
                                                                const std::string& district) {
  auto p = place(orvaneId, name);
  p->setLatLon(ORVCLLatLon{latitude, longitude});
  p->setLocationDescription(district + ", Porto");
  // Stored last, so that the row is written from a place that already has its position and a
  // description such as "Vitória, Porto".
  storePlace(*p);
  return p;
}

std::vector<std::shared_ptr<ORVPublicMapObject>> ListScreensTest::pinThreePlaces() {
  std::vector<std::shared_ptr<ORVPublicMapObject>> places = {
      portoPlace(11, "Palácio da Bolsa", 41.1413, -8.6155, "São Nicolau"),
      portoPlace(12, "Torre dos Clérigos", 41.1456, -8.6146, "Vitória"),
      portoPlace(13, "Sé do Porto", 41.1428, -8.6112, "Sé")};
  for (const auto& p : places) p->setPinned(true);
  settle();
  return places;
}

std::shared_ptr<ORVHubList> ListScreensTest::addList(const std::string& name) {
  auto list = ORVHubListService::sharedInstance()->addlist(name);
  // EXPECT is used because ASSERT cannot return from a function with a result. On failure the
  // caller gets the null list.
  EXPECT_TRUE(list) << name;
  return list;
}

// A removed member keeps its row with persistState 2, so finding a row is not enough. Both local
// ids are dereferenced, so the place and the list must be stored first.
bool ListScreensTest::isMember(const ORVPublicMapObject& p, const ORVHubList& list) {
  return count(
             "select count(*) from list_mapobj where list_mapobj_id=? and list_id=? and "
             "persistState!=2",
             {*p.localMapObjectId(), *list.id()}) > 0;
}

// False both for a place with no annotation row and for one whose row says unpinned or deleted.
bool ListScreensTest::isPinned(const ORVPublicMapObject& p) {
  return count(
             "select count(*) from annotation where anno_mapobj_id=? and pinned=1 and "
             "persistState!=2",
             {*p.localMapObjectId()}) > 0;
}

}  // namespace userdatatest
