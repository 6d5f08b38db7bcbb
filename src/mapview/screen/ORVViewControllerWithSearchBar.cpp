/*
 * Builds and tears down the controls around the map and keeps them in step with location and
 * notification events. Loading runs in two steps: loadView() makes the tablet's toolbar and search
 * bar, and viewDidLoad() then adds the observers, the location button, the result table and the
 * search display, for which a phone makes its own bars. Taps leave through actions bound to
 * virtual hooks, so a derived screen decides what they do. The location mode links the rest: it
 * sets the button's look and decides whether the delayed switch-off of the location service may
 * run. Work put off to the main run loop holds the screen weakly, or not at all, so it can't keep
 * a closed screen alive.
 */
#include "mapview/screen/ORVViewControllerWithSearchBar.h"

#include <algorithm>

#include "hub/ORVHubSyncPolicyController.h"
#include "mapview/screen/ORVLocationButton.h"
#include "menu/navigation/ORVDrawerNavigationItem.h"
#include "places/ORVSearchThread.h"
#include "platform/base/RunLoop.h"
#include "platform/base/UserDefaults.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/PopoverController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Toolbar.h"
#include "shell/ORVAppType.h"
#include "shell/ORVCLLocation.h"
#include "shell/ORVDeviceInformationSingleton.h"
#include "shell/ORVLocalization.h"
#include "shell/ui/ORVNavigationControllerWithSpecialToolbar.h"
#include "shell/ui/ORVUserInterfaceUtil.h"

namespace {

// The run-loop key of the pending switch-off of the location service.
std::string turnOffKey(const void* screen) {
  // The address makes the key different for each living screen, so cancelling one screen's
  // switch-off leaves another's pending.
  return "ORVViewControllerWithSearchBar.turnOffLocation." +
         std::to_string(reinterpret_cast<std::uintptr_t>(screen));
}

}  // namespace

// The three channels come to about 0.969, 0.275 and 0.239, with full opacity.
ui::Color ORVViewControllerWithSearchBar::searchBarColor() {
  // Single precision, as the bars were always drawn.
  return ui::Color{static_cast<float>(247.0 / 255), static_cast<float>(70.0 / 255),
                   static_cast<float>(61.0 / 255), 1};
}

ORVViewControllerWithSearchBar::ORVViewControllerWithSearchBar() = default;

ORVViewControllerWithSearchBar::~ORVViewControllerWithSearchBar() {
  // A screen made later can get the same address and so the same key; cancelling here keeps this
  // screen's pending call from sitting under it.
  base::RunLoop::main().cancelPerforms(turnOffKey(this));
  // Detach from the search thread only while it still delivers here.
  if (auto thread = searchThread_ ? searchThread_ : ORVSearchThread::sharedInstance()) {
    if (!thread->delegate()) thread->setDelegate({});
  }
  if (locationButton_) locationButton_->setNavControllerDelegate({});
  // The search display can have other owners and outlive the screen, so its links back are cut
  // before the fields go.
  if (mySearchController_) {
    mySearchController_->setDelegate({});
    mySearchController_->setSearchResultsDataSource({});
    mySearchController_->setSearchResultsDelegate({});
  }
  if (navigationBarSearchBar_) navigationBarSearchBar_->setDelegate({});
}

// The hook is a pointer to a virtual member, so a tap runs the derived screen's override. The
// selector text is more than a label: updateNotificationBarButton() looks for an item by it, so
// both places must keep the same spelling.
ui::Action ORVViewControllerWithSearchBar::screenAction(
    void (ORVViewControllerWithSearchBar::*hook)(ui::Object*), const char* selector) {
  return ui::makeAction(self<ORVViewControllerWithSearchBar>(), hook, selector);
}

// --- View lifecycle ---------------------------------------------------------

