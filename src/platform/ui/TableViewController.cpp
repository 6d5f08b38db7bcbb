/*
 * Supplies a table as the controller's view, either taken from a named layout or built in code.
 * Loading goes through loadView(), which fills in missing data source and delegate links; the
 * first appearance with a table then fetches the rows, and later ones drop the selection.
 */
#include "platform/ui/TableViewController.h"

#include "platform/ui/Screen.h"
#include "platform/ui/TableViewCell.h"

namespace ui {

TableViewController::TableViewController(TableViewStyle style, std::string nibName)
    : ViewController(std::move(nibName)), style_(style) {}

TableViewController::~TableViewController() = default;

std::shared_ptr<TableView> TableViewController::tableView() {
  // Called for its side effect: tableView_ may still be null until the view has been loaded.
  view();
  return tableView_;
}

void TableViewController::setTableView(std::shared_ptr<TableView> tableView) {
  tableView_ = std::move(tableView);
  // Before loading, the given table becomes the view itself. Afterwards only tableView_ changes.
  if (tableView_ && !isViewLoaded()) setView(tableView_);
}

void TableViewController::loadView() {
  if (!nibName().empty()) {
    ViewController::loadView();
    // A layout whose root is a table makes it the controller's table.
    if (!tableView_) tableView_ = std::dynamic_pointer_cast<TableView>(view());
    if (tableView_) {
      // A link already made to a living object is kept; expired() is also true for one never set.
      if (tableView_->dataSource().expired())
        tableView_->setDataSource(weakSelf<TableViewDataSource>());
      if (tableView_->delegate().expired()) tableView_->setDelegate(weakSelf<TableViewDelegate>());
      return;
    }
  }
  if (!tableView_) {
    tableView_ = std::make_shared<TableView>(Screen::mainScreen().bounds(), style_);
    tableView_->setAutoresizingMask(kAutoresizingFlexibleWidth | kAutoresizingFlexibleHeight);
    tableView_->setDataSource(weakSelf<TableViewDataSource>());
    tableView_->setDelegate(weakSelf<TableViewDelegate>());
  }
  setView(tableView_);
}

void TableViewController::viewWillAppear(bool animated) {
  ViewController::viewWillAppear(animated);
  if (!tableView_) return;
  // The flag is set only when there is a table, so an appearance without one does not use up the
  // first reload.
  if (!loadedOnce_) {
    loadedOnce_ = true;
    tableView_->reloadData();
  } else if (clearsSelection_) {
    for (const auto& ip : tableView_->indexPathsForSelectedRows()) {
      tableView_->deselectRowAtIndexPathAnimated(ip, animated);
    }
  }
}

void TableViewController::setEditingAnimated(bool editing, bool animated) {
  ViewController::setEditingAnimated(editing, animated);
  if (tableView_) tableView_->setEditingAnimated(editing, animated);
}

int TableViewController::tableViewNumberOfRowsInSection(TableView& tableView, int section) {
  (void)tableView, (void)section;
  return 0;
}

std::shared_ptr<TableViewCell> TableViewController::tableViewCellForRowAtIndexPath(
    TableView& tableView, const IndexPath& indexPath) {
  (void)tableView, (void)indexPath;
  // A blank cell, not null, so a subclass that overrides only the row count still returns a cell.
  return std::make_shared<TableViewCell>();
}

}  // namespace ui
