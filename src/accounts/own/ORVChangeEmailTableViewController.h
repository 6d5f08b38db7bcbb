#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "accounts/own/ORVCredentialTableViewController.h"

namespace ui {
class TableViewCell;
}

// "Change Email": the current address (shown, not editable), the new one and
// the account's password; Save checks the input, then asks the Hub on a
// worker while the wait overlay holds every window's touches, so that the
// main loop keeps running even while a sync holds the Hub. The outcome comes
// on the main run loop: a confirmation that closes the screen, or an alert
// that leaves it open with the texts as typed. Portrait only. From the
// layout kNibName. Main thread.
class ORVChangeEmailTableViewController : public ORVCredentialTableViewController {
 public:
  static constexpr const char* kNibName = "ORVChangeEmailTableViewController";
  static constexpr const char* kScreenName = "Change Email";
  // The authentication controller's result of a changed address.
  static constexpr std::int64_t kChanged = 0;
  // The current address's field is drawn faded.
  static constexpr double kDisabledAlpha = 0.439216;

  ORVChangeEmailTableViewController();
  ~ORVChangeEmailTableViewController() override;

  // Outlets of the layout.
  const std::shared_ptr<ui::TableViewCell>& oldEmailTableViewCell() const {
    return oldEmailTableViewCell_;
  }
  void setOldEmailTableViewCell(std::shared_ptr<ui::TableViewCell> cell) {
    oldEmailTableViewCell_ = std::move(cell);
  }
  const std::shared_ptr<ui::TableViewCell>& futureEmailTableViewCell() const {
    return futureEmailTableViewCell_;
  }
  void setFutureEmailTableViewCell(std::shared_ptr<ui::TableViewCell> cell) {
    futureEmailTableViewCell_ = std::move(cell);
  }
  const std::shared_ptr<ui::TableViewCell>& passwordTableViewCell() const {
    return passwordTableViewCell_;
  }
  void setPasswordTableViewCell(std::shared_ptr<ui::TableViewCell> cell) {
    passwordTableViewCell_ = std::move(cell);
  }
  const std::shared_ptr<ui::TextField>& oldEmailTextField() const { return oldEmailTextField_; }
  void setOldEmailTextField(std::shared_ptr<ui::TextField> field) {
    oldEmailTextField_ = std::move(field);
  }
  const std::shared_ptr<ui::TextField>& futureEmailTextField() const {
    return futureEmailTextField_;
  }
  void setFutureEmailTextField(std::shared_ptr<ui::TextField> field) {
    futureEmailTextField_ = std::move(field);
  }
  const std::shared_ptr<ui::TextField>& passwordTextField() const { return passwordTextField_; }
  void setPasswordTextField(std::shared_ptr<ui::TextField> field) {
    passwordTextField_ = std::move(field);
  }
  // Save: checks the input in order (one alert at a time), then sends.
  void changeEmail();
  // The outcome of a request (the authentication controller's result).
  void handleChangeEmailResult(std::int64_t result);

  void viewDidLoad() override;

  int numberOfSectionsInTableView(ui::TableView& tableView) override;
  int tableViewNumberOfRowsInSection(ui::TableView& tableView, int section) override;
  std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(
      ui::TableView& tableView, const ui::IndexPath& indexPath) override;

 private:
  std::shared_ptr<ui::TableViewCell> oldEmailTableViewCell_;
  std::shared_ptr<ui::TableViewCell> futureEmailTableViewCell_;
  std::shared_ptr<ui::TableViewCell> passwordTableViewCell_;
  std::shared_ptr<ui::TextField> oldEmailTextField_;
  std::shared_ptr<ui::TextField> futureEmailTextField_;
  std::shared_ptr<ui::TextField> passwordTextField_;
};
