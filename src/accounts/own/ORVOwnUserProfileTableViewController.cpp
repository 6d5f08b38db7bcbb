/*
 * Drives the signed-in user's profile table: a fixed set of sections is filled from the active hub
 * user, a list of recommended users and cells held as layout outlets. viewDidLoad wires buttons,
 * taps and notification observers once, and later appearances and "profileChange" posts pull fresh
 * data into the same header. Row, cell, selection, follow and picture code all index one shared
 * list, recommendedUsers_, whose entries sit one row below a title row. Actions that need the
 * network either run directly or go through an action sheet whose tag tells the dismissal handler
 * what to resume.
 */
#include "accounts/own/ORVOwnUserProfileTableViewController.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "accounts/own/ORVEditUserProfileTableViewController.h"
#include "accounts/own/ORVOwnProfileLayouts.h"
#include "accounts/own/ORVOwnProfileSettingsRow.h"
#include "accounts/screens/ORVAuthenticatedUserTableViewCell.h"
#include "accounts/screens/ORVFriendFinderTableViewController.h"
#include "accounts/screens/ORVOtherUserProfileTableViewController.h"
#include "accounts/screens/ORVUserListLayouts.h"
#include "catalogue/lists/ORVMapDatabasePool.h"
#include "catalogue/model/ORVMap.h"
#include "guide/ORVGuideServices.h"
#include "hub/ORVHubObjectController.h"
#include "hub/ORVHubUser.h"
#include "menu/navigation/ORVDrawerNavigationItem.h"
#include "platform/base/Log.h"
#include "platform/base/RunLoop.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Nib.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/Toolbar.h"
#include "shell/ui/ORVPlatformExtensions.h"
#include "shell/ui/ORVTableLazyLoadService.h"
#include "shell/ui/ORVTableViewCellWithCenteredImage.h"
#include "shell/ui/ORVUIActivityIndicatorView.h"
#include "shell/ui/ORVUINavigationController.h"
#include "shell/ui/ORVUserInterfaceUtil.h"

namespace {

using accountscreens::tr;

constexpr const char* kOwnProfileLog = "accounts";
constexpr double kOwnRowHeight = 44;
constexpr double kOwnStatsHeight = 60;
// Used for recommended users only; the title row above them keeps the ordinary 44 points.
constexpr double kOwnUserRowHeight = 52;
constexpr double kOwnGap = 15;
constexpr double kOwnLogoutGap = 30;
// Duration handed to the button picture animation after a follow or an unfollow.
constexpr double kOwnFollowSeconds = 1.0;

// Builds a new cell on each call, so callers may set an identifier on it without touching another
// row. The text is a translation key, while the image name is used as it is.
std::shared_ptr<ui::TableViewCell> ownCenteredImageRow(const std::string& text,
                                                       const std::string& image) {
  auto cell = std::make_shared<ORVTableViewCellWithCenteredImage>(ui::TableViewCellStyle::Default);
  cell->textLabel()->setText(tr(text));
  cell->imageView()->setImage(ui::imageNamed(image));
  cell->setAccessoryType(ui::TableViewCellAccessoryType::DisclosureIndicator);
  return cell;
}

}  // namespace

ORVOwnUserProfileTableViewController::ORVOwnUserProfileTableViewController()
    : ORVUserProfileTableViewController(kOwnNibName) {
  ORVOwnProfileLayouts::registerLayoutsOnce();
  ORVUserListLayouts::registerLayoutsOnce();
  // The object's address sets this screen's poll apart from that of another live instance, so the
  // destructor cancels only its own. The prefix takes 23 characters and a 64-bit address printed
  // as 0x plus 16 digits takes 18, which with the terminator makes 42 of the 64 bytes.
  char key[64];
  std::snprintf(key, sizeof key, "ORVOwnUserProfile.poll.%p", static_cast<const void*>(this));
  profileLoopKey_ = key;
}

ORVOwnUserProfileTableViewController::~ORVOwnUserProfileTableViewController() {
  // A poll still scheduled finds no screen; drop it at once.
  base::RunLoop::main().cancelPerforms(profileLoopKey_);
}

std::optional<std::string> ORVOwnUserProfileTableViewController::orv_nameForScreenTracking() const {
  return std::string(kScreenName);
}

