// The phone's side menu, driven in a drawer as a user does: its sections
// over login, Hub and installed maps, the update-all row, the header, the
// notification button and its notifications, the map rows' taps; and the
// navigator: the first centre, where a map opens, the centre switches, the
// presentation operations, the saved places, the launch after a deletion
// and the location updates. Snapshots under build/test-output/menu.
#include <cmath>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "accounts/own/ORVOwnUserProfileTableViewController.h"
#include "catalogue/lists/ORVMapCatalogue.h"
#include "catalogue/lists/ORVMapDatabasePool.h"
#include "catalogue/lists/ORVMapManager.h"
#include "catalogue/lists/ORVMapsList.h"
#include "catalogue/model/ORVMap.h"
#include "hub/HubTestSupport.h"
#include "hub/ORVHubUser.h"
#include "mapview/screen/ORVMapViewController.h"
#include "mapview/view/ORVMapTiledScrollView.h"
#include "menu/navigation/ORVNotificationBadgeView.h"
#include "menu/settings/ORVSettingsViewController.h"
#include "menu/sidemenu/ORVLeftSideDrawerViewController.h"
#include "platform/base/Database.h"
#include "platform/base/Log.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "platform/base/UserDefaults.h"
#include "platform/gfx/TextLayout.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/DrawerController.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/UITesting.h"
#include "social/screens/ORVNotificationTableViewController.h"
#include "store/ORVDownloadMapsTableViewController.h"
#include "store/ORVMapDetailTableViewController.h"
#include "store/ORVMapUpdateTableViewCell.h"
#include "store/ORVNearbyViewController.h"
#include "store/ORVRootMapsTableViewController.h"
#include "store/ORVSearchForMapsTableViewController.h"
#include "store/StoreTestSupport.h"
#include "support/ScreenTexts.h"
#include "support/TempDir.h"
#include "userdata/screens/ORVFavoritesViewController.h"
#include "userdata/screens/ORVListScreenLayouts.h"
#include "userdata/screens/ORVManageListTableViewController.h"

namespace {

using Menu = ORVLeftSideDrawerViewController;
using storetest::kMunichMapId;
using storetest::kSalzburgMapId;
using storetest::kViennaMapId;
using ::testing::Contains;
using ::testing::IsSupersetOf;
using ::testing::Not;

// A map screen that records what the menu forwards to it.
class RecordingMapScreen : public ORVMapViewController {
 public:
  // Records the flag and then runs the real centring, so a test that uses the real map view still
  // sees it move. The rectangle and marker overrides below record and do nothing else.
  void setCenterCoordinateAnimated(const device::Coordinate& coordinate, bool animated) override {
    calls->push_back(std::string("centre:") + (animated ? "animated" : "still"));
    ORVMapViewController::setCenterCoordinateAnimated(coordinate, animated);
  }
  // Drops the rectangle, so a test can pass arbitrary numbers: nothing is zoomed, and the entry
  // tells just whether the animated flag came through.
  void setMapRectangleAnimated(const ui::Rect&, bool animated) override {
    calls->push_back(std::string("rectangle:") + (animated ? "animated" : "still"));
  }
  // The object is not touched, which lets tests pass nullptr and look at the label flag alone.
  void showMapObjectWithLabel(const std::shared_ptr<ORVGenericMapObject>&, bool label) override {
    calls->push_back(std::string("marker:") + (label ? "label" : "plain"));
  }
  // Logs how many places arrived, without reading them, so a list of null pointers will do. The
  // empty result means that no rectangle was shown.
  std::optional<ui::Rect> showMapObjects(
      const std::vector<std::shared_ptr<ORVGenericMapObject>>& places) override {
    calls->push_back("markers:" + std::to_string(places.size()));
    return std::nullopt;
  }
  void setMarkerViewingMode() override { calls->push_back("markerMode"); }
  void resetMapTileCache() override { calls->push_back("tiles"); }
  // The hook runs after the base class has handled the appearance, so it sees the menu's state
  // while the screen is coming into view, before the launch reports its completion.
  void viewWillAppear(bool animated) override {
    ORVMapViewController::viewWillAppear(animated);
    if (onAppear) onAppear();
  }

