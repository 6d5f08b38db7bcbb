// The program's services: the least answers of the features still to come
// (each the base's answer, logged once), the hotel booking module behind the
// guide, the places and the place screen, the sync thread naming the user to
// analytics, the Hub user that lets events leave, the sync interval after a
// profile change, and the syncs that screens, the browser, the download
// controller and the places ask of the running sync thread, which stop once
// taken back.
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "RecordingFacebookManager.h"
#include "accounts/ORVFacebookManager.h"
#include "accounts/ORVHubAuthController.h"
#include "accounts/ORVHubReportAbuse.h"
#include "accounts/ORVHubUserImagedownload.h"
#include "accounts/own/ORVOwnProfileSettingsRow.h"
#include "accounts/own/ORVOwnUserProfileTableViewController.h"
#include "accounts/screens/ORVHelpScreenFactory.h"
#include "accounts/screens/ORVLoginTableViewController.h"
#include "accounts/screens/ORVOtherUserProfileTableViewController.h"
#include "accounts/screens/ORVRatedPlacesScreenFactory.h"
#include "app/LoggedLines.h"
#include "app/ORVHubAccountSetup.h"
#include "app/ORVProgramBooking.h"
#include "app/ORVProgramGuideScreens.h"
#include "app/ORVProgramHubSync.h"
#include "app/ORVProgramNotificationScreens.h"
#include "app/ORVProgramOutsideEventHandlers.h"
#include "app/ORVProgramPictureDownloads.h"
#include "app/ORVProgramPlacePhotos.h"
#include "app/ORVProgramRatingScreens.h"
#include "app/ORVProgramScreens.h"
#include "app/ORVProgramServices.h"
#include "app/ORVProgramSyncNeighbours.h"
#include "booking/ORVHotelBookingLinkBuilder.h"
#include "booking/ORVHotelBookingSearchManager.h"
#include "booking/screens/ORVSearchHotelTableViewController.h"
#include "catalogue/controller/ORVDownloadController.h"
#include "catalogue/lists/ORVMapDatabasePool.h"
#include "catalogue/model/ORVMap.h"
#include "guide/ORVGuideServices.h"
#include "guide/ORVGuideStructure.h"
#include "guide/ORVGuideStructureRecommended.h"
#include "guide/ORVHubSyncController.h"
#include "guide/screens/ORVGuideScreenFactory.h"
#include "hub/HubPeer.h"
#include "hub/HubTestSupport.h"
#include "hub/ORVHubAccountServices.h"
#include "hub/ORVHubNotificationController.h"
#include "hub/ORVHubObjectController.h"
#include "hub/ORVHubPersistController.h"
#include "hub/ORVHubResponse.h"
#include "hub/ORVHubSyncPolicyController.h"
#include "hub/ORVHubUser.h"
#include "hub/OrvHubCommunicationModel.h"
#include "hub/sync/ORVHubChangeSet.h"
#include "hub/sync/ORVHubChangeSetSteps.h"
#include "hub/sync/ORVHubController.h"
#include "hub/sync/ORVHubSyncNeighbours.h"
#include "mapview/screen/ORVMapViewController.h"
#include "mapview/screen/ORVToolbarScreens.h"
#include "menu/analytics/ORVAnalytics.h"
#include "menu/settings/ORVHelpViewController.h"
#include "menu/settings/ORVSettingsViewController.h"
#include "placedetail/ORVMapEntryServices.h"
#include "placedetail/ORVPlacePhotoServices.h"
#include "placedetail/ORVWikiViewController.h"
#include "placedetail/ORVWikiViewScreens.h"
#include "places/ORVPlaceServices.h"
#include "places/ORVPublicMapObject.h"
#include "platform/analytics/RecordingEventAnalyticsClient.h"
#include "platform/analytics/RecordingWebAnalyticsClient.h"
#include "platform/base/Clock.h"
#include "platform/base/Database.h"
#include "platform/base/Dates.h"
#include "platform/base/Files.h"
#include "platform/base/Log.h"
#include "platform/base/RunLoop.h"
#include "platform/base/SerialQueue.h"
#include "platform/base/ServiceInstalls.h"
#include "platform/base/ServiceSlot.h"
#include "platform/base/UserDefaults.h"
#include "platform/device/AccountStore.h"
#include "platform/device/InterfaceOrientation.h"
#include "platform/device/LocalNotifications.h"
#include "platform/device/RecordingSocialNetworkKit.h"
#include "platform/device/SocialNetworkKit.h"
#include "platform/net/CurlHttpClient.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/SystemURLOpener.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/UITesting.h"
#include "ratings/ORVHubRatingPlaceFacade.h"
#include "ratings/ORVHubRecommendationSync.h"
#include "ratings/ORVRecommendationSingleton.h"
#include "ratings/discovery/ORVGetYourGuideUtil.h"
#include "ratings/recommendations/ORVGroupRatingsTableViewController.h"
#include "ratings/recommendations/ORVPlaceRatingScreens.h"
#include "ratings/recommendations/ORVRecommendedTableViewController.h"
#include "ratings/recommendations/ORVWriteRecommendationViewController.h"
#include "shell/ORVInputTextUtil.h"
#include "shell/ui/ORVHelpWebBrowserViewController.h"
#include "shell/ui/ORVScreenAppearanceTracking.h"
#include "shell/ui/ORVTableLazyLoadService.h"
#include "shell/ui/ORVWebBrowserViewController.h"
#include "social/notifications/ORVHubNotificationPushController.h"
#include "social/notifications/ORVNotificationScreens.h"
#include "social/sharing/ORVComposeMailController.h"
#include "social/sharing/ORVInviteFriendsController.h"
#include "social/sharing/ORVKitFacebookManager.h"
#include "store/ORVMyMapsTableViewController.h"
#include "store/ORVStoreServices.h"
#include "userdata/ORVUserDataServices.h"
#include "userdata/screens/ORVManageListTableViewController.h"