// Having an active user is not enough: a last log-in of 0 counts as logged out. The log-out
// section's row count, header and footer all ask here, so they appear and vanish together.
bool ORVOwnUserProfileTableViewController::isLoggedIn() const {
  const auto user = ORVHubObjectController::sharedInstance()->activeUser();
  return user && user->lastLogin() != 0;
}

// --- Lifecycle ----------------------------------------------------------------------------------

void ORVOwnUserProfileTableViewController::viewDidLoad() {
  ORVUserProfileTableViewController::viewDidLoad();
  // Under a phone's translucent bar the table's top inset makes room for
  // the bar, so the view lies under it.
  if (ios7Offset() > 0) setEdgesForExtendedLayout(ui::kRectEdgeAll);
  setTitle(tr("my_profile"));
  const auto me = self<ORVOwnUserProfileTableViewController>();
  auto edit = ui::BarButtonItem::withSystemItem(
      ui::BarButtonSystemItem::Edit,
      ui::makeAction(me, &ORVOwnUserProfileTableViewController::editUserPressed,
                     "editUserPressed:"));
  edit->setAccessibilityIdentifier("profile.edit");
  // A tablet has the edit button on the left. A phone puts the menu there and edit on the right,
  // but only when this screen is the bottom of its navigation stack or has no stack; pushed on top
  // of another screen, it installs neither.
  if (ui::isPad()) {
    navigationItem()->setLeftBarButtonItem(edit);
  } else {
    auto* nav = navigationController();
    const bool root =
        !nav || nav->viewControllers().empty() || nav->viewControllers().front().get() == this;
    if (root) {
      menuObservers_ = ORVDrawerNavigationItem::configureMenuNavigationItem(me);
      navigationItem()->setRightBarButtonItem(edit);
    }
  }
  // Makes the first viewWillAppear skip its refresh, as the recommended users are already fetched
  // at the end of this method.
  setFirstLaunch(true);
  // The asynchronous profile sync posts from its worker: the refresh is
  // handed to the main run loop, where the screen is looked up.
  std::weak_ptr<ORVOwnUserProfileTableViewController> weak = me;
  // Only a weak pointer is captured. A strong one could keep the screen alive through its own
  // observer, and the destructor that cancels the poll would then not run.
  profileChangeObserver_ = base::NotificationCenter::defaultCenter().addObserver(
      "profileChange", nullptr, [weak](const base::Notification&) {
        base::RunLoop::main().post([weak] {
          if (auto screen = weak.lock()) screen->updateUserProfile();
        });
      });
  // A log-in posts its "profileChange" while the authentication still keeps
  // syncs from running; the sync that follows it ends with syncing allowed,
  // so an unverified address starts the poll then.
  syncFinishedObserver_ = base::NotificationCenter::defaultCenter().addObserver(
      "syncFinished", nullptr, [weak](const base::Notification&) {
        // The running flag is read when the posted block runs, not when the notification arrives,
        // so a poll started in between is seen and not started twice.
        base::RunLoop::main().post([weak] {
          auto screen = weak.lock();
          if (screen) screen->checkIfUnauthenticatedProfileExists(screen->profileLoopRunning_);
        });
      });

  // Missing views are skipped, so a layout without one of these labels still loads. The avatar
  // opens the editor directly, while the labels go through toggleEditUser, which picks a field.
  const auto tapEdits = [&](const std::shared_ptr<ui::View>& view, bool avatar) {
    if (!view) return;
    // Each view gets its own recognizer, because toggleEditUser tells the labels apart by the view
    // its recognizer is attached to.
    auto tap = std::make_shared<ui::TapGestureRecognizer>(
        avatar ? ui::makeAction(me, &ORVOwnUserProfileTableViewController::editUser, "editUser")
               : ui::makeAction(me, &ORVOwnUserProfileTableViewController::toggleEditUser,
                                "toggleEditUser:"));
    view->setUserInteractionEnabled(true);
    view->addGestureRecognizer(tap);
    editTaps_.push_back(std::move(tap));
  };
  tapEdits(outlets().userNameLabel, false);
  tapEdits(outlets().aboutTextLabel, false);
  tapEdits(locationLabel(), false);
  tapEdits(emailLabel(), false);
  tapEdits(outlets().userAvatarImageView, true);

  // The delegate is passed as a weak reference, so a picture still loading does not hold the
  // screen. Finished pictures come back through userImageDidLoad.
  imageDownloadService_ = ORVTableLazyLoadService::initServiceWithoutScrolling(
      tableView(), weakSelf<ORVLazyImageDownloadDelegate>());
  updateRecommendedUsers();
}

