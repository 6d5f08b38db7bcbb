#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "catalogue/controller/ORVDownloadControllerDelegate.h"
#include "platform/base/NotificationCenter.h"
#include "platform/device/Location.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Types.h"
#include "shell/ui/ORVMapViewPresentationDelegate.h"
#include "shell/ui/ORVUIViewController.h"
#include "social/notifications/ORVNotificationListOpener.h"
#include "store/ORVMapListSideMenu.h"

class ORVDownloadController;
class ORVHubUser;
class ORVInviteFriendsController;
class ORVMap;
class ORVMapManager;
class ORVMapViewController;
namespace ui {
class Button;
class DrawerController;
class NavigationController;
class TableViewCell;
class View;
class ViewController;
}  // namespace ui

// What the side menu uses of the modules around it. install() replaces the
// services; a member left empty keeps its default: the map screen made by
// ORVMapViewController::create() (the program installs one with its search
// thread), the analytics facade, the Hub's sync policy, active user and
// store, the opt-in programme, the invitation promotion, the location
// service and the hotel search. Main thread.
struct ORVLeftSideDrawerServices {
  // A new map screen of the pool's active map (not yet placed).
  std::function<std::shared_ptr<ORVMapViewController>()> mapViewController;
  // An event, with or without a position and properties, also stored on the
  // Hub when asked; a page view.
  std::function<void(const std::string& name, const std::optional<device::Location>& location,
                     const nlohmann::json& properties, bool trackOnHub)>
      trackEvent;
  std::function<void(const std::string&)> trackPageView;
  // The Hub is enabled; the active Hub user (null without one); the user
  // counts as new (no personal list, "isNewUser" set).
  std::function<bool()> hubEnabled;
  std::function<std::shared_ptr<ORVHubUser>()> activeUser;
  std::function<bool()> isNewUser;
  // The funnel step of an opened notification tray is stored.
  std::function<void()> storeNotificationTrayOpenStep;
  // The invitation promotion runs; the user qualifies for the menu's opt-in
  // entry; the opt-in popup of the start will appear; the opt-in page opens
  // (source 4, no custom address).
  std::function<bool()> invitePromoTime;
  std::function<bool()> qualifiedForDrawerOptIn;
  std::function<bool()> optInPopupWillAppear;
  std::function<void()> showOptInScreen;
  // The location service starts its updates; the hotel search goes back to
  // no search.
  std::function<void()> startUpdatingLocation;
  std::function<void()> resetHotelSearch;

  // The services in force (a copy).
  static ORVLeftSideDrawerServices current();
  static void install(ORVLeftSideDrawerServices services);
  // Back to the defaults.
  static void reset();
};

