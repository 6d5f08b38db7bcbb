#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "shell/ui/ORVUITableViewController.h"

namespace ui {
class Button;
}

// "Notification Settings": one row per kind of Hub notification with a
// phone switch (the row's inner right button) and an e-mail switch (the
// outer one) in four sections. A press toggles the switch's bit of the
// shared settings record (stored at once) and asks it to push the settings
// to the Hub 5 s after the last press. The screen keeps no values of its
// own: each row reads the record when it is built. Portrait only. Main
// thread.
class ORVNotificationSettingsTableViewController : public ORVUITableViewController {
 public:
  static constexpr const char* kNibName = "ORVNotificationSettingsTableViewController";
  static constexpr const char* kScreenName = "Notification Settings";
  static constexpr double kHeaderHeight = 40;
  static constexpr double kRowHeight = 52;

  static std::shared_ptr<ORVNotificationSettingsTableViewController> create();
  ORVNotificationSettingsTableViewController();
  ~ORVNotificationSettingsTableViewController() override;

  void viewDidLoad() override;
  unsigned supportedInterfaceOrientations() const override;
  bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation orientation) const override;
  std::optional<std::string> orv_nameForScreenTracking() const override;

  int numberOfSectionsInTableView(ui::TableView& tableView) override;
  int tableViewNumberOfRowsInSection(ui::TableView& tableView, int section) override;
  std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(
      ui::TableView& tableView, const ui::IndexPath& indexPath) override;
  std::optional<double> tableViewHeightForRowAtIndexPath(ui::TableView& tableView,
                                                         const ui::IndexPath& indexPath) override;
  std::optional<double> tableViewHeightForHeaderInSection(ui::TableView& tableView,
                                                          int section) override;
  std::shared_ptr<ui::View> tableViewViewForHeaderInSection(ui::TableView& tableView,
                                                            int section) override;
  std::optional<ui::IndexPath> tableViewWillSelectRowAtIndexPath(
      ui::TableView& tableView, const ui::IndexPath& indexPath) override;

  // The switches' actions; the sender is the pressed button.
  void phoneButtonPressed(ui::Object* sender);
  void emailButtonPressed(ui::Object* sender);

  // The images of a setting's switches: "mobile_on" while it holds the phone
  // bit, else "mobile_off"; "email_on" while it holds the e-mail bit, else
  // "email_off".
  static const char* phoneImageName(std::int32_t setting);
  static const char* emailImageName(std::int32_t setting);

 private:
  // Toggles the phone or e-mail bit of the setting of the row under
  // `sender`, shows the new state on the button at once, writes it into the
  // record and asks the record to push.
  void switchPressed(ui::Object* sender, bool phone);
};
