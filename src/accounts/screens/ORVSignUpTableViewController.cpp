/*
 * Collects the sign-up input in three fixed table cells, checks it and has the shared
 * ORVHubAuthController create the account. toggleEmailSignUp drives it: after the checks it puts
 * up the wait overlay, makes this screen the controller's delegate and starts the worker with
 * copies of the texts. The delegate operations that show something post to the main loop, where
 * handleSignUpResult or handleProfileAlreadyAuth tells the user the outcome. Posted work holds the
 * screen weakly, so a report that arrives after the screen is gone is dropped.
 */
#include "accounts/screens/ORVSignUpTableViewController.h"

#include "accounts/ORVHubAuthController.h"
#include "accounts/screens/ORVAccountScreenLayouts.h"
#include "hub/ORVHubObjectController.h"
#include "hub/ORVHubResponse.h"
#include "hub/ORVHubUser.h"
#include "platform/base/RunLoop.h"
#include "platform/ui/Action.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/TextUtf16.h"
#include "platform/ui/Toolbar.h"
#include "shell/ORVInputTextUtil.h"
#include "shell/ui/ORVUIActivityIndicatorView.h"
#include "shell/ui/ORVUserInterfaceUtil.h"

namespace {

using accountscreens::inNavigationStack;
using accountscreens::isEmpty;
using accountscreens::showOkAlert;
using accountscreens::tr;
using accountscreens::trackPageView;

// The active user's name, when it has a non-empty one.
std::optional<std::string> activeUserName() {
  auto user = ORVHubObjectController::sharedInstance()->activeUser();
  if (!user) return std::nullopt;
  auto name = user->name();
  // An empty name counts as none, so the field is not prefilled and viewDidAppear puts the cursor
  // there.
  if (!name || name->empty()) return std::nullopt;
  return name;
}

}  // namespace

ORVSignUpTableViewController::ORVSignUpTableViewController()
    : ORVUITableViewController(ui::TableViewStyle::Grouped, kNibName) {
  // The base class gets only the layout's name, so the layout has to be registered by the time the
  // view is loaded from it.
  ORVAccountScreenLayouts::registerLayoutsOnce();
}

// The controller keeps its delegate weakly: once this screen is gone it has
// no delegate, unless another screen took it over meanwhile.
ORVSignUpTableViewController::~ORVSignUpTableViewController() = default;

void ORVSignUpTableViewController::viewDidLoad() {
  ORVUITableViewController::viewDidLoad();
  // The controller has a single delegate, shared by the screens that use it. toggleEmailSignUp
  // sets it again, because another screen may have taken the place since.
  ORVHubAuthController::sharedInstance()->setDelegate(self<ORVSignUpTableViewController>());
  setTitle(tr("Sign Up"));
  // The button and the recognizer belong to this screen's own view objects; a strong capture in
  // their actions would keep the screen alive through itself.
  std::weak_ptr<ORVSignUpTableViewController> weak = weakSelf<ORVSignUpTableViewController>();
  navigationItem()->setRightBarButtonItemAnimated(
      ui::BarButtonItem::withTitle(tr("Join"), ui::BarButtonItemStyle::Done,
                                   ui::makeAction("join:",
                                                  [weak](ui::Object*) {
                                                    if (auto screen = weak.lock()) {
                                                      screen->toggleEmailSignUp();
                                                    }
                                                  })),
      false);
  navigationItem()->rightBarButtonItem()->setAccessibilityIdentifier("signUp.join");
  if (const auto name = activeUserName(); name && userNameTextField_) {
    userNameTextField_->setText(*name);
  }
  auto tap = std::make_shared<ui::TapGestureRecognizer>(
      ui::makeAction("hideKeyboard", [weak](ui::Object*) {
        if (auto screen = weak.lock()) screen->hideKeyboard();
      }));
  // The tap that hides the keyboard still reaches the field or cell under it.
  tap->setCancelsTouchesInView(false);
  tableView()->addGestureRecognizer(tap);
  auto toolbar =
      ORVUserInterfaceUtil::createPrevNextToolbarWithTarget(self<ORVSignUpTableViewController>());
  // One toolbar serves all three fields: goToNextTextField and gotToPreviousTextField find the
  // current field by its focus, not by the toolbar.
  for (const auto& field : {userNameTextField_, emailTextField_, passwordTextField_}) {
    if (field) field->setInputAccessoryView(toolbar);
  }
}

