/*
 * Fills a table with Hub users page by page and lets the reader follow them or open their
 * profiles. viewDidLoad sends the first request; the shared facade answers through
 * followersRetrieved or followingRetrieved, and listRetrieved appends the rows to users_, from
 * which the table methods draw. Rows coming on screen trigger the next request, held back by
 * loadingInProgress_, pagingFailed_ and the facade's lastRest. A row number is checked against
 * users_ before it is used to fetch a user. The lock taken for the first page is released by the
 * reply or when the screen is popped.
 */
#include "accounts/screens/ORVUserListViewController.h"

#include <string>
#include <typeindex>
#include <typeinfo>
#include <utility>

#include "accounts/screens/ORVAccountScreenSupport.h"
#include "accounts/screens/ORVAuthenticatedUserTableViewCell.h"
#include "accounts/screens/ORVOtherUserProfileTableViewController.h"
#include "accounts/screens/ORVUserListLayouts.h"
#include "hub/ORVHubObjectController.h"
#include "hub/ORVHubUser.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Nib.h"
#include "platform/ui/Screen.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/SearchDisplayController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "shell/ui/ORVMapScreen.h"
#include "shell/ui/ORVMapViewPresentationDelegate.h"
#include "shell/ui/ORVPlatformExtensions.h"
#include "shell/ui/ORVTableViewCellWithCenteredImage.h"
#include "shell/ui/ORVUIActivityIndicatorView.h"
#include "shell/ui/ORVUserInterfaceUtil.h"

namespace {

using accountscreens::tr;

constexpr double kFooterHeight = 50;
constexpr double kFollowAnimationSeconds = 1.0;

std::shared_ptr<ORVHubObjectController> userListFacade() {
  return ORVHubObjectController::sharedInstance();
}

// The first non-empty text wins: a user without a Facebook name but with a Twitter name and an
// about text shows the Twitter name. With none of the three the line is empty.
std::string userListSocialDetail(ORVHubUser& user) {
  if (auto name = user.facebookName(); name && !name->empty()) return *name;
  if (auto name = user.twitterName(); name && !name->empty()) return *name;
  return user.about().value_or("");
}

}  // namespace

ORVUserListViewController::ORVUserListViewController(std::string nibName)
    : ORVLazyUserImageLoadViewController(ui::TableViewStyle::Plain, std::move(nibName)) {
  ORVUserListLayouts::registerLayoutsOnce();
}

ORVUserListViewController::~ORVUserListViewController() = default;

std::shared_ptr<ORVMapScreen> ORVUserListViewController::mapViewControllerDelegate() const {
  return std::dynamic_pointer_cast<ORVMapScreen>(mapViewPresentationDelegate());
}

// --- Screen -----------------------------------------------------------------------------------

void ORVUserListViewController::viewDidLoad() {
  ORVLazyUserImageLoadViewController::viewDidLoad();
  // The facade is shared, so an offset left by another list is set back before the first page is
  // asked for.
  userListFacade()->setLastOffset(0);
  users_.clear();
  users_.reserve(100);
  // A search list matches neither branch: it gets no title and starts no request here.
  if (userListType_ == kFollowers) {
    setTitle(tr("Followers"));
    getFollowers();
  } else if (userListType_ == kFollowing) {
    setTitle(tr("Following"));
    getFollowing();
  }
  if (ui::isPad()) tableView()->setBackgroundColor(ui::Color::white(1));
  tableView()->setAccessibilityIdentifier("users.list");
}

void ORVUserListViewController::viewWillAppear(bool animated) {
  ORVLazyUserImageLoadViewController::viewWillAppear(animated);
  // Rows are rebuilt on each appearance, so a user changed on a screen pushed above this one is
  // drawn in its present state on return.
  tableView()->reloadData();
}

