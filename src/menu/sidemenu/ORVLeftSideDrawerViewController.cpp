/*
 * Builds the left side menu as a table inside a drawer and swaps the drawer's centre screen when a
 * row is chosen. The section set-up numbers the sections to show from 0, and the table callbacks
 * turn such a number back into a section kind to pick rows, texts and actions. Changes of the user
 * or the Hub drop the cached saved-places screen and reload the table, at once if it is on screen,
 * else at the next appearance. Opening a map builds a map screen, which then receives later
 * requests to show places or move the map.
 */
#include "menu/sidemenu/ORVLeftSideDrawerViewController.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>
#include <unicode/unistr.h>

#include "accounts/own/ORVOwnUserProfileTableViewController.h"
#include "booking/ORVHotelBookingSearchManager.h"
#include "catalogue/controller/ORVDownloadController.h"
#include "catalogue/lists/ORVMapCatalogue.h"
#include "catalogue/lists/ORVMapDatabasePool.h"
#include "catalogue/lists/ORVMapManager.h"
#include "catalogue/lists/ORVMapsList.h"
#include "catalogue/model/ORVMap.h"
#include "guide/ORVGuideStructurePinned.h"
#include "hub/ORVHubNotificationFunnelStep.h"
#include "hub/ORVHubObjectController.h"
#include "hub/ORVHubPersistController.h"
#include "hub/ORVHubSyncPolicyController.h"
#include "hub/ORVHubUser.h"
#include "mapview/screen/ORVMapViewController.h"
#include "mapview/screen/ORVToolbarScreens.h"
#include "mapview/view/ORVMapTiledScrollView.h"
#include "menu/analytics/ORVAnalytics.h"
#include "menu/navigation/ORVDrawerNavigationItem.h"
#include "menu/navigation/ORVNotificationBadgeView.h"
#include "menu/settings/ORVSettingsScreenFactory.h"
#include "platform/base/Log.h"
#include "platform/base/RunLoop.h"
#include "platform/base/ServiceSlot.h"
#include "platform/base/UserDefaults.h"
#include "platform/device/DeviceFacts.h"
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
#include "platform/ui/Nib.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/Toolbar.h"
#include "platform/ui/Window.h"
#include "shell/ORVAppType.h"
#include "shell/ORVCLLocation.h"
#include "shell/ORVLocalization.h"
#include "shell/ORVPartialLocalizationController.h"
#include "shell/ui/ORVNavigationControllerWithSpecialToolbar.h"
#include "shell/ui/ORVUINavigationController.h"
#include "social/notifications/ORVArventoUtil.h"
#include "social/screens/ORVUIViewControllerFactory.h"
#include "social/sharing/ORVInviteFriendsController.h"
#include "store/ORVDownloadMapsTableViewController.h"
#include "store/ORVMapUpdateTableViewCell.h"
#include "store/ORVRootMapsTableViewController.h"
#include "store/ORVSearchForMapsTableViewController.h"
#include "store/ORVStoreLayouts.h"
#include "store/ORVStoreServices.h"
#include "userdata/screens/ORVFavoritesViewController.h"
#include "userdata/screens/ORVManageListTableViewController.h"

namespace {

constexpr const char* kLog = "orvane";
// The banner text leans by 4 degrees.
constexpr double kBannerRotation = -0.0698;
// The last system release with a plain table (Foundation version 993).
constexpr int kPlainTableMajorVersion = 6;
constexpr int kPlainTableMinorVersion = 1;

// The slot is made at first use, so installing services does not depend on the order in which the
// static objects of other source files are made.
base::ServiceSlot<ORVLeftSideDrawerServices>& installedServices() {
  static base::ServiceSlot<ORVLeftSideDrawerServices> services;
  return services;
}

// Fills in each function that is still empty and leaves installed ones alone, so a caller can
// replace a single function and keep the rest. The menu calls these functions without testing
// them, so a function added to the services needs a default here as well.
ORVLeftSideDrawerServices withDefaults(ORVLeftSideDrawerServices services) {
  if (!services.mapViewController) {
    services.mapViewController = [] {
      ORVToolbarScreens::installWhereNone();
      return ORVMapViewController::create();
    };
  }
  if (!services.trackEvent) {
    services.trackEvent = [](const std::string& name,
                             const std::optional<device::Location>& location,
                             const nlohmann::json& properties, bool trackOnHub) {
      // The pointer handed on refers to this copy, which lives until the call returns. A null
      // value, as launchGlobalSavedPlaces() passes it, goes on as a null pointer and not as a JSON
      // null.
      nlohmann::json copy = properties;
      ORVAnalytics::sharedInstance()->trackEventAtLocationPropertiesTrackOnHub(
          name, location, copy.is_null() ? nullptr : &copy, trackOnHub);
    };
  }
  if (!services.trackPageView) {
    services.trackPageView = [](const std::string& page) {
      ORVAnalytics::sharedInstance()->trackPageView(page);
    };
  }
  if (!services.hubEnabled) {
    services.hubEnabled = [] { return ORVHubSyncPolicyController::sharedInstance()->hubEnabled(); };
  }
  if (!services.activeUser) {
    services.activeUser = [] { return ORVHubObjectController::sharedInstance()->activeUser(); };
  }
  if (!services.isNewUser) {
    // Without an active user the answer is false, so launchGlobalSavedPlaces() then opens the
    // overview of lists and not the favorites screen.
    services.isNewUser = [] {
      const auto user = ORVHubObjectController::sharedInstance()->activeUser();
      return user && user->isNewUser();
    };
  }
  if (!services.storeNotificationTrayOpenStep) {
    services.storeNotificationTrayOpenStep = [] {
      ORVHubPersistController::sharedInstance()->persist(
          *ORVHubNotificationFunnelStep::initNotificationTrayOpen());
    };
  }
  if (!services.invitePromoTime) {
    services.invitePromoTime = [] { return ORVInviteFriendsController::checkIfPromoTime(); };
  }
  if (!services.qualifiedForDrawerOptIn) {
    services.qualifiedForDrawerOptIn = [] {
      return ORVArventoUtil::isUserQualifiedForDrawerOptIn();
    };
  }
  if (!services.optInPopupWillAppear) {
    services.optInPopupWillAppear = [] { return ORVArventoUtil::willArventoOptInPopopAppear(); };
  }
  if (!services.showOptInScreen) {
    services.showOptInScreen = [] {
      ORVArventoUtil::showOptInScreenIfRequiredFromSourceWithCustomURLString(
          ORVArventoUtil::kSourceSideMenu, "");
    };
  }
  if (!services.startUpdatingLocation) {
    services.startUpdatingLocation = [] {
      ORVCLLocation::sharedInstance()->startUpdatingLocation();
    };
  }
  if (!services.resetHotelSearch) {
    services.resetHotelSearch = [] {
      ORVHotelBookingSearchManager::sharedInstance()->resetSearchParameters();
    };
  }
  return services;
}

// Shared by every menu of the process: each section set-up starts it at 0.
std::int64_t processSectionCounter = 0;

// ICU maps whole Unicode characters, where a byte-wise conversion would miss the letters outside
// ASCII: "ä" becomes "Ä". The result can be longer than the input, since "ß" becomes "SS".
std::string upperCased(const std::string& text) {
  std::string out;
  icu::UnicodeString::fromUTF8(text).toUpper().toUTF8String(out);
  return out;
}

// Releases after 6.1 show the menu as a grouped table.
bool groupedTableStyle() {
  // Two numbers are enough: "6.1.3" is read as 6 and 1 and gives the plain table, "7.0" gives the
  // grouped one. A part that cannot be read stays 0, so "7" alone is still grouped, and a text
  // without a leading number is plain.
  const std::string version = device::facts().systemVersion;
  int major = 0;
  int minor = 0;
  std::sscanf(version.c_str(), "%d.%d", &major, &minor);
  return major > kPlainTableMajorVersion ||
         (major == kPlainTableMajorVersion && minor > kPlainTableMinorVersion);
}

std::string localized(const std::string& key) {
  return ORVLocalization::localizedString(key);
}

// The banner's italic: Gill Sans when installed, else the italic face that
// fontconfig matches nearest.
ui::Font bannerFont() {
  return ui::Font(ui::Font::Face::Italic, 50, ORVLeftSideDrawerViewController::kBannerFontFamily);
}

// The row of a current installed map: its name, and "state, country" or
// the country below it, with the detail button.
void bindMapCell(ui::TableViewCell& cell, ORVMap& map) {
  // Only what is special to a map row is set here. The title's colour and font follow in
  // tableViewCellForRowAtIndexPath(), which styles each cell it returns but leaves the detail
  // label alone, hence the dimmer detail colour below.
  cell.textLabel()->setText(map.name_localized().value_or(""));
  cell.textLabel()->setAdjustsFontSizeToFitWidth(true);
  cell.detailTextLabel()->setTextColor(ui::Color::white(1, 0.6));
  cell.detailTextLabel()->setText(ORVMapUpdateTableViewCell::detailTextForMap(map));
  cell.setAccessoryType(ui::TableViewCellAccessoryType::DetailButton);
}

// A reused cell still holds what its last row put there, so the caller must set or reset each
// property it relies on. The style matters for a new cell only, so one identifier has to go with
// one style.
std::shared_ptr<ui::TableViewCell> reusedOrNewCell(ui::TableView& table,
                                                   const std::string& identifier,
                                                   ui::TableViewCellStyle style) {
  auto cell = table.dequeueReusableCellWithIdentifier(identifier);
  if (!cell) cell = std::make_shared<ui::TableViewCell>(style, identifier);
  return cell;
}

}  // namespace

