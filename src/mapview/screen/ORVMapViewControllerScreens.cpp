// The screens the map screen opens from its toolbar, its navigation bar and
// the floating top-places button: which kept screen is reused and when it
// is built anew, and what each is given. The screens themselves belong to
// other modules and come through ORVMapScreenScreens.
#include <algorithm>

#include <nlohmann/json.hpp>

#include "catalogue/lists/ORVMapDatabasePool.h"
#include "catalogue/model/ORVMap.h"
#include "hub/ORVHubSyncPolicyController.h"
#include "mapview/screen/ORVMapScreenScreens.h"
#include "mapview/screen/ORVMapViewController.h"
#include "menu/analytics/ORVAnalytics.h"
#include "places/ORVActiveUser.h"
#include "places/ORVHubPlaceFacade.h"
#include "places/ORVPlaceServices.h"
#include "platform/base/InstalledService.h"
#include "platform/base/Log.h"
#include "platform/base/RunLoop.h"
#include "platform/base/UserDefaults.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Screen.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/SearchDisplayController.h"
#include "platform/ui/Toolbar.h"
#include "shell/ORVAppType.h"
#include "shell/ORVCLLocation.h"
#include "shell/ORVLocalization.h"
#include "shell/ui/ORVUIActivityIndicatorView.h"
#include "shell/ui/ORVUINavigationController.h"
#include "userdata/ORVHubListService.h"

namespace {

constexpr const char* kMapViewControllerScreensLog = "map screen";

// The function-local static is built on first use, so installing screens does not depend on the
// initialisation order of other files.
base::InstalledService<ORVMapScreenScreens>& installedToolbarScreens() {
  static base::InstalledService<ORVMapScreenScreens> screens;
  return screens;
}

// Two objects with the same id count as one map. Null equals only null, so moving from a map to a
// place without one is a change.
bool sameMap(const std::shared_ptr<ORVMap>& a, const std::shared_ptr<ORVMap>& b) {
  if (!a || !b) return a == b;
  return a->mapId() == b->mapId();
}

// The screens of a kept navigation stack, first to top; none for a screen
// that is no stack.
std::vector<std::shared_ptr<ui::ViewController>> stackOf(
    const std::shared_ptr<ui::ViewController>& kept) {
  if (auto nav = std::dynamic_pointer_cast<ui::NavigationController>(kept)) {
    return nav->viewControllers();
  }
  return {};
}

// Returns void so that a handler can log and leave in one return statement.
void logNotBuilt(const char* screen) {
  base::logWarning(kMapViewControllerScreensLog)
      << "the " << screen << " screen is not built; not shown";
}

// Without a facade or an active user the answer is false, which sends callers down the path for
// established users.
bool activeUserIsNew() {
  const auto facade = ORVPlaceServices::hubFacade();
  const auto user = facade ? facade->activeUser() : nullptr;
  return user && user->isNewUser();
}

}  // namespace

void ORVMapViewController::setScreens(std::shared_ptr<ORVMapScreenScreens> screens) {
  installedToolbarScreens().install(std::move(screens));
}

std::shared_ptr<ORVMapScreenScreens> ORVMapViewController::screens() {
  return installedToolbarScreens().get();
}

// --- Log-in hint ---------------------------------------------------------------

bool ORVMapViewController::loginHintWanted() {
  const auto s = screens();
  // With no screens installed the user counts as not logged in, and the remaining tests decide.
  if (s && s->activeUserAuthenticated()) return false;
  if (!ORVHubSyncPolicyController::sharedInstance()->hubEnabled()) return false;
  auto& defaults = base::UserDefaults::standard();
  // The hint goes away only when both limits are reached. With 30 starts and 1 log-in showing it
  // is still wanted; with 10 starts and 2 showings it is not.
  return defaults.integerForKey(kAppStartsKey) < 10 || defaults.integerForKey(kLoginShowsKey) < 2;
}

