/*
 * Logs in to the Hub with e-mail address and password, and requests a password reset for the
 * address. Both check the input on the main thread, put up a waiting view and hand the network
 * call to worker_, whose busy state keeps them from overlapping. The worker's task returns a
 * closure that brings the result to handleLoginResult or handleForgotPasswordResponse, where
 * touches are released and the outcome is shown. The delegate callbacks of the shared
 * ORVHubAuthController are a second path beside it: they only close the waiting alert or report a
 * timeout.
 */
#include "accounts/screens/ORVLoginWithEmailTableViewController.h"

#include "accounts/ORVHubAuthController.h"
#include "accounts/ORVHubUserProfileController.h"
#include "accounts/screens/ORVAccountScreenLayouts.h"
#include "hub/ORVHubResponse.h"
#include "hub/sync/ORVHubController.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "platform/ui/Action.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/Toolbar.h"
#include "shell/ORVInputTextUtil.h"
#include "shell/ORVLocalization.h"
#include "shell/ui/ORVUIActivityIndicatorView.h"
#include "shell/ui/ORVUserInterfaceUtil.h"

namespace {

using accountscreens::inNavigationStack;
using accountscreens::isEmpty;
using accountscreens::showOkAlert;
using accountscreens::tr;
using accountscreens::trackPageView;

}  // namespace

ORVLoginWithEmailTableViewController::ORVLoginWithEmailTableViewController()
    : ORVUITableViewController(ui::TableViewStyle::Grouped, kNibName) {
  // Registered at construction, before the view is built from the layout kNibName.
  ORVAccountScreenLayouts::registerLayoutsOnce();
}

ORVLoginWithEmailTableViewController::~ORVLoginWithEmailTableViewController() = default;

void ORVLoginWithEmailTableViewController::viewDidLoad() {
  ORVUITableViewController::viewDidLoad();
  setTitle(tr("Login"));
  // The button, the tap recognizer and the bar item keep their actions, and the screen keeps them.
  // A strong pointer in an action would close that circle and the screen would never be freed.
  std::weak_ptr<ORVLoginWithEmailTableViewController> weak =
      weakSelf<ORVLoginWithEmailTableViewController>();
  navigationItem()->setRightBarButtonItem(ui::BarButtonItem::withTitle(
      tr("Log In"), ui::BarButtonItemStyle::Done, ui::makeAction("userLogIn:", [weak](ui::Object*) {
        if (auto screen = weak.lock()) screen->toggleEmailAuthentication();
      })));
  navigationItem()->rightBarButtonItem()->setAccessibilityIdentifier("emailLogin.logIn");
  if (forgotPasswordButton_) {
    forgotPasswordButton_->setTitleForState(tr("Forgot your Password?"), ui::kControlStateNormal);
    forgotPasswordButton_->setTitleColorForState(ui::Color::rgb(0, 122.0 / 255, 1, 1),
                                                 ui::kControlStateNormal);
    if (auto label = forgotPasswordButton_->titleLabel()) {
      label->setTextAlignment(ui::TextAlignment::Center);
    }
    forgotPasswordButton_->addTargetActionForControlEvents(
        ui::makeAction("forgotPassword:",
                       [weak](ui::Object*) {
                         if (auto screen = weak.lock()) screen->forgotPassword();
                       }),
        ui::kControlEventTouchUpInside);
  }
  auto tap = std::make_shared<ui::TapGestureRecognizer>(
      ui::makeAction("hideKeyboard", [weak](ui::Object*) {
        if (auto screen = weak.lock()) screen->hideKeyboard();
      }));
  // Without this the recognizer would swallow the touch, and a tap on the reset button or a text
  // field would only hide the keyboard.
  tap->setCancelsTouchesInView(false);
  tableView()->addGestureRecognizer(tap);
  // One toolbar serves both fields; its target is this screen, which moves the focus with
  // gotToPreviousTextField and goToNextTextField.
  auto toolbar = ORVUserInterfaceUtil::createPrevNextToolbarWithTarget(
      self<ORVLoginWithEmailTableViewController>());
  if (emailTextField_) emailTextField_->setInputAccessoryView(toolbar);
  if (passwordTextField_) passwordTextField_->setInputAccessoryView(toolbar);
}