ORVLeftSideDrawerServices ORVLeftSideDrawerServices::current() {
  // Each call gives a filled-in set of its own. A change by install() or reset() therefore shows
  // at the next current(), while a caller that has kept an earlier result goes on with the earlier
  // functions.
  return withDefaults(installedServices().get());
}

void ORVLeftSideDrawerServices::install(ORVLeftSideDrawerServices services) {
  installedServices().install(std::move(services));
}

void ORVLeftSideDrawerServices::reset() {
  installedServices().reset();
}

// --- Making ------------------------------------------------------------------------------------

std::shared_ptr<ORVLeftSideDrawerViewController> ORVLeftSideDrawerViewController::create() {
  // The menu has to be owned by a shared pointer, because it hands out weak and shared references
  // to itself as delegate, data source and target of callbacks.
  return std::make_shared<ORVLeftSideDrawerViewController>();
}

ORVLeftSideDrawerViewController::ORVLeftSideDrawerViewController() = default;
ORVLeftSideDrawerViewController::~ORVLeftSideDrawerViewController() = default;

// Puts the menu at the root of a navigation controller, with the logo as the title. The
// notification button goes into the same navigation item, on its left side.
std::shared_ptr<ui::NavigationController>
ORVLeftSideDrawerViewController::navigationControllerForMenu(
    const std::shared_ptr<ORVLeftSideDrawerViewController>& menu) {
  auto navigation = std::make_shared<ORVUINavigationController>(menu);
  navigation->navigationBar()->setBarTintColor(navigationBarTintColor());
  menu->navigationItem()->setTitleView(
      std::make_shared<ui::ImageView>(ui::imageNamed("drawer_orvane_logo")));
  return navigation;
}

// Made at first use and filled from the database once. Later changes in the database show only
// after another reloadDLMapsDataFromDB(). Row counts, row contents and the list of outdated maps
// are taken from this one object, so they fit together between two reloads.
const std::shared_ptr<ORVMapManager>& ORVLeftSideDrawerViewController::mapManager() {
  if (!mapManager_) {
    mapManager_ = std::make_shared<ORVMapManager>();
    mapManager_->reloadDLMapsDataFromDB();
  }
  return mapManager_;
}

// Made at first use, with the table as it is at that moment. The controller gets a weak reference
// to the menu as its delegate, so that the two do not keep each other alive through it.
const std::shared_ptr<ORVDownloadController>&
ORVLeftSideDrawerViewController::downloadController() {
  if (!downloadController_) {
    downloadController_ = ORVDownloadController::create(tableView_);
    downloadController_->setDelegate(weakSelf<ORVLeftSideDrawerViewController>());
  }
  return downloadController_;
}

const std::shared_ptr<ORVInviteFriendsController>&
ORVLeftSideDrawerViewController::inviteFriendsController() {
  if (!inviteFriendsController_) {
    inviteFriendsController_ = std::make_shared<ORVInviteFriendsController>();
    inviteFriendsController_->setViewControllerDelegate(self<ui::ViewController>());
  }
  return inviteFriendsController_;
}

// Gives the section's place in the table as the last setupSections() left it, or -1 for a section
// that is not shown. The number changes with the login and the installed maps, so it must not be
// kept across a set-up.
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
  // This is the counter of the whole process: after another menu's set-up it tells that menu's
  // count. The table itself answers from numberOfSections_, which belongs to one menu.
  return processSectionCounter;
}

std::optional<std::string> ORVLeftSideDrawerViewController::orv_nameForScreenTracking() const {
  return std::string(kScreenName);
}

// --- View ------------------------------------------------------------------------------------

void ORVLeftSideDrawerViewController::viewDidLoad() {
  ORVUIViewController::viewDidLoad();
  const auto root = view();
  const ui::Rect bounds = root->bounds();
  // The table has to exist before setupSections() runs, because the steps that make its header and
  // footer return at once without one.
  tableView_ = std::make_shared<ui::TableView>(
      bounds, groupedTableStyle() ? ui::TableViewStyle::Grouped : ui::TableViewStyle::Plain);
  tableView_->setDelegate(weakSelf<ORVLeftSideDrawerViewController>());
  tableView_->setDataSource(weakSelf<ORVLeftSideDrawerViewController>());
  tableView_->setAutoresizingMask(ui::kAutoresizingFlexibleWidth | ui::kAutoresizingFlexibleHeight);
  tableView_->setSeparatorStyle(ui::TableViewCellSeparatorStyle::SingleLine);
  tableView_->setSeparatorColor(ui::Color::white(1, 0.25));
  tableView_->setBackgroundColor(ui::Color::clear());
  tableView_->setShowsVerticalScrollIndicator(false);
  // An empty footer until setupSections() puts the gradient footer in its place.
  tableView_->setTableFooterView(std::make_shared<ui::View>(ui::Rect(0, 0, 0, 0)));
  // The picture can be seen behind the rows because the table and its cells have clear
  // backgrounds.
  auto background = std::make_shared<ui::ImageView>(ui::imageNamed("drawer_background_image_blur"));
  background->setFrame({0, 0, root->frame().width, root->frame().height});
  tableView_->setBackgroundView(background);
  root->addSubview(tableView_);

  setupSections();
  addNotificationButton();
  observeNotifications();
}

void ORVLeftSideDrawerViewController::viewWillAppear(bool animated) {
  ORVUIViewController::viewWillAppear(animated);
  // Once set, the flag stays: every later appearance reloads too.
  if (reloadOnNextViewWillAppear_) {
    // The order matters: the maps are read first, as the section set-up asks how many there are
    // and how many are outdated, and the table is asked to reload last, when the new section
    // numbers are in place.
    mapManager()->reloadDLMapsDataFromDB();
    setupSections();
    if (tableView_) tableView_->reloadData();
  }
}

void ORVLeftSideDrawerViewController::observeNotifications() {
  // A view loaded again after a memory warning keeps the first observers.
  if (!observers_.empty()) return;
  auto& center = base::NotificationCenter::defaultCenter();
  // The observers hold the menu weakly, so being registered does not keep it alive. Once it is
  // gone, a notification does nothing.
  const std::weak_ptr<ORVLeftSideDrawerViewController> weak =
      weakSelf<ORVLeftSideDrawerViewController>();
  // Turns a member function into an observer. The notification itself is ignored: the handlers
  // read the current state anew, and so one handler can serve several notifications.
  const auto onMain = [weak](void (ORVLeftSideDrawerViewController::*handler)()) {
    return [weak, handler](const base::Notification&) {
      if (const auto menu = weak.lock()) ((*menu).*handler)();
    };
  };
  // Logging out and logging in share one handler, since isUserLoggedIn() is asked again during the
  // set-up and decides where the profile section goes.
  observers_.push_back(center.addObserver(
      "hubULogOut", nullptr,
      onMain(&ORVLeftSideDrawerViewController::userDidChangeNotificationReceived)));
  observers_.push_back(center.addObserver(
      "userDidLogin", nullptr,
      onMain(&ORVLeftSideDrawerViewController::userDidChangeNotificationReceived)));
  observers_.push_back(center.addObserver(
      "notifChange", nullptr,
      onMain(&ORVLeftSideDrawerViewController::notificationDidChangedNotificationReceived)));
  observers_.push_back(center.addObserver(
      "syncFinished", nullptr,
      onMain(&ORVLeftSideDrawerViewController::hubSyncFinishedNotificationReceived)));
  observers_.push_back(center.addObserver(
      "hubAct", nullptr,
      onMain(&ORVLeftSideDrawerViewController::hubActivationStatusNotificationReceived)));
}