void ORVSignUpTableViewController::viewWillAppear(bool animated) {
  ORVUITableViewController::viewWillAppear(animated);
  trackPageView("/me/signup/email");
}

// Puts the cursor in the first field still to be filled: the e-mail when the active user's name
// was prefilled, otherwise the user name.
void ORVSignUpTableViewController::viewDidAppear(bool animated) {
  ORVUITableViewController::viewDidAppear(animated);
  std::weak_ptr<ui::TextField> first = emailTextField_;
  if (!activeUserName()) {
    if (emailTextField_) emailTextField_->resignFirstResponder();
    first = userNameTextField_;
  }
  // Posted, so the focus moves on a later turn of the main loop, once this callback has returned.
  // A field released by then is skipped.
  base::RunLoop::main().post([first] {
    if (auto field = first.lock()) field->becomeFirstResponder();
  });
}

void ORVSignUpTableViewController::viewWillDisappear(bool animated) {
  ORVUITableViewController::viewWillDisappear(animated);
  // Covering this screen with another one also makes it disappear; the back page view is recorded
  // only when it has left the navigation stack.
  if (!inNavigationStack(*this)) trackPageView("/me/signup/email/back");
}

unsigned ORVSignUpTableViewController::supportedInterfaceOrientations() const {
  return ui::kInterfaceOrientationMaskPortrait;
}

bool ORVSignUpTableViewController::shouldAutorotateToInterfaceOrientation(
    ui::InterfaceOrientation orientation) const {
  return orientation == ui::InterfaceOrientation::Portrait;
}

std::optional<std::string> ORVSignUpTableViewController::orv_nameForScreenTracking() const {
  return std::string("Signup With Email");
}

int ORVSignUpTableViewController::numberOfSectionsInTableView(ui::TableView&) {
  return 2;
}

// The user name stands alone in section 0; the e-mail and the password share section 1.
int ORVSignUpTableViewController::tableViewNumberOfRowsInSection(ui::TableView&, int section) {
  return section == 0 ? 1 : 2;
}

// Hands out the layout's own cells instead of reusable ones, so each field keeps its text when its
// row is asked for again. The field is set up on every request, which changes nothing the user
// typed.
std::shared_ptr<ui::TableViewCell> ORVSignUpTableViewController::tableViewCellForRowAtIndexPath(
    ui::TableView&, const ui::IndexPath& indexPath) {
  std::shared_ptr<ui::TableViewCell> cell;
  std::shared_ptr<ui::TextField> field;
  std::string placeholder;
  if (indexPath.section == 0) {
    cell = userNameTableViewCell_;
    field = userNameTextField_;
    placeholder = "User Name";
  } else if (indexPath.row == 0) {
    cell = emailTableViewCell_;
    field = emailTextField_;
    placeholder = "Email";
  } else {
    cell = passwordTableViewCell_;
    field = passwordTextField_;
    placeholder = "Password";
  }
  if (field) {
    field->setPlaceholder(tr(placeholder));
    initTextField(*field);
    // textFieldShouldChangeCharactersInRangeReplacementString knows the password field by this tag
    // alone; without it the length limit would not apply.
    if (field == passwordTextField_) field->setTag(kPasswordFieldTag);
  }
  // An outlet the layout did not fill gives a blank cell, never null.
  return cell ? cell : std::make_shared<ui::TableViewCell>();
}

// No index path means no selection, so a tap on a row does not highlight it.
std::optional<ui::IndexPath> ORVSignUpTableViewController::tableViewWillSelectRowAtIndexPath(
    ui::TableView&, const ui::IndexPath&) {
  return std::nullopt;
}

void ORVSignUpTableViewController::initTextField(ui::TextField& field) {
  field.setFrame({10, 0, 300, 44});
  field.setFont(ui::Font::system(17));
  field.setBorderStyle(ui::TextBorderStyle::None);
  // The field holds its delegate weakly. Without the delegate neither the Return key nor the
  // password limit would be handled here.
  field.setDelegate(weakSelf<ORVSignUpTableViewController>());
}

bool ORVSignUpTableViewController::textFieldShouldReturn(ui::TextField& field) {
  field.resignFirstResponder();
  return true;
}