void ORVUserListViewController::viewWillDisappear(bool animated) {
  ORVLazyUserImageLoadViewController::viewWillDisappear(animated);
  // A profile pushed on top also makes this screen disappear. It is still in the stack then and
  // stays the facade's delegate, so pages under way still arrive.
  if (accountscreens::inNavigationStack(*this)) return;
  // Popped: replies still under way go nowhere.
  auto facade = userListFacade();
  facade->setFollowersUserDelegate(nullptr);
  facade->setFollowingUserDelegate(nullptr);
  // The lock from showActivityIndicator may still be held, and no reply will come to release it.
  unlockScreens();
}

unsigned ORVUserListViewController::supportedInterfaceOrientations() const {
  return ui::kInterfaceOrientationMaskPortrait;
}

std::optional<std::string> ORVUserListViewController::orv_nameForScreenTracking() const {
  if (userListType_ == kFollowers) return std::string("Followers");
  if (userListType_ == kFollowing) return std::string("Following");
  return std::nullopt;
}

// --- Loading ----------------------------------------------------------------------------------

void ORVUserListViewController::getFollowers() {
  showActivityIndicator();
  getMoreFollowers();
}

void ORVUserListViewController::getFollowing() {
  showActivityIndicator();
  getMoreFollowing();
}

void ORVUserListViewController::getMoreFollowers() {
  userListFacade()->getFollowersAsync(currentUser_, self<ORVUserListViewController>());
}

void ORVUserListViewController::getMoreFollowing() {
  userListFacade()->getFollowingAsync(currentUser_, self<ORVUserListViewController>());
}

void ORVUserListViewController::getMoreUserSearchResults() {
  auto search = searchDisplayController();
  auto bar = search ? search->searchBar() : nullptr;
  userListFacade()->findUserByAsync(bar ? bar->text() : std::string(),
                                    self<ORVUserListViewController>());
}

void ORVUserListViewController::startLoadingMoreUsers() {
  // Set before the request goes out, so a reply delivered within the call can clear it again, and
  // rows shown in between ask for nothing.
  loadingInProgress_ = true;
  switch (userListType_) {
    case kFollowers:
      getMoreFollowers();
      break;
    case kFollowing:
      getMoreFollowing();
      break;
    case kSearchResults:
      getMoreUserSearchResults();
      break;
    default:
      break;
  }
}

// --- Replies ----------------------------------------------------------------------------------

std::string ORVUserListViewController::pageViewPath(const std::string& page) const {
  // Without a current user the path counts as another user's. A page of the own followers gives
  // /me/followers/successful; a failed page of someone else's gives /otheruser/followers/error
  // first.
  const bool own = currentUser_ && currentUser_->mainUser();
  return (own ? "/me/" : "/otheruser/") + page;
}

void ORVUserListViewController::followersRetrieved(const ORVHubUsers& users, bool success,
                                                   std::int32_t errorCode) {
  listRetrieved(users, success, errorCode, "followers");
}

void ORVUserListViewController::followingRetrieved(const ORVHubUsers& users, bool success,
                                                   std::int32_t errorCode) {
  listRetrieved(users, success, errorCode, "following");
}

// The replies for both list types end here. Flag and lock are released first, whatever the
// outcome, so that a failure leaves neither the screens locked nor a page marked as pending.
void ORVUserListViewController::listRetrieved(const ORVHubUsers& users, bool success,
                                              std::int32_t errorCode, const std::string& page) {
  loadingInProgress_ = false;
  unlockScreens();
  if (!success) {
    accountscreens::trackPageView(pageViewPath(page + "/error"));
    displayErrorMessageWithCode(errorCode);
    // Has to be set before the footer is decided and the table reloaded below, because the rows
    // drawn again would otherwise ask for the failed page once more.
    pagingFailed_ = true;
  }
  // The page view of success is sent after a failure too, as the Hub's
  // statistics have always counted it.
  accountscreens::trackPageView(pageViewPath(page + "/successful"));
  // Appends, since a reply carries one page and the earlier ones stay; a null list leaves the rows
  // as they are.
  if (users) users_.insert(users_.end(), users->begin(), users->end());
  if (userListFacade()->lastRest() == 0 || pagingFailed_) {
    hideTableFooterActivityIndicator();
  } else {
    showTableFooterActivityIndicator();
  }
  tableView()->reloadData();
}