  // A screen starts with a log of its own. The fixture replaces it with its shared log right after
  // creating the screen, so the calls to several screens of one test end up in one list, in order.
  std::shared_ptr<std::vector<std::string>> calls = std::make_shared<std::vector<std::string>>();
  std::function<void()> onAppear;
};

// Drives the real menu with its outside services replaced by lambdas over the fields below. The
// lambdas read a field when the menu asks, not when they are installed, so a test can change the
// login, the Hub or the banner flags between two steps and then trigger a reload or build a new
// menu.
class SideMenuTest : public storetest::StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    // These flags belong to the process and not to one map screen, so a screen opened by an
    // earlier test would otherwise affect the first one opened here.
    ORVMapViewController::resetProcessFlagsForTesting();
    // The saved places' layouts, which the program registers at start.
    ORVListScreenLayouts::registerLayouts();
    ORVLeftSideDrawerServices services;
    // Flattens an event into one string: the name, " @" if a location came with it, the properties
    // as JSON unless they are null, and " hub" for a Hub event. Opening Vienna gives "open: map @
    // {\"Orvane mapID\":1} hub", while a tap with none of the three gives just its name.
    services.trackEvent = [this](const std::string& name,
                                 const std::optional<device::Location>& location,
                                 const nlohmann::json& properties, bool onHub) {
      events.push_back(name + (location ? " @" : "") +
                       (properties.is_null() ? "" : " " + properties.dump()) +
                       (onHub ? " hub" : ""));
    };
    services.trackPageView = [this](const std::string& page) { pages.push_back(page); };
    services.hubEnabled = [this] { return hubEnabled; };
    services.activeUser = [this] { return user; };
    services.isNewUser = [this] { return newUser; };
    services.storeNotificationTrayOpenStep = [this] { ++trayOpenSteps; };
    services.invitePromoTime = [this] { return invitePromo; };
    services.qualifiedForDrawerOptIn = [this] { return drawerOptIn; };
    services.optInPopupWillAppear = [this] { return optInPopup; };
    services.showOptInScreen = [this] { ++optInScreens; };
    services.startUpdatingLocation = [this] { ++locationStarts; };
    services.resetHotelSearch = [this] { ++hotelResets; };
    // Makes a new recording screen for each request and keeps it. The size of the list therefore
    // tells how many map screens the menu asked for, and its last entry is the newest one, which
    // tests compare with the centre and the active screen.
    services.mapViewController = [this] {
      auto screen = ORVMapViewController::create<RecordingMapScreen>();
      screen->calls = mapCalls;
      screens.push_back(screen);
      return screen;
    };
    ORVLeftSideDrawerServices::install(std::move(services));
    // User defaults and the icon badge are state outside the fixture. Both are put to a known
    // start, so that no location update starts and no badge shows unless a test asks for it.
    base::UserDefaults::standard().setBool(Menu::kSearchLocationAtStartKey, false);
    ui::Application::sharedApplication().setApplicationIconBadgeNumber(0);
  }
  // The controllers and screens are released while the services are still installed. The services
  // go next, before the base class tears down, because their lambdas hold a pointer to this
  // fixture and must not stay reachable after it is gone.
  void TearDown() override {
    drawer.reset();
    menu.reset();
    screens.clear();
    ORVLeftSideDrawerServices::reset();
    StoreTest::TearDown();
  }

  // An absent authentication state is kept apart from 0, since the menu has to treat both as
  // logged out and the section cases test each one.
  static std::shared_ptr<ORVHubUser> hubUser(std::int32_t lastLogin,
                                             std::optional<std::int64_t> authenticated,
                                             const std::string& name = "Ana Costa") {
    auto u = ORVHubUser::create();
    u->setLastLogin(lastLogin);
    u->setAuthenticated(authenticated);
    u->setName(name);
    return u;
  }

  // The menu in its navigation controller as the drawer's left side, over
  // a plain centre, in a new key window; the drawer open.
  void showMenu() {
    // Every call builds a new menu and a new drawer that replace the previous ones. The fields
    // that decide the content, such as the user, the Hub switch and the icon badge, have to be set
    // before the call, or the first load will not show them.
    menu = Menu::create();
    auto centre = std::make_shared<ui::ViewController>();
    centre->view()->setBackgroundColor(ui::Color::white(1));
    drawer =
        std::make_shared<ui::DrawerController>(centre, Menu::navigationControllerForMenu(menu));
    window = ui::testing::showInWindow(drawer);
    openDrawer();
  }
  // Opens without animation and then pumps the run loop, so that work queued by the appearance is
  // done before the caller looks at the table. Selecting a row closes the drawer, so tests call
  // this again before the next tap.
  void openDrawer() {
    drawer->openDrawerSideAnimatedCompletion(ui::DrawerSide::Left, false);
    ui::testing::pump();
  }
  ui::TableView& table() { return *menu->tableView(); }

  // The sections in order, by name.
  std::string sectionOrder() {
    // Asks for each table index which section claims it, instead of trusting a fixed order. A
    // section without an index in range adds no name, and two sections claiming the same index
    // would both be printed, so a clash shows up in the compared string.
    static const std::pair<Menu::Section, const char*> kNames[] = {
        {Menu::Section::kUserProfile, "profile"},
        {Menu::Section::kGlobalSaves, "saves"},
        {Menu::Section::kMyGuides, "guides"},
        {Menu::Section::kAddGuide, "add"},
        {Menu::Section::kSettings, "settings"}};
    std::string order;
    for (std::int64_t i = 0; i < menu->numberOfSections(); ++i) {
      for (const auto& [section, name] : kNames) {
        if (menu->sectionIndex(section) == i) order += std::string(order.empty() ? "" : " ") + name;
      }
    }
    return order;
  }
  std::string headerText(int section) {
    const auto header = menu->tableViewViewForHeaderInSection(table(), section);
    const auto label = header ? ui::testing::findView<ui::Label>(*header) : nullptr;
    return label ? label->text() : "<none>";
  }
  // Looks through the navigation controller that wraps a launched screen. A centre without one,
  // like the plain view controller of showMenu, is returned itself, and an empty stack gives null.
  std::shared_ptr<ui::ViewController> centreRoot() {
    const auto nav =
        std::dynamic_pointer_cast<ui::NavigationController>(drawer->centerViewController());
    if (!nav) return drawer->centerViewController();
    const auto stack = nav->viewControllers();
    return stack.empty() ? nullptr : stack.front();
  }
  // Reads the maps from the database with a manager made for this call, so a map stored or deleted
  // a moment ago is seen whether or not the menu has reloaded. Returns null for a map that is not
  // installed.
  std::shared_ptr<ORVMap> installedMap(std::int64_t id) {
    ORVMapManager manager;
    manager.reloadDLMapsDataFromDB();
    for (std::int64_t i = 0; i < manager.numberOfDownloadedfMaps(); ++i) {
      if (manager.mapForIndex(i)->mapId() == id) return manager.mapForIndex(i);
    }
    return nullptr;
  }
  // Stores the position of `saved`, then opens its map from the menu, as a
  // map screen in a new key window.
  std::shared_ptr<ORVMapViewController> openStored(const ORVMap& saved) {
    // The position goes through the database: it is saved here and the menu gets a map read back
    // by its id, not the object the test changed. The flags are reset again because one test opens
    // the map several times, and each opening has to count as a first one.
    EXPECT_TRUE(ORVMapsList::saveCoords(saved));
    ORVMapViewController::resetProcessFlagsForTesting();
    menu = Menu::create();
    // The navigation controller becomes the window's root directly, without a drawer, as these
    // tests look at the map screen alone.
    const auto nav = menu->rootMapViewControllerForMap(installedMap(saved.mapId()));
    window = ui::testing::showInWindow(nav);
    ui::testing::pump();
    return std::dynamic_pointer_cast<ORVMapViewController>(nav->viewControllers().front());
  }
  // Installs a map with the catalogue's names and place; without its
  // style sheet it asks for one no other map has.
  std::shared_ptr<ORVMap> install(const std::string& baseName, std::int64_t mapId,
                                  std::int64_t version, bool withStyleSheet = true) {
    // A map without its sheet gets a configuration that names "winter". Since no other installed
    // map brings that sheet, the map cannot borrow one and stays unable to open.
    auto config = cataloguetest::viennaConfig();
    if (!withStyleSheet) config.stylesheetName = "winter";
    auto map = mapFiles(baseName, mapId, version, baseName, withStyleSheet, config);
    // The file name is taken before the catalogue fills in its data and put back afterwards, and
    // the version is set again too. The stored map thus points to the file made here and keeps the
    // version asked for: Salzburg installed as 40 stays outdated against 47 in the catalogue.
    const auto fileName = map->fileName();
    ORVMapCatalogue::updateMapFromDownloadDB(*map);
    map->setFileName(fileName);
    map->setVersion(version);
    EXPECT_TRUE(ORVMapsList::saveToLocaleMaps(*map));
    return map;
  }
  // Vienna current, and Salzburg (catalogue 47) and Munich (its style
  // sheet missing) outdated as asked; Munich current otherwise.
  void installMaps(int outdated) {
    // With 0 outdated the maps are Vienna and Munich, with 1 Vienna and Salzburg, with 2 all
    // three. Munich has version 46 in both its forms, so in the last case the missing sheet alone
    // makes it count as outdated. Maps are only added here, so callers that loop delete the old
    // ones first.
    install("vienna", kViennaMapId, 45);
    if (outdated == 0) install("munich", kMunichMapId, 46);
    if (outdated >= 1) install("salzburg", kSalzburgMapId, 40);
    if (outdated >= 2) install("munich", kMunichMapId, 46, false);
  }
  void menuSnapshot(const std::string& name) {
    ui::testing::pump();
    const std::string path = orvtest::outputDirectory("menu") + "/" + name + ".png";
    // The assertion ends this helper and not the calling test. The test goes on with its other
    // checks but is still marked as failed.
    ASSERT_TRUE(window && window->writeSnapshot(path)) << path;
  }

  std::shared_ptr<Menu> menu;
  std::shared_ptr<ui::DrawerController> drawer;
  std::vector<std::string> events;
  std::vector<std::string> pages;
  // Null means that there is no active user at all, which differs from a user object whose login
  // state is logged out.
  std::shared_ptr<ORVHubUser> user;
  bool newUser = false;
  int trayOpenSteps = 0;
  bool invitePromo = false;
  bool drawerOptIn = false;
  bool optInPopup = false;
  int optInScreens = 0;
  int locationStarts = 0;
  int hotelResets = 0;
  // One log for all map screens of a test. Tests clear it after a launch, so that calls made while
  // the screen was opening do not mix with the ones under test.
  std::shared_ptr<std::vector<std::string>> mapCalls = std::make_shared<std::vector<std::string>>();
  std::vector<std::shared_ptr<RecordingMapScreen>> screens;
};

