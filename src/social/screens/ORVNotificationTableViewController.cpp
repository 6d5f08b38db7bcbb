/*
 * Shows the Hub's notifications as rows whose kind decides the picture, the label width, the
 * button and what a tap does. loadNotifications filters them into notifications_, and the table
 * methods reach them through notificationAt. The height and the cell of a message row both come
 * from rowLayoutForMessage, so they agree. A change of notifications reloads the rows at once
 * while the list is on screen, or else sets reloadOnNextAppearance_ for viewWillAppear. A tap
 * marks one notification as read; Done, the menu button or a pop marks them all.
 */
#include "social/screens/ORVNotificationTableViewController.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <utility>

#include "accounts/screens/ORVOtherUserProfileTableViewController.h"
#include "hub/ORVHubNotification.h"
#include "hub/ORVHubObjectController.h"
#include "hub/ORVHubUser.h"
#include "menu/navigation/ORVDrawerNavigationItem.h"
#include "menu/navigation/ORVUserInterfaceStyleController.h"
#include "platform/base/Log.h"
#include "platform/base/RunLoop.h"
#include "platform/gfx/ImageOperations.h"
#include "platform/net/ReachabilityMonitor.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Nib.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "shell/ORVLocalization.h"
#include "shell/ui/ORVMapScreen.h"
#include "shell/ui/ORVMapViewPresentationDelegate.h"
#include "shell/ui/ORVPlatformExtensions.h"
#include "shell/ui/ORVUIActivityIndicatorView.h"
#include "shell/ui/ORVUserInterfaceUtil.h"
#include "social/notifications/ORVArventoNotificationTableViewCell.h"
#include "social/notifications/ORVArventoUtil.h"
#include "social/notifications/ORVNotificationAlertView.h"
#include "social/notifications/ORVNotificationAnalytics.h"
#include "social/notifications/ORVNotificationSettingsTableViewController.h"
#include "social/screens/ORVNotificationListLayouts.h"
#include "social/screens/ORVNotificationTableViewCell.h"

namespace {

constexpr const char* kNotificationListLog = "social.screens";
constexpr const char* kNotificationListCategory = "notification";
// The follow action is added and removed under this one name. If the two differed, a reused row
// would keep its old action.
constexpr const char* kFollowSelector = "followButtonPressed:";

// One measurer shared by all lists, made on first use. While it is empty, measureNotificationText
// falls back to the word-wrapped size from ORVUserInterfaceUtil.
ORVNotificationTableViewController::TextMeasurer& notificationListMeasurer() {
  static ORVNotificationTableViewController::TextMeasurer measurer;
  return measurer;
}

ui::Size measureNotificationText(const std::string& text, const ui::Font& font,
                                 const ui::Size& size) {
  if (const auto& measurer = notificationListMeasurer()) return measurer(text, font, size);
  return ORVUserInterfaceUtil::calcLabelSizeForFontConstrainedToSizeLineBreakMode(
      text, font, size, ui::LineBreakMode::WordWrap);
}

bool isOptInType(int type) {
  return type == ORVHubNotification::kOptInPage || type == ORVHubNotification::kOptIn;
}

ui::Color notificationRowColor(bool read) {
  using List = ORVNotificationTableViewController;
  return read ? ui::Color::white(1)
              : ui::Color::rgb255(List::kUnreadRed, List::kUnreadGreen, List::kUnreadBlue);
}

// Used when a row is configured and again when a tap marks it as read, so a tapped row changes
// colour without a reload.
void paintNotificationRow(ui::TableViewCell& cell, bool read) {
  const ui::Color color = notificationRowColor(read);
  cell.contentView()->setBackgroundColor(color);
  cell.contentView()->setOpaque(true);
  // The accessory's strip takes the same colour, so the row reads as one.
  cell.setBackgroundColor(color);
}

// The settings button's image: drawn white for the phone's red bars; on a
// tablet the list's bar is light with blue buttons, so the cog takes their
// blue.
ui::Image notificationSettingsImage() {
  const ui::Image image = ui::imageNamed("notificationSettings");
  if (!ui::isPad() || image.isNull()) return image;
  const ui::Color tint = ORVUserInterfaceStyleController::toolBarTintColor();
  std::vector<std::uint8_t> pixels = image.copyPixels(gfx::PixelLayout::RGBA);
  // Maps a colour part from 0 to 1 onto a byte: 0.5 gives lround(127.5) = 128. The clamp keeps a
  // part outside that range from wrapping round in the cast.
  const auto part = [](double value) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0, 1.0) * 255));
  };
  // Only red, green and blue are overwritten. The fourth byte, the alpha, stays as it is, because
  // it holds the shape of the cog.
  for (std::size_t i = 0; i + 3 < pixels.size(); i += 4) {
    pixels[i] = part(tint.red);
    pixels[i + 1] = part(tint.green);
    pixels[i + 2] = part(tint.blue);
  }
  // The rows are packed at four bytes a pixel. Scale and orientation are carried over, so the cog
  // keeps its size in points and stays the right way up.
  return gfx::Image::fromPixels(image.width(), image.height(), image.width() * 4,
                                gfx::PixelLayout::RGBA, pixels.data(), image.scale(),
                                image.orientation());
}

