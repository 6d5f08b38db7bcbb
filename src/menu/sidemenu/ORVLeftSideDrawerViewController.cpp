#include "menu/sidemenu/ORVLeftSideDrawerViewController.h"

#include <mutex>
#include <utility>

#include <nlohmann/json.hpp>

#include "mapview/screen/ORVMapViewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/DrawerController.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableViewCell.h"
#include "shell/ui/ORVUINavigationController.h"

namespace {

std::mutex servicesMutex;
ORVLeftSideDrawerServices& installedServices() {
  static ORVLeftSideDrawerServices services;
  return services;
}

// Shared by every menu of the process.
std::int64_t processSectionCounter = 0;

}  // namespace

ORVLeftSideDrawerServices ORVLeftSideDrawerServices::current() {
  std::lock_guard lock(servicesMutex);
  return installedServices();
}

void ORVLeftSideDrawerServices::install(ORVLeftSideDrawerServices services) {
  std::lock_guard lock(servicesMutex);
  installedServices() = std::move(services);
}

void ORVLeftSideDrawerServices::reset() {
  install({});
}

std::shared_ptr<ORVLeftSideDrawerViewController> ORVLeftSideDrawerViewController::create() {
  auto menu = std::make_shared<ORVLeftSideDrawerViewController>();
  menu->observeNotifications();
  return menu;
}

ORVLeftSideDrawerViewController::ORVLeftSideDrawerViewController() = default;
ORVLeftSideDrawerViewController::~ORVLeftSideDrawerViewController() = default;

std::shared_ptr<ui::NavigationController>
ORVLeftSideDrawerViewController::navigationControllerForMenu(
    const std::shared_ptr<ORVLeftSideDrawerViewController>& menu) {
  return std::make_shared<ORVUINavigationController>(menu);
}

const std::shared_ptr<ORVMapManager>& ORVLeftSideDrawerViewController::mapManager() {
  return mapManager_;
}
const std::shared_ptr<ORVDownloadController>&
ORVLeftSideDrawerViewController::downloadController() {
  return downloadController_;
}
const std::shared_ptr<ORVInviteFriendsController>&
ORVLeftSideDrawerViewController::inviteFriendsController() {
  return inviteFriendsController_;
}

std::int64_t ORVLeftSideDrawerViewController::sectionIndex(Section section) const {
  switch (section) {
    case Section::kGlobalSaves:
      return sections_.globalSaves;
    case Section::kMyGuides:
      return sections_.myGuides;
    case Section::kAddGuide:
      return sections_.addGuide;
    case Section::kUserProfile:
      return sections_.userProfile;
    case Section::kSettings:
      return sections_.settings;
  }
  return -1;
}

std::int64_t ORVLeftSideDrawerViewController::sectionCounter() {
  return processSectionCounter;
}

std::optional<std::string> ORVLeftSideDrawerViewController::orv_nameForScreenTracking() const {
  return std::string(kScreenName);
}
void ORVLeftSideDrawerViewController::viewDidLoad() {}
void ORVLeftSideDrawerViewController::viewWillAppear(bool animated) {
  ORVUIViewController::viewWillAppear(animated);
}
void ORVLeftSideDrawerViewController::reloadContent() {}
void ORVLeftSideDrawerViewController::markTableViewForReloadOnNextAppearance() {
  reloadOnNextViewWillAppear_ = true;
}
void ORVLeftSideDrawerViewController::setupSections() {}
void ORVLeftSideDrawerViewController::enableSectionWithPropertyNameIfRequired(Section, bool) {}
bool ORVLeftSideDrawerViewController::areMapsDownloaded() {
  return false;
}
bool ORVLeftSideDrawerViewController::isUserLoggedIn() {
  return false;
}
void ORVLeftSideDrawerViewController::updateTableViewHeaderView() {}
void ORVLeftSideDrawerViewController::addGradientTableViewHeaderView() {}
void ORVLeftSideDrawerViewController::addGradientTableViewFooterView() {}
void ORVLeftSideDrawerViewController::addNotificationButton() {}
void ORVLeftSideDrawerViewController::notificationButtonPressed() {}
std::shared_ptr<ui::Button> ORVLeftSideDrawerViewController::notificationButton() {
  return nullptr;
}
void ORVLeftSideDrawerViewController::userDidChangeNotificationReceived() {}
void ORVLeftSideDrawerViewController::notificationDidChangedNotificationReceived() {}
void ORVLeftSideDrawerViewController::hubSyncFinishedNotificationReceived() {}
void ORVLeftSideDrawerViewController::hubActivationStatusNotificationReceived() {}

int ORVLeftSideDrawerViewController::numberOfSectionsInTableView(ui::TableView&) {
  return 0;
}
int ORVLeftSideDrawerViewController::tableViewNumberOfRowsInSection(ui::TableView&, int) {
  return 0;
}
std::shared_ptr<ui::TableViewCell> ORVLeftSideDrawerViewController::tableViewCellForRowAtIndexPath(
    ui::TableView&, const ui::IndexPath&) {
  return std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default,
                                             kDefaultCellIdentifier);
}
std::optional<double> ORVLeftSideDrawerViewController::tableViewHeightForRowAtIndexPath(
    ui::TableView&, const ui::IndexPath&) {
  return kRowHeight;
}
std::optional<double> ORVLeftSideDrawerViewController::tableViewHeightForHeaderInSection(
    ui::TableView&, int) {
  return kSectionHeaderHeight;
}
std::optional<double> ORVLeftSideDrawerViewController::tableViewHeightForFooterInSection(
    ui::TableView&, int) {
  return 0.0;
}
std::shared_ptr<ui::View> ORVLeftSideDrawerViewController::tableViewViewForHeaderInSection(
    ui::TableView&, int) {
  return nullptr;
}
std::shared_ptr<ui::View> ORVLeftSideDrawerViewController::tableViewViewForFooterInSection(
    ui::TableView&, int) {
  return nullptr;
}
void ORVLeftSideDrawerViewController::tableViewDidSelectRowAtIndexPath(ui::TableView&,
                                                                       const ui::IndexPath&) {}