void ORVLoginWithEmailTableViewController::viewWillAppear(bool animated) {
  ORVUITableViewController::viewWillAppear(animated);
  trackPageView("/me/signup/emaillogin");
}

void ORVLoginWithEmailTableViewController::viewDidAppear(bool animated) {
  ORVUITableViewController::viewDidAppear(animated);
  std::weak_ptr<ui::TextField> field = emailTextField_;
  // The focus is set in a later turn of the run loop, after the appearance has been handled. The
  // field is held weakly, since the screen may be gone by then.
  base::RunLoop::main().post([field] {
    if (auto f = field.lock()) f->becomeFirstResponder();
  });
}

void ORVLoginWithEmailTableViewController::viewWillDisappear(bool animated) {
  ORVUITableViewController::viewWillDisappear(animated);
  // Tells going back from being covered: a screen below a pushed one is still in the stack and is
  // not counted.
  if (!inNavigationStack(*this)) trackPageView("/me/signup/emaillogin/back");
}

unsigned ORVLoginWithEmailTableViewController::supportedInterfaceOrientations() const {
  return ui::kInterfaceOrientationMaskPortrait;
}

bool ORVLoginWithEmailTableViewController::shouldAutorotateToInterfaceOrientation(
    ui::InterfaceOrientation orientation) const {
  return orientation == ui::InterfaceOrientation::Portrait;
}

std::optional<std::string> ORVLoginWithEmailTableViewController::orv_nameForScreenTracking() const {
  return std::string("Login With Email");
}

int ORVLoginWithEmailTableViewController::numberOfSectionsInTableView(ui::TableView&) {
  return 1;
}

int ORVLoginWithEmailTableViewController::tableViewNumberOfRowsInSection(ui::TableView&, int) {
  return 2;
}

std::shared_ptr<ui::TableViewCell>
ORVLoginWithEmailTableViewController::tableViewCellForRowAtIndexPath(
    ui::TableView&, const ui::IndexPath& indexPath) {
  // Row 0 is the e-mail address and the other row the password. Cell and field are separate
  // outlets, so they have to be picked by the same test.
  const bool email = indexPath.row == 0;
  const auto& field = email ? emailTextField_ : passwordTextField_;
  const auto& cell = email ? emailTableViewCell_ : passwordTableViewCell_;
  // Runs whenever the table asks for the row and sets the same values again, which leaves typed
  // text alone.
  if (field) {
    field->setPlaceholder(tr(email ? "Email" : "Password"));
    initTextField(*field);
  }
  // A missing outlet yields an empty cell, so the table does not get a null pointer.
  return cell ? cell : std::make_shared<ui::TableViewCell>();
}

std::optional<ui::IndexPath>
ORVLoginWithEmailTableViewController::tableViewWillSelectRowAtIndexPath(ui::TableView&,
                                                                        const ui::IndexPath&) {
  // Refuses the selection: the rows only carry text fields and have no action of their own.
  return std::nullopt;
}

void ORVLoginWithEmailTableViewController::initTextField(ui::TextField& field) {
  field.setFrame({10, 0, 300, 44});
  field.setFont(ui::Font::system(17));
  field.setBorderStyle(ui::TextBorderStyle::None);
  // As the field's delegate the screen gets textFieldShouldReturn, which makes the return key
  // close the keyboard.
  field.setDelegate(weakSelf<ORVLoginWithEmailTableViewController>());
}

bool ORVLoginWithEmailTableViewController::textFieldShouldReturn(ui::TextField& field) {
  // The return key only gives up the focus; the login starts with the bar button.
  field.resignFirstResponder();
  return true;
}

void ORVLoginWithEmailTableViewController::gotToPreviousTextField() {
  // With two fields, previous and next lead to the same place, so one method serves both. A third
  // field would need a real backward step here.
  goToNextTextField();
}

void ORVLoginWithEmailTableViewController::goToNextTextField() {
  // The focus swaps between the two fields. If neither has it, nothing happens.
  if (emailTextField_ && emailTextField_->isFirstResponder()) {
    if (passwordTextField_) passwordTextField_->becomeFirstResponder();
  } else if (passwordTextField_ && passwordTextField_->isFirstResponder()) {
    if (emailTextField_) emailTextField_->becomeFirstResponder();
  }
}

