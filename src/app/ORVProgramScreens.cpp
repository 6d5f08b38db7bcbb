/*
 * Makes the screens that the map screen's toolbar opens, and the discovery record of a map.
 * Several makers set up one new screen, others pass the call on to another module's factory.
 * Discovery has two separate steps: discoveryRecordForMap gets a tour and turns it into a record
 * away from the main thread, and topPlacesStack fills a storyboard's first screen from the
 * settings its caller passes. The storyboards are the only state kept between calls.
 */
#include "app/ORVProgramScreens.h"

#include <memory>
#include <utility>

#include "accounts/own/ORVOwnUserProfileTableViewController.h"
#include "accounts/screens/ORVOtherUserProfileTableViewController.h"
#include "app/ORVProgramRatingScreens.h"
#include "hub/ORVHubDiscovery.h"
#include "hub/ORVHubNotificationFunnelStep.h"
#include "hub/ORVHubObjectController.h"
#include "hub/ORVHubPOIImage.h"
#include "hub/ORVHubPersistController.h"
#include "menu/settings/ORVSettingsScreenFactory.h"
#include "places/ORVMapObject.h"
#include "platform/base/Log.h"
#include "platform/base/SerialQueue.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Storyboard.h"
#include "ratings/ORVHubDiscoveryRecords.h"
#include "ratings/discovery/ORVDiscoveryModeContainerViewController.h"
#include "ratings/discovery/ORVDiscoveryModeTopPlacesTableViewController.h"
#include "ratings/discovery/ORVDiscoveryStoryboards.h"
#include "social/screens/ORVUIViewControllerFactory.h"
#include "store/ORVMyMapsTableViewController.h"

ORVDiscoveryRecord ORVProgramScreens::discoveryRecordOf(const ORVHubDiscoveryMap& tour) {
  ORVDiscoveryRecord record;
  // An entry that gives no place is skipped, and a missing order index counts as 0. Nothing is
  // sorted here: entries with index 2, none and 1, the last without a place, give two places with
  // 2 and 0.
  for (const auto& entry : tour.mapObjects) {
    if (auto place = ORVHubDiscoveryRecords::mapObject(entry)) {
      record.places.push_back({std::move(place), entry.orderIndex.value_or(0)});
    }
  }
  // The tour may have no image, and the image no large copy; in both cases the record's image
  // stays unset and the places are still answered.
  if (const auto top = ORVHubDiscoveryRecords::image(tour)) {
    if (auto image = top->getLargeImage()) record.image = std::move(image);
  }
  return record;
}

ORVMapScreenScreens::Kind ORVProgramScreens::kindOf(const ui::ViewController& screen) {
  // The two discovery classes are tested first; a screen that is neither goes to the base class,
  // which knows the other kinds.
  if (dynamic_cast<const ORVDiscoveryModeTopPlacesTableViewController*>(&screen)) {
    return Kind::kDiscoveryTopPlaces;
  }
  if (dynamic_cast<const ORVDiscoveryModeContainerViewController*>(&screen)) {
    return Kind::kDiscoveryContainer;
  }
  return ORVToolbarScreens::kindOf(screen);
}

std::shared_ptr<ui::ViewController> ORVProgramScreens::myMapsScreen(
    std::weak_ptr<ORVMapViewPresentationDelegate> delegate) {
  auto screen = std::make_shared<ORVMyMapsTableViewController>();
  screen->setMapViewPresentationDelegate(std::move(delegate));
  return screen;
}

void ORVProgramScreens::discoveryRecordForMap(
    const std::shared_ptr<ORVMap>& map,
    std::function<void(std::optional<ORVDiscoveryRecord> record)> done) {
  // For each answer `done` is called once: directly in this callback when there is no tour,
  // otherwise from the global queue. The callback is mutable so that `done` and the tour can be
  // moved into the queued block. Neither block captures this object, as discoveryRecordOf is
  // static, so it may go away before the record is ready.
  ORVHubObjectController::sharedInstance()->getDiscoveryMapObjectForMap(
      map, [done = std::move(done)](std::shared_ptr<ORVHubDiscoveryMap> tour) mutable {
        if (!tour) {
          done(std::nullopt);
          return;
        }
        // The tour's places come from the place cache or the map's index,
        // the top photo from its file or the network: not on the main thread.
        base::dispatchGlobal(
            base::QueuePriority::Default,
            [done = std::move(done), tour = std::move(tour)] { done(discoveryRecordOf(*tour)); });
      });
}

