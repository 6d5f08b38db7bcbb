#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "accounts/ORVHubAuthDelegate.h"
#include "platform/ui/AlertView.h"
#include "shell/ui/ORVUITableViewController.h"

namespace ui {
class Label;
class View;
}  // namespace ui

// The entry to a Hub account: "Sign in with Facebook", "Sign up with
// Email", "Log In" and the terms and privacy rows. Both sign-up ways first
// ask for the terms in an alert (tag 1001); "Yes" pushes the e-mail sign-up
// or starts the Facebook sign-in through the device's account store (access,
// the last account's token, the Hub login, one renewal and retry on
// failure, the Facebook library's login when no account is set up, the
// locked notice when access is refused). Without an account store on this
// system the Facebook way says that it is not available. A successful
// Facebook login posts "userDidLogin" and returns the stack to its root.
// Each load raises the user default "loginscrshows" by one. Portrait only.
// Built from the layout kNibName. Main thread, except the authentication
// callbacks, which come on the thread that ran the login and move their
// view work to the main run loop.
class ORVLoginTableViewController : public ORVUITableViewController,
                                    public ui::AlertViewDelegate,
                                    public ORVHubAuthDelegate {
 public:
  static constexpr const char* kNibName = "ORVLoginTableViewController";
  static constexpr int kTermsAlertTag = 1001;
  static constexpr const char* kLoginScreenShowsKey = "loginscrshows";
  // Sign-up ways (authMethod).
  static constexpr int kAuthMethodEmail = 0;
  static constexpr int kAuthMethodFacebook = 1;

  ORVLoginTableViewController();
  ~ORVLoginTableViewController() override;

  // Outlets of the layout.
  const std::shared_ptr<ui::Label>& emailSignUpDescriptionLabel() const {
    return emailSignUpDescriptionLabel_;
  }
  void setEmailSignUpDescriptionLabel(std::shared_ptr<ui::Label> label) {
    emailSignUpDescriptionLabel_ = std::move(label);
  }
  const std::shared_ptr<ui::Label>& loginDescriptionLabel() const { return loginDescriptionLabel_; }
  void setLoginDescriptionLabel(std::shared_ptr<ui::Label> label) {
    loginDescriptionLabel_ = std::move(label);
  }
  int authMethod() const { return authMethod_; }
  // The progress overlay of a running Facebook login; null when none.
  const std::shared_ptr<ui::View>& processingView() const { return processingView_; }

  // Row actions.
  void toggleLogin();
  void showTermsAndConditions();
  void showPrivacyPolicy();
  // The Facebook sign-in with the device's account (`retried`: the Hub
  // login was already retried once with renewed credentials).
  void toggleFacebookAuthentication(bool retried = false);
  // The Facebook library's login.
  void toggleFacebookAuthenticationAction();
  void showLockedScreen();
  // The sign-up with e-mail address: pushes the sign-up screen.
  void toggleEmailAuthentication();

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  unsigned supportedInterfaceOrientations() const override;
  bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation orientation) const override;
  std::optional<std::string> orv_nameForScreenTracking() const override;

  int numberOfSectionsInTableView(ui::TableView& tableView) override;
  int tableViewNumberOfRowsInSection(ui::TableView& tableView, int section) override;
  std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(
      ui::TableView& tableView, const ui::IndexPath& indexPath) override;
  std::optional<double> tableViewHeightForHeaderInSection(ui::TableView& tableView,
                                                          int section) override;
  std::optional<double> tableViewHeightForFooterInSection(ui::TableView& tableView,
                                                          int section) override;
  std::shared_ptr<ui::View> tableViewViewForHeaderInSection(ui::TableView& tableView,
                                                            int section) override;
  std::shared_ptr<ui::View> tableViewViewForFooterInSection(ui::TableView& tableView,
                                                            int section) override;
  void tableViewDidSelectRowAtIndexPath(ui::TableView& tableView,
                                        const ui::IndexPath& indexPath) override;

  void alertViewDidDismissWithButtonIndex(ui::AlertView& alert, int buttonIndex) override;

  void didAuthenticate(const ORVHubAuthResult& result) override;
  void FBauthenticateFailed(const ORVHubAuthResult& result) override;
  void authenticationExpired() override;
  void dialogMessage(const std::string& message) override;
  void profileAlreadyAuth(const ORVHubAuthRequest* request) override;
  // Any thread; the view work runs on the main run loop.
  void hideProgressBar() override;
  void showProgressBar() override;

 private:
  void deselectSelectedRow();
  void showHelp(const std::string& helpFile, const std::string& title);
  void showFailureText(std::int64_t errorCode);

  int authMethod_ = kAuthMethodEmail;
  std::shared_ptr<ui::View> processingView_;
  std::shared_ptr<ui::Label> emailSignUpDescriptionLabel_;
  std::shared_ptr<ui::Label> loginDescriptionLabel_;
};
