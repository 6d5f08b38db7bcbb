#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "guide/ORVRootTableViewController.h"

class ORVGenericMapObject;
class ORVGuideStructure;
class ORVSearchThread;
namespace ui {
class SegmentedControl;
}

// What the search result table tells the screen that shows it (the search-bar
// screen and the map screen). Main thread.
class ORVSearchTableControllerDelegate {
 public:
  virtual ~ORVSearchTableControllerDelegate() = default;
  // A place or address hit was tapped.
  virtual void didSelectObject(const std::shared_ptr<ORVGenericMapObject>& object) = 0;
  // The sort control changed.
  virtual void sortOrderSegmentedControllChanged(ui::SegmentedControl* control) = 0;
  // A category suggestion was tapped.
  virtual void didSelectPOICategory(const std::shared_ptr<ORVGuideStructure>& category) = 0;
  // The rows changed (a further page came in).
  virtual void reloadSearchTableView() = 0;
};

// The table of search results: places, address hits and category
// suggestions, with highlighted matches. A tapped row goes to the delegate
// (a category suggestion to didSelectPOICategory, anything else to
// didSelectObject). While the rows of a paged guide-node result are shown,
// displaying one of the last 25 loaded rows loads the next page once (on
// the main thread, inside the display callback). Screen-tracking name
// "search". Main thread.
class ORVSearchTableController : public ORVRootTableViewController {
 public:
  static constexpr const char* kScreenName = "search";
  // A further page loads when a row among this many last ones shows.
  static constexpr std::int64_t kPagingMargin = 25;

  ORVSearchTableController();
  ~ORVSearchTableController() override;

  bool showsHighlightedText() const override { return true; }
  std::optional<std::string> orv_nameForScreenTracking() const override { return kScreenName; }

  bool loadingInProgress() const { return loadingInProgress_; }
  std::int64_t lastPageLoaded() const { return lastPageLoaded_; }
  void setDelegate(std::weak_ptr<ORVSearchTableControllerDelegate> delegate) {
    delegate_ = std::move(delegate);
  }
  std::shared_ptr<ORVSearchTableControllerDelegate> delegate() const { return delegate_.lock(); }

  // The places of rows replaced or dropped (also when the table goes) go
  // back to this search thread, which made them, to be freed there; without
  // one they are freed here.
  void setSearchThread(std::weak_ptr<ORVSearchThread> thread) { searchThread_ = std::move(thread); }
  void setOrvTableDataSet(std::vector<ORVTableRow> rows) override;

  void tableViewDidSelectRowAtIndexPath(ui::TableView& tableView,
                                        const ui::IndexPath& indexPath) override;
  void tableViewWillDisplayCellForRowAtIndexPath(ui::TableView& tableView, ui::TableViewCell& cell,
                                                 const ui::IndexPath& indexPath) override;

 private:
  // Loads the next page of the guide node when `row` is among the last rows.
  void loadNextPageIfNeeded(std::int64_t row);
  // Hands the places among `rows` to the search thread.
  void releasePlaces(std::vector<ORVTableRow> rows);

  bool loadingInProgress_ = false;
  std::int64_t lastPageLoaded_ = 0;
  std::weak_ptr<ORVSearchTableControllerDelegate> delegate_;
  std::weak_ptr<ORVSearchThread> searchThread_;
};
