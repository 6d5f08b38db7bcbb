#pragma once

#include <memory>
#include <string>

#include "platform/ui/TableViewController.h"

// What the name editor calls back in the screen that opened it.
class ORVMapEntryViewControllerDelegate {
 public:
  virtual ~ORVMapEntryViewControllerDelegate() = default;
  // The edited text, empty when the field was cleared.
  virtual void editElementSave(const std::string& text) = 0;
};

// The one-field "Edit" screen that renames a place the user made. Save sends
// the field's text to the delegate and pops back to it; Cancel pops back
// without sending. The keyboard is up as soon as the screen appears. Main
// thread.
class ORVMapEntryEditViewController : public ui::TableViewController {
 public:
  static constexpr int kTextFieldTag = 17;
  static constexpr double kHeaderHeight = 65;
  static constexpr const char* kReuseIdentifier = "c13";

  explicit ORVMapEntryEditViewController(std::string text);

  // The screen that opened the editor: it receives editElementSave() and is
  // the screen returned to; it must also be a view controller of the stack.
  void setDelegate(std::weak_ptr<ORVMapEntryViewControllerDelegate> delegate) {
    delegate_ = std::move(delegate);
  }
  const std::string& editabletext() const { return editabletext_; }
  void setEditabletext(std::string text) { editabletext_ = std::move(text); }

  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void saveButtonTapped();
  void cancelButtonTapped();

  int numberOfSectionsInTableView(ui::TableView& tableView) override;
  int tableViewNumberOfRowsInSection(ui::TableView& tableView, int section) override;
  std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(
      ui::TableView& tableView, const ui::IndexPath& indexPath) override;

 private:
  void popBackToDelegate();

  std::weak_ptr<ORVMapEntryViewControllerDelegate> delegate_;
  std::string editabletext_;
};
