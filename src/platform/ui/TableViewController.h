#pragma once

#include <memory>

#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

namespace ui {

// A screen whose view is a table, with itself as the table's data source and
// delegate (subclasses answer the rows). On appearing it reloads a table that
// has no rows yet and clears the selection (when asked to); editing passes to
// the table. Main thread only.
class TableViewController : public ViewController,
                            public TableViewDataSource,
                            public TableViewDelegate {
 public:
  explicit TableViewController(TableViewStyle style = TableViewStyle::Plain,
                               std::string nibName = {});
  ~TableViewController() override;

  // The table (loads the view).
  std::shared_ptr<TableView> tableView();
  void setTableView(std::shared_ptr<TableView> tableView);
  TableViewStyle tableViewStyle() const { return style_; }
  bool clearsSelectionOnViewWillAppear() const { return clearsSelection_; }
  void setClearsSelectionOnViewWillAppear(bool on) { clearsSelection_ = on; }

  void loadView() override;
  void viewWillAppear(bool animated) override;
  void setEditingAnimated(bool editing, bool animated) override;

  // Required rows; an empty table by default.
  int tableViewNumberOfRowsInSection(TableView& tableView, int section) override;
  std::shared_ptr<TableViewCell> tableViewCellForRowAtIndexPath(
      TableView& tableView, const IndexPath& indexPath) override;

 private:
  TableViewStyle style_;
  std::shared_ptr<TableView> tableView_;
  bool clearsSelection_ = true;
  bool loadedOnce_ = false;
};

}  // namespace ui
