#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "accounts/ORVLazyUserImageLoadViewController.h"
#include "platform/base/NotificationCenter.h"
#include "platform/ui/AlertView.h"
#include "shell/ui/ORVAnimationBlockDelegate.h"

class ORVHubNotification;
class ORVHubUser;
class ORVMapScreen;
class ORVMapViewPresentationDelegate;
class ORVNotificationTableViewCell;
namespace ui {
class Label;
}  // namespace ui

// "Notifications": the Hub notifications stored on the device, newest
// first, unread rows tinted; a tap opens what a row is about, rows about
// another user carry a follow button, and leaving the screen marks all
// read. Portrait only. Main thread.
//
// Rows: types 1 to 7 and 9, and on a phone also the opt-in programme's 10
// and 11 (type 8 never). A row about an authenticated user (not a
// promotion) carries the follow button and a message 205 points wide; a
// promotion (7) has a disclosure indicator and 231 points; the others 261.
// The message label shows at most 20 lines, but the row is as high as the
// whole message measures in its width (at most 360 points of text).
//
// The rows are a snapshot of the store taken when the view loads, at each
// later appearance and at each "notifChange" while the list is on screen
// (a change while it is not makes the next appearance reload). The
// activity indicator, shown when the creator asked for it, stays until the
// next "notifChange"; without a network it is not shown, as nothing comes.
// An empty list says so (or that notifications arrive once online).
//
// Leaving: the list marks all notifications read when it disappears and is
// no longer on its navigation stack (pushing the settings or a profile
// leaves the rows unread); "Done" (tablet) and the menu button (phone) mark
// all read first when the badge is not 0.
class ORVNotificationTableViewController : public ORVLazyUserImageLoadViewController,
                                           public ui::AlertViewDelegate,
                                           public ORVAnimationBlockDelegate {
 public:
  static constexpr const char* kNibName = "ORVNotificationTableViewController";
  static constexpr const char* kCellIdentifier = "ORVNotificationTableViewCell";
  static constexpr const char* kOptInCellIdentifier = "ORVArventoNotificationTableViewCell";
  static constexpr int kPromotionAlertTag = 1;
  // Where a new cell's message label lies before the row is sized.
  static constexpr double kLabelX = 58;
  static constexpr double kLabelY = 6;
  static constexpr double kLabelHeight = 51;
  static constexpr double kDateLabelHeight = 14;
  static constexpr double kFontSize = 14;
  // The message label's widths: follow rows, promotions, other rows.
  static constexpr double kFollowLabelWidth = 205;
  static constexpr double kPromotionLabelWidth = 231;
  static constexpr double kOtherLabelWidth = 261;
  static constexpr double kMaxTextHeight = 360;
  static constexpr int kMaxLines = 20;
  static constexpr double kOptInRowHeight = 105;
  // The content of an unread row.
  static constexpr int kUnreadRed = 235, kUnreadGreen = 239, kUnreadBlue = 244;
  // The framed promotion picture.
  static constexpr double kFramedPictureSide = 44;
  static constexpr double kFramedPictureFit = 37;
  static constexpr double kFramedPictureOffset = 3;
  static constexpr double kFollowAnimationSeconds = 1.0;

  // The height of a text laid out in the font within the size (0 for an
  // unlimited side).
  using TextMeasurer =
      std::function<ui::Size(const std::string& text, const ui::Font& font, const ui::Size& size)>;
  // Replaces the measuring of the messages (tests); null: the label size
  // calculation of the shared interface utilities.
  static void setTextMeasurer(TextMeasurer measurer);

  // How a row of types 1 to 7 and 9 is laid out.
  struct RowLayout {
    double labelWidth = 0;
    // The message's height in the label width, at most 360 points.
    double textHeight = 0;
    // Whole lines of 14 points in that height, and those the label shows.
    int lines = 0;
    int shownLines = 0;
    // 18 for one line, else 10.
    double gap = 0;
    // y and height of the message and date labels.
    double messageY = 0;
    double messageHeight = 0;
    double dateY = 0;
    double dateHeight = kDateLabelHeight;
    double rowHeight = 0;
  };
  static RowLayout rowLayoutForMessage(const std::string& message, double labelWidth);
  // Whether a notification of that type is listed on a phone or a tablet.
  static bool isListedType(int type, bool phone);
  // A row with the follow button: not a promotion, about an authenticated
  // user.
  static bool isFollowRow(ORVHubNotification& notification);
  // 205, 231 or 261 (see above).
  static double labelWidthForNotification(ORVHubNotification& notification);
  // The promotion's picture fitted into 37 x 37 points at the screen scale
  // and drawn 3 points right and down over "empty_userframe" into a 44 x 44
  // point image of that scale; null for a null picture or a scale of 0.
  static ui::Image framedPromotionPicture(const ui::Image& picture, double scale);

  ORVNotificationTableViewController();
  ~ORVNotificationTableViewController() override;

  // Set before the view loads.
  void setShowActivityIndicatorView(bool show) { showActivityIndicatorView_ = show; }
  bool showActivityIndicatorView() const { return showActivityIndicatorView_; }
  void setMapViewPresentationDelegate(std::weak_ptr<ORVMapViewPresentationDelegate> delegate) {
    mapViewPresentationDelegate_ = std::move(delegate);
  }
  std::shared_ptr<ORVMapViewPresentationDelegate> mapViewPresentationDelegate() const {
    return mapViewPresentationDelegate_.lock();
  }

  // --- State -------------------------------------------------------------------------------
  const std::vector<std::shared_ptr<ORVHubNotification>>& notifications() const {
    return notifications_;
  }
  // The user whose follow button was pressed last.
  const std::shared_ptr<ORVHubUser>& currentUser() const { return currentUser_; }
  // The promotion whose alert is open.
  const std::shared_ptr<ORVHubNotification>& notification() const { return notification_; }
  bool reloadOnNextAppearance() const { return reloadOnNextAppearance_; }
  // Over an empty list (once no spinner runs): that there are no
  // notifications, or, without a network, that they arrive once online.
  static constexpr const char* kEmptyLabelIdentifier = "notifications empty";
  const std::shared_ptr<ui::Label>& emptyLabel() const { return emptyLabel_; }

  // --- Screen ------------------------------------------------------------------------------
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewDidDisappear(bool animated) override;
  void viewDidLayoutSubviews() override;
  unsigned supportedInterfaceOrientations() const override;
  std::optional<std::string> orv_nameForScreenTracking() const override;

  // --- Rows and changes --------------------------------------------------------------------
  // The stored notifications of the listed types, newest first.
  void loadNotifications();
  void notifChange();
  void usersChange();
  // The spinner over the list; the navigation stack takes no touches but
  // the back button.
  void showActivityIndicator();
  // The stack and (tablet) the map screen take touches again; the spinner
  // goes.
  void endActivityIndicator();

  // --- Buttons -----------------------------------------------------------------------------
  void settingsButtonPressed(ui::Object* sender);
  void doneButtonPressed(ui::Object* sender);
  void menuButtonPressed();
  // The follow button of a row (`sender`).
  void followButtonPressed(ui::Object* sender);
  void animationBlockDidFinish() override;

  // --- Promotion alert ---------------------------------------------------------------------
  void alertViewDidDismissWithButtonIndex(ui::AlertView& alert, int buttonIndex) override;

  // --- Pictures ----------------------------------------------------------------------------
  void loadImagesForOnscreenRows() override;
  void userImageDidLoad(const ui::IndexPath& indexPath) override;
  void imageDidLoad(const ui::IndexPath& indexPath) override;

  // --- Table -------------------------------------------------------------------------------
  int numberOfSectionsInTableView(ui::TableView& tableView) override;
  int tableViewNumberOfRowsInSection(ui::TableView& tableView, int section) override;
  std::optional<double> tableViewHeightForRowAtIndexPath(ui::TableView& tableView,
                                                         const ui::IndexPath& indexPath) override;
  std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(
      ui::TableView& tableView, const ui::IndexPath& indexPath) override;
  void tableViewDidSelectRowAtIndexPath(ui::TableView& tableView,
                                        const ui::IndexPath& indexPath) override;

 private:
  std::shared_ptr<ORVHubNotification> notificationAt(const ui::IndexPath& indexPath) const;
  std::shared_ptr<ORVMapScreen> mapScreen() const;
  void configureNotificationCell(ORVNotificationTableViewCell& cell,
                                 const std::shared_ptr<ORVHubNotification>& notification,
                                 const ui::IndexPath& indexPath);
  void reloadRows();
  void updateEmptyLabel();

  bool showActivityIndicatorView_ = false;
  // Read when the view loads: without a network no notification arrives, so
  // no spinner waits for one.
  bool offline_ = false;
  bool spinning_ = false;
  std::shared_ptr<ui::Label> emptyLabel_;
  std::weak_ptr<ORVMapViewPresentationDelegate> mapViewPresentationDelegate_;
  std::shared_ptr<ORVHubUser> currentUser_;
  std::vector<std::shared_ptr<ORVHubNotification>> notifications_;
  std::shared_ptr<ORVHubNotification> notification_;
  bool reloadOnNextAppearance_ = false;
  std::vector<base::ObserverToken> observers_;
  std::vector<base::ObserverToken> menuObservers_;
};