// The work is posted to the main loop, so the table and the bar change there and not in the middle
// of the notification's delivery. The weak reference is tested when the posted block runs, as the
// menu may be gone by then.
void ORVLeftSideDrawerViewController::userDidChangeNotificationReceived() {
  const std::weak_ptr<ORVLeftSideDrawerViewController> weak =
      weakSelf<ORVLeftSideDrawerViewController>();
  base::RunLoop::main().post([weak] {
    if (const auto menu = weak.lock()) {
      menu->reloadContent();
      menu->addNotificationButton();
    }
  });
}

void ORVLeftSideDrawerViewController::notificationDidChangedNotificationReceived() {
  addNotificationButton();
}

// The cached saved-places screen is dropped, so the next tap on its row builds a new one. The
// table is only marked: if the menu is on screen, its rows stay as they are until it appears
// again.
void ORVLeftSideDrawerViewController::hubSyncFinishedNotificationReceived() {
  const std::weak_ptr<ORVLeftSideDrawerViewController> weak =
      weakSelf<ORVLeftSideDrawerViewController>();
  base::RunLoop::main().post([weak] {
    if (const auto menu = weak.lock()) {
      menu->listViewNavController_.reset();
      menu->markTableViewForReloadOnNextAppearance();
    }
  });
}

// The sections depend on whether the Hub is enabled, so the content is reloaded in either case.
// The state is read when the posted block runs, not when the notification arrives, and a disabled
// Hub also takes the notification button out of the bar.
void ORVLeftSideDrawerViewController::hubActivationStatusNotificationReceived() {
  const std::weak_ptr<ORVLeftSideDrawerViewController> weak =
      weakSelf<ORVLeftSideDrawerViewController>();
  base::RunLoop::main().post([weak] {
    const auto menu = weak.lock();
    if (!menu) return;
    menu->reloadContent();
    if (ORVLeftSideDrawerServices::current().hubEnabled()) {
      menu->addNotificationButton();
    } else {
      menu->navigationItem()->setLeftBarButtonItems({});
    }
  });
}

// --- Content ---------------------------------------------------------------------------------

void ORVLeftSideDrawerViewController::reloadContent() {
  // The cached screen was made for the former user or state, so it goes even when the table itself
  // has to wait.
  listViewNavController_.reset();
  // isViewLoaded() is asked first because view() would load the view just to test it. A loaded
  // view without a window is not on screen; its table is left to viewWillAppear(), which also
  // reads the maps again.
  if (isViewLoaded() && view()->window()) {
    setupSections();
    tableView_->reloadData();
  } else {
    reloadOnNextViewWillAppear_ = true;
  }
}

void ORVLeftSideDrawerViewController::markTableViewForReloadOnNextAppearance() {
  reloadOnNextViewWillAppear_ = true;
}

// Numbers the sections in the order of the calls below, so moving a call moves the section. Logged
// in with the Hub enabled and maps installed, the profile is 0, saved places 1, guides 2, adding 3
// and settings 4. Logged out without maps, saved places are 0, adding 1, the profile 2 and
// settings 3, while the guides get -1. The table must be reloaded afterwards, since its old
// section numbers no longer hold.
void ORVLeftSideDrawerViewController::setupSections() {
  processSectionCounter = 0;
  updateTableViewHeaderView();
  addGradientTableViewFooterView();
  const bool loggedIn = isUserLoggedIn();
  const bool hubEnabled = ORVLeftSideDrawerServices::current().hubEnabled();
  // A logged-in user sees the profile first; everyone else after the ways
  // to add a map.
  enableSectionWithPropertyNameIfRequired(Section::kUserProfile, loggedIn && hubEnabled);
  enableSectionWithPropertyNameIfRequired(Section::kGlobalSaves, true);
  enableSectionWithPropertyNameIfRequired(Section::kMyGuides, areMapsDownloaded());
  enableSectionWithPropertyNameIfRequired(Section::kAddGuide, true);
  // For a logged-out user the first call has set the profile to -1, and this one replaces that
  // value. The condition keeps a logged-in user's profile from being numbered twice, which would
  // leave a section number without a kind.
  if (!loggedIn && hubEnabled) enableSectionWithPropertyNameIfRequired(Section::kUserProfile, true);
  enableSectionWithPropertyNameIfRequired(Section::kSettings, true);
  // The count is copied because the counter is shared: another menu's set-up starts it again at 0.
  numberOfSections_ = processSectionCounter;
  // With one outdated map, the update button in that map's own row is enough; the extra row
  // appears from two on.
  showUpdateAllMapsCell_ = mapManager()->outdatedMaps().size() > 1;
}

// A section that is shown takes the counter's value and moves it on by one. A hidden one gets -1
// and uses up no number, so the visible sections stay consecutive as the table expects.
void ORVLeftSideDrawerViewController::enableSectionWithPropertyNameIfRequired(Section section,
                                                                              bool required) {
  std::int64_t value = -1;
  if (required) value = processSectionCounter++;
  switch (section) {
    case Section::kGlobalSaves:
      sections_.globalSaves = value;
      break;
    case Section::kMyGuides:
      sections_.myGuides = value;
      break;
    case Section::kAddGuide:
      sections_.addGuide = value;
      break;
    case Section::kUserProfile:
      sections_.userProfile = value;
      break;
    case Section::kSettings:
      sections_.settings = value;
      break;
  }
}

bool ORVLeftSideDrawerViewController::areMapsDownloaded() {
  return mapManager()->numberOfDownloadedfMaps() > 0;
}

// A missing user, a last login outside 1 to 3, and an authenticated value that is missing or 0
// each count as logged out. The answer is worked out anew at each call, so it can differ from the
// one the last section set-up used.
bool ORVLeftSideDrawerViewController::isUserLoggedIn() {
  const auto user = ORVLeftSideDrawerServices::current().activeUser();
  if (!user) return false;
  const auto lastLogin = user->lastLogin();
  return lastLogin >= 1 && lastLogin <= 3 && user->authenticated().value_or(0) != 0;
}

// The reverse of sectionIndex(). Hidden sections hold -1 and so match no section number of the
// table. A number that belongs to no section gives nothing, which the callers have to handle.
std::optional<ORVLeftSideDrawerViewController::Section> ORVLeftSideDrawerViewController::sectionAt(
    int section) const {
  for (const auto kind : {Section::kGlobalSaves, Section::kMyGuides, Section::kAddGuide,
                          Section::kUserProfile, Section::kSettings}) {
    if (sectionIndex(kind) == section) return kind;
  }
  return std::nullopt;
}

// --- Table header, footer and the notification button ----------------------------------------

void ORVLeftSideDrawerViewController::updateTableViewHeaderView() {
  // Nothing can be placed before viewDidLoad() has made the table. After that, this runs at each
  // section set-up, so the choice of header follows the current state.
  if (!tableView_) return;
  const auto services = ORVLeftSideDrawerServices::current();
  std::optional<std::string> text;
  std::function<void()> action;
  const std::weak_ptr<ORVLeftSideDrawerViewController> weak =
      weakSelf<ORVLeftSideDrawerViewController>();
  // The invitation of friends comes first, and the opt-in banner is looked at only when there is
  // no promotion or the Hub is disabled. The page view is counted each time the header is built,
  // not once per banner.
  if (services.hubEnabled() && services.invitePromoTime()) {
    services.trackPageView(kInviteBannerPage);
    text = ORVPartialLocalizationController::localizedStringForKey("InviteFreeAppADay");
    action = [weak] {
      if (const auto menu = weak.lock()) menu->inviteFriendsDialogue();
    };
  } else if (services.qualifiedForDrawerOptIn()) {
    text = localized("Orvane Beta Invitation");
    action = [weak] {
      if (const auto menu = weak.lock()) menu->showArventoOptinScreen();
    };
  }
  // Neither banner applies, or the chosen text is empty: the plain gradient header is used, which
  // also sets the inset that goes with it.
  if (!text || text->empty()) {
    addGradientTableViewHeaderView();
    return;
  }
  tableView_->setTableHeaderView(bannerView(*text, std::move(action)));
  // The gradient header leaves a negative top inset behind when its image is higher than 15
  // points. Without going back to 0, a banner that follows it would be partly pushed out of view.
  auto insets = tableView_->contentInset();
  insets.top = 0;
  tableView_->setContentInset(insets);
}