// The phone's side menu, the root of the drawer's left navigation
// controller, and the phone's navigator.
//
// The menu is a table of sections: the profile (first for a logged-in user
// with the Hub enabled, else after the ways to add a map while the Hub is
// enabled), the saved places, the installed maps (when there are any; with
// an update-all row when two or more are outdated), three ways to add a map,
// and the settings. Above the table an invitation banner, an opt-in banner
// or a gradient; in the navigation bar the notification button with the
// unread count. The menu reloads after login, logout, Hub activation and
// download flows; after a sync, or when a store screen marks it, it reloads
// at its next appearance, and, once marked, at every appearance after.
//
// As navigator it gives the drawer's first centre (the active map's map
// screen, else the catalogue), launches the screens of its rows into the
// drawer's centre, and is their map-presentation delegate: the presentation
// operations go to the map screen it launched last, and do nothing while
// there is none (before the first launch, and from the start of a centre
// switch until a map launch ends).
//
// Its view observes "hubULogOut", "userDidLogin", "notifChange",
// "syncFinished" and "hubAct" from viewDidLoad on, with weak references to
// the menu. The section counter is shared by the whole process. Main
// thread.
class ORVLeftSideDrawerViewController : public ORVUIViewController,
                                        public ORVMapListSideMenu,
                                        public ORVMapViewPresentationDelegate,
                                        public ORVNotificationListOpener,
                                        public ORVDownloadControllerDelegate,
                                        public ui::TableViewDataSource,
                                        public ui::TableViewDelegate {
 public:
  static constexpr const char* kScreenName = "Drawer";
  static constexpr int kNotificationButtonTag = 897530;
  static constexpr double kRowHeight = 52;
  static constexpr double kSectionHeaderHeight = 30;
  static constexpr double kLoggedOutProfileFooterHeight = 52;
  static constexpr double kBannerWidth = 320;
  static constexpr double kBannerHeight = 110;
  // Maps below this version cannot be opened (the detail screen shows).
  static constexpr std::int64_t kFirstOpenableVersion = 30;
  static constexpr const char* kSubtitleCellIdentifier = "CellWithSubtitleStyle";
  static constexpr const char* kDefaultCellIdentifier = "CellWithDefaultStyle";
  // The banner's font, "GillSans-Italic": the family Gill Sans asked of
  // fontconfig in its italic face, which falls back to the nearest
  // installed italic.
  static constexpr const char* kBannerFontFamily = "Gill Sans";
  // User defaults.
  static constexpr const char* kSearchLocationAtStartKey = "searchlocationatstartkey";
  // Events.
  static constexpr const char* kOpenMapEvent = "open: map";
  static constexpr const char* kMapIdProperty = "Orvane mapID";
  static constexpr const char* kGlobalPlacesEvent = "tap: global places in drawer";
  static constexpr const char* kInviteBannerPage = "/inviteuserbanner";
  // The navigation bar's tint of the menu's navigation controller (RGB of 255).
  static ui::Color navigationBarTintColor() { return ui::Color::rgb255(101, 112, 120); }

  // The menu's sections, standing for their index properties.
  enum class Section { kGlobalSaves, kMyGuides, kAddGuide, kUserProfile, kSettings };

  static std::shared_ptr<ORVLeftSideDrawerViewController> create();
  ORVLeftSideDrawerViewController();
  ~ORVLeftSideDrawerViewController() override;

  // The menu wrapped for the drawer's left side: an ORVUINavigationController
  // with the bar tint above, and "drawer_orvane_logo" as the menu's title
  // view.
  static std::shared_ptr<ui::NavigationController> navigationControllerForMenu(
      const std::shared_ptr<ORVLeftSideDrawerViewController>& menu);

  // Properties. The table exists once the view is loaded.
  const std::shared_ptr<ui::TableView>& tableView() const { return tableView_; }
  // Made on first use (and loaded from the database at once).
  const std::shared_ptr<ORVMapManager>& mapManager();
  // Made on first use over the table, with the menu as its delegate.
  const std::shared_ptr<ORVDownloadController>& downloadController();
  const std::shared_ptr<ORVInviteFriendsController>& inviteFriendsController();
  std::shared_ptr<ORVMapViewController> activeMapViewController() const {
    return activeMapViewController_;
  }
  const std::shared_ptr<ui::NavigationController>& listViewNavController() const {
    return listViewNavController_;
  }
  // The index of a section, or -1 when it is absent.
  std::int64_t sectionIndex(Section section) const;
  std::int64_t globalSavesSection() const { return sectionIndex(Section::kGlobalSaves); }
  std::int64_t myGuidesSection() const { return sectionIndex(Section::kMyGuides); }
  std::int64_t addGuideSection() const { return sectionIndex(Section::kAddGuide); }
  std::int64_t userProfileSection() const { return sectionIndex(Section::kUserProfile); }
  std::int64_t settingsSection() const { return sectionIndex(Section::kSettings); }
  std::int64_t numberOfSections() const { return numberOfSections_; }
  bool showUpdateAllMapsCell() const { return showUpdateAllMapsCell_; }
  bool reloadOnNextViewWillAppear() const { return reloadOnNextViewWillAppear_; }
  // The process-wide section counter.
  static std::int64_t sectionCounter();

  std::optional<std::string> orv_nameForScreenTracking() const override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  // The menu's content.
  void reloadContent();
  void markTableViewForReloadOnNextAppearance() override;
  void setupSections();
  void enableSectionWithPropertyNameIfRequired(Section section, bool required);
  bool areMapsDownloaded();
  bool isUserLoggedIn();
  void updateTableViewHeaderView();
  void addGradientTableViewHeaderView();
  void addGradientTableViewFooterView();
  void addNotificationButton();
  void notificationButtonPressed();
  // The notification button in the navigation item, or null.
  std::shared_ptr<ui::Button> notificationButton();

  // Notification handlers ("hubULogOut" and "userDidLogin", "notifChange",
  // "syncFinished", "hubAct").
  void userDidChangeNotificationReceived();
  void notificationDidChangedNotificationReceived();
  void hubSyncFinishedNotificationReceived();
  void hubActivationStatusNotificationReceived();

  // The table.
  int numberOfSectionsInTableView(ui::TableView& tableView) override;
  int tableViewNumberOfRowsInSection(ui::TableView& tableView, int section) override;
  std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(
      ui::TableView& tableView, const ui::IndexPath& indexPath) override;
  std::optional<double> tableViewHeightForRowAtIndexPath(ui::TableView& tableView,
                                                         const ui::IndexPath& indexPath) override;
  std::optional<double> tableViewHeightForHeaderInSection(ui::TableView& tableView,
                                                          int section) override;
  std::optional<double> tableViewHeightForFooterInSection(ui::TableView& tableView,
                                                          int section) override;
  std::shared_ptr<ui::View> tableViewViewForHeaderInSection(ui::TableView& tableView,
                                                            int section) override;
  std::shared_ptr<ui::View> tableViewViewForFooterInSection(ui::TableView& tableView,
                                                            int section) override;
  void tableViewDidSelectRowAtIndexPath(ui::TableView& tableView,
                                        const ui::IndexPath& indexPath) override;
  void tableViewAccessoryButtonTappedForRowWithIndexPath(ui::TableView& tableView,
                                                         const ui::IndexPath& indexPath) override;
  bool tableViewShouldHighlightRowAtIndexPath(ui::TableView& tableView,
                                              const ui::IndexPath& indexPath) override;

  // Centre switching and the map screen.
  std::shared_ptr<ui::ViewController> initialCenterViewController();
  std::shared_ptr<ui::NavigationController> downloadMapsTableViewController();
  std::shared_ptr<ui::NavigationController> rootMapViewControllerForMap(
      const std::shared_ptr<ORVMap>& map);
  void showViewControllerAsCenterViewControllerInDrawerWithAnimationCompletion(
      const std::shared_ptr<ui::ViewController>& controller, bool animated,
      std::function<void()> completion);
  void showViewControllerAsCenterViewControllerInDrawerWithAnimation(
      const std::shared_ptr<ui::ViewController>& controller, bool animated);
  // Always animated, whatever `animated` says; logs "showing map N
  // (animated|not animated)" with the flag given.
  void launchMapAnimatedCompletion(const std::shared_ptr<ORVMap>& map, bool animated,
                                   std::function<void()> completion);
  void launchMapAnimated(const std::shared_ptr<ORVMap>& map, bool animated) override;
  void launchOtherMapAfterMapDeletion() override;

  // Menu actions.
  void launchGlobalSavedPlaces();
  void launchMapDetailScreenForMap(const std::shared_ptr<ORVMap>& map);
  void launchCountryList();
  void launchMapSearch();
  void launchNearbyMaps();
  void launchSettings();
  void launchUserProfile();
  void showNotificationListWithActivityIndicator(bool showActivityIndicator) override;
  void updateAllMaps();
  void updateButtonTapped(ui::Button& button);
  void inviteFriendsDialogue();
  void showArventoOptinScreen();

  // Map presentation.
  void viewControllerRequestPresentationOfMapViewAnimatedAndCompletion(
      ui::ViewController& requester, bool animated, std::function<void()> completion) override;
  void showMapObjectWithLabel(const std::shared_ptr<ORVGenericMapObject>& place,
                              bool label) override;
  std::optional<ui::Rect> showMapObjects(
      const std::vector<std::shared_ptr<ORVGenericMapObject>>& places) override;
  void setMarkerViewingMode() override;
  void setCenterCoordinateAnimated(const device::Coordinate& coordinate, bool animated) override;
  void setMapRectangleAnimated(const ui::Rect& rectangle, bool animated) override;
  void resetMapTileCache() override;
  void dismissViewControllerUsingCurrentPresentationContextWithAnimation(
      ui::ViewController& controller, bool animated) override;

  // Download controller.
  void finishedMapsDownloadDialogue() override;
  void finishedMapsListDownloadDialogue() override;
  void canceledDownload() override;
  void downloadFailed() override;
  void dismissDownloadViewAndShowMap(const std::shared_ptr<ORVMap>& map) override;

 private:
  struct SectionIndexes {
    std::int64_t globalSaves = -1;
    std::int64_t myGuides = -1;
    std::int64_t addGuide = -1;
    std::int64_t userProfile = -1;
    std::int64_t settings = -1;
  };

  void observeNotifications();
  // The section shown at `section`, or nothing.
  std::optional<Section> sectionAt(int section) const;
  std::shared_ptr<ui::View> bannerView(const std::string& text, std::function<void()> action);
  std::shared_ptr<ui::TableViewCell> mapCell(ui::TableView& tableView, std::int64_t row);
  // The drawer holding the menu's navigation controller, or null.
  ui::DrawerController* drawer() const;

  std::shared_ptr<ui::TableView> tableView_;
  std::shared_ptr<ORVMapManager> mapManager_;
  std::shared_ptr<ORVDownloadController> downloadController_;
  std::shared_ptr<ORVInviteFriendsController> inviteFriendsController_;
  std::shared_ptr<ORVMapViewController> activeMapViewController_;
  std::shared_ptr<ui::NavigationController> listViewNavController_;
  SectionIndexes sections_;
  std::int64_t numberOfSections_ = 0;
  bool showUpdateAllMapsCell_ = false;
  bool reloadOnNextViewWillAppear_ = false;
  std::vector<base::ObserverToken> observers_;
};