void ORVLoginWithEmailTableViewController::hideKeyboard() {
  if (isViewLoaded()) tableView()->endEditing(true);
}

// Checks the input in the order address, address format, password, and stops at the first problem,
// so the user deals with one at a time. Once all is in order, it puts up a waiting view and starts
// the login.
void ORVLoginWithEmailTableViewController::toggleEmailAuthentication() {
  // The worker is shared with the password reset, so a login cannot start during a reset either.
  if (worker_.busy()) return;
  if (isEmpty(emailTextField_)) {
    showOkAlert(tr("Please enter an email address to proceed."));
    if (emailTextField_) emailTextField_->becomeFirstResponder();
    return;
  }
  // A wrong format ends the attempt here, before the password is looked at and before a waiting
  // view appears.
  if (!ORVInputTextUtil::checkEmailFormat(emailTextField_->text())) return;
  if (isEmpty(passwordTextField_)) {
    showOkAlert(tr("Please enter your password to proceed."));
    if (passwordTextField_) passwordTextField_->becomeFirstResponder();
    return;
  }
  // loginActivityView_ stays set after a login, so it also marks the first attempt. That one
  // creates the overlay; after a wrong password, for example, the second attempt finds it set and
  // shows the alert with "Cancel" instead.
  if (!loginActivityView_) {
    auto* nav = navigationController();
    // The navigation controller's view is preferred as host because it also includes the
    // navigation bar; a screen outside a stack uses its own view.
    std::shared_ptr<ui::View> host = nav ? nav->view() : view();
    // The overlay holds every window's touches while the login runs on the
    // worker, so nothing else starts meanwhile.
    loginActivityView_ =
        ORVUIActivityIndicatorView::initActivityIndicatorWithFrameAddToViewUserInteraction(
            ui::Rect{}, *host, false);
    if (loginActivityView_ && loginActivityView_->progressText()) {
      loginActivityView_->progressText()->setText(tr("Please wait..."));
    }
  } else {
    // The empty lines stretch the message to make room for the spinner, which is placed at a fixed
    // position below the text.
    authenticateAlertView_ = std::make_shared<ui::AlertView>(
        tr("Processing"), tr("Please wait...") + "\n\n\n",
        weakSelf<ORVLoginWithEmailTableViewController>(), tr("Cancel"));
    authenticateAlertView_->setTag(0);
    auto spinner =
        std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorViewStyle::WhiteLarge);
    spinner->setFrame({121, 75, 36, 36});
    authenticateAlertView_->addSubview(spinner);
    spinner->startAnimating();
    authenticateAlertView_->show();
  }
  startLoginProcess();
}

// Expects the fields to be checked already, as it reads the address without looking again.
void ORVLoginWithEmailTableViewController::startLoginProcess() {
  auto controller = ORVHubAuthController::sharedInstance();
  controller->setDelegate(self<ORVLoginWithEmailTableViewController>());
  // The texts are copied on the main thread, so the worker needs no access to the views and later
  // typing does not change a running login.
  const std::string email = emailTextField_->text();
  const std::string password = passwordTextField_ ? passwordTextField_->text() : std::string();
  std::weak_ptr<ORVLoginWithEmailTableViewController> weak =
      weakSelf<ORVLoginWithEmailTableViewController>();
  // The task holds the controller strongly and the screen weakly. The login thus finishes even if
  // the user leaves, and its result is then dropped.
  worker_.start([weak, controller, email, password] {
    const std::int64_t code = controller->loginPwdFbtokenTwTwSecret(email, password, std::nullopt,
                                                                    std::nullopt, std::nullopt);
    return std::function<void()>([weak, code] {
      if (auto screen = weak.lock()) screen->handleLoginResult(code);
    });
  });
}