void sendNotificationListEvent(const std::string& action, const std::optional<std::string>& label) {
  // With no analytics installed the event is dropped, so callers need no test of their own.
  if (const auto analytics = ORVNotificationAnalytics::installed()) {
    analytics->trackWebEventActionLabelValue(kNotificationListCategory, action, label, -1);
  }
}

}  // namespace

// --- Class operations ---------------------------------------------------------------------------

void ORVNotificationTableViewController::setTextMeasurer(TextMeasurer measurer) {
  notificationListMeasurer() = std::move(measurer);
}

// Works out a row's geometry from its text and label width. With the 14-point font, a measured
// height of 17 gives 1 line, a gap of 18, the message at 8, the date at 17 + 4 + 9 = 30 and a row
// of 39 plus the date's height. A height of 34, if kMaxTextHeight allows it, gives 2 lines, a gap
// of 10, the message at 4, the date at 43 and a row of 48 plus the date's height.
ORVNotificationTableViewController::RowLayout
ORVNotificationTableViewController::rowLayoutForMessage(const std::string& message,
                                                        double labelWidth) {
  RowLayout layout;
  layout.labelWidth = labelWidth;
  const ui::Size measured =
      measureNotificationText(message, ui::Font::system(kFontSize), {labelWidth, kMaxTextHeight});
  layout.textHeight = std::min(measured.height, kMaxTextHeight);
  // Divides by the font size, not by the line height, and drops the remainder: 51 / 14 = 3.6
  // counts as 3 lines.
  layout.lines = static_cast<int>(layout.textHeight / kFontSize);
  layout.shownLines = std::min(layout.lines, kMaxLines);
  layout.gap = layout.lines == 1 ? 18 : 10;
  layout.messageY = layout.gap / 2 - 1;
  layout.messageHeight = layout.textHeight;
  layout.dateY = layout.textHeight + 4 + layout.gap / 2;
  layout.rowHeight = layout.textHeight + kDateLabelHeight + 4 + layout.gap;
  return layout;
}

// A type not named here is left out of notifications_ and so gets no row. The two opt-in types are
// listed on a phone only; on a tablet loadNotifications drops them.
bool ORVNotificationTableViewController::isListedType(int type, bool phone) {
  switch (type) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
    case ORVHubNotification::kPromotion:
    case 9:
      return true;
    case ORVHubNotification::kOptInPage:
    case ORVHubNotification::kOptIn:
      return phone;
    default:
      return false;
  }
}

// A promotion is ruled out before its user is looked at, so it keeps its disclosure arrow even
// when it carries an authenticated user. A true result also guarantees a user, which
// configureNotificationCell relies on when it asks whether that user is followed.
bool ORVNotificationTableViewController::isFollowRow(ORVHubNotification& notification) {
  if (notification.type() == ORVHubNotification::kPromotion) return false;
  const auto user = notification.user();
  return user && user->authenticated() == 1;
}

// The height and the cell methods must both take the width from here. With different widths the
// text would wrap differently, and the labels would no longer fit the row's height.
double ORVNotificationTableViewController::labelWidthForNotification(
    ORVHubNotification& notification) {
  if (isFollowRow(notification)) return kFollowLabelWidth;
  if (notification.type() == ORVHubNotification::kPromotion) return kPromotionLabelWidth;
  return kOtherLabelWidth;
}

ui::Image ORVNotificationTableViewController::framedPromotionPicture(const ui::Image& picture,
                                                                     double scale) {
  // The negated comparison also turns away a scale that is not a number. An empty result makes
  // configureNotificationCell fall back to the service's picture or the default one.
  if (picture.isNull() || !(scale > 0)) return {};
  // Fitted in pixels of the screen, then taken at the screen's scale, so
  // that it is 37 points at any scale.
  const ui::Image upright = gfx::normalize(picture);
  // At scale 2 the box is 2 * kFramedPictureFit pixels on a side. The aspect fit keeps the
  // proportions, so a picture that is not square fills the box in one direction only.
  const double side = kFramedPictureFit * scale;
  const ui::Image fitted = gfx::resizedImageWithContentModeBoundsInterpolationQuality(
      upright, gfx::kImageContentModeAspectFit, {side, side}, gfx::InterpolationQuality::High);
  if (fitted.isNull()) return {};
  // The frame file nearest the scale; drawn at its size in points, so that
  // the context resamples it where no file of that scale exists.
  const ui::Image frame = ui::imageNamed("empty_userframe");
  // The frame is the base and the picture is drawn over it, moved in by kFramedPictureOffset on
  // both axes.
  return gfx::mergeImageWithOverlayImageMergedSizeOffsetSelfOffsetOverlayImg(
      frame, fitted, {kFramedPictureSide, kFramedPictureSide}, {0, 0},
      {kFramedPictureOffset, kFramedPictureOffset}, scale);
}