namespace {

using analytics::RecordingEventAnalyticsClient;
using analytics::RecordingWebAnalyticsClient;

constexpr const char* kMissing = "is not part of this program";

template <class T>
std::string describe(const std::shared_ptr<T>& answer) {
  return answer ? "an object" : "null";
}

// One operation of a least form: what a fresh program object answers (asked
// twice) and what the base answers, and whether it logs its line once.
struct LeastForm {
  std::string name;
  std::function<std::string()> program;
  std::string base;
  bool logs = true;
};

// Keeps the lines logged while it lives.
using apptest::LoggedLines;

// The sync's steps: every request fails (the neighbours end each sync at
// the profile anyway).
class FailingSteps : public ORVHubChangeSetSteps {
 public:
  ORVHubResponse pull() override { return {}; }
  std::unique_ptr<ORVHubSyncPass> beginPass() override { return nullptr; }
  ORVHubResponse getMapObjects() override { return {}; }
};

// Counts the syncs that passed the policy; each ends at the profile.
class CountingNeighbours : public ORVHubSyncNeighbours {
 public:
  bool updateActiveProfile() override { return false; }
  void syncWillStart() override { ++started; }
  void syncDidEnd() override { ++ended; }
  std::atomic<int> started{0};
  std::atomic<int> ended{0};
};

class ProgramServicesTest : public hubtest::HubTest {
 protected:
  void SetUp() override {
    HubTest::SetUp();
    device::LocalNotifications::shared().reset();
    ORVProgramServices::installHubStore();
    events_ = std::make_shared<RecordingEventAnalyticsClient>();
    analytics_ = std::make_shared<ORVAnalytics>(
        ORVAnalytics::Clients{events_, std::make_shared<RecordingWebAnalyticsClient>()});
  }
  void TearDown() override {
    ORVProgramServices::uninstallHubSync();
    // The store services hold the analytics facade of the test.
    ORVStoreServices::reset();
    if (controller_) controller_->stop();
    ORVHubController::setSharedInstance(nullptr);
    controller_.reset();
    // What installBeforeStart and installWithHubStore installed.
    ORVScreenAppearanceTracking::setEventSink(nullptr);
    ORVDownloadController::setAnalytics(nullptr);
    ORVWebBrowserViewController::setAnalytics(nullptr);
    ui::setSystemURLOpener(nullptr);
    ORVGuideServices::reset();
    ORVGuideScreenFactory::install(nullptr);
    ORVMapViewController::setScreens(nullptr);
    ORVTableLazyLoadService::setDownloadFactory(nullptr);
    ORVInputTextUtil::setAlertPresenter(nullptr);
    ORVPlacePhotoServices::install(nullptr);
    ORVPlaceServices::setRatingService(nullptr);
    ORVUserDataServices::setRatingCache(nullptr);
    ORVMapDatabasePool::sharedInstance()->setRatingsCache(nullptr);
    ORVHubChangeSet::setRatingSync(nullptr);
    ORVHubObjectController::setRatingAgreement(nullptr);
    ORVHubObjectController::setAbuseReporting(nullptr);
    ORVHubNotificationController::setPromotionAlert(nullptr);
    ORVNotificationScreens::install(nullptr);
    ORVFacebookManager::install(nullptr);
    ORVKitFacebookManager::resetSharedKitInstanceForTesting();
    device::SocialNetworkKit::install(nullptr);
    ORVHelpWebBrowserViewController::setMailComposers(nullptr);
    ORVMapEntryServices::reset();
    ORVPlaceServices::setBookingLinks(nullptr);
    ORVGetYourGuideUtil::install(nullptr);
    ORVHotelBookingSearchManager::sharedInstance()->resetSearchParameters();
    ORVHotelBookingSearchManager::sharedInstance()->setMap(nullptr);
    ORVHotelBookingLinkBuilder::sharedInstance()->setBookingUrlOpeningSource(0);
    ORVWikiViewController::setScreens(nullptr);
    ORVRatedPlacesScreenFactory::install(nullptr);
    ORVHubAuthController::resetSharedInstanceForTesting();
    ORVRecommendationSingleton::resetSharedInstanceForTesting();
    analytics_->setHubUser(nullptr);
    device::LocalNotifications::shared().reset();
    HubTest::TearDown();
  }

  void installProgramServices() {
    ORVProgramServices::installBeforeStart(analytics_);
    ORVProgramServices::installWithHubStore();
  }
  // The active user as the Hub knows it: Hub id 500, "Ana".
  static std::shared_ptr<ORVHubUser> activeUserAna() {
    auto user = ORVHubObjectController::sharedInstance()->activeUser();
    user->setPersisted(true);
    user->setHubID(500);
    user->setName("Ana");
    user->setPersisted(false);
    user->changeCurrentStateToUnchanged();
    ORVHubPersistController::sharedInstance()->persist(*user);
    return user;
  }
  // A sync thread over counting neighbours, past its start work.
  std::shared_ptr<CountingNeighbours> makeController() {
    auto neighbours = std::make_shared<CountingNeighbours>();
    controller_ = std::make_shared<ORVHubController>(std::make_shared<FailingSteps>(), neighbours);
    controller_->initBackgroundTask(true);
    ORVHubSyncPolicyController::sharedInstance()->setNetStatus(
        ORVHubSyncPolicyController::kNetWifi);
    return neighbours;
  }
  // Runs the main loop (and the virtual clock past the delayed triggers)
  // until the condition holds; false after 10 s.
  bool waitFor(const std::function<bool()>& condition) {
    hubtest::HubTest::advance(clock_, 1.5);
    return base::RunLoop::main().runUntil(condition, 10.0);
  }

