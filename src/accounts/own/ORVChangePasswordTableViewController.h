#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "accounts/own/ORVCredentialTableViewController.h"

namespace ui {
class TableViewCell;
}

// "Change Password": the old and the new password of the logged-in Hub
// account; Save checks the input, then asks the Hub on a worker while the
// wait overlay holds every window's touches, so that the main loop keeps
// running even while a sync holds the Hub. The outcome comes on the main
// run loop: a confirmation that closes the screen, or an alert that leaves
// it open with the texts as typed. Portrait only. From the layout kNibName.
// Main thread.
class ORVChangePasswordTableViewController : public ORVCredentialTableViewController {
 public:
  static constexpr const char* kNibName = "ORVChangePasswordTableViewController";
  static constexpr const char* kScreenName = "Change Password";
  // The authentication controller's result of a changed password.
  static constexpr std::int64_t kChanged = 1;

  ORVChangePasswordTableViewController();
  ~ORVChangePasswordTableViewController() override;

  // Outlets of the layout.
  const std::shared_ptr<ui::TableViewCell>& oldPasswordTableViewCell() const {
    return oldPasswordTableViewCell_;
  }
  void setOldPasswordTableViewCell(std::shared_ptr<ui::TableViewCell> cell) {
    oldPasswordTableViewCell_ = std::move(cell);
  }
  const std::shared_ptr<ui::TableViewCell>& futurePasswordTableViewCell() const {
    return futurePasswordTableViewCell_;
  }
  void setFuturePasswordTableViewCell(std::shared_ptr<ui::TableViewCell> cell) {
    futurePasswordTableViewCell_ = std::move(cell);
  }
  const std::shared_ptr<ui::TextField>& oldPasswordTextField() const {
    return oldPasswordTextField_;
  }
  void setOldPasswordTextField(std::shared_ptr<ui::TextField> field) {
    oldPasswordTextField_ = std::move(field);
  }
  const std::shared_ptr<ui::TextField>& futurePasswordTextField() const {
    return futurePasswordTextField_;
  }
  void setFuturePasswordTextField(std::shared_ptr<ui::TextField> field) {
    futurePasswordTextField_ = std::move(field);
  }
  // Save: checks the input in order (one alert at a time), then sends.
  void changePassword();
  // The outcome of a request (the authentication controller's result).
  void handleChangePasswordResult(std::int64_t result);

  void viewDidLoad() override;

  int numberOfSectionsInTableView(ui::TableView& tableView) override;
  int tableViewNumberOfRowsInSection(ui::TableView& tableView, int section) override;
  std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(
      ui::TableView& tableView, const ui::IndexPath& indexPath) override;

 private:
  std::shared_ptr<ui::TableViewCell> oldPasswordTableViewCell_;
  std::shared_ptr<ui::TableViewCell> futurePasswordTableViewCell_;
  std::shared_ptr<ui::TextField> oldPasswordTextField_;
  std::shared_ptr<ui::TextField> futurePasswordTextField_;
};