// --- Life ---------------------------------------------------------------------------------------

ORVNotificationTableViewController::ORVNotificationTableViewController()
    : ORVLazyUserImageLoadViewController(ui::TableViewStyle::Plain, kNibName) {
  // Has to come before the view or a row is loaded, since both are looked up by layout name.
  ORVNotificationListLayouts::registerLayoutsOnce();
}

// The observers' handlers hold the list weakly, so a call still queued on the run loop finds no
// list after this and does nothing.
ORVNotificationTableViewController::~ORVNotificationTableViewController() {
  observers_.clear();
  menuObservers_.clear();
  mapViewPresentationDelegate_.reset();
}

std::optional<std::string> ORVNotificationTableViewController::orv_nameForScreenTracking() const {
  return "Notifications";
}

unsigned ORVNotificationTableViewController::supportedInterfaceOrientations() const {
  return ui::kInterfaceOrientationMaskPortrait;
}

// Null when there is no delegate or when it is not a map screen, so callers test the result before
// they touch the map.
std::shared_ptr<ORVMapScreen> ORVNotificationTableViewController::mapScreen() const {
  return std::dynamic_pointer_cast<ORVMapScreen>(mapViewPresentationDelegate());
}

void ORVNotificationTableViewController::viewDidLoad() {
  ORVLazyUserImageLoadViewController::viewDidLoad();
  setTitle(ORVLocalization::localizedString("Notifications"));
  // Comes before the empty label is set up below, because updateEmptyLabel looks at notifications_
  // to decide whether to show it.
  loadNotifications();

  auto self = this->self<ORVNotificationTableViewController>();
  auto settings = ui::BarButtonItem::withImage(
      notificationSettingsImage(), ui::BarButtonItemStyle::Bordered,
      ui::makeAction(self, &ORVNotificationTableViewController::settingsButtonPressed,
                     "settingsButtonPressed:"));
  settings->setAccessibilityIdentifier("notifications.settings");
  auto item = navigationItem();
  // A tablet closes the list with Done at the right, so the settings go to the left. A phone
  // leaves through the menu item instead, and the settings take the right.
  if (ui::isPad()) {
    item->setLeftBarButtonItem(settings);
    auto done = ui::BarButtonItem::withSystemItem(
        ui::BarButtonSystemItem::Done,
        ui::makeAction(self, &ORVNotificationTableViewController::doneButtonPressed,
                       "doneButtonPressed:"));
    done->setStyle(ui::BarButtonItemStyle::Done);
    done->setAccessibilityIdentifier("notifications.done");
    item->setRightBarButtonItem(done);
  } else {
    std::weak_ptr<ORVNotificationTableViewController> weak = self;
    menuObservers_ =
        ORVDrawerNavigationItem::configureMenuNavigationItem(self, [weak](ui::ViewController&) {
          if (auto list = weak.lock()) list->menuButtonPressed();
        });
    item->setRightBarButtonItem(settings);
  }

  std::weak_ptr<ORVNotificationTableViewController> weak = self;
  auto& center = base::NotificationCenter::defaultCenter();
  // The handlers hold the list weakly, because a strong reference would keep it alive through its
  // own observers_ and the destructor that clears them would not run. The work is posted to the
  // main run loop, so it runs there after the sender has moved on; the list may be gone by then,
  // hence the lock.
  observers_.push_back(
      center.addObserver("usersChange", nullptr, [weak](const base::Notification&) {
        base::RunLoop::main().post([weak] {
          if (auto list = weak.lock()) list->usersChange();
        });
      }));
  observers_.push_back(
      center.addObserver("notifChange", nullptr, [weak](const base::Notification&) {
        base::RunLoop::main().post([weak] {
          if (auto list = weak.lock()) list->notifChange();
        });
      }));

  // Read before the spinner is considered. Offline no spinner starts here, so an empty list can
  // show the offline text, which spinning_ would hide.
  offline_ =
      net::ReachabilityMonitor::reachabilityForInternetConnection()->currentReachabilityStatus() ==
      net::NetworkStatus::NotReachable;
  // Laid out to the list's width once the list has its size (a popover
  // sizes it after the screen has loaded).
  emptyLabel_ = std::make_shared<ui::Label>(ui::Rect(20, 40, 0, 60));
  emptyLabel_->setNumberOfLines(0);
  emptyLabel_->setTextAlignment(ui::TextAlignment::Center);
  emptyLabel_->setTextColor(ui::Color::white(0.45));
  emptyLabel_->setAccessibilityIdentifier(kEmptyLabelIdentifier);
  tableView()->addSubview(emptyLabel_);
  if (showActivityIndicatorView_ && !offline_) showActivityIndicator();
  if (ui::isPad()) tableView()->setBackgroundColor(ui::Color::white(1));
  updateEmptyLabel();
}

