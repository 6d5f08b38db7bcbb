/*
 * Presents the ways into a Hub account as a table and drives the Facebook sign-in from tap to
 * result. A tap on a sign-up row stores the way in authMethod_ and raises the terms alert; its
 * answer pushes the e-mail sign-up or starts the Facebook login. That login passes through
 * callbacks of the account store and of the shared ORVHubAuthController, so this screen has to be
 * the controller's delegate before a login starts. Callbacks hold the screen weakly and reach its
 * views on the main thread. showProgressBar and hideProgressBar form a pair, as the first also
 * takes touches away from the windows.
 */
#include "accounts/screens/ORVLoginTableViewController.h"

#include <functional>
#include <utility>

#include "accounts/ORVHubAuthController.h"
#include "accounts/screens/ORVAccountScreenLayouts.h"
#include "accounts/screens/ORVAccountScreenSupport.h"
#include "accounts/screens/ORVHelpScreenFactory.h"
#include "accounts/screens/ORVLoginWithEmailTableViewController.h"
#include "accounts/screens/ORVSignUpTableViewController.h"
#include "hub/ORVHubResponse.h"
#include "platform/base/Log.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "platform/base/UserDefaults.h"
#include "platform/device/AccountStore.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Application.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "shell/ui/ORVLockedViewController.h"
#include "shell/ui/ORVUserInterfaceUtil.h"

namespace {

using accountscreens::showOkAlert;
using accountscreens::tr;
using accountscreens::trackPageView;

constexpr double kFacebookStartDelay = 0.1;
// Footers that take no room.
constexpr double kNoFooterHeight = 0.000001;

// Runs `task` now on the main thread, else queues it there.
void onMain(std::function<void()> task) {
  // On the main thread the task has finished when this returns, so the caller's next lines see its
  // effect. From another thread it is only queued, and the caller goes on before it has run.
  if (base::RunLoop::isMainThread()) {
    task();
  } else {
    base::RunLoop::main().post(std::move(task));
  }
}

device::AccountAccessOptions facebookAccessOptions() {
  // No application id is configured for this system; the store receives an
  // empty one.
  return device::AccountAccessOptions{{}, {"email"}};
}

}  // namespace

ORVLoginTableViewController::ORVLoginTableViewController()
    : ORVUITableViewController(ui::TableViewStyle::Grouped, kNibName) {
  // The layouts are registered at construction, ahead of the load that builds the view from
  // kNibName.
  ORVAccountScreenLayouts::registerLayoutsOnce();
}

// The controller keeps its delegate weakly, so it has none once this screen
// is gone (unless another screen took it over).
ORVLoginTableViewController::~ORVLoginTableViewController() = default;

void ORVLoginTableViewController::viewDidLoad() {
  ORVUITableViewController::viewDidLoad();
  // The controller is shared between screens, so this claim lasts only until another screen sets
  // itself. The Facebook methods therefore claim it again before they start.
  ORVHubAuthController::sharedInstance()->setDelegate(self<ORVLoginTableViewController>());
  setTitle(tr("Login"));
  auto table = tableView();
  // Both labels are outlets and may be null, in which case the table simply goes without them.
  // They are placed in the table itself at fixed positions, inside the gaps that the section
  // headers leave.
  if (emailSignUpDescriptionLabel_) {
    emailSignUpDescriptionLabel_->setText(tr("or"));
    emailSignUpDescriptionLabel_->setBackgroundColor(ui::Color::clear());
    emailSignUpDescriptionLabel_->setFrame({0, 70, 320, 15});
    table->addSubview(emailSignUpDescriptionLabel_);
  }
  if (loginDescriptionLabel_) {
    loginDescriptionLabel_->setText(tr("Already have an account?"));
    loginDescriptionLabel_->setBackgroundColor(ui::Color::clear());
    loginDescriptionLabel_->setFrame({0, 170, 320, 15});
    table->addSubview(loginDescriptionLabel_);
  }
  auto& defaults = base::UserDefaults::standard();
  // The count rises once per load of the view, not per appearance, so coming back from a pushed
  // screen does not change it.
  defaults.setInteger(kLoginScreenShowsKey, defaults.integerForKey(kLoginScreenShowsKey) + 1);
}

void ORVLoginTableViewController::viewWillAppear(bool animated) {
  ORVUITableViewController::viewWillAppear(animated);
  trackPageView("/me/signup");
}

