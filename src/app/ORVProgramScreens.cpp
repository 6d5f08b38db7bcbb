#include "app/ORVProgramScreens.h"

#include <utility>

std::shared_ptr<ui::ViewController> ORVProgramScreens::myMapsScreen(
    std::weak_ptr<ORVMapViewPresentationDelegate> delegate) {
  missing_.note("the list of installed maps");
  return ORVToolbarScreens::myMapsScreen(std::move(delegate));
}

void ORVProgramScreens::discoveryRecordForMap(
    const std::shared_ptr<ORVMap>& map,
    std::function<void(std::optional<ORVDiscoveryRecord> record)> done) {
  missing_.note("the discovery record");
  ORVToolbarScreens::discoveryRecordForMap(map, std::move(done));
}

std::shared_ptr<ui::ViewController> ORVProgramScreens::topPlacesStack(
    const ORVTopPlacesSettings& settings) {
  missing_.note("the top places screen");
  return ORVToolbarScreens::topPlacesStack(settings);
}

std::shared_ptr<ui::ViewController> ORVProgramScreens::ratingsScreen(
    const std::string& name, const std::shared_ptr<ORVMap>& map,
    std::weak_ptr<ORVMapViewPresentationDelegate> delegate) {
  missing_.note("the ratings screen");
  return ORVToolbarScreens::ratingsScreen(name, map, std::move(delegate));
}

std::shared_ptr<ui::ViewController> ORVProgramScreens::ownProfileScreen(
    std::weak_ptr<ORVMapViewPresentationDelegate> delegate) {
  missing_.note("the own profile screen");
  return ORVToolbarScreens::ownProfileScreen(std::move(delegate));
}

std::shared_ptr<ui::ViewController> ORVProgramScreens::notificationStack(
    std::weak_ptr<ORVMapViewPresentationDelegate> delegate, bool showActivityIndicator) {
  missing_.note("the notification list");
  return ORVToolbarScreens::notificationStack(std::move(delegate), showActivityIndicator);
}

void ORVProgramScreens::storeNotificationTrayOpenStep() {
  missing_.note("the notification funnel steps");
  ORVToolbarScreens::storeNotificationTrayOpenStep();
}

std::shared_ptr<ui::ViewController> ORVProgramScreens::settingsScreen() {
  missing_.note("the settings screen");
  return ORVToolbarScreens::settingsScreen();
}