  base::VirtualClock clock_;
  base::ScopedClockOverride clockOverride_{clock_};
  std::shared_ptr<RecordingEventAnalyticsClient> events_;
  std::shared_ptr<ORVAnalytics> analytics_;
  std::shared_ptr<ORVHubController> controller_;
};

TEST_F(ProgramServicesTest, StartUpInstallsTheProgramsServicesAndTheShellHooks) {
  // Whatever was installed before, start-up puts the program's session of
  // the social network in place.
  ORVFacebookManager::install(std::make_shared<accountstest::RecordingFacebookManager>());
  installProgramServices();
  const std::vector<std::pair<std::string, bool>> installed = {
      {"map screen's screens",
       bool(std::dynamic_pointer_cast<ORVProgramScreens>(ORVMapViewController::screens()))},
      {"guide screens",
       bool(std::dynamic_pointer_cast<ORVProgramGuideScreens>(ORVGuideScreenFactory::current()))},
      {"row pictures", bool(std::dynamic_pointer_cast<ORVProgramPictureDownloads>(
                           ORVTableLazyLoadService::downloadFactory()))},
      {"place photos",
       bool(std::dynamic_pointer_cast<ORVProgramPlacePhotos>(ORVPlacePhotoServices::current()))},
      {"account services",
       bool(std::dynamic_pointer_cast<ORVProgramAccountServices>(ORVHubAccountServices::shared()))},
      {"sync neighbours", bool(std::dynamic_pointer_cast<ORVProgramSyncNeighbours>(
                              ORVProgramServices::syncNeighbours()))},
      {"outside events", bool(std::dynamic_pointer_cast<ORVProgramOutsideEventHandlers>(
                             ORVProgramServices::outsideEventHandlers()))},
      // The ratings module: its index behind the place model and the saved
      // places, and its part of the sync.
      {"rating service",
       ORVPlaceServices::ratingService() == std::static_pointer_cast<ORVRatingService>(
                                                ORVRecommendationSingleton::sharedInstance())},
      {"rating cache",
       ORVUserDataServices::ratingCache() == std::static_pointer_cast<ORVRatingCacheLoading>(
                                                 ORVRecommendationSingleton::sharedInstance())},
      {"rating sync",
       bool(std::dynamic_pointer_cast<ORVHubRecommendationSync>(ORVHubChangeSet::ratingSync()))},
      // The data facade whole: the ratings' layer on top.
      {"data facade",
       bool(std::dynamic_pointer_cast<ORVHubRatingPlaceFacade>(ORVPlaceServices::hubFacade()))},
      // The accounts: the login overview behind the saved places' sign-up
      // banner, the social network's session over the kit, the mail
      // composers of the help browser and the prompts, the system's account store
      // (none on this system), and the settings module's help pages and the
      // own profile's settings row.
      {"login screen", bool(std::dynamic_pointer_cast<ORVLoginTableViewController>(
                           ORVGuideScreenFactory::current()->loginScreen()))},
      {"social network",
       ORVFacebookManager::sharedInstance() == std::static_pointer_cast<ORVFacebookManager>(
                                                   ORVKitFacebookManager::sharedKitInstance())},
      {"mail composers", bool(std::dynamic_pointer_cast<ORVComposeMailComposers>(
                             ORVHelpWebBrowserViewController::mailComposers()))},
      {"account store", !device::AccountStore::installed()->available()},
      {"help screens", ORVHelpScreenFactory::shared() &&
                           std::dynamic_pointer_cast<ORVHelpViewController>(
                               ORVHelpScreenFactory::shared()->helpScreen("PrivacyPolicy", "P"))},
      {"own profile's settings", ORVOwnProfileSettingsRow::shared() &&
                                     std::dynamic_pointer_cast<ORVSettingsViewController>(
                                         ORVOwnProfileSettingsRow::shared()->settingsScreen({}))},
      // The settings overview behind the toolbar's and the guide list's
      // settings buttons.
      {"settings overview", bool(std::dynamic_pointer_cast<ORVSettingsViewController>(
                                ORVProgramScreens().settingsScreen({})))},
      {"guide settings overview", bool(std::dynamic_pointer_cast<ORVSettingsViewController>(
                                      ORVGuideScreenFactory::current()->settingsScreen({})))},
      {"map store's settings overview", bool(std::dynamic_pointer_cast<ORVSettingsViewController>(
                                            ORVStoreServices::current().settingsScreen({})))},
      // The tablet's "My Maps": the installed maps over the map screen.
      {"installed maps", bool(std::dynamic_pointer_cast<ORVMyMapsTableViewController>(
                             ORVProgramScreens().myMapsScreen({})))},
      // A fetched promotion's alert and the screens of an opened push.
      {"promotion alert", bool(std::dynamic_pointer_cast<ORVHubNotificationPushController>(
                              ORVHubNotificationController::promotionAlert()))},
      {"notification screens", bool(std::dynamic_pointer_cast<ORVProgramNotificationScreens>(
                                   ORVNotificationScreens::installed()))},
  };
  for (const auto& [name, ok] : installed) EXPECT_TRUE(ok) << name;
  // A Hub user's row picture is the accounts module's download; another
  // user's gets none.
  const auto user = ORVHubUser::create();
  EXPECT_TRUE(std::dynamic_pointer_cast<ORVHubUserImagedownload>(
      ORVTableLazyLoadService::downloadFactory()->makeUserImageDownload(user, {0, 0}, {}, 0)));
  EXPECT_FALSE(
      ORVTableLazyLoadService::downloadFactory()->makeUserImageDownload(nullptr, {0, 0}, {}, 0));
  // The shell's hooks: the e-mail check's alert goes through the kit.
  auto window = ui::testing::showInWindow(std::make_shared<ui::ViewController>());
  EXPECT_FALSE(ORVInputTextUtil::checkEmailFormat("not an address"));
  const auto alert = ui::testing::topAlert();
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->title(), "Please enter a valid email address to proceed.");
  ui::testing::resetForTesting();
}

TEST_F(ProgramServicesTest, StartUpInstallsEachServiceSlotOnce) {
  // Start-up's phases in its order, the Hub store's again as in a fresh
  // process.
  base::clearServiceInstallCounts();
  ORVProgramServices::installBeforeStart(analytics_);
  ORVProgramServices::installHubStore();
  ORVProgramServices::installWithHubStore();
  makeController();
  ORVProgramServices::installHubSync(controller_);
  std::set<std::string> installed;
  for (const auto& [slot, installs] : base::serviceInstallCounts()) {
    EXPECT_EQ(installs, 1) << slot;
    installed.insert(slot);
  }
  // The slots the program's screens and threads read.
  std::vector<std::string> read = {
      "base::InstalledService<ORVActiveMapFollower>",
      "base::InstalledService<ORVAnalyticsHubUser>",
      "base::InstalledService<ORVDownloadAnalytics>",
      "base::InstalledService<ORVDownloadHubSync>",
      "base::InstalledService<ORVFacebookManager>",
      "base::InstalledService<ORVGetYourGuideUtil>",
      "base::InstalledService<ORVGuideScreenFactory>",
      "base::InstalledService<ORVHelpScreenFactory>",
      "base::InstalledService<ORVHotelBookingLinks>",
      "base::InstalledService<ORVHubAbuseReporting>",
      "base::InstalledService<ORVHubAccountServices>",
      "base::InstalledService<ORVHubAlertPresenter>",
      "base::InstalledService<ORVHubController>",
      "base::InstalledService<ORVHubDatabaseAccess>",
      "base::InstalledService<ORVHubDiscoveryServices>",
      "base::InstalledService<ORVHubListCache>",
      "base::InstalledService<ORVHubPhotoIndex>",
      "base::InstalledService<ORVHubPlaceFacade>",
      "base::InstalledService<ORVHubPlaceIdLookup>",
      "base::InstalledService<ORVHubPromotionAlert>",
      "base::InstalledService<ORVHubRatingAgreement>",
      "base::InstalledService<ORVHubRatingSync>",
      "base::InstalledService<ORVHubRecordStore>",
      "base::InstalledService<ORVHubSyncPolicy>",
      "base::InstalledService<ORVHubSyncRequests>",
      "base::InstalledService<ORVHubSyncThread>",
      "base::InstalledService<ORVLazyImageDownloadFactory>",
      "base::InstalledService<ORVLegacyImportProgress>",
      "base::InstalledService<ORVMapScreenScreens>",
      "base::InstalledService<ORVMapSearchIndexFactory>",
      "base::InstalledService<ORVNotificationAnalytics>",
      "base::InstalledService<ORVNotificationScreens>",
      "base::InstalledService<ORVOwnProfileSettingsRow>",
      "base::InstalledService<ORVPersonalListService>",
      "base::InstalledService<ORVPinnedPlacesCache>",
      "base::InstalledService<ORVPlacePhotoServices>",
      "base::InstalledService<ORVRatedPlacesScreenFactory>",
      "base::InstalledService<ORVRatingCacheLoading>",
      "base::InstalledService<ORVRatingService>",
      "base::InstalledService<ORVScreenEventSink>",
      "base::InstalledService<ORVSupportMailComposers>",
      "base::InstalledService<ORVUserContentRecords>",
      "base::InstalledService<ORVUserPlaceCaches>",
      "base::InstalledService<ORVWebBrowserAnalytics>",
      "base::InstalledService<ORVWebBrowserHubSync>",
      "base::InstalledService<ORVWikiViewScreens>",
      "base::ServiceSlot<ORVGuideServices>",
      "base::ServiceSlot<ORVHubIndexRecords>",
      "base::ServiceSlot<ORVLeftSideDrawerServices>",
      "base::ServiceSlot<ORVMapEntryServices>",
      "base::ServiceSlot<ORVStoreServices>",
  };
  // The slots of a function or a text, named as the count names them: the
  // system URL opener, the e-mail check's alert, the headings' interface
  // orientation and the hotel search's partner name.
  for (const std::type_info* slot :
       {&typeid(base::ServiceSlot<ui::SystemURLOpener>),
        &typeid(base::ServiceSlot<ORVInputTextUtil::AlertPresenter>),
        &typeid(base::ServiceSlot<std::function<device::InterfaceOrientation()>>),
        &typeid(base::ServiceSlot<std::string>)}) {
    read.push_back(base::serviceSlotName(*slot));
  }
  for (const auto& slot : read) EXPECT_TRUE(installed.count(slot)) << slot << " not installed";
}