// --- The menu ----------------------------------------------------------------------------------

TEST_F(SideMenuTest, SectionsFollowLoginHubAndInstalledMaps) {
  // One row of input and the expected order. If the last login is absent, no user is created and
  // the authentication value is not used.
  struct Case {
    const char* name;
    std::optional<std::int32_t> lastLogin;  // nothing: no active user
    std::optional<std::int64_t> authenticated;
    bool hub;
    bool maps;
    const char* order;
    // Logged in: last login 1 to 3 and authenticated, whether the Hub is on or not.
    bool loggedIn;
  };
  // The pattern behind the orders: with the Hub on, the profile comes first when logged in and
  // just before the settings when not; with the Hub off it is missing even for a logged-in user.
  // The guides appear exactly when a map is installed.
  const Case cases[] = {
      {"no user", std::nullopt, std::nullopt, true, false, "saves add profile settings", false},
      {"never logged in", 0, 1, true, true, "saves guides add profile settings", false},
      {"social login", 1, 1, true, true, "profile saves guides add settings", true},
      {"e-mail, unverified", 2, 2, true, false, "profile saves add settings", true},
      {"e-mail login 3", 3, 1, true, true, "profile saves guides add settings", true},
      {"not authenticated", 2, 0, true, true, "saves guides add profile settings", false},
      {"authentication unknown", 1, std::nullopt, true, false, "saves add profile settings", false},
      {"login kind 4", 4, 1, true, true, "saves guides add profile settings", false},
      {"logged in, Hub off", 1, 1, false, true, "saves guides add settings", true},
      {"logged out, Hub off", 0, 0, false, false, "saves add settings", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one database, so a Vienna left by the case before would bring the guides
    // section into a case that expects none.
    ORVMapsList::deleteFromLocalMapsWithMapID(kViennaMapId);
    if (c.maps) install("vienna", kViennaMapId, 45);
    user = c.lastLogin ? hubUser(*c.lastLogin, c.authenticated) : nullptr;
    hubEnabled = c.hub;
    showMenu();
    EXPECT_EQ(sectionOrder(), c.order);
    // The first count comes from the table and the second from its data source. They differ if the
    // sections change without the table being reloaded.
    EXPECT_EQ(table().numberOfSections(), menu->numberOfSections());
    EXPECT_EQ(Menu::sectionCounter(), menu->numberOfSections()) << "shared by the process";
    EXPECT_EQ(menu->orv_nameForScreenTracking(), "Drawer");
    EXPECT_EQ(menu->navigationController()->navigationBar()->barTintColor(),
              ui::Color::rgb255(101, 112, 120));
    EXPECT_TRUE(menu->navigationItem()->titleView());

    const bool loggedIn = c.loggedIn;
    EXPECT_EQ(menu->isUserLoggedIn(), loggedIn);
    // The two cases with the Hub off have no profile section, and its index is then negative. The
    // check keeps that value from being used in an index path.
    if (const auto profile = menu->userProfileSection(); profile >= 0) {
      const int section = static_cast<int>(profile);
      const auto cell = table().cellForRowAtIndexPath({section, 0});
      ASSERT_TRUE(cell);
      EXPECT_EQ(cell->textLabel()->text(), loggedIn ? "Ana Costa" : "Log in or sign up");
      // A missing footer height is turned into -1, so it cannot pass for the 0 expected of a
      // logged-in user.
      EXPECT_EQ(menu->tableViewHeightForFooterInSection(table(), section).value_or(-1),
                loggedIn ? 0 : Menu::kLoggedOutProfileFooterHeight);
      EXPECT_EQ(headerText(section), "MY PROFILE");
    }
    // The headers, upper-cased; the settings' stays empty.
    EXPECT_EQ(headerText(static_cast<int>(menu->globalSavesSection())), "MY SAVED PLACES");
    EXPECT_EQ(headerText(static_cast<int>(menu->addGuideSection())), "ADD A GUIDE");
    EXPECT_EQ(headerText(static_cast<int>(menu->settingsSection())), "");
    if (c.maps) {
      EXPECT_EQ(headerText(static_cast<int>(menu->myGuidesSection())), "MY GUIDES");
    }
    window.reset();
    ui::testing::pump();
  }
}

TEST_F(SideMenuTest, TheUpdateAllRowNeedsTwoOutdatedMaps) {
  for (const int outdated : {0, 1, 2}) {
    SCOPED_TRACE(std::to_string(outdated) + " outdated");
    // The rounds share the database and installMaps only adds, so all three maps are removed
    // before each round.
    for (const auto id : {kViennaMapId, kSalzburgMapId, kMunichMapId}) {
      ORVMapsList::deleteFromLocalMapsWithMapID(id);
    }
    installMaps(outdated);
    showMenu();
    const int guides = static_cast<int>(menu->myGuidesSection());
    ASSERT_GE(guides, 0);
    EXPECT_EQ(menu->showUpdateAllMapsCell(), outdated == 2);
    // Both 0 and 1 outdated leave two installed maps, and 2 leaves three. The extra row follows
    // the maps, so in the last round the table has 3 + 1 = 4 rows and the update-all row is at
    // index 3.
    const int maps = outdated == 0 ? 2 : outdated + 1;
    ASSERT_EQ(table().numberOfRowsInSection(guides), maps + (outdated == 2 ? 1 : 0));
    int updateCells = 0;
    for (int row = 0; row < maps; ++row) {
      const auto cell = table().cellForRowAtIndexPath({guides, row});
      ASSERT_TRUE(cell);
      // The cell class tells the two kinds of row apart: outdated maps get the update cell,
      // current ones the subtitle cell. Counting the update cells makes the check independent of
      // the order of the rows.
      if (std::dynamic_pointer_cast<ORVMapUpdateTableViewCell>(cell)) {
        ++updateCells;
      } else {
        EXPECT_EQ(cell->reuseIdentifier(), Menu::kSubtitleCellIdentifier);
        EXPECT_EQ(cell->accessoryType(), ui::TableViewCellAccessoryType::DetailButton);
        const auto name = cell->textLabel()->text();
        // Salzburg is outdated whenever it is installed, so a plain row can be Vienna or, in the
        // round without outdated maps, Munich.
        EXPECT_TRUE(name == "Vienna" || name == "Munich") << name;
        EXPECT_EQ(cell->detailTextLabel()->text(),
                  name == "Vienna" ? "Austria" : "Bavaria, Germany");
      }
      EXPECT_EQ(cell->textLabel()->textColor(), ui::Color::white(1));
    }
    EXPECT_EQ(updateCells, outdated);
    if (outdated == 2) {
      const auto last = table().cellForRowAtIndexPath({guides, maps});
      ASSERT_TRUE(last);
      EXPECT_EQ(last->textLabel()->text(), "Update all guides");
      EXPECT_EQ(last->textLabel()->textAlignment(), ui::TextAlignment::Center);
      EXPECT_EQ(last->accessoryType(), ui::TableViewCellAccessoryType::None);
      menuSnapshot("side-menu-update-all");
      // The row asks to update both maps.
      ASSERT_TRUE(ui::testing::selectRow(table(), {guides, maps}));
      ui::testing::pump();
      // Either an action sheet or an alert will do, so the test does not depend on how the
      // question is presented. Whatever is shown is then cancelled, because an open question would
      // lie over the menu in the steps that follow.
      EXPECT_FALSE(ui::testing::visibleActionSheets().empty() &&
                   ui::testing::visibleAlerts().empty())
          << "the update question";
      for (const auto& alert : ui::testing::visibleAlerts())
        alert->dismissWithClickedButtonIndexAnimated(alert->cancelButtonIndex(), false);
      for (const auto& sheet : ui::testing::visibleActionSheets())
        ui::testing::tapOutsideActionSheet(*sheet);
      ui::testing::pump();

      // Back to one outdated map: the row goes with the next download end.
      ORVMapsList::deleteFromLocalMapsWithMapID(kMunichMapId);
      menu->finishedMapsDownloadDialogue();
      ui::testing::pump();
      EXPECT_FALSE(menu->showUpdateAllMapsCell());
      EXPECT_EQ(table().numberOfRowsInSection(guides), 2);
      EXPECT_EQ(menu->mapManager()->outdatedMaps().size(), 1u);
    }
    window.reset();
    ui::testing::pump();
  }
}

TEST_F(SideMenuTest, TheHeaderIsTheInvitationTheOptInOrTheGradient) {
  struct Case {
    const char* name;
    bool hub;
    bool invite;
    bool optIn;
    const char* text;  // nullptr: the gradient
  };
  // The order of precedence: the invitation needs both the Hub and the promotion and then wins
  // over the opt-in. If either is missing the opt-in is used when the user qualifies, and
  // otherwise the gradient, as the last case shows with a promotion but no Hub.
  const Case cases[] = {
      {"invitation", true, true, true, "Orvane is free today: tell your friends!"},
      {"invitation, Hub off", false, true, true, "Orvane Beta Invitation"},
      {"opt-in", true, false, true, "Orvane Beta Invitation"},
      {"none", true, false, false, nullptr},
      {"invitation without Hub, no opt-in", false, true, false, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    hubEnabled = c.hub;
    invitePromo = c.invite;
    drawerOptIn = c.optIn;
    pages.clear();
    optInScreens = 0;
    showMenu();
    const auto header = table().tableHeaderView();
    ASSERT_TRUE(header);
    const auto label = ui::testing::findView<ui::Label>(*header);
    if (!c.text) {
      EXPECT_FALSE(label);
      EXPECT_EQ(header->frame().height, ui::imageNamed("drawer_top_header").size().height);
      // The inset pulls the gradient up so that 15 points of it remain at rest. For a header 215
      // points high it would be 15 - 215 = -200, and pulling the table down reveals the rest. The
      // banners, which must be seen whole, have an inset of 0.
      EXPECT_EQ(table().contentInset().top, 15 - header->frame().height);
      EXPECT_TRUE(pages.empty());
      window.reset();
      continue;
    }
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text(), c.text);
    EXPECT_EQ(header->frame().height, Menu::kBannerHeight);
    EXPECT_EQ(table().contentInset().top, 0);
    // The slanted italic: Gill Sans where installed, else fontconfig's italic.
    EXPECT_EQ(label->font().face, gfx::UIFont::Face::Italic);
    EXPECT_EQ(label->font().family, Menu::kBannerFontFamily);
    EXPECT_EQ(label->font().size, 50);
    EXPECT_EQ(label->numberOfLines(), 3);
    // The angle is recovered from the matrix: for a rotation, b is the sine and a the cosine, so
    // atan2 gives it in radians. -0.0698 is about four degrees of tilt. The tolerance is so tight
    // that an exact -4 degrees, about -0.069813, would not pass.
    EXPECT_NEAR(std::atan2(label->transform().b, label->transform().a), -0.0698, 1e-6);
    const bool invitation = c.hub && c.invite;
    // The page view belongs to the invitation alone. The opt-in banner uses the same kind of label
    // but must not report one.
    EXPECT_EQ(pages, invitation ? std::vector<std::string>{"/inviteuserbanner"}
                                : std::vector<std::string>{});
    if (invitation) {
      // A tap starts the invitation dialog from the menu's view.
      const auto banner = ui::testing::findView<ui::ImageView>(*header);
      ASSERT_TRUE(banner);
      EXPECT_TRUE(ui::testing::tap(*banner));
      ui::testing::pump();
      EXPECT_FALSE(ui::testing::visibleActionSheets().empty() &&
                   ui::testing::visibleAlerts().empty())
          << "the invitation dialog";
      for (const auto& sheet : ui::testing::visibleActionSheets()) {
        ui::testing::tapOutsideActionSheet(*sheet);
      }
      for (const auto& alert : ui::testing::visibleAlerts()) {
        alert->dismissWithClickedButtonIndexAnimated(alert->cancelButtonIndex(), false);
      }
      // Both banners are image views that take a tap, so this makes sure that the invitation's tap
      // did not go to the opt-in page as well.
      EXPECT_EQ(optInScreens, 0);
    } else {
      menuSnapshot("side-menu-opt-in-banner");
      const auto banner = ui::testing::findView<ui::ImageView>(*header);
      ASSERT_TRUE(banner);
      EXPECT_TRUE(ui::testing::tap(*banner));
      ui::testing::pump();
      EXPECT_EQ(optInScreens, 1) << "a tap opens the opt-in page";
    }
    window.reset();
    ui::testing::pump();
  }
}

TEST_F(SideMenuTest, TheNotificationButtonShowsTheUnreadCountAndGoesWithTheHub) {
  struct Case {
    std::int64_t badge;
    const char* image;
  };
  for (const Case c : {Case{0, "info_bubble_off"}, Case{3, "info_bubble_on"}}) {
    SCOPED_TRACE(c.badge);
    // Set before the menu is built, as the button takes its image and its badge from this number
    // when it is created.
    ui::Application::sharedApplication().setApplicationIconBadgeNumber(c.badge);
    showMenu();
    const auto& items = menu->navigationItem()->leftBarButtonItems();
    // The first item is a spacer with a negative width, which moves the button 4 points towards
    // the screen's edge. The button itself is the second item.
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0]->width(), -4);
    const auto button = menu->notificationButton();
    ASSERT_TRUE(button);
    EXPECT_EQ(button->tag(), Menu::kNotificationButtonTag);
    EXPECT_EQ(button->frame().size(), ui::Size(30, 30));
    // Compares the pixels, so the test does not depend on the image lookup returning the same
    // object twice.
    EXPECT_TRUE(button->imageForState(ui::kControlStateNormal).samePixels(ui::imageNamed(c.image)));
    const auto badge = ui::testing::findView<ORVNotificationBadgeView>(*button);
    // With nothing unread there is no badge view at all, not one that is hidden or shows 0.
    if (c.badge == 0) {
      EXPECT_FALSE(badge);
    } else {
      ASSERT_TRUE(badge);
      EXPECT_EQ(badge->notificationCountLabel()->text(), "3");
      // In the coordinates of the 30 by 30 button, so the badge sits on its upper right corner and
      // reaches beyond its top edge.
      EXPECT_EQ(badge->center(), ui::Point(26, 1));
      menuSnapshot("side-menu-badge-3");
    }
    window.reset();
    ui::testing::pump();
  }

  // "hubAct" with the Hub off takes the button away; the next "notifChange" brings it back.
  showMenu();
  hubEnabled = false;
  base::NotificationCenter::defaultCenter().post("hubAct");
  ui::testing::pump();
  EXPECT_TRUE(menu->navigationItem()->leftBarButtonItems().empty());
  EXPECT_EQ(menu->userProfileSection(), -1) << "the content reloaded";
  // The Hub is still off at this point: this notification adds the button without asking for it.
  // There is no pump before the check, so the handler has to run inside the post, whereas the
  // effects of "hubAct" are looked at after a pump.
  base::NotificationCenter::defaultCenter().post("notifChange");
  EXPECT_TRUE(menu->notificationButton()) << "at once, on the posting thread";
  hubEnabled = true;
  base::NotificationCenter::defaultCenter().post("hubAct");
  ui::testing::pump();
  EXPECT_TRUE(menu->notificationButton());
  EXPECT_GE(menu->userProfileSection(), 0);
}