void ORVUserListViewController::followingRetrievedFromDB(
    const std::vector<std::shared_ptr<ORVHubUser>>& users) {
  unlockScreens();
  accountscreens::trackPageView(pageViewPath("following/successful"));
  // Replaces the rows instead of appending, so users already shown are not listed twice.
  users_ = users;
  tableView()->reloadData();
}

// --- Overlay and locks ------------------------------------------------------------------------

void ORVUserListViewController::setMapScreenTakesTouches(bool enabled) {
  if (!ui::isPad()) return;
  if (auto map = mapViewControllerDelegate()) {
    ORVUserInterfaceUtil::enableIpadUserInteractionForMapViewController(enabled, *map);
  }
}

void ORVUserListViewController::showActivityIndicator() {
  // The overlay spans the navigation controller's view when there is one and falls back to this
  // screen's own. unlockScreens is the counterpart and gives the map its touches back too.
  auto* nav = navigationController();
  showCenteredActivityIndicatorOver(nav ? *nav->view() : *view());
  setMapScreenTakesTouches(false);
}

// Can be called with no lock held, as after later pages, which take none: overlay, navigation
// controller and map are each checked for null and merely enabled again.
void ORVUserListViewController::unlockScreens() {
  if (auto overlay = activityIndicatorView()) overlay->enableUserInteraction();
  if (auto* nav = navigationController()) {
    ORVUserInterfaceUtil::enableUserInteractionOfViewControllers(nav->viewControllers());
  }
  setMapScreenTakesTouches(true);
}

// --- Footer spinner and error view ------------------------------------------------------------

void ORVUserListViewController::showTableFooterActivityIndicator() {
  // One spinner at a time: a non-null activityIndicator_ means the footer is already in place.
  if (activityIndicator_ || userListFacade()->lastRest() == 0) return;
  auto table = tableView();
  const double width = table->bounds().width;
  auto footer = std::make_shared<ui::View>(ui::Rect(0, 0, width, kFooterHeight));
  activityIndicator_ =
      std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorViewStyle::Gray);
  activityIndicator_->setCenter({width / 2, kFooterHeight / 2});
  activityIndicator_->setHidesWhenStopped(true);
  activityIndicator_->startAnimating();
  footer->addSubview(activityIndicator_);
  table->setTableFooterView(footer);
}

void ORVUserListViewController::hideTableFooterActivityIndicator() {
  if (!activityIndicator_) return;
  activityIndicator_->stopAnimating();
  // An empty view takes the spinner's place. The pointer is cleared along with it, since
  // showTableFooterActivityIndicator makes a new footer only when it is null.
  tableView()->setTableFooterView(std::make_shared<ui::View>());
  activityIndicator_.reset();
}

void ORVUserListViewController::displayErrorMessageWithCode(std::int32_t code) {
  auto table = tableView();
  errorView_ = accountscreens::showListErrorCover(*table, code);
}

// --- Follow button ----------------------------------------------------------------------------