// Can be called repeatedly: it creates the hint once, moves it on later calls and removes it when
// it is no longer wanted. Phones have no such overlay.
void ORVMapViewController::showMeInfoIconOverlayIfNeeded() {
  if (!ui::isPad()) return;
  if (!loginHintWanted()) {
    if (toolbarUserActionOverlay_) toolbarUserActionOverlay_->removeFromSuperview();
    toolbarUserActionOverlay_.reset();
    return;
  }
  if (!toolbar()) return;
  if (!toolbarUserActionOverlay_) {
    toolbarUserActionOverlay_ =
        std::make_shared<ui::ImageView>(ui::imageNamed("MeInfoIconOverlay_iPad"));
    // The hint lies over the user button, so it must let taps through to it.
    toolbarUserActionOverlay_->setUserInteractionEnabled(false);
    // A starting position by edition, which stays in force if placeMeInfoIconOverlay finds no
    // laid-out user button.
    toolbarUserActionOverlay_->setCenter({ORVAppType::isGuideApp() ? 510.0 : 602.0, 13.5});
    toolbar()->addSubview(toolbarUserActionOverlay_);
  }
  placeMeInfoIconOverlay();
  // Toolbar views added after the hint would otherwise cover it, so it is raised on each call.
  toolbar()->bringSubviewToFront(toolbarUserActionOverlay_.get());
}

void ORVMapViewController::placeMeInfoIconOverlay() {
  const auto bar = toolbar();
  if (!toolbarUserActionOverlay_ || !bar) return;
  // The toolbar's items differ by edition and Hub state, so the hint goes on
  // the user button where the bar has laid it out, at its icon's top right.
  bar->layoutIfNeeded();
  for (const auto& item : bar->items()) {
    if (!item || item->actionSelector() != "tappedUserButton:") continue;
    const auto button = bar->viewForItem(*item);
    // The frame is used in the toolbar's coordinates, which holds only for a direct subview.
    // Otherwise the hint keeps its present position.
    if (!button || button->superview() != bar.get()) return;
    const ui::Rect frame = button->frame();
    // The icon is taken as centred in the button and no wider than it. For a button at x 600 with
    // width 44 the middle is 622: a 30 wide icon puts the hint at 637, and a 60 wide one is
    // limited to 644.
    const double iconHalfWidth = std::min(item->image().size().width, frame.width) / 2;
    toolbarUserActionOverlay_->setCenter({frame.midX() + iconHalfWidth, 13.5});
    return;
  }
}

void ORVMapViewController::updateInfoOverlay() {
  // The check is posted, so it runs on the main loop after the current call returns, and does
  // nothing if the map screen has gone by then.
  std::weak_ptr<ORVMapViewController> weak = self<ORVMapViewController>();
  base::RunLoop::main().post([weak] {
    if (auto s = weak.lock()) s->showMeInfoIconOverlayIfNeeded();
  });
}

// --- Lists -----------------------------------------------------------------------

