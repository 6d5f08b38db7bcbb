#pragma once

#include <memory>
#include <string>

#include "shell/ui/ORVUIViewController.h"

namespace ui {
class TableView;
class View;
}  // namespace ui

// A list screen that keeps its table inside a plain root view, with an
// optional banner at the bottom of the screen. The screen is in one of two
// states: no banner (the table reaches down to the bottom of the root view)
// or one banner (the banner lies along the bottom of the root view and the
// table ends at its top). Showing a banner from either state ends with the
// new banner shown; hiding from either state ends with none. The table keeps
// its x, y and width throughout; only its height changes. Changes are
// immediate (the animated flags are ignored). Main thread only.
class ORVTableViewControllerWithBottomCell : public ORVUIViewController {
 public:
  explicit ORVTableViewControllerWithBottomCell(std::string nibName = {});
  ~ORVTableViewControllerWithBottomCell() override;

  // The screen's list; subclasses and other screens reach it only here.
  const std::shared_ptr<ui::TableView>& tableView() const { return tableView_; }
  void setTableView(std::shared_ptr<ui::TableView> tableView) { tableView_ = std::move(tableView); }
  // The banner now shown, or null.
  const std::shared_ptr<ui::View>& banner() const { return banner_; }

  // A screen loaded from a layout whose table outlet is not connected takes
  // its root view as its table (when that view is a table; otherwise it is
  // logged and the table stays unset). A screen without a layout sets its
  // table itself.
  void viewDidLoad() override;
  // Drops the table and the banner.
  void viewDidUnload() override;
  // The table first, then the screen.
  void setEditingAnimated(bool editing, bool animated) override;

  // Replaces any banner shown by `banner`, placed along the bottom of the
  // root view (its x, width and height kept; flexible top margin) above the
  // table, and shortens the table to end at the banner's top.
  void showBottomBannerViewAnimated(const std::shared_ptr<ui::View>& banner, bool animated);
  // Removes the banner shown, if any, and lets the table reach the bottom of
  // the root view again. Without a banner nothing changes.
  void hideBottomBannerViewAnimated(bool animated);

 private:
  // Sets the table's height so that it ends `bottomGap` above the root
  // view's bottom.
  void fitTableAbove(double bottomGap);

  std::shared_ptr<ui::TableView> tableView_;
  std::shared_ptr<ui::View> banner_;
};
