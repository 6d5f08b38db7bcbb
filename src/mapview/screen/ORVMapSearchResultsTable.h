#pragma once

#include <memory>
#include <optional>

#include "places/ORVSearchThreadDelegate.h"
#include "platform/ui/TableView.h"

class ORVGenericMapObject;
class ORVGuideStructure;

// What the result list tells the map screen.
class ORVMapSearchResultsTableDelegate {
 public:
  virtual ~ORVMapSearchResultsTableDelegate() = default;
  // A row was chosen.
  virtual void didSelectObject(const std::shared_ptr<ORVGenericMapObject>& place) = 0;
};

// The rows of the in-map search: one row a place, its name over its
// category, in the order given. The search display shows them in its result
// table (this is its data source and delegate). It stands in for the search
// result table of the search-bar issue, which adds category rows and paging;
// the map screen moves onto that table when it lands. Main thread only.
class ORVMapSearchResultsTable : public ui::TableViewDataSource, public ui::TableViewDelegate {
 public:
  static constexpr const char* kCellIdentifier = "ORVMapSearchResultCell";

  // The rows; nothing (no list) when absent.
  const std::optional<ORVSearchResults>& orvTableDataSet() const { return rows_; }
  void setOrvTableDataSet(std::optional<ORVSearchResults> rows) { rows_ = std::move(rows); }
  std::size_t rowCount() const { return rows_ ? rows_->size() : 0; }
  // The guide node whose places the list shows (a chosen category); none
  // for a typed search.
  std::shared_ptr<ORVGuideStructure> guideStructure() const { return guideStructure_; }
  void setGuideStructure(std::shared_ptr<ORVGuideStructure> node) {
    guideStructure_ = std::move(node);
  }
  // Not owned.
  void setDelegate(std::weak_ptr<ORVMapSearchResultsTableDelegate> delegate) {
    delegate_ = std::move(delegate);
  }
  // The map screen hides the detail buttons of the rows.
  bool doNotShowAccessoryDetailDisclosureButton() const { return noDisclosure_; }
  void setDoNotShowAccessoryDetailDisclosureButton(bool on) { noDisclosure_ = on; }

  int tableViewNumberOfRowsInSection(ui::TableView& tableView, int section) override;
  std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(
      ui::TableView& tableView, const ui::IndexPath& indexPath) override;
  void tableViewDidSelectRowAtIndexPath(ui::TableView& tableView,
                                        const ui::IndexPath& indexPath) override;

 private:
  std::optional<ORVSearchResults> rows_;
  std::shared_ptr<ORVGuideStructure> guideStructure_;
  std::weak_ptr<ORVMapSearchResultsTableDelegate> delegate_;
  bool noDisclosure_ = false;
};
