#pragma once

#include <memory>
#include <optional>
#include <string>

#include "userdata/screens/ORVListNameTableViewController.h"

class ORVHubList;
namespace ui {
class Label;
}

// "Edit List": renames a personal list (the name as typed, once it is not
// blank) and, for a list that is not a default list, offers "Delete List",
// which deletes only an empty list and otherwise shows "Only empty lists can
// be deleted!". Every change posts "listChange" and pops the screen; a
// deletion also asks for a push to the Hub (a rename does through the list
// record). A tap on the table closes the keyboard. Made from the layout
// "ORVEditListTableViewController"; tracked as "Edit List". Main thread.
class ORVEditListTableViewController : public ORVListNameTableViewController {
 public:
  static constexpr const char* kLayout = "ORVEditListTableViewController";

  ORVEditListTableViewController();
  ~ORVEditListTableViewController() override;

  const std::shared_ptr<ORVHubList>& currentList() const { return currentList_; }
  void setCurrentList(std::shared_ptr<ORVHubList> list) { currentList_ = std::move(list); }
  // The opener (the lists overview); kept, not called.
  const std::shared_ptr<void>& delegate() const { return delegate_; }
  void setDelegate(std::shared_ptr<void> delegate) { delegate_ = std::move(delegate); }
  // Layout outlets kept but not shown.
  void setDeleteListTableViewCell(std::shared_ptr<ui::TableViewCell> cell) {
    deleteListTableViewCell_ = std::move(cell);
  }
  void setDeleteListLabel(std::shared_ptr<ui::Label> label) { deleteListLabel_ = std::move(label); }

  void saveEditList();
  void deleteList();
  void hideKeyboard();

  void viewDidLoad() override;
  std::optional<std::string> orv_nameForScreenTracking() const override { return "Edit List"; }
  int numberOfSectionsInTableView(ui::TableView& tableView) override;
  int tableViewNumberOfRowsInSection(ui::TableView& tableView, int section) override;
  std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(
      ui::TableView& tableView, const ui::IndexPath& indexPath) override;
  void tableViewDidSelectRowAtIndexPath(ui::TableView& tableView,
                                        const ui::IndexPath& indexPath) override;

 protected:
  void save() override { saveEditList(); }

 private:
  std::shared_ptr<ORVHubList> currentList_;
  std::shared_ptr<void> delegate_;
  std::shared_ptr<ui::TableViewCell> deleteListTableViewCell_;
  std::shared_ptr<ui::Label> deleteListLabel_;
};