void ORVViewControllerWithSearchBar::loadView() {
  ORVUIViewController::loadView();
  view()->setBackgroundColor(ui::Color::white(1));
  // A phone has no toolbar, and its search bars are made in viewDidLoad(); toolbar_ stays null
  // there, which the toolbar methods test for.
  if (!ui::isPad()) return;
  // The tablet layout: a toolbar along the top whose first item is left to
  // the screen (the map chooser's button), then the search bar.
  const ui::Rect bounds = view()->bounds();
  // The bar starts 20 points down and is 44 high, so it ends at 64.
  toolbar_ = std::make_shared<ui::Toolbar>(ui::Rect(0, 20, bounds.width, 44));
  toolbar_->setAutoresizingMask(ui::kAutoresizingFlexibleWidth);
  firstToolbarItem_ = ui::BarButtonItem::fixedSpace(8);
  displaySearchBar_ = std::make_shared<ORVSearchBar>(ui::Rect(0, 0, 280, 44));
  displaySearchBar_->setAccessibilityIdentifier("map.search");
  // The bar sits on the toolbar's own colour: only its field shows.
  displaySearchBar_->setBarTintColor(ui::Color::clear());
  searchbarBarButtonItem_ = ui::BarButtonItem::withCustomView(displaySearchBar_);
  // These two items are a start only; setupToolbarTablet() later puts the full row in their place.
  toolbar_->setItems({firstToolbarItem_, searchbarBarButtonItem_});
  view()->addSubview(toolbar_);
}

// The time to call this is after loadView(), which puts an 8-point space in the field, and before
// setupToolbarTablet(), which takes the item into the full row. The toolbar is set to just two
// items here, so after a later call the other buttons are back only once setupToolbarTablet() has
// run again.
void ORVViewControllerWithSearchBar::setFirstToolbarItem(std::shared_ptr<ui::BarButtonItem> item) {
  firstToolbarItem_ = std::move(item);
  if (toolbar_) toolbar_->setItems({firstToolbarItem_, searchbarBarButtonItem_});
}

