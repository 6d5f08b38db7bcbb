#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/ui/ScrollView.h"

namespace ui {

class TableView;
class TableViewCell;

// The rows of a table. Only the first three are required.
class TableViewDataSource {
 public:
  virtual ~TableViewDataSource() = default;
  virtual int numberOfSectionsInTableView(TableView& tableView) {
    (void)tableView;
    return 1;
  }
  virtual int tableViewNumberOfRowsInSection(TableView& tableView, int section) = 0;
  virtual std::shared_ptr<TableViewCell> tableViewCellForRowAtIndexPath(
      TableView& tableView, const IndexPath& indexPath) = 0;
  virtual std::optional<std::string> tableViewTitleForHeaderInSection(TableView& tableView,
                                                                      int section) {
    (void)tableView, (void)section;
    return std::nullopt;
  }
  virtual std::optional<std::string> tableViewTitleForFooterInSection(TableView& tableView,
                                                                      int section) {
    (void)tableView, (void)section;
    return std::nullopt;
  }
  // Editing: a row that can be edited shows the editing control while the
  // table edits, and can be swiped to delete when its editing style is delete.
  virtual bool tableViewCanEditRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) {
    (void)tableView, (void)indexPath;
    return true;
  }
  virtual void tableViewCommitEditingStyleForRowAtIndexPath(TableView& tableView,
                                                            TableViewCellEditingStyle style,
                                                            const IndexPath& indexPath) {
    (void)tableView, (void)style, (void)indexPath;
  }
};

// What the rows look like and what happens when the user touches them.
// Heights and views answered with nothing take the table's defaults.
class TableViewDelegate : public virtual ScrollViewDelegate {
 public:
  virtual std::optional<double> tableViewHeightForRowAtIndexPath(TableView& tableView,
                                                                 const IndexPath& indexPath) {
    (void)tableView, (void)indexPath;
    return std::nullopt;
  }
  virtual std::optional<double> tableViewHeightForHeaderInSection(TableView& tableView,
                                                                  int section) {
    (void)tableView, (void)section;
    return std::nullopt;
  }
  virtual std::optional<double> tableViewHeightForFooterInSection(TableView& tableView,
                                                                  int section) {
    (void)tableView, (void)section;
    return std::nullopt;
  }
  virtual std::shared_ptr<View> tableViewViewForHeaderInSection(TableView& tableView, int section) {
    (void)tableView, (void)section;
    return nullptr;
  }
  virtual std::shared_ptr<View> tableViewViewForFooterInSection(TableView& tableView, int section) {
    (void)tableView, (void)section;
    return nullptr;
  }
  virtual void tableViewWillDisplayCellForRowAtIndexPath(TableView& tableView, TableViewCell& cell,
                                                         const IndexPath& indexPath) {
    (void)tableView, (void)cell, (void)indexPath;
  }
  virtual void tableViewDidEndDisplayingCellForRowAtIndexPath(TableView& tableView,
                                                              TableViewCell& cell,
                                                              const IndexPath& indexPath) {
    (void)tableView, (void)cell, (void)indexPath;
  }
  virtual bool tableViewShouldHighlightRowAtIndexPath(TableView& tableView,
                                                      const IndexPath& indexPath) {
    (void)tableView, (void)indexPath;
    return true;
  }
  // The row to select instead, or nothing to refuse the selection.
  virtual std::optional<IndexPath> tableViewWillSelectRowAtIndexPath(TableView& tableView,
                                                                     const IndexPath& indexPath) {
    (void)tableView;
    return indexPath;
  }
  virtual void tableViewDidSelectRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) {
    (void)tableView, (void)indexPath;
  }
  virtual std::optional<IndexPath> tableViewWillDeselectRowAtIndexPath(TableView& tableView,
                                                                       const IndexPath& indexPath) {
    (void)tableView;
    return indexPath;
  }
  virtual void tableViewDidDeselectRowAtIndexPath(TableView& tableView,
                                                  const IndexPath& indexPath) {
    (void)tableView, (void)indexPath;
  }
  virtual void tableViewAccessoryButtonTappedForRowWithIndexPath(TableView& tableView,
                                                                 const IndexPath& indexPath) {
    (void)tableView, (void)indexPath;
  }
  virtual TableViewCellEditingStyle tableViewEditingStyleForRowAtIndexPath(
      TableView& tableView, const IndexPath& indexPath) {
    (void)tableView, (void)indexPath;
    return TableViewCellEditingStyle::Delete;
  }
  virtual std::optional<std::string> tableViewTitleForDeleteConfirmationButtonForRowAtIndexPath(
      TableView& tableView, const IndexPath& indexPath) {
    (void)tableView, (void)indexPath;
    return std::nullopt;
  }
  virtual void tableViewWillBeginEditingRowAtIndexPath(TableView& tableView,
                                                       const IndexPath& indexPath) {
    (void)tableView, (void)indexPath;
  }
  virtual void tableViewDidEndEditingRowAtIndexPath(TableView& tableView,
                                                    const IndexPath& indexPath) {
    (void)tableView, (void)indexPath;
  }
};

