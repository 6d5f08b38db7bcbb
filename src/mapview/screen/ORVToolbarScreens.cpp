/*
 * Builds the list screens that the map screen opens and adjusts them while they are open. Makers
 * set up a guide structure node or a list controller and return it as a plain ui::ViewController;
 * the later calls take that pointer back and recover the concrete class with dynamic_cast, doing
 * nothing if it does not match. Some makers return null, so callers must be ready to show no
 * screen. The object holds no record of the screens it made, so the caller passes the screen in
 * each time.
 */
#include "mapview/screen/ORVToolbarScreens.h"

#include <memory>

#include "catalogue/model/ORVMap.h"
#include "guide/ORVGuideStructureBookmarked.h"
#include "guide/ORVGuideStructureNearby.h"
#include "guide/ORVGuideStructurePinned.h"
#include "guide/screens/ORVMapsPOITableViewController.h"
#include "hub/ORVHubObjectController.h"
#include "hub/ORVHubUser.h"
#include "mapview/screen/ORVMapViewController.h"
#include "userdata/ORVHubList.h"
#include "userdata/screens/ORVFavoritesViewController.h"
#include "userdata/screens/ORVListScreenLayouts.h"
#include "userdata/screens/ORVManageListTableViewController.h"

namespace {

// The nearby node's id and picture.
constexpr std::int64_t kNearbyNodeId = 100000;

// Shared by nearbyScreen and refreshNearbyScreen, so a new node and a refreshed one get the same
// values. A node of another class still gets the id, picture and map, but no location.
void configureNearby(ORVGuideStructure& node, const ORVNearbySettings& settings) {
  if (auto* nearby = dynamic_cast<ORVGuideStructureNearby*>(&node)) {
    nearby->setLocation(settings.location);
  }
  node.setDatabase_id(kNearbyNodeId);
  node.setGuideStructureImageID(kNearbyNodeId);
  node.setGuideStructureMap(settings.map);
}

// A saved places or list screen over `node` with the list options: the
// refresh header, no detail buttons, the right-hand row button.
std::shared_ptr<ORVFavoritesViewController> favorites(
    const std::shared_ptr<ORVGuideStructure>& node, const std::shared_ptr<ORVMap>& map,
    bool filterToMap, std::weak_ptr<ORVMapViewPresentationDelegate> delegate) {
  node->setGuideStructureMap(map);
  // The node's map is set in either case; the filter is a separate setting and is left untouched
  // when filterToMap is false.
  if (filterToMap) node->setFilterToMap(map);
  auto screen = std::make_shared<ORVFavoritesViewController>(node, map);
  screen->setMapViewPresentationDelegate(std::move(delegate));
  screen->setRefreshHeaderActivated(true);
  screen->setDoNotShowAccessoryDetailDisclosureButton(true);
  screen->setShowRightSidedButton(true);
  return screen;
}

}  // namespace

ORVToolbarScreens::ORVToolbarScreens() {
  // The layouts of the list screens it makes.
  ORVListScreenLayouts::registerLayouts();
}

// Keeps a screens object that is already set, so another implementation installed earlier wins and
// a second call changes nothing.
void ORVToolbarScreens::installWhereNone() {
  if (!ORVMapViewController::screens()) {
    ORVMapViewController::setScreens(std::make_shared<ORVToolbarScreens>());
  }
}

// Derived classes count as their base's kind, and the place list is tested first.
ORVMapScreenScreens::Kind ORVToolbarScreens::kindOf(const ui::ViewController& screen) {
  if (dynamic_cast<const ORVMapsPOITableViewController*>(&screen)) return Kind::kPlaceList;
  if (dynamic_cast<const ORVManageListTableViewController*>(&screen)) return Kind::kManageLists;
  return Kind::kOther;
}

// On null, ORVMapViewControllerWithMapChooser::tappedMyMapsButton logs a warning and presents
// nothing.
std::shared_ptr<ui::ViewController> ORVToolbarScreens::myMapsScreen(
    std::weak_ptr<ORVMapViewPresentationDelegate>) {
  return nullptr;
}

std::shared_ptr<ui::ViewController> ORVToolbarScreens::savedPlacesScreen(
    const std::string& name, const std::shared_ptr<ORVMap>& map, bool filterToMap,
    std::weak_ptr<ORVMapViewPresentationDelegate> delegate) {
  return favorites(std::make_shared<ORVGuideStructurePinned>(name), map, filterToMap,
                   std::move(delegate));
}

// The centre and filter given here are starting values; setManageListsCenter and
// setManageListsFilterToMap replace them on the open screen.
std::shared_ptr<ui::ViewController> ORVToolbarScreens::manageListsScreen(
    const device::Coordinate& centre, const std::shared_ptr<ORVMap>& filterToMap,
    std::weak_ptr<ORVMapViewPresentationDelegate> delegate) {
  auto screen = std::make_shared<ORVManageListTableViewController>();
  screen->setMapViewPresentationDelegate(std::move(delegate));
  screen->setOpenedFromMapView(true);
  screen->setCenterCoordinate(centre);
  screen->setFilterToMap(filterToMap);
  return screen;
}

