#include "platform/ui/SearchDisplayController.h"

#include "platform/ui/SearchBar.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

namespace ui {

SearchDisplayController::SearchDisplayController(
    std::shared_ptr<SearchBar> searchBar, const std::shared_ptr<ViewController>& contentsController)
    : searchBar_(std::move(searchBar)), contentsController_(contentsController) {}

SearchDisplayController::~SearchDisplayController() = default;

void SearchDisplayController::attach() {
  if (searchBar_) searchBar_->setDisplayController(self<SearchDisplayController>());
}

void SearchDisplayController::setSearchResultsDataSource(std::weak_ptr<TableViewDataSource> ds) {
  resultsDataSource_ = ds;
  if (resultsTable_) resultsTable_->setDataSource(ds);
}

void SearchDisplayController::setSearchResultsDelegate(std::weak_ptr<TableViewDelegate> d) {
  resultsDelegate_ = d;
  if (resultsTable_) resultsTable_->setDelegate(d);
}

std::shared_ptr<TableView> SearchDisplayController::searchResultsTableView() {
  if (!resultsTable_) {
    resultsTable_ = std::make_shared<TableView>(Rect(0, 0, 320, 400), TableViewStyle::Plain);
    resultsTable_->setAutoresizingMask(kAutoresizingFlexibleWidth | kAutoresizingFlexibleHeight);
    resultsTable_->setDataSource(resultsDataSource_);
    resultsTable_->setDelegate(resultsDelegate_);
    if (auto d = delegate_.lock()) {
      d->searchDisplayControllerDidLoadSearchResultsTableView(*this, *resultsTable_);
    }
  }
  return resultsTable_;
}

void SearchDisplayController::setActiveAnimated(bool active, bool animated) {
  (void)animated;
  if (active == active_) return;
  auto keep = self<SearchDisplayController>();
  auto d = delegate_.lock();
  if (active) {
    if (d) d->searchDisplayControllerWillBeginSearch(*this);
    active_ = true;
    if (searchBar_) searchBar_->setShowsCancelButton(true);
    if (d) d->searchDisplayControllerDidBeginSearch(*this);
    if (searchBar_ && !searchBar_->text().empty()) showResults();
  } else {
    if (d) d->searchDisplayControllerWillEndSearch(*this);
    hideResults();
    active_ = false;
    if (searchBar_) {
      searchBar_->resignFirstResponder();
      searchBar_->setShowsCancelButton(false);
    }
    if (d) d->searchDisplayControllerDidEndSearch(*this);
  }
}

void SearchDisplayController::showResults() {
  auto table = searchResultsTableView();
  auto contents = contentsController_.lock();
  if (!contents) return;
  auto keep = self<SearchDisplayController>();
  auto d = delegate_.lock();
  if (!showingResults_) {
    if (d) d->searchDisplayControllerWillShowSearchResultsTableView(*this, *table);
    auto view = contents->view();
    // Below the bar when the bar lies in the screen's view.
    double top = 0;
    if (searchBar_ && searchBar_->isDescendantOfView(view.get())) {
      top = searchBar_->convertRectToView(searchBar_->bounds(), view.get()).maxY();
    }
    const auto b = view->bounds();
    table->setFrame(Rect(0, top, b.width, b.height - top));
    table->setHidden(false);
    view->addSubview(table);
    showingResults_ = true;
    table->reloadData();
    if (d) d->searchDisplayControllerDidShowSearchResultsTableView(*this, *table);
  } else {
    table->reloadData();
  }
}

void SearchDisplayController::hideResults() {
  if (!showingResults_ || !resultsTable_) return;
  auto keep = self<SearchDisplayController>();
  auto d = delegate_.lock();
  if (d) d->searchDisplayControllerWillHideSearchResultsTableView(*this, *resultsTable_);
  resultsTable_->removeFromSuperview();
  showingResults_ = false;
  if (d) d->searchDisplayControllerDidHideSearchResultsTableView(*this, *resultsTable_);
}

void SearchDisplayController::searchBarDidBeginEditing() {
  if (!active_) setActiveAnimated(true, true);
}

void SearchDisplayController::searchBarTextChanged() {
  if (!active_ || !searchBar_) return;
  auto keep = self<SearchDisplayController>();
  const std::string text = searchBar_->text();
  if (text.empty()) {
    hideResults();
    return;
  }
  auto d = delegate_.lock();
  const bool reload = !d || d->searchDisplayControllerShouldReloadTableForSearchString(*this, text);
  if (!showingResults_)
    showResults();
  else if (reload)
    searchResultsTableView()->reloadData();
}

void SearchDisplayController::searchBarCancelTapped() {
  if (searchBar_) searchBar_->setText("");
  setActiveAnimated(false, true);
}

}  // namespace ui