// A vertical list of rows in sections, plain or grouped, fed by a data
// source and a delegate. Cells exist only for the rows in view (they are
// asked for during layout, and handed back to a reuse queue by identifier
// when they leave the view or the table reloads); accessors that report
// cells lay the table out first. Counts and heights are read on reload and
// after updates; an update whose counts disagree with the data source is
// logged and turned into a full reload (the platform would stop the program).
//
// A tap on a row highlights and selects it through the delegate; a swipe
// (and, while editing, the editing control) shows the delete button, whose
// tap asks the data source to commit the deletion. Main thread only.
class TableView : public ScrollView {
 public:
  using CellFactory = std::function<std::shared_ptr<TableViewCell>(const std::string& reuseId)>;

  explicit TableView(const Rect& frame = Rect(0, 0, 320, 480),
                     TableViewStyle style = TableViewStyle::Plain);
  ~TableView() override;

  TableViewStyle style() const { return style_; }
  std::weak_ptr<TableViewDataSource> dataSource() const { return dataSource_; }
  void setDataSource(std::weak_ptr<TableViewDataSource> dataSource);
  std::weak_ptr<TableViewDelegate> delegate() const { return delegate_; }
  // The delegate is also the scroll view delegate.
  void setDelegate(std::weak_ptr<TableViewDelegate> delegate);

  double rowHeight() const { return rowHeight_; }
  void setRowHeight(double height);
  double sectionHeaderHeight() const { return sectionHeaderHeight_; }
  void setSectionHeaderHeight(double height);
  double sectionFooterHeight() const { return sectionFooterHeight_; }
  void setSectionFooterHeight(double height);
  std::shared_ptr<View> tableHeaderView() const { return tableHeaderView_; }
  void setTableHeaderView(std::shared_ptr<View> view);
  std::shared_ptr<View> tableFooterView() const { return tableFooterView_; }
  void setTableFooterView(std::shared_ptr<View> view);
  std::shared_ptr<View> backgroundView() const { return backgroundView_; }
  void setBackgroundView(std::shared_ptr<View> view);
  TableViewCellSeparatorStyle separatorStyle() const { return separatorStyle_; }
  void setSeparatorStyle(TableViewCellSeparatorStyle style);
  Color separatorColor() const { return separatorColor_; }
  void setSeparatorColor(const Color& color);
  // The explicit inset, else the application-wide look's, else 15 points on the left.
  EdgeInsets separatorInset() const;
  void setSeparatorInset(const EdgeInsets& insets);
  bool allowsSelection() const { return allowsSelection_; }
  void setAllowsSelection(bool on) { allowsSelection_ = on; }
  bool allowsMultipleSelection() const { return allowsMultipleSelection_; }
  void setAllowsMultipleSelection(bool on) { allowsMultipleSelection_ = on; }
  bool allowsSelectionDuringEditing() const { return allowsSelectionDuringEditing_; }
  void setAllowsSelectionDuringEditing(bool on) { allowsSelectionDuringEditing_ = on; }
  bool isEditing() const { return editing_; }
  void setEditing(bool editing) { setEditingAnimated(editing, false); }
  virtual void setEditingAnimated(bool editing, bool animated);

