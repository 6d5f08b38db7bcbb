#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "accounts/ORVHubAuthDelegate.h"
#include "accounts/screens/ORVAccountScreenSupport.h"
#include "accounts/screens/ORVUserProfileTableViewController.h"
#include "platform/base/NotificationCenter.h"
#include "platform/ui/AlertView.h"

class ORVTableLazyLoadService;
class ORVUIActivityIndicatorView;

namespace ui {
class Button;
class Label;
class TableViewCell;
}  // namespace ui

// The device user's own profile, the home of the account features: the
// header and statistics, log-in or sign-up, the e-mail verification, the
// profile editor, the settings (tablet), finding friends, users recommended
// for the active map, and log-out. Always shows the data facade's active
// user. From the layout "ORVOwnUserProfileTableViewController". Main thread,
// but for primaryEmailVerified and the "profileChange" observer, which hand
// their work to the main run loop.
class ORVOwnUserProfileTableViewController : public ORVUserProfileTableViewController,
                                             public ui::AlertViewDelegate,
                                             public ORVHubEmailVerification {
 public:
  static constexpr const char* kOwnNibName = "ORVOwnUserProfileTableViewController";
  static constexpr const char* kScreenName = "Own User Profile";
  // The table's sections.
  static constexpr int kHeaderSection = 0;
  static constexpr int kStatsSection = 1;
  static constexpr int kSettingsSection = 2;
  static constexpr int kAddFriendsSection = 3;
  static constexpr int kRecommendedSection = 4;
  static constexpr int kInviteSection = 5;
  static constexpr int kLogoutSection = 6;
  static constexpr int kSectionCount = 7;
  // Tags of the action sheets: the online prompt before the log-in overview,
  // the log-out confirmation, the online prompts before a follow shortcut
  // and before the friend finder.
  static constexpr int kLoginPromptTag = 3;
  static constexpr int kLogoutSheetTag = 4;
  static constexpr int kFollowPromptTag = 5;
  static constexpr int kFriendFinderPromptTag = 6;
  // Tags of the alerts: unsynced data, the deletion warning, the
  // verification resend (the error alert has none).
  static constexpr int kUnsyncedDataAlertTag = 2;
  static constexpr int kDeletionAlertTag = 3;
  static constexpr int kVerifyAlertTag = 4;
  // Seconds between two profile updates while the address is unverified.
  static constexpr double kProfilePollSeconds = 60;

  ORVOwnUserProfileTableViewController();
  ~ORVOwnUserProfileTableViewController() override;

  // Outlets of the layout: the logout row's cell and its label.
  struct OwnOutlets {
    std::shared_ptr<ui::TableViewCell> logoutTableViewCell;
    std::shared_ptr<ui::Label> logoutCellLabel;
  };
  void setOwnOutlets(OwnOutlets outlets) { ownOutlets_ = std::move(outlets); }
  const OwnOutlets& ownOutlets() const { return ownOutlets_; }

  const std::vector<std::shared_ptr<ORVHubUser>>& recommendedUsers() const {
    return recommendedUsers_;
  }
  const std::shared_ptr<ORVTableLazyLoadService>& imageDownloadService() const {
    return imageDownloadService_;
  }
  bool profileLoopRunning() const { return profileLoopRunning_; }
  const std::shared_ptr<ORVUIActivityIndicatorView>& logoutActivityView() const {
    return logoutActivityView_;
  }
  // The key of the verification poll's perform on the main run loop.
  const std::string& profileLoopKey() const { return profileLoopKey_; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  std::optional<std::string> orv_nameForScreenTracking() const override;

  // --- Navigation and actions
  void editUserPressed(ui::Object* sender);
  void editUser();
  // A tap on the name, about text, location or e-mail: the editor with the
  // tapped field's focus.
  void toggleEditUser(ui::Object* recognizer);
  void openSettings();
  void openSearchUser();
  void followShortcutButtonPressed(ui::Object* sender);
  void followShortcutButtonAction(ui::Button& button);
  // An action sheet titled `title` with "Cancel" and the destructive
  // "Go online", black translucent, shown in the screen's view.
  void showActionSheetViewWithTitle(const std::string& title, int tag);

  // --- Data
  // The users recommended for the active map, without the device's own user.
  void updateRecommendedUsers();
  // "profileChange": the header shows the active user again (on the main
  // run loop) and the verification poll starts when due.
  void updateUserProfile();

  // --- Log-in entry, verification and log-out
  void signupAndLogin(ui::Object* recognizer) override;
  void primaryEmailVerified(const ORVHubResponse& response) override;
  void showAlertViewWithMsg(const std::string& message);
  // Starts the poll unless it runs, syncing is not allowed or the address
  // is verified. Asked at every "profileChange" and at the end of a sync.
  void checkIfUnauthenticatedProfileExists(bool loopRunning);
  // One poll: a profile update on a worker, the next poll in 60 s; ends once
  // the address is verified.
  void updateActiveProfileLoop();
  void logoutUser();
  void showSyncAlert();
  void showDataDeletionAlert();
  void startLogoutProcess();
  void updateUIAfterLogoutFinished();

  // --- Table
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
  std::shared_ptr<ui::View> tableViewViewForFooterInSection(ui::TableView& tableView,
                                                            int section) override;
  void tableViewDidSelectRowAtIndexPath(ui::TableView& tableView,
                                        const ui::IndexPath& indexPath) override;

  // --- Pictures
  void userImageDidLoad(const ui::IndexPath& key) override;
  void userImageLoaded(const std::shared_ptr<ORVLazyLoadUser>& user) override;

  // --- Sheets and alerts
  void actionSheetDidDismissWithButtonIndex(ui::ActionSheet& sheet, int buttonIndex) override;
  void alertViewClickedButtonAtIndex(ui::AlertView& alert, int buttonIndex) override;

 private:
  bool isLoggedIn() const;
  void pushLoginOverview();
  void pushFriendFinder();
  void deselectSelectedRow();
  void showAlert(int tag, const std::string& title, const std::string& message);
  void showLogoutOverlay(bool userInteraction);
  void hideLogoutOverlay();
  void runManualSyncThenWarn();
  void handleVerificationAnswer(const ORVHubResponse& response);

  OwnOutlets ownOutlets_;
  std::vector<std::shared_ptr<ORVHubUser>> recommendedUsers_;
  std::shared_ptr<ORVTableLazyLoadService> imageDownloadService_;
  std::shared_ptr<ui::Button> pressedFollowShortcutButton_;
  std::shared_ptr<ORVUIActivityIndicatorView> logoutActivityView_;
  std::shared_ptr<ORVUIActivityIndicatorView> verifyActivityView_;
  bool profileLoopRunning_ = false;
  std::string profileLoopKey_;
  base::ObserverToken profileChangeObserver_;
  base::ObserverToken syncFinishedObserver_;
  std::vector<base::ObserverToken> menuObservers_;
  std::vector<std::shared_ptr<ui::TapGestureRecognizer>> editTaps_;
  accountscreens::Worker syncWorker_;
};