void ORVLoginWithEmailTableViewController::handleLoginResult(std::int64_t code) {
  // Code 0 means success; any other code is turned into a title and a message for one alert. The
  // steps after the branch, giving up the delegate and releasing the touches, run in both cases.
  if (code == 0) {
    trackPageView("/me/signup/emaillogin/successful");
    base::NotificationCenter::defaultCenter().post("userDidLogin");
    // Popping can remove the stack's hold on this screen. The pointer locked by the closure in
    // startLoginProcess keeps it alive for the lines that follow.
    if (auto* nav = navigationController()) nav->popToRootViewControllerAnimated(true);
  } else {
    std::string title;
    std::string message;
    switch (code) {
      case ORVHubResponse::kLoginFailedCode:
        title = tr("Login failed");
        message = tr("Please verify your email address and password and try again.");
        break;
      case ORVHubResponse::kDeactivatedUserCode:
        title = tr("Deactivated User");
        message =
            tr("This user was deactivated by Orvane. All user data was deleted on your device. "
               "Please contact Orvane support if you have questions.");
        break;
      case ORVHubResponse::kDeletedUserCode:
        title = tr("Log-out");
        message = tr(
            "The user you were using on this device has been deleted recently. Your user profile "
            "and data has been reset.");
        break;
      case ORVHubResponse::kTransportErrorCode:
        title = tr("Connection error");
        message = accountscreens::connectionErrorText();
        break;
      case ORVHubResponse::kDatabaseErrorCode:
        // The title says it all here; the message stays empty.
        title = tr("Orvane Hub Database connection error.");
        break;
      default:
        title = tr("Login failed");
        message =
            accountscreens::withSupportAddress("An error occurred during login. Please contact");
        break;
    }
    trackPageView("/me/signup/emaillogin/error");
    showOkAlert(title, message);
  }
  auto controller = ORVHubAuthController::sharedInstance();
  // Gives up the role of delegate only while this screen still has it. If another screen has taken
  // over meanwhile, clearing it would cut off that screen's callbacks.
  if (controller->delegate().get() == this) controller->setDelegate(nullptr);
  if (loginActivityView_) loginActivityView_->enableUserInteraction();
}

// Needs only the address. The reset runs on the same worker as the login, under the sync lock if
// there is a sync controller.
void ORVLoginWithEmailTableViewController::forgotPassword() {
  trackPageView("/me/signup/emaillogin/forgotpassword");
  if (worker_.busy()) return;
  if (isEmpty(emailTextField_)) {
    showOkAlert(tr("Please enter your email address to reset your password."));
    if (emailTextField_) emailTextField_->becomeFirstResponder();
    return;
  }
  auto* nav = navigationController();
  std::shared_ptr<ui::View> host = nav ? nav->view() : view();
  // The overlay is created on the first reset and shown again on later ones, unlike the login's,
  // which gives way to an alert.
  if (resetActivityView_) {
    resetActivityView_->showActivityViewUserInteraction(*host, false);
  } else {
    resetActivityView_ =
        ORVUIActivityIndicatorView::initActivityIndicatorWithFrameAddToViewUserInteraction(
            ui::Rect{}, *host, false);
  }
  if (resetActivityView_ && resetActivityView_->progressText()) {
    resetActivityView_->progressText()->setText(tr("Please wait..."));
  }
  const std::string email = emailTextField_->text();
  std::weak_ptr<ORVLoginWithEmailTableViewController> weak =
      weakSelf<ORVLoginWithEmailTableViewController>();
  worker_.start([weak, email] {
    // Like the login and the sign-up, the reset never overlaps a sync.
    ORVHubResponse response;
    const auto reset = [&] { response = ORVHubUserProfileController::forgotPwd(email); };
    // Without a sync controller there is no sync to wait for, so the request runs directly.
    if (const auto sync = ORVHubController::sharedInstance()) {
      sync->withSyncLock(reset);
    } else {
      reset();
    }
    // The response is a local of the worker's task, so the closure takes its own copy to outlive
    // it.
    return std::function<void()>([weak, response] {
      if (auto screen = weak.lock()) screen->handleForgotPasswordResponse(response);
    });
  });
}

