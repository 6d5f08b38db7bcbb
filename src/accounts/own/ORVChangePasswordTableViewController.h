#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "accounts/screens/ORVAccountScreenSupport.h"
#include "platform/ui/TextField.h"
#include "shell/ui/ORVUITableViewController.h"

class ORVUIActivityIndicatorView;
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
class ORVChangePasswordTableViewController : public ORVUITableViewController,
                                             public ui::TextFieldDelegate {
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
  // The wait overlay of the last request; null before the first.
  const std::shared_ptr<ORVUIActivityIndicatorView>& activityView() const { return activityView_; }
  // Whether a request runs on the worker or its outcome is not yet handled.
  bool requestRunning() const { return worker_.busy(); }

  // Save: checks the input in order (one alert at a time), then sends.
  void changePassword();
  // The outcome of a request (the authentication controller's result).
  void handleChangePasswordResult(std::int64_t result);

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  unsigned supportedInterfaceOrientations() const override;
  bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation orientation) const override;
  std::optional<std::string> orv_nameForScreenTracking() const override;

  int numberOfSectionsInTableView(ui::TableView& tableView) override;
  int tableViewNumberOfRowsInSection(ui::TableView& tableView, int section) override;
  std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(
      ui::TableView& tableView, const ui::IndexPath& indexPath) override;
  std::optional<ui::IndexPath> tableViewWillSelectRowAtIndexPath(
      ui::TableView& tableView, const ui::IndexPath& indexPath) override;
  bool textFieldShouldReturn(ui::TextField& field) override;

 private:
  void initTextField(ui::TextField& field);

  std::shared_ptr<ui::TableViewCell> oldPasswordTableViewCell_;
  std::shared_ptr<ui::TableViewCell> futurePasswordTableViewCell_;
  std::shared_ptr<ui::TextField> oldPasswordTextField_;
  std::shared_ptr<ui::TextField> futurePasswordTextField_;
  std::shared_ptr<ORVUIActivityIndicatorView> activityView_;
  // Declared last: destroyed first, before the views its jobs may name.
  accountscreens::Worker worker_;
};
