#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/TextField.h"
#include "shell/ui/ORVUITableViewController.h"

namespace ui {
class BarButtonItem;
class TableViewCell;
}  // namespace ui

// The form both list-name screens share: one grouped table whose first row
// holds the name field, Cancel on the left (pops the screen, saves nothing)
// and Save on the right, the field made first responder on the next pass of
// the run loop after the screen appeared, and the Save button disabled by
// an edit that empties the field and enabled by any other edit. Portrait
// only. The layout (a nib) connects the name cell and field. Main thread.
class ORVListNameTableViewController : public ORVUITableViewController,
                                       public ui::TextFieldDelegate {
 public:
  ORVListNameTableViewController(std::string layout, std::string title, bool saveEnabled);
  ~ORVListNameTableViewController() override;

  const std::shared_ptr<ui::TableViewCell>& listNameTableViewCell() const {
    return listNameTableViewCell_;
  }
  void setListNameTableViewCell(std::shared_ptr<ui::TableViewCell> cell) {
    listNameTableViewCell_ = std::move(cell);
  }
  const std::shared_ptr<ui::TextField>& listNameTextField() const { return listNameTextField_; }
  void setListNameTextField(std::shared_ptr<ui::TextField> field) {
    listNameTextField_ = std::move(field);
  }
  const std::shared_ptr<ui::BarButtonItem>& saveButton() const { return saveButton_; }

  void cancelButtonPressed();

  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;
  unsigned supportedInterfaceOrientations() const override;
  bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation orientation) const override;
  std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(
      ui::TableView& tableView, const ui::IndexPath& indexPath) override;
  void tableViewWillDisplayCellForRowAtIndexPath(ui::TableView& tableView, ui::TableViewCell& cell,
                                                 const ui::IndexPath& indexPath) override;
  bool textFieldShouldChangeCharactersInRangeReplacementString(
      ui::TextField& field, const ui::Range& range, const std::string& replacement) override;

 protected:
  // The field's text trimmed of white space and line breaks at both ends;
  // nothing when that leaves it empty.
  std::optional<std::string> trimmedName() const;
  // Save: the screen's own saving.
  virtual void save() = 0;
  void popAnimated();

 private:
  std::string title_;
  bool saveEnabledAtStart_;
  std::shared_ptr<ui::TableViewCell> listNameTableViewCell_;
  std::shared_ptr<ui::TextField> listNameTextField_;
  std::shared_ptr<ui::BarButtonItem> saveButton_;
};
