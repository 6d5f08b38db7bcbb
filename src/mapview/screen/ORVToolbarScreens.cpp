#include "mapview/screen/ORVToolbarScreens.h"

#include "guide/ORVGuideStructureNearby.h"
#include "guide/screens/ORVMapsPOITableViewController.h"
#include "hub/ORVHubObjectController.h"
#include "hub/ORVHubUser.h"

namespace {

// The nearby node's id and picture.
constexpr std::int64_t kNearbyNodeId = 100000;

void configureNearby(ORVGuideStructure& node, const ORVNearbySettings& settings) {
  if (auto* nearby = dynamic_cast<ORVGuideStructureNearby*>(&node)) {
    nearby->setLocation(settings.location);
  }
  node.setDatabase_id(kNearbyNodeId);
  node.setGuideStructureImageID(kNearbyNodeId);
  node.setGuideStructureMap(settings.map);
}

}  // namespace

ORVMapScreenScreens::Kind ORVToolbarScreens::kindOf(const ui::ViewController& screen) {
  if (dynamic_cast<const ORVMapsPOITableViewController*>(&screen)) return Kind::kPlaceList;
  return Kind::kOther;
}

std::shared_ptr<ui::ViewController> ORVToolbarScreens::myMapsScreen(
    std::weak_ptr<ORVMapViewPresentationDelegate>) {
  return nullptr;
}

std::shared_ptr<ui::ViewController> ORVToolbarScreens::savedPlacesScreen(
    const std::string&, const std::shared_ptr<ORVMap>&, bool,
    std::weak_ptr<ORVMapViewPresentationDelegate>) {
  return nullptr;
}

std::shared_ptr<ui::ViewController> ORVToolbarScreens::manageListsScreen(
    const device::Coordinate&, const std::shared_ptr<ORVMap>&,
    std::weak_ptr<ORVMapViewPresentationDelegate>) {
  return nullptr;
}

std::shared_ptr<ui::ViewController> ORVToolbarScreens::listScreen(
    const std::shared_ptr<ORVHubList>&, const std::string&, const std::shared_ptr<ORVMap>&, bool,
    std::weak_ptr<ORVMapViewPresentationDelegate>) {
  return nullptr;
}

std::shared_ptr<ORVMap> ORVToolbarScreens::placeListFilterToMap(ui::ViewController& placeList) {
  auto* list = dynamic_cast<ORVRootTableViewController*>(&placeList);
  return list && list->guideStructure() ? list->guideStructure()->filterToMap() : nullptr;
}

void ORVToolbarScreens::setPlaceListMap(ui::ViewController& placeList,
                                        const std::shared_ptr<ORVMap>& map) {
  auto* list = dynamic_cast<ORVRootTableViewController*>(&placeList);
  if (list && list->guideStructure()) list->guideStructure()->setGuideStructureMap(map);
}

void ORVToolbarScreens::setManageListsFilterToMap(ui::ViewController&,
                                                  const std::shared_ptr<ORVMap>&) {}

void ORVToolbarScreens::setManageListsCenter(ui::ViewController&, const device::Coordinate&) {}

void ORVToolbarScreens::discoveryRecordForMap(
    const std::shared_ptr<ORVMap>&,
    std::function<void(std::optional<ORVDiscoveryRecord> record)> done) {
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

void ORVToolbarScreens::refreshNearbyScreen(ui::ViewController& nearby,
                                            const ORVNearbySettings& settings) {
  auto* list = dynamic_cast<ORVMapsPOITableViewController*>(&nearby);
  if (!list || !list->guideStructure()) return;
  list->setFollowLocation(settings.followLocation);
  configureNearby(*list->guideStructure(), settings);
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

std::shared_ptr<ui::ViewController> ORVToolbarScreens::settingsScreen() {
  return nullptr;
}

bool ORVToolbarScreens::activeUserAuthenticated() {
  const auto user = ORVHubObjectController::sharedInstance()->activeUser();
  return user && user->authenticated() == 1;
}