void ORVNotificationTableViewController::viewDidLayoutSubviews() {
  ORVLazyUserImageLoadViewController::viewDidLayoutSubviews();
  if (emptyLabel_) {
    // Keeps 20 points free on each side: a table 320 wide gives a label 280 wide. The lower bound
    // of 0 covers a table narrower than 40 points, such as one that has no size yet.
    emptyLabel_->setFrame(ui::Rect(20, 40, std::max(0.0, tableView()->bounds().width - 40), 60));
  }
}

// The label does not follow notifications_, offline_ and spinning_ by itself; this call brings it
// up to date after one of them has changed. Before viewDidLoad has made the label it does nothing.
// While the spinner runs an empty list stays without text, since its rows may still arrive.
void ORVNotificationTableViewController::updateEmptyLabel() {
  if (!emptyLabel_) return;
  emptyLabel_->setText(ORVLocalization::localizedString(
      offline_ ? "You are offline. New notifications arrive once you are online."
               : "No notifications yet."));
  emptyLabel_->setHidden(!notifications_.empty() || spinning_);
}

void ORVNotificationTableViewController::viewWillAppear(bool animated) {
  ORVLazyUserImageLoadViewController::viewWillAppear(animated);
  // The flag is set by viewDidAppear and by changes that came while the list was off screen. It is
  // cleared after the reload, so several changes cost a single reload.
  if (reloadOnNextAppearance_) {
    reloadRows();
    reloadOnNextAppearance_ = false;
  }
  if (auto* nav = navigationController()) nav->setToolbarHidden(true);
}

void ORVNotificationTableViewController::viewDidAppear(bool animated) {
  ORVLazyUserImageLoadViewController::viewDidAppear(animated);
  // From here on, coming back to the list reloads it, for instance after a profile or the settings
  // were pushed above it.
  reloadOnNextAppearance_ = true;
}

void ORVNotificationTableViewController::viewDidDisappear(bool animated) {
  ORVLazyUserImageLoadViewController::viewDidDisappear(animated);
  // Still on the stack: a screen was pushed above it, or the whole stack
  // was closed by a button that has decided already.
  bool onStack = false;
  // A pop makes isMovingFromParentViewController true, so the search is skipped and everything is
  // marked as read. Under a pushed profile the list is still among viewControllers, and nothing is
  // marked. A list without a navigation controller counts as gone.
  if (auto* nav = navigationController(); nav && !isMovingFromParentViewController()) {
    for (const auto& controller : nav->viewControllers()) onStack |= controller.get() == this;
  }
  if (!onStack) ORVHubObjectController::markAllNotificationsAsRed();
}

// --- Rows and changes ---------------------------------------------------------------------------

void ORVNotificationTableViewController::loadNotifications() {
  const bool phone = !ui::isPad();
  notifications_.clear();
  // The Hub's order is kept but unlisted types are dropped, so a row number is an index into
  // notifications_ and not into the Hub's own list.
  for (auto& notification : ORVHubObjectController::notifications()) {
    if (isListedType(notification->type(), phone))
      notifications_.push_back(std::move(notification));
  }
}

void ORVNotificationTableViewController::reloadRows() {
  // The rows are replaced before reloadData, which makes the table ask again for their number,
  // heights and cells.
  loadNotifications();
  if (isViewLoaded()) tableView()->reloadData();
  updateEmptyLabel();
}

// The indicator ends in both cases. Otherwise a list that was off screen when its notifications
// arrived would come back with the spinner still over it.
void ORVNotificationTableViewController::notifChange() {
  if (isViewLoaded() && view()->window()) {
    reloadRows();
  } else {
    reloadOnNextAppearance_ = true;
  }
  endActivityIndicator();
}

// Only notes the change for the next appearance. Rows on screen stay as they are; after a follow
// press animationBlockDidFinish refreshes the visible rows of that user.
void ORVNotificationTableViewController::usersChange() {
  if (!isViewLoaded() || !view()->window()) reloadOnNextAppearance_ = true;
}

void ORVNotificationTableViewController::showActivityIndicator() {
  // Set before updateEmptyLabel, which hides the label while this is true.
  spinning_ = true;
  updateEmptyLabel();
  showCenteredActivityIndicatorOver(*view());
  // The map beside the list stays usable on a tablet.
  if (ui::isPad()) {
    if (auto map = mapScreen()) {
      ORVUserInterfaceUtil::enableIpadUserInteractionForMapViewController(true, *map);
    }
  }
}

// Gives back the interaction that the indicator may have blocked. It also runs when no indicator
// was shown, because every notifChange ends here, hence the tests for each part.
void ORVNotificationTableViewController::endActivityIndicator() {
  if (auto* nav = navigationController()) {
    ORVUserInterfaceUtil::enableUserInteractionOfViewControllers(nav->viewControllers());
  }
  if (ui::isPad()) {
    if (auto map = mapScreen()) {
      ORVUserInterfaceUtil::enableIpadUserInteractionForMapViewController(true, *map);
    }
  }
  if (auto overlay = activityIndicatorView()) overlay->enableUserInteraction();
  // Cleared before updateEmptyLabel, so that a list still empty after loading shows its text
  // again.
  spinning_ = false;
  updateEmptyLabel();
}