// The action is moved into the tap recognizer and lives as long as the banner does. The callers
// give it a weak reference to the menu, because the menu's table owns the banner.
std::shared_ptr<ui::View> ORVLeftSideDrawerViewController::bannerView(
    const std::string& text, std::function<void()> action) {
  auto container = std::make_shared<ui::View>(ui::Rect(0, 0, kBannerWidth, kBannerHeight));
  const ui::Image image = ui::imageNamed("drawer_promo_banner");
  const ui::Size size = image.size();
  auto imageView = std::make_shared<ui::ImageView>(image);
  // The image stands on the lower edge of the container: in a container 90 points high, an image
  // of 70 points would start at 20.
  imageView->setFrame({0, kBannerHeight - size.height, size.width, size.height});
  // Switched on so that the recognizer added next receives taps on the image.
  imageView->setUserInteractionEnabled(true);
  imageView->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>(
      ui::makeAction("bannerTapped:", [action = std::move(action)](ui::Object*) {
        if (action) action();
      })));
  container->addSubview(imageView);

  auto label = std::make_shared<ui::Label>(ui::Rect(10, 9, 255, 63));
  label->setText(text);
  label->setFont(bannerFont());
  label->setAdjustsFontSizeToFitWidth(true);
  // Long translations have to fit into three lines, so the font of 50 points may shrink to a
  // tenth, which is 5 points.
  label->setMinimumScaleFactor(0.1);
  label->setTextColor(ui::Color::white(1));
  label->setShadowColor(ui::Color::white(0, 0.25));
  label->setShadowOffset({0, 1});
  label->setTextAlignment(ui::TextAlignment::Center);
  label->setNumberOfLines(3);
  label->setTransform(ui::AffineTransform::rotation(kBannerRotation));
  container->addSubview(label);
  return container;
}

void ORVLeftSideDrawerViewController::addGradientTableViewHeaderView() {
  if (!tableView_) return;
  const ui::Image image = ui::imageNamed("drawer_top_header");
  const double height = image.size().height;
  auto container = std::make_shared<ui::View>(ui::Rect(0, 0, kBannerWidth, height));
  auto imageView = std::make_shared<ui::ImageView>(image);
  imageView->setFrame({0, 0, image.size().width, height});
  container->addSubview(imageView);
  tableView_->setTableHeaderView(container);
  auto insets = tableView_->contentInset();
  // Pulls the header up so that only its lowest 15 points show at rest: an image of 100 points
  // gives an inset of -85. The rest comes into view when the table is pulled down.
  insets.top = 15 - height;
  tableView_->setContentInset(insets);
}

void ORVLeftSideDrawerViewController::addGradientTableViewFooterView() {
  if (!tableView_) return;
  const ui::Image image = ui::imageNamed("drawer_bottom_footer");
  const double height = image.size().height;
  auto container = std::make_shared<ui::View>(ui::Rect(0, 0, kBannerWidth, height));
  auto imageView = std::make_shared<ui::ImageView>(image);
  imageView->setFrame({0, 0, image.size().width, height});
  container->addSubview(imageView);
  tableView_->setTableFooterView(container);
  auto insets = tableView_->contentInset();
  // The negative inset takes the whole footer out of the scrolling range, so the gradient shows
  // only when the table is pulled beyond its last row.
  insets.bottom = -height;
  tableView_->setContentInset(insets);
}

// Makes a new button at each call and replaces all left bar items with it, so calling it again
// refreshes the image and the badge without adding a second button. It has to run again whenever
// the count or the state of the notifications changes.
void ORVLeftSideDrawerViewController::addNotificationButton() {
  auto button = std::make_shared<ui::Button>(ui::Rect(0, 0, 30, 30), ui::ButtonType::Custom);
  const bool newNotifications = ORVDrawerNavigationItem::hasNewNotifications();
  button->setImageForState(ui::imageNamed(newNotifications ? "info_bubble_on" : "info_bubble_off"),
                           ui::kControlStateNormal);
  const std::int64_t count = ui::Application::sharedApplication().applicationIconBadgeNumber();
  // Both conditions are needed: the icon's count alone gives no badge while there are no new
  // notifications, and new notifications with a count of 0 change only the bubble image.
  if (newNotifications && count > 0) {
    if (auto badge = ORVNotificationBadgeView::badgeWithCount(
            count, ORVNotificationBadgeView::kRedBackground)) {
      // The badge's centre lies at x = 30 - 4 = 26 and y = 1, so it sits over the button's upper
      // right corner and sticks out above it.
      badge->setCenter({button->bounds().width - 4, 1});
      badge->setAccessibilityIdentifier("menu.notifications.badge");
      button->addSubview(badge);
    }
  }
  // notificationButton() finds the button again by this tag.
  button->setTag(kNotificationButtonTag);
  const std::weak_ptr<ORVLeftSideDrawerViewController> weak =
      weakSelf<ORVLeftSideDrawerViewController>();
  button->addTargetActionForControlEvents(ui::makeAction("notificationButtonPressed",
                                                         [weak](ui::Object*) {
                                                           if (const auto menu = weak.lock())
                                                             menu->notificationButtonPressed();
                                                         }),
                                          ui::kControlEventTouchUpInside);
  auto item = ui::BarButtonItem::withCustomView(button);
  item->setImageInsets({2, 0, -2, 0});
  item->setAccessibilityIdentifier("menu.notifications");
  // The space of -4 points in front moves the button closer to the left edge.
  navigationItem()->setLeftBarButtonItems({ui::BarButtonItem::fixedSpace(-4), item});
}

// Looks the button up in the bar instead of keeping a pointer, so the answer is the one currently
// shown. The spacer has no custom view to match and is passed over. The result is null once the
// left items have been cleared for a disabled Hub.
std::shared_ptr<ui::Button> ORVLeftSideDrawerViewController::notificationButton() {
  for (const auto& item : navigationItem()->leftBarButtonItems()) {
    if (const auto button = std::dynamic_pointer_cast<ui::Button>(item->customView())) {
      if (button->tag() == kNotificationButtonTag) return button;
    }
  }
  return nullptr;
}

void ORVLeftSideDrawerViewController::notificationButtonPressed() {
  // The step is stored before the list opens, so it is recorded even when there is no drawer to
  // show the list in.
  ORVLeftSideDrawerServices::current().storeNotificationTrayOpenStep();
  showNotificationListWithActivityIndicator(false);
}

// --- Table ---------------------------------------------------------------------------------------

int ORVLeftSideDrawerViewController::numberOfSectionsInTableView(ui::TableView&) {
  // Answers with the count from the last set-up and not from the current state, so that it fits
  // the section numbers the other callbacks look up.
  return static_cast<int>(numberOfSections_);
}

// The guides have one row for each map, and one more when all can be updated: three maps, two of
// them outdated, give four rows, of which row 3 updates all. A number without a section is treated
// like the settings to reach the default branch, which then answers 0.
int ORVLeftSideDrawerViewController::tableViewNumberOfRowsInSection(ui::TableView&, int section) {
  switch (sectionAt(section).value_or(Section::kSettings)) {
    case Section::kMyGuides:
      return static_cast<int>(mapManager()->numberOfDownloadedfMaps()) +
             (showUpdateAllMapsCell_ ? 1 : 0);
    case Section::kAddGuide:
      return 3;
    default:
      return sectionAt(section) ? 1 : 0;
  }
}