void ORVViewControllerWithSearchBar::viewDidLoad() {
  ORVUIViewController::viewDidLoad();
  if (toolbar_) toolbar_->setTranslucent(false);

  // The handlers hold the screen weakly: a registration doesn't keep it alive, and a notification
  // that comes after its end does nothing.
  std::weak_ptr<ORVViewControllerWithSearchBar> weak = self<ORVViewControllerWithSearchBar>();
  auto& center = base::NotificationCenter::defaultCenter();
  observers_.push_back(
      center.addObserver("newLocation", nullptr, [weak](const base::Notification& n) {
        if (auto s = weak.lock()) s->setNewLocation(n);
      }));
  observers_.push_back(
      center.addObserver("locationError", nullptr, [weak](const base::Notification& n) {
        if (auto s = weak.lock()) s->locationErrorOccurred(n);
      }));
  observers_.push_back(
      center.addObserver("notifChange", nullptr, [weak](const base::Notification&) {
        if (auto s = weak.lock()) {
          s->updateNotificationBarButton();
        }
      }));

  // Made before the phone and tablet paths part, because setupToolbarTablet() puts the button in
  // its row without a null test.
  locationButton_ = ORVLocationButton::initLocationButtonWithTargetActionForMetroMap(
      screenAction(&ORVViewControllerWithSearchBar::tappedLocationButton, "tappedLocationButton:"),
      false);

  auto contents = self<ui::ViewController>();
  auto me = self<ORVViewControllerWithSearchBar>();
  searchTableController_ = std::make_shared<ORVSearchTableController>();
  // A tapped result row shows the place on the map; its rows carry no
  // detail button of their own.
  searchTableController_->setDoNotShowAccessoryDetailDisclosureButton(true);
  searchTableController_->setDelegate(me);
  // Reads mySearchController_ when it is called, not when it is defined, so each path must make
  // the search display first.
  const auto connectResults = [this] {
    mySearchController_->setSearchResultsDataSource(searchTableController_);
    mySearchController_->setSearchResultsDelegate(searchTableController_);
  };
  if (ui::isPad()) {
    if (ORVDeviceInformationSingleton::isIOS8Version()) {
      displaySearchBar_->setFixIOS8iPadPOISearchIndicator(true);
    }
    mySearchController_ =
        std::make_shared<ui::SearchDisplayController>(displaySearchBar_, contents);
    mySearchController_->attach();
    mySearchController_->setDelegate(me);
    displaySearchBar_->setDelegate(me);
    connectResults();
    setupToolbarTablet();
    return;
  }

  // The cast gives null without a navigation controller or with one of another class; the button
  // then has no navigation delegate.
  if (auto* nav =
          dynamic_cast<ORVNavigationControllerWithSpecialToolbar*>(navigationController())) {
    locationButton_->setNavControllerDelegate(
        nav->self<ORVNavigationControllerWithSpecialToolbar>());
  }
  // The location mode is kept when the view unloads, so a newly made button takes over the present
  // mode here, without animation.
  updateLocationButtonAppeareanceAnimated(false);

  displaySearchBar_ = std::make_shared<ORVSearchBar>(ui::Rect(0, 20, 320, 44));
  displaySearchBar_->setAccessibilityIdentifier("map.search");
  // The image is 64 points high for a bar of 44: the bar's height plus the 20 points above it.
  displaySearchBar_->setBackgroundImageForBarPositionBarMetrics(
      ORVUserInterfaceUtil::imageWithColorWithSize(searchBarColor(), {320, 64}),
      ui::BarPosition::Any, ui::BarMetrics::Default);
  displaySearchBar_->setAutoresizingMask(ui::kAutoresizingFlexibleWidth);
  displaySearchBar_->setDelegate(self<ORVViewControllerWithSearchBar>());
  mySearchController_ = std::make_shared<ui::SearchDisplayController>(displaySearchBar_, contents);
  mySearchController_->attach();
  mySearchController_->setDelegate(me);
  connectResults();

  // Both conditions must hold for the width of 200; a guide edition without the card still gets
  // 320.
  const double width = ORVAppType::isGuideApp() && ORVAppType::hasMetroCard() ? 200 : 320;
  navigationBarSearchBar_ = std::make_shared<ORVSearchBar>(ui::Rect(0, 0, width, 44));
  navigationBarSearchBar_->setAccessibilityIdentifier("map.search");
  navigationBarSearchBar_->setDelegate(self<ORVViewControllerWithSearchBar>());
  navigationBarSearchBar_->setPlaceholder(ORVLocalization::localizedString("Search"));
  navigationBarSearchBar_->setShowsBookmarkButton(false);
  navigationBarSearchBar_->layer().setBorderWidth(1);
  navigationBarSearchBar_->layer().setBorderColor(searchBarColor());
  navigationItem()->setTitleView(navigationBarSearchBar_);
}

void ORVViewControllerWithSearchBar::viewWillDisappear(bool animated) {
  ORVUIViewController::viewWillDisappear(animated);
  // Keeps a result table laid over the map from staying behind when the screen goes.
  removeSearchResultsTableViewFromSuperView();
}

void ORVViewControllerWithSearchBar::viewDidUnload() {
  showOnMapItem_.reset();
  scrollAndFilterBar_.reset();
  searchTableController_.reset();
  navigationBarSearchBar_.reset();
  toolbar_.reset();
  // The links are cut before the release, since another owner may still hold the search display.
  if (mySearchController_) {
    mySearchController_->setDelegate({});
    mySearchController_->setSearchResultsDataSource({});
    mySearchController_->setSearchResultsDelegate({});
    mySearchController_.reset();
  }
  if (locationButton_) locationButton_->setNavControllerDelegate({});
  locationButton_.reset();
  // viewDidLoad() adds its three observers anew at each load; without this a second load would
  // leave six tokens in the list.
  observers_.clear();
  menuObservers_.clear();
  ORVUIViewController::viewDidUnload();
}

// --- Toolbar ----------------------------------------------------------------