void ORVMapViewController::bookmarkButtonClicked(ui::Object* sender) {
  // Decides whether the kept lists stack still suits the user and the map, brings it up to date or
  // builds another, then presents it. The map under the centre is read once and used throughout,
  // so analytics, filter and comparison agree.
  const auto map = mapUnderCentre();
  replaceActiveMapWithCurrentMapIfRequired(map);
  if (auto a = analytics()) {
    nlohmann::json properties = nlohmann::json::object();
    if (map) properties["Orvane mapID"] = map->mapId();
    a->trackEventAtLocationProperties("tap: lists", std::nullopt, &properties);
  }
  const auto s = screens();
  if (!s) return logNotBuilt("lists");
  const bool newUser = activeUserIsNew();
  const bool phone = !ui::isPad();

  // What the kept stack shows: the map it was filtered to, and whether it
  // is bound to a map at all.
  std::shared_ptr<ORVMap> remembered;
  bool mapBound = false;
  if (listViewNavController_) {
    const auto stack = stackOf(listViewNavController_);
    const auto first = stack.empty() ? nullptr : stack.front();
    // A new user's stack starts with a place list, an established user's with the lists overview.
    // If the kept stack starts with the wrong kind, for example because the user is no longer new,
    // it is dropped and built again below.
    if (newUser) {
      if (first && s->kindOf(*first) == ORVMapScreenScreens::Kind::kPlaceList) {
        remembered = s->placeListFilterToMap(*first);
      } else {
        listViewNavController_.reset();
      }
      mapBound = true;
    } else {
      if (first && s->kindOf(*first) == ORVMapScreenScreens::Kind::kManageLists) {
        // Only the phone's overview is limited to the current map, matching the map argument given
        // when the overview is built.
        if (phone) s->setManageListsFilterToMap(*first, map);
        if (stack.size() >= 2) {
          mapBound = true;
          if (s->kindOf(*stack[1]) == ORVMapScreenScreens::Kind::kPlaceList) {
            // The old filter is read before the new map is set; in the other order the comparison
            // below would see the new map and miss the change.
            remembered = s->placeListFilterToMap(*stack[1]);
            s->setPlaceListMap(*stack[1], map);
          }
        }
      } else {
        listViewNavController_.reset();
      }
    }
  }

  // A kept stack is rebuilt only if it was filtered to a different map. Filtered to map 7 with map
  // 9 under the centre it is rebuilt, as it is with no map there; a list without a filter is kept.
  const bool rebuild =
      !listViewNavController_ || (remembered && !sameMap(remembered, map) && mapBound);
  const auto delegate = self<ORVMapViewController>();
  if (rebuild) {
    listViewNavController_.reset();
    if (newUser) {
      auto first = s->savedPlacesScreen(ORVLocalization::localizedString("Saved Places"), map,
                                        shouldFilterPresentedViewsToCurrentMap(), delegate);
      // A failed build leaves the member empty, because it was reset above, so the next tap tries
      // again.
      if (!first) return logNotBuilt("saved places");
      listViewNavController_ = std::make_shared<ORVUINavigationController>(first);
    } else {
      auto first = s->manageListsScreen(centerCoordinate(), phone ? map : nullptr, delegate);
      if (!first) return logNotBuilt("lists overview");
      // The back item is set on the overview because it names the way back from whatever is pushed
      // above it.
      first->navigationItem()->setBackBarButtonItem(
          ui::BarButtonItem::withTitle(ORVLocalization::localizedString("Lists"),
                                       ui::BarButtonItemStyle::Bordered, ui::Action{}));
      auto nav = std::make_shared<ORVUINavigationController>(first);
      listViewNavController_ = nav;
      auto& defaults = base::UserDefaults::standard();
      // On a tablet the list used last is opened on top of the overview. A stored id that matches
      // no current list, and lists that have no id, are passed over, leaving the overview on show.
      if (!phone && defaults.has(kLastListKey)) {
        const std::int64_t last = defaults.integerForKey(kLastListKey);
        const auto lists = ORVHubListService::sharedInstance()->allLists();
        const auto found = std::find_if(lists.begin(), lists.end(), [last](const auto& list) {
          return list->id() && *list->id() == last;
        });
        if (found != lists.end()) {
          const auto name = ORVLocalization::localizedString((*found)->name().value_or(""));
          if (auto list = s->listScreen(*found, name, map, ORVAppType::isGuideApp(), delegate)) {
            nav->pushViewControllerAnimated(list, true);
          }
        }
      }
    }
  } else if (!newUser) {
    // A reused overview still holds the centre of its last opening, so it is given the current
    // one. A rebuilt overview received it when it was made.
    const auto stack = stackOf(listViewNavController_);
    if (!stack.empty()) s->setManageListsCenter(*stack.front(), centerCoordinate());
  }
  presentModalOrPopoverViewSender(listViewNavController_, sender);
}

// --- Top places --------------------------------------------------------------------