// Gives an outdated map a cell with an update button, and other maps the plain subtitle cell. An
// outdated map whose cell layout cannot be loaded gets the plain cell too, so it still has a row.
std::shared_ptr<ui::TableViewCell> ORVLeftSideDrawerViewController::mapCell(
    ui::TableView& tableView, std::int64_t row) {
  const auto map = mapManager()->mapForIndex(row);
  if (!map) return nullptr;
  if (map->outdated()) {
    // Comes before the load below, which looks the cell's layout up by name.
    ORVStoreLayouts::registerLayoutsOnce();
    // This cell is loaded anew for each row and is not taken from the table's store of reusable
    // cells. Each button therefore gets its action once; a reused cell would collect another one
    // at each binding.
    auto cell =
        ui::Nib::loadFirst<ORVMapUpdateTableViewCell>(ORVMapUpdateTableViewCell::kNibName, nullptr);
    if (cell) {
      if (const auto& button = cell->updateButton()) {
        const std::weak_ptr<ORVLeftSideDrawerViewController> weak =
            weakSelf<ORVLeftSideDrawerViewController>();
        button->addTargetActionForControlEvents(
            ui::makeAction("updateButtonTapped:",
                           [weak](ui::Object* sender) {
                             const auto menu = weak.lock();
                             // The action passes on the button and no row number, because the row
                             // may have moved by the time of the tap; updateButtonTapped() works
                             // it out from the button's position.
                             auto* tapped = dynamic_cast<ui::Button*>(sender);
                             if (menu && tapped) menu->updateButtonTapped(*tapped);
                           }),
            ui::kControlEventTouchUpInside);
      }
      cell->bind(*map);
      return cell;
    }
  }
  auto cell = reusedOrNewCell(tableView, kSubtitleCellIdentifier, ui::TableViewCellStyle::Subtitle);
  bindMapCell(*cell, *map);
  return cell;
}

std::shared_ptr<ui::TableViewCell> ORVLeftSideDrawerViewController::tableViewCellForRowAtIndexPath(
    ui::TableView& tableView, const ui::IndexPath& indexPath) {
  const auto section = sectionAt(indexPath.section);
  // The number of maps separates the two kinds of rows in the guides section: rows below it show
  // maps, and the row equal to it updates all. For other sections the maps are not asked.
  const std::int64_t mapCount =
      section == Section::kMyGuides ? mapManager()->numberOfDownloadedfMaps() : 0;
  std::shared_ptr<ui::TableViewCell> cell;
  if (section == Section::kMyGuides && indexPath.row < mapCount) {
    cell = mapCell(tableView, indexPath.row);
    if (cell) cell->setAccessibilityIdentifier("menu.map." + std::to_string(indexPath.row));
  }
  if (!cell) {
    cell = reusedOrNewCell(tableView, kDefaultCellIdentifier, ui::TableViewCellStyle::Default);
    // Image, accessory and alignment are put back first, since a reused cell may come from a row
    // with an icon or from the centred row that updates all.
    cell->imageView()->setImage(ui::Image());
    cell->setAccessoryType(ui::TableViewCellAccessoryType::None);
    cell->textLabel()->setTextAlignment(ui::TextAlignment::Left);
    std::string text;
    std::string image;
    std::string identifier;
    switch (section.value_or(Section::kSettings)) {
      case Section::kUserProfile: {
        // The user is tested again next to the login, so that the name is never read from a null
        // pointer. A logged-in user without a name gets an empty row text.
        const auto user = ORVLeftSideDrawerServices::current().activeUser();
        text = isUserLoggedIn() && user ? user->name().value_or("")
                                        : localized("user_profile_logged_out");
        image = "drawer_user_profile_icon";
        identifier = "menu.profile";
        break;
      }
      case Section::kGlobalSaves:
        text = localized("All Saved Places");
        image = "drawer_all_saved_places_icon";
        identifier = "menu.savedPlaces";
        break;
      case Section::kMyGuides:
        // The last row updates every outdated map.
        text = localized("update_all_guides");
        cell->textLabel()->setTextAlignment(ui::TextAlignment::Center);
        identifier = "menu.updateAll";
        break;
      case Section::kAddGuide: {
        static const char* const kTexts[] = {"search_guide", "browse_guide", "nearby_guide"};
        static const char* const kImages[] = {"drawer_search_for_map_icon", "drawer_map_list_icon",
                                              "drawer_nearby_map_icon"};
        static const char* const kIdentifiers[] = {"menu.searchGuides", "menu.browseGuides",
                                                   "menu.nearbyGuides"};
        // The three arrays above run in parallel, one entry for each of the section's three rows.
        // The clamp keeps the index within them, so a row of 5 would be read as 2. The order has
        // to match tableViewDidSelectRowAtIndexPath(), where row 0 searches, row 1 browses and row
        // 2 shows nearby maps.
        const auto row = std::clamp(indexPath.row, 0, 2);
        text = localized(kTexts[row]);
        image = kImages[row];
        identifier = kIdentifiers[row];
        break;
      }
      case Section::kSettings:
        text = localized("Settings & More");
        image = "drawer_settings_icon";
        identifier = "menu.settings";
        break;
    }
    cell->textLabel()->setText(text);
    // The row that updates all maps has no image and keeps the empty one set above.
    if (!image.empty()) cell->imageView()->setImage(ui::imageNamed(image));
    cell->setAccessibilityIdentifier(identifier);
  }
  // From here on, map cells and default cells are styled alike. This comes after the binding, so
  // it overrides title fonts and colours that a cell's layout or binding has set.
  cell->setBackgroundColor(ui::Color::clear());
  const auto label = cell->textLabel();
  label->setTextColor(ui::Color::white(1));
  label->setFont(ui::Font::system(17));
  label->setMinimumScaleFactor(0.75);
  label->setAdjustsFontSizeToFitWidth(true);
  cell->setTintColor(ui::Color::white(1));
  // A faint white layer marks the selected row, so that the background picture still shows
  // through.
  auto selected = std::make_shared<ui::View>();
  selected->setBackgroundColor(ui::Color::white(1, 0.1));
  cell->setSelectedBackgroundView(selected);
  return cell;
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
    ui::TableView&, int section) {
  // Only the profile section of a logged-out user has a footer, which explains what a profile is
  // good for. tableViewViewForFooterInSection() tests the same condition, and the two have to
  // change together, or the text would lie in a footer of height 0.
  if (sectionAt(section) == Section::kUserProfile && !isUserLoggedIn()) {
    return kLoggedOutProfileFooterHeight;
  }
  return 0.0;
}

std::shared_ptr<ui::View> ORVLeftSideDrawerViewController::tableViewViewForHeaderInSection(
    ui::TableView& tableView, int section) {
  auto header =
      std::make_shared<ui::View>(ui::Rect(0, 0, tableView.bounds().width, kSectionHeaderHeight));
  header->setBackgroundColor(ui::Color::white(0, 0.25));
  auto label = std::make_shared<ui::Label>(ui::Rect(10, 5, 280, 20));
  label->setBackgroundColor(ui::Color::clear());
  label->setTextColor(ui::Color::white(1, 0.6));
  label->setFont(ui::Font::system(13));
  std::string key;
  // The settings have no title: their key stays empty, so the header is just the dark band. A
  // number without a section is treated the same way.
  switch (sectionAt(section).value_or(Section::kSettings)) {
    case Section::kUserProfile:
      key = "my_profile";
      break;
    case Section::kGlobalSaves:
      key = "My Saved Places";
      break;
    case Section::kMyGuides:
      key = "my_guides";
      break;
    case Section::kAddGuide:
      key = "add_guide";
      break;
    case Section::kSettings:
      break;
  }
  // The text is translated first and then put in capitals, as the key itself has to reach the
  // lookup unchanged.
  if (!key.empty()) label->setText(upperCased(localized(key)));
  header->addSubview(label);
  return header;
}

std::shared_ptr<ui::View> ORVLeftSideDrawerViewController::tableViewViewForFooterInSection(
    ui::TableView& tableView, int section) {
  // The height is taken from the method that tells the table the footer's height, so the view and
  // the space reserved for it agree. For most sections that is 0.
  auto footer = std::make_shared<ui::View>(
      ui::Rect(0, 0, tableView.bounds().width,
               tableViewHeightForFooterInSection(tableView, section).value_or(0)));
  footer->setBackgroundColor(ui::Color::white(0, 0.25));
  if (sectionAt(section) == Section::kUserProfile && !isUserLoggedIn()) {
    auto label = std::make_shared<ui::Label>(ui::Rect(20, 0, 240, kLoggedOutProfileFooterHeight));
    label->setBackgroundColor(ui::Color::clear());
    label->setTextColor(ui::Color::white(1, 0.6));
    label->setFont(ui::Font::system(13));
    // 0 means any number of lines, so the text wraps within the 240 points of width.
    label->setNumberOfLines(0);
    label->setLineBreakMode(ui::LineBreakMode::WordWrap);
    label->setText(localized("profile_description_text"));
    footer->addSubview(label);
  }
  return footer;
}