void ORVOwnUserProfileTableViewController::viewWillAppear(bool animated) {
  ORVUserProfileTableViewController::viewWillAppear(animated);
  trackPageView("/me");
  // The page view above is tracked on the first appearance too; only the refresh is skipped.
  if (firstLaunch()) {
    setFirstLaunch(false);
    return;
  }
  setHubUser(ORVHubObjectController::sharedInstance()->activeUser());
  // Must come before reloadData: the row count and the cells are both read from the list this
  // replaces.
  updateRecommendedUsers();
  updateUserInfo();
  updateUserLabelsPosition();
  if (const auto& table = tableView()) table->reloadData();
}

void ORVOwnUserProfileTableViewController::updateUserProfile() {
  // Off the main thread the method posts itself and returns. The second call passes this test, so
  // the hop happens once, and a screen gone by then is simply not refreshed.
  if (!base::RunLoop::isMainThread()) {
    std::weak_ptr<ORVOwnUserProfileTableViewController> weak =
        weakSelf<ORVOwnUserProfileTableViewController>();
    base::RunLoop::main().post([weak] {
      if (auto screen = weak.lock()) screen->updateUserProfile();
    });
    return;
  }
  // Stands before the test for an active user, so the poll is considered even when the header
  // cannot be refreshed.
  checkIfUnauthenticatedProfileExists(profileLoopRunning_);
  auto user = ORVHubObjectController::sharedInstance()->activeUser();
  // While a log-out runs there is no active user; its end refreshes.
  if (!user) return;
  setHubUser(std::move(user));
  updateUserInfo();
  updateUserLabelsPosition();
}

// Without an active map or a result the list becomes empty rather than keeping the users of an
// earlier map, and the whole section then disappears.
void ORVOwnUserProfileTableViewController::updateRecommendedUsers() {
  const auto map = ORVMapDatabasePool::sharedInstance()->activeMap();
  std::vector<std::shared_ptr<ORVHubUser>> users;
  if (map) {
    if (auto found = ORVHubObjectController::recommendUsersForMap(map->mapId())) {
      users = std::move(*found);
    }
  }
  // Null entries go as well, which is why the cell, selection and follow code can dereference an
  // entry after checking nothing but its index.
  users.erase(std::remove_if(users.begin(), users.end(),
                             [](const std::shared_ptr<ORVHubUser>& user) {
                               return !user || user->mainUser();
                             }),
              users.end());
  recommendedUsers_ = std::move(users);
}

// --- Table --------------------------------------------------------------------------------------

int ORVOwnUserProfileTableViewController::numberOfSectionsInTableView(ui::TableView&) {
  // The number never changes. Sections that do not apply report no rows instead, so the section
  // constants stay valid on phone and tablet, logged in or out.
  return kSectionCount;
}

int ORVOwnUserProfileTableViewController::tableViewNumberOfRowsInSection(ui::TableView&,
                                                                         int section) {
  switch (section) {
    case kHeaderSection:
    case kStatsSection:
    case kAddFriendsSection:
      return 1;
    case kSettingsSection:
      return ui::isPad() ? 1 : 0;
    case kRecommendedSection:
      // The extra row is the title: three users give four rows. With no users the title goes too,
      // so it never stands alone.
      return recommendedUsers_.empty() ? 0 : static_cast<int>(recommendedUsers_.size()) + 1;
    case kInviteSection:
      // The invitation row stays hidden.
      return 0;
    case kLogoutSection:
      return isLoggedIn() ? 1 : 0;
    default:
      return 0;
  }
}

