#include "accounts/own/ORVChangePasswordTableViewController.h"

#include "accounts/ORVHubAuthController.h"
#include "accounts/own/ORVCredentialLayouts.h"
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

ORVChangePasswordTableViewController::ORVChangePasswordTableViewController()
    : ORVUITableViewController(ui::TableViewStyle::Grouped, kNibName) {
  ORVCredentialLayouts::registerLayoutsOnce();
}

ORVChangePasswordTableViewController::~ORVChangePasswordTableViewController() = default;

void ORVChangePasswordTableViewController::viewDidLoad() {
  ORVUITableViewController::viewDidLoad();
  setTitle(tr("Change Password"));
  std::weak_ptr<ORVChangePasswordTableViewController> weak =
      weakSelf<ORVChangePasswordTableViewController>();
  auto save = ui::BarButtonItem::withSystemItem(
      ui::BarButtonSystemItem::Save, ui::makeAction("changePassword:", [weak](ui::Object*) {
        if (auto screen = weak.lock()) screen->changePassword();
      }));
  save->setStyle(ui::BarButtonItemStyle::Done);
  navigationItem()->setRightBarButtonItem(save);
}

void ORVChangePasswordTableViewController::viewWillAppear(bool animated) {
  ORVUITableViewController::viewWillAppear(animated);
  trackPageView("/me/edit/changepassword");
}

void ORVChangePasswordTableViewController::viewWillDisappear(bool animated) {
  ORVUITableViewController::viewWillDisappear(animated);
  if (!accountscreens::inNavigationStack(*this)) trackPageView("/me/edit/changepassword/back");
}

unsigned ORVChangePasswordTableViewController::supportedInterfaceOrientations() const {
  return ui::kInterfaceOrientationMaskPortrait;
}

bool ORVChangePasswordTableViewController::shouldAutorotateToInterfaceOrientation(
    ui::InterfaceOrientation orientation) const {
  return orientation == ui::InterfaceOrientation::Portrait;
}

std::optional<std::string> ORVChangePasswordTableViewController::orv_nameForScreenTracking() const {
  return std::string(kScreenName);
}

int ORVChangePasswordTableViewController::numberOfSectionsInTableView(ui::TableView&) {
  return 1;
}

int ORVChangePasswordTableViewController::tableViewNumberOfRowsInSection(ui::TableView&, int) {
  return 2;
}

std::shared_ptr<ui::TableViewCell>
ORVChangePasswordTableViewController::tableViewCellForRowAtIndexPath(
    ui::TableView&, const ui::IndexPath& indexPath) {
  const bool old = indexPath.row == 0;
  const auto& field = old ? oldPasswordTextField_ : futurePasswordTextField_;
  const auto& cell = old ? oldPasswordTableViewCell_ : futurePasswordTableViewCell_;
  if (field) {
    field->setPlaceholder(tr(old ? "Old Password" : "New Password"));
    initTextField(*field);
  }
  return cell ? cell : std::make_shared<ui::TableViewCell>();
}

std::optional<ui::IndexPath>
ORVChangePasswordTableViewController::tableViewWillSelectRowAtIndexPath(ui::TableView&,
                                                                        const ui::IndexPath&) {
  return std::nullopt;
}

void ORVChangePasswordTableViewController::initTextField(ui::TextField& field) {
  field.setFrame({10, 2, 300, 44});
  field.setFont(ui::Font::system(17));
  field.setBorderStyle(ui::TextBorderStyle::None);
  field.setDelegate(weakSelf<ORVChangePasswordTableViewController>());
}

bool ORVChangePasswordTableViewController::textFieldShouldReturn(ui::TextField& field) {
  field.resignFirstResponder();
  return true;
}

void ORVChangePasswordTableViewController::changePassword() {
  if (worker_.busy()) return;
  if (isEmpty(oldPasswordTextField_)) {
    showOkAlert(tr("Please enter your old password to proceed."));
    if (oldPasswordTextField_) oldPasswordTextField_->becomeFirstResponder();
    return;
  }
  if (isEmpty(futurePasswordTextField_)) {
    showOkAlert(tr("Please enter your new password to proceed."));
    if (futurePasswordTextField_) futurePasswordTextField_->becomeFirstResponder();
    return;
  }
  if (!ORVInputTextUtil::checkPasswordStrength(futurePasswordTextField_->text())) {
    showOkAlert(tr("Please enter a password with a minimum length of 8 characters."));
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
  const std::string oldPassword = oldPasswordTextField_->text();
  const std::string newPassword = futurePasswordTextField_->text();
  std::weak_ptr<ORVChangePasswordTableViewController> weak =
      weakSelf<ORVChangePasswordTableViewController>();
  auto overlay = activityView_;
  worker_.start([weak, overlay, oldPassword, newPassword] {
    const std::int64_t result =
        ORVHubAuthController::sharedInstance()->changePasswordNewPwd(oldPassword, newPassword);
    return std::function<void()>([weak, overlay, result] {
      if (auto screen = weak.lock()) {
        screen->handleChangePasswordResult(result);
      } else if (overlay) {
        // The screen went meanwhile: the windows take touches again.
        overlay->enableUserInteraction();
      }
    });
  });
}

void ORVChangePasswordTableViewController::handleChangePasswordResult(std::int64_t result) {
  if (activityView_) activityView_->enableUserInteraction();
  if (result == kChanged) {
    trackPageView("/me/edit/changepassword/successful");
    showOkAlert(tr("Your password has been changed successfully."));
    if (auto* nav = navigationController()) nav->popViewControllerAnimated(true);
    return;
  }
  trackPageView("/me/edit/changepassword/error");
  switch (result) {
    case 14:
      showOkAlert(tr("The old password is incorrect."));
      break;
    case -5:
      showOkAlert(tr("Connection Error"), accountscreens::connectionErrorText());
      break;
    default:
      showOkAlert(tr("An error occurred during password change. Please try again."));
      break;
  }
}
