#include "app/ORVProgramServices.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "accounts/ORVHubReportAbuseController.h"
#include "accounts/own/ORVOwnProfileSettingsRow.h"
#include "accounts/screens/ORVHelpScreenFactory.h"
#include "accounts/screens/ORVRatedPlacesScreenFactory.h"
#include "app/ORVHubAccountSetup.h"
#include "app/ORVProgramAnalyticsHubUser.h"
#include "app/ORVProgramBooking.h"
#include "app/ORVProgramGuideScreens.h"
#include "app/ORVProgramHubSync.h"
#include "app/ORVProgramNotificationScreens.h"
#include "app/ORVProgramOutsideEventHandlers.h"
#include "app/ORVProgramPictureDownloads.h"
#include "app/ORVProgramPlacePhotos.h"
#include "app/ORVProgramRatingScreens.h"
#include "app/ORVProgramRoot.h"
#include "app/ORVProgramScreens.h"
#include "app/ORVProgramSyncNeighbours.h"
#include "booking/screens/ORVSearchHotelTableViewController.h"
#include "catalogue/controller/ORVDownloadController.h"
#include "guide/ORVGuideServices.h"
#include "guide/screens/ORVGuideScreenFactory.h"
#include "hub/ORVHubDiscovery.h"
#include "hub/ORVHubObjectController.h"
#include "hub/ORVHubPlaceCacheFacade.h"
#include "hub/ORVHubServices.h"
#include "hub/ORVHubSyncPolicyController.h"
#include "hub/sync/ORVHubChangeSet.h"
#include "hub/sync/ORVHubController.h"
#include "mapview/screen/ORVMapViewController.h"
#include "mapview/screen/ORVSavedPlacesPinCache.h"
#include "menu/analytics/ORVAnalytics.h"
#include "menu/settings/ORVSettingsScreenFactory.h"
#include "menu/sidemenu/ORVLeftSideDrawerViewController.h"
#include "placedetail/ORVMapEntryServices.h"
#include "placedetail/ORVPlacePhotoServices.h"
#include "placedetail/ORVWikiViewController.h"
#include "places/ORVPlaceServices.h"
#include "places/ORVQuarrixIndexFactory.h"
#include "platform/base/Log.h"
#include "platform/base/Mutex.h"
#include "platform/device/Location.h"
#include "platform/ui/Application.h"
#include "platform/ui/SystemURLOpener.h"
#include "ratings/ORVDiscoveryModeSingleton.h"
#include "ratings/ORVHubRatingAgreement.h"
#include "ratings/ORVHubRatingPlaceFacade.h"
#include "ratings/ORVHubRecommendationSync.h"
#include "ratings/ORVRecommendationSingleton.h"
#include "ratings/discovery/ORVDiscoveryStoryboards.h"
#include "ratings/discovery/ORVGetYourGuideUtil.h"
#include "shell/ui/ORVHelpWebBrowserViewController.h"
#include "shell/ui/ORVScreenAppearanceTracking.h"
#include "shell/ui/ORVTableLazyLoadService.h"
#include "shell/ui/ORVUserInterfaceUtil.h"
#include "shell/ui/ORVWebBrowserViewController.h"
#include "social/notifications/ORVHubNotificationPushController.h"
#include "social/notifications/ORVNotificationAnalytics.h"
#include "social/notifications/ORVNotificationScreens.h"
#include "social/sharing/ORVComposeMailController.h"
#include "store/ORVStoreServices.h"
#include "userdata/ORVHubListPlaceFacade.h"
#include "userdata/ORVUserDataServices.h"
#include "userdata/screens/ORVListScreens.h"
#include "userdata/ui/ORVHubGuideUser.h"
#include "userdata/ui/ORVLegacyImportOverlay.h"

namespace {

// The browser's events go to the analytics facade without location or
// properties; its page views as the facade's.
class BrowserAnalytics : public ORVWebBrowserAnalytics {
 public:
  explicit BrowserAnalytics(std::shared_ptr<ORVAnalytics> analytics)
      : analytics_(std::move(analytics)) {}
  void trackEvent(const std::string& eventName) override {
    analytics_->trackEventAtLocationProperties(eventName, std::nullopt, nlohmann::json());
  }
  void trackPageView(const std::string& pageName) override { analytics_->trackPageView(pageName); }