unsigned ORVLoginTableViewController::supportedInterfaceOrientations() const {
  return ui::kInterfaceOrientationMaskPortrait;
}

bool ORVLoginTableViewController::shouldAutorotateToInterfaceOrientation(
    ui::InterfaceOrientation orientation) const {
  // Has to agree with the mask in supportedInterfaceOrientations: both allow upright portrait and
  // nothing else.
  return orientation == ui::InterfaceOrientation::Portrait;
}

std::optional<std::string> ORVLoginTableViewController::orv_nameForScreenTracking() const {
  return std::string("Signup/Login Overview");
}

int ORVLoginTableViewController::numberOfSectionsInTableView(ui::TableView&) {
  return 4;
}

int ORVLoginTableViewController::tableViewNumberOfRowsInSection(ui::TableView&, int section) {
  // Sections 0 to 2 hold one action each; section 3 holds the terms row and the privacy row. The
  // same numbering is used by the cell, height and selection methods, so a new section has to be
  // added in all of them.
  return section == 3 ? 2 : 1;
}

std::shared_ptr<ui::TableViewCell> ORVLoginTableViewController::tableViewCellForRowAtIndexPath(
    ui::TableView&, const ui::IndexPath& indexPath) {
  // A new cell is made for each request instead of a reused one, so the centred text of "Log In"
  // or the grey of the last section cannot carry over to another row.
  auto cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default);
  cell->setAccessoryType(ui::TableViewCellAccessoryType::DisclosureIndicator);
  auto label = cell->textLabel();
  switch (indexPath.section) {
    case 0:
      label->setText(tr("Sign in with Facebook"));
      cell->imageView()->setImage(ui::imageNamed("SocialFacebookIcon"));
      cell->setAccessibilityIdentifier("loginOverview.facebook");
      break;
    case 1:
      label->setText(tr("Sign up with Email"));
      cell->imageView()->setImage(ui::imageNamed("SocialEmailIcon"));
      cell->setAccessibilityIdentifier("loginOverview.email");
      break;
    case 2:
      label->setText(tr("Log In"));
      label->setTextAlignment(ui::TextAlignment::Center);
      cell->setAccessibilityIdentifier("loginOverview.logIn");
      break;
    default:
      label->setText(tr(indexPath.row == 0 ? "Terms and Conditions" : "Privacy Policy"));
      label->setTextColor(ui::Color::white(1.0 / 3.0));
      break;
  }
  return cell;
}

std::optional<double> ORVLoginTableViewController::tableViewHeightForHeaderInSection(ui::TableView&,
                                                                                     int section) {
  // The heights make room for the labels placed in viewDidLoad. With rows 44 high, section 0 ends
  // at 15 + 44 = 59 and the next header reaches to 94, which holds "or" at 70 to 85. Section 1
  // then ends at 138, and the header of 50 down to 188 holds the second label at 170 to 185. A
  // changed height needs changed label frames.
  switch (section) {
    case 0:
      return 15.0;
    case 1:
      return 35.0;
    default:
      return 50.0;
  }
}

std::optional<double> ORVLoginTableViewController::tableViewHeightForFooterInSection(ui::TableView&,
                                                                                     int) {
  return kNoFooterHeight;
}

std::shared_ptr<ui::View> ORVLoginTableViewController::tableViewViewForHeaderInSection(
    ui::TableView&, int) {
  return std::make_shared<ui::View>();
}

std::shared_ptr<ui::View> ORVLoginTableViewController::tableViewViewForFooterInSection(
    ui::TableView&, int) {
  return std::make_shared<ui::View>();
}

void ORVLoginTableViewController::tableViewDidSelectRowAtIndexPath(ui::TableView&,
                                                                   const ui::IndexPath& indexPath) {
  switch (indexPath.section) {
    case 0:
    case 1: {
      // Stored before the alert is shown, because the answer arrives later in
      // alertViewDidDismissWithButtonIndex, which learns the alert and the button but not the
      // tapped row.
      authMethod_ = indexPath.section == 0 ? kAuthMethodFacebook : kAuthMethodEmail;
      // "No" is the cancel button and comes back as index 0; "Yes" is index 1.
      auto alert = std::make_shared<ui::AlertView>(
          tr("Terms and Conditions and Privacy Policy"),
          tr("By signing up as Orvane user you are accepting our terms and conditions and "
             "privacy policy."),
          weakSelf<ORVLoginTableViewController>(), tr("No"), std::vector<std::string>{tr("Yes")});
      alert->setTag(kTermsAlertTag);
      alert->show();
      break;
    }
    case 2:
      toggleLogin();
      break;
    default:
      if (indexPath.row == 0) {
        showTermsAndConditions();
      } else {
        showPrivacyPolicy();
      }
      break;
  }
}

