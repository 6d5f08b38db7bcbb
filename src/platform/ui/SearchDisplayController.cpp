/*
 * Runs the life of a search: it starts when the bar gains focus, shows a results table once there
 * is text, and ends on cancel or when the popover is dismissed. Two flags carry the state: active_
 * for the search and showingResults_ for the table, and the table can come and go several times
 * within one search. The bar's calls lead to setActiveAnimated, showResults and hideResults, which
 * wrap each change in a "will" and a "did" call to the delegate. attach must have run, or the bar
 * has no controller to call.
 */
#include "platform/ui/SearchDisplayController.h"

#include <algorithm>

#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Toolbar.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace ui {

namespace {

// The table of results. While a search with a text runs and the table has
// no row at all, it says so in the middle of what it shows, as a blank
// table would read as "still searching".
class SearchResultsTableView : public TableView {
 public:
  // The controller owns this table, so the table refers back to it weakly; a shared pointer would
  // keep both alive for good.
  SearchResultsTableView(const Rect& frame, std::weak_ptr<SearchDisplayController> controller)
      : TableView(frame, TableViewStyle::Plain), controller_(std::move(controller)) {}

  void layoutSubviews() override {
    // The table lays itself out first, so that the label can then be put in front of whatever that
    // added.
    TableView::layoutSubviews();
    const bool empty = showsNoResults();
    if (!empty) {
      // The label is hidden and kept for the next empty result.
      if (noResults_) noResults_->setHidden(true);
      return;
    }
    if (!noResults_) {
      noResults_ = std::make_shared<Label>();
      noResults_->setText(SearchDisplayController::kNoResultsText);
      noResults_->setFont(Font::boldSystem(20));
      noResults_->setTextColor(Color::white(0.6));
      noResults_->setTextAlignment(TextAlignment::Center);
      noResults_->setBackgroundColor(std::nullopt);
      noResults_->setOpaque(false);
      noResults_->setUserInteractionEnabled(false);
    }
    // Over the section headers (moving a view marks the table for layout
    // again, so only when it is not in front already).
    if (noResults_->superview() != this || subviews().back() != noResults_) addSubview(noResults_);
    // Centred in the part of the table in view, below its header.
    const Rect b = bounds();
    const double header = tableHeaderView() ? tableHeaderView()->frame().height : 0;
    // The origin of the bounds moves as the table scrolls, so the label stays in the visible part.
    // Unscrolled, with no inset, a header of 44 and a height of 400, top is 44, the middle is 222
    // and the label starts at 207.
    const double top = std::max(b.y + contentInset().top, header);
    const double height = 30;
    // If the header fills all that is in view, the remaining room counts as 0 and the label is
    // centred on the header's lower edge.
    const double mid = top + std::max(0.0, b.maxY() - top) / 2;
    noResults_->setFrame(Rect(0, std::floor(mid - height / 2), b.width, height));
    noResults_->setHidden(false);
  }

  std::shared_ptr<Label> noResultsLabel() const {
    // A label that exists but is hidden counts as none, since layoutSubviews keeps it after rows
    // return.
    return noResults_ && !noResults_->isHidden() && noResults_->superview() == this ? noResults_
                                                                                    : nullptr;
  }

 private:
  bool showsNoResults() {
    auto controller = controller_.lock();
    // An idle search or an empty text is no failed search, so an empty table says nothing then.
    if (!controller || !controller->isActive() || !controller->searchBar() ||
        controller->searchBar()->text().empty()) {
      return false;
    }
    // One row in any section settles it. A table with no sections at all counts as empty.
    for (int s = 0; s < numberOfSections(); ++s) {
      if (numberOfRowsInSection(s) > 0) return false;
    }
    return true;
  }

  std::weak_ptr<SearchDisplayController> controller_;
  std::shared_ptr<Label> noResults_;
};

}  // namespace

// The bar is held strongly and the screen weakly. The bar in turn holds this controller weakly, so
// the two don't keep each other alive.
SearchDisplayController::SearchDisplayController(
    std::shared_ptr<SearchBar> searchBar, const std::shared_ptr<ViewController>& contentsController)
    : searchBar_(std::move(searchBar)), contentsController_(contentsController) {}