// Cases that cannot supply their cell break out of the switch and end at the plain cell below, so
// the table gets a cell for every path.
std::shared_ptr<ui::TableViewCell>
ORVOwnUserProfileTableViewController::tableViewCellForRowAtIndexPath(
    ui::TableView&, const ui::IndexPath& indexPath) {
  switch (indexPath.section) {
    case kHeaderSection:
      // The header and statistics cells are single objects owned by the outlets and handed out
      // again on each request; the other rows, except log-out, are built anew.
      if (outlets().userDetailTableViewCell) return outlets().userDetailTableViewCell;
      break;
    case kStatsSection:
      if (outlets().userStatsTableViewCell) return outlets().userStatsTableViewCell;
      break;
    case kSettingsSection: {
      auto cell = ownCenteredImageRow("Settings & More", "SettingsSettingsIcon");
      cell->setAccessibilityIdentifier("profile.settings");
      return cell;
    }
    case kAddFriendsSection:
      return ownCenteredImageRow("Add Friends", "search");
    case kRecommendedSection: {
      // Row 0 is the title, and turning interaction off keeps it from being tapped like a user
      // row.
      if (indexPath.row == 0) {
        auto cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default);
        cell->textLabel()->setText(tr("Recommended Users"));
        cell->textLabel()->setTextAlignment(ui::TextAlignment::Center);
        cell->setUserInteractionEnabled(false);
        return cell;
      }
      // Shifts past the title: row 3 shows recommendedUsers_[2]. The bound is checked because the
      // list can be replaced between two reloads of the table.
      const auto index = static_cast<std::size_t>(indexPath.row - 1);
      if (index >= recommendedUsers_.size()) break;
      const auto& user = recommendedUsers_[index];
      auto cell = ui::Nib::loadFirst<ORVAuthenticatedUserTableViewCell>(
          ORVAuthenticatedUserTableViewCell::kNibName, this);
      // If the layout yields no cell, one is built in code. The follow button is tested for null
      // further down, so a cell without it still works as a row.
      if (!cell) cell = std::make_shared<ORVAuthenticatedUserTableViewCell>();
      cell->configureWithHubUserAndDetailTextSetting(
          *user, ORVAuthenticatedUserTableViewCell::kDetailAbout);
      if (const auto& button = cell->followUserButton()) {
        // The action carries no user. The press handler finds the user from the button's row, so
        // nothing stored in the button can go out of date.
        button->addTargetActionForControlEvents(
            ui::makeAction(self<ORVOwnUserProfileTableViewController>(),
                           &ORVOwnUserProfileTableViewController::followShortcutButtonPressed,
                           "followShortcutButtonPressed:"),
            ui::kControlEventTouchUpInside);
      }
      // The service is asked with this row's index path; before viewDidLoad has created it, the
      // picture the user object already holds is shown.
      cell->imageView()->setImage(imageDownloadService_
                                      ? imageDownloadService_->userImageIndexPath(user, indexPath)
                                      : user->userImage());
      return cell;
    }
    case kInviteSection:
      return ownCenteredImageRow("Invite Friends", "invite");
    case kLogoutSection:
      // The label and the cell are separate outlets, each tested on its own. The text and style
      // are set again on every request, so the layout's own values do not show.
      if (const auto& label = ownOutlets_.logoutCellLabel) {
        label->setText(tr("Log out"));
        label->setFont(ui::Font::system(20));
        label->setTextColor(ui::Color::white(0.5));
      }
      if (ownOutlets_.logoutTableViewCell) return ownOutlets_.logoutTableViewCell;
      break;
    default:
      break;
  }
  return std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default);
}

// The header row's height is asked for each time rather than fixed here. The statistics take 60
// points, recommended users 52, and other rows, the title included, 44.
std::optional<double> ORVOwnUserProfileTableViewController::tableViewHeightForRowAtIndexPath(
    ui::TableView&, const ui::IndexPath& indexPath) {
  switch (indexPath.section) {
    case kHeaderSection:
      return userDetailRowHeight();
    case kStatsSection:
      return kOwnStatsHeight;
    case kRecommendedSection:
      return indexPath.row == 0 ? kOwnRowHeight : kOwnUserRowHeight;
    default:
      return kOwnRowHeight;
  }
}

