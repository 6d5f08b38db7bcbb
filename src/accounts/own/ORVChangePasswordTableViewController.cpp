/*
 * Runs the form on which a user swaps the old password for a new one. Two cells from the layout
 * give the table its rows, and the Save button in the navigation bar leads to changePassword,
 * which stops at the first input that fails. Accepted input goes through the base class's
 * sendRequest, which calls the authentication controller off the main thread and brings its number
 * back to handleChangePasswordResult. That method lifts the overlay, then either closes the screen
 * or explains the failure.
 */
#include "accounts/own/ORVChangePasswordTableViewController.h"

#include "accounts/ORVHubAuthController.h"
#include "hub/ORVHubResponse.h"
#include "platform/ui/Action.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "shell/ORVInputTextUtil.h"

namespace {

using accountscreens::isEmpty;
using accountscreens::showOkAlert;
using accountscreens::tr;
using accountscreens::trackPageView;

}  // namespace

ORVChangePasswordTableViewController::ORVChangePasswordTableViewController()
    : ORVCredentialTableViewController(kNibName, kScreenName, "/me/edit/changepassword") {}

ORVChangePasswordTableViewController::~ORVChangePasswordTableViewController() = default;

void ORVChangePasswordTableViewController::viewDidLoad() {
  ORVUITableViewController::viewDidLoad();
  setTitle(tr("Change Password"));
  // The button's action holds the screen weakly, because the button ends up in this screen's own
  // navigation item; an owning pointer here could keep the screen alive through itself.
  std::weak_ptr<ORVChangePasswordTableViewController> weak =
      weakSelf<ORVChangePasswordTableViewController>();
  auto save = ui::BarButtonItem::withSystemItem(
      ui::BarButtonSystemItem::Save, ui::makeAction("changePassword:", [weak](ui::Object*) {
        if (auto screen = weak.lock()) screen->changePassword();
      }));
  save->setStyle(ui::BarButtonItemStyle::Done);
  save->setAccessibilityIdentifier("password.save");
  navigationItem()->setRightBarButtonItem(save);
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
  // Row 0 is the old password and the other row the new one, which relies on the row count of 2
  // above.
  const bool old = indexPath.row == 0;
  const auto& field = old ? oldPasswordTextField_ : futurePasswordTextField_;
  const auto& cell = old ? oldPasswordTableViewCell_ : futurePasswordTableViewCell_;
  // The outlets are filled by the layout, so a field can be null here. Repeating this for a row
  // asked for again does no harm, as it sets the same values.
  if (field) {
    field->setPlaceholder(tr(old ? "Old Password" : "New Password"));
    initTextField(*field);
  }
  // A missing outlet yields an empty cell, so the table is not handed a null one.
  return cell ? cell : std::make_shared<ui::TableViewCell>();
}

void ORVChangePasswordTableViewController::changePassword() {
  // A second tap on Save while a request is out does nothing, so one change is sent at a time.
  if (requestRunning()) return;
  // This check and the next also guard the reads of both fields' text further down, which
  // dereference the pointers without another test.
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

  // The texts are copied on the main thread, so the worker does not touch the text fields.
  const std::string oldPassword = oldPasswordTextField_->text();
  const std::string newPassword = futurePasswordTextField_->text();
  sendRequest(
      [oldPassword, newPassword] {
        return ORVHubAuthController::sharedInstance()->changePasswordNewPwd(oldPassword,
                                                                            newPassword);
      },
      [](ORVCredentialTableViewController& screen, std::int64_t result) {
        // The cast holds because sendRequest hands back the same screen that called it, and that
        // is this class.
        static_cast<ORVChangePasswordTableViewController&>(screen).handleChangePasswordResult(
            result);
      });
}

void ORVChangePasswordTableViewController::handleChangePasswordResult(std::int64_t result) {
  // Released before the branches, so that both success and failure give touches back and the alert
  // can be answered.
  releaseOverlay();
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
    case ORVHubResponse::kTransportErrorCode:
      showOkAlert(tr("Connection Error"), accountscreens::connectionErrorText());
      break;
    default:
      showOkAlert(tr("An error occurred during password change. Please try again."));
      break;
  }
}