// --- Buttons ------------------------------------------------------------------------------------

void ORVNotificationTableViewController::settingsButtonPressed(ui::Object*) {
  if (auto* nav = navigationController()) {
    nav->pushViewControllerAnimated(ORVNotificationSettingsTableViewController::create(), true);
  }
}

void ORVNotificationTableViewController::doneButtonPressed(ui::Object*) {
  // Closing the whole stack leaves the list inside it, so viewDidDisappear marks nothing and the
  // marking has to happen here. It is done even when there is no delegate to close the screen.
  if (ORVHubObjectController::sharedInstance()->hasNewNotifications()) {
    ORVHubObjectController::markAllNotificationsAsRed();
  }
  auto delegate = mapViewPresentationDelegate();
  if (!delegate) return;
  // The navigation controller is dismissed with the list inside it; the list itself is named only
  // when it has no such controller.
  ui::ViewController* presented = navigationController();
  if (!presented) presented = this;
  delegate->dismissViewControllerUsingCurrentPresentationContextWithAnimation(*presented, true);
}

void ORVNotificationTableViewController::menuButtonPressed() {
  // As with Done, the button does the marking itself, before the drawer moves.
  if (ORVHubObjectController::sharedInstance()->hasNewNotifications()) {
    ORVHubObjectController::markAllNotificationsAsRed();
  }
  ORVDrawerNavigationItem::toggleDrawer(*this);
}

void ORVNotificationTableViewController::followButtonPressed(ui::Object* sender) {
  auto* button = dynamic_cast<ui::Button*>(sender);
  if (!button || !isViewLoaded()) return;
  // The row is found from the cell that holds the button now, not from a stored number, so it is
  // right for a reused cell too.
  const auto indexPath = ORVPlatformExtensions::indexPathForCellWithSubview(*tableView(), *button);
  const auto notification = indexPath ? notificationAt(*indexPath) : nullptr;
  if (!notification) return;
  // Kept for animationBlockDidFinish, which gets no argument and would not know whose rows to
  // refresh.
  currentUser_ = notification->user();
  // The main user cannot follow themselves, so a press on such a row changes nothing.
  if (!currentUser_ || currentUser_->mainUser()) return;
  // Weak, so that a running animation does not keep a closed list alive.
  std::weak_ptr<ui::Object> delegate = self<ui::Object>();
  // The state is read before it is changed, and the image shows the state after it. A followed
  // user is unfollowed and the button turns to add_blue; another is followed and it turns to
  // check_green. These are the images configureNotificationCell picks for the same states.
  if (currentUser_->following()) {
    currentUser_->unfollow();
    ORVUserInterfaceUtil::
        animateImgChangeForButtonNormalImgHighlightedImgAnimationDurationAnimationOptionDelegate(
            *button, "add_blue", "add_blue", kFollowAnimationSeconds,
            ui::kViewAnimationOptionTransitionCrossDissolve, delegate);
  } else {
    currentUser_->follow();
    ORVUserInterfaceUtil::
        animateImgChangeForButtonNormalImgHighlightedImgAnimationDurationAnimationOptionDelegate(
            *button, "check_green", "check_green", kFollowAnimationSeconds,
            ui::kViewAnimationOptionTransitionFlipFromRight, delegate);
  }
}

// Brings every visible row of the pressed user into line, not just the one with the button: if
// rows 0 and 3 are about the same user, both are reloaded. Users are compared by id, so separate
// objects for one user still match, and a user without an id refreshes nothing. Rows off screen
// get their button when they are next configured.
void ORVNotificationTableViewController::animationBlockDidFinish() {
  loadNotifications();
  if (!isViewLoaded() || !currentUser_) return;
  const auto userId = currentUser_->id();
  if (!userId) return;
  std::vector<ui::IndexPath> rows;
  for (const auto& indexPath : tableView()->indexPathsForVisibleRows()) {
    const auto notification = notificationAt(indexPath);
    const auto user = notification ? notification->user() : nullptr;
    if (user && user->id() == userId) rows.push_back(indexPath);
  }
  if (!rows.empty()) {
    tableView()->reloadRowsAtIndexPathsWithRowAnimation(rows, ui::TableViewRowAnimation::None);
  }
}

// --- Promotion alert ----------------------------------------------------------------------------