TEST_F(SideMenuTest, ThePressedNotificationButtonStoresTheStepAndOpensTheList) {
  showMenu();
  const auto button = menu->notificationButton();
  ASSERT_TRUE(button);
  ASSERT_TRUE(ui::testing::tap(*button));
  ui::testing::pump();
  // Exactly one step per press. Here the service is a counter; the last test of the file checks
  // the row that the store receives.
  EXPECT_EQ(trayOpenSteps, 1);
  const auto nav =
      std::dynamic_pointer_cast<ui::NavigationController>(drawer->centerViewController());
  ASSERT_TRUE(nav);
  EXPECT_TRUE(nav->isToolbarHidden());
  EXPECT_TRUE(std::dynamic_pointer_cast<ORVNotificationTableViewController>(centreRoot()));
  EXPECT_EQ(drawer->openSide(), ui::DrawerSide::None);
}

TEST_F(SideMenuTest, LoginLogoutAndSyncReloadTheMenu) {
  hubEnabled = true;
  showMenu();
  EXPECT_EQ(sectionOrder(), "saves add profile settings");
  user = hubUser(1, 1);
  base::NotificationCenter::defaultCenter().post("userDidLogin");
  // The login is posted and the order is read again before the run loop turns. The old order has
  // to hold until then, which shows that the table is not reloaded inside the post.
  EXPECT_EQ(sectionOrder(), "saves add profile settings") << "queued to the main queue";
  ui::testing::pump();
  EXPECT_EQ(sectionOrder(), "profile saves add settings");

  // A sync marks the menu; from then on every appearance reloads.
  install("vienna", kViennaMapId, 45);
  base::NotificationCenter::defaultCenter().post("syncFinished");
  ui::testing::pump();
  EXPECT_TRUE(menu->reloadOnNextViewWillAppear());
  // Closing and opening the drawer makes the menu appear again, and the mark takes effect there.
  drawer->closeDrawerAnimatedCompletion(false);
  openDrawer();
  EXPECT_EQ(sectionOrder(), "profile saves guides add settings");
  EXPECT_TRUE(menu->reloadOnNextViewWillAppear()) << "the flag is never cleared";
}