// Sends the tap to the launch method for the section, using the same row order as the cells. A
// number without a section is ignored here, and not treated as the settings as it is for texts.
void ORVLeftSideDrawerViewController::tableViewDidSelectRowAtIndexPath(
    ui::TableView&, const ui::IndexPath& indexPath) {
  const auto section = sectionAt(indexPath.section);
  if (!section) return;
  switch (*section) {
    case Section::kUserProfile:
      launchUserProfile();
      break;
    case Section::kGlobalSaves:
      launchGlobalSavedPlaces();
      break;
    case Section::kMyGuides: {
      // Map rows come first, so a row at or past the number of maps is the one that updates all:
      // with three maps that is row 3.
      if (indexPath.row >= mapManager()->numberOfDownloadedfMaps()) {
        updateAllMaps();
        break;
      }
      const auto map = mapManager()->mapForIndex(indexPath.row);
      if (!map) break;
      // Maps below version 30, and index-searched maps without their style
      // sheet, cannot be opened: their detail offers the new download.
      if (map->version() < kFirstOpenableVersion ||
          (map->supportsQuarrix() && !map->existStyleSheetLocally())) {
        launchMapDetailScreenForMap(map);
      } else {
        launchMapAnimated(map, true);
      }
      break;
    }
    case Section::kAddGuide:
      if (indexPath.row == 0) {
        launchMapSearch();
      } else if (indexPath.row == 1) {
        launchCountryList();
      } else {
        launchNearbyMaps();
      }
      break;
    case Section::kSettings:
      launchSettings();
      break;
  }
}

void ORVLeftSideDrawerViewController::tableViewAccessoryButtonTappedForRowWithIndexPath(
    ui::TableView& tableView, const ui::IndexPath& indexPath) {
  // Only map cells carry a detail button. The test also keeps a row number of another section from
  // being looked up among the maps.
  if (sectionAt(indexPath.section) != Section::kMyGuides) return;
  const auto map = mapManager()->mapForIndex(indexPath.row);
  if (!map) return;
  launchMapDetailScreenForMap(map);
  // A tap on the detail button is not a selection of the row, so the row is marked here, without
  // animation and without scrolling the table.
  tableView.selectRowAtIndexPathAnimatedScrollPosition(indexPath, false,
                                                       ui::TableViewScrollPosition::None);
}

bool ORVLeftSideDrawerViewController::tableViewShouldHighlightRowAtIndexPath(ui::TableView&,
                                                                             const ui::IndexPath&) {
  return true;
}

// --- Centre switching and the map screen
// ------------------------------------------------------------

ui::DrawerController* ORVLeftSideDrawerViewController::drawer() const {
  return drawerController();
}

// Picks the first centre screen. A guide application opens the active map of the pool; otherwise
// the active map of the maps list is opened if there is one, and the map catalogue if not.
std::shared_ptr<ui::ViewController> ORVLeftSideDrawerViewController::initialCenterViewController() {
  if (ORVAppType::isGuideApp()) {
    return rootMapViewControllerForMap(ORVMapDatabasePool::sharedInstance()->activeMap());
  }
  if (const auto active = ORVMapsList::getActiveMap()) return rootMapViewControllerForMap(active);
  return downloadMapsTableViewController();
}

// Prefers the installed catalogue screen and falls back to the standard one, so there is always a
// screen to show. The menu becomes its presentation delegate, which is how a map opened from the
// catalogue comes back to the menu.
std::shared_ptr<ui::NavigationController>
ORVLeftSideDrawerViewController::downloadMapsTableViewController() {
  std::shared_ptr<ORVRootMapsTableViewController> catalogue =
      ORVStoreServices::current().downloadMapsScreen();
  if (!catalogue) catalogue = std::make_shared<ORVDownloadMapsTableViewController>();
  catalogue->setMapViewPresentationDelegate(weakSelf<ORVLeftSideDrawerViewController>());
  catalogue->setHidesBottomBarWhenPushed(true);
  return std::make_shared<ORVUINavigationController>(catalogue);
}

// Makes the given map the active one and builds a map screen for it. A null map is allowed: the
// pool's active map then stays as it is, and the screen gets the default position and zoom. The
// caller has to put the returned controller in place, as nothing is shown here.
std::shared_ptr<ui::NavigationController>
ORVLeftSideDrawerViewController::rootMapViewControllerForMap(const std::shared_ptr<ORVMap>& map) {
  const auto services = ORVLeftSideDrawerServices::current();
  const auto pool = ORVMapDatabasePool::sharedInstance();
  // A pool without a list of maps counts as an empty list, in which case the given map object is
  // used itself.
  const auto installed = pool->maps().value_or(ORVMapSet{});
  // Tile lookups answer nothing until the new screen is set up.
  pool->setSleeping(true);
  std::shared_ptr<ORVMap> opened = map;
  if (map) {
    // The pool's own record of the map, which its tiles and places come from.
    const auto found = std::find_if(installed.begin(), installed.end(), [&](const auto& record) {
      return record->mapId() == map->mapId();
    });
    if (found != installed.end()) opened = *found;
    pool->setActiveMap(opened);
  }

  // These values serve when there is no map: position 0, 0, the standard opening zoom, no location
  // and map id 0. The event below is sent with them all the same.
  device::Coordinate position{0, 0};
  double zoom = ORVMapsList::kOpeningZoom;
  std::optional<device::Location> location;
  std::int64_t mapId = 0;
  if (opened) {
    const ORVMapsList::OpeningView view = ORVMapsList::loadOpeningView(*opened);
    position = view.position;
    zoom = view.zoom;
    location = opened->centerLocation();
    mapId = opened->mapId();
  }
  services.trackEvent(kOpenMapEvent, location, nlohmann::json{{kMapIdProperty, mapId}}, true);

  const auto screen = services.mapViewController();
  auto navigation = std::make_shared<ORVNavigationControllerWithSpecialToolbar>(screen);
  navigation->setToolbarHidden(true);
  // The pool is woken before the view is loaded and positioned, so that the tile lookups this
  // causes get an answer.
  pool->setSleeping(false);
  // The zoom is set on the loaded map view.
  screen->view();
  // The zoom comes first and the centre second; only when both are set does the map view settle.
  // Neither step is animated, as the screen is not visible yet.
  screen->setResolution(zoom);
  screen->setCenterCoordinateAnimated(position, false);
  if (auto view = screen->mapView()) view->settleOntoMap();
  screen->resetMapSearch();

  // Locating starts only if the user has chosen it for the start, and waits when the opt-in popup
  // is about to appear, so that both do not ask for attention at once.
  if (base::UserDefaults::standard().boolForKey(kSearchLocationAtStartKey) &&
      !services.optInPopupWillAppear()) {
    services.startUpdatingLocation();
  }
  services.resetHotelSearch();
  return navigation;
}

void ORVLeftSideDrawerViewController::
    showViewControllerAsCenterViewControllerInDrawerWithAnimationCompletion(
        const std::shared_ptr<ui::ViewController>& controller, bool animated,
        std::function<void()> completion) {
  // The new centre need not be a map screen, so the old target for map requests is dropped here.
  // launchMapAnimatedCompletion() sets it again in its completion; until then requests such as
  // setMarkerViewingMode() do nothing.
  activeMapViewController_.reset();
  auto* container = drawer();
  // Without a drawer the completion is still called, at once, so that a caller waiting for it can
  // go on.
  if (!container) {
    base::logWarning(kLog) << "the side menu lies in no drawer: the centre stays";
    if (completion) completion();
    return;
  }
  // The centre is changed while the drawer still covers part of it, and the completion runs when
  // the drawer has closed. Whether the closing finished or was interrupted is ignored.
  container->setCenterViewController(controller);
  container->closeDrawerAnimatedCompletion(animated, [completion = std::move(completion)](bool) {
    if (completion) completion();
  });
}