void ORVNotificationTableViewController::alertViewDidDismissWithButtonIndex(ui::AlertView& alert,
                                                                            int buttonIndex) {
  if (alert.tag() != kPromotionAlertTag) return;
  // The local copy keeps the notification alive through the calls below, even if notification_ is
  // replaced meanwhile.
  const auto notification = notification_;
  if (notification) {
    // A cancel button takes index 0 and moves the other button to 1; without one the other button
    // is 0. An alert with only an OK button therefore opens on index 0, while in one with only a
    // cancel button index 0 is not 1 and counts as a cancel.
    const int openIndex = notification->btnCancelText() ? 1 : 0;
    const auto localId = notification->id();
    const std::optional<std::string> label =
        localId ? std::optional<std::string>(std::to_string(*localId)) : std::nullopt;
    if (buttonIndex == openIndex) {
      sendNotificationListEvent(ORVNotificationAlertView::kOpenAction, label);
      const std::optional<std::string> url = notification->btnOKURL();
      // Only a web address leaves the program.
      if (url && ORVNotificationAlertView::isOpenableURL(*url)) {
        // The tap is logged only when openURL reports success, although the event above has been
        // sent either way.
        if (ui::Application::sharedApplication().openURL(*url)) notification->logTappedButton2();
      } else {
        base::logInfo(kNotificationListLog)
            << "promotion " << notification->hubID().value_or(0)
            << (url ? ": its address is not a web address" : ": no address") << "; nothing opened";
      }
    } else {
      sendNotificationListEvent(ORVNotificationAlertView::kCancelAction, label);
      notification->logTappedButton1();
    }
  }
  // Stands outside the test for a notification, so the tapped row loses its selection whichever
  // button closed the alert.
  if (isViewLoaded()) {
    if (const auto selected = tableView()->indexPathForSelectedRow()) {
      tableView()->deselectRowAtIndexPathAnimated(*selected, true);
    }
  }
}

// --- Pictures -----------------------------------------------------------------------------------

void ORVNotificationTableViewController::loadImagesForOnscreenRows() {
  auto service = imageDownloadService();
  if (!service || notifications_.empty()) return;
  for (const auto& indexPath : tableView()->indexPathsForVisibleRows()) {
    const auto notification = notificationAt(indexPath);
    // Opt-in rows and promotions take no part here, even if they carry a user. A promotion gets
    // its picture through notificationImageIndexPath when its cell is configured.
    if (!notification || isOptInType(notification->type()) ||
        notification->type() == ORVHubNotification::kPromotion) {
      continue;
    }
    const auto user = notification->user();
    if (user && user->needUserImageDownload())
      service->startIconDownloadForIndexPath(user, indexPath);
  }
}

// Acts only while the service still lists a download for this row; a call for an entry already
// removed changes nothing. If the cell is off screen the entry is erased all the same, and the
// picture is left to the next time the row is configured.
void ORVNotificationTableViewController::userImageDidLoad(const ui::IndexPath& indexPath) {
  auto service = imageDownloadService();
  if (!service) return;
  auto& downloads = service->imageDownloadsInProgress();
  const auto found = downloads.find(indexPath);
  if (found == downloads.end()) return;
  const auto notification = notificationAt(indexPath);
  const auto user = notification ? notification->user() : nullptr;
  auto cell = std::dynamic_pointer_cast<ORVNotificationTableViewCell>(
      tableView()->cellForRowAtIndexPath(indexPath));
  if (cell && user && cell->notificationImageView()) {
    cell->notificationImageView()->setImage(user->userImage());
    cell->setNeedsLayout();
  }
  downloads.erase(indexPath);
}

// Takes the same path as userImageDidLoad, but for a promotion's own picture. The picture is
// framed as in configureNotificationCell, so it looks the same whether it came before or after the
// row was built. A null picture leaves the one on show in place.
void ORVNotificationTableViewController::imageDidLoad(const ui::IndexPath& indexPath) {
  auto service = imageDownloadService();
  if (!service) return;
  auto& downloads = service->imageDownloadsInProgress();
  const auto found = downloads.find(indexPath);
  if (found == downloads.end()) return;
  const auto notification = notificationAt(indexPath);
  auto cell = std::dynamic_pointer_cast<ORVNotificationTableViewCell>(
      tableView()->cellForRowAtIndexPath(indexPath));
  if (cell && notification && cell->notificationImageView()) {
    if (const ui::Image picture = notification->image()) {
      cell->notificationImageView()->setImage(
          framedPromotionPicture(picture, ui::Screen::mainScreen().scale()));
      cell->setNeedsLayout();
    }
  }
  downloads.erase(indexPath);
}

// --- Table --------------------------------------------------------------------------------------

std::shared_ptr<ORVHubNotification> ORVNotificationTableViewController::notificationAt(
    const ui::IndexPath& indexPath) const {
  // An index path can outlive its row, for instance when a download ends after a reload. With 3
  // notifications rows 0 to 2 are valid, and row 3 gives null instead of a read past the end.
  // Callers have to test for that null.
  if (indexPath.section != 0 || indexPath.row < 0 ||
      static_cast<std::size_t>(indexPath.row) >= notifications_.size()) {
    return nullptr;
  }
  return notifications_[static_cast<std::size_t>(indexPath.row)];
}

int ORVNotificationTableViewController::numberOfSectionsInTableView(ui::TableView&) {
  return 1;
}

int ORVNotificationTableViewController::tableViewNumberOfRowsInSection(ui::TableView&, int) {
  return static_cast<int>(notifications_.size());
}