  // Data.
  void reloadData();
  void reloadRowsAtIndexPathsWithRowAnimation(const std::vector<IndexPath>& rows,
                                              TableViewRowAnimation animation);
  void reloadSectionsWithRowAnimation(const std::vector<int>& sections,
                                      TableViewRowAnimation animation);
  void insertRowsAtIndexPathsWithRowAnimation(const std::vector<IndexPath>& rows,
                                              TableViewRowAnimation animation);
  void deleteRowsAtIndexPathsWithRowAnimation(const std::vector<IndexPath>& rows,
                                              TableViewRowAnimation animation);
  void insertSectionsWithRowAnimation(const std::vector<int>& sections,
                                      TableViewRowAnimation animation);
  void deleteSectionsWithRowAnimation(const std::vector<int>& sections,
                                      TableViewRowAnimation animation);
  // Updates between these two are applied together at the outermost end.
  void beginUpdates();
  void endUpdates();
  int numberOfSections();
  int numberOfRowsInSection(int section);

  // Cells.
  // A cell of the reuse queue with that identifier (prepared for reuse), or null.
  std::shared_ptr<TableViewCell> dequeueReusableCellWithIdentifier(const std::string& identifier);
  // The same, made by the registered factory when the queue is empty (a plain
  // cell, with a logged line, when nothing is registered).
  std::shared_ptr<TableViewCell> dequeueReusableCellWithIdentifierForIndexPath(
      const std::string& identifier, const IndexPath& indexPath);
  void registerCellFactoryForReuseIdentifier(CellFactory factory, const std::string& identifier);
  // Cells from a layout: the first TableViewCell of the nib.
  void registerNibForCellReuseIdentifier(const std::string& nibName, const std::string& identifier);
  // The visible cell of a row, or null.
  std::shared_ptr<TableViewCell> cellForRowAtIndexPath(const IndexPath& indexPath);
  std::optional<IndexPath> indexPathForCell(const TableViewCell& cell);
  // The row at a point (table coordinates), or nothing.
  std::optional<IndexPath> indexPathForRowAtPoint(const Point& point);
  std::vector<IndexPath> indexPathsForRowsInRect(const Rect& rect);
  std::vector<std::shared_ptr<TableViewCell>> visibleCells();
  std::vector<IndexPath> indexPathsForVisibleRows();
  std::shared_ptr<View> headerViewForSection(int section);
  std::shared_ptr<View> footerViewForSection(int section);

  // Geometry (table content coordinates).
  Rect rectForRowAtIndexPath(const IndexPath& indexPath);
  Rect rectForSection(int section);
  Rect rectForHeaderInSection(int section);
  Rect rectForFooterInSection(int section);

  // Selection made by the program (no delegate calls).
  void selectRowAtIndexPathAnimatedScrollPosition(const std::optional<IndexPath>& indexPath,
                                                  bool animated, TableViewScrollPosition position);
  void deselectRowAtIndexPathAnimated(const IndexPath& indexPath, bool animated);
  std::optional<IndexPath> indexPathForSelectedRow() const;
  std::vector<IndexPath> indexPathsForSelectedRows() const;
  void scrollToRowAtIndexPathAtScrollPositionAnimated(const IndexPath& indexPath,
                                                      TableViewScrollPosition position,
                                                      bool animated);