std::shared_ptr<ui::BarButtonItem> ORVViewControllerWithSearchBar::makeNotificationItem() {
  const auto action = screenAction(&ORVViewControllerWithSearchBar::tappedNotificationsButton,
                                   "tappedNotificationsButton:");
  // With new notifications the item wraps a button, and the action sits on that button rather than
  // on the item. The item can then not be found by its selector, which is why the button carries a
  // tag.
  if (ORVDrawerNavigationItem::hasNewNotifications()) {
    auto button = std::make_shared<ui::Button>(ui::Rect(0, 0, 30, 30), ui::ButtonType::Custom);
    button->setShowsTouchWhenHighlighted(true);
    button->setImageForState(ui::imageNamed("info_bubble_on"), ui::kControlStateNormal);
    button->setTag(kNotificationButtonTag);
    button->addTargetActionForControlEvents(action, ui::kControlEventTouchUpInside);
    auto item = ui::BarButtonItem::withCustomView(button);
    item->setAccessibilityIdentifier("map.notifications");
    return item;
  }
  auto item = ui::BarButtonItem::withImage(ui::imageNamed("info_bubble_off"),
                                           ui::BarButtonItemStyle::Plain, action);
  // The two opposite values cancel out, so the image is shifted by 2 points and keeps its size.
  item->setImageInsets({2, 0, -2, 0});
  item->setAccessibilityIdentifier("map.notifications");
  return item;
}

void ORVViewControllerWithSearchBar::setupToolbarTablet() {
  // Null on a phone and after the view has unloaded.
  if (!toolbar_) return;
  using Item = std::shared_ptr<ui::BarButtonItem>;
  const auto imageItem = [this](const char* image,
                                void (ORVViewControllerWithSearchBar::*hook)(ui::Object*),
                                const char* selector, const char* id) {
    auto item = ORVUserInterfaceUtil::createToolbarBarButtonItemWithImageTargetAction(
        image, screenAction(hook, selector));
    item->setAccessibilityIdentifier(id);
    return item;
  };
  std::vector<Item> items;
  if (firstToolbarItem_) items.push_back(firstToolbarItem_);
  if (searchbarBarButtonItem_) items.push_back(searchbarBarButtonItem_);
  // The selector text differs from the hook's name here; the hook pointer decides which method
  // runs.
  items.push_back(imageItem("ToolbarBookmark",
                            &ORVViewControllerWithSearchBar::bookmarkButtonClicked,
                            "searchBarBookmarkButtonClicked:", "map.bookmarks"));
  items.push_back(ui::BarButtonItem::fixedSpace(2));
  items.push_back(imageItem("ToolbarBrowse", &ORVViewControllerWithSearchBar::tappedBrowseButton,
                            "tappedBrowseButton:", "map.browse"));
  items.push_back(ui::BarButtonItem::fixedSpace(2));
  items.push_back(imageItem("ToolbarRatings",
                            &ORVViewControllerWithSearchBar::tappedRecommendedButton,
                            "tappedRecommendedButton:", "map.ratings"));
  const Item space15 = ui::BarButtonItem::fixedSpace(15);
  items.push_back(space15);
  items.push_back(space15);
  // The Hub's state is read only when the row is built. After it changes, this method has to run
  // again, because updateNotificationBarButton() swaps an existing notification item but never
  // adds or removes one.
  if (ORVHubSyncPolicyController::sharedInstance()->hubEnabled()) {
    items.push_back(makeNotificationItem());
    items.push_back(imageItem("ToolbarMe", &ORVViewControllerWithSearchBar::tappedUserButton,
                              "tappedUserButton:", "map.user"));
  } else {
    items.push_back(imageItem("ToolBarSettings",
                              &ORVViewControllerWithSearchBar::toggleBetweenMainAndConfigView,
                              "toggleBetweenMainAndConfigView:", "map.settings"));
  }
  // Flexible spaces share the free width. With the transport button between them it sits midway in
  // the gap; without it the two simply push the location button to the right end.
  items.push_back(ui::BarButtonItem::flexibleSpace());
  if (ORVAppType::isGuideApp() && ORVAppType::hasMetroCard()) {
    items.push_back(imageItem("ToolBarPubTransIcon",
                              &ORVViewControllerWithSearchBar::tappedMetroButton,
                              "tappedMetroButton:", "map.metro"));
  }
  items.push_back(ui::BarButtonItem::flexibleSpace());
  items.push_back(locationButton_);
  items.push_back(ui::BarButtonItem::fixedSpace(2));
  toolbar_->setItemsAnimated(std::move(items), false);
}