void ORVLoginTableViewController::alertViewDidDismissWithButtonIndex(ui::AlertView& alert,
                                                                     int buttonIndex) {
  // Other alerts that report to this screen must not start a sign-up.
  if (alert.tag() != kTermsAlertTag) return;
  // Declining clears the selection, so the row does not stay highlighted after the alert.
  if (buttonIndex == 0) {
    deselectSelectedRow();
    return;
  }
  if (authMethod_ == kAuthMethodFacebook) {
    std::weak_ptr<ORVLoginTableViewController> weak = weakSelf<ORVLoginTableViewController>();
    // The sign-in starts 0.1 s after the alert was dismissed. If the screen is destroyed in
    // between, the weak pointer is empty and nothing starts. Passing false leaves the one renewal
    // of the credentials still available to didAuthenticate.
    base::RunLoop::main().performAfter("toggleFacebookAuthentication", kFacebookStartDelay, [weak] {
      if (auto screen = weak.lock()) {
        screen->toggleFacebookAuthentication(false);
      }
    });
  } else {
    toggleEmailAuthentication();
  }
}

void ORVLoginTableViewController::toggleLogin() {
  if (auto* nav = navigationController()) {
    nav->pushViewControllerAnimated(std::make_shared<ORVLoginWithEmailTableViewController>(), true);
  }
}

void ORVLoginTableViewController::toggleEmailAuthentication() {
  if (auto* nav = navigationController()) {
    nav->pushViewControllerAnimated(std::make_shared<ORVSignUpTableViewController>(), true);
  }
}

void ORVLoginTableViewController::showTermsAndConditions() {
  showHelp("TermsAndConditions", tr("Terms and Conditions"));
}

void ORVLoginTableViewController::showPrivacyPolicy() {
  showHelp("PrivacyPolicy", tr("Privacy Policy"));
}

void ORVLoginTableViewController::showHelp(const std::string& helpFile, const std::string& title) {
  auto factory = ORVHelpScreenFactory::shared();
  // Without a factory the row has no page to open; the tap is logged and the stack stays as it is.
  if (!factory) {
    base::logWarning("accounts") << "no help screen to show " << helpFile;
    return;
  }
  auto screen = factory->helpScreen(helpFile, title);
  auto* nav = navigationController();
  if (screen && nav) nav->pushViewControllerAnimated(screen, true);
}

void ORVLoginTableViewController::deselectSelectedRow() {
  // Asking for the table of an unloaded screen could load its view just to clear a selection, so
  // that case ends here.
  if (!isViewLoaded()) return;
  auto table = tableView();
  if (const auto selected = table->indexPathForSelectedRow()) {
    table->deselectRowAtIndexPathAnimated(*selected, true);
  }
}

