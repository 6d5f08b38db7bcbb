#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "accounts/ORVHubAuthDelegate.h"
#include "accounts/screens/ORVAccountScreenSupport.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/TextField.h"
#include "shell/ui/ORVUIKeyBoardToolBarDelegate.h"
#include "shell/ui/ORVUITableViewController.h"

class ORVHubResponse;
class ORVUIActivityIndicatorView;

namespace ui {
class Button;
class TableViewCell;
}  // namespace ui

// Logs an existing Hub account in with its e-mail address and password, and
// starts the reset of a forgotten password. The login and the reset run on a
// worker of the screen while the wait overlay keeps the windows from taking
// touches; their outcome is handled on the main run loop: a login posts
// "userDidLogin" and returns the navigation stack to its root, a failure
// explains itself in an alert. A later attempt on the same screen shows the
// "Processing" alert (tag 0) in place of the overlay; tapping its "Cancel"
// (or the "Ok" of the "Timeout" alert) sets the controller's canceled flag.
// Portrait only. Built from the layout kNibName. Main thread, except the
// authentication callbacks, which may come on the worker and move their work
// to the main run loop.
class ORVLoginWithEmailTableViewController : public ORVUITableViewController,
                                             public ui::TextFieldDelegate,
                                             public ui::AlertViewDelegate,
                                             public ORVHubAuthDelegate,
                                             public ORVUIKeyBoardToolBarDelegate {
 public:
  static constexpr const char* kNibName = "ORVLoginWithEmailTableViewController";

  ORVLoginWithEmailTableViewController();
  ~ORVLoginWithEmailTableViewController() override;

  // Outlets of the layout.
  const std::shared_ptr<ui::TableViewCell>& emailTableViewCell() const {
    return emailTableViewCell_;
  }
  void setEmailTableViewCell(std::shared_ptr<ui::TableViewCell> cell) {
    emailTableViewCell_ = std::move(cell);
  }
  const std::shared_ptr<ui::TableViewCell>& passwordTableViewCell() const {
    return passwordTableViewCell_;
  }
  void setPasswordTableViewCell(std::shared_ptr<ui::TableViewCell> cell) {
    passwordTableViewCell_ = std::move(cell);
  }
  const std::shared_ptr<ui::TextField>& emailTextField() const { return emailTextField_; }
  void setEmailTextField(std::shared_ptr<ui::TextField> field) {
    emailTextField_ = std::move(field);
  }
  const std::shared_ptr<ui::TextField>& passwordTextField() const { return passwordTextField_; }
  void setPasswordTextField(std::shared_ptr<ui::TextField> field) {
    passwordTextField_ = std::move(field);
  }
  const std::shared_ptr<ui::Button>& forgotPasswordButton() const { return forgotPasswordButton_; }
  void setForgotPasswordButton(std::shared_ptr<ui::Button> button) {
    forgotPasswordButton_ = std::move(button);
  }
  // The wait overlay, made at the first attempt; null before.
  const std::shared_ptr<ORVUIActivityIndicatorView>& loginActivityView() const {
    return loginActivityView_;
  }
  // The "Processing" alert of a later attempt while it is shown; null otherwise.
  const std::shared_ptr<ui::AlertView>& authenticateAlertView() const {
    return authenticateAlertView_;
  }
  // Whether a login or reset is running on the worker.
  bool requestRunning() const { return worker_.busy(); }

  // The "Log In" button: checks the input, then logs in on the worker.
  void toggleEmailAuthentication();
  // The forgot-password button: asks the Hub to send the reset e-mail.
  void forgotPassword();
  // The outcome of a login (the Hub's code: 0 success, -5 transport
  // failure, else the Hub's error code) and of a reset. Main thread.
  void handleLoginResult(std::int64_t code);
  void handleForgotPasswordResponse(const ORVHubResponse& response);

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  unsigned supportedInterfaceOrientations() const override;
  bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation orientation) const override;
  std::optional<std::string> orv_nameForScreenTracking() const override;

  int numberOfSectionsInTableView(ui::TableView& tableView) override;
  int tableViewNumberOfRowsInSection(ui::TableView& tableView, int section) override;
  std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(
      ui::TableView& tableView, const ui::IndexPath& indexPath) override;
  std::optional<ui::IndexPath> tableViewWillSelectRowAtIndexPath(
      ui::TableView& tableView, const ui::IndexPath& indexPath) override;
  bool textFieldShouldReturn(ui::TextField& field) override;

  void alertViewClickedButtonAtIndex(ui::AlertView& alert, int buttonIndex) override;

  void didAuthenticate(const ORVHubAuthResult& result) override;
  void FBauthenticateFailed(const ORVHubAuthResult& result) override;
  void authenticationExpired() override;
  void dialogMessage(const std::string& message) override;
  void profileAlreadyAuth(const ORVHubAuthRequest* request) override;
  void hideProgressBar() override;
  void showProgressBar() override;

  void gotToPreviousTextField() override;
  void goToNextTextField() override;
  void hideKeyboard() override;

 private:
  void initTextField(ui::TextField& field);
  void dismissAuthenticateAlert();
  void showTimeoutAlert();
  void startLoginProcess();

  std::shared_ptr<ui::TableViewCell> emailTableViewCell_;
  std::shared_ptr<ui::TableViewCell> passwordTableViewCell_;
  std::shared_ptr<ui::TextField> emailTextField_;
  std::shared_ptr<ui::TextField> passwordTextField_;
  std::shared_ptr<ui::Button> forgotPasswordButton_;
  std::shared_ptr<ORVUIActivityIndicatorView> loginActivityView_;
  std::shared_ptr<ui::AlertView> authenticateAlertView_;
  // The overlay of a password reset.
  std::shared_ptr<ORVUIActivityIndicatorView> resetActivityView_;
  // Declared last: destroyed first, before the views its jobs may name.
  accountscreens::Worker worker_;
};