void ORVViewControllerWithSearchBar::updateNotificationBarButton() {
  std::weak_ptr<ORVViewControllerWithSearchBar> weak = self<ORVViewControllerWithSearchBar>();
  // The screen may close or unload its view before this pass comes, so both the screen and the
  // toolbar are tested again inside.
  base::RunLoop::main().post([weak] {
    auto s = weak.lock();
    if (!s) return;
    if (!ui::isPad()) {
      s->addIPhoneNavigationBarButtonItems();
      return;
    }
    if (!s->toolbar_) return;
    // The notification item is the one that sends tappedNotificationsButton:
    // or carries the badge button's tag; by index it would be a fixed space
    // in some editions and the settings button with the Hub off.
    auto items = s->toolbar_->items();
    // Both tests are needed: the plain item is known by its selector, the badge item only by its
    // button's tag. An item without a custom view fails the second test without being
    // dereferenced.
    const auto found = std::find_if(items.begin(), items.end(), [](const auto& item) {
      const auto custom = item->customView();
      return item->actionSelector() == "tappedNotificationsButton:" ||
             (custom && custom->tag() == kNotificationButtonTag);
    });
    if (found == items.end()) return;
    auto item = s->makeNotificationItem();
    // makeNotificationItem() sets these insets on the plain item only; here the badge item gets
    // them too.
    item->setImageInsets({2, 0, -2, 0});
    *found = item;
    s->toolbar_->setItemsAnimated(std::move(items), false);
  });
}

// Safe to repeat: each call sets the buttons anew, which is how a phone refreshes them after a
// "notifChange".
void ORVViewControllerWithSearchBar::addIPhoneNavigationBarButtonItems() {
  addMenuButton();
  auto bookmarks = ORVUserInterfaceUtil::createToolbarBarButtonItemWithImageTargetAction(
      "ToolbarBookmark", screenAction(&ORVViewControllerWithSearchBar::bookmarkButtonClicked,
                                      "searchBarBookmarkButtonClicked:"));
  bookmarks->setAccessibilityIdentifier("map.bookmarks");
  navigationItem()->setRightBarButtonItem(bookmarks);
}

void ORVViewControllerWithSearchBar::addMenuButton() {
  // Assigning drops the tokens of an earlier call, so repeated refreshes don't pile up observers.
  menuObservers_ = ORVDrawerNavigationItem::configureMenuNavigationItem(self<ui::ViewController>());
}

// --- Location mode ----------------------------------------------------------

void ORVViewControllerWithSearchBar::updateLocationButtonAppeareanceAnimated(bool animated) {
  // Setting the mode doesn't touch the button, so code that changes locationMode_ calls this
  // afterwards. Modes 0 and 3 both fall to the default and give the normal look.
  if (!locationButton_) return;
  switch (locationMode_) {
    case kLocationModeFixed:
      locationButton_->changeToFixedLocationAnimated(animated);
      break;
    case kLocationModeFixedDirection:
      locationButton_->changeToFixedDirectionLocationAnimated(animated);
      break;
    default:
      locationButton_->changeToNormalAnimated(animated);
      break;
  }
}

void ORVViewControllerWithSearchBar::setNewLocation(const base::Notification&) {
  // Only the spinner changes; the location mode stays as it was.
  if (locationButton_) locationButton_->hideActivityIndicatorAnimated(true);
}

void ORVViewControllerWithSearchBar::locationErrorOccurred(const base::Notification& notification) {
  // The spinner is tested before it is hidden, because it tells whether someone is waiting. Errors
  // that come without it reset the mode with no alert.
  if (locationButton_ && locationButton_->showingActivityIndicator()) {
    locationButton_->hideActivityIndicatorAnimated(true);
    // The screen is the alert's delegate, and the tag identifies this alert to it. When the
    // notification yields no message the title is empty.
    auto alert = std::make_shared<ui::AlertView>(
        ORVCLLocation::errorMessageFromNotification(notification).value_or(""), "",
        self<ORVViewControllerWithSearchBar>(), ORVLocalization::localizedString("Ok"),
        std::vector<std::string>{ORVLocalization::localizedString("Help")});
    alert->setTag(kLocationErrorAlertTag);
    alert->show();
  }
  locationMode_ = kLocationModeNone;
  updateLocationButtonAppeareanceAnimated(true);
}