void ORVMapViewController::tappedBrowseButton(ui::Object* sender) {
  // Works in two stages: the discovery record for the map is requested here, and showTopPlaces
  // continues on the main loop when the answer comes. Whether the map changed is noted now, since
  // replacing the active map is what reveals it.
  const auto map = mapUnderCentre();
  const bool mapChanged = replaceActiveMapWithCurrentMapIfRequired(map);
  const auto s = screens();
  if (!s) return logNotBuilt("top places");
  // The indicator goes over the container's view where there is one, so that it is not confined to
  // the map screen's own area.
  ui::ViewController& parent = parentViewController() ? *parentViewController() : *this;
  std::shared_ptr<ORVUIActivityIndicatorView> indicator;
  if (parent.view()) {
    indicator = ORVUIActivityIndicatorView::initActivityIndicatorWithFrameAddToViewUserInteraction(
        {}, *parent.view(), true);
    if (indicator && indicator->progressText()) {
      indicator->progressText()->setText(ORVLocalization::localizedString("Please wait..."));
    }
  }
  // The map screen and the sender are held weakly because either may disappear before the record
  // arrives. A null sender becomes an empty weak pointer, which later yields null again.
  std::weak_ptr<ORVMapViewController> weak = self<ORVMapViewController>();
  std::weak_ptr<ui::Object> weakSender =
      sender ? sender->weakSelf<ui::Object>() : std::weak_ptr<ui::Object>();
  s->discoveryRecordForMap(map, [weak, weakSender, indicator, map,
                                 mapChanged](std::optional<ORVDiscoveryRecord> record) {
    base::RunLoop::main().post(
        [weak, weakSender, indicator, map, mapChanged, record = std::move(record)]() mutable {
          // The indicator is released before the map screen is looked up, so this happens even
          // when that screen no longer exists.
          if (indicator) indicator->enableUserInteraction();
          auto screen = weak.lock();
          if (!screen) return;
          // The temporary shared pointer from lock() lives to the end of this statement, so the
          // raw sender stays valid throughout the call. If the sender has gone, showTopPlaces
          // receives null and has no anchor.
          screen->showTopPlaces(map, mapChanged, std::move(record), weakSender.lock().get());
        });
  });
}

void ORVMapViewController::showTopPlaces(const std::shared_ptr<ORVMap>& map, bool mapChanged,
                                         std::optional<ORVDiscoveryRecord> record,
                                         ui::Object* sender) {
  const auto s = screens();
  if (!s) return;
  const auto stack = stackOf(browseViewNavController_);
  ORVTopPlacesSettings settings;
  settings.delegate = self<ORVMapViewController>();
  const bool online = ORVHubSyncPolicyController::sharedInstance()->is3GOrWifiAvailable();
  // A record is enough to show the discovery screen without a connection. The offline variant is
  // used only when both are lacking.
  if (online || record) {
    leaveLockedDirectionModeIfNeededWithAnimation(true);
    // The kept stack is reused only if its first screen is the discovery one and the map is
    // unchanged. A stack left from an offline opening fails the kind test and is replaced once
    // there is a connection.
    const bool reuse =
        !stack.empty() &&
        s->kindOf(*stack.front()) == ORVMapScreenScreens::Kind::kDiscoveryTopPlaces && !mapChanged;
    if (!reuse) {
      if (record) {
        auto places = record->places;
        // A copy is sorted, and places with equal order keep their given sequence: A with 2, B
        // with 1 and C with 2 become B, A, C.
        std::stable_sort(places.begin(), places.end(),
                         [](const auto& a, const auto& b) { return a.orderIndex < b.orderIndex; });
        for (const auto& p : places) settings.discoveryModeObjects.push_back(p.place);
        // A record without places still supplies its image, but does not turn on discovery mode.
        settings.showDiscoveryMode = !places.empty();
        settings.topImage = record->image;
      }
      // The result goes straight into the member, so a failed build also discards the old stack
      // and the next tap starts afresh.
      browseViewNavController_ = s->topPlacesStack(settings);
      if (!browseViewNavController_) return logNotBuilt("top places");
    }
    if (auto popover = popoverController()) popover->dismissPopoverAnimated(false);
    saveMapEntryNoteChangesIfNeeded();
    presentModalOrPopoverViewSender(browseViewNavController_, sender);
    dismissMarkerSetViewingMode();
  } else {
    // Here the top screen of the stack is tested, not the first as above, so a stack left with a
    // screen of another kind on top is built anew.
    const bool reuse = !stack.empty() &&
                       s->kindOf(*stack.back()) == ORVMapScreenScreens::Kind::kDiscoveryContainer &&
                       !mapChanged;
    if (!reuse) {
      settings.isOffline = true;
      browseViewNavController_ = s->topPlacesStack(settings);
      if (!browseViewNavController_) return logNotBuilt("top places");
    }
    presentModalOrPopoverViewSender(browseViewNavController_, sender);
  }
  // Reached only after a presentation was requested, since failed builds return earlier. Without a
  // map nothing is tracked.
  if (auto a = analytics(); a && map) {
    nlohmann::json properties = {{"Orvane mapID", map->mapId()}};
    a->trackEventAtLocationPropertiesTrackOnHub("tap: open guide screen", map->centerLocation(),
                                                &properties, true);
  }
}