void ORVLoginWithEmailTableViewController::handleForgotPasswordResponse(
    const ORVHubResponse& response) {
  // The touches are released first, for success and failure alike, so the alert shown below can be
  // answered.
  if (resetActivityView_) resetActivityView_->enableUserInteraction();
  if (response.success()) {
    trackPageView("/me/signup/emaillogin/forgotpassword/successful");
    showOkAlert(
        tr("To reset your password, please follow the steps in the email we just sent you."));
    return;
  }
  std::string title;
  std::string message;
  // A failure without a code counts as 0, which has no case of its own and ends in the general
  // text with the support address. Codes 12 and 19 put their whole text in the title and leave the
  // message empty.
  switch (response.errorCode().value_or(0)) {
    case ORVHubResponse::kTransportErrorCode:
      title = tr("Connection error");
      message = accountscreens::connectionErrorText();
      break;
    case ORVHubResponse::kDatabaseErrorCode:
      title = tr("Orvane Hub Database connection error.");
      break;
    case 12:
      title = tr("User not found. Please verify your email address and try again.");
      break;
    case 19:
      title =
          tr("An error occurred while sending email. Please check the email address you entered.");
      break;
    default:
      title = accountscreens::withSupportAddress(
          "An error occurred during password retrieval. Please contact");
      break;
  }
  trackPageView("/me/signup/emaillogin/forgotpassword/error");
  showOkAlert(title, message);
}

void ORVLoginWithEmailTableViewController::alertViewClickedButtonAtIndex(ui::AlertView& alert,
                                                                         int buttonIndex) {
  if (alert.tag() == 0 && buttonIndex == 0) {
    ORVHubAuthController::sharedInstance()->setCanceled(true);
  }
  // Compared by identity, so closing a different alert does not drop a waiting alert that is still
  // up.
  if (&alert == authenticateAlertView_.get()) authenticateAlertView_.reset();
}

// Closes the waiting alert from code. Calling it with none up does nothing, so the callbacks need
// not know which waiting view is shown.
void ORVLoginWithEmailTableViewController::dismissAuthenticateAlert() {
  if (!authenticateAlertView_) return;
  // The member is emptied before the dismissal, so a call back into this screen during it finds no
  // waiting alert to close again.
  auto alert = std::move(authenticateAlertView_);
  authenticateAlertView_.reset();
  alert->dismissWithClickedButtonIndexAnimated(0, true);
}

void ORVLoginWithEmailTableViewController::showTimeoutAlert() {
  ORVUserInterfaceUtil::showAlertViewWithTitleMessageDelegateTagCancelButtonTitleOtherButtonTitles(
      tr("Timeout"), tr("Connection error to Orvane Hub. Please try again."),
      weakSelf<ORVLoginWithEmailTableViewController>(), 0, tr("Ok"), {});
}

// The result is left unread, because the code returned to startLoginProcess already brings the
// outcome to handleLoginResult. Only the waiting alert is closed, on the main thread.
void ORVLoginWithEmailTableViewController::didAuthenticate(const ORVHubAuthResult&) {
  std::weak_ptr<ORVLoginWithEmailTableViewController> weak =
      weakSelf<ORVLoginWithEmailTableViewController>();
  base::RunLoop::main().post([weak] {
    if (auto screen = weak.lock()) screen->dismissAuthenticateAlert();
  });
}

void ORVLoginWithEmailTableViewController::profileAlreadyAuth(const ORVHubAuthRequest*) {
  // An empty result is enough, as didAuthenticate does not look at it.
  didAuthenticate({});
}

void ORVLoginWithEmailTableViewController::authenticationExpired() {
  std::weak_ptr<ORVLoginWithEmailTableViewController> weak =
      weakSelf<ORVLoginWithEmailTableViewController>();
  base::RunLoop::main().post([weak] {
    if (auto screen = weak.lock()) {
      // The waiting alert goes first, so the timeout message does not appear on top of it.
      screen->dismissAuthenticateAlert();
      screen->showTimeoutAlert();
    }
  });
}

// These callbacks have no effect here: the screen offers no Facebook login, and
// toggleEmailAuthentication puts up its own waiting view.
void ORVLoginWithEmailTableViewController::dialogMessage(const std::string&) {}
void ORVLoginWithEmailTableViewController::FBauthenticateFailed(const ORVHubAuthResult&) {}
void ORVLoginWithEmailTableViewController::showProgressBar() {}
void ORVLoginWithEmailTableViewController::hideProgressBar() {}