// A run without a desktop gives its own URL opener: it takes the slot of
// the desktop's programs, installed once, and the program's openable
// schemes stay.
TEST_F(ProgramServicesTest, AStandInURLOpenerTakesTheDesktopsSlot) {
  base::clearServiceInstallCounts();
  std::vector<std::string> opened;
  ORVProgramStandIns standIns;
  standIns.urlOpener = [&opened](const std::string& url) {
    opened.push_back(url);
    return true;
  };
  ORVProgramServices::installBeforeStart(analytics_, standIns);
  ORVProgramServices::installHubStore();
  ORVProgramServices::installWithHubStore();
  for (const auto& [slot, installs] : base::serviceInstallCounts()) EXPECT_EQ(installs, 1) << slot;
  auto& app = ui::Application::sharedApplication();
  EXPECT_TRUE(app.openURL("https://orvane.example/help"));
  EXPECT_TRUE(app.openURL("mailto:support@orvane.example"));
  EXPECT_FALSE(app.openURL("tel:+351220000000"));
  EXPECT_EQ(opened, (std::vector<std::string>{"https://orvane.example/help",
                                              "mailto:support@orvane.example"}));
}

TEST_F(ProgramServicesTest, TheBadgeCountsTheStoredUnreadNotificationsAtStart) {
  // A restart: two unread notifications stored by an earlier run, one read;
  // the application's badge starts at 0.
  ORVHubPersistController::sharedInstance()->executeUpdateWithArgs(
      "insert into Notification (notif_hub_id, notif_type, notif_status, notif_message, "
      "notif_created, notif_persistState) values (71, 1, 0, 'Rui follows you', 100, 0), "
      "(72, 2, 0, 'Eva agrees', 200, 0), (73, 2, 1, 'Ana agrees', 50, 0)",
      {});
  ui::Application::sharedApplication().setApplicationIconBadgeNumber(0);
  installProgramServices();
  EXPECT_EQ(ui::Application::sharedApplication().applicationIconBadgeNumber(), 2);
  ui::Application::sharedApplication().setApplicationIconBadgeNumber(0);
}

TEST_F(ProgramServicesTest, TheLeastFormsAnswerAsTheBaseAndLogOnce) {
  const auto notificationScreens = [] { return std::make_shared<ORVProgramNotificationScreens>(); };
  const auto screens = [] { return std::make_shared<ORVProgramScreens>(); };

  const std::vector<LeastForm> forms = {
      // A push's notification list on a phone without the side menu.
      {"showNotificationListWithActivityIndicator",
       [n = notificationScreens()] {
         n->showNotificationListWithActivityIndicator(true);
         return std::string("done");
       },
       "done", false},
      // The map screen's toolbar screens.
      {"discoveryRecordForMap",
       [s = screens()] {
         std::string answer = "not answered";
         s->discoveryRecordForMap(nullptr, [&](std::optional<ORVDiscoveryRecord> record) {
           answer = record ? "a record" : "no record";
         });
         return answer;
       },
       "no record", false},
  };
  for (const LeastForm& form : forms) {
    SCOPED_TRACE(form.name);
    LoggedLines logged;
    EXPECT_EQ(form.program(), form.base);
    EXPECT_EQ(form.program(), form.base);
    EXPECT_EQ(logged.containing(kMissing).size(), form.logs ? 1u : 0u)
        << ::testing::PrintToString(logged.containing(kMissing));
  }
}

// The partners' settings as an operator writes them into the information
// file, and the tours partner's page of the place 54526.
constexpr const char* kPartnerSettings =
    "\"BOOKING_PARTNER_DESKTOP_URL\": \"https://www.partner.test\", "
    "\"BOOKING_PARTNER_MOBILE_URL\": \"https://m.partner.test/\", "
    "\"BOOKING_PARTNER_AFFILIATE_ID\": \"4711\", \"BOOKING_PARTNER_NAME\": \"Partner\", "
    "\"TOURS_PARTNER_HOST_STEM\": \"www.tours\", \"TOURS_PARTNER_ID\": \"P9\"";

