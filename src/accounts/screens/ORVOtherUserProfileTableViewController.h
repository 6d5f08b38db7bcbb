#pragma once

#include <memory>
#include <optional>
#include <string>

#include "accounts/screens/ORVUserProfileTableViewController.h"

namespace ui {
class ImageView;
class Label;
class TableViewCell;
}  // namespace ui

// The profile of a Hub user other than the device's own: the common header
// and statistics, a row to follow or unfollow the user and a row to report
// the user. Shown for the device's own user (from a list, or as the
// program's own profile), it reads "Me" and has neither row; a tap on its
// login state does nothing there. Main thread.
class ORVOtherUserProfileTableViewController : public ORVUserProfileTableViewController {
 public:
  static constexpr const char* kNibName = "ORVOtherUserProfileTableViewController";
  // Tags of the action sheets.
  static constexpr int kFollowPromptTag = 7;
  static constexpr int kReportConfirmTag = 8;
  static constexpr int kReportPromptTag = 9;
  // The follow row's colours.
  static ui::Color followingColor() { return ui::Color::rgb(115.0 / 255, 197.0 / 255, 23.0 / 255); }
  static ui::Color followColor() { return ui::Color::rgb(0, 122.0 / 255, 1); }

  explicit ORVOtherUserProfileTableViewController(std::string nibName = kNibName);
  ~ORVOtherUserProfileTableViewController() override;

  // Outlets of the layout that the screen only holds.
  struct HeldOutlets {
    std::shared_ptr<ui::TableViewCell> followTableViewCell;
    std::shared_ptr<ui::TableViewCell> reportAbuseTableViewCell;
    std::shared_ptr<ui::ImageView> followImageView;
    std::shared_ptr<ui::Label> followCellLabel;
    std::shared_ptr<ui::Label> reportAbuseCellLabel;
  };
  void setHeldOutlets(HeldOutlets outlets) { heldOutlets_ = std::move(outlets); }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  std::optional<std::string> orv_nameForScreenTracking() const override;

  // The follow row's tap: asks the sync policy first.
  void toggleFollowUser();
  // Follows or unfollows the shown user and redraws the row.
  void toggleFollowUserAction();
  // Asks for confirmation of an abuse report.
  void reportAbuse();
  void showActionSheetViewWithTitle(const std::string& title, const std::string& cancelTitle,
                                    const std::string& destructiveTitle, int tag);

  int numberOfSectionsInTableView(ui::TableView& tableView) override;
  int tableViewNumberOfRowsInSection(ui::TableView& tableView, int section) override;
  std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(
      ui::TableView& tableView, const ui::IndexPath& indexPath) override;
  std::optional<double> tableViewHeightForRowAtIndexPath(ui::TableView& tableView,
                                                         const ui::IndexPath& indexPath) override;
  std::optional<double> tableViewHeightForHeaderInSection(ui::TableView& tableView,
                                                          int section) override;
  void tableViewDidSelectRowAtIndexPath(ui::TableView& tableView,
                                        const ui::IndexPath& indexPath) override;

  void actionSheetClickedButtonAtIndex(ui::ActionSheet& sheet, int buttonIndex) override;
  void actionSheetDidDismissWithButtonIndex(ui::ActionSheet& sheet, int buttonIndex) override;

 private:
  bool showsOwnUser() const;
  bool signedUp() const;
  void deselectSelectedRow();

  HeldOutlets heldOutlets_;
};