// The two sections that can be empty at run time drop their gap along with their rows. When logged
// in, log-out gets 30 points above it instead of 15, which sets it apart from the rest.
std::optional<double> ORVOwnUserProfileTableViewController::tableViewHeightForHeaderInSection(
    ui::TableView&, int section) {
  if (section == kRecommendedSection) return recommendedUsers_.empty() ? kNoHeight : kOwnGap;
  if (section == kLogoutSection) return isLoggedIn() ? kOwnLogoutGap : kNoHeight;
  return kOwnGap;
}

std::optional<double> ORVOwnUserProfileTableViewController::tableViewHeightForFooterInSection(
    ui::TableView&, int section) {
  // Space below the last row, present only while that row is. Other footers have no height, as the
  // next section's header already makes the gap.
  if (section == kLogoutSection && isLoggedIn()) return kOwnGap;
  return kNoHeight;
}

std::shared_ptr<ui::View> ORVOwnUserProfileTableViewController::tableViewViewForFooterInSection(
    ui::TableView&, int) {
  // Footers serve as spacing only, so there is no view to show in them.
  return nullptr;
}

// Sections not listed ignore taps. Rows that push a screen leave the selection alone, while those
// that stay here clear it themselves.
void ORVOwnUserProfileTableViewController::tableViewDidSelectRowAtIndexPath(
    ui::TableView&, const ui::IndexPath& indexPath) {
  switch (indexPath.section) {
    case kSettingsSection:
      openSettings();
      break;
    case kAddFriendsSection:
      openSearchUser();
      break;
    case kRecommendedSection: {
      // Repeats the cell code's shift and bound: the title row has no user, and row 1 is the first
      // entry.
      if (indexPath.row < 1) break;
      const auto index = static_cast<std::size_t>(indexPath.row - 1);
      if (index >= recommendedUsers_.size()) break;
      auto profile = std::make_shared<ORVOtherUserProfileTableViewController>(
          ORVOtherUserProfileTableViewController::kNibName);
      // The delegate and the user are set before the push, so the new screen has both by the time
      // it appears.
      profile->setMapViewPresentationDelegate(mapViewPresentationDelegate());
      profile->setHubUser(recommendedUsers_[index]);
      if (auto* nav = navigationController()) nav->pushViewControllerAnimated(profile, true);
      break;
    }
    case kLogoutSection:
      logoutUser();
      deselectSelectedRow();
      break;
    default:
      break;
  }
}

// Asks the table for the selected row instead of remembering it, so it may be called when nothing
// is selected, for instance after a sheet closes.
void ORVOwnUserProfileTableViewController::deselectSelectedRow() {
  const auto& table = tableView();
  if (!table) return;
  if (const auto selected = table->indexPathForSelectedRow()) {
    table->deselectRowAtIndexPathAnimated(*selected, true);
  }
}

// --- Editing, settings, friends
// -------------------------------------------------------------------

void ORVOwnUserProfileTableViewController::editUserPressed(ui::Object*) {
  editUser();
}

void ORVOwnUserProfileTableViewController::editUser() {
  auto editor = std::make_shared<ORVEditUserProfileTableViewController>();
  // The editor receives this screen itself, not only its user, and gets it before it is pushed.
  editor->setUserProfileTableViewController(self<ORVOwnUserProfileTableViewController>());
  editor->setMapViewPresentationDelegate(mapViewPresentationDelegate());
  if (auto* nav = navigationController()) nav->pushViewControllerAnimated(editor, true);
}

void ORVOwnUserProfileTableViewController::toggleEditUser(ui::Object* recognizer) {
  // A sender that is no gesture recognizer leaves the tapped view null, and the editor then opens
  // with no field focused.
  const auto* tap = dynamic_cast<ui::GestureRecognizer*>(recognizer);
  const ui::View* tapped = tap ? tap->view() : nullptr;
  std::int32_t focus = ORVEditUserProfileTableViewController::kFocusNone;
  // The test for null matters: without it a missing view would equal a missing label and choose
  // that label's field. A tap on the e-mail matches no branch and keeps kFocusNone.
  if (tapped && tapped == outlets().userNameLabel.get()) {
    focus = ORVEditUserProfileTableViewController::kFocusUserName;
  } else if (tapped && tapped == outlets().aboutTextLabel.get()) {
    focus = ORVEditUserProfileTableViewController::kFocusAboutText;
  } else if (tapped && tapped == locationLabel().get()) {
    focus = ORVEditUserProfileTableViewController::kFocusLocation;
  }
  auto editor = std::make_shared<ORVEditUserProfileTableViewController>();
  editor->setFocus(focus);
  editor->setUserProfileTableViewController(self<ORVOwnUserProfileTableViewController>());
  editor->setMapViewPresentationDelegate(mapViewPresentationDelegate());
  if (auto* nav = navigationController()) nav->pushViewControllerAnimated(editor, true);
}