// Asks the store for access and then takes one of three ways: granted access logs in to the Hub
// with the account's token, a missing account leads to the Facebook library's login, and any other
// refusal shows the locked notice. `retried` travels with the login so that didAuthenticate can
// tell a second failure from a first one.
void ORVLoginTableViewController::toggleFacebookAuthentication(bool retried) {
  auto controller = ORVHubAuthController::sharedInstance();
  // The e-mail login screen makes itself the delegate for its own login and clears the delegate
  // afterwards, so the claim made in viewDidLoad may be gone by now.
  controller->setDelegate(self<ORVLoginTableViewController>());
  auto store = device::AccountStore::installed();
  if (!store || !store->available()) {
    showOkAlert(tr("Sign in with Facebook is not available on this system."));
    deselectSelectedRow();
    return;
  }
  std::weak_ptr<ORVLoginTableViewController> weak = weakSelf<ORVLoginTableViewController>();
  // The callback keeps the store and the controller alive until it has run, but not the screen:
  // closing the screen meanwhile only drops the view work.
  store->requestAccessToAccountsWithType(
      device::AccountType::Facebook, facebookAccessOptions(),
      [weak, store, controller, retried](bool granted, std::int32_t errorCode) {
        // On a thread of the store.
        if (granted) {
          const auto accounts = store->accountsWithAccountType(device::AccountType::Facebook);
          // The checks run from left to right, so back() is reached only with at least one
          // account. The last account is the one used, the same one that didAuthenticate renews.
          if (!accounts || accounts->empty() || accounts->back().oauthToken.empty()) return;
          const std::string token = accounts->back().oauthToken;
          // Queued before the login call below, which stays on this thread; the main thread can
          // thus put the overlay up while the login is running.
          base::RunLoop::main().post([weak] {
            if (auto screen = weak.lock()) screen->showProgressBar();
          });
          controller->loginPwdFbtokenTwTwSecretRetried(std::nullopt, std::nullopt, token,
                                                       std::nullopt, std::nullopt, retried);
        } else if (errorCode == device::AccountStore::kAccountNotFoundError) {
          // No Facebook account is set up on the device, so the library's own login takes over, on
          // the main thread because it touches views.
          base::RunLoop::main().post([weak] {
            if (auto screen = weak.lock()) screen->toggleFacebookAuthenticationAction();
          });
        } else {
          base::RunLoop::main().post([weak] {
            if (auto screen = weak.lock()) screen->showLockedScreen();
          });
        }
      });
}

void ORVLoginTableViewController::toggleFacebookAuthenticationAction() {
  auto controller = ORVHubAuthController::sharedInstance();
  controller->setDelegate(self<ORVLoginTableViewController>());
  if (ui::Application::sharedApplication().canOpenURL("fb://")) showProgressBar();
  trackPageView("/me/signup/facebook");
  controller->facebookAForceSwitch({}, false);
}

void ORVLoginTableViewController::showLockedScreen() {
  auto locked = std::make_shared<ORVLockedViewController>();
  locked->setPrimaryText(tr("This app does not have access to your Facebook account."));
  locked->setSecondaryText(tr("You can enable access in the Facebook settings."));
  if (auto* nav = navigationController()) nav->pushViewControllerAnimated(locked, true);
}

// Builds the overlay on first use and puts it over the table. A repeated call while one is up
// reuses processingView_ instead of stacking a second overlay.
void ORVLoginTableViewController::showProgressBar() {
  std::weak_ptr<ORVLoginTableViewController> weak = weakSelf<ORVLoginTableViewController>();
  onMain([weak] {
    auto screen = weak.lock();
    // Leaves before the touches are switched off, so a screen without a view does not block the
    // windows.
    if (!screen || !screen->isViewLoaded()) return;
    auto table = screen->tableView();
    if (!screen->processingView_) {
      auto overlay = std::make_shared<ui::View>(ui::Rect{0, 0, 180, 130});
      overlay->layer().setCornerRadius(10);
      overlay->setClipsToBounds(true);
      overlay->setBackgroundColor(ui::Color::rgb(0, 0, 0, 0.7));
      const auto size = screen->view()->frame();
      // The halves are cut to whole numbers: a view of 375 by 667 gives the centre 187, 333 rather
      // than 187.5, 333.5.
      overlay->setCenter({static_cast<double>(static_cast<long>(size.width) / 2),
                          static_cast<double>(static_cast<long>(size.height) / 2)});
      // The text starts at 130 / 1.7, about 76, and ends near 116 of the 130 available. The
      // spinner, 40 high around 130 / 2.5 = 52, covers 32 to 72 and so stays above it.
      auto label = std::make_shared<ui::Label>(ui::Rect{0, 130 / 1.7, 180, 40});
      label->setText(tr("Please wait..."));
      label->setTextAlignment(ui::TextAlignment::Center);
      label->setFont(ui::Font::system(16));
      label->setBackgroundColor(ui::Color::clear());
      label->setTextColor(ui::Color::white(1));
      overlay->addSubview(label);
      auto spinner =
          std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorViewStyle::WhiteLarge);
      spinner->setFrame({0, 0, 40, 40});
      spinner->setCenter({180 / 2, 130 / 2.5});
      spinner->startAnimating();
      overlay->addSubview(spinner);
      screen->processingView_ = overlay;
    }
    table->addSubview(screen->processingView_);
    accountscreens::setWindowsTakeTouches(false);
  });
}