std::shared_ptr<ui::ViewController> ORVProgramScreens::topPlacesStack(
    const ORVTopPlacesSettings& settings) {
  // Looking up a new name adds an empty entry, which the reference then fills in place. A
  // storyboard is thus loaded once for each name, and after a failed load the entry stays empty,
  // so the next call tries again.
  auto& storyboard = discoveryStoryboards_[ORVDiscoveryStoryboards::nameForCurrentIdiom()];
  if (!storyboard) {
    storyboard = ui::Storyboard::storyboardWithName(ORVDiscoveryStoryboards::nameForCurrentIdiom());
  }
  if (!storyboard) return nullptr;
  auto stack = std::dynamic_pointer_cast<ui::NavigationController>(
      storyboard->instantiateInitialViewController());
  // The initial controller must be a navigation stack with Top Places as its first screen. Another
  // controller, an empty stack or another first screen all end as null and are logged below.
  auto topPlaces = stack && !stack->viewControllers().empty()
                       ? std::dynamic_pointer_cast<ORVDiscoveryModeTopPlacesTableViewController>(
                             stack->viewControllers().front())
                       : nullptr;
  if (!topPlaces) {
    base::logError("ORVMapViewController")
        << "the discovery storyboard " << storyboard->name() << " does not begin with Top Places";
    return nullptr;
  }
  // The settings go to the first screen, but the stack that owns it is returned, so the screen is
  // filled before the caller can show it.
  topPlaces->setMapViewPresentationDelegate(settings.delegate);
  topPlaces->setShowDiscoveryMode(settings.showDiscoveryMode);
  topPlaces->setDiscoveryModeObjects(settings.discoveryModeObjects);
  topPlaces->setTopImage(settings.topImage);
  topPlaces->setIsOffline(settings.isOffline);
  return stack;
}

std::shared_ptr<ui::ViewController> ORVProgramScreens::ratingsScreen(
    const std::string& name, const std::shared_ptr<ORVMap>& map,
    std::weak_ptr<ORVMapViewPresentationDelegate> delegate) {
  return ORVProgramRatingScreens::ratingsScreen(name, map, std::move(delegate));
}

std::shared_ptr<ui::ViewController> ORVProgramScreens::ownProfileScreen(
    std::weak_ptr<ORVMapViewPresentationDelegate> delegate) {
  // The map screen puts it into a navigation controller of its own, with
  // the toolbar hidden, and presents that; it has a Done button.
  auto user = ORVHubObjectController::sharedInstance()->activeUser();
  // Without an active user there is no profile to show, and the caller must be ready for null.
  if (!user) return nullptr;
  auto profile = std::make_shared<ORVOwnUserProfileTableViewController>();
  profile->setRefreshHeaderActivated(true);
  profile->setHubUser(std::move(user));
  profile->setMapViewPresentationDelegate(std::move(delegate));
  // Tells the profile that it is presented rather than pushed, in keeping with the navigation
  // controller the map screen puts around it.
  profile->setOpenedModally(true);
  return profile;
}

std::shared_ptr<ui::ViewController> ORVProgramScreens::notificationStack(
    std::weak_ptr<ORVMapViewPresentationDelegate> delegate, bool showActivityIndicator) {
  return ORVUIViewControllerFactory::notifcationNavControllerShowActivityIndicatorView(
      std::move(delegate), showActivityIndicator);
}

void ORVProgramScreens::storeNotificationTrayOpenStep() {
  // Written at once; the usage statistics send it with the next upload.
  ORVHubPersistController::sharedInstance()->persist(
      *ORVHubNotificationFunnelStep::initNotificationTrayOpen());
}

std::shared_ptr<ui::ViewController> ORVProgramScreens::settingsScreen(
    std::weak_ptr<ORVMapViewPresentationDelegate> delegate) {
  // The map store's menu button opens this same overview. The delegate is handed on and not kept
  // here.
  return ORVSettingsScreenFactory::settingsOverview(std::move(delegate));
}