// --- Nearby ------------------------------------------------------------------------

void ORVMapViewController::tappedNearbyButton(ui::Object* sender) {
  // Nearby needs an installed map at the centre. Without one the tap does nothing: no event is
  // tracked and no screen opens.
  const auto map = ORVMapDatabasePool::sharedInstance()->mapForCoordinate(centerCoordinate());
  if (!map) return;
  if (auto a = analytics()) {
    nlohmann::json properties = {{"Orvane mapID", map->mapId()}};
    a->trackEventAtLocationProperties("tap: open nearby", map->centerLocation(), &properties);
  }
  const auto s = screens();
  if (!s) return logNotBuilt("nearby");
  ORVNearbySettings settings;
  settings.name = ORVLocalization::localizedString("Nearby");
  settings.map = map;
  settings.delegate = self<ORVMapViewController>();
  const auto mode = locationMode();
  const auto position = ORVCLLocation::sharedInstance()->currentLocation();
  // Following needs both a fixed location mode and a known position. In a fixed mode without a
  // position the list is made around the map's centre, as it is when the user has moved the map
  // away.
  settings.followLocation =
      (mode == kLocationModeFixed || mode == kLocationModeFixedDirection) && position;
  if (settings.followLocation) {
    settings.location = *position;
  } else {
    settings.location.coordinate = centerCoordinate();
  }
  const auto stack = stackOf(nearbyViewNavController_);
  // The nearby stack survives a change of map because its first screen is given the complete new
  // settings on every opening.
  if (!stack.empty()) {
    s->refreshNearbyScreen(*stack.front(), settings);
  } else {
    auto first = s->nearbyScreen(settings);
    if (!first) return logNotBuilt("nearby");
    auto nav = std::make_shared<ORVUINavigationController>(first);
    nav->setToolbarHidden(false);
    nearbyViewNavController_ = nav;
  }
  presentModalOrPopoverViewSender(nearbyViewNavController_, sender);
}

// --- Ratings -----------------------------------------------------------------------

