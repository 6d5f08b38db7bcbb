/*
 * Lists the cities in which a user has rated places and opens the ratings of the one tapped. Both
 * loads take the same path: the wait overlay and the locks go up, the shared Hub facade is asked
 * with this screen as receiver, and the reply takes them down before the table is reloaded or the
 * next screen is pushed. The tapped city is kept in currentPlace_ from the tap until that second
 * reply, which does not name it.
 */
#include "ratings/recommendations/ORVGroupRatingsTableViewController.h"

#include <algorithm>
#include <typeindex>
#include <typeinfo>
#include <utility>

#include <nlohmann/json.hpp>

#include "accounts/screens/ORVAccountScreenSupport.h"
#include "catalogue/lists/ORVMapDatabasePool.h"
#include "catalogue/model/ORVMap.h"
#include "guide/ORVGuideStructureCityRatings.h"
#include "guide/ORVGuideStructureUserRatings.h"
#include "hub/ORVHubObjectController.h"
#include "hub/ORVHubUser.h"
#include "places/ORVCityFactoryReturnObject.h"
#include "places/ORVMapObjectFactoryReturnObject.h"
#include "platform/base/Log.h"
#include "platform/base/RunLoop.h"
#include "platform/ui/Action.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Nib.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "ratings/recommendations/ORVGroupRatingsLayouts.h"
#include "ratings/recommendations/ORVRecommendedTableViewController.h"
#include "shell/ORVLocalization.h"
#include "shell/ui/ORVMapScreen.h"
#include "shell/ui/ORVMapViewPresentationDelegate.h"
#include "shell/ui/ORVUIActivityIndicatorView.h"
#include "shell/ui/ORVUserInterfaceUtil.h"

namespace {

using accountscreens::tr;

constexpr const char* kGroupRatingsLog = "ratings";

std::shared_ptr<ORVHubObjectController> groupRatingsFacade() {
  return ORVHubObjectController::sharedInstance();
}

// The count of a reply's row: a number, or a text of digits as some Hub
// replies carry it.
std::int64_t groupRatingsCount(const nlohmann::json& value) {
  // Whole numbers are tested first because is_number() is true for them too, and the way through
  // double would lose digits above 2^53. Other numbers are cut towards zero: 3.9 gives 3.
  if (value.is_number_integer()) return value.get<std::int64_t>();
  if (value.is_number()) return static_cast<std::int64_t>(value.get<double>());
  if (value.is_string()) {
    try {
      // stoll reads the leading digits and ignores the rest, so "12" and "12 places" both give 12.
      // A text without leading digits, or one too large for the type, throws and counts as 0.
      return std::stoll(value.get<std::string>());
    } catch (const std::exception&) {
      return 0;
    }
  }
  return 0;
}

}  // namespace

// The base gets no guide structure, since the rows come from placesWithRatings_ instead. The
// layout is registered here so that loadView finds it by name.
ORVGroupRatingsTableViewController::ORVGroupRatingsTableViewController()
    : ORVMapsPOITableViewController(nullptr, nullptr) {
  ORVGroupRatingsLayouts::registerLayoutsOnce();
}

ORVGroupRatingsTableViewController::~ORVGroupRatingsTableViewController() = default;

std::shared_ptr<ORVGroupRatingsTableViewController>
ORVGroupRatingsTableViewController::ratedPlacesOfUser(
    std::shared_ptr<ORVHubUser> user, std::weak_ptr<ORVMapViewPresentationDelegate> delegate) {
  auto screen = std::make_shared<ORVGroupRatingsTableViewController>();
  // The user has to be set before the view loads: viewDidLoad starts the first request at once,
  // and without a user that request is skipped.
  screen->setCurrentUser(std::move(user));
  screen->setRefreshHeaderActivated(true);
  screen->setMapViewPresentationDelegate(std::move(delegate));
  screen->setTitle(tr("Places"));
  return screen;
}

std::shared_ptr<ORVMapScreen> ORVGroupRatingsTableViewController::mapViewControllerDelegate()
    const {
  // Null when the delegate is gone or is not a map screen; callers check for it.
  return std::dynamic_pointer_cast<ORVMapScreen>(mapViewPresentationDelegate());
}

