/*
 * Feeds the result table, passes taps on to the delegate and extends a paged result as the user
 * scrolls. Whichever way rows leave the table, their places pass through releasePlaces, which
 * gives the references to the search thread. Paging starts from the display callback: it loads a
 * page into the guide node, rebuilds the rows from the node's result and then asks the delegate to
 * reload.
 */
#include "places/ui/ORVSearchTableController.h"

#include <string>

#include "guide/ORVGuideStructure.h"
#include "places/ORVGenericMapObject.h"
#include "places/ORVMapObject.h"
#include "places/ORVMapObjectFactoryReturnObject.h"
#include "places/ORVSearchThread.h"
#include "platform/ui/TableViewCell.h"

ORVSearchTableController::ORVSearchTableController() = default;

ORVSearchTableController::~ORVSearchTableController() {
  releasePlaces(takeOrvTableDataSet());
}

void ORVSearchTableController::setOrvTableDataSet(std::vector<ORVTableRow> rows) {
  // The old rows are taken out before the base class stores the new ones; otherwise their places
  // would be freed during the replacement, on this thread.
  std::vector<ORVTableRow> old = takeOrvTableDataSet();
  ORVRootTableViewController::setOrvTableDataSet(std::move(rows));
  releasePlaces(std::move(old));
}

void ORVSearchTableController::releasePlaces(std::vector<ORVTableRow> rows) {
  const auto thread = searchThread_.lock();
  if (!thread) return;
  // The rows were the table's references: the thread now holds the last
  // ones of the places nobody else keeps.
  ORVSearchResults places;
  for (auto& row : rows) {
    if (auto* place = std::get_if<std::shared_ptr<ORVGenericMapObject>>(&row)) {
      // Moving leaves no reference behind in the row, so the thread's list can hold the last one.
      if (*place) places.push_back(std::move(*place));
    }
  }
  if (!places.empty()) thread->releaseResults(std::move(places));
}

void ORVSearchTableController::tableViewDidSelectRowAtIndexPath(ui::TableView&,
                                                                const ui::IndexPath& indexPath) {
  // A negative row becomes a huge unsigned value and fails the range check below.
  const auto row = static_cast<std::size_t>(indexPath.row);
  if (row >= orvTableDataSet().size()) return;
  const auto delegate = this->delegate();
  if (!delegate) return;
  const ORVTableRow& object = orvTableDataSet()[row];
  if (const auto* node = std::get_if<std::shared_ptr<ORVGuideStructure>>(&object)) {
    delegate->didSelectPOICategory(*node);
  } else if (const auto* place = std::get_if<std::shared_ptr<ORVGenericMapObject>>(&object)) {
    delegate->didSelectObject(*place);
  }
}

void ORVSearchTableController::tableViewWillDisplayCellForRowAtIndexPath(
    ui::TableView&, ui::TableViewCell& cell, const ui::IndexPath& indexPath) {
  cell.setAccessibilityIdentifier("search.result." + std::to_string(indexPath.row));
  loadNextPageIfNeeded(indexPath.row);
}

void ORVSearchTableController::loadNextPageIfNeeded(std::int64_t row) {
  if (loadingInProgress_) return;
  const auto node = guideStructure();
  const auto result = node ? node->mapObjectFactoryObj() : nullptr;
  if (!result) return;
  const auto count = static_cast<std::int64_t>(result->mapObjects().size());
  // With 100 places loaded, row 75 loads nothing and row 76 does; a result of fewer than 25 places
  // never pages.
  if (count < kPagingMargin || row <= count - kPagingMargin) return;
  if (result->lastPage() >= result->nbTotalPages()) return;
  loadingInProgress_ = true;
  lastPageLoaded_ = result->lastPage();
  node->loadMapObjectsAtPage(lastPageLoaded_);
  setOrvTableDataSet({});
  std::vector<ORVTableRow> rows;
  // Asked for again, because the load may have given the node another result object.
  if (const auto loaded = node->mapObjectFactoryObj()) {
    for (const auto& place : loaded->mapObjects()) {
      rows.emplace_back(std::shared_ptr<ORVGenericMapObject>(place));
    }
  }
  setOrvTableDataSet(std::move(rows));
  // The loading flag is still set here, so cells displayed during the reload cannot start another
  // page.
  if (const auto delegate = this->delegate()) delegate->reloadSearchTableView();
  loadingInProgress_ = false;
}