TEST_F(SideMenuTest, MapRowsThatCannotOpenShowTheirDetail) {
  storetest::StoreTest::installLocalMaps();  // Munich styleless, Salzburg 29, Vienna current
  showMenu();
  const int guides = static_cast<int>(menu->myGuidesSection());
  struct Case {
    int row;
    std::int64_t id;
    bool detail;
  };
  // The table lists the maps as Munich, Salzburg, Vienna. The first two cannot be shown, one for
  // its missing sheet and one for its old version, so their tap leads to the detail, where they
  // can be updated. Vienna opens as a map.
  for (const Case c :
       {Case{0, kMunichMapId, true}, Case{1, kSalzburgMapId, true}, Case{2, kViennaMapId, false}}) {
    SCOPED_TRACE(c.id);
    // Cleared for each row, so that an opening event can be put down to the row just tapped. The
    // rows that lead to the detail must send none.
    events.clear();
    openDrawer();
    ASSERT_TRUE(ui::testing::selectRow(table(), {guides, c.row}));
    ui::testing::pump();
    if (c.detail) {
      const auto detail = std::dynamic_pointer_cast<ORVMapDetailTableViewController>(centreRoot());
      ASSERT_TRUE(detail);
      ASSERT_TRUE(detail->downloadedMap());
      EXPECT_EQ(detail->downloadedMap()->mapId(), c.id);
      EXPECT_EQ(detail->mapViewPresentationDelegate(), menu);
      EXPECT_TRUE(events.empty());
    } else {
      EXPECT_TRUE(std::dynamic_pointer_cast<ORVMapViewController>(centreRoot()));
      EXPECT_EQ(menu->activeMapViewController(), centreRoot());
      EXPECT_EQ(ORVMapDatabasePool::sharedInstance()->activeMap()->mapId(), kViennaMapId);
      ASSERT_EQ(events.size(), 1u);
      EXPECT_EQ(events[0], "open: map @ {\"Orvane mapID\":1} hub");
    }
    EXPECT_EQ(drawer->openSide(), ui::DrawerSide::None);
  }

  // The detail button and the update button of a row open its detail and select it.
  openDrawer();
  // Vienna is the row whose plain tap opened the map above, so this shows that the detail button
  // takes its own way. The selection is checked because a tap on an accessory is not a tap on the
  // row, so the menu has to select it itself.
  ASSERT_TRUE(ui::testing::tapAccessoryButton(table(), {guides, 2}));
  ui::testing::pump();
  auto detail = std::dynamic_pointer_cast<ORVMapDetailTableViewController>(centreRoot());
  ASSERT_TRUE(detail);
  EXPECT_EQ(detail->downloadedMap()->mapId(), kViennaMapId);
  EXPECT_EQ(table().indexPathForSelectedRow(), (ui::IndexPath{guides, 2}));
  openDrawer();
  // The outdated row has an update button of its own class in place of the detail button, and it
  // has to lead to the same detail screen.
  const auto salzburg = std::dynamic_pointer_cast<ORVMapUpdateTableViewCell>(
      table().cellForRowAtIndexPath({guides, 1}));
  ASSERT_TRUE(salzburg && salzburg->updateButton());
  ASSERT_TRUE(ui::testing::tap(*salzburg->updateButton()));
  ui::testing::pump();
  detail = std::dynamic_pointer_cast<ORVMapDetailTableViewController>(centreRoot());
  ASSERT_TRUE(detail);
  EXPECT_EQ(detail->downloadedMap()->mapId(), kSalzburgMapId);
  EXPECT_EQ(table().indexPathForSelectedRow(), (ui::IndexPath{guides, 1}));
}