std::optional<double> ORVNotificationTableViewController::tableViewHeightForRowAtIndexPath(
    ui::TableView&, const ui::IndexPath& indexPath) {
  const auto notification = notificationAt(indexPath);
  if (!notification) return std::nullopt;
  // The opt-in row has a fixed height. The others are measured from the same message and width
  // that configureNotificationCell uses, so the labels placed there fit.
  if (isOptInType(notification->type())) return kOptInRowHeight;
  return rowLayoutForMessage(notification->message(), labelWidthForNotification(*notification))
      .rowHeight;
}

std::shared_ptr<ui::TableViewCell>
ORVNotificationTableViewController::tableViewCellForRowAtIndexPath(ui::TableView& tableView,
                                                                   const ui::IndexPath& indexPath) {
  const auto notification = notificationAt(indexPath);
  // The caller needs a cell even for a row that is gone, so it gets an empty one.
  if (!notification) return std::make_shared<ui::TableViewCell>();
  if (isOptInType(notification->type())) {
    // The plain cell further down shares this identifier, so a dequeued cell can be of either
    // class. The cast lets only the opt-in cell through to bind.
    auto cell = std::dynamic_pointer_cast<ORVArventoNotificationTableViewCell>(
        tableView.dequeueReusableCellWithIdentifier(kOptInCellIdentifier));
    if (!cell) cell = ORVArventoNotificationTableViewCell::cellFromNibNamed(kOptInCellIdentifier);
    if (cell) {
      cell->bind(*notification);
      cell->setAccessoryType(ui::TableViewCellAccessoryType::DisclosureIndicator);
      return cell;
    }
    // Without the opt-in cell's layout the message still shows.
    auto plain = tableView.dequeueReusableCellWithIdentifier(kOptInCellIdentifier);
    if (!plain) {
      plain = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default,
                                                  kOptInCellIdentifier);
    }
    plain->textLabel()->setText(notification->message());
    plain->textLabel()->setNumberOfLines(3);
    plain->setAccessoryType(ui::TableViewCellAccessoryType::DisclosureIndicator);
    return plain;
  }
  auto cell = std::dynamic_pointer_cast<ORVNotificationTableViewCell>(
      tableView.dequeueReusableCellWithIdentifier(kCellIdentifier));
  if (!cell) {
    // The layout gives its cell kCellIdentifier, so a cell made here can be dequeued above once it
    // has scrolled away.
    cell = ui::Nib::loadFirst<ORVNotificationTableViewCell>(ORVNotificationTableViewCell::kNibName,
                                                            this);
  }
  if (!cell) {
    base::logWarning(kNotificationListLog) << "no layout for the notification row";
    return std::make_shared<ui::TableViewCell>();
  }
  configureNotificationCell(*cell, notification, indexPath);
  cell->setAccessibilityIdentifier("notifications.row." + std::to_string(indexPath.row));
  return cell;
}