SearchDisplayController::~SearchDisplayController() = default;

// Separate from the constructor, because an object has no owning shared pointer yet while it is
// being built.
void SearchDisplayController::attach() {
  if (searchBar_) searchBar_->setDisplayController(self<SearchDisplayController>());
}

void SearchDisplayController::setSearchResultsDataSource(std::weak_ptr<TableViewDataSource> ds) {
  // Remembered even when there is no table yet; searchResultsTableView hands it to the table on
  // creation.
  resultsDataSource_ = ds;
  if (resultsTable_) resultsTable_->setDataSource(ds);
}

void SearchDisplayController::setSearchResultsDelegate(std::weak_ptr<TableViewDelegate> d) {
  resultsDelegate_ = d;
  if (resultsTable_) resultsTable_->setDelegate(d);
}

std::shared_ptr<TableView> SearchDisplayController::searchResultsTableView() {
  if (!resultsTable_) {
    // The member is set before the delegate is called, so a delegate that asks for the table
    // during the call gets this one and not a second. The frame is provisional; showResults places
    // the table.
    resultsTable_ = std::make_shared<SearchResultsTableView>(Rect(0, 0, 320, 400),
                                                             weakSelf<SearchDisplayController>());
    resultsTable_->setAutoresizingMask(kAutoresizingFlexibleWidth | kAutoresizingFlexibleHeight);
    resultsTable_->setDataSource(resultsDataSource_);
    resultsTable_->setDelegate(resultsDelegate_);
    // Told last, when the data source and delegate are already set, so what the delegate changes
    // on the table is not overwritten here.
    if (auto d = delegate_.lock()) {
      d->searchDisplayControllerDidLoadSearchResultsTableView(*this, *resultsTable_);
    }
  }
  return resultsTable_;
}

std::shared_ptr<Label> SearchDisplayController::noResultsLabel() const {
  auto* table = dynamic_cast<SearchResultsTableView*>(resultsTable_.get());
  return table ? table->noResultsLabel() : nullptr;
}

void SearchDisplayController::setActiveAnimated(bool active, bool animated) {
  (void)animated;
  // Asking for the present state does nothing, so the delegate gets no second round of begin or
  // end calls.
  if (active == active_) return;
  auto keep = self<SearchDisplayController>();
  auto d = delegate_.lock();
  if (active) {
    if (d) d->searchDisplayControllerWillBeginSearch(*this);
    active_ = true;
    if (searchBar_) searchBar_->setShowsCancelButton(true);
    if (d) d->searchDisplayControllerDidBeginSearch(*this);
    // Text that was in the bar before the search began shows its results at once. With an empty
    // bar the table waits for searchBarTextChanged.
    if (searchBar_ && !searchBar_->text().empty()) showResults();
  } else {
    if (d) d->searchDisplayControllerWillEndSearch(*this);
    hideResults();
    // Cleared before the field gives up focus, so a text change reported during that step finds
    // the search over and cannot bring the table back.
    active_ = false;
    if (searchBar_) {
      searchBar_->resignFirstResponder();
      searchBar_->setShowsCancelButton(false);
    }
    if (d) d->searchDisplayControllerDidEndSearch(*this);
  }
}

std::shared_ptr<Toolbar> SearchDisplayController::toolbarForResultsPopover() const {
  if (!isPad() || !searchBar_ || !searchBar_->window()) return nullptr;
  // The toolbar need not be the direct parent; the nearest one up the chain is taken.
  for (View* v = searchBar_->superview(); v; v = v->superview()) {
    if (auto* toolbar = dynamic_cast<Toolbar*>(v)) return toolbar->self<Toolbar>();
  }
  return nullptr;
}