// True for the device's own user and for users being followed. The reply handler uses it to tell
// an empty store from a failed request.
bool ORVGroupRatingsTableViewController::ratingsAreLocal() const {
  return currentUser_ && (currentUser_->mainUser() || currentUser_->following());
}

// For example, "ratings/error" becomes "/me/ratings/error" for the device's own user and
// "/otheruser/ratings/error" for others, or when no user is set.
std::string ORVGroupRatingsTableViewController::pageViewPath(const std::string& page) const {
  const bool own = currentUser_ && currentUser_->mainUser();
  return (own ? "/me/" : "/otheruser/") + page;
}

// --- Screen -----------------------------------------------------------------------------------

void ORVGroupRatingsTableViewController::loadView() {
  // Passing this screen as the owner lets the layout set the table while it loads; the first view
  // among the returned objects becomes the root.
  const auto objects = ui::Nib::load(kGroupNibName, this);
  for (const auto& object : objects) {
    if (auto root = std::dynamic_pointer_cast<ui::View>(object)) {
      setView(root);
      break;
    }
  }
  if (!isViewLoaded() || !tableView()) {
    // Without the layout: the plain root view with the table of the base.
    ORVMapsPOITableViewController::loadView();
    return;
  }
  setEdgesForExtendedLayout(ui::kRectEdgeNone);
}

void ORVGroupRatingsTableViewController::viewDidLoad() {
  ORVMapsPOITableViewController::viewDidLoad();
  navigationItem()->setRightBarButtonItem(ui::BarButtonItem::withSystemItem(
      ui::BarButtonSystemItem::Done,
      ui::makeAction(self<ORVGroupRatingsTableViewController>(),
                     &ORVGroupRatingsTableViewController::doneButtonPressed, "doneButtonPressed")));
  navigationItem()->rightBarButtonItem()->setStyle(ui::BarButtonItemStyle::Done);
  navigationItem()->rightBarButtonItem()->setAccessibilityIdentifier("groupRatings.done");
  // A Hub that finds the device's own account blocked or deleted logs the
  // user out and answers no request: the log-out ends the wait, or the
  // overlay and the locks would stay until the user went back.
  observe("hubULogOut", [](ORVPullDownRefreshTableViewController& screen) {
    // A weak handle, so that neither the observer nor the posted block keeps the screen alive. The
    // lock is checked when the block runs, because a reply may have ended the wait by then.
    std::weak_ptr<ORVGroupRatingsTableViewController> weak =
        screen.self<ORVGroupRatingsTableViewController>();
    base::RunLoop::main().post([weak] {
      auto list = weak.lock();
      if (!list || !list->locked_) return;
      base::logInfo(kGroupRatingsLog) << "logged out while the rated places were loading";
      list->unlockScreens();
    });
  });
  // The facade is shared by the whole process, so an offset left there by an earlier list is
  // cleared before the first request.
  groupRatingsFacade()->setLastOffset(0);
  placesWithRatings_.clear();
  currentPlace_.reset();
  getPlacesWithRatings();
  if (ui::isPad()) tableView()->setBackgroundColor(ui::Color::white(1));
}

void ORVGroupRatingsTableViewController::viewWillAppear(bool animated) {
  ORVMapsPOITableViewController::viewWillAppear(animated);
  // The device's own ratings may have changed meanwhile; another user's
  // list is loaded once.
  if (currentUser_ && currentUser_->mainUser()) {
    // Asks the facade directly and not through getPlacesWithRatings, so this refresh raises no
    // overlay and locks nothing. Its reply replaces the rows in the same handler.
    groupRatingsFacade()->getPlacesWithRatingsOfUser(currentUser_,
                                                     self<ORVGroupRatingsTableViewController>());
  }
}

void ORVGroupRatingsTableViewController::viewWillDisappear(bool animated) {
  ORVMapsPOITableViewController::viewWillDisappear(animated);
  // A screen still in the stack, such as one covered by the pushed ratings screen, stays the
  // facade's receiver and needs no clean-up.
  if (accountscreens::inNavigationStack(*this)) return;
  // Popped: replies still under way go nowhere.
  groupRatingsFacade()->setRatingsDelegate(nullptr);
  unlockScreens();
}

std::optional<std::string> ORVGroupRatingsTableViewController::orv_nameForScreenTracking() const {
  return std::string(kScreenName);
}