  // What the user's fingers do (touches and ui::testing come here): select a
  // row through the delegate, tap its detail button, swipe it to show the
  // delete button, tap that button, tap the editing control.
  void userSelectRowAtIndexPath(const IndexPath& indexPath);
  void userTappedAccessoryButton(const IndexPath& indexPath);
  bool userSwipedToDeleteRow(const IndexPath& indexPath);
  void userTappedDeleteConfirmation(const IndexPath& indexPath);
  void userTappedEditingControl(const IndexPath& indexPath);
  // The row showing its delete button, if any.
  std::optional<IndexPath> rowShowingDeleteConfirmation() const { return swipedRow_; }
  void endSwipeToDelete();

  void touchesBegan(const Touches& touches) override;
  void touchesMoved(const Touches& touches) override;
  void touchesEnded(const Touches& touches) override;
  void touchesCancelled(const Touches& touches) override;
  void layoutSubviews() override;

 private:
  struct SectionGeometry {
    double top = 0;
    double header = 0;
    std::vector<double> rowTops;  // relative to the section top
    std::vector<double> rowHeights;
    double footer = 0;
    double height = 0;
  };
  struct Update {
    std::set<int> deletedSections, insertedSections, reloadedSections;
    std::set<IndexPath> deletedRows, insertedRows, reloadedRows;
    bool any() const {
      return !deletedSections.empty() || !insertedSections.empty() || !reloadedSections.empty() ||
             !deletedRows.empty() || !insertedRows.empty() || !reloadedRows.empty();
    }
  };

  void ensureCounts();
  void ensureGeometry();
  void invalidateGeometry();
  double defaultHeaderHeight(int section, bool titled) const;
  double defaultFooterHeight(int section, bool titled) const;
  void enqueue(const std::shared_ptr<TableViewCell>& cell);
  void dropAllCells();
  std::shared_ptr<View> makeSectionView(int section, bool header);
  void layoutCells();
  void applyUpdate(const Update& update, TableViewRowAnimation animation, const char* name);
  void recordRowAnimation(const char* name, TableViewRowAnimation animation);
  std::optional<IndexPath> rowAtContentPoint(const Point& p);
  void configureEditing(TableViewCell& cell, const IndexPath& ip);

  TableViewStyle style_;
  std::weak_ptr<TableViewDataSource> dataSource_;
  std::weak_ptr<TableViewDelegate> delegate_;
  double rowHeight_ = 44;
  double sectionHeaderHeight_ = 22;
  double sectionFooterHeight_ = 22;
  std::shared_ptr<View> tableHeaderView_;
  std::shared_ptr<View> tableFooterView_;
  std::shared_ptr<View> backgroundView_;
  TableViewCellSeparatorStyle separatorStyle_ = TableViewCellSeparatorStyle::SingleLine;
  Color separatorColor_ = Color::rgb255(200, 199, 204);
  std::optional<EdgeInsets> separatorInset_;
  bool allowsSelection_ = true;
  bool allowsMultipleSelection_ = false;
  bool allowsSelectionDuringEditing_ = false;
  bool editing_ = false;

  bool countsValid_ = false;
  std::vector<int> rowCounts_;  // per section, as of the last reload or update
  bool geometryValid_ = false;
  std::vector<SectionGeometry> geometry_;
  double contentHeight_ = 0;

  std::map<IndexPath, std::shared_ptr<TableViewCell>> visible_;
  std::map<std::string, std::vector<std::shared_ptr<TableViewCell>>> reusePool_;
  std::map<std::string, CellFactory> factories_;
  std::map<int, std::shared_ptr<View>> headerViews_;
  std::map<int, std::shared_ptr<View>> footerViews_;
  std::set<IndexPath> selected_;
  std::optional<IndexPath> swipedRow_;
  std::optional<IndexPath> touchedRow_;
  int updateDepth_ = 0;
  Update pending_;
  TableViewRowAnimation pendingAnimation_ = TableViewRowAnimation::Automatic;
  bool inLayout_ = false;
};

}  // namespace ui