TEST_F(SideMenuTest, TheAddGuideRowsProfileAndSettingsFillTheCentre) {
  // A user object exists but is logged out, so the profile row sits near the end of the table and
  // must still open the profile screen with a Hub user.
  user = hubUser(0, 0);
  showMenu();
  const int add = static_cast<int>(menu->addGuideSection());
  ASSERT_TRUE(ui::testing::selectRow(table(), {add, 0}));
  ui::testing::pump();
  const auto search = std::dynamic_pointer_cast<ORVSearchForMapsTableViewController>(centreRoot());
  ASSERT_TRUE(search);
  EXPECT_EQ(search->mapViewPresentationDelegate(), menu);
  EXPECT_TRUE(search->tableSearchBar() && search->tableSearchBar()->isEditingText())
      << "the keyboard is up once the drawer closed";

  openDrawer();
  ASSERT_TRUE(ui::testing::selectRow(table(), {add, 1}));
  ui::testing::pump();
  const auto catalogue = std::dynamic_pointer_cast<ORVRootMapsTableViewController>(centreRoot());
  ASSERT_TRUE(catalogue);
  EXPECT_EQ(catalogue->mapViewPresentationDelegate(), menu);
  EXPECT_TRUE(catalogue->hidesBottomBarWhenPushed());

  openDrawer();
  ASSERT_TRUE(ui::testing::selectRow(table(), {add, 2}));
  ui::testing::pump();
  const auto nearby = std::dynamic_pointer_cast<ORVRootMapsTableViewController>(centreRoot());
  ASSERT_TRUE(nearby);
  // The nearby maps use the same class as the full catalogue, so the type alone would not show
  // that the centre changed. The earlier screen is still held by its pointer, which means a new
  // one cannot have the same address.
  EXPECT_NE(nearby, catalogue);
  EXPECT_EQ(nearby->mapViewPresentationDelegate(), menu);

  openDrawer();
  ASSERT_TRUE(ui::testing::selectRow(table(), {static_cast<int>(menu->userProfileSection()), 0}));
  ui::testing::pump();
  const auto profile =
      std::dynamic_pointer_cast<ORVOwnUserProfileTableViewController>(centreRoot());
  ASSERT_TRUE(profile);
  EXPECT_TRUE(profile->hubUser());
  EXPECT_TRUE(profile->refreshHeaderActivated());
  EXPECT_TRUE(std::dynamic_pointer_cast<ui::NavigationController>(drawer->centerViewController())
                  ->isToolbarHidden());

  openDrawer();
  ASSERT_TRUE(ui::testing::selectRow(table(), {static_cast<int>(menu->settingsSection()), 0}));
  ui::testing::pump();
  EXPECT_TRUE(std::dynamic_pointer_cast<ORVSettingsViewController>(centreRoot()));
  EXPECT_EQ(drawer->openSide(), ui::DrawerSide::None);
}

TEST_F(SideMenuTest, SnapshotsLoggedOutAndLoggedIn) {
  installMaps(0);
  hubEnabled = true;
  // The menu's sections, each header above its rows (the settings row lies
  // below the phone's screen).
  const std::vector<std::string> common = {"MY SAVED PLACES", "All Saved Places", "MY GUIDES",
                                           "Vienna",          "Munich",           "ADD A GUIDE",
                                           "Search Guides",   "Download Guides",  "Nearby Maps"};
  showMenu();
  ui::testing::pump();
  auto shown = orvtest::textsOnScreen(*window);
  EXPECT_THAT(shown, IsSupersetOf(common));
  EXPECT_THAT(shown, IsSupersetOf({"MY PROFILE", "Log in or sign up"}));
  EXPECT_THAT(shown, Not(Contains("Ana Costa")));
  menuSnapshot("side-menu-logged-out");
  window.reset();
  ui::testing::pump();
  // The user changes between two menus and not under one, as each snapshot should show a first
  // load. The negative checks on the texts make sure that the other state's profile row is really
  // gone.
  user = hubUser(1, 1);
  showMenu();
  ui::testing::pump();
  shown = orvtest::textsOnScreen(*window);
  EXPECT_THAT(shown, IsSupersetOf(common));
  EXPECT_THAT(shown, IsSupersetOf({"MY PROFILE", "Ana Costa"}));
  EXPECT_THAT(shown, Not(Contains("Log in or sign up")));
  menuSnapshot("side-menu-logged-in");
}

// --- Navigation ------------------------------------------------------------------------------