 private:
  std::shared_ptr<ORVAnalytics> analytics_;
};

// The promotion alert's events go to the analytics facade's web-event hook.
class NotificationAnalytics final : public ORVNotificationAnalytics {
 public:
  explicit NotificationAnalytics(std::shared_ptr<ORVAnalytics> analytics)
      : analytics_(std::move(analytics)) {}
  void trackWebEventActionLabelValue(const std::string& category, const std::string& action,
                                     const std::optional<std::string>& label,
                                     std::int64_t value) override {
    analytics_->trackWebEventActionLabelValue(category, action, label, value);
  }

 private:
  std::shared_ptr<ORVAnalytics> analytics_;
};

constexpr const char* kServicesLog = "services";

// The analytics facade installBeforeStart was given (held by start-up): the
// sync's neighbours name the user to it and it asks the Hub store for the
// active user.
struct ProgramAnalytics {
  base::Mutex mutex;
  std::weak_ptr<ORVAnalytics> analytics ORV_GUARDED_BY(mutex);
};

ProgramAnalytics& programAnalytics() {
  static ProgramAnalytics held;
  return held;
}

std::shared_ptr<ORVAnalytics> installedAnalytics() {
  auto& held = programAnalytics();
  base::LockGuard lock(held.mutex);
  return held.analytics.lock();
}

// The one link to the running sync thread.
const std::shared_ptr<ORVProgramHubSync>& hubSyncLink() {
  static const auto link = std::make_shared<ORVProgramHubSync>();
  return link;
}

}  // namespace