// Works out the length the text would have after the edit and refuses the whole edit when it is
// too long, without trimming it. With 18 units typed, pasting 4 over 2 selected ones gives 20 and
// passes; over 1 it gives 21 and nothing changes. The other fields have no limit.
bool ORVSignUpTableViewController::textFieldShouldChangeCharactersInRangeReplacementString(
    ui::TextField& field, const ui::Range& range, const std::string& replacement) {
  if (field.tag() != kPasswordFieldTag) return true;
  const std::int64_t length =
      ui::utf16Length(field.text()) + ui::utf16Length(replacement) - range.length;
  return length <= static_cast<std::int64_t>(kMaxPasswordLength);
}

// Moves in a ring: user name, e-mail, password and back to the user name. With no field focused
// nothing happens.
void ORVSignUpTableViewController::goToNextTextField() {
  if (userNameTextField_ && userNameTextField_->isFirstResponder()) {
    if (emailTextField_) emailTextField_->becomeFirstResponder();
  } else if (emailTextField_ && emailTextField_->isFirstResponder()) {
    if (passwordTextField_) passwordTextField_->becomeFirstResponder();
  } else if (passwordTextField_ && passwordTextField_->isFirstResponder()) {
    if (userNameTextField_) userNameTextField_->becomeFirstResponder();
  }
}

// The same ring backwards, so the user name is followed by the password.
void ORVSignUpTableViewController::gotToPreviousTextField() {
  if (userNameTextField_ && userNameTextField_->isFirstResponder()) {
    if (passwordTextField_) passwordTextField_->becomeFirstResponder();
  } else if (emailTextField_ && emailTextField_->isFirstResponder()) {
    if (userNameTextField_) userNameTextField_->becomeFirstResponder();
  } else if (passwordTextField_ && passwordTextField_->isFirstResponder()) {
    if (emailTextField_) emailTextField_->becomeFirstResponder();
  }
}

void ORVSignUpTableViewController::hideKeyboard() {
  // Asks first whether the view is loaded, so that hiding the keyboard does not itself cause the
  // view to load.
  if (isViewLoaded()) tableView()->endEditing(true);
}

void ORVSignUpTableViewController::toggleEmailSignUp() {
  // A further tap while the worker still runs is ignored, so one screen has at most one sign-up
  // under way.
  if (worker_.busy()) return;
  if (isEmpty(userNameTextField_)) {
    showOkAlert(tr("Please enter a user name to proceed."));
    if (userNameTextField_) userNameTextField_->becomeFirstResponder();
    return;
  }
  // Four units are refused and five pass. The count is in UTF-16 units, so a character outside the
  // basic plane, such as most emoji, counts as two.
  if (ui::utf16Length(userNameTextField_->text()) <= 4) {
    showOkAlert(tr("Please enter a user name with a minimum length of 5 characters."));
    return;
  }
  if (isEmpty(emailTextField_)) {
    showOkAlert(tr("Please enter an email address to proceed."));
    if (emailTextField_) emailTextField_->becomeFirstResponder();
    return;
  }
  if (!ORVInputTextUtil::checkEmailFormat(emailTextField_->text())) return;
  if (isEmpty(passwordTextField_)) {
    showOkAlert(tr("Please enter your password to proceed."));
    if (passwordTextField_) passwordTextField_->becomeFirstResponder();
    return;
  }
  if (!ORVInputTextUtil::checkPasswordStrength(passwordTextField_->text())) {
    showOkAlert(tr("Please enter a password with a minimum length of 8 characters."));
    return;
  }

  auto* nav = navigationController();
  // The navigation controller's view is preferred because it holds the bars too, and so the Join
  // button.
  std::shared_ptr<ui::View> host = nav ? nav->view() : view();
  // The overlay of an earlier attempt is shown again; only the first sign-up makes one.
  if (signUpActivityView_) {
    signUpActivityView_->showActivityViewUserInteraction(*host, false);
  } else {
    signUpActivityView_ =
        ORVUIActivityIndicatorView::initActivityIndicatorWithFrameAddToViewUserInteraction(
            ui::Rect{}, *host, false);
  }
  if (signUpActivityView_ && signUpActivityView_->progressText()) {
    signUpActivityView_->progressText()->setText(tr("Please wait..."));
  }

  auto controller = ORVHubAuthController::sharedInstance();
  controller->setDelegate(self<ORVSignUpTableViewController>());
  // The texts are copied here, on the main thread; the worker must not touch the fields.
  const std::string email = emailTextField_->text();
  const std::string password = passwordTextField_->text();
  const std::string userName = userNameTextField_->text();
  std::weak_ptr<ORVSignUpTableViewController> weak = weakSelf<ORVSignUpTableViewController>();
  // The controller reports through the delegate on the worker; those reports
  // are queued to the main loop before the overlay goes.
  worker_.start([weak, controller, email, password, userName] {
    controller->emailAuthPwdUserName(email, password, userName);
    // This returned step runs on the main loop after the sign-up call has ended, whatever its
    // outcome. The error branches of handleSignUpResult therefore leave the overlay to it.
    return std::function<void()>([weak] {
      auto screen = weak.lock();
      if (screen && screen->signUpActivityView_) {
        screen->signUpActivityView_->enableUserInteraction();
      }
    });
  });
}