// The cell may come from reuse with the last row's image, action, arrow and frames. Whatever one
// kind of row sets must therefore be set or cleared for the other kinds as well.
void ORVNotificationTableViewController::configureNotificationCell(
    ORVNotificationTableViewCell& cell, const std::shared_ptr<ORVHubNotification>& notification,
    const ui::IndexPath& indexPath) {
  auto service = imageDownloadService();
  const auto user = notification->user();
  const bool follow = isFollowRow(*notification);
  const double width = labelWidthForNotification(*notification);
  // Without a user the default picture is used, and without a service whatever the user holds
  // already. The index path given to the service is also the key by which userImageDidLoad looks
  // up the row's download.
  const auto userPicture = [&] {
    if (!user) return ORVLazyLoadUser::defaultUserImage();
    return service ? service->userImageIndexPath(user, indexPath) : user->userImage();
  };

  const auto& button = cell.notificationRightSidedButton();
  if (button) {
    // Removed for every kind of row. Otherwise a cell reused for a promotion could still follow
    // someone, and one reused for another user would run followButtonPressed twice on a press,
    // undoing the first toggle.
    button->removeTargetActionForControlEvents(kFollowSelector, ui::kControlEventTouchUpInside);
  }
  ui::Image picture;
  if (follow) {
    cell.setAccessoryType(ui::TableViewCellAccessoryType::None);
    if (button) {
      const char* image = user->following() ? "check_green" : "add_blue";
      button->setImageForState(ui::imageNamed(image), ui::kControlStateNormal);
      // Both states get the same image, so touching the button does not change it before the
      // animation does.
      button->setImageForState(ui::imageNamed(image), ui::kControlStateHighlighted);
      button->addTargetActionForControlEvents(
          ui::makeAction(self<ORVNotificationTableViewController>(),
                         &ORVNotificationTableViewController::followButtonPressed, kFollowSelector),
          ui::kControlEventTouchUpInside);
      button->setEnabled(true);
      // Undoes the false left behind when the cell last served a row without a follow button.
      button->setUserInteractionEnabled(true);
      button->setAccessibilityIdentifier("notifications.follow." + std::to_string(indexPath.row));
    }
    picture = userPicture();
  } else {
    if (button) {
      button->setImageForState({}, ui::kControlStateNormal);
      button->setImageForState({}, ui::kControlStateHighlighted);
      // The button keeps its place at the right edge without an image. With interaction off it
      // does not swallow a tap there, which goes to the row instead.
      button->setUserInteractionEnabled(false);
      button->setAccessibilityIdentifier("");
    }
    if (notification->type() == ORVHubNotification::kPromotion) {
      cell.setAccessoryType(ui::TableViewCellAccessoryType::DisclosureIndicator);
      if (notification->hasPicture()) {
        // Stays null when the picture cannot be framed, and the test below then treats the row as
        // one without a picture.
        picture = framedPromotionPicture(notification->image(), ui::Screen::mainScreen().scale());
      }
      if (picture.isNull()) {
        picture = service ? service->notificationImageIndexPath(notification, indexPath)
                          : ui::imageNamed("notification_list");
      }
    } else {
      cell.setAccessoryType(ui::TableViewCellAccessoryType::None);
      picture = userPicture();
    }
  }
  if (const auto& imageView = cell.notificationImageView()) imageView->setImage(picture);

  const auto& message = cell.notificationLabel();
  const auto& date = cell.notificationDateLabel();
  const RowLayout layout = rowLayoutForMessage(notification->message(), width);
  if (message) {
    // The standard frame comes first, to wipe out the last row's and set this row's width; place
    // and height then follow from the layout. A one-line message measured 17 points high ends up
    // at y 8.
    message->setFrame({kLabelX, kLabelY, width, kLabelHeight});
    message->setText(notification->message());
    message->setNumberOfLines(layout.shownLines);
    auto frame = message->frame();
    frame.y = layout.messageY;
    frame.height = layout.messageHeight;
    message->setFrame(frame);
  }
  if (date) {
    date->setText(
        ORVUserInterfaceUtil::dateFormatted(static_cast<double>(notification->created())));
    // Only y and the height change; x and the width stay as the row's layout built them.
    auto frame = date->frame();
    frame.y = layout.dateY;
    frame.height = layout.dateHeight;
    date->setFrame(frame);
  }
  paintNotificationRow(cell, notification->read());
}

void ORVNotificationTableViewController::tableViewDidSelectRowAtIndexPath(
    ui::TableView& tableView, const ui::IndexPath& indexPath) {
  const auto notification = notificationAt(indexPath);
  if (!notification) return;
  const int type = notification->type();
  if (isOptInType(type)) {
    ORVArventoUtil::showOptInScreenIfRequiredFromSourceWithCustomURLString(
        ORVArventoUtil::kSourceNotificationList, notification->btnOKURL());
  } else if (type == ORVHubNotification::kPromotion) {
    sendNotificationListEvent("showing_alert", notification->message());
    // Kept for alertViewDidDismissWithButtonIndex, which needs the address, texts and ids of the
    // promotion but learns only the alert and the button index.
    notification_ = notification;
    std::vector<std::string> others;
    // The list ends up with one entry or none: the promotion's own OK text if it has one, nothing
    // if it has only a cancel text, and a plain OK if it has neither.
    if (const auto ok = notification->btnOKText()) {
      others.push_back(*ok);
    } else if (!notification->btnCancelText()) {
      // An alert without any button could not be closed.
      others.push_back(ORVLocalization::localizedString("OK"));
    }
    // The promotion's message goes in as the title, and the alert's message stays empty. The tag
    // is what the dismissal method checks before it acts.
    ORVUserInterfaceUtil::
        showAlertViewWithTitleMessageDelegateTagCancelButtonTitleOtherButtonTitles(
            notification->message(), "", self<ui::AlertViewDelegate>(), kPromotionAlertTag,
            notification->btnCancelText(), others);
  } else {
    auto profile = std::make_shared<ORVOtherUserProfileTableViewController>(
        ORVOtherUserProfileTableViewController::kNibName);
    profile->setMapViewPresentationDelegate(mapViewPresentationDelegate_);
    auto user = notification->user();
    // The user may be missing. The profile is pushed all the same, with a null user.
    if (user) user->resetStatsLoaded();
    profile->setHubUser(user);
    if (auto* nav = navigationController()) nav->pushViewControllerAnimated(profile, true);
  }
  // All three kinds of row come through here, after their screen or alert has been asked for. The
  // notification itself is marked first, then the Hub controller is told by Hub id; a notification
  // without such an id is marked on its own object only.
  notification->logShownOnDeviceWhenTappingInNotifcationsInApp();
  notification->markAsRed();
  if (const auto hubId = notification->hubID()) {
    ORVHubObjectController::markSingleNotificationsAsRed(*hubId);
  }
  // The opt-in row keeps its own background; it shows the read state by its
  // badge.
  if (auto cell = std::dynamic_pointer_cast<ORVNotificationTableViewCell>(
          tableView.cellForRowAtIndexPath(indexPath))) {
    paintNotificationRow(*cell, true);
  }
}
