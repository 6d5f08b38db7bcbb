// The screens of the map screen's toolbar and navigation bar: which kept
// screen is reused and when it is built anew, what each is given, and the
// tablet's log-in hint.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "MapViewControllerTestSupport.h"
#include "RecordingMapScreenScreens.h"
#include "catalogue/lists/ORVMapDatabasePool.h"
#include "catalogue/model/ORVMap.h"
#include "guide/ORVGuideStructureBookmarked.h"
#include "guide/ORVGuideStructureNearby.h"
#include "guide/ORVGuideStructurePinned.h"
#include "guide/screens/ORVMapsPOITableViewController.h"
#include "hub/ORVHubObjectController.h"
#include "hub/ORVHubPersistController.h"
#include "hub/ORVHubSyncPolicyController.h"
#include "mapview/screen/ORVLocationButton.h"
#include "mapview/screen/ORVMapViewController.h"
#include "mapview/screen/ORVToolbarScreens.h"
#include "placedetail/ORVMapEntryServices.h"
#include "placedetail/ORVWikiViewController.h"
#include "platform/base/Database.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/SerialQueue.h"
#include "platform/base/UserDefaults.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Toolbar.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/UITesting.h"
#include "userdata/ORVHubListService.h"
#include "userdata/screens/ORVFavoritesViewController.h"
#include "userdata/screens/ORVManageListTableViewController.h"

namespace mapscreentest {
namespace {

using ORVMVC = ORVMapViewController;
using Kind = ORVMapScreenScreens::Kind;

class ToolbarScreensTest : public MapViewControllerTest {
 protected:
  void SetUp() override {
    MapViewControllerTest::SetUp();
    screens_ = std::make_shared<RecordingMapScreenScreens>();
    ORVMVC::setScreens(screens_);
    user_ = std::make_shared<placestest::FakeUser>();
    fakes_->facade->user = user_;
    auto& defaults = base::UserDefaults::standard();
    for (const char* key : {ORVMVC::kLastListKey, ORVMVC::kAppStartsKey, ORVMVC::kLoginShowsKey}) {
      defaults.removeObjectForKey(key);
    }
  }
  void TearDown() override {
    ORVMVC::setScreens(nullptr);
    // What the program's screens install for the place screen and articles.
    ORVMapEntryServices::reset();
    ORVWikiViewController::setScreens(nullptr);
    ORVHubSyncPolicyController::sharedInstance()->setNetStatus(
        ORVHubSyncPolicyController::kNetNotReachable);
    ORVHubListService::resetSharedInstanceForTesting();
    base::drainGlobalQueues();
    ui::testing::pump();
    ORVHubObjectController::resetSharedInstanceForTesting();
    ORVHubPersistController::resetSharedInstanceForTesting();
    MapViewControllerTest::TearDown();
  }

  // Calls the action, waits for the presentation and answers what is shown.
  std::shared_ptr<ui::ViewController> open(const std::function<void()>& action) {
    action();
    ui::testing::pump();
    EXPECT_TRUE(
        ui::testing::pumpUntil([&] { return !screen_->orvViewControllerWillBePresented(); }));
    return screen_->presentedScreen();
  }
  void close() {
    if (auto shown = screen_->presentedScreen()) {
      shown->dismissViewControllerAnimatedCompletion(false, nullptr);
    }
    ui::testing::pump();
    ASSERT_FALSE(screen_->presentedScreen());
  }
  static std::shared_ptr<ui::ViewController> firstOf(const std::shared_ptr<ui::ViewController>& s) {
    auto nav = std::dynamic_pointer_cast<ui::NavigationController>(s);
    return nav && !nav->viewControllers().empty() ? nav->viewControllers().front() : nullptr;
  }
  static std::int64_t idOf(const std::shared_ptr<ORVMap>& map) { return map ? map->mapId() : -1; }
  std::shared_ptr<ui::BarButtonItem> toolbarItem(const std::string& selector) {
    for (const auto& item : screen_->toolbar()->items()) {
      if (item->action().selector == selector) return item;
    }
    return nullptr;
  }