void ORVSignUpTableViewController::handleSignUpResult(const ORVHubAuthResult& result) {
  if (result.success) {
    trackPageView("/me/signup/email/successfull");
    // Success takes the overlay down itself, before the pop. The pop may release the screen, and
    // the worker's closing step would then find no screen and leave the overlay in place.
    if (signUpActivityView_) signUpActivityView_->enableUserInteraction();
    if (auto* nav = navigationController()) nav->popToRootViewControllerAnimated(true);
    return;
  }
  trackPageView("/me/signup/email/error");
  switch (result.errorCode) {
    case ORVHubResponse::kTransportErrorCode:
      showOkAlert(tr("Connection Error"), accountscreens::connectionErrorText());
      break;
    case ORVHubResponse::kDatabaseErrorCode:
      showOkAlert(tr("Orvane Hub Database connection error."));
      break;
    case 19:
      showOkAlert(
          tr("An error occurred while sending email. Please check the email address you entered."));
      break;
    default:
      // Every code without a case of its own ends here, with a text that names the support
      // address.
      showOkAlert(accountscreens::withSupportAddress(
          "An error occurred during email signup. Please contact"));
      break;
  }
}

// Counts as the same error page view as a failed sign-up. The screen stays open with its fields
// unchanged, so the user can enter another address and join again.
void ORVSignUpTableViewController::handleProfileAlreadyAuth() {
  trackPageView("/me/signup/email/error");
  showOkAlert(tr("Another user is already using this email!"));
}

// Tag 0 is the one authenticationExpired gives its timeout alert, and button 0 is that alert's
// only button, Ok. Confirming it marks the shared controller as cancelled.
void ORVSignUpTableViewController::alertViewClickedButtonAtIndex(ui::AlertView& alert,
                                                                 int buttonIndex) {
  if (alert.tag() == 0 && buttonIndex == 0) {
    ORVHubAuthController::sharedInstance()->setCanceled(true);
  }
}

void ORVSignUpTableViewController::didAuthenticate(const ORVHubAuthResult& result) {
  std::weak_ptr<ORVSignUpTableViewController> weak = weakSelf<ORVSignUpTableViewController>();
  // The result is captured by value, because the caller's reference need not outlive this call
  // while the posted work runs later.
  base::RunLoop::main().post([weak, result] {
    if (auto screen = weak.lock()) screen->handleSignUpResult(result);
  });
}

void ORVSignUpTableViewController::profileAlreadyAuth(const ORVHubAuthRequest*) {
  std::weak_ptr<ORVSignUpTableViewController> weak = weakSelf<ORVSignUpTableViewController>();
  base::RunLoop::main().post([weak] {
    if (auto screen = weak.lock()) screen->handleProfileAlreadyAuth();
  });
}

void ORVSignUpTableViewController::authenticationExpired() {
  std::weak_ptr<ORVSignUpTableViewController> weak = weakSelf<ORVSignUpTableViewController>();
  base::RunLoop::main().post([weak] {
    // Checked on the main loop, just before showing: with the screen gone there is no alert, as
    // nothing would answer its button.
    if (!weak.lock()) return;
    ORVUserInterfaceUtil::
        showAlertViewWithTitleMessageDelegateTagCancelButtonTitleOtherButtonTitles(
            tr("Timeout"), tr("Connection error to Orvane Hub. Please try again."), weak, 0,
            tr("Ok"), {});
  });
}

// Answered (the controller checks a sign-up's account only for a delegate
// that answers it), but nothing is shown.
void ORVSignUpTableViewController::dialogMessage(const std::string&) {}
void ORVSignUpTableViewController::FBauthenticateFailed(const ORVHubAuthResult&) {}
// toggleEmailSignUp and the worker's closing step look after the wait overlay, so the controller's
// progress reports have nothing to change here.
void ORVSignUpTableViewController::showProgressBar() {}
void ORVSignUpTableViewController::hideProgressBar() {}