void SearchDisplayController::showResults() {
  auto table = searchResultsTableView();
  auto contents = contentsController_.lock();
  if (!contents) return;
  auto keep = self<SearchDisplayController>();
  auto d = delegate_.lock();
  // When results are already up, no toolbar is looked for and the call falls through to a plain
  // reload, so a second popover is never opened.
  auto toolbar = showingResults_ ? nullptr : toolbarForResultsPopover();
  if (toolbar) {
    if (d) d->searchDisplayControllerWillShowSearchResultsTableView(*this, *table);
    // A popover 320 points wide under the bar, as tall as the window allows;
    // the toolbar, the bar on it included, stays usable while it is open.
    auto holder = std::make_shared<ViewController>();
    holder->setView(table);
    const Rect anchor = searchBar_->convertRectToView(searchBar_->bounds(), nullptr);
    // Leaves 40 points free below and stays between 100 and 600. In a window 768 high with the bar
    // ending at 64, the 664 left is cut to 600; in one 500 high it is 396.
    const double height =
        std::clamp(searchBar_->window()->bounds().height - anchor.maxY() - 40, 100.0, 600.0);
    resultsPopover_ = std::make_shared<PopoverController>(holder);
    resultsPopover_->setPopoverContentSize(Size(320, height));
    resultsPopover_->setDelegate(self<SearchDisplayController>());
    resultsPopover_->setPassthroughViews({toolbar});
    resultsPopover_->presentPopoverFromRectInViewPermittedArrowDirectionsAnimated(
        searchBar_->bounds(), *searchBar_, kPopoverArrowDirectionUp, true);
    table->setHidden(false);
    // Set before the reload and the "did show" call, so code run by either sees the results as
    // showing.
    showingResults_ = true;
    table->reloadData();
    if (d) d->searchDisplayControllerDidShowSearchResultsTableView(*this, *table);
    return;
  }
  if (!showingResults_) {
    if (d) d->searchDisplayControllerWillShowSearchResultsTableView(*this, *table);
    auto view = contents->view();
    // Below the bar when the bar lies in the screen's view.
    double top = 0;
    // A bar outside this view leaves top at 0 and the table fills the view. A bar ending at 108 in
    // a view 480 high gives a table 372 high that starts at 108.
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
  // Makes repeated calls harmless: searchBarTextChanged calls this for each empty text and
  // setActiveAnimated at each end, whether or not a table is up.
  if (!showingResults_ || !resultsTable_) return;
  auto keep = self<SearchDisplayController>();
  auto d = delegate_.lock();
  if (d) d->searchDisplayControllerWillHideSearchResultsTableView(*this, *resultsTable_);
  // Moving the pointer out leaves the member null, and the delegate is cleared before dismissing.
  // A late dismissal notice therefore can't match in popoverControllerDidDismissPopover and end
  // the search, which must go on when only the text was emptied.
  if (auto popover = std::move(resultsPopover_)) {
    popover->setDelegate({});
    popover->dismissPopoverAnimated(true);
  }
  // Only taken off the screen; the controller keeps the table and uses it again for the next text.
  resultsTable_->removeFromSuperview();
  showingResults_ = false;
  if (d) d->searchDisplayControllerDidHideSearchResultsTableView(*this, *resultsTable_);
}

void SearchDisplayController::searchBarDidBeginEditing() {
  if (!active_) setActiveAnimated(true, true);
}

void SearchDisplayController::searchBarTextChanged() {
  // Changes outside a search are dropped here; setActiveAnimated looks at the text itself when a
  // search begins.
  if (!active_ || !searchBar_) return;
  auto keep = self<SearchDisplayController>();
  // A copy, because text() returns a reference and the delegate may change the bar's text while it
  // is being asked.
  const std::string text = searchBar_->text();
  if (text.empty()) {
    hideResults();
    return;
  }
  auto d = delegate_.lock();
  // The answer matters only while the table is up. The first showing reloads regardless, through
  // showResults.
  const bool reload = !d || d->searchDisplayControllerShouldReloadTableForSearchString(*this, text);
  if (!showingResults_)
    showResults();
  else if (reload)
    searchResultsTableView()->reloadData();
}

void SearchDisplayController::popoverControllerDidDismissPopover(PopoverController& popover) {
  // A notice from a popover other than the current one must not end the search.
  if (&popover != resultsPopover_.get()) return;
  setActiveAnimated(false, true);
}

void SearchDisplayController::searchBarCancelTapped() {
  // With text in the bar, this comes back through searchBarTextChanged and hides the results
  // first, so the delegate hears of the hiding before the end of the search. Calling
  // setActive(false) directly reports the coming end first and leaves the text in the bar.
  if (searchBar_) searchBar_->setText("");
  setActiveAnimated(false, true);
}

}  // namespace ui