std::shared_ptr<ui::ViewController> ORVToolbarScreens::listScreen(
    const std::shared_ptr<ORVHubList>& list, const std::string& name,
    const std::shared_ptr<ORVMap>& map, bool filterToMap,
    std::weak_ptr<ORVMapViewPresentationDelegate> delegate) {
  auto node = std::make_shared<ORVGuideStructureBookmarked>(name);
  // The list goes to the node before the screen is built over it, and then to the screen as its
  // current list.
  node->setList(list);
  auto screen = favorites(node, map, filterToMap, std::move(delegate));
  screen->setCurrentList(list);
  return screen;
}

// Null can mean a screen of another class, a screen without a node, or a node without a filter;
// the caller cannot tell these apart.
std::shared_ptr<ORVMap> ORVToolbarScreens::placeListFilterToMap(ui::ViewController& placeList) {
  auto* list = dynamic_cast<ORVRootTableViewController*>(&placeList);
  return list && list->guideStructure() ? list->guideStructure()->filterToMap() : nullptr;
}

void ORVToolbarScreens::setPlaceListMap(ui::ViewController& placeList,
                                        const std::shared_ptr<ORVMap>& map) {
  auto* list = dynamic_cast<ORVRootTableViewController*>(&placeList);
  // Changes only the node's map: its filter stays as it was, and no reload is requested here.
  if (list && list->guideStructure()) list->guideStructure()->setGuideStructureMap(map);
}

void ORVToolbarScreens::setManageListsFilterToMap(ui::ViewController& manageLists,
                                                  const std::shared_ptr<ORVMap>& map) {
  if (auto* lists = dynamic_cast<ORVManageListTableViewController*>(&manageLists)) {
    lists->setFilterToMap(map);
  }
}

void ORVToolbarScreens::setManageListsCenter(ui::ViewController& manageLists,
                                             const device::Coordinate& centre) {
  if (auto* lists = dynamic_cast<ORVManageListTableViewController*>(&manageLists)) {
    lists->setCenterCoordinate(centre);
  }
}

void ORVToolbarScreens::discoveryRecordForMap(
    const std::shared_ptr<ORVMap>&,
    std::function<void(std::optional<ORVDiscoveryRecord> record)> done) {
  // Runs on the caller's thread before this method returns, so the caller must have everything the
  // callback uses ready beforehand. An empty function would throw here.
  done(std::nullopt);
}

std::shared_ptr<ui::ViewController> ORVToolbarScreens::topPlacesStack(const ORVTopPlacesSettings&) {
  return nullptr;
}

std::shared_ptr<ui::ViewController> ORVToolbarScreens::nearbyScreen(
    const ORVNearbySettings& settings) {
  auto node = std::make_shared<ORVGuideStructureNearby>(settings.name);
  configureNearby(*node, settings);
  auto list = std::make_shared<ORVMapsPOITableViewController>(node, settings.map);
  list->setFollowLocation(settings.followLocation);
  list->setMapViewPresentationDelegate(settings.delegate);
  return list;
}

// Reuses the open screen and its node instead of building new ones. The name and delegate in the
// settings are not applied, so the screen keeps those it was made with.
void ORVToolbarScreens::refreshNearbyScreen(ui::ViewController& nearby,
                                            const ORVNearbySettings& settings) {
  auto* list = dynamic_cast<ORVMapsPOITableViewController*>(&nearby);
  if (!list || !list->guideStructure()) return;
  list->setFollowLocation(settings.followLocation);
  configureNearby(*list->guideStructure(), settings);
  // The default sort and the cleared object types must be in place before reloadDataFromDB, so
  // that the reload works from them; the filter bar's previous state is brought back only
  // afterwards.
  list->setDefaultFilterBarSortSelection();
  list->guideStructure()->setMapObjectObjTypeIDs(std::nullopt);
  list->reloadDataFromDB();
  list->resetFilterBarToPrevious();
}

std::shared_ptr<ui::ViewController> ORVToolbarScreens::ratingsScreen(
    const std::string&, const std::shared_ptr<ORVMap>&,
    std::weak_ptr<ORVMapViewPresentationDelegate>) {
  return nullptr;
}

// favorites() already turns the header on for its screens, whereas nearbyScreen does not set it.
void ORVToolbarScreens::activateRefreshHeader(ui::ViewController& placeList) {
  if (auto* list = dynamic_cast<ORVRootTableViewController*>(&placeList)) {
    list->setRefreshHeaderActivated(true);
  }
}

std::shared_ptr<ui::ViewController> ORVToolbarScreens::ownProfileScreen(
    std::weak_ptr<ORVMapViewPresentationDelegate>) {
  return nullptr;
}

std::shared_ptr<ui::ViewController> ORVToolbarScreens::notificationStack(
    std::weak_ptr<ORVMapViewPresentationDelegate>, bool) {
  return nullptr;
}

// The notification records come with the notifications module.
void ORVToolbarScreens::storeNotificationTrayOpenStep() {}

std::shared_ptr<ui::ViewController> ORVToolbarScreens::settingsScreen(
    std::weak_ptr<ORVMapViewPresentationDelegate>) {
  return nullptr;
}

bool ORVToolbarScreens::activeUserAuthenticated() {
  const auto user = ORVHubObjectController::sharedInstance()->activeUser();
  // No active user gives false, and so does any authenticated() value other than exactly 1.
  return user && user->authenticated() == 1;
}
