/*
 * Drives a two-section form that replaces the account's email address. Loading puts the Save
 * button in the navigation bar and fills in the present address; the table hands out cells held by
 * the screen itself. Save runs changeEmail(), which stops at the first failed check and otherwise
 * passes copies of the three texts to the base class's sendRequest(). The numeric result comes
 * back to handleChangeEmailResult(), which either closes the screen or picks an alert.
 */
#include "accounts/own/ORVChangeEmailTableViewController.h"

#include "accounts/ORVHubAuthController.h"
#include "hub/ORVHubObjectController.h"
#include "hub/ORVHubUser.h"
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

ORVChangeEmailTableViewController::ORVChangeEmailTableViewController()
    : ORVCredentialTableViewController(kNibName, kScreenName, "/me/edit/changeemail") {}

ORVChangeEmailTableViewController::~ORVChangeEmailTableViewController() = default;

void ORVChangeEmailTableViewController::viewDidLoad() {
  ORVUITableViewController::viewDidLoad();
  setTitle(tr("Change Email"));
  // The screen holds the button through its navigation item, and the button holds the action; a
  // strong pointer in the action would close that circle and keep the screen alive.
  std::weak_ptr<ORVChangeEmailTableViewController> weak =
      weakSelf<ORVChangeEmailTableViewController>();
  auto save = ui::BarButtonItem::withSystemItem(ui::BarButtonSystemItem::Save,
                                                ui::makeAction("changeEmail:", [weak](ui::Object*) {
                                                  if (auto screen = weak.lock())
                                                    screen->changeEmail();
                                                }));
  save->setStyle(ui::BarButtonItemStyle::Done);
  save->setAccessibilityIdentifier("email.save");
  navigationItem()->setRightBarButtonItem(save);
  // The address as it is when the screen opens; not refreshed later.
  if (oldEmailTextField_) {
    const auto user = ORVHubObjectController::sharedInstance()->activeUser();
    // Without an active user, or for a user without an address, the field is set to an empty text.
    oldEmailTextField_->setText(user ? user->email().value_or("") : std::string());
  }
}

int ORVChangeEmailTableViewController::numberOfSectionsInTableView(ui::TableView&) {
  return 2;
}

int ORVChangeEmailTableViewController::tableViewNumberOfRowsInSection(ui::TableView&, int section) {
  // Section 0 holds the present address; section 1 holds the new address in row 0 and the password
  // in row 1, the order the cell lookup below depends on.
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
  // An outlet that was not connected gives a blank cell, so the table does not receive a null one.
  return cell ? cell : std::make_shared<ui::TableViewCell>();
}

void ORVChangeEmailTableViewController::changeEmail() {
  // A second tap on Save while a request is under way is dropped, so one change is not sent twice.
  if (requestRunning()) return;
  // The unguarded reads of this field further down rely on isEmpty() reporting a missing field as
  // empty; the same holds for the password.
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

  // The texts are copied here and captured by value, so the request works on what was typed at the
  // tap and does not touch the fields from the worker.
  const std::string current = oldEmailTextField_ ? oldEmailTextField_->text() : std::string();
  const std::string newEmail = futureEmailTextField_->text();
  const std::string password = passwordTextField_->text();
  sendRequest(
      [current, newEmail, password] {
        return ORVHubAuthController::sharedInstance()->changePrimaryEmailNewEmailPassword(
            current, newEmail, password);
      },
      [](ORVCredentialTableViewController& screen, std::int64_t result) {
        // The cast holds because the request is started by this class and the screen handed back
        // is the one that started it.
        static_cast<ORVChangeEmailTableViewController&>(screen).handleChangeEmailResult(result);
      });
}

void ORVChangeEmailTableViewController::handleChangeEmailResult(std::int64_t result) {
  // Released before any alert or pop, on success and failure alike, since the overlay would
  // otherwise go on holding the touches.
  releaseOverlay();
  if (result == kChanged) {
    trackPageView("/me/edit/changeemail/successful");
    showOkAlert(tr("Email changed"), tr("You changed your email address successfully."));
    if (auto* nav = navigationController()) nav->popViewControllerAnimated(true);
    return;
  }
  trackPageView("/me/edit/changeemail/error");
  // Results other than 5 and 20 share the general message: 20 reports the address as taken, while
  // -5 would reach the default case.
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