// The booking module behind the guide, the places and the place screen: a
// hotel's booking link carries the affiliate id, the user, the source a
// screen set through the manager (once) and the hotel's unique id; the place
// screen's booking row gets the stay dates of the shared search only while
// one that has not started yet is held, and opening a map drops it; a place
// with a tours page gets its link; the guide's hotels node and buttons reach
// the manager and the partner's pages.
TEST_F(ProgramServicesTest, PlacesAndTheGuideReachTheBookingModule) {
  writeInfo("com.orvane.citymaps", kPartnerSettings);
  ASSERT_TRUE(base::files::writeFileAtomically(
      base::files::join(resourcesDirectory(), "tours_partner_places.json"),
      R"({"54526": "2904"})"));
  installProgramServices();
  activeUserAna();
  const auto manager = ORVHotelBookingSearchManager::sharedInstance();
  const auto builder = ORVHotelBookingLinkBuilder::sharedInstance();
  EXPECT_EQ(ORVGuideServices::current().hotelBookingManager,
            std::static_pointer_cast<ORVHotelBookingManager>(manager));
  EXPECT_EQ(ORVPlaceServices::bookingLinks(),
            std::static_pointer_cast<ORVHotelBookingLinks>(builder));
  EXPECT_EQ(ORVSearchHotelTableViewController::partnerDisplayName(), "Partner");
  const auto place = ORVMapEntryServices::current();
  ASSERT_TRUE(place.booking);
  ASSERT_TRUE(place.toursPartner);

  // A hotel's link as the place model builds it; the source set through the
  // manager goes into the next link only.
  const auto hotelLink = [] {
    return ORVPlaceServices::bookingLinks()
        ->buildBookingUrlWithDataFromDBWithHotelIDIsUniqueID("pt/bolsa.html", 900102022, true)
        .value_or("none");
  };
  manager->setBookingUrlOpeningSource(ORVHotelBookingLinkBuilder::kUrlCellAvailabilityChecked);
  EXPECT_EQ(builder->bookingUrlOpeningSource(), 5);
  const std::string withSource = hotelLink();
  EXPECT_EQ(withSource.rfind("https://m.partner.test/hotel/pt/bolsa.html?aid=4711&label=500-", 0),
            0u)
      << withSource;
  EXPECT_TRUE(withSource.ends_with("-url_cell_availability_checked-uniq900102022")) << withSource;
  EXPECT_EQ(manager->bookingUrlOpeningSource(), 0);
  const std::string plain = hotelLink();
  EXPECT_TRUE(plain.ends_with("-1.0-uniq900102022")) << plain;

  // The booking row's link with the stay dates of the shared search.
  const std::string row = plain + "-show_prices_availability_checked";
  const std::string stay =
      "&checkin_monthday=05&checkin_year_month=2099-05&checkout_monthday=06"
      "&checkout_year_month=2099-05";
  const std::string yesterday = ORVHotelBookingSearchManager::dayText(base::dates::now() - 86400);
  struct Case {
    const char* name;
    std::optional<nlohmann::json> search;
    bool searched;
    std::string link;
  };
  const std::vector<Case> cases = {
      {"no search", std::nullopt, false, row},
      {"5 to 6 May", nlohmann::json{{"startDate", "2099-05-05"}, {"endDate", "2099-05-06"}}, true,
       row + stay},
      {"from yesterday", nlohmann::json{{"startDate", yesterday}, {"endDate", "2099-05-06"}}, true,
       row},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    manager->setSearchParameters(c.search);
    EXPECT_EQ(place.booking->hasSearchParameters(), c.searched);
    EXPECT_EQ(place.booking->updateBookingURL(row, true), c.link);
  }
  manager->setSearchParameters(
      nlohmann::json{{"startDate", "2099-05-05"}, {"endDate", "2099-05-06"}});
  ORVProgramBooking::resetHotelSearch();
  EXPECT_FALSE(place.booking->hasSearchParameters());
  EXPECT_EQ(place.booking->updateBookingURL(row, true), row);

  // The tours partner's page of a place it has one for.
  const auto tours = place.toursPartner->urlForPOI(54526);
  ASSERT_TRUE(tours);
  EXPECT_EQ(tours->rfind("https://www.tours.", 0), 0u) << *tours;
  EXPECT_NE(tours->find("/-l2904/"), std::string::npos) << *tours;
  EXPECT_NE(tours->find("partner_id=P9"), std::string::npos) << *tours;
  EXPECT_FALSE(place.toursPartner->urlForPOI(900102022));
  EXPECT_FALSE(place.toursPartner->urlForPOI(std::nullopt));
  const auto mapTours = ORVGetYourGuideUtil::current();
  const ORVGetYourGuideUtil& installedTours = *mapTours;
  EXPECT_NE(typeid(installedTours), typeid(ORVGetYourGuideUtil))
      << "the discovery screens' tours page of a map";

  // The guide: the hotels node's screen and map, the booking button's page
  // (the partner's index without an active map) labelled as the lists'.
  const auto guide = ORVGuideScreenFactory::current();
  const auto node = std::make_shared<ORVGuideStructure>("Hotels");
  EXPECT_TRUE(std::dynamic_pointer_cast<ORVSearchHotelTableViewController>(
      guide->hotelSearchScreen(node, nullptr)));
  const auto map = std::make_shared<ORVMap>();
  guide->setHotelBookingMap(map);
  EXPECT_EQ(manager->map(), map);
  std::vector<std::string> opened;
  ui::setSystemURLOpener([&](const std::string& url) {
    opened.push_back(url);
    return true;
  });
  // Both partners are configured: their rows and buttons show.
  EXPECT_TRUE(guide->hasHotelPartner());
  EXPECT_TRUE(guide->hasToursPartner());
  EXPECT_TRUE(mapTours->hasPartner());
  ASSERT_FALSE(ORVMapDatabasePool::sharedInstance()->activeMap());
  EXPECT_TRUE(guide->launchHotelPartner());
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].rfind("https://m.partner.test/index.html?aid=4711&label=500-", 0), 0u)
      << opened[0];
  EXPECT_TRUE(opened[0].ends_with("-book_hotels")) << opened[0];
  EXPECT_FALSE(guide->launchToursPartner()) << "no active map, no city to show tours of";
  EXPECT_EQ(opened.size(), 1u);
}

// The rating screens are the ratings module's: the place screen's rating
// views beside its list screens, the article viewer's rate screen beside its
// "Add to List", the Ratings overview from the map screen and the guide
// list, and the profiles' rated places.
// The invitation URL's handler opens the dialog over the root screen and
// keeps it while its alert holds it only weakly; an ordinary URL is no
// social-network login reply.
TEST_F(ProgramServicesTest, TheInvitationOpensOverTheRootAndIsKeptWhileItRuns) {
  installProgramServices();
  const auto handlers = std::dynamic_pointer_cast<ORVProgramOutsideEventHandlers>(
      ORVProgramServices::outsideEventHandlers());
  ASSERT_TRUE(handlers);
  EXPECT_FALSE(handlers->isFacebookLoginReply("https://www.orvane.test/page"));
  const auto root = std::make_shared<ui::ViewController>();
  auto window = ui::testing::showInWindow(root);
  handlers->startInviteFriendsDialog(root);
  const auto alert = ui::testing::topAlert();
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->buttonTitleAtIndex(alert->cancelButtonIndex()), "Cancel");
  EXPECT_EQ(alert->buttonTitleAtIndex(alert->numberOfButtons() - 1), "Email");
  const auto dialog = handlers->inviteFriendsController();
  ASSERT_TRUE(dialog);
  EXPECT_EQ(dialog->viewControllerDelegate(), root);
  EXPECT_EQ(alert->delegate().lock(), std::static_pointer_cast<ui::AlertViewDelegate>(dialog));
  ASSERT_TRUE(ui::testing::pressAlertButton(*alert, "Cancel"));
  ui::testing::resetForTesting();
}