void ORVUserListViewController::followShortcutButtonPressed(ui::Object* sender) {
  auto* button = dynamic_cast<ui::Button*>(sender);
  if (!button) return;
  auto search = searchDisplayController();
  // While a search is active the tapped row belongs to the results table, and the row has to be
  // looked up in the table that holds the button.
  auto table = search && search->isActive() ? search->searchResultsTableView() : tableView();
  if (!table) return;
  // The row is worked out from the button at the time of the tap, so the buttons carry no index
  // that cell reuse or new rows could make stale.
  const auto indexPath = ORVPlatformExtensions::indexPathForCellWithSubview(*table, *button);
  if (!indexPath || indexPath->row < 0 ||
      static_cast<std::size_t>(indexPath->row) >= users_.size()) {
    return;
  }
  auto user = users_[static_cast<std::size_t>(indexPath->row)];
  if (user->mainUser()) return;
  // The state is read before it is changed, and the picture then shows the new one: add_blue for
  // not followed, check_green for followed.
  if (user->following()) {
    user->unfollow();
    ORVUserInterfaceUtil::
        animateImgChangeForButtonNormalImgHighlightedImgAnimationDurationAnimationOptionDelegate(
            *button, "add_blue", "add_blue", kFollowAnimationSeconds,
            ui::kViewAnimationOptionTransitionCrossDissolve, {});
  } else {
    user->follow();
    ORVUserInterfaceUtil::
        animateImgChangeForButtonNormalImgHighlightedImgAnimationDurationAnimationOptionDelegate(
            *button, "check_green", "check_green", kFollowAnimationSeconds,
            ui::kViewAnimationOptionTransitionFlipFromRight, {});
  }
}

// --- Pictures ---------------------------------------------------------------------------------

void ORVUserListViewController::loadImagesForOnscreenRows() {
  if (users_.empty()) return;
  auto service = imageDownloadService();
  if (!service) return;
  for (const auto& indexPath : tableView()->indexPathsForVisibleRows()) {
    if (indexPath.row < 0 || static_cast<std::size_t>(indexPath.row) >= users_.size()) continue;
    const auto& user = users_[static_cast<std::size_t>(indexPath.row)];
    if (user->needUserImageDownload()) service->startIconDownloadForIndexPath(user, indexPath);
  }
}

// Ends one download: the picture goes into the row's cell if there is one, and the entry leaves
// the map of downloads in progress whether or not a cell was found.
void ORVUserListViewController::userImageDidLoad(const ui::IndexPath& indexPath) {
  auto service = imageDownloadService();
  if (!service) return;
  auto& downloads = service->imageDownloadsInProgress();
  const auto found = downloads.find(indexPath);
  if (found == downloads.end()) return;
  if (found->second) {
    const auto row = found->second->indexPathInTableView();
    auto cell = tableView()->cellForRowAtIndexPath(row);
    // Casting a null cell gives null, so a row without a cell is passed over here, as are cells of
    // other types.
    const bool pictureCell = std::dynamic_pointer_cast<ORVAuthenticatedUserTableViewCell>(cell) ||
                             std::dynamic_pointer_cast<ORVTableViewCellWithCenteredImage>(cell);
    if (pictureCell && row.row >= 0 && static_cast<std::size_t>(row.row) < users_.size()) {
      cell->imageView()->setImage(users_[static_cast<std::size_t>(row.row)]->userImage());
      cell->setNeedsLayout();
    }
  }
  // Comes last because erasing invalidates the iterator used above; an entry holding a null
  // download is dropped too.
  downloads.erase(indexPath);
}

// --- Table ------------------------------------------------------------------------------------

int ORVUserListViewController::numberOfSectionsInTableView(ui::TableView&) {
  return 1;
}

int ORVUserListViewController::tableViewNumberOfRowsInSection(ui::TableView&, int) {
  return static_cast<int>(users_.size());
}

std::optional<double> ORVUserListViewController::tableViewHeightForRowAtIndexPath(
    ui::TableView&, const ui::IndexPath&) {
  return kRowHeight;
}