TEST_F(SideMenuTest, TheFirstCentreIsTheActiveMapOrTheCatalogue) {
  install("vienna", kViennaMapId, 45);
  install("salzburg", kSalzburgMapId, 39);
  install("munich", kMunichMapId, 46, false);
  struct Case {
    const char* name;
    std::optional<std::int64_t> active;
    bool mapScreen;
  };
  const Case cases[] = {
      {"no active map", std::nullopt, false},
      {"Vienna", kViennaMapId, true},
      {"version 39", kSalzburgMapId, false},
      {"style sheet missing", kMunichMapId, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The active map is stored with the installed maps and would carry over from the case before,
    // so each case starts without one.
    ORVMapsList::resetActive();
    if (c.active) {
      ASSERT_TRUE(ORVMapsList::setActive(*installedMap(*c.active)));
    }
    menu = Menu::create();
    // Asked before the menu has been shown, as happens when a drawer is put together around it.
    // The menu must be able to choose the centre without loading its own view, and the map screen
    // does not count as active yet because no launch has completed.
    const auto centre = menu->initialCenterViewController();
    EXPECT_FALSE(menu->isViewLoaded()) << "no table yet";
    EXPECT_FALSE(menu->activeMapViewController());
    const auto nav = std::dynamic_pointer_cast<ui::NavigationController>(centre);
    ASSERT_TRUE(nav);
    const auto root = nav->viewControllers().front();
    if (c.mapScreen) {
      EXPECT_TRUE(std::dynamic_pointer_cast<ORVMapViewController>(root));
      EXPECT_TRUE(nav->isToolbarHidden());
      EXPECT_EQ(ORVMapDatabasePool::sharedInstance()->activeMap()->mapId(), *c.active);
    } else {
      const auto catalogue = std::dynamic_pointer_cast<ORVRootMapsTableViewController>(root);
      ASSERT_TRUE(catalogue);
      EXPECT_EQ(catalogue->mapViewPresentationDelegate(), menu);
    }
  }

  // A guide edition always starts with its map.
  configureShell(cataloguetest::kGuideBundleId);
  menu = Menu::create();
  events.clear();
  const auto nav =
      std::dynamic_pointer_cast<ui::NavigationController>(menu->initialCenterViewController());
  ASSERT_TRUE(nav);
  EXPECT_TRUE(std::dynamic_pointer_cast<ORVMapViewController>(nav->viewControllers().front()));
  ASSERT_EQ(events.size(), 1u);
  // Searching backwards from position 0 can match at the start alone, so this tests for the prefix
  // and leaves the location and properties open.
  EXPECT_EQ(events[0].rfind("open: map", 0), 0u);
}

TEST_F(SideMenuTest, AMapOpensAtItsStoredPlaceWithinZoom12To18) {
  install("vienna", kViennaMapId, 45);
  const device::Coordinate centre = installedMap(kViennaMapId)->center();
  struct Case {
    double lastLatitude;
    float lastZoom;
    double zoom;
  };
  // A latitude of 0 means that nothing was stored: the map opens at its own centre with zoom 13,
  // though the stored 15 would be allowed. With a stored place, 11 and 19 fall outside the range
  // and become 13 while the place is kept; 12, 16 and 18 are used as they are, so both limits
  // belong to the range.
  for (const Case c :
       {Case{0, 15, 13}, Case{centre.latitude + 0.001, 11, 13},
        Case{centre.latitude + 0.001, 19, 13}, Case{centre.latitude + 0.001, 16, 16},
        Case{centre.latitude + 0.001, 12, 12}, Case{centre.latitude + 0.001, 18, 18}}) {
    SCOPED_TRACE(std::to_string(c.lastLatitude) + " zoom " + std::to_string(c.lastZoom));
    // A fresh copy for each round. All three stored values are then overwritten, so nothing
    // remains from the round before.
    auto saved = installedMap(kViennaMapId);
    saved->setLastLatitude(c.lastLatitude);
    saved->setLastLongitude(centre.longitude + 0.001);
    saved->setLastZoom(c.lastZoom);
    hotelResets = 0;
    const auto screen = openStored(*saved);
    ASSERT_TRUE(screen && screen->mapView());
    EXPECT_NEAR(screen->mapView()->zoom(), c.zoom, 0.01);
    const device::Coordinate shown = screen->mapView()->centerCoordinate();
    // The offset of 0.001 degrees is ten times the tolerance, so the map's centre cannot be
    // mistaken for the stored place.
    EXPECT_NEAR(shown.latitude, c.lastLatitude == 0 ? centre.latitude : c.lastLatitude, 1e-4);
    EXPECT_NEAR(shown.longitude, c.lastLatitude == 0 ? centre.longitude : centre.longitude + 0.001,
                1e-4);
    EXPECT_EQ(hotelResets, 1);
    window.reset();
    ui::testing::pump();
  }
}

// A stored place just inside the map's west edge, where the centred view
// reaches beyond the map: the map opens settled onto it, as after a drag.
TEST_F(SideMenuTest, AMapStoredNearItsEdgeOpensFillingTheView) {
  install("vienna", kViennaMapId, 45);
  auto saved = installedMap(kViennaMapId);
  // The latitude is the map's own centre and the longitude lies 0.002 degrees inside the west
  // edge, so the view can stick out on one side only.
  const device::Coordinate stored{saved->center().latitude,
                                  saved->coordinateTL().longitude + 0.002};
  saved->setLastLatitude(stored.latitude);
  saved->setLastLongitude(stored.longitude);
  saved->setLastZoom(16);
  const auto screen = openStored(*saved);
  ASSERT_TRUE(screen && screen->mapView());
  const ORVMapTiledScrollView& view = *screen->mapView();
  EXPECT_NEAR(view.zoom(), 16, 0.01);
  // The origin of the bounds is the scroll position. It has to lie between the smallest and
  // largest offset, give or take half a point for rounding. The latitude must hold, as nothing
  // pushes the map up or down; the longitude is not compared, because settling moves it.
  const ui::Point o = view.bounds().origin();
  EXPECT_GE(o.x, view.minimumContentOffset().x - 0.5) << "grey beyond the west edge";
  EXPECT_LE(o.x, view.maximumContentOffset().x + 0.5);
  EXPECT_LT(std::abs(view.centerCoordinate().latitude - stored.latitude), 1e-4);
  window.reset();
  ui::testing::pump();
}

TEST_F(SideMenuTest, LocationUpdatesStartOnlyWhenAskedAndNoOptInPopupIsDue) {
  install("vienna", kViennaMapId, 45);
  struct Case {
    bool searchLocation;
    bool popup;
    int starts;
  };
  // All four combinations of the two switches; updates start in the one where the search is asked
  // for and no popup is due.
  for (const Case c :
       {Case{false, false, 0}, Case{true, false, 1}, Case{true, true, 0}, Case{false, true, 0}}) {
    SCOPED_TRACE(std::to_string(c.searchLocation) + " popup " + std::to_string(c.popup));
    base::UserDefaults::standard().setBool(Menu::kSearchLocationAtStartKey, c.searchLocation);
    optInPopup = c.popup;
    locationStarts = 0;
    menu = Menu::create();
    // The result is dropped on purpose: building the map's controllers is enough to decide on the
    // location updates, and no window is needed.
    menu->rootMapViewControllerForMap(installedMap(kViennaMapId));
    EXPECT_EQ(locationStarts, c.starts);
  }
}

TEST_F(SideMenuTest, ACentreSwitchClearsTheActiveMapScreenUntilTheLaunchEnds) {
  install("vienna", kViennaMapId, 45);
  showMenu();
  EXPECT_FALSE(menu->activeMapViewController()) << "nothing before the first launch";
  std::vector<std::string> launches;
  // Keeps the launch messages and drops all other log output, so the number of entries is the
  // number of launches and each entry tells its animated flag.
  base::LogCapture capture(
      [&](base::LogLevel, const std::string& component, const std::string& line) {
        if (component == "orvane" && line.find("showing map") != std::string::npos)
          launches.push_back(line);
      });
  menu->launchMapAnimated(installedMap(kViennaMapId), false);
  ui::testing::pump();
  ASSERT_EQ(screens.size(), 1u);
  EXPECT_EQ(menu->activeMapViewController(), screens[0]);
  EXPECT_EQ(centreRoot(), screens[0]);

  // Another screen in the centre: no map screen to forward to.
  openDrawer();
  // Checked without a pump: the active screen has to be cleared as soon as the switch begins. A
  // marker request in between must be dropped and not reach the old map, which is no longer in the
  // centre.
  menu->launchSettings();
  EXPECT_FALSE(menu->activeMapViewController());
  mapCalls->clear();
  menu->setMarkerViewingMode();
  EXPECT_TRUE(mapCalls->empty());

  // While the next map screen comes, it is not the active one yet.
  std::vector<bool> activeWhileAppearing;
  bool activeInCompletion = false;
  auto services = ORVLeftSideDrawerServices::current();
  // The current factory is copied before it is replaced and captured by value, because the new one
  // calls it. Calling it through the services would make the new factory call itself.
  const auto make = services.mapViewController;
  services.mapViewController = [&, make] {
    auto screen = std::static_pointer_cast<RecordingMapScreen>(make());
    screen->onAppear = [&] {
      activeWhileAppearing.push_back(menu->activeMapViewController() != nullptr);
    };
    return screen;
  };
  ORVLeftSideDrawerServices::install(services);
  menu->launchMapAnimatedCompletion(installedMap(kViennaMapId), true, [&] {
    activeInCompletion = menu->activeMapViewController() == screens.back();
  });
  ui::testing::pump();
  // One entry, false: the screen appeared once, and at that moment the menu did not yet call it
  // active. The completion then finds it active, so the menu has to set it between the appearance
  // and the completion.
  EXPECT_EQ(activeWhileAppearing, std::vector<bool>{false});
  ASSERT_EQ(launches.size(), 2u);
  EXPECT_NE(launches[0].find("showing map 1 (not animated)"), std::string::npos) << launches[0];
  EXPECT_NE(launches[1].find("showing map 1 (animated)"), std::string::npos) << launches[1];
  EXPECT_TRUE(activeInCompletion);
  EXPECT_EQ(menu->activeMapViewController(), screens.back());

  // The catalogue search sets the centre directly and keeps the active screen.
  openDrawer();
  // Unlike the settings above, this leaves the last map screen in place as the target of the
  // presentation calls, although it is not in the centre.
  menu->launchMapSearch();
  EXPECT_EQ(menu->activeMapViewController(), screens.back());
}

TEST_F(SideMenuTest, PresentationGoesToTheActiveMapScreen) {
  install("vienna", kViennaMapId, 45);
  showMenu();
  // Nothing before the first launch.
  menu->setCenterCoordinateAnimated({48.2, 16.3}, true);
  menu->setMapRectangleAnimated({16.3, 48.2, 0.1, 0.1}, true);
  menu->showMapObjectWithLabel(nullptr, true);
  menu->showMapObjects({nullptr});
  menu->setMarkerViewingMode();
  menu->resetMapTileCache();
  ui::testing::pump();
  EXPECT_TRUE(mapCalls->empty());

  menu->launchMapAnimated(installedMap(kViennaMapId), true);
  ui::testing::pump();
  // Opening the map may itself centre it, which the recording screen logs, so the log is emptied
  // before the calls under test.
  mapCalls->clear();
  menu->setCenterCoordinateAnimated({48.2, 16.3}, true);
  menu->setMapRectangleAnimated({16.3, 48.2, 0.1, 0.1}, true);
  menu->setMapRectangleAnimated({16.3, 48.2, 0.1, 0.1}, false);
  menu->showMapObjectWithLabel(nullptr, true);
  EXPECT_EQ(*mapCalls,
            (std::vector<std::string>{"centre:still", "rectangle:animated", "rectangle:still"}))
      << "centering never animates; the marker waits for the main queue";
  menu->showMapObjects({nullptr, nullptr});
  menu->setMarkerViewingMode();
  menu->resetMapTileCache();
  ui::testing::pump();
  // The marker was asked for before the three last operations but arrives after them, as it waits
  // in the main queue while they run at once. Code that needs the marker drawn first cannot rely
  // on the order of its calls.
  EXPECT_EQ(*mapCalls,
            (std::vector<std::string>{"centre:still", "rectangle:animated", "rectangle:still",
                                      "markers:2", "markerMode", "tiles", "marker:label"}));

  // A presentation request launches a new map screen; in its completion a
  // marker goes on that screen.
  ui::ViewController requester;
  // The marker is requested in the completion, when the new screen is already the active one.
  // Asked for earlier it could find no active screen and be lost.
  menu->viewControllerRequestPresentationOfMapViewAnimatedAndCompletion(
      requester, false, [&] { menu->showMapObjectWithLabel(nullptr, false); });
  ui::testing::pump();
  // Both screens write to the same log, so the count and the active screen are checked first to
  // show that the last entry belongs to the new one.
  ASSERT_EQ(screens.size(), 2u);
  EXPECT_EQ(menu->activeMapViewController(), screens[1]);
  EXPECT_EQ(mapCalls->back(), "marker:plain");
  EXPECT_EQ(drawer->openSide(), ui::DrawerSide::None);
}

TEST_F(SideMenuTest, SavedPlacesSwitchToTheListsAfterAFirstPersonalList) {
  install("vienna", kViennaMapId, 45);
  ORVMapDatabasePool::sharedInstance()->setActiveMap(installedMap(kViennaMapId));
  showMenu();
  const int saves = static_cast<int>(menu->globalSavesSection());
  // Set after the menu is on screen: whether the user is new is asked at the tap, not when the
  // table loads.
  newUser = true;
  ASSERT_TRUE(ui::testing::selectRow(table(), {saves, 0}));
  ui::testing::pump();
  EXPECT_TRUE(std::dynamic_pointer_cast<ORVFavoritesViewController>(centreRoot()));
  const auto cached = menu->listViewNavController();
  ASSERT_TRUE(cached);
  EXPECT_EQ(events, std::vector<std::string>{"tap: global places in drawer"});

  openDrawer();
  ASSERT_TRUE(ui::testing::selectRow(table(), {saves, 0}));
  ui::testing::pump();
  // Compared by pointer: the first controller is reused, which keeps its state between visits. The
  // test holds it, so a new controller could not turn up at the same address.
  EXPECT_EQ(menu->listViewNavController(), cached) << "kept while the user is still new";

  newUser = false;  // a first personal list
  openDrawer();
  ASSERT_TRUE(ui::testing::selectRow(table(), {saves, 0}));
  ui::testing::pump();
  const auto lists = std::dynamic_pointer_cast<ORVManageListTableViewController>(centreRoot());
  ASSERT_TRUE(lists);
  // The kept controller shows the favourites and would be wrong for a user with lists, so the
  // change of state has to replace it even though one is there.
  EXPECT_NE(menu->listViewNavController(), cached);
  EXPECT_EQ(lists->navigationItem()->backBarButtonItem()->title(), "Lists");
}

TEST_F(SideMenuTest, DeletingTheLastMapLeavesTheCatalogue) {
  install("vienna", kViennaMapId, 45);
  install("salzburg", kSalzburgMapId, 47);
  showMenu();
  menu->launchMapAnimated(installedMap(kSalzburgMapId), true);
  ui::testing::pump();

  // As the map detail does after a deletion: mark, open the drawer, launch.
  const auto deleteAndLaunch = [&](std::int64_t id) {
    ORVMapsList::deleteFromLocalMapsWithMapID(id);
    menu->markTableViewForReloadOnNextAppearance();
    openDrawer();
    menu->launchOtherMapAfterMapDeletion();
    ui::testing::pump();
  };
  deleteAndLaunch(kSalzburgMapId);
  EXPECT_TRUE(std::dynamic_pointer_cast<ORVMapViewController>(centreRoot()));
  // Salzburg was the open map, so the menu has to move the active map on to Vienna and not just
  // change the centre.
  EXPECT_EQ(ORVMapDatabasePool::sharedInstance()->activeMap()->mapId(), kViennaMapId);
  EXPECT_EQ(menu->myGuidesSection() >= 0, true);

  deleteAndLaunch(kViennaMapId);
  EXPECT_TRUE(std::dynamic_pointer_cast<ORVRootMapsTableViewController>(centreRoot()));
  // The catalogue has taken the centre, so there is no map screen left to forward to, and the
  // guides section has gone with the last map.
  EXPECT_FALSE(menu->activeMapViewController());
  EXPECT_EQ(menu->myGuidesSection(), -1);
}

// --- The funnel step in the Hub store ----------------------------------------------------------

class SideMenuHubTest : public hubtest::HubTest {
 protected:
  // The windows and controllers of the UI are cleared before the Hub fixture closes down, so that
  // none of them is alive when its store goes.
  void TearDown() override {
    ui::testing::resetForTesting();
    hubtest::HubTest::TearDown();
  }
};

TEST_F(SideMenuHubTest, TheNotificationButtonWritesTheTrayOpenStep) {
  ui::testing::resetForTesting();
  // No counting service is installed in this fixture, so the press takes the menu's own way into
  // the store. The menu is in no window or drawer; the button is added by hand and tapped
  // directly.
  auto menu = Menu::create();
  menu->addNotificationButton();
  const auto button = menu->notificationButton();
  ASSERT_TRUE(button);
  ASSERT_TRUE(ui::testing::tap(*button));
  auto db = openHubDatabase();
  ASSERT_TRUE(db);
  // Exactly one row is expected: the first read gives the step and the second must find nothing,
  // so a press that stored its step twice would fail here.
  auto rows = db->query("select notifstep_step_id from Notification_step");
  ASSERT_TRUE(rows.next());
  EXPECT_EQ(rows.intValue("notifstep_step_id"), 6);
  EXPECT_FALSE(rows.next());
}

}  // namespace