// The social network's login reply to this program goes to the kit's session
// on the main run loop; another address of the scheme is no reply.
TEST_F(ProgramServicesTest, TheLoginReplyGoesToTheKitsSession) {
  writeInfo("com.orvane.citymaps", "\"FACEBOOK_APP_ID\": \"4711\"");
  const auto kit = std::make_shared<device::RecordingSocialNetworkKit>();
  device::SocialNetworkKit::install(kit);
  ORVKitFacebookManager::resetSharedKitInstanceForTesting();
  installProgramServices();
  const std::string scheme =
      "fb4711" + ORVKitFacebookManager::sharedKitInstance()->urlSchemeSuffix();
  const std::string reply = scheme + "://authorize#access_token=t&expires_in=3600";
  const auto handlers = ORVProgramServices::outsideEventHandlers();
  EXPECT_TRUE(handlers->isFacebookLoginReply(reply));
  EXPECT_FALSE(handlers->isFacebookLoginReply(scheme + "://other"));
  EXPECT_FALSE(handlers->isFacebookLoginReply("orvane://tellafriend"));
  handlers->handleFaceBookLogin(reply);
  const auto handled = [&] {
    for (const auto& call : kit->calls()) {
      if (call == "handleOpenURL " + reply) return true;
    }
    return false;
  };
  EXPECT_TRUE(base::RunLoop::main().runUntil(handled, 10.0))
      << ::testing::PrintToString(kit->calls());
}

TEST_F(ProgramServicesTest, TheRatingScreensAreTheRatingsModules) {
  installProgramServices();
  const auto services = ORVMapEntryServices::current();
  EXPECT_TRUE(std::dynamic_pointer_cast<ORVPlaceRatingScreens>(services.ratings));
  EXPECT_TRUE(services.lists) << "the list screens stay";

  auto map = std::make_shared<ORVMap>();
  map->setMapId(9001);
  const auto overview = std::dynamic_pointer_cast<ORVRecommendedTableViewController>(
      ORVMapViewController::screens()->ratingsScreen("Ratings", map, {}));
  ASSERT_TRUE(overview);
  EXPECT_TRUE(overview->refreshHeaderActivated());
  const auto node =
      std::dynamic_pointer_cast<ORVGuideStructureRecommended>(overview->guideStructure());
  ASSERT_TRUE(node);
  EXPECT_EQ(node->name(), "Ratings");
  EXPECT_EQ(node->guideStructureMap(), map);
  EXPECT_EQ(node->filterToMap(), map);
  const auto list = std::dynamic_pointer_cast<ORVRecommendedTableViewController>(
      ORVGuideScreenFactory::current()->ratingsListScreen(node, map));
  ASSERT_TRUE(list);
  EXPECT_EQ(list->guideStructure(), node);
  EXPECT_TRUE(list->refreshHeaderActivated());

  const auto user = ORVHubUser::create();
  ASSERT_TRUE(ORVRatedPlacesScreenFactory::shared());
  const auto places = std::dynamic_pointer_cast<ORVGroupRatingsTableViewController>(
      ORVRatedPlacesScreenFactory::shared()->ratedPlacesScreen(user, {}));
  ASSERT_TRUE(places);
  EXPECT_EQ(places->title(), "Places");
  EXPECT_EQ(places->currentUser(), user);
  EXPECT_TRUE(places->refreshHeaderActivated());

  // The article viewer: "Add to List" and Rate, which closes through the
  // viewer.
  const auto viewer = ORVProgramRatingScreens::articleViewerScreens();
  auto place = std::make_shared<ORVPublicMapObject>();
  EXPECT_TRUE(std::dynamic_pointer_cast<ORVManageListTableViewController>(
      viewer->manageListScreen(place, {})));
  struct Closer : ORVWriteRecommendationFromWikiDelegate {
    void closePopover() override {}
  };
  auto closer = std::make_shared<Closer>();
  const auto rate = std::dynamic_pointer_cast<ORVWriteRecommendationViewController>(
      viewer->writeRecommendationScreen(place, closer));
  ASSERT_TRUE(rate);
  EXPECT_EQ(rate->mapObject(), place);
  EXPECT_EQ(rate->writeRecFromWikiDelegate(), closer);
}

// The user button's own profile shows the active user, opened modally, with
// the refresh header on; it logs no missing feature.
TEST_F(ProgramServicesTest, TheOwnProfileShowsTheActiveUser) {
  LoggedLines logged;
  auto screen = std::dynamic_pointer_cast<ORVOwnUserProfileTableViewController>(
      ORVProgramScreens().ownProfileScreen({}));
  ASSERT_TRUE(screen);
  ASSERT_TRUE(screen->hubUser());
  EXPECT_EQ(screen->hubUser(), ORVHubObjectController::sharedInstance()->activeUser());
  EXPECT_TRUE(screen->hubUser()->mainUser());
  EXPECT_TRUE(screen->openedModally());
  EXPECT_TRUE(screen->refreshHeaderActivated());
  EXPECT_TRUE(logged.containing(kMissing).empty());
}