void ORVViewControllerWithSearchBar::checkIfTurnOffLocate() {
  auto& loop = base::RunLoop::main();
  // Cancelling comes before the tests, so a call made once the map follows the user also drops a
  // switch-off planned earlier. Each call restarts the wait: with calls at 0 and 100 seconds the
  // service stops at 250, not at 150.
  loop.cancelPerforms(turnOffKey(this));
  if (base::UserDefaults::standard().boolForKey(kSearchLocationAtStartKey)) return;
  if (locationMode_ == kLocationModeFixed || locationMode_ == kLocationModeFixedDirection) return;
  std::weak_ptr<ORVViewControllerWithSearchBar> weak = self<ORVViewControllerWithSearchBar>();
  loop.performAfter(turnOffKey(this), kTurnOffLocationDelay, [weak] {
    if (auto s = weak.lock()) s->turnOffLocation();
  });
}

void ORVViewControllerWithSearchBar::turnOffLocation() {
  // The setting and the mode may have changed during the 150 seconds, so both are tested again
  // when the time is up.
  if (base::UserDefaults::standard().boolForKey(kSearchLocationAtStartKey)) return;
  if (locationMode_ == kLocationModeFixed || locationMode_ == kLocationModeFixedDirection) return;
  if (auto location = ORVCLLocation::sharedInstance()) location->stopUpdatingLocation();
}

void ORVViewControllerWithSearchBar::createDownloadErrorAlertWithMessage(
    const std::string& message) {
  // The text is copied because the caller may have returned by the time this runs. Neither the
  // screen nor a delegate is involved, so the alert appears even if the screen has closed.
  base::RunLoop::main().post([message] {
    auto alert =
        std::make_shared<ui::AlertView>(message, "", std::weak_ptr<ui::AlertViewDelegate>(),
                                        ORVLocalization::localizedString("Ok"));
    alert->show();
  });
}

// --- Rotation ---------------------------------------------------------------

bool ORVViewControllerWithSearchBar::shouldAutorotateToInterfaceOrientation(
    ui::InterfaceOrientation orientation) const {
  // A tablet turns to every orientation, a phone only to upright portrait.
  return ui::isPad() || orientation == ui::InterfaceOrientation::Portrait;
}

void ORVViewControllerWithSearchBar::willRotateToInterfaceOrientationDuration(
    ui::InterfaceOrientation orientation, double duration) {
  ORVUIViewController::willRotateToInterfaceOrientationDuration(orientation, duration);
  if (!ui::isPad() || !mySearchController_ || !mySearchController_->isActive()) return;
  // The two steps below end with an empty bar, so they would wipe out a kept search text; they run
  // only when there is none.
  if (!navigationBarSearchBarTextiPad_.empty()) return;
  // A single space and back makes the bar lay its results out again for the
  // new orientation.
  std::weak_ptr<ui::SearchBar> bar = mySearchController_->searchBar();
  auto& loop = base::RunLoop::main();
  const std::string key = "ORVViewControllerWithSearchBar.rotation";
  // The wait outlasts the turn by half a second: a turn of 0.4 seconds gives 0.9. The bar is held
  // weakly, as the search may be gone by then.
  loop.performAfter(key, duration + 0.5, [bar] {
    if (auto b = bar.lock()) b->setText(" ");
  });
  loop.performAfter(key, duration + 0.5, [bar] {
    if (auto b = bar.lock()) b->setText("");
  });
}

void ORVViewControllerWithSearchBar::didRotateFromInterfaceOrientation(
    ui::InterfaceOrientation from) {
  ORVUIViewController::didRotateFromInterfaceOrientation(from);
}