void ORVProgramServices::installBeforeStart(const std::shared_ptr<ORVAnalytics>& analytics,
                                            const ORVProgramStandIns& standIns) {
  // Maps of version 40 and above are searched through their place index.
  ORVQuarrixIndexFactory::install();
  // The facade takes the screens' appearance events, the download reports
  // and the browser's events.
  ORVScreenAppearanceTracking::setEventSink(analytics);
  ORVDownloadController::setAnalytics(analytics);
  ORVWebBrowserViewController::setAnalytics(std::make_shared<BrowserAnalytics>(analytics));
  // Pages opened outside go to the desktop's browser, "mailto:" addresses to
  // its mail program (other schemes are refused).
  if (standIns.urlOpener) {
    ui::setSystemURLOpener(standIns.urlOpener);
  } else {
    ui::setSystemURLOpener(
        [](const std::string& url) { return ui::openURLWithDesktopProgram(url).ok(); });
  }
  // So the screens offer no call or text message that nothing would open.
  ui::Application::sharedApplication().setOpenableURLSchemes({"http", "https", "mailto"});
  // Support, feedback and invitation mails: the mail sheet, or the mail
  // program where the device cannot send mail.
  ORVHelpWebBrowserViewController::setMailComposers(std::make_shared<ORVComposeMailComposers>());
  // The guide's lists report their sort choices, taps and pages to the same
  // facade and ask the Hub's sync policy.
  ORVGuideServices guideServices;
  // The authors the guide's friend bar shows are the Hub's user records.
  guideServices.guideUser = &ORVHubGuideUser::forUser;
  guideServices.trackEvent = [analytics](const std::string& name,
                                         const nlohmann::json& properties) {
    analytics->trackEventAtLocationProperties(name, std::nullopt, properties);
  };
  guideServices.trackEventAtLocation = [analytics](const std::string& name,
                                                   const std::optional<device::Location>& location,
                                                   const nlohmann::json& properties) {
    nlohmann::json copy = properties;
    analytics->trackEventAtLocationProperties(name, location, &copy);
  };
  guideServices.trackWebEvent = [analytics](const std::string& category, const std::string& action,
                                            const std::string& label, std::int64_t value) {
    analytics->trackWebEventActionLabelValue(category, action, label, value);
  };
  guideServices.trackPageView = [analytics](const std::string& page) {
    analytics->trackPageView(page);
  };
  guideServices.hubEnabled = [] {
    return ORVHubSyncPolicyController::sharedInstance()->hubEnabled();
  };
  guideServices.syncAllowed = [] {
    return ORVHubSyncPolicyController::sharedInstance()->syncAllowed();
  };
  // The hotels node loads the places of the shared hotel search's last
  // search.
  guideServices.hotelBookingManager = ORVProgramBooking::hotelBookingManager();
  // The pull-down header asks the sync thread through the one link, which
  // asks nothing while no thread is connected.
  guideServices.syncController = hubSyncLink();
  ORVGuideServices::install(std::move(guideServices));
  // The place screen's rating rows and screens, its "Add to List" screen,
  // the shared hotel search and the tours partner's ticket page; its
  // analytics and usage records keep their defaults.
  ORVMapEntryServices placeServices;
  placeServices.ratings = ORVProgramRatingScreens::placeRatingViews();
  placeServices.lists = ORVListScreens::placeListScreens();
  placeServices.toursPartner = ORVProgramBooking::toursPartnerLinks();
  placeServices.booking = ORVProgramBooking::placeBooking();
  ORVMapEntryServices::install(std::move(placeServices));
  // The article viewer's "Add to List" and rate screens, and the rated
  // places the profile screens open.
  ORVWikiViewController::setScreens(ORVProgramRatingScreens::articleViewerScreens());
  ORVRatedPlacesScreenFactory::install(ORVProgramRatingScreens::ratedPlacesScreens());
  // A hotel place's booking link with the shared search's stay dates, the
  // tours partner's page of a map, and the partner the hotel search names.
  ORVPlaceServices::setBookingLinks(ORVProgramBooking::bookingLinks());
  ORVGetYourGuideUtil::install(ORVProgramBooking::mapToursLink());
  ORVSearchHotelTableViewController::setPartnerDisplayName(ORVProgramBooking::partnerDisplayName());
  // The screens the guide list opens, those of the map screen's toolbar and
  // the row pictures.
  ORVGuideScreenFactory::install(std::make_shared<ORVProgramGuideScreens>());
  ORVMapViewController::setScreens(std::make_shared<ORVProgramScreens>());
  // The login screen's terms and privacy pages and the own profile's
  // settings row open the settings module's screens.
  ORVHelpScreenFactory::install(ORVSettingsScreenFactory::helpScreens());
  ORVOwnProfileSettingsRow::install(ORVSettingsScreenFactory::ownProfileRow());
  // The Top Places screen and the discovery pager come from the discovery
  // storyboards (phone and tablet).
  ORVDiscoveryStoryboards::registerStoryboards();
  ORVTableLazyLoadService::setDownloadFactory(std::make_shared<ORVProgramPictureDownloads>());
  // The map store reports to the same facade and its menu button opens the
  // settings overview; the Hub's state and promotion windows, the location
  // service, the nearby search of the catalogue search thread and the
  // store's own screens are its defaults.
  ORVStoreServices storeServices;
  storeServices.trackWebEvent = [analytics](const std::string& category, const std::string& action,
                                            const std::optional<std::string>& label,
                                            std::int64_t value) {
    analytics->trackWebEventActionLabelValue(category, action, label, value);
  };
  storeServices.trackPageView = [analytics](const std::string& page) {
    analytics->trackPageView(page);
  };
  storeServices.settingsScreen = [](std::weak_ptr<ORVMapViewPresentationDelegate> delegate) {
    return ORVSettingsScreenFactory::settingsOverview(std::move(delegate));
  };
  ORVStoreServices::install(std::move(storeServices));
  // The phone's side menu reports to the same facade and resets the
  // program's hotel search when it opens a map; the map screens it makes
  // search on the thread the root was given.
  ORVLeftSideDrawerServices sideMenuServices = ORVLeftSideDrawerServices::current();
  sideMenuServices.mapViewController = [] {
    return ORVProgramRoot::installed()->sideMenuMapScreen();
  };
  sideMenuServices.trackEvent = [analytics](const std::string& name,
                                            const std::optional<device::Location>& location,
                                            const nlohmann::json& properties, bool trackOnHub) {
    nlohmann::json copy = properties;
    analytics->trackEventAtLocationPropertiesTrackOnHub(
        name, location, copy.is_null() ? nullptr : &copy, trackOnHub);
  };
  sideMenuServices.trackPageView = [analytics](const std::string& page) {
    analytics->trackPageView(page);
  };
  sideMenuServices.resetHotelSearch = &ORVProgramBooking::resetHotelSearch;
  ORVLeftSideDrawerServices::install(std::move(sideMenuServices));
  // The e-mail check's alert and the headings by the interface orientation.
  ORVUserInterfaceUtil::installShellHooks();
  auto& held = programAnalytics();
  base::LockGuard lock(held.mutex);
  held.analytics = analytics;
}

