#pragma once

#include <memory>
#include <string>

#include "platform/ui/Object.h"
#include "platform/ui/PopoverController.h"

namespace ui {

class Label;
class SearchBar;
class SearchDisplayController;
class TableView;
class TableViewDataSource;
class TableViewDelegate;
class Toolbar;
class ViewController;

class SearchDisplayDelegate {
 public:
  virtual ~SearchDisplayDelegate() = default;
  virtual void searchDisplayControllerWillBeginSearch(SearchDisplayController& c) { (void)c; }
  virtual void searchDisplayControllerDidBeginSearch(SearchDisplayController& c) { (void)c; }
  virtual void searchDisplayControllerWillEndSearch(SearchDisplayController& c) { (void)c; }
  virtual void searchDisplayControllerDidEndSearch(SearchDisplayController& c) { (void)c; }
  virtual void searchDisplayControllerDidLoadSearchResultsTableView(SearchDisplayController& c,
                                                                    TableView& table) {
    (void)c, (void)table;
  }
  virtual void searchDisplayControllerWillShowSearchResultsTableView(SearchDisplayController& c,
                                                                     TableView& table) {
    (void)c, (void)table;
  }
  virtual void searchDisplayControllerDidShowSearchResultsTableView(SearchDisplayController& c,
                                                                    TableView& table) {
    (void)c, (void)table;
  }
  virtual void searchDisplayControllerWillHideSearchResultsTableView(SearchDisplayController& c,
                                                                     TableView& table) {
    (void)c, (void)table;
  }
  virtual void searchDisplayControllerDidHideSearchResultsTableView(SearchDisplayController& c,
                                                                    TableView& table) {
    (void)c, (void)table;
  }
  virtual bool searchDisplayControllerShouldReloadTableForSearchString(SearchDisplayController& c,
                                                                       const std::string& text) {
    (void)c, (void)text;
    return true;
  }
};

// Runs a search over a screen (the contents controller): while active, the
// search bar shows its cancel button and, as soon as it holds text, a table
// of results (own data source and delegate) covers the screen below the
// bar. On a tablet, when the bar lies on a toolbar, the results show instead
// in a popover under the bar, the toolbar stays usable, and a tap outside
// them ends the search.
// Editing the bar activates it; its cancel button deactivates it. While
// active with a text in the bar, a results table without any row shows
// "No Results" (after each layout of the table, so also when its owner
// reloads it).
// Main thread only.
class SearchDisplayController : public Object, public PopoverControllerDelegate {
 public:
  static constexpr const char* kNoResultsText = "No Results";

  SearchDisplayController(std::shared_ptr<SearchBar> searchBar,
                          const std::shared_ptr<ViewController>& contentsController);
  ~SearchDisplayController() override;

  // Connects the bar to this controller (call once after making it).
  void attach();

  std::shared_ptr<SearchBar> searchBar() const { return searchBar_; }
  std::shared_ptr<ViewController> searchContentsController() const {
    return contentsController_.lock();
  }
  std::weak_ptr<SearchDisplayDelegate> delegate() const { return delegate_; }
  void setDelegate(std::weak_ptr<SearchDisplayDelegate> delegate) {
    delegate_ = std::move(delegate);
  }
  std::weak_ptr<TableViewDataSource> searchResultsDataSource() const { return resultsDataSource_; }
  void setSearchResultsDataSource(std::weak_ptr<TableViewDataSource> ds);
  std::weak_ptr<TableViewDelegate> searchResultsDelegate() const { return resultsDelegate_; }
  void setSearchResultsDelegate(std::weak_ptr<TableViewDelegate> d);
  // Made on first use.
  std::shared_ptr<TableView> searchResultsTableView();
  bool isActive() const { return active_; }
  void setActive(bool active) { setActiveAnimated(active, false); }
  void setActiveAnimated(bool active, bool animated);
  bool isShowingResults() const { return showingResults_; }
  // The "No Results" label while the results table shows it, else null.
  std::shared_ptr<Label> noResultsLabel() const;

  // From the search bar.
  void searchBarDidBeginEditing();
  void searchBarTextChanged();
  void searchBarCancelTapped();

  // The results popover, while the results show in one.
  std::shared_ptr<PopoverController> searchResultsPopover() const { return resultsPopover_; }
  void popoverControllerDidDismissPopover(PopoverController& popover) override;

 private:
  void showResults();
  void hideResults();
  // The toolbar the bar lies on when the results show in a popover.
  std::shared_ptr<Toolbar> toolbarForResultsPopover() const;

  std::shared_ptr<SearchBar> searchBar_;
  std::weak_ptr<ViewController> contentsController_;
  std::weak_ptr<SearchDisplayDelegate> delegate_;
  std::weak_ptr<TableViewDataSource> resultsDataSource_;
  std::weak_ptr<TableViewDelegate> resultsDelegate_;
  std::shared_ptr<TableView> resultsTable_;
  std::shared_ptr<PopoverController> resultsPopover_;
  bool active_ = false;
  bool showingResults_ = false;
};

}  // namespace ui