  std::shared_ptr<RecordingMapScreenScreens> screens_;
  std::shared_ptr<placestest::FakeUser> user_;
};

TEST_F(ToolbarScreensTest, ANewUsersSavedPlacesAreKeptUntilTheMapUnderTheCentreChanges) {
  user_->newUser = true;
  show(makeScreen());
  screen_->setCenterCoordinate(middleOf(northTown()));
  auto lists = screen_->navigationItem()->rightBarButtonItem();
  ASSERT_TRUE(lists);

  auto first = open([&] { ui::testing::tapBarItem(*lists); });
  ASSERT_TRUE(first);
  EXPECT_EQ(screens_->asked, std::vector<std::string>{"savedPlaces"});
  EXPECT_EQ(screens_->names, std::vector<std::string>{"Saved Places"});
  EXPECT_EQ(screens_->delegates, std::vector<bool>{true});
  auto saved = std::dynamic_pointer_cast<FakePlaceList>(firstOf(first));
  ASSERT_TRUE(saved);
  EXPECT_EQ(idOf(saved->filterToMap), 101) << "a phone filters to the map";
  EXPECT_EQ(lastProperties("tap: lists")["Orvane mapID"], 101);

  // The same map: the same stack.
  close();
  EXPECT_EQ(open([&] { ui::testing::tapBarItem(*lists); }), first);
  EXPECT_EQ(screens_->asked.size(), 1u);

  // Another installed map under the centre: built anew for it, and it
  // became the active map.
  close();
  screen_->setCenterCoordinate(middleOf(southTown()));
  auto second = open([&] { ui::testing::tapBarItem(*lists); });
  EXPECT_NE(second, first);
  EXPECT_EQ(screens_->asked, (std::vector<std::string>{"savedPlaces", "savedPlaces"}));
  EXPECT_EQ(idOf(std::dynamic_pointer_cast<FakePlaceList>(firstOf(second))->map), 102);
  EXPECT_EQ(ORVMapDatabasePool::sharedInstance()->activeMap()->mapId(), 102);
}

TEST_F(ToolbarScreensTest, AUserWithListsSeesTheOverviewAndATabletTheListOpenedLastOnTop) {
  // Phone: the overview filtered to the map, at the centre, "Lists" as the
  // back title; kept and moved to the new centre on the next opening.
  show(makeScreen());
  screen_->setCenterCoordinate(middleOf(northTown()));
  auto lists = screen_->navigationItem()->rightBarButtonItem();
  auto shown = open([&] { ui::testing::tapBarItem(*lists); });
  auto overview = std::dynamic_pointer_cast<FakeManageLists>(firstOf(shown));
  ASSERT_TRUE(overview);
  EXPECT_EQ(idOf(overview->filterToMap), 101);
  EXPECT_TRUE(near(overview->centre, screen_->centerCoordinate(), 1e-9));
  ASSERT_TRUE(overview->navigationItem()->backBarButtonItem());
  EXPECT_EQ(overview->navigationItem()->backBarButtonItem()->title(), "Lists");
  close();
  const device::Coordinate moved{middleOf(northTown()).latitude + 0.001,
                                 middleOf(northTown()).longitude};
  screen_->setCenterCoordinate(moved);
  EXPECT_EQ(open([&] { ui::testing::tapBarItem(*lists); }), shown);
  EXPECT_TRUE(near(overview->centre, screen_->centerCoordinate(), 1e-9));
  EXPECT_TRUE(near(overview->centre, moved, 1e-3));
  EXPECT_EQ(screens_->asked, std::vector<std::string>{"manageLists"});

  // After a sync the lists are built anew on the next tap.
  close();
  base::NotificationCenter::defaultCenter().post("syncFinished");
  ui::testing::pump();
  EXPECT_NE(open([&] { ui::testing::tapBarItem(*lists); }), shown);
  EXPECT_EQ(screens_->asked, (std::vector<std::string>{"manageLists", "manageLists"}));

  // Tablet: no map filter, and the list opened last pushed on top.
  close();
  window_.reset();
  screen_.reset();
  screens_->asked.clear();
  useTablet();
  auto list = ORVHubList::initWithHubAndLocalIDLocalID(40, 7);
  ORVHubListService::sharedInstance()->setLists(std::vector{list});
  base::UserDefaults::standard().setInteger(ORVMVC::kLastListKey, 7);
  show(makeScreen());
  auto tabletLists = toolbarItem("searchBarBookmarkButtonClicked:");
  ASSERT_TRUE(tabletLists);
  auto tablet = open([&] { ui::testing::tapBarItem(*tabletLists); });
  auto nav = std::dynamic_pointer_cast<ui::NavigationController>(tablet);
  ASSERT_TRUE(nav);
  EXPECT_EQ(screens_->asked, (std::vector<std::string>{"manageLists", "list"}));
  ASSERT_EQ(nav->viewControllers().size(), 2u);
  EXPECT_FALSE(std::dynamic_pointer_cast<FakeManageLists>(nav->viewControllers()[0])->filterToMap);
  EXPECT_EQ(std::dynamic_pointer_cast<FakePlaceList>(nav->viewControllers()[1])->list, list);
}

TEST_F(ToolbarScreensTest, AKeptListScreenOnAnotherMapRebuildsTheListsStack) {
  // The overview with a list of map 101 pushed: moving to map 102 gives the
  // list the new map and builds the stack anew.
  show(makeScreen());
  screen_->setCenterCoordinate(middleOf(northTown()));
  auto lists = screen_->navigationItem()->rightBarButtonItem();
  auto shown = std::dynamic_pointer_cast<ui::NavigationController>(
      open([&] { ui::testing::tapBarItem(*lists); }));
  ASSERT_TRUE(shown);
  auto pushed = std::make_shared<FakePlaceList>();
  pushed->filterToMap = ORVMapDatabasePool::sharedInstance()->activeMap();
  shown->pushViewControllerAnimated(pushed, false);
  close();
  screen_->setCenterCoordinate(middleOf(southTown()));
  EXPECT_NE(open([&] { ui::testing::tapBarItem(*lists); }), shown);
  EXPECT_EQ(idOf(pushed->map), 102);
  EXPECT_EQ(screens_->asked, (std::vector<std::string>{"manageLists", "manageLists"}));
}

TEST_F(ToolbarScreensTest, TopPlacesShowTheDiscoveryPlacesInOrderAndAreKeptWhileTheMapStays) {
  ORVHubSyncPolicyController::sharedInstance()->setNetStatus(ORVHubSyncPolicyController::kNetWifi);
  auto a = place("A", middleOf(northTown()));
  auto b = place("B", middleOf(northTown()));
  screens_->discovery = ORVDiscoveryRecord{{{a, 2}, {b, 1}}, std::nullopt};
  show(makeScreen());
  screen_->setCenterCoordinate(middleOf(northTown()));
  auto shown = open([&] { ASSERT_TRUE(ui::testing::tap(*screen_->topPlacesScreenButton())); });
  auto top = std::dynamic_pointer_cast<FakeTopPlaces>(firstOf(shown));
  ASSERT_TRUE(top);
  EXPECT_EQ(screens_->discoveryMaps, std::vector<std::int64_t>{101});
  EXPECT_TRUE(top->settings.showDiscoveryMode);
  EXPECT_EQ(top->settings.discoveryModeObjects,
            (std::vector<std::shared_ptr<ORVGenericMapObject>>{b, a}));
  EXPECT_EQ(lastProperties("tap: open guide screen")["Orvane mapID"], 101);

  close();
  EXPECT_EQ(open([&] { ui::testing::tap(*screen_->topPlacesScreenButton()); }), shown);

  // The active map changed: built anew.
  close();
  screen_->setCenterCoordinate(middleOf(southTown()));
  EXPECT_NE(open([&] { ui::testing::tap(*screen_->topPlacesScreenButton()); }), shown);
  EXPECT_EQ(screens_->discoveryMaps, (std::vector<std::int64_t>{101, 101, 102}));
}

TEST_F(ToolbarScreensTest, OfflineWithoutADiscoveryRecordTheTopPlacesOpenWithoutPhotos) {
  ORVHubSyncPolicyController::sharedInstance()->setNetStatus(
      ORVHubSyncPolicyController::kNetNotReachable);
  show(makeScreen());
  screen_->setCenterCoordinate(middleOf(northTown()));
  auto shown = open([&] { ui::testing::tap(*screen_->topPlacesScreenButton()); });
  auto offline = std::dynamic_pointer_cast<FakeTopPlacesContainer>(firstOf(shown));
  ASSERT_TRUE(offline);
  EXPECT_TRUE(offline->settings.isOffline);
  EXPECT_FALSE(offline->settings.showDiscoveryMode);
  close();
  EXPECT_EQ(open([&] { ui::testing::tap(*screen_->topPlacesScreenButton()); }), shown);
}

TEST_F(ToolbarScreensTest, ATabletReopensTheKeptTopPlacesAsAPopoverAtTheBrowseButton) {
  ORVHubSyncPolicyController::sharedInstance()->setNetStatus(ORVHubSyncPolicyController::kNetWifi);
  // A phone has no popover to reopen.
  show(makeScreen());
  screen_->setCenterCoordinate(middleOf(northTown()));
  screen_->reOpenTopPlacesPopover();
  ui::testing::pump();
  EXPECT_FALSE(screen_->presentedScreen());
  window_.reset();
  screen_.reset();

  useTablet();
  show(makeScreen());
  screen_->setCenterCoordinate(middleOf(northTown()));
  // Nothing opened yet: nothing to reopen.
  screen_->reOpenTopPlacesPopover();
  ui::testing::pump();
  EXPECT_FALSE(screen_->presentedScreen());

  auto browse = toolbarItem("tappedBrowseButton:");
  ASSERT_TRUE(browse);
  auto shown = open([&] { ui::testing::tapBarItem(*browse); });
  ASSERT_TRUE(std::dynamic_pointer_cast<FakeTopPlaces>(firstOf(shown)));
  // The discovery pager was presented instead and closed with Done.
  close();
  screen_->reOpenTopPlacesPopover();
  ui::testing::pump();
  ASSERT_EQ(screen_->presentedScreen(), shown) << "the kept stack, not a new one";
  EXPECT_EQ(screens_->asked, (std::vector<std::string>{"discoveryRecord", "topPlaces"}));
  EXPECT_EQ(shown->modalPresentationStyle(), ui::ModalPresentationStyle::Popover);
  EXPECT_EQ(shown->popoverPresentationController()->barButtonItem(), browse);
  // Asked again while it shows: it stays as it is.
  screen_->reOpenTopPlacesPopover();
  ui::testing::pump();
  EXPECT_EQ(screen_->presentedScreen(), shown);
}

TEST_F(ToolbarScreensTest, NearbyFollowsThePositionOnlyWhileTheMapDoes) {
  show(makeScreen());
  const auto middle = middleOf(northTown());
  screen_->setCenterCoordinate(middle);
  auto first = open([&] { screen_->tappedNearbyButton(nullptr); });
  auto nearby = std::dynamic_pointer_cast<FakePlaceList>(firstOf(first));
  ASSERT_TRUE(nearby);
  ASSERT_TRUE(nearby->nearby);
  EXPECT_EQ(nearby->nearby->name, "Nearby");
  EXPECT_FALSE(nearby->nearby->followLocation);
  EXPECT_TRUE(near(nearby->nearby->location.coordinate, screen_->centerCoordinate(), 1e-9));
  EXPECT_EQ(idOf(nearby->nearby->map), 101);
  EXPECT_FALSE(std::dynamic_pointer_cast<ui::NavigationController>(first)->isToolbarHidden());
  EXPECT_EQ(lastProperties("tap: open nearby")["Orvane mapID"], 101);

  // Following the position (mode 1): the kept list is moved there.
  close();
  const device::Coordinate here{middle.latitude + 0.002, middle.longitude + 0.002};
  deliverLocation(here);
  ASSERT_TRUE(ui::testing::tap(*screen_->locationButton()->customView()));
  ASSERT_EQ(screen_->locationMode(), ORVMVC::kLocationModeFixed);
  EXPECT_EQ(open([&] { screen_->tappedNearbyButton(nullptr); }), first);
  EXPECT_EQ(nearby->refreshes, 1);
  EXPECT_TRUE(nearby->nearby->followLocation);
  EXPECT_TRUE(near(nearby->nearby->location.coordinate, here));

  // Outside every installed map (here: none is installed) nothing opens.
  close();
  ORVMapDatabasePool::sharedInstance()->resetForTesting();
  screens_->asked.clear();
  screen_->tappedNearbyButton(nullptr);
  ui::testing::pump();
  EXPECT_FALSE(screen_->presentedScreen());
  EXPECT_TRUE(screens_->asked.empty());
}

TEST_F(ToolbarScreensTest, RatingsAreKeptWhileTheirMapStays) {
  show(makeScreen());
  screen_->setCenterCoordinate(middleOf(northTown()));
  auto first = open([&] { screen_->tappedRecommendedButton(nullptr); });
  auto ratings = std::dynamic_pointer_cast<FakePlaceList>(firstOf(first));
  ASSERT_TRUE(ratings);
  EXPECT_EQ(screens_->names, std::vector<std::string>{"Ratings"});
  ratings->refreshHeader = false;
  close();
  EXPECT_EQ(open([&] { screen_->tappedRecommendedButton(nullptr); }), first);
  EXPECT_TRUE(ratings->refreshHeader);
  close();
  // The phone's floating ratings button opens the same.
  ASSERT_TRUE(screen_->ratingsScreenButton());
  EXPECT_EQ(open([&] { ASSERT_TRUE(ui::testing::tap(*screen_->ratingsScreenButton())); }), first);
  close();
  screen_->setCenterCoordinate(middleOf(southTown()));
  EXPECT_NE(open([&] { screen_->tappedRecommendedButton(nullptr); }), first);
  EXPECT_EQ(screens_->asked, (std::vector<std::string>{"ratings", "ratings"}));
}

TEST_F(ToolbarScreensTest, ProfileAndSettingsAreBuiltAnewAndNotificationsKeptWithTheirFunnelStep) {
  useTablet();
  show(makeScreen());
  auto profile = toolbarItem("tappedUserButton:");
  ASSERT_TRUE(profile);
  auto p1 = open([&] { ui::testing::tapBarItem(*profile); });
  ASSERT_TRUE(p1);
  EXPECT_TRUE(std::dynamic_pointer_cast<ui::NavigationController>(p1)->isToolbarHidden());
  close();
  EXPECT_NE(open([&] { ui::testing::tapBarItem(*profile); }), p1);
  close();

  // A push notification opened: the notifications from their toolbar item;
  // kept for the next tap, a funnel step each time.
  auto n1 = open([&] { screen_->openNotificationScreen(); });
  ASSERT_TRUE(n1);
  close();
  EXPECT_EQ(open([&] { ui::testing::tapBarItem(*toolbarItem("tappedNotificationsButton:")); }), n1);
  EXPECT_EQ(screens_->indicatorFlags, std::vector<bool>{false}) << "the item sends the plain tap";
  close();
  EXPECT_EQ(screens_->asked, (std::vector<std::string>{"ownProfile", "ownProfile", "notifications",
                                                       "trayOpenStep", "trayOpenStep"}));

  auto settings = open([&] { screen_->toggleBetweenMainAndConfigView(nullptr); });
  ASSERT_TRUE(settings);
  EXPECT_TRUE(firstOf(settings)->hidesBottomBarWhenPushed());
  EXPECT_TRUE(screens_->delegates.back()) << "the map screen closes the settings and shows help";
}

TEST_F(ToolbarScreensTest, ClosingTheNotificationsPopoverMarksEveryNotificationRead) {
  useTablet();
  auto hub = ORVHubPersistController::sharedInstance();
  ASSERT_TRUE(hub->executeUpdateWithArgs(
      "insert into Notification (notif_hub_id, notif_type, notif_status, notif_message, "
      "notif_created, notif_persistState) values (71, 1, 0, 'Rui follows you', 100, 0), "
      "(72, 2, 0, 'Eva agrees', 200, 0), (73, 2, 1, 'Ana agrees', 50, 0)",
      {}));
  const auto unread = [&] {
    std::optional<std::int64_t> n;
    hub->inDatabase([&](base::Database& db) {
      n = db.queryInt64("select count(*) from Notification where notif_status=0");
    });
    return n.value_or(-1);
  };
  show(makeScreen());

  // Another screen's popover closed: the notifications stay unread.
  ASSERT_TRUE(open([&] { ui::testing::tapBarItem(*toolbarItem("tappedUserButton:")); }));
  ASSERT_TRUE(ui::testing::tapOutsidePopover());
  ui::testing::pump();
  base::drainGlobalQueues();
  EXPECT_EQ(unread(), 2);

  ASSERT_TRUE(open([&] { ui::testing::tapBarItem(*toolbarItem("tappedNotificationsButton:")); }));
  ASSERT_TRUE(ui::testing::tapOutsidePopover());
  ui::testing::pump();
  EXPECT_FALSE(screen_->presentedScreen());
  base::drainGlobalQueues();
  EXPECT_EQ(unread(), 0);
  // Each read mark waits for the next push to the Hub.
  std::optional<std::int64_t> pending;
  hub->inDatabase([&](base::Database& db) {
    pending = db.queryInt64("select count(*) from Notification where notif_persistState>0");
  });
  EXPECT_EQ(pending, 2);
}

TEST_F(ToolbarScreensTest, AScreenNotBuiltYetIsLoggedAndNotShown) {
  screens_->missing = {"savedPlaces", "manageLists", "topPlaces",     "nearby",
                       "ratings",     "ownProfile",  "notifications", "settings"};
  ORVHubSyncPolicyController::sharedInstance()->setNetStatus(ORVHubSyncPolicyController::kNetWifi);
  show(makeScreen());
  screen_->setCenterCoordinate(middleOf(northTown()));
  for (const auto& action : std::vector<std::function<void()>>{
           [&] { ui::testing::tapBarItem(*screen_->navigationItem()->rightBarButtonItem()); },
           [&] { ui::testing::tap(*screen_->topPlacesScreenButton()); },
           [&] { screen_->tappedNearbyButton(nullptr); },
           [&] { screen_->tappedRecommendedButton(nullptr); },
           [&] { screen_->tappedUserButton(nullptr); },
           [&] { screen_->tappedNotificationsButton(nullptr); },
           [&] { screen_->toggleBetweenMainAndConfigView(nullptr); }}) {
    action();
    ui::testing::pump();
    EXPECT_FALSE(screen_->presentedScreen());
  }
  EXPECT_FALSE(screen_->listViewNavController());
  EXPECT_FALSE(screen_->browseViewNavController());
  EXPECT_FALSE(screen_->nearbyViewNavController());
  EXPECT_FALSE(screen_->recommendedViewNavController());
}

TEST_F(ToolbarScreensTest, TheTabletsLogInHintShowsUntilTheUserLogsIn) {
  struct Case {
    const char* what;
    bool authenticated;
    bool hub;
    std::int64_t starts;
    std::int64_t loginShows;
    bool shown;
  };
  for (const Case& c : std::vector<Case>{
           {"a new install", false, true, 0, 0, true},
           {"many starts, log-in shown once", false, true, 10, 1, true},
           {"few starts, log-in shown twice", false, true, 9, 2, true},
           {"many starts, log-in shown twice", false, true, 10, 2, false},
           {"signed in", true, true, 0, 0, false},
           {"Hub off", false, false, 0, 0, false},
       }) {
    SCOPED_TRACE(c.what);
    window_.reset();
    screen_.reset();
    useTablet();
    screens_->authenticated = c.authenticated;
    ORVHubSyncPolicyController::sharedInstance()->setHubEnabled(c.hub);
    base::UserDefaults::standard().setInteger(ORVMVC::kAppStartsKey, c.starts);
    base::UserDefaults::standard().setInteger(ORVMVC::kLoginShowsKey, c.loginShows);
    show(makeScreen());
    screen_->showMeInfoIconOverlayIfNeeded();
    const auto hint = screen_->toolbarUserActionOverlay();
    EXPECT_EQ(hint != nullptr, c.shown);
    if (hint) {
      EXPECT_EQ(hint->superview(), screen_->toolbar().get());
      EXPECT_FALSE(hint->isUserInteractionEnabled());
      // On the user button, at its icon's top right.
      std::shared_ptr<ui::View> user;
      for (const auto& item : screen_->toolbar()->items()) {
        if (item->actionSelector() == "tappedUserButton:") {
          user = screen_->toolbar()->viewForItem(*item);
        }
      }
      ASSERT_TRUE(user);
      EXPECT_GT(hint->center().x, user->frame().midX());
      EXPECT_LE(hint->center().x, user->frame().maxX());
      EXPECT_FALSE(hint->frame().intersection(user->frame()).isEmpty());
    }
  }
  // Logging in removes it.
  ORVHubSyncPolicyController::sharedInstance()->setHubEnabled(true);
  ui::testing::pump();
  screens_->authenticated = false;
  screen_->showMeInfoIconOverlayIfNeeded();
  ASSERT_TRUE(screen_->toolbarUserActionOverlay());
  screen_->setCenterCoordinate(middleOf(northTown()));
  ASSERT_TRUE(ui::testing::waitForTiles(*window_));
  snapshot(*window_, "tablet_login_hint.png");
  screens_->authenticated = true;
  base::NotificationCenter::defaultCenter().post("userDidLogin");
  ui::testing::pump();
  EXPECT_FALSE(screen_->toolbarUserActionOverlay());
  // A sign-up posts no "userDidLogin": the signed-up user's profile, posted
  // from the Hub's thread, removes it.
  screens_->authenticated = false;
  screen_->showMeInfoIconOverlayIfNeeded();
  ASSERT_TRUE(screen_->toolbarUserActionOverlay());
  screens_->authenticated = true;
  std::thread([] { base::NotificationCenter::defaultCenter().post("profileChange"); }).join();
  ui::testing::pump();
  EXPECT_FALSE(screen_->toolbarUserActionOverlay());
}

TEST_F(ToolbarScreensTest, TheProgramsNearbyListIsTheGuideListOverANearbyNode) {
  ORVMVC::setScreens(std::make_shared<ORVToolbarScreens>());
  show(makeScreen());
  screen_->setCenterCoordinate(middleOf(northTown()));
  auto first = open([&] { screen_->tappedNearbyButton(nullptr); });
  auto list = std::dynamic_pointer_cast<ORVMapsPOITableViewController>(firstOf(first));
  ASSERT_TRUE(list);
  auto node = std::dynamic_pointer_cast<ORVGuideStructureNearby>(list->guideStructure());
  ASSERT_TRUE(node);
  EXPECT_EQ(node->name(), "Nearby");
  EXPECT_EQ(node->database_id(), 100000);
  EXPECT_EQ(node->guideStructureImageID(), 100000);
  EXPECT_EQ(idOf(node->guideStructureMap()), 101);
  ASSERT_TRUE(node->location());
  EXPECT_TRUE(near(node->location()->coordinate, screen_->centerCoordinate(), 1e-9));
  EXPECT_FALSE(list->followLocation());
  ui::testing::pumpUntil([&] { return !list->loadingInProgress(); });
  snapshot(*window_, "phone_nearby_list.png");

  // Kept, and moved to the new centre.
  close();
  const device::Coordinate moved{middleOf(northTown()).latitude + 0.001,
                                 middleOf(northTown()).longitude};
  screen_->setCenterCoordinate(moved);
  EXPECT_EQ(open([&] { screen_->tappedNearbyButton(nullptr); }), first);
  EXPECT_TRUE(near(node->location()->coordinate, screen_->centerCoordinate(), 1e-9));

  // Screens of modules not built yet are not shown.
  close();
  screen_->tappedRecommendedButton(nullptr);
  ui::testing::pump();
  EXPECT_FALSE(screen_->presentedScreen());
}

TEST_F(ToolbarScreensTest, TheProgramsListsAreTheSavedPlacesTheOverviewAndOneList) {
  ORVMVC::setScreens(std::make_shared<ORVToolbarScreens>());
  // A new user: the saved places of the map under the centre.
  user_->newUser = true;
  show(makeScreen());
  screen_->setCenterCoordinate(middleOf(northTown()));
  auto lists = screen_->navigationItem()->rightBarButtonItem();
  ASSERT_TRUE(lists);
  auto shown = open([&] { ui::testing::tapBarItem(*lists); });
  auto saved = std::dynamic_pointer_cast<ORVFavoritesViewController>(firstOf(shown));
  ASSERT_TRUE(saved);
  auto pinned = std::dynamic_pointer_cast<ORVGuideStructurePinned>(saved->guideStructure());
  ASSERT_TRUE(pinned);
  EXPECT_EQ(pinned->name(), "Saved Places");
  EXPECT_EQ(idOf(pinned->guideStructureMap()), 101);
  EXPECT_EQ(idOf(pinned->filterToMap()), 101) << "a phone filters to the map";
  EXPECT_TRUE(saved->showRightSidedButton());
  EXPECT_TRUE(saved->doNotShowAccessoryDetailDisclosureButton());
  EXPECT_TRUE(saved->refreshHeaderActivated());
  EXPECT_EQ(saved->mapViewPresentationDelegate(), screen_);
  close();

  // A user with lists: the overview at the centre, filtered to the map,
  // kept and moved to a new centre.
  window_.reset();
  screen_.reset();
  user_->newUser = false;
  show(makeScreen());
  screen_->setCenterCoordinate(middleOf(northTown()));
  lists = screen_->navigationItem()->rightBarButtonItem();
  shown = open([&] { ui::testing::tapBarItem(*lists); });
  auto overview = std::dynamic_pointer_cast<ORVManageListTableViewController>(firstOf(shown));
  ASSERT_TRUE(overview);
  EXPECT_TRUE(overview->openedFromMapView());
  EXPECT_EQ(idOf(overview->filterToMap()), 101);
  EXPECT_TRUE(near(overview->centerCoordinate(), screen_->centerCoordinate(), 1e-9));
  EXPECT_EQ(overview->title(), "Lists");
  EXPECT_TRUE(overview->navigationItem()->rightBarButtonItem()) << "Done";
  snapshot(*window_, "phone_lists_overview.png");
  close();
  const device::Coordinate moved{middleOf(northTown()).latitude + 0.001,
                                 middleOf(northTown()).longitude};
  screen_->setCenterCoordinate(moved);
  EXPECT_EQ(open([&] { ui::testing::tapBarItem(*lists); }), shown);
  EXPECT_TRUE(near(overview->centerCoordinate(), screen_->centerCoordinate(), 1e-9));
  EXPECT_TRUE(near(overview->centerCoordinate(), moved, 1e-3));

  // Tablet: the list opened last on top of the overview, over its node.
  close();
  window_.reset();
  screen_.reset();
  useTablet();
  auto list = ORVHubList::initWithHubAndLocalIDLocalID(40, 7);
  list->setName("Tapas bars");
  ORVHubListService::sharedInstance()->setLists(std::vector{list});
  base::UserDefaults::standard().setInteger(ORVMVC::kLastListKey, 7);
  show(makeScreen());
  auto tabletLists = toolbarItem("searchBarBookmarkButtonClicked:");
  ASSERT_TRUE(tabletLists);
  auto nav = std::dynamic_pointer_cast<ui::NavigationController>(
      open([&] { ui::testing::tapBarItem(*tabletLists); }));
  ASSERT_TRUE(nav);
  ASSERT_EQ(nav->viewControllers().size(), 2u);
  EXPECT_TRUE(
      std::dynamic_pointer_cast<ORVManageListTableViewController>(nav->viewControllers()[0]));
  auto one = std::dynamic_pointer_cast<ORVFavoritesViewController>(nav->viewControllers()[1]);
  ASSERT_TRUE(one);
  auto node = std::dynamic_pointer_cast<ORVGuideStructureBookmarked>(one->guideStructure());
  ASSERT_TRUE(node);
  EXPECT_EQ(node->list(), list);
  EXPECT_EQ(one->currentList(), list);
  EXPECT_FALSE(node->filterToMap()) << "a tablet shows every map";
}

}  // namespace
}  // namespace mapscreentest