void ORVProgramServices::installHubStore() {
  ORVHubServices::install();
  // The data facade as places ask it, made whole: the Hub's place cache
  // answers places and users, the saved places the lists of a place and the
  // rating index a place's ratings and their visibility condition. Below
  // them the place model's stand-in, not a facade installed before.
  ORVPlaceServices::setHubFacade(nullptr);
  ORVPlaceServices::setHubFacade(
      std::make_shared<ORVHubRatingPlaceFacade>(std::make_shared<ORVHubListPlaceFacade>(
          std::make_shared<ORVHubPlaceCacheFacade>(ORVPlaceServices::hubFacade()))));
  // Pins, notes, colours and lists of places are the saved-places records.
  ORVUserDataServices::install();
}

void ORVProgramServices::installWithHubStore() {
  // The legacy import's progress overlay on the program's windows.
  ORVLegacyImportOverlay::install();
  // The data facade's lists, badge and blocked-account alert.
  orvapp::installHubAccountServices();
  // The unread-notification badge of the menu button and the side menu
  // counts the stored unread notifications from the start, not only after
  // the next sync.
  ORVHubObjectController::sharedInstance()->resetHasNewNotification();
  // The map screen's pins come from the place cache.
  ORVSavedPlacesPinCache::install();
  // Events leave for the active Hub user with the event-analytics feature.
  if (const auto analytics = installedAnalytics()) {
    analytics->setHubUser(std::make_shared<ORVProgramAnalyticsHubUser>());
  } else {
    base::logWarning(kServicesLog) << "no analytics facade installed: events never leave";
  }
  // The place screen's user photos are the Hub's place photos.
  ORVPlacePhotoServices::install(std::make_shared<ORVProgramPlacePhotos>());
  // The Top Places screen's tour of a map: the stored tours and the Hub's
  // discovery call.
  ORVHubDiscoveryServices::install(std::make_shared<ORVDiscoveryModeServices>());
  // The ratings a place shows come from the rating index: it is the place
  // model's rating service, the saved places' rating cache (which loads it
  // right after this) and the follower of the active map (featured ratings),
  // so it is in place before the first sync and before the pool makes its
  // active map.
  ORVRecommendationSingleton::install();
  // The sync pushes and applies ratings; agreements and abuse reports are
  // stored through the data facade.
  ORVHubChangeSet::setRatingSync(std::make_shared<ORVHubRecommendationSync>());
  ORVHubObjectController::setRatingAgreement(std::make_shared<ORVHubRatingAgreementService>());
  ORVHubAbuseReportingService::install();
  // A fetched unread promotion shows its alert; an opened push opens the
  // notification list or the opt-in page.
  ORVHubNotificationPushController::install();
  if (const auto analytics = installedAnalytics()) {
    ORVNotificationAnalytics::install(std::make_shared<NotificationAnalytics>(analytics));
  }
  ORVNotificationScreens::install(std::make_shared<ORVProgramNotificationScreens>());
}

std::shared_ptr<ORVHubSyncNeighbours> ORVProgramServices::syncNeighbours() {
  return std::make_shared<ORVProgramSyncNeighbours>(installedAnalytics());
}

void ORVProgramServices::installHubSync(const std::shared_ptr<ORVHubController>& controller) {
  if (!controller) {
    uninstallHubSync();
    return;
  }
  // The process's sync thread and the sync policy's; everything else asks
  // it through the link.
  ORVHubController::setSharedSyncThread(controller);
  const auto& link = hubSyncLink();
  link->connect(controller);
  ORVWebBrowserViewController::setHubSync(link);
  ORVDownloadController::setHubSync(link);
  ORVPlaceServices::setSyncRequests(link);
}

void ORVProgramServices::uninstallHubSync() {
  // Disconnected first: a screen that still holds the link asks nothing of
  // the stopping thread.
  hubSyncLink()->disconnect();
  ORVWebBrowserViewController::setHubSync(nullptr);
  ORVDownloadController::setHubSync(nullptr);
  ORVPlaceServices::setSyncRequests(nullptr);
}

std::shared_ptr<ORVOutsideEventHandlers> ORVProgramServices::outsideEventHandlers() {
  static const auto handlers = std::make_shared<ORVProgramOutsideEventHandlers>();
  return handlers;
}

std::shared_ptr<ORVHubController> ORVProgramServices::hubController() {
  return hubSyncLink()->controller();
}