void ORVGroupRatingsTableViewController::doneButtonPressed() {
  // Dismissing through the navigation controller closes the whole stack this list belongs to;
  // without one the screen dismisses itself.
  auto* nav = navigationController();
  if (nav) {
    nav->dismissViewControllerAnimatedCompletion(true, {});
  } else {
    dismissViewControllerAnimatedCompletion(true, {});
  }
}

// --- Loading ----------------------------------------------------------------------------------

void ORVGroupRatingsTableViewController::getPlacesWithRatings() {
  // Checked before the overlay goes up: without a user no request is sent, so no reply would come
  // to take it down again.
  if (!currentUser_) return;
  showActivityIndicator();
  groupRatingsFacade()->getPlacesWithRatingsOfUser(currentUser_,
                                                   self<ORVGroupRatingsTableViewController>());
}

// `place` is the city text exactly as the list reply gave it. The answer arrives in
// ratingsRetrieved, which relies on currentPlace_ having been set before this call.
void ORVGroupRatingsTableViewController::getRatingsForPlace(const std::string& place) {
  if (!currentUser_) return;
  showActivityIndicator();
  auto facade = groupRatingsFacade();
  facade->setLastOffset(0);
  facade->getUserRatings(currentUser_, place, self<ORVGroupRatingsTableViewController>());
}

// Written as "name, country" so that it can be compared with a row's locationDescriptionGlobal. A
// missing part is left empty but the comma stays: a map named "Berlin" without a country gives
// "Berlin, ".
std::optional<std::string> ORVGroupRatingsTableViewController::activeMapDescription() {
  const auto map = ORVMapDatabasePool::sharedInstance()->activeMap();
  if (!map) return std::nullopt;
  return map->name().value_or("") + ", " + map->country().value_or("");
}

std::vector<ORVGroupRatingsTableViewController::RatedCity>
ORVGroupRatingsTableViewController::sortCitiesByRatingCount(std::vector<RatedCity> rows) {
  // Highest count first. The sort is stable, so cities with equal counts keep the order of the
  // reply.
  std::stable_sort(rows.begin(), rows.end(),
                   [](const RatedCity& a, const RatedCity& b) { return a.c > b.c; });
  const auto active = activeMapDescription();
  if (!active) return rows;
  const auto found = std::find_if(rows.begin(), rows.end(), [&](const RatedCity& row) {
    return row.locationDescriptionGlobal == *active;
  });
  // Moves only the active map's city to the front, whatever its count, and shifts the rows before
  // it down by one. With counts 9, 5, 2 and the active city last, the order becomes 2, 9, 5.
  if (found != rows.end()) std::rotate(rows.begin(), found, found + 1);
  return rows;
}