void ORVOwnUserProfileTableViewController::openSettings() {
  const auto factory = ORVOwnProfileSettingsRow::shared();
  // Both a missing factory and a factory that returns no screen end in the branch below. Nothing
  // is pushed there, so the row has to be deselected by hand.
  auto settings = factory ? factory->settingsScreen(mapViewPresentationDelegate()) : nullptr;
  if (!settings) {
    base::logInfo(kOwnProfileLog) << "the settings screen is not built; the settings stay closed";
    deselectSelectedRow();
    return;
  }
  if (auto* nav = navigationController()) nav->pushViewControllerAnimated(settings, true);
}

void ORVOwnUserProfileTableViewController::openSearchUser() {
  // When syncing is not allowed the finder waits for the answer to the sheet. The row stays
  // selected meanwhile and is cleared when the sheet is dismissed.
  if (ORVGuideServices::current().syncAllowed()) {
    pushFriendFinder();
  } else {
    showActionSheetViewWithTitle(tr("This feature needs Internet access."), kFriendFinderPromptTag);
  }
}

void ORVOwnUserProfileTableViewController::pushFriendFinder() {
  auto finder = std::make_shared<ORVFriendFinderTableViewController>(
      ORVFriendFinderTableViewController::kNibName);
  finder->setMapViewPresentationDelegate(mapViewPresentationDelegate());
  if (auto* nav = navigationController()) nav->pushViewControllerAnimated(finder, true);
}

void ORVOwnUserProfileTableViewController::showActionSheetViewWithTitle(const std::string& title,
                                                                        int tag) {
  // "Go online" takes the destructive slot, and the dismissal handler recognises consent by
  // comparing against that button's index. The title must already be translated, unlike the two
  // button texts.
  auto sheet = std::make_shared<ui::ActionSheet>(title, weakSelf<ui::ActionSheetDelegate>(),
                                                 tr("Cancel"), tr("Go online"));
  sheet->setActionSheetStyle(ui::ActionSheetStyle::BlackTranslucent);
  // The tag is the only link between this sheet and the action to resume, so a new use needs its
  // own tag and a case in actionSheetDidDismissWithButtonIndex.
  sheet->setTag(tag);
  sheet->showInView(*view());
}

// --- Follow shortcut ----------------------------------------------------------------------------

void ORVOwnUserProfileTableViewController::followShortcutButtonPressed(ui::Object* sender) {
  auto* button = dynamic_cast<ui::Button*>(sender);
  if (!button) return;
  if (ORVGuideServices::current().syncAllowed()) {
    followShortcutButtonAction(*button);
    return;
  }
  // The sheet carries only a tag, so the button is remembered here. Shared ownership keeps it
  // alive even if the table drops its cell while the sheet is open.
  pressedFollowShortcutButton_ = button->self<ui::Button>();
  showActionSheetViewWithTitle(tr("This feature needs Internet access."), kFollowPromptTag);
}

void ORVOwnUserProfileTableViewController::followShortcutButtonAction(ui::Button& button) {
  const auto& table = tableView();
  if (!table) return;
  // The row is looked up at the time of the action, which can be well after the press if a sheet
  // was shown. A button no longer found in a recommended row, or one past the end of the list,
  // does nothing.
  const auto indexPath = ORVPlatformExtensions::indexPathForCellWithSubview(*table, button);
  if (!indexPath || indexPath->section != kRecommendedSection || indexPath->row < 1) return;
  const auto index = static_cast<std::size_t>(indexPath->row - 1);
  if (index >= recommendedUsers_.size()) return;
  // A copy of the pointer, so the user outlives a replacement of the list during the calls below.
  const auto user = recommendedUsers_[index];
  if (user->mainUser()) return;
  // The state before the press decides the branch, and the new picture shows the state after it:
  // the add sign once unfollowed, the check mark once followed. The transition differs too, a
  // cross-dissolve against a flip.
  if (user->following()) {
    user->unfollow();
    ORVUserInterfaceUtil::
        animateImgChangeForButtonNormalImgHighlightedImgAnimationDurationAnimationOptionDelegate(
            button, "add_blue", "add_blue", kOwnFollowSeconds,
            ui::kViewAnimationOptionTransitionCrossDissolve, {});
  } else {
    user->follow();
    ORVUserInterfaceUtil::
        animateImgChangeForButtonNormalImgHighlightedImgAnimationDurationAnimationOptionDelegate(
            button, "check_green", "check_green", kOwnFollowSeconds,
            ui::kViewAnimationOptionTransitionFlipFromRight, {});
  }
}

