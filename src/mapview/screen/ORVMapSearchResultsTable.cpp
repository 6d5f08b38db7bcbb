/*
 * Feeds a table with the found places and reports the chosen one to the delegate. The count, the
 * cells and the choice all read the same optional result set. Both row methods check the index
 * against the rows held now, since the set can be replaced after the table asked for its count.
 */
#include "mapview/screen/ORVMapSearchResultsTable.h"

#include "places/ORVGenericMapObject.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

int ORVMapSearchResultsTable::tableViewNumberOfRowsInSection(ui::TableView&, int) {
  return static_cast<int>(rowCount());
}

std::shared_ptr<ui::TableViewCell> ORVMapSearchResultsTable::tableViewCellForRowAtIndexPath(
    ui::TableView& tableView, const ui::IndexPath& indexPath) {
  auto cell = tableView.dequeueReusableCellWithIdentifier(kCellIdentifier);
  if (!cell) {
    cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Subtitle, kCellIdentifier);
  }
  const auto row = static_cast<std::size_t>(indexPath.row);
  if (!rows_ || row >= rows_->size() || !(*rows_)[row]) return cell;
  const auto& place = *(*rows_)[row];
  // A missing title or subtitle is written as empty text, which clears what a reused cell showed
  // before.
  cell->textLabel()->setText(place.title().value_or(""));
  cell->detailTextLabel()->setText(place.subtitle().value_or(""));
  cell->setAccessoryType(noDisclosure_ ? ui::TableViewCellAccessoryType::None
                                       : ui::TableViewCellAccessoryType::DetailDisclosureButton);
  return cell;
}

void ORVMapSearchResultsTable::tableViewDidSelectRowAtIndexPath(ui::TableView& tableView,
                                                                const ui::IndexPath& indexPath) {
  // Comes before the range check, so the highlight goes away even when the row no longer exists.
  tableView.deselectRowAtIndexPathAnimated(indexPath, true);
  const auto row = static_cast<std::size_t>(indexPath.row);
  if (!rows_ || row >= rows_->size()) return;
  // Copied: the delegate may replace the rows.
  const auto place = (*rows_)[row];
  if (auto delegate = delegate_.lock()) delegate->didSelectObject(place);
}