void ORVLeftSideDrawerViewController::showViewControllerAsCenterViewControllerInDrawerWithAnimation(
    const std::shared_ptr<ui::ViewController>& controller, bool animated) {
  showViewControllerAsCenterViewControllerInDrawerWithAnimationCompletion(controller, animated,
                                                                          nullptr);
}

// The value of animated only goes into the log line. The completion given below runs in two steps:
// it first notes the new map screen, then calls the caller's completion, which can therefore send
// requests to that screen at once.
void ORVLeftSideDrawerViewController::launchMapAnimatedCompletion(
    const std::shared_ptr<ORVMap>& map, bool animated, std::function<void()> completion) {
  base::logInfo(kLog) << "showing map " << (map ? std::to_string(map->mapId()) : "none")
                      << (animated ? " (animated)" : " (not animated)");
  // The screen is built before the old centre is replaced, so the pool already has its new active
  // map when the screens change.
  const auto navigation = rootMapViewControllerForMap(map);
  const std::weak_ptr<ORVLeftSideDrawerViewController> weak =
      weakSelf<ORVLeftSideDrawerViewController>();
  // Always animated.
  showViewControllerAsCenterViewControllerInDrawerWithAnimationCompletion(
      navigation, true, [weak, navigation, completion = std::move(completion)] {
        if (const auto menu = weak.lock()) {
          // The map screen is the root of its navigation stack. An empty stack, or a root of
          // another kind, leaves no target for map requests.
          const auto stack = navigation->viewControllers();
          menu->activeMapViewController_ =
              stack.empty() ? nullptr
                            : std::dynamic_pointer_cast<ORVMapViewController>(stack.front());
        }
        if (completion) completion();
      });
}

void ORVLeftSideDrawerViewController::launchMapAnimated(const std::shared_ptr<ORVMap>& map,
                                                        bool animated) {
  launchMapAnimatedCompletion(map, animated, nullptr);
}

// Opens the first map that is left, or the catalogue when there is none. It relies on the
// manager's current list, so the deletion must already have been read into it.
void ORVLeftSideDrawerViewController::launchOtherMapAfterMapDeletion() {
  const auto& manager = mapManager();
  if (manager->numberOfDownloadedfMaps() > 0) {
    if (const auto first = manager->mapForIndex(0)) {
      launchMapAnimated(first, true);
      return;
    }
  }
  launchCountryList();
}

// --- Menu actions -----------------------------------------------------------------------------

void ORVLeftSideDrawerViewController::launchGlobalSavedPlaces() {
  const auto services = ORVLeftSideDrawerServices::current();
  // The null JSON stands for no properties, and false keeps the event from being tracked on the
  // Hub.
  services.trackEvent(kGlobalPlacesEvent, std::nullopt, nlohmann::json(), false);
  const bool newUser = services.isNewUser();
  if (listViewNavController_) {
    // The kind of the cached screen is told from the root of its stack, since no flag records it.
    // A new user needs the favorites screen and others the overview of lists: a favorites screen
    // cached for a new user is dropped once the user is no longer new. An empty stack matches
    // neither kind and is dropped too.
    const auto stack = listViewNavController_->viewControllers();
    const auto first = stack.empty() ? nullptr : stack.front();
    const bool pinned = std::dynamic_pointer_cast<ORVFavoritesViewController>(first) != nullptr;
    const bool lists =
        std::dynamic_pointer_cast<ORVManageListTableViewController>(first) != nullptr;
    // The user's kind changed (a first personal list): the cached screen goes.
    if (newUser ? !pinned : !lists) listViewNavController_.reset();
  }
  // The screen is kept after it is built, so coming back to it finds the same navigation stack. It
  // is built anew after a change of user, a finished sync or another reload of the content, as
  // these clear the cache.
  if (!listViewNavController_) {
    const auto map = ORVMapDatabasePool::sharedInstance()->activeMap();
    std::shared_ptr<ui::ViewController> screen;
    if (newUser) {
      auto node = std::make_shared<ORVGuideStructurePinned>(localized("Saved Places"));
      node->setGuideStructureMap(map);
      auto favorites = std::make_shared<ORVFavoritesViewController>(node, map);
      favorites->setMapViewPresentationDelegate(weakSelf<ORVLeftSideDrawerViewController>());
      favorites->setRefreshHeaderActivated(true);
      favorites->setDoNotShowAccessoryDetailDisclosureButton(true);
      favorites->setShowRightSidedButton(true);
      screen = favorites;
    } else {
      auto manage = std::make_shared<ORVManageListTableViewController>();
      manage->setMapViewPresentationDelegate(weakSelf<ORVLeftSideDrawerViewController>());
      manage->setOpenedFromMapView(true);
      // Without an active map there is no centre to hand over, so the screen keeps its own.
      if (map) manage->setCenterCoordinate(map->center());
      manage->navigationItem()->setBackBarButtonItem(
          ui::BarButtonItem::withTitle(localized("Lists"), ui::BarButtonItemStyle::Bordered, {}));
      screen = manage;
    }
    listViewNavController_ = std::make_shared<ORVUINavigationController>(screen);
  }
  showViewControllerAsCenterViewControllerInDrawerWithAnimation(listViewNavController_, true);
}

void ORVLeftSideDrawerViewController::launchMapDetailScreenForMap(
    const std::shared_ptr<ORVMap>& map) {
  if (!map) return;
  // The request carries the map twice: as the catalogue lists it under the same id, and as it is
  // installed. The detail screen needs both to offer an update.
  ORVMapDetailRequest request;
  request.mapViewPresentationDelegate = weakSelf<ORVLeftSideDrawerViewController>();
  request.onServerMap = ORVMapCatalogue::getDownloadMapWithMapID(map->mapId());
  request.downloadedMap = map;
  const auto detail = ORVStoreServices::current().mapDetailScreen(request);
  // The centre is left as it was when no screen can be made, and the current target for map
  // requests stays valid.
  if (!detail) {
    base::logWarning(kLog) << "no map detail screen: the centre stays";
    return;
  }
  detail->setHidesBottomBarWhenPushed(true);
  showViewControllerAsCenterViewControllerInDrawerWithAnimation(
      std::make_shared<ORVUINavigationController>(detail), true);
}

void ORVLeftSideDrawerViewController::launchCountryList() {
  showViewControllerAsCenterViewControllerInDrawerWithAnimation(downloadMapsTableViewController(),
                                                                true);
}

void ORVLeftSideDrawerViewController::launchMapSearch() {
  // The weak reference to the menu makes it the one that opens a map chosen in the search.
  const auto search =
      ORVSearchForMapsTableViewController::create(weakSelf<ORVLeftSideDrawerViewController>());
  const auto navigation = std::make_shared<ORVUINavigationController>(search);
  // Sets the centre itself instead of using the shared method, because that one would drop
  // activeMapViewController_.
  auto* container = drawer();
  if (!container) {
    base::logWarning(kLog) << "the side menu lies in no drawer: the centre stays";
    return;
  }
  // The map screen launched last stays the one the presentation goes to.
  container->setCenterViewController(navigation);
  // The search field gets the focus only after the drawer has closed. The screen is held weakly,
  // as it may have been replaced by then.
  const std::weak_ptr<ORVSearchForMapsTableViewController> weakSearch = search;
  container->closeDrawerAnimatedCompletion(true, [weakSearch](bool) {
    if (const auto screen = weakSearch.lock()) screen->setFocusToSearchBar();
  });
}

void ORVLeftSideDrawerViewController::launchNearbyMaps() {
  auto nearby = ORVStoreServices::current().nearbyScreen();
  // There is no standard screen to fall back on here, unlike in the catalogue, so the menu just
  // logs and stays as it is.
  if (!nearby) {
    base::logWarning(kLog) << "no nearby maps screen: the centre stays";
    return;
  }
  nearby->setMapViewPresentationDelegate(weakSelf<ORVLeftSideDrawerViewController>());
  showViewControllerAsCenterViewControllerInDrawerWithAnimation(
      std::make_shared<ORVUINavigationController>(nearby), true);
}

void ORVLeftSideDrawerViewController::launchSettings() {
  const auto settings = ORVSettingsScreenFactory::settingsOverview({});
  showViewControllerAsCenterViewControllerInDrawerWithAnimation(
      std::make_shared<ORVUINavigationController>(settings), true);
}

