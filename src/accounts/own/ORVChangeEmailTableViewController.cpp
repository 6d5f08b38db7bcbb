#include "accounts/own/ORVChangeEmailTableViewController.h"

#include "accounts/ORVHubAuthController.h"
#include "accounts/own/ORVCredentialLayouts.h"
#include "hub/ORVHubObjectController.h"
#include "hub/ORVHubUser.h"
#include "platform/ui/Action.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "shell/ORVInputTextUtil.h"
#include "shell/ui/ORVUIActivityIndicatorView.h"

namespace {

using accountscreens::isEmpty;
using accountscreens::showOkAlert;
using accountscreens::tr;
using accountscreens::trackPageView;

}  // namespace

ORVChangeEmailTableViewController::ORVChangeEmailTableViewController()
    : ORVUITableViewController(ui::TableViewStyle::Grouped, kNibName) {
  ORVCredentialLayouts::registerLayoutsOnce();
}

ORVChangeEmailTableViewController::~ORVChangeEmailTableViewController() = default;

void ORVChangeEmailTableViewController::viewDidLoad() {
  ORVUITableViewController::viewDidLoad();
  setTitle(tr("Change Email"));
  std::weak_ptr<ORVChangeEmailTableViewController> weak =
      weakSelf<ORVChangeEmailTableViewController>();
  auto save = ui::BarButtonItem::withSystemItem(ui::BarButtonSystemItem::Save,
                                                ui::makeAction("changeEmail:", [weak](ui::Object*) {
                                                  if (auto screen = weak.lock())
                                                    screen->changeEmail();
                                                }));
  save->setStyle(ui::BarButtonItemStyle::Done);
  navigationItem()->setRightBarButtonItem(save);
  // The address as it is when the screen opens; not refreshed later.
  if (oldEmailTextField_) {
    const auto user = ORVHubObjectController::sharedInstance()->activeUser();
    oldEmailTextField_->setText(user ? user->email().value_or("") : std::string());
  }
}

void ORVChangeEmailTableViewController::viewWillAppear(bool animated) {
  ORVUITableViewController::viewWillAppear(animated);
  trackPageView("/me/edit/changeemail");
}

void ORVChangeEmailTableViewController::viewWillDisappear(bool animated) {
  ORVUITableViewController::viewWillDisappear(animated);
  if (!accountscreens::inNavigationStack(*this)) trackPageView("/me/edit/changeemail/back");
}

unsigned ORVChangeEmailTableViewController::supportedInterfaceOrientations() const {
  return ui::kInterfaceOrientationMaskPortrait;
}

bool ORVChangeEmailTableViewController::shouldAutorotateToInterfaceOrientation(
    ui::InterfaceOrientation orientation) const {
  return orientation == ui::InterfaceOrientation::Portrait;
}

std::optional<std::string> ORVChangeEmailTableViewController::orv_nameForScreenTracking() const {
  return std::string(kScreenName);
}

int ORVChangeEmailTableViewController::numberOfSectionsInTableView(ui::TableView&) {
  return 2;
}

int ORVChangeEmailTableViewController::tableViewNumberOfRowsInSection(ui::TableView&, int section) {
  return section == 0 ? 1 : 2;
}

std::shared_ptr<ui::TableViewCell>
ORVChangeEmailTableViewController::tableViewCellForRowAtIndexPath(ui::TableView&,
                                                                  const ui::IndexPath& indexPath) {
  std::shared_ptr<ui::TableViewCell> cell;
  if (indexPath.section == 0) {
    cell = oldEmailTableViewCell_;
    if (oldEmailTextField_) {
      initTextField(*oldEmailTextField_);
      oldEmailTextField_->setUserInteractionEnabled(false);
      oldEmailTextField_->setEnabled(false);
      oldEmailTextField_->setAlpha(kDisabledAlpha);
    }
  } else {
    const bool email = indexPath.row == 0;
    const auto& field = email ? futureEmailTextField_ : passwordTextField_;
    cell = email ? futureEmailTableViewCell_ : passwordTableViewCell_;
    if (field) {
      field->setPlaceholder(tr(email ? "New Email Address" : "Password"));
      initTextField(*field);
    }
  }
  return cell ? cell : std::make_shared<ui::TableViewCell>();
}