void ORVMapViewController::tappedRecommendedButton(ui::Object* sender) {
  const auto s = screens();
  if (!s) return logNotBuilt("ratings");
  const auto map = mapUnderCentre();
  const auto stack = stackOf(recommendedViewNavController_);
  if (!stack.empty()) {
    const auto filter = s->placeListFilterToMap(*stack.front());
    // A list filtered to another map is dropped and rebuilt below. A list without a filter, or one
    // for the same map, is kept, given the current map and asked to refresh.
    if (filter && !sameMap(filter, map)) {
      recommendedViewNavController_.reset();
    } else {
      s->setPlaceListMap(*stack.front(), map);
      s->activateRefreshHeader(*stack.front());
    }
  } else {
    // Also clears a kept screen that is not a navigation stack or has become empty, so that the
    // test below builds another.
    recommendedViewNavController_.reset();
  }
  if (!recommendedViewNavController_) {
    auto first = s->ratingsScreen(ORVLocalization::localizedString("Ratings"), map,
                                  self<ORVMapViewController>());
    if (!first) return logNotBuilt("ratings");
    auto nav = std::make_shared<ORVUINavigationController>(first);
    nav->setToolbarHidden(false);
    recommendedViewNavController_ = nav;
  }
  presentModalOrPopoverViewSender(recommendedViewNavController_, sender);
}

// --- Profile, notifications, settings ---------------------------------------------

void ORVMapViewController::tappedUserButton(ui::Object* sender) {
  // The hint is checked again on each tap, even when the profile then cannot be built. The profile
  // stack is not kept, so each opening starts with a new one.
  showMeInfoIconOverlayIfNeeded();
  const auto s = screens();
  auto profile = s ? s->ownProfileScreen(self<ORVMapViewController>()) : nullptr;
  if (!profile) return logNotBuilt("own profile");
  auto nav = std::make_shared<ORVUINavigationController>(profile);
  nav->setToolbarHidden(true);
  presentModalOrPopoverViewSender(nav, sender);
}

void ORVMapViewController::tappedNotificationsButtonShowActivityIndicatorView(
    ui::Object* sender, bool showActivityIndicator) {
  const auto s = screens();
  if (!s) return logNotBuilt("notifications");
  // The stack is kept because the did-dismiss callbacks recognise the notification popover by this
  // very object. The activity indicator choice therefore matters only when the stack is first
  // built.
  if (!notificationViewNavController_) {
    notificationViewNavController_ =
        s->notificationStack(self<ORVMapViewController>(), showActivityIndicator);
    if (!notificationViewNavController_) return logNotBuilt("notifications");
  }
  // Recorded only once a stack exists, so an opening that fails leaves no step behind.
  s->storeNotificationTrayOpenStep();
  presentModalOrPopoverViewSender(notificationViewNavController_, sender);
}

void ORVMapViewController::openNotificationScreen() {
  // Opens the screen without a tap by finding the control the user would have pressed and passing
  // it as the sender, which gives the tablet popover its anchor. On a tablet without a matching
  // control nothing opens.
  if (!ui::isPad()) {
    tappedNotificationsButtonShowActivityIndicatorView(navigationItem()->rightBarButtonItem().get(),
                                                       true);
    return;
  }
  if (!toolbar()) return;
  for (const auto& item : toolbar()->items()) {
    if (item->actionSelector() == "tappedNotificationsButton:") {
      tappedNotificationsButton(item.get());
      return;
    }
    // The notification button may be a custom view inside a bar item and then has no selector to
    // match, so its tag is checked. The presentation step finds the bar item from the button.
    const auto custom = std::dynamic_pointer_cast<ui::Button>(item->customView());
    if (custom && custom->tag() == kNotificationButtonTag) {
      tappedNotificationsButtonShowActivityIndicatorView(custom.get(), true);
      return;
    }
  }
}

void ORVMapViewController::toggleBetweenMainAndConfigView(ui::Object* sender) {
  const auto s = screens();
  // The overview closes its popover or sheet and shows the help browser
  // through this screen.
  auto settings = s ? s->settingsScreen(self<ORVMapViewController>()) : nullptr;
  if (!settings) return logNotBuilt("settings");
  // Set before the screen enters a navigation stack, since the property is consulted when a screen
  // is pushed.
  settings->setHidesBottomBarWhenPushed(true);
  presentModalOrPopoverViewSender(std::make_shared<ORVUINavigationController>(settings), sender);
}