// The account's requests that the data facade asks of the program go to the
// profile, authentication and friend-finder controllers: each sends its
// request (the table checks the bodies) and answers what the Hub said; the
// picture download asks for the large picture, then the normal one; an
// upload without a custom picture sends nothing; the social log-out reaches
// the social network's manager.
TEST_F(ProgramServicesTest, TheAccountRequestsGoToTheAccountControllers) {
  installProgramServices();
  const auto manager = std::make_shared<accountstest::RecordingFacebookManager>();
  ORVFacebookManager::install(manager);
  auto rows = hubtest::parseHubReplyTable(R"([
    {"call": "GET user/profile/en",
     "envelope": {"success": true, "whoami": 500, "return": {"name": "Ana"}}},
    {"call": "POST user/profile", "expect": {"body": {"name": "Ana Lima"}},
     "envelope": {"success": true, "return": {"updated": 1700000000}}},
    {"call": "GET pictures/large.png", "status": 404, "body": "none"},
    {"call": "GET pictures/normal.png", "status": 404, "body": "none"},
    {"call": "POST user/delete", "expect": {"body": {"userId": 500}},
     "envelope": {"success": true, "whoami": 500}},
    {"call": "POST find/friends/email",
     "expect": {"body": {"emails": "ana@example.org,rui@example.org"}},
     "envelope": {"success": true, "return": {"users": {}}}},
    {"call": "POST find/friends/facebook", "expect": {"body": {"auth_token": "fb-token"}},
     "envelope": {"success": true, "return": {"users": {}}}},
    {"call": "POST find/friends/twitter", "expect": {"body": {"screen_name": "ana"}},
     "envelope": {"success": false, "errorCode": 16, "errorMessage": "database"}}
  ])");
  ASSERT_TRUE(rows.ok()) << rows.error();
  hubtest::HubPeer peer(std::move(*rows));
  OrvHubCommunicationModel::setServerAddress(peer.url());
  ORVHubObjectController::setHttpClient(std::make_shared<net::CurlHttpClient>());
  const auto services = ORVHubAccountServices::shared();
  auto user = ORVHubUser::create();
  user->setName("Ana Lima");
  user->setImageLargeURLString(peer.url() + "pictures/large.png");
  user->setImageURLString(peer.url() + "pictures/normal.png");

  const ORVHubUserResponse profile = services->getUserProfile();
  ASSERT_TRUE(profile.user);
  EXPECT_EQ(profile.user->hubID(), 500);
  EXPECT_EQ(profile.user->name(), "Ana");
  EXPECT_TRUE(services->updateProfile(*user).success());
  EXPECT_EQ(user->lastSyncTime(), 1700000000);
  services->getUserPicture(*user, 0);
  const ORVHubResponse noPicture = services->updateUserPicture(*user);
  EXPECT_FALSE(noPicture.success());
  EXPECT_EQ(noPicture.errorCode(), ORVHubResponse::kTransportErrorCode);
  EXPECT_TRUE(services->deleteUser(500).success());
  EXPECT_TRUE(
      services->findFriendsForEmail({"ana@example.org", "rui@example.org"}).response.success());
  EXPECT_TRUE(services->findFriendsForFB("fb-token").response.success());
  const ORVHubUsersResponse twitter = services->findFriendsForTwitter("ana");
  EXPECT_FALSE(twitter.response.success());
  EXPECT_EQ(twitter.response.errorCode(), 16);
  services->facebookLogout();

  ORVHubObjectController::setHttpClient(nullptr);
  OrvHubCommunicationModel::setServerAddress(std::nullopt);
  EXPECT_TRUE(peer.failures().empty()) << ::testing::PrintToString(peer.failures());
  EXPECT_EQ(peer.rowsLeft(), 0u);
  EXPECT_EQ(manager->calls(), (std::vector<std::string>{"listener", "logout"}));
}

// The login screen that waits for the authentication controller: counts the
// progress bars it was told to hide.
class WaitingLoginScreen : public ORVHubAuthDelegate {
 public:
  void didAuthenticate(const ORVHubAuthResult&) override {}
  void FBauthenticateFailed(const ORVHubAuthResult&) override {}
  void authenticationExpired() override {}
  void dialogMessage(const std::string&) override {}
  void profileAlreadyAuth(const ORVHubAuthRequest*) override {}
  void hideProgressBar() override { ++hidden; }
  void showProgressBar() override {}
  int hidden = 0;
};

// The program becoming active hides the progress bar of the login screen
// that waits for a reply (an abandoned social-network login); without one,
// or once it is gone, nothing happens and nothing is logged.
TEST_F(ProgramServicesTest, TheProgressBarEventReachesTheWaitingLoginScreen) {
  const auto handlers = ORVProgramServices::outsideEventHandlers();
  const auto controller = ORVHubAuthController::sharedInstance();
  LoggedLines logged;
  handlers->hideProgressBar();
  auto screen = std::make_shared<WaitingLoginScreen>();
  controller->setDelegate(screen);
  handlers->hideProgressBar();
  handlers->hideProgressBar();
  EXPECT_EQ(screen->hidden, 2);
  std::weak_ptr<WaitingLoginScreen> gone = screen;
  screen.reset();
  ASSERT_TRUE(gone.expired());
  handlers->hideProgressBar();
  EXPECT_EQ(controller->delegate(), nullptr);
  EXPECT_TRUE(logged.containing(kMissing).empty()) << ::testing::PrintToString(logged.lines());
}

// An opened push of a kind the list shows goes to the push handling, which
// asks the program's notification screens for the list: on a phone without
// a side menu at the drawer's left each push shows nothing and is logged.
TEST_F(ProgramServicesTest, AnOpenedPushOnAPhoneWithoutTheSideMenuShowsNothing) {
  installProgramServices();
  const auto handlers = ORVProgramServices::outsideEventHandlers();
  LoggedLines logged;
  handlers->handleNotification(2, 77);
  handlers->handleNotification(3, 78);
  const auto missingList = [&] {
    return logged.containing("no side menu opens the notification list; the push shows nothing");
  };
  EXPECT_TRUE(waitFor([&] { return missingList().size() == 2; }));
  base::drainGlobalQueues();
  ui::testing::pump();
  EXPECT_EQ(missingList().size(), 2u) << ::testing::PrintToString(logged.lines());
}

