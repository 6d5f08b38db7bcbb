#include "app/ORVProgramGuideScreens.h"

#include <utility>

#include "accounts/screens/ORVLoginTableViewController.h"
#include "app/ORVProgramRatingScreens.h"
#include "menu/settings/ORVSettingsScreenFactory.h"

std::shared_ptr<ui::ViewController> ORVProgramGuideScreens::settingsScreen(
    std::weak_ptr<ORVMapViewPresentationDelegate> delegate) {
  return ORVSettingsScreenFactory::settingsOverview(std::move(delegate));
}

std::shared_ptr<ui::ViewController> ORVProgramGuideScreens::loginScreen() {
  return std::make_shared<ORVLoginTableViewController>();
}

std::shared_ptr<ui::ViewController> ORVProgramGuideScreens::ratingsListScreen(
    const std::shared_ptr<ORVGuideStructure>& node, const std::shared_ptr<ORVMap>& map) {
  return ORVProgramRatingScreens::ratingsListScreen(node, map);
}

std::shared_ptr<ui::ViewController> ORVProgramGuideScreens::hotelSearchScreen(
    const std::shared_ptr<ORVGuideStructure>& node, const std::shared_ptr<ORVMap>& map) {
  missing_.note("the hotel search");
  return ORVGuideScreenFactory::hotelSearchScreen(node, map);
}

bool ORVProgramGuideScreens::launchHotelPartner() {
  missing_.note("the hotel partner's pages");
  return ORVGuideScreenFactory::launchHotelPartner();
}

bool ORVProgramGuideScreens::launchToursPartner() {
  missing_.note("the tours partner's pages");
  return ORVGuideScreenFactory::launchToursPartner();
}

void ORVProgramGuideScreens::setHotelBookingMap(const std::shared_ptr<ORVMap>& map) {
  missing_.note("the hotel booking");
  ORVGuideScreenFactory::setHotelBookingMap(map);
}