void ORVLeftSideDrawerViewController::launchUserProfile() {
  // A user may exist without being logged in; the profile screen opens for that user too, and only
  // a missing user stops it.
  auto user = ORVLeftSideDrawerServices::current().activeUser();
  if (!user) {
    // The profile screen shows a user; the Hub has none yet.
    base::logWarning(kLog) << "no active Hub user: the profile stays closed";
    return;
  }
  auto profile = std::make_shared<ORVOwnUserProfileTableViewController>();
  profile->setRefreshHeaderActivated(true);
  profile->setHubUser(std::move(user));
  profile->setMapViewPresentationDelegate(weakSelf<ORVLeftSideDrawerViewController>());
  auto navigation = std::make_shared<ORVUINavigationController>(profile);
  navigation->setToolbarHidden(true);
  showViewControllerAsCenterViewControllerInDrawerWithAnimation(navigation, true);
}

void ORVLeftSideDrawerViewController::showNotificationListWithActivityIndicator(
    bool showActivityIndicator) {
  // The notification list belongs to no row of the menu, so the mark on the row chosen last is
  // taken away.
  if (tableView_) {
    if (const auto selected = tableView_->indexPathForSelectedRow()) {
      tableView_->deselectRowAtIndexPathAnimated(*selected, true);
    }
  }
  const auto list = ORVUIViewControllerFactory::notifcationNavControllerShowActivityIndicatorView(
      weakSelf<ORVLeftSideDrawerViewController>(), showActivityIndicator);
  auto* container = drawer();
  // Like the map search, this sets the centre directly, and so the map screen opened last remains
  // the target for map requests.
  if (!container || !list) {
    base::logWarning(kLog) << "the side menu lies in no drawer: the notification list stays closed";
    return;
  }
  container->setCenterViewController(list);
  container->closeDrawerAnimatedCompletion(true);
}

// Starts with the maps that are outdated now, not with those counted at the last set-up. When the
// download ends, finishedMapsDownloadDialogue() is called on the menu as the delegate, so it is
// set again here before the start.
void ORVLeftSideDrawerViewController::updateAllMaps() {
  const auto& controller = downloadController();
  controller->setDelegate(weakSelf<ORVLeftSideDrawerViewController>());
  controller->updateMaps(mapManager()->outdatedMaps());
}

void ORVLeftSideDrawerViewController::updateButtonTapped(ui::Button& button) {
  if (!tableView_) return;
  // Converts the button's upper left corner into the table's coordinates and asks which row lies
  // there. This gives the right row even after rows have moved since the cell was made.
  const ui::Point origin = button.convertPointToView({0, 0}, tableView_.get());
  const auto indexPath = tableView_->indexPathForRowAtPoint(origin);
  // A button that lies in no row any more, or a row without a map, ends the action without a
  // change.
  if (!indexPath) return;
  const auto map = mapManager()->mapForIndex(indexPath->row);
  if (!map) return;
  launchMapDetailScreenForMap(map);
  tableView_->selectRowAtIndexPathAnimatedScrollPosition(*indexPath, false,
                                                         ui::TableViewScrollPosition::None);
}

void ORVLeftSideDrawerViewController::inviteFriendsDialogue() {
  const auto& controller = inviteFriendsController();
  auto* navigation = navigationController();
  // The action sheet has to start from something visible: the toolbar when it is shown, else the
  // menu's own view. This is decided at each call, as the toolbar can be hidden in between.
  if (!navigation || navigation->isToolbarHidden()) {
    controller->setActionSheetShowFromElement(view());
  } else {
    controller->setActionSheetShowFromElement(navigation->toolbar());
  }
  controller->setViewControllerDelegate(self<ui::ViewController>());
  controller->startInviteFriendsDialog();
}

void ORVLeftSideDrawerViewController::showArventoOptinScreen() {
  ORVLeftSideDrawerServices::current().showOptInScreen();
}

// --- Map presentation ------------------------------------------------------------------------

void ORVLeftSideDrawerViewController::
    viewControllerRequestPresentationOfMapViewAnimatedAndCompletion(
        ui::ViewController&, bool, std::function<void()> completion) {
  // A screen that wants the map asks the menu for it here. The drawer is opened first and the map
  // launched once it is open, as launching closes the drawer again over the new centre. The null
  // map keeps the pool's active map, so the asking screen has to make its map active beforehand.
  const std::weak_ptr<ORVLeftSideDrawerViewController> weak =
      weakSelf<ORVLeftSideDrawerViewController>();
  auto launch = [weak, completion = std::move(completion)](bool) {
    if (const auto menu = weak.lock()) menu->launchMapAnimatedCompletion(nullptr, true, completion);
  };
  // Without a drawer there is nothing to wait for, and the launch runs at once.
  if (auto* container = drawer()) {
    container->openDrawerSideAnimatedCompletion(ui::DrawerSide::Left, true, std::move(launch));
  } else {
    launch(true);
  }
}

// The target is read when the posted block runs, not when this is called, so a map screen set in
// the meantime is the one that shows the place. If there is none by then, the request is dropped.
void ORVLeftSideDrawerViewController::showMapObjectWithLabel(
    const std::shared_ptr<ORVGenericMapObject>& place, bool label) {
  const std::weak_ptr<ORVLeftSideDrawerViewController> weak =
      weakSelf<ORVLeftSideDrawerViewController>();
  // Always after the current main-queue work, so that a screen launched by
  // it is in place.
  base::RunLoop::main().post([weak, place, label] {
    const auto menu = weak.lock();
    if (const auto screen = menu ? menu->activeMapViewController_ : nullptr) {
      screen->showMapObjectWithLabel(place, label);
    }
  });
}

std::optional<ui::Rect> ORVLeftSideDrawerViewController::showMapObjects(
    const std::vector<std::shared_ptr<ORVGenericMapObject>>& places) {
  // Answers at once, unlike showMapObjectWithLabel(), because the caller needs the rectangle back.
  // Without a map screen there is none.
  if (!activeMapViewController_) return std::nullopt;
  return activeMapViewController_->showMapObjects(places);
}

// Like the other map requests, this goes to the map screen opened last and is ignored while there
// is none.
void ORVLeftSideDrawerViewController::setMarkerViewingMode() {
  if (activeMapViewController_) activeMapViewController_->setMarkerViewingMode();
}

void ORVLeftSideDrawerViewController::setCenterCoordinateAnimated(
    const device::Coordinate& coordinate, bool) {
  // The menu centres without animation.
  if (activeMapViewController_)
    activeMapViewController_->setCenterCoordinateAnimated(coordinate, false);
}

void ORVLeftSideDrawerViewController::setMapRectangleAnimated(const ui::Rect& rectangle,
                                                              bool animated) {
  if (activeMapViewController_)
    activeMapViewController_->setMapRectangleAnimated(rectangle, animated);
}

void ORVLeftSideDrawerViewController::resetMapTileCache() {
  if (activeMapViewController_) activeMapViewController_->resetMapTileCache();
}

// The screens opened from the menu are set as the drawer's centre and not presented over another
// screen, so there is nothing to dismiss.
void ORVLeftSideDrawerViewController::
    dismissViewControllerUsingCurrentPresentationContextWithAnimation(ui::ViewController&, bool) {}

// --- Download controller ---------------------------------------------------------------------

void ORVLeftSideDrawerViewController::finishedMapsDownloadDialogue() {
  // The database is read before anything else, as the count of outdated maps and the section
  // set-up both use the manager's list. The flag for the extra row is renewed here too, because
  // reloadContent() may put the set-up off until the menu appears again.
  mapManager()->reloadDLMapsDataFromDB();
  showUpdateAllMapsCell_ = mapManager()->outdatedMaps().size() > 1;
  reloadContent();
}

// These callbacks of the download controller leave the menu as it is: only a finished download of
// maps changes its rows.
void ORVLeftSideDrawerViewController::finishedMapsListDownloadDialogue() {}
void ORVLeftSideDrawerViewController::canceledDownload() {}
void ORVLeftSideDrawerViewController::downloadFailed() {}
void ORVLeftSideDrawerViewController::dismissDownloadViewAndShowMap(
    const std::shared_ptr<ORVMap>&) {}