// The sync's neighbours send the pending abuse reports with the object's Hub
// id and then mark them sent; a report whose object has no Hub id yet stays
// pending and does not fail the step.
TEST_F(ProgramServicesTest, TheSyncNeighboursSendTheAbuseReportsAndMarkThemSent) {
  ORVHubPersistController::sharedInstance()->inDatabase([](base::Database& db) {
    for (const auto& [local, hubId] :
         std::vector<std::pair<std::int64_t, std::int64_t>>{{41, 5'000'000'041}, {42, 0}}) {
      ASSERT_TRUE(db.update(
          "insert into User (user_id, user_hub_id, u_name, self, temporary, persistState, "
          "lastUpdated) values (?, ?, 'Reported', 0, 0, 0, 0)",
          {local, hubId == 0 ? base::SqlValue() : base::SqlValue(hubId)}));
    }
  });
  for (const std::int64_t local : {41, 42}) {
    ORVHubPersistController::sharedInstance()->persist(
        *ORVHubReportAbuse::initWithTypeObjID(ORVHubReportAbuse::kTypeUser, local));
  }
  auto rows = hubtest::parseHubReplyTable(R"([
    {"call": "POST report", "expect": {"body": {"type": 3, "id": 5000000041}},
     "envelope": {"success": true}}
  ])");
  ASSERT_TRUE(rows.ok()) << rows.error();
  hubtest::HubPeer peer(std::move(*rows));
  OrvHubCommunicationModel::setServerAddress(peer.url());
  ORVHubObjectController::setHttpClient(std::make_shared<net::CurlHttpClient>());
  const auto neighbours = ORVProgramServices::syncNeighbours();
  EXPECT_EQ(neighbours->reportAbuse(), std::optional<bool>(true));
  neighbours->setAbusesToUnchanged();
  ORVHubObjectController::setHttpClient(nullptr);
  OrvHubCommunicationModel::setServerAddress(std::nullopt);
  EXPECT_TRUE(peer.failures().empty()) << peer.failures().front();
  EXPECT_EQ(peer.rowsLeft(), 0u);
  std::vector<std::string> states;
  ORVHubPersistController::sharedInstance()->inDatabase([&](base::Database& db) {
    auto r = db.query("select ra_id, persistState from ReportAbuse order by ra_id");
    while (r.next()) {
      states.push_back(std::to_string(r.int64Value("ra_id")) + ":" +
                       std::to_string(r.int64Value("persistState")));
    }
  });
  EXPECT_EQ(states, (std::vector<std::string>{"41:0", "42:1"}));
}

TEST_F(ProgramServicesTest, TheSyncThreadNamesTheActiveUserToAnalytics) {
  installProgramServices();
  activeUserAna();
  controller_ = std::make_shared<ORVHubController>(std::make_shared<FailingSteps>(),
                                                   ORVProgramServices::syncNeighbours());
  controller_->start();
  EXPECT_TRUE(base::RunLoop::main().runUntil(
      [&] { return events_->count("nameTag 500 - Ana") == 1; }, 10.0))
      << ::testing::PrintToString(events_->calls());
}

TEST_F(ProgramServicesTest, EventsLeaveOnlyWithConsentForAHubUserWithTheFeature) {
  installProgramServices();
  auto user = activeUserAna();
  struct Case {
    bool consent;
    std::vector<std::string> features;
    ORVAnalytics::FlushResult result;
  };
  const Case cases[] = {
      {true, {"eventAnalytics"}, ORVAnalytics::FlushResult::Sent},
      {true, {"events"}, ORVAnalytics::FlushResult::Archived},
      {true, {}, ORVAnalytics::FlushResult::Archived},
      {false, {"eventAnalytics"}, ORVAnalytics::FlushResult::NoConsent},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.features) + (c.consent ? " consent" : ""));
    base::UserDefaults::standard().setBool(ORVAnalytics::kUsageTrackingKey, c.consent);
    std::map<std::string, ORVHubUserFeature> features;
    for (const auto& key : c.features) features[key] = ORVHubUserFeature{key, 1, std::nullopt};
    user->setFeatures(features);
    const int flushes = events_->count("flush");
    EXPECT_EQ(analytics_->checkTransmitSynchronously(), c.result);
    EXPECT_EQ(events_->count("flush") - flushes,
              c.result == ORVAnalytics::FlushResult::Sent ? 1 : 0);
  }
}

TEST_F(ProgramServicesTest, AProfileChangeSetsTheRunningSyncThreadsInterval) {
  makeController();
  ORVProgramServices::installHubSync(controller_);
  ORVProgramAccountServices services;
  auto user = ORVHubUser::create();
  struct Case {
    bool mainUser;
    std::int64_t devices;
    std::int32_t interval;
  };
  for (const Case& c :
       {Case{true, 2, 90}, Case{true, 1, 18000}, Case{false, 3, 18000}, Case{true, 3, 90}}) {
    SCOPED_TRACE(c.devices);
    user->setMainUser(c.mainUser);
    user->setNoOfDevices(c.devices);
    services.setSyncInterval(*user);
    EXPECT_EQ(controller_->syncInterval(), c.interval);
  }
  // Taken back: a later profile change reaches no thread.
  ORVProgramServices::uninstallHubSync();
  EXPECT_EQ(ORVProgramServices::hubController(), nullptr);
  user->setNoOfDevices(1);
  services.setSyncInterval(*user);
  EXPECT_EQ(controller_->syncInterval(), 90);
}

TEST_F(ProgramServicesTest, ScreensAskTheRunningSyncThreadUntilItIsTakenBack) {
  installProgramServices();
  const auto neighbours = makeController();
  ORVProgramServices::installHubSync(controller_);
  ASSERT_EQ(ORVProgramServices::hubController(), controller_);
  auto view = std::make_shared<ui::View>();
  auto download = ORVDownloadController::create(view);
  auto continueQuestion =
      std::make_shared<ui::AlertView>("", "", std::weak_ptr<ui::AlertViewDelegate>{},
                                      std::string("No"), std::vector<std::string>{"Yes"});
  continueQuestion->setTag(ORVDownloadController::kContinueQuestionTag);
  const auto guideSync = ORVGuideServices::current().syncController;
  ASSERT_TRUE(guideSync);

  struct Request {
    std::string name;
    std::function<void()> ask;
  };
  const std::vector<Request> requests = {
      {"the guide's pull-down header", [&] { guideSync->manualAsyncWithHubImmediate(); }},
      {"a browser closing",
       [&] {
         ORVWebBrowserViewController::webBrowserForURITitleSyncAfterClose("https://example.org/",
                                                                          "Example", true)
             ->viewWillDisappear(false);
       }},
      {"the download dialogue's end",
       [&] {
         download->alertViewClickedButtonAtIndex(*continueQuestion,
                                                 continueQuestion->cancelButtonIndex());
       }},
      {"a changed place", [] { ORVPlaceServices::syncRequests()->forcedAsyncPushToHub(); }},
  };
  for (const Request& request : requests) {
    SCOPED_TRACE(request.name);
    const int before = neighbours->started;
    request.ask();
    EXPECT_TRUE(waitFor(
        [&] { return neighbours->started == before + 1 && neighbours->ended == before + 1; }));
  }

  ORVProgramServices::uninstallHubSync();
  const int synced = neighbours->started;
  EXPECT_FALSE(std::dynamic_pointer_cast<ORVProgramHubSync>(guideSync)->controller());
  EXPECT_FALSE(std::dynamic_pointer_cast<ORVProgramHubSync>(ORVPlaceServices::syncRequests()));
  for (const Request& request : requests) {
    SCOPED_TRACE(request.name + " after the sync was taken back");
    request.ask();
  }
  // A screen that kept the link from before asks nothing either.
  std::dynamic_pointer_cast<ORVHubSyncRequests>(guideSync)->forcedAsyncPushToHub();
  hubtest::HubTest::advance(clock_, 2.0);
  controller_->stop();
  EXPECT_EQ(neighbours->started, synced);
  EXPECT_FALSE(guideSync->syncIsRunning());
  EXPECT_FALSE(guideSync->majorSyncIsRunning());
}

}  // namespace