// --- Pictures -----------------------------------------------------------------------------------

void ORVOwnUserProfileTableViewController::userImageDidLoad(const ui::IndexPath& key) {
  // Finds the finished download by its key, refreshes the row if it is still on screen, then drops
  // the entry.
  if (!imageDownloadService_) return;
  auto& downloads = imageDownloadService_->imageDownloadsInProgress();
  const auto found = downloads.find(key);
  if (found == downloads.end()) return;
  if (found->second && tableView()) {
    const auto row = found->second->indexPathInTableView();
    auto cell = tableView()->cellForRowAtIndexPath(row);
    // Casting a null cell gives null, so this also covers a row that has no cell at the moment;
    // its picture is set when the cell is next built.
    const bool pictureCell = std::dynamic_pointer_cast<ORVAuthenticatedUserTableViewCell>(cell) ||
                             std::dynamic_pointer_cast<ORVTableViewCellWithCenteredImage>(cell);
    // The list may have been replaced while the picture loaded, so the row from the download is
    // checked again before it is used as an index.
    if (pictureCell && row.section == kRecommendedSection && row.row >= 1 &&
        static_cast<std::size_t>(row.row - 1) < recommendedUsers_.size()) {
      cell->imageView()->setImage(
          recommendedUsers_[static_cast<std::size_t>(row.row - 1)]->userImage());
      cell->setNeedsLayout();
    }
  }
  // Comes last because erasing invalidates the iterator read above. An entry under a
  // default-constructed key stays in the map.
  if (key != ui::IndexPath{}) downloads.erase(key);
}

void ORVOwnUserProfileTableViewController::userImageLoaded(
    const std::shared_ptr<ORVLazyLoadUser>& user) {
  // Pictures of recommended users report here too: only the own one is the
  // avatar.
  const auto hub = std::dynamic_pointer_cast<ORVHubUser>(user);
  // A user that is not an ORVHubUser fails the cast and is ignored as well.
  if (hub && hub->mainUser()) ORVUserProfileTableViewController::userImageLoaded(user);
}

// --- Sheets -------------------------------------------------------------------------------------

void ORVOwnUserProfileTableViewController::actionSheetDidDismissWithButtonIndex(
    ui::ActionSheet& sheet, int buttonIndex) {
  const bool destructive = buttonIndex == sheet.destructiveButtonIndex();
  // Each tag resumes its own action, and only on the destructive button. Whatever the tag, the
  // base class is told afterwards.
  switch (sheet.tag()) {
    case kLoginPromptTag:
      if (destructive) pushLoginOverview();
      break;
    case kLogoutSheetTag:
      if (destructive) {
        showSyncAlert();
      } else {
        trackPageView("/me/logout/cancel");
      }
      break;
    case kFollowPromptTag: {
      // Taken out of the member before acting, so a cancelled sheet also forgets the button and no
      // later sheet can act on an old press.
      const auto button = std::move(pressedFollowShortcutButton_);
      pressedFollowShortcutButton_.reset();
      if (destructive && button) followShortcutButtonAction(*button);
      break;
    }
    case kFriendFinderPromptTag:
      if (destructive) pushFriendFinder();
      // Runs for either answer, since cancelling leaves the "Add Friends" row selected with no new
      // screen to show for it.
      deselectSelectedRow();
      break;
    default:
      break;
  }
  ORVUserProfileTableViewController::actionSheetDidDismissWithButtonIndex(sheet, buttonIndex);
}
