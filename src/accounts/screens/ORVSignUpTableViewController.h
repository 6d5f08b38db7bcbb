#pragma once

#include <memory>
#include <optional>
#include <string>

#include "accounts/ORVHubAuthDelegate.h"
#include "accounts/screens/ORVAccountScreenSupport.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/TextField.h"
#include "shell/ui/ORVUIKeyBoardToolBarDelegate.h"
#include "shell/ui/ORVUITableViewController.h"

class ORVUIActivityIndicatorView;

namespace ui {
class TableViewCell;
}  // namespace ui

// Creates a Hub account from a user name, an e-mail address and a password.
// The input is checked in a fixed order, one alert at a time; the sign-up
// then runs on a worker of the screen while the wait overlay keeps the
// windows from taking touches, so a running sync (whose lock the sign-up
// waits for) never stops the main loop. The controller's report comes back
// through the delegate operations and is shown on the main run loop; a
// successful sign-up returns the navigation stack to its root. The password
// field (tag 100) takes at most 20 UTF-16 code units. Portrait only. Built
// from the layout kNibName. Main thread, except the authentication
// callbacks (see above).
class ORVSignUpTableViewController : public ORVUITableViewController,
                                     public ui::TextFieldDelegate,
                                     public ui::AlertViewDelegate,
                                     public ORVHubAuthDelegate,
                                     public ORVUIKeyBoardToolBarDelegate {
 public:
  static constexpr const char* kNibName = "ORVSignUpTableViewController";
  static constexpr int kPasswordFieldTag = 100;
  static constexpr std::size_t kMaxPasswordLength = 20;

  ORVSignUpTableViewController();
  ~ORVSignUpTableViewController() override;

  // Outlets of the layout.
  const std::shared_ptr<ui::TableViewCell>& userNameTableViewCell() const {
    return userNameTableViewCell_;
  }
  void setUserNameTableViewCell(std::shared_ptr<ui::TableViewCell> cell) {
    userNameTableViewCell_ = std::move(cell);
  }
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
  const std::shared_ptr<ui::TextField>& userNameTextField() const { return userNameTextField_; }
  void setUserNameTextField(std::shared_ptr<ui::TextField> field) {
    userNameTextField_ = std::move(field);
  }
  const std::shared_ptr<ui::TextField>& emailTextField() const { return emailTextField_; }
  void setEmailTextField(std::shared_ptr<ui::TextField> field) {
    emailTextField_ = std::move(field);
  }
  const std::shared_ptr<ui::TextField>& passwordTextField() const { return passwordTextField_; }
  void setPasswordTextField(std::shared_ptr<ui::TextField> field) {
    passwordTextField_ = std::move(field);
  }
  // The wait overlay of the last sign-up; null before the first.
  const std::shared_ptr<ORVUIActivityIndicatorView>& signUpActivityView() const {
    return signUpActivityView_;
  }
  // Whether a sign-up is running on the worker.
  bool requestRunning() const { return worker_.busy(); }

  // The "Join" button: checks the input, then signs up on the worker.
  void toggleEmailSignUp();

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
  bool textFieldShouldChangeCharactersInRangeReplacementString(
      ui::TextField& field, const ui::Range& range, const std::string& replacement) override;

  void alertViewClickedButtonAtIndex(ui::AlertView& alert, int buttonIndex) override;

  // The controller's report; any thread (the view work goes to the main
  // run loop).
  void didAuthenticate(const ORVHubAuthResult& result) override;
  void FBauthenticateFailed(const ORVHubAuthResult& result) override;
  void authenticationExpired() override;
  void dialogMessage(const std::string& message) override;
  void profileAlreadyAuth(const ORVHubAuthRequest* request) override;
  void hideProgressBar() override;
  void showProgressBar() override;

  // The sign-up outcome and the refusal of an address already in use, on
  // the main thread.
  void handleSignUpResult(const ORVHubAuthResult& result);
  void handleProfileAlreadyAuth();

  void gotToPreviousTextField() override;
  void goToNextTextField() override;
  void hideKeyboard() override;

 private:
  void initTextField(ui::TextField& field);

  std::shared_ptr<ui::TableViewCell> userNameTableViewCell_;
  std::shared_ptr<ui::TableViewCell> emailTableViewCell_;
  std::shared_ptr<ui::TableViewCell> passwordTableViewCell_;
  std::shared_ptr<ui::TextField> userNameTextField_;
  std::shared_ptr<ui::TextField> emailTextField_;
  std::shared_ptr<ui::TextField> passwordTextField_;
  std::shared_ptr<ORVUIActivityIndicatorView> signUpActivityView_;
  // Declared last: destroyed first.
  accountscreens::Worker worker_;
};