std::optional<ui::IndexPath> ORVChangeEmailTableViewController::tableViewWillSelectRowAtIndexPath(
    ui::TableView&, const ui::IndexPath&) {
  return std::nullopt;
}

void ORVChangeEmailTableViewController::initTextField(ui::TextField& field) {
  field.setFrame({10, 2, 300, 44});
  field.setFont(ui::Font::system(17));
  field.setBorderStyle(ui::TextBorderStyle::None);
  field.setDelegate(weakSelf<ORVChangeEmailTableViewController>());
}

bool ORVChangeEmailTableViewController::textFieldShouldReturn(ui::TextField& field) {
  field.resignFirstResponder();
  return true;
}

void ORVChangeEmailTableViewController::changeEmail() {
  if (worker_.busy()) return;
  if (isEmpty(futureEmailTextField_)) {
    showOkAlert(tr("Please specify a new email address to proceed."));
    if (futureEmailTextField_) futureEmailTextField_->becomeFirstResponder();
    return;
  }
  // The format check shows its own alert.
  if (!ORVInputTextUtil::checkEmailFormat(futureEmailTextField_->text())) return;
  if (isEmpty(passwordTextField_)) {
    showOkAlert(tr("Please enter your password to proceed."));
    if (passwordTextField_) passwordTextField_->becomeFirstResponder();
    return;
  }

  // The overlay holds every window's touches while the Hub is asked on the
  // worker; the request may first wait for a running sync to end.
  auto* nav = navigationController();
  std::shared_ptr<ui::View> host = nav ? nav->view() : view();
  if (activityView_) {
    activityView_->showActivityViewUserInteraction(*host, false);
  } else {
    activityView_ =
        ORVUIActivityIndicatorView::initActivityIndicatorWithFrameAddToViewUserInteraction(
            ui::Rect{}, *host, false);
  }
  if (activityView_ && activityView_->progressText()) {
    activityView_->progressText()->setText(tr("Please wait..."));
  }
  const std::string current = oldEmailTextField_ ? oldEmailTextField_->text() : std::string();
  const std::string newEmail = futureEmailTextField_->text();
  const std::string password = passwordTextField_->text();
  std::weak_ptr<ORVChangeEmailTableViewController> weak =
      weakSelf<ORVChangeEmailTableViewController>();
  auto overlay = activityView_;
  worker_.start([weak, overlay, current, newEmail, password] {
    const std::int64_t result =
        ORVHubAuthController::sharedInstance()->changePrimaryEmailNewEmailPassword(
            current, newEmail, password);
    return std::function<void()>([weak, overlay, result] {
      if (auto screen = weak.lock()) {
        screen->handleChangeEmailResult(result);
      } else if (overlay) {
        // The screen went meanwhile: the windows take touches again.
        overlay->enableUserInteraction();
      }
    });
  });
}

void ORVChangeEmailTableViewController::handleChangeEmailResult(std::int64_t result) {
  if (activityView_) activityView_->enableUserInteraction();
  if (result == kChanged) {
    trackPageView("/me/edit/changeemail/successful");
    showOkAlert(tr("Email changed"), tr("You changed your email address successfully."));
    if (auto* nav = navigationController()) nav->popViewControllerAnimated(true);
    return;
  }
  trackPageView("/me/edit/changeemail/error");
  switch (result) {
    case 5:
      showOkAlert(tr("The password was incorrect! Please try again."));
      break;
    case 20:
      showOkAlert(tr("Another user is already using this email!"));
      break;
    default:
      showOkAlert(tr("An error occurred during email change. Please try again."));
      break;
  }
}