std::shared_ptr<ui::TableViewCell> ORVUserListViewController::tableViewCellForRowAtIndexPath(
    ui::TableView& tableView, const ui::IndexPath& indexPath) {
  // The table expects a cell for a row it asks about, so a row beyond the users gets an empty one
  // instead of null.
  if (indexPath.row < 0 || static_cast<std::size_t>(indexPath.row) >= users_.size()) {
    return std::make_shared<ui::TableViewCell>();
  }
  const auto& user = users_[static_cast<std::size_t>(indexPath.row)];
  auto service = imageDownloadService();
  const auto picture = [&] {
    return service ? service->userImageIndexPath(user, indexPath) : user->userImage();
  };
  // Only the value 1 gets the row with a follow button. A missing value, 0 and 2, which the
  // profile screen words as an unverified address, take the plain row below.
  if (user->authenticated() == 1) {
    auto reusable = tableView.dequeueReusableCellWithIdentifier(kUserCellIdentifier);
    auto cell = ui::Nib::loadFirst<ORVAuthenticatedUserTableViewCell>(
        ORVAuthenticatedUserTableViewCell::kNibName, this);
    if (!cell) cell = std::dynamic_pointer_cast<ORVAuthenticatedUserTableViewCell>(reusable);
    if (!cell) cell = std::make_shared<ORVAuthenticatedUserTableViewCell>();
    cell->configureWithHubUserAndDetailTextSetting(*user, detailTextType());
    if (auto button = cell->followUserButton()) {
      // A reused cell keeps its action: never add it twice.
      button->removeTargetActionForControlEvents("followShortcutButtonPressed:",
                                                 ui::kControlEventTouchUpInside);
      button->addTargetActionForControlEvents(
          ui::makeAction(self<ORVUserListViewController>(),
                         &ORVUserListViewController::followShortcutButtonPressed,
                         "followShortcutButtonPressed:"),
          ui::kControlEventTouchUpInside);
    }
    cell->imageView()->setImage(picture());
    return cell;
  }
  auto cell = tableView.dequeueReusableCellWithIdentifier(kPlainCellIdentifier);
  if (!cell) {
    // Made with the identifier it is dequeued by above; under another one it would not be found
    // for reuse.
    cell = std::make_shared<ORVTableViewCellWithCenteredImage>(ui::TableViewCellStyle::Subtitle,
                                                               kPlainCellIdentifier);
  }
  cell->textLabel()->setText(ORVAuthenticatedUserTableViewCell::rowName(*user));
  cell->detailTextLabel()->setText(userListSocialDetail(*user));
  cell->imageView()->setImage(picture());
  return cell;
}

void ORVUserListViewController::tableViewWillDisplayCellForRowAtIndexPath(
    ui::TableView&, ui::TableViewCell& cell, const ui::IndexPath& indexPath) {
  cell.setAccessibilityIdentifier("users.row." + std::to_string(indexPath.row));
  // Checked as rows appear as well as on each reply, so the spinner goes once the facade has no
  // users left to send or a page has failed.
  if (userListFacade()->lastRest() == 0 || pagingFailed_) {
    hideTableFooterActivityIndicator();
    return;
  }
  // Unsigned on purpose: a list of fewer rows than the look-ahead never
  // asks for a further page.
  const auto row = static_cast<std::uint32_t>(indexPath.row);
  const auto count = static_cast<std::uint32_t>(users_.size());
  // With 100 users, rows from 51 on ask for the next page; with exactly 50, rows from 1 on. With
  // 30, the difference 30 - 50 wraps to 4294967276, which no row exceeds. The flag keeps further
  // rows from asking again until the reply is in.
  if (!loadingInProgress_ && row > count - kPageLookAhead) startLoadingMoreUsers();
}

void ORVUserListViewController::tableViewDidSelectRowAtIndexPath(ui::TableView&,
                                                                 const ui::IndexPath& indexPath) {
  if (indexPath.row < 0 || static_cast<std::size_t>(indexPath.row) >= users_.size()) return;
  auto profile = std::make_shared<ORVOtherUserProfileTableViewController>(
      ORVOtherUserProfileTableViewController::kNibName);
  // Delegate and user are set before the push, since the push can load the profile's view. Without
  // a navigation controller the profile is simply dropped.
  profile->setMapViewPresentationDelegate(mapViewPresentationDelegate_);
  profile->setHubUser(users_[static_cast<std::size_t>(indexPath.row)]);
  if (auto* nav = navigationController()) nav->pushViewControllerAnimated(profile, true);
}
