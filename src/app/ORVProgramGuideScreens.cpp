/*
 * Connects the guide list to the screens and partner pages of other modules, keeping no state of
 * its own. Screens are made by factories or built directly, while the partner calls go to static
 * helpers. The hotel search's map and the source of a booking link live in the shared search
 * manager, so what is set here is seen by its other users too.
 */
#include "app/ORVProgramGuideScreens.h"

#include <utility>

#include "accounts/screens/ORVLoginTableViewController.h"
#include "app/ORVProgramRatingScreens.h"
#include "booking/ORVGetYourGuideLinks.h"
#include "booking/ORVHotelBookingLinkBuilder.h"
#include "booking/ORVHotelBookingSearchManager.h"
#include "booking/ORVLaunchOtherAppUtil.h"
#include "booking/screens/ORVSearchHotelTableViewController.h"
#include "menu/settings/ORVSettingsScreenFactory.h"

// The delegate stays weak on its way to the factory, so this call does not extend its life.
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
  return std::make_shared<ORVSearchHotelTableViewController>(node, map);
}

// The source is set before the launch, so it is in place when the link is opened. It stays set in
// the shared manager afterwards, whether or not the launch succeeds.
bool ORVProgramGuideScreens::launchHotelPartner() {
  // The lists' booking button: the link's label says so.
  ORVHotelBookingSearchManager::sharedInstance()->setBookingUrlOpeningSource(
      ORVHotelBookingLinkBuilder::kBookHotels);
  return ORVLaunchOtherAppUtil::launchHotelPartnerInSafari();
}

bool ORVProgramGuideScreens::launchToursPartner() {
  return ORVLaunchOtherAppUtil::launchGetYourGuideInSafari();
}

bool ORVProgramGuideScreens::hasHotelPartner() {
  return ORVHotelBookingLinkBuilder::hasPartner();
}

bool ORVProgramGuideScreens::hasToursPartner() {
  return ORVGetYourGuideLinks::hasPartner();
}

void ORVProgramGuideScreens::setHotelBookingMap(const std::shared_ptr<ORVMap>& map) {
  ORVHotelBookingSearchManager::sharedInstance()->setMap(map);
}