std::vector<ORVGroupRatingsTableViewController::RatedCity>
ORVGroupRatingsTableViewController::citiesOfReply(const nlohmann::json& reply) {
  std::vector<RatedCity> rows;
  // A reply of another shape gives an empty list and no error; the caller judges the result by the
  // success flag and the error code.
  if (!reply.is_object()) return rows;
  const auto places = reply.find("places");
  if (places == reply.end() || !places->is_array()) return rows;
  for (const auto& entry : *places) {
    if (!entry.is_object()) continue;
    RatedCity row;
    // A missing or non-text description does not drop the entry: the row keeps its initial value
    // for that field and is still listed. Only entries that are not objects are skipped.
    if (const auto text = entry.find("locationDescriptionGlobal");
        text != entry.end() && text->is_string()) {
      row.locationDescriptionGlobal = text->get<std::string>();
    }
    if (const auto count = entry.find("c"); count != entry.end()) {
      row.c = groupRatingsCount(*count);
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

std::string ORVGroupRatingsTableViewController::detailText(const RatedCity& city,
                                                           bool onActiveMap) {
  // The singular is used for exactly 1, so 0 gives "0 Ratings", 1 gives "1 Rating" and 2 gives "2
  // Ratings", each word then translated.
  std::string text = std::to_string(city.c) + " " + tr(city.c == 1 ? "Rating" : "Ratings");
  if (onActiveMap) text += " - " + tr("you are on this map!");
  return text;
}

// --- Replies ----------------------------------------------------------------------------------

void ORVGroupRatingsTableViewController::locationsWithRatingsRetrieved(const nlohmann::json& places,
                                                                       bool success,
                                                                       std::int32_t errorCode) {
  // The rows are replaced whatever the outcome, then the locks are lifted ahead of the early
  // returns below, so that no path leaves the screen locked.
  placesWithRatings_ = sortCitiesByRatingCount(citiesOfReply(places));
  unlockScreens();
  reloadTable();
  // Rows that did arrive are enough: the error cover appears only when there is nothing to list.
  if (success || !placesWithRatings_.empty()) return;
  // The store answers without a request and so never with success: its
  // empty answer is a user without ratings, no failure.
  if (errorCode == 0 && ratingsAreLocal()) return;
  accountscreens::trackPageView(pageViewPath("ratings/error"));
  displayErrorMessageWithCode(errorCode);
}

void ORVGroupRatingsTableViewController::ratingsRetrieved(bool success, std::int32_t errorCode) {
  // The overlay sits on the navigation controller's view, so it has to go first or it would also
  // cover the screen pushed below.
  unlockScreens();
  if (!success) {
    accountscreens::trackPageView(pageViewPath("ratings/error"));
    displayErrorMessageWithCode(errorCode);
  }
  // Opened after a failure too, with what the store holds for the city.
  accountscreens::trackPageView(pageViewPath("ratings/successful"));
  pushRatingsScreen();
}

void ORVGroupRatingsTableViewController::pushRatingsScreen() {
  auto* nav = navigationController();
  // Without a picked city there is nothing to open, and without a navigation controller nowhere to
  // push it.
  if (!nav || !currentPlace_) return;
  auto userRatings =
      std::make_shared<ORVGuideStructureUserRatings>(tr("Places"), currentUser_, currentPlace_);
  ORVPlaceList places;
  // Takes the picked city's places out of the user's ratings, which are grouped by city text. When
  // the city is not among them, the list stays empty and the screen still opens.
  if (const auto result = userRatings->mapObjectFactoryObj()) {
    const auto& cities = result->cities();
    if (const auto city = cities.find(*currentPlace_); city != cities.end() && city->second) {
      places = city->second->mapObjects();
    }
  }
  // Released only after the city's places have been taken, since the result they came from was
  // made by this structure.
  userRatings->releaseCaches();
  auto cityRatings = std::make_shared<ORVGuideStructureCityRatings>(std::move(places),
                                                                    *currentPlace_, currentUser_);
  auto ratings = std::make_shared<ORVRecommendedTableViewController>(cityRatings, nullptr);
  ratings->setMapViewPresentationDelegate(mapViewPresentationDelegate());
  ratings->setRefreshHeaderActivated(true);
  ratings->setCurrentPlace(currentPlace_);
  ratings->setCurrentUser(currentUser_);
  nav->pushViewControllerAnimated(ratings, true);
}

// --- Overlay and locks ------------------------------------------------------------------------

void ORVGroupRatingsTableViewController::setMapScreenTakesTouches(bool enabled) {
  // Only a tablet has its map screen switched along with the list; on a phone the call does
  // nothing.
  if (!ui::isPad()) return;
  if (auto map = mapViewControllerDelegate()) {
    ORVUserInterfaceUtil::enableIpadUserInteractionForMapViewController(enabled, *map);
  }
}

void ORVGroupRatingsTableViewController::showActivityIndicator() {
  // The navigation controller's view is preferred as host so that the overlay spans the whole
  // stack, not just this list. Without one, the list's own view carries it.
  auto* nav = navigationController();
  std::shared_ptr<ui::View> host = nav ? nav->view() : view();
  auto overlay = ORVUIActivityIndicatorView::initActivityIndicatorWithFrameAddToViewUserInteraction(
      ui::Rect{}, *host, true);
  if (overlay) {
    if (auto text = overlay->progressText()) text->setText("");
    if (auto spinner = overlay->activityIndicator()) {
      const auto bounds = overlay->view()->bounds();
      // The centre is given in the overlay's own coordinates: bounds of 320 by 480 put the spinner
      // at 160, 240.
      spinner->setCenter({bounds.width / 2, bounds.height / 2});
    }
  }
  // One overlay at a time: a second request replaces the first one's.
  if (activityIndicatorView_ && activityIndicatorView_ != overlay) {
    activityIndicatorView_->enableUserInteraction();
  }
  activityIndicatorView_ = overlay;
  if (nav) {
    // typeid on the object gives its runtime class, so a subclass is matched as itself.
    // Controllers of that class keep their back button, which lets the user leave during the wait;
    // viewWillDisappear then lifts the locks.
    const std::type_index ownClass(typeid(*this));
    ORVUserInterfaceUtil::
        disableUserInteractionOfViewControllersExceptBackButtonOfViewControllerClass(
            nav->viewControllers(), [ownClass](const ui::ViewController& controller) {
              return std::type_index(typeid(controller)) == ownClass;
            });
  }
  setMapScreenTakesTouches(false);
  // Tells the log-out observer that a wait is under way.
  locked_ = true;
}

// Undoes showActivityIndicator. It also runs when nothing is locked, as after the quiet refresh in
// viewWillAppear, so every step here has to bear being repeated.
void ORVGroupRatingsTableViewController::unlockScreens() {
  if (activityIndicatorView_) activityIndicatorView_->enableUserInteraction();
  if (auto* nav = navigationController()) {
    ORVUserInterfaceUtil::enableUserInteractionOfViewControllers(nav->viewControllers());
  }
  setMapScreenTakesTouches(true);
  locked_ = false;
}

// --- Error view -------------------------------------------------------------------------------

void ORVGroupRatingsTableViewController::displayErrorMessageWithCode(std::int32_t code) {
  auto table = tableView();
  if (!table) return;
  errorView_ = accountscreens::showListErrorCover(*table, code);
}

// --- Table ------------------------------------------------------------------------------------

int ORVGroupRatingsTableViewController::numberOfSectionsInTableView(ui::TableView&) {
  return 1;
}

int ORVGroupRatingsTableViewController::tableViewNumberOfRowsInSection(ui::TableView&, int) {
  return static_cast<int>(placesWithRatings_.size());
}

std::optional<double> ORVGroupRatingsTableViewController::tableViewHeightForRowAtIndexPath(
    ui::TableView&, const ui::IndexPath&) {
  return kRowHeight;
}

std::shared_ptr<ui::TableViewCell>
ORVGroupRatingsTableViewController::tableViewCellForRowAtIndexPath(ui::TableView&,
                                                                   const ui::IndexPath& indexPath) {
  // A new cell is made each time and none is reused, so the font shrinking set for the active
  // map's row cannot carry over to another city.
  auto cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Subtitle);
  if (indexPath.row < 0 || static_cast<std::size_t>(indexPath.row) >= placesWithRatings_.size()) {
    return cell;
  }
  const auto& city = placesWithRatings_[static_cast<std::size_t>(indexPath.row)];
  // Looked up for each cell, so the mark follows the map active when the row is drawn, while the
  // row order dates from the last reply.
  const auto active = activeMapDescription();
  const bool onActiveMap = active && city.locationDescriptionGlobal == *active;
  cell->textLabel()->setText(city.locationDescriptionGlobal);
  auto detail = cell->detailTextLabel();
  detail->setText(detailText(city, onActiveMap));
  detail->setTextColor(ui::Color::white(0.5));
  if (onActiveMap) detail->setAdjustsFontSizeToFitWidth(true);
  cell->imageView()->setImage(ui::imageNamed("map_icon"));
  return cell;
}

void ORVGroupRatingsTableViewController::tableViewWillDisplayCellForRowAtIndexPath(
    ui::TableView&, ui::TableViewCell&, const ui::IndexPath&) {
  // The cities come whole: no further page to load.
}

void ORVGroupRatingsTableViewController::tableViewDidSelectRowAtIndexPath(
    ui::TableView&, const ui::IndexPath& indexPath) {
  if (indexPath.row < 0 || static_cast<std::size_t>(indexPath.row) >= placesWithRatings_.size()) {
    return;
  }
  // Stored as a copy before the request goes out: pushRatingsScreen reads it when the reply
  // arrives, and a list reply may have replaced the rows by then.
  currentPlace_ =
      placesWithRatings_[static_cast<std::size_t>(indexPath.row)].locationDescriptionGlobal;
  getRatingsForPlace(*currentPlace_);
}