void ORVLoginTableViewController::hideProgressBar() {
  std::weak_ptr<ORVLoginTableViewController> weak = weakSelf<ORVLoginTableViewController>();
  onMain([weak] {
    // Comes before the checks on purpose: the touches belong to all windows and must return even
    // if this screen or its overlay no longer exists.
    accountscreens::setWindowsTakeTouches(true);
    auto screen = weak.lock();
    if (!screen || !screen->processingView_) return;
    screen->processingView_->removeFromSuperview();
    screen->processingView_.reset();
  });
}

// Takes the overlay down first, whatever the result. A success announces the login and returns to
// the root; a first failure may renew the credentials and try again; what remains is shown as an
// error.
void ORVLoginTableViewController::didAuthenticate(const ORVHubAuthResult& result) {
  hideProgressBar();
  std::weak_ptr<ORVLoginTableViewController> weak = weakSelf<ORVLoginTableViewController>();
  if (result.success) {
    trackPageView("/me/signup/facebook/successfull");
    base::NotificationCenter::defaultCenter().post("userDidLogin");
    // Queued because this callback may run on the login's thread, while the navigation stack
    // belongs to the main thread.
    base::RunLoop::main().post([weak] {
      auto screen = weak.lock();
      if (!screen) return;
      if (auto* nav = screen->navigationController()) nav->popToRootViewControllerAnimated(true);
    });
    return;
  }
  auto store = device::AccountStore::installed();
  if (store && store->available() && store->hasAccountType(device::AccountType::Facebook)) {
    if (const auto accounts = store->accountsWithAccountType(device::AccountType::Facebook)) {
      trackPageView("/me/signup/facebook/renewToken");
      // `retried` stops a loop. The first failure arrives with false, renews and calls
      // toggleFacebookAuthentication(true); if that login fails too, the result carries true and
      // control falls through to the error text.
      if (!accounts->empty() && !result.retried) {
        // The renewal's own outcome is not looked at: the login is tried again either way, and its
        // result decides.
        store->renewCredentialsForAccount(accounts->back(), [weak](bool) {
          base::RunLoop::main().post([weak] {
            if (auto screen = weak.lock()) screen->toggleFacebookAuthentication(true);
          });
        });
        return;
      }
    }
  }
  trackPageView("/me/signup/facebook/error");
  // Copied out because `result` is a reference of the caller and the queued task may run after
  // this call has returned.
  const std::int64_t code = result.errorCode;
  onMain([weak, code] {
    if (auto screen = weak.lock()) screen->showFailureText(code);
  });
}

void ORVLoginTableViewController::showFailureText(std::int64_t errorCode) {
  // The response here is never sent or received; it is filled only to look up the user text that
  // belongs to the code.
  ORVHubResponse response;
  response.setSuccess(false);
  response.setErrorCode(errorCode);
  // A code with no text, or with an empty one, gets the general message with the support address.
  if (const auto text = response.errorUserMsg(); text && !text->empty()) {
    showOkAlert(*text);
  } else {
    showOkAlert(tr("Login failed"), accountscreens::withSupportAddress(
                                        "An error occurred during login. Please contact"));
  }
}

void ORVLoginTableViewController::FBauthenticateFailed(const ORVHubAuthResult& result) {
  std::weak_ptr<ORVLoginTableViewController> weak = weakSelf<ORVLoginTableViewController>();
  const bool cancelled = result.userCancelled;
  // Cancelling is the user's choice and is only tracked; a real failure is also reported in an
  // alert. Both clear the row's selection first.
  onMain([weak, cancelled] {
    auto screen = weak.lock();
    if (!screen) return;
    screen->deselectSelectedRow();
    if (cancelled) {
      trackPageView("/me/signup/facebook/cancel");
      return;
    }
    trackPageView("/me/signup/facebook/error");
    showOkAlert(tr("Login failed"), accountscreens::withSupportAddress(
                                        "An error occurred during login. Please contact"));
  });
}

void ORVLoginTableViewController::authenticationExpired() {
  // Captures nothing, as the alert does not need the screen; it appears even if the screen has
  // closed.
  onMain(
      [] { showOkAlert(tr("Timeout"), tr("Connection error to Orvane Hub. Please try again.")); });
}

void ORVLoginTableViewController::dialogMessage(const std::string&) {}
void ORVLoginTableViewController::profileAlreadyAuth(const ORVHubAuthRequest*) {}