void ORVLeftSideDrawerViewController::tableViewAccessoryButtonTappedForRowWithIndexPath(
    ui::TableView&, const ui::IndexPath&) {}
bool ORVLeftSideDrawerViewController::tableViewShouldHighlightRowAtIndexPath(ui::TableView&,
                                                                             const ui::IndexPath&) {
  return true;
}

std::shared_ptr<ui::ViewController> ORVLeftSideDrawerViewController::initialCenterViewController() {
  return downloadMapsTableViewController();
}
std::shared_ptr<ui::NavigationController>
ORVLeftSideDrawerViewController::downloadMapsTableViewController() {
  return nullptr;
}
std::shared_ptr<ui::NavigationController>
ORVLeftSideDrawerViewController::rootMapViewControllerForMap(const std::shared_ptr<ORVMap>&) {
  return nullptr;
}
void ORVLeftSideDrawerViewController::
    showViewControllerAsCenterViewControllerInDrawerWithAnimationCompletion(
        const std::shared_ptr<ui::ViewController>&, bool, std::function<void()> completion) {
  activeMapViewController_.reset();
  if (completion) completion();
}
void ORVLeftSideDrawerViewController::showViewControllerAsCenterViewControllerInDrawerWithAnimation(
    const std::shared_ptr<ui::ViewController>& controller, bool animated) {
  showViewControllerAsCenterViewControllerInDrawerWithAnimationCompletion(controller, animated,
                                                                          nullptr);
}
void ORVLeftSideDrawerViewController::launchMapAnimatedCompletion(const std::shared_ptr<ORVMap>&,
                                                                  bool, std::function<void()>) {}
void ORVLeftSideDrawerViewController::launchMapAnimated(const std::shared_ptr<ORVMap>& map,
                                                        bool animated) {
  launchMapAnimatedCompletion(map, animated, nullptr);
}
void ORVLeftSideDrawerViewController::launchOtherMapAfterMapDeletion() {}
void ORVLeftSideDrawerViewController::launchGlobalSavedPlaces() {}
void ORVLeftSideDrawerViewController::launchMapDetailScreenForMap(const std::shared_ptr<ORVMap>&) {}
void ORVLeftSideDrawerViewController::launchCountryList() {}
void ORVLeftSideDrawerViewController::launchMapSearch() {}
void ORVLeftSideDrawerViewController::launchNearbyMaps() {}
void ORVLeftSideDrawerViewController::launchSettings() {}
void ORVLeftSideDrawerViewController::launchUserProfile() {}
void ORVLeftSideDrawerViewController::showNotificationListWithActivityIndicator(bool) {}
void ORVLeftSideDrawerViewController::updateAllMaps() {}
void ORVLeftSideDrawerViewController::updateButtonTapped(ui::Button&) {}
void ORVLeftSideDrawerViewController::inviteFriendsDialogue() {}
void ORVLeftSideDrawerViewController::showArventoOptinScreen() {}

void ORVLeftSideDrawerViewController::
    viewControllerRequestPresentationOfMapViewAnimatedAndCompletion(ui::ViewController&, bool,
                                                                    std::function<void()>) {}
void ORVLeftSideDrawerViewController::showMapObjectWithLabel(
    const std::shared_ptr<ORVGenericMapObject>&, bool) {}
std::optional<ui::Rect> ORVLeftSideDrawerViewController::showMapObjects(
    const std::vector<std::shared_ptr<ORVGenericMapObject>>&) {
  return std::nullopt;
}
void ORVLeftSideDrawerViewController::setMarkerViewingMode() {}
void ORVLeftSideDrawerViewController::setCenterCoordinateAnimated(const device::Coordinate&, bool) {
}
void ORVLeftSideDrawerViewController::setMapRectangleAnimated(const ui::Rect&, bool) {}
void ORVLeftSideDrawerViewController::resetMapTileCache() {}
void ORVLeftSideDrawerViewController::
    dismissViewControllerUsingCurrentPresentationContextWithAnimation(ui::ViewController&, bool) {}

void ORVLeftSideDrawerViewController::finishedMapsDownloadDialogue() {}
void ORVLeftSideDrawerViewController::finishedMapsListDownloadDialogue() {}
void ORVLeftSideDrawerViewController::canceledDownload() {}
void ORVLeftSideDrawerViewController::downloadFailed() {}
void ORVLeftSideDrawerViewController::dismissDownloadViewAndShowMap(
    const std::shared_ptr<ORVMap>&) {}

void ORVLeftSideDrawerViewController::observeNotifications() {}
std::shared_ptr<ui::View> ORVLeftSideDrawerViewController::bannerView(const std::string&,
                                                                      std::function<void()>) {
  return nullptr;
}
std::shared_ptr<ui::TableViewCell> ORVLeftSideDrawerViewController::mapCell(ui::TableView&,
                                                                            std::int64_t) {
  return nullptr;
}
ui::DrawerController* ORVLeftSideDrawerViewController::drawer() const {
  return nullptr;
}
