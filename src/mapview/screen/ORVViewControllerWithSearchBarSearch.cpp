// The in-map search of the map screen's base: requests to the search thread,
// the phone's and the tablet's search states, the results as they come back
// and the choice of a result.
#include <algorithm>
#include <cctype>

#include <nlohmann/json.hpp>

#include "catalogue/lists/ORVMapDatabasePool.h"
#include "catalogue/model/ORVMap.h"
#include "mapview/screen/ORVViewControllerWithSearchBar.h"
#include "menu/analytics/ORVAnalytics.h"
#include "places/ORVGenericMapObject.h"
#include "places/ORVSearchThread.h"
#include "platform/base/RunLoop.h"
#include "platform/base/UserDefaults.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PopoverController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "shell/ORVAppType.h"
#include "shell/ORVCLLocation.h"
#include "shell/ORVDeviceInformationSingleton.h"

namespace {

// The web-analytics category of the in-map search ("‐" is U+2010).
constexpr const char* kWebCategory = "in\u2010map_search";
// The tag of the spinner in a search bar's field.
constexpr int kSearchSpinnerTag = 7305;

std::string trim(const std::string& text) {
  const auto isBlank = [](unsigned char c) { return std::isspace(c) != 0; };
  auto begin = std::find_if_not(text.begin(), text.end(), isBlank);
  auto end = std::find_if_not(text.rbegin(), std::string::const_reverse_iterator(begin), isBlank);
  return std::string(begin, end.base());
}

// Characters of a UTF-8 text (what the platform's length counts for the
// texts of a search bar, short of surrogate pairs).
std::size_t characterCount(const std::string& text) {
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

// The small spinner at the right end of a search bar's field while a request
// is in flight; the tablet's sits 7 points further left.
void setActivityIndicatorVisible(ui::SearchBar& bar, bool visible, bool fixIOS8 = false) {
  auto field = bar.searchField();
  if (!field) return;
  auto present = field->viewWithTag(kSearchSpinnerTag);
  if (!visible) {
    if (present) present->removeFromSuperview();
    return;
  }
  if (present) return;
  auto spinner = std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorViewStyle::Gray);
  spinner->setTag(kSearchSpinnerTag);
  const ui::Rect b = field->bounds();
  const double shift = fixIOS8 ? 7 : 0;
  spinner->setCenter({b.width - 24 - shift, b.height / 2});
  spinner->setAutoresizingMask(ui::kAutoresizingFlexibleLeftMargin);
  spinner->startAnimating();
  field->addSubview(spinner);
}

bool activeMapHasIndex() {
  auto map = ORVMapDatabasePool::sharedInstance()->activeMap();
  return map && map->supportsQuarrix();
}

}  // namespace

std::shared_ptr<ORVSearchThread> ORVViewControllerWithSearchBar::searchThread() const {
  return searchThread_ ? searchThread_ : ORVSearchThread::sharedInstance();
}

std::shared_ptr<ORVAnalytics> ORVViewControllerWithSearchBar::analytics() const {
  return analytics_ ? analytics_ : ORVAnalytics::sharedInstance();
}

void ORVViewControllerWithSearchBar::trackWebEvent(const std::string& action,
                                                   const std::string& label, std::int64_t value) {
  if (auto a = analytics()) a->trackWebEventActionLabelValue(kWebCategory, action, label, value);
}

// --- Requests ---------------------------------------------------------------

void ORVViewControllerWithSearchBar::startSearchWithTextSortCriteria(const std::string& text,
                                                                     std::int64_t sortCriteria) {
  if (popoverController_) popoverController_->dismissPopoverAnimated(false);
  const std::string term = trim(text);
  currentTextLength_ = characterCount(term);
  currentText_ = term;
  auto thread = searchThread();
  if (thread) thread->setDelegate(self<ORVViewControllerWithSearchBar>());
  auto table = mySearchController_ ? mySearchController_->searchResultsTableView() : nullptr;
  if (currentTextLength_ < 2) {
    if (searchTableController_) searchTableController_->setOrvTableDataSet(std::nullopt);
    if (table) {
      table->setTableHeaderView(nullptr);
      table->reloadData();
    }
    return;
  }
  ORVSearchParameter parameter;
  parameter.searchTerm = term;
  parameter.sortCriteria = static_cast<std::int32_t>(sortCriteria);
  if (displaySearchBar_) {
    setActivityIndicatorVisible(*displaySearchBar_, true, fixIOS8iPadPOISearchIndicator_);
  }
  if (thread) thread->performSearchText(std::move(parameter));
}

void ORVViewControllerWithSearchBar::searchBarTextDidChange(ui::SearchBar&,
                                                            const std::string& text) {
  startSearchWithTextSortCriteria(text, selectedSortState_);
}

bool ORVViewControllerWithSearchBar::searchBarShouldChangeTextInRangeReplacementText(
    ui::SearchBar&, const ui::Range&, const std::string&) {
  // Typing leaves a chosen category (the result table's guide node, which
  // this list does not have yet).
  return true;
}

void ORVViewControllerWithSearchBar::resetMapSearch() {
  if (searchTableController_) searchTableController_->setOrvTableDataSet(std::nullopt);
  if (navigationBarSearchBar_) navigationBarSearchBar_->setText("");
  if (displaySearchBar_) displaySearchBar_->setText("");
  if (ui::isPad()) {
    navigationBarSearchBarTextiPad_.clear();
    if (mySearchController_) {
      mySearchController_->searchBar()->setText("");
      mySearchController_->searchBar()->setShowsSearchResultsButton(false);
    }
  }
}

void ORVViewControllerWithSearchBar::hideSearchBarKeyboard() {
  if (ui::isPad() || !mySearchController_) return;
  mySearchController_->searchBar()->resignFirstResponder();
}

// --- The phone's result table -----------------------------------------------

void ORVViewControllerWithSearchBar::addSearchResultTableViewAsSubview() {
  if (ui::isPad() || !mySearchController_) return;
  if (auto* nav = navigationController()) nav->setToolbarHidden(false);
  auto table = mySearchController_->searchResultsTableView();
  const ui::Rect b = view()->bounds();
  table->setHidden(false);
  table->setFrame(ui::Rect(0, 64, b.width, b.height - 20 - 44));
  view()->addSubview(table);
}

void ORVViewControllerWithSearchBar::removeSearchResultsTableViewFromSuperView() {
  if (ui::isPad() || !mySearchController_) return;
  if (auto* nav = navigationController()) nav->setToolbarHidden(true);
  auto table = mySearchController_->searchResultsTableView();
  table->setHidden(true);
  table->removeFromSuperview();
}

void ORVViewControllerWithSearchBar::makeShowOnMapItemIfNeeded() {
  if (showOnMapItem_) return;
  showOnMapItem_ = ui::BarButtonItem::withImage(
      ui::imageNamed("showonmap.png"), ui::BarButtonItemStyle::Bordered,
      screenAction(&ORVViewControllerWithSearchBar::tappedMapButtonInSearch,
                   "tappedMapButtonInSearch:"));
  showOnMapItem_->setWidth(34);
}

// --- Search bar and search display ------------------------------------------

bool ORVViewControllerWithSearchBar::searchBarShouldBeginEditing(ui::SearchBar& bar) {
  if (ui::isPad()) {
    saveMapEntryNoteChangesIfNeeded();
    return true;
  }
  if (&bar != navigationBarSearchBar_.get()) return true;
  // The navigation bar's search bar never takes the keyboard: the search
  // display's bar comes in under the status bar instead.
  if (auto* nav = navigationController()) nav->setNavigationBarHidden(true);
  view()->addSubview(displaySearchBar_);
  displaySearchBar_->becomeFirstResponder();
  mySearchController_->setActiveAnimated(true, true);
  return false;
}

void ORVViewControllerWithSearchBar::searchBarTextDidBeginEditing(ui::SearchBar&) {
  if (!ui::isPad() || !navigationBarSearchBarTextiPad_.empty() || !mySearchController_) return;
  // A space and back makes the display show its (empty) results at once.
  auto bar = mySearchController_->searchBar();
  bar->setText(" ");
  std::weak_ptr<ui::SearchBar> weak = bar;
  base::RunLoop::main().performAfter("ORVViewControllerWithSearchBar.space", 0, [weak] {
    if (auto b = weak.lock()) b->setText("");
  });
}

void ORVViewControllerWithSearchBar::searchBarCancelButtonClicked(ui::SearchBar& bar) {
  setToolbarItems({});
  removeSearchResultsTableViewFromSuperView();
  if (searchTableController_) searchTableController_->setOrvTableDataSet(std::nullopt);
  bar.setText("");
  trackWebEvent(
      "/mapview/search\\results_changesortto",
      navigationBarSearchBar_ ? navigationBarSearchBar_->text() : "",
      static_cast<std::int64_t>(searchTableController_ ? searchTableController_->rowCount() : 0));
}

void ORVViewControllerWithSearchBar::searchDisplayControllerWillBeginSearch(
    ui::SearchDisplayController&) {
  if (auto thread = searchThread()) thread->setSearchMap(searchMap_);
  if (!ui::isPad() && navigationBarSearchBar_) {
    displaySearchBar_->setText(navigationBarSearchBar_->text());
  }
  // The sort and filter bar is not built yet: no header.
  mySearchController_->searchResultsTableView()->setTableHeaderView(nullptr);
}

void ORVViewControllerWithSearchBar::searchDisplayControllerDidBeginSearch(
    ui::SearchDisplayController&) {
  if (!ui::isPad()) {
    if (navigationBarSearchBar_) displaySearchBar_->setText(navigationBarSearchBar_->text());
    auto table = mySearchController_->searchResultsTableView();
    if (searchTableController_ && searchTableController_->rowCount() > 0 &&
        table->numberOfRowsInSection(0) > 0) {
      if (ORVAppType::supportMapDownload()) makeShowOnMapItemIfNeeded();
      if (showOnMapItem_) setToolbarItems({showOnMapItem_});
    }
  } else if (!navigationBarSearchBarTextiPad_.empty()) {
    // With no kept text the bar holds the space that searchBarTextDidBeginEditing
    // put there (the kit begins the search after telling the delegate), and
    // takes the empty text on the next pass.
    mySearchController_->searchBar()->setText(navigationBarSearchBarTextiPad_);
  }
  addSearchResultTableViewAsSubview();
}

void ORVViewControllerWithSearchBar::searchDisplayControllerWillEndSearch(
    ui::SearchDisplayController&) {
  endingSearch_ = true;
  if (auto thread = searchThread()) {
    if (thread->delegate().get() == static_cast<ORVSearchThreadDelegate*>(this)) {
      thread->setDelegate({});
    }
  }
  setActivityIndicatorVisible(*mySearchController_->searchBar(), false);
  if (ui::isPad()) {
    navigationBarSearchBarTextiPad_ = mySearchController_->searchBar()->text();
    return;
  }
  if (auto* nav = navigationController()) nav->setNavigationBarHidden(false);
  displaySearchBar_->resignFirstResponder();
  displaySearchBar_->removeFromSuperview();
  if (navigationBarSearchBar_) navigationBarSearchBar_->setText(displaySearchBar_->text());
}

void ORVViewControllerWithSearchBar::searchDisplayControllerDidEndSearch(
    ui::SearchDisplayController&) {
  endingSearch_ = false;
  if (!ui::isPad()) {
    // The result table goes with the display (the kit only removes it while
    // it shows results itself) and the toolbar with it.
    removeSearchResultsTableViewFromSuperView();
    return;
  }
  if (keepSearchTermAfterSearchDidFinish_) {
    keepSearchTermAfterSearchDidFinish_ = false;
  } else {
    resetMapSearch();
  }
}

void ORVViewControllerWithSearchBar::searchDisplayControllerWillShowSearchResultsTableView(
    ui::SearchDisplayController&, ui::TableView& table) {
  table.setAlpha(1);
  if (ui::isPad()) {
    table.setContentInset({});
    table.setScrollIndicatorInsets({});
  }
}

void ORVViewControllerWithSearchBar::searchDisplayControllerDidHideSearchResultsTableView(
    ui::SearchDisplayController& c, ui::TableView&) {
  // The kit still reports the display active while it ends; the table goes
  // back over the map only while the search goes on (its text was emptied).
  if (c.isActive() && !endingSearch_) addSearchResultTableViewAsSubview();
}

// --- Results ----------------------------------------------------------------

ORVSearchResults ORVViewControllerWithSearchBar::sortedArrayAsSetInSortbar(
    const ORVSearchResults& rows) {
  ORVSearchResults sorted = rows;
  const auto byNames = [](const ORVGenericMapObject& a, const ORVGenericMapObject& b) {
    if (a.nameOrder1() != b.nameOrder1()) return a.nameOrder1() < b.nameOrder1();
    return a.nameOrder2() < b.nameOrder2();
  };
  auto& defaults = base::UserDefaults::standard();
  if (selectedSortState_ == relevanceSortOptionIndex_) {
    std::stable_sort(sorted.begin(), sorted.end(), [&](const auto& a, const auto& b) {
      if (a->sortScore() != b->sortScore()) return a->sortScore() > b->sortScore();
      if (a->distanceFromCurrentLocation() != b->distanceFromCurrentLocation()) {
        return a->distanceFromCurrentLocation() < b->distanceFromCurrentLocation();
      }
      return byNames(*a, *b);
    });
    defaults.setBool("searchorderkey", false);
    defaults.setBool("searchorderrelevkey", true);
    return sorted;
  }
  // The sort fields of maps searched through their database: 0 the map's
  // own order, 1 the distance, each then by name.
  if (selectedSortState_ == 0) {
    std::stable_sort(sorted.begin(), sorted.end(), [&](const auto& a, const auto& b) {
      if (a->sortOrder() != b->sortOrder()) return a->sortOrder() < b->sortOrder();
      return byNames(*a, *b);
    });
    defaults.setBool("searchorderkey", true);
    defaults.setBool("searchorderrelevkey", false);
  } else if (selectedSortState_ == 1) {
    std::stable_sort(sorted.begin(), sorted.end(), [&](const auto& a, const auto& b) {
      if (a->distanceFromCurrentLocation() != b->distanceFromCurrentLocation()) {
        return a->distanceFromCurrentLocation() < b->distanceFromCurrentLocation();
      }
      return byNames(*a, *b);
    });
    defaults.setBool("searchorderkey", false);
    defaults.setBool("searchorderrelevkey", false);
  }
  return sorted;
}

void ORVViewControllerWithSearchBar::getSearchResultsFromThread(const ORVSearchResults& results) {
  if (!mySearchController_ || !searchTableController_) return;
  auto bar = mySearchController_->searchBar();
  setActivityIndicatorVisible(*bar, false);
  const bool hasIndex = activeMapHasIndex();
  std::size_t n = results.size();
  // A late answer to a text since shortened to one character.
  if (currentTextLength_ <= 1 && !hasIndex) n = 0;
  if (bar->text().empty()) return;

  auto table = mySearchController_->searchResultsTableView();
  const bool padIOS8 = ui::isPad() && ORVDeviceInformationSingleton::isIOS8Version();
  if (n < 2) {
    table->setTableHeaderView(nullptr);
    setToolbarItems({});
    if (padIOS8) {
      table->setContentInset({44, 0, 0, 0});
      table->setContentOffset({0, -44});
    } else {
      table->setContentOffset({0, 0});
    }
  } else {
    table->setTableHeaderView(nullptr);
    if (n <= 4 && !padIOS8) {
      const double header = table->tableHeaderView() ? table->tableHeaderView()->frame().height : 0;
      const double b =
          view()->bounds().height + header - static_cast<double>(n) * table->rowHeight();
      if (b > 0) table->setContentInset({0, 0, b, 0});
    }
    if (!ui::isPad()) {
      makeShowOnMapItemIfNeeded();
      setToolbarItems({showOnMapItem_});
    }
  }
  if (n < 1) {
    searchTableController_->setOrvTableDataSet(std::nullopt);
  } else {
    searchTableController_->setOrvTableDataSet(hasIndex ? results
                                                        : sortedArrayAsSetInSortbar(results));
  }
  trackWebEvent("/mapview/search\\results_sortedby", selectedSortState_ != 0 ? "distance" : "name",
                static_cast<std::int64_t>(searchTableController_->rowCount()));
  table->reloadData();
  if (padIOS8) {
    if (table->tableHeaderView()) {
      table->setContentInset({44, 0, 0, 0});
      table->setContentOffset({0, -44});
    }
  } else {
    table->setContentOffset({0, 0});
  }
}

void ORVViewControllerWithSearchBar::getMapSearchResultsFromThread(
    const ORVSectionedList<ORVMap>&) {}

void ORVViewControllerWithSearchBar::didSelectObject(
    const std::shared_ptr<ORVGenericMapObject>& place) {
  if (ui::isPad()) keepSearchTermAfterSearchDidFinish_ = true;
  const ORVSearchResults rows = searchTableController_ && searchTableController_->orvTableDataSet()
                                    ? *searchTableController_->orvTableDataSet()
                                    : ORVSearchResults{};
  if (mySearchController_) mySearchController_->setActiveAnimated(false, true);
  // The tablet has no navigation-bar search bar: its term is the text searched.
  const std::string q =
      ui::isPad() ? currentText_ : (navigationBarSearchBar_ ? navigationBarSearchBar_->text() : "");
  const auto n = static_cast<std::int64_t>(rows.size());
  const auto found = std::find(rows.begin(), rows.end(), place);
  const auto i = static_cast<std::int64_t>(found - rows.begin());
  trackWebEvent("/mapview/search\\results_selectitem", q, n);
  trackWebEvent("/mapview/search\\results_positionselected", std::to_string(i), n);
  if (!place) return;

  showMapObjectOnMap(place);
  const double d = place->distanceFromCurrentLocation();
  trackWebEvent("/search/", "select_an_item", d <= 2000 ? 1 : 2);
  trackWebEvent("/mapview/search\\results_selecteddistance", "distance",
                static_cast<std::int64_t>(d));
  trackWebEvent("/mapview/search\\results_selectedtype",
                std::to_string(place->mapObjectRootTypeId()), -1);

  // An absent value leaves out its own pair.
  nlohmann::json properties = nlohmann::json::object();
  if (place->uniqueId()) properties["Orvane uniqueID"] = *place->uniqueId();
  if (!q.empty()) properties["Orvane search query"] = q;
  properties["Orvane did tap detail disclosure in cell"] = false;
  properties["Orvane number results in mapobj list"] = n;
  properties["Orvane position in mapobj list"] = i;
  properties["Orvane mapobj root category id"] = place->mapObjectRootTypeId();
  properties["Orvane mapobj category id"] = place->mapObjectTypeId();
  properties["Orvane screen type"] = "search";
  if (auto map = ORVMapDatabasePool::sharedInstance()->mapForCoordinate(place->coordinate())) {
    properties["Orvane mapID"] = map->mapId();
  }
  if (auto a = analytics()) {
    a->trackEventAtLocationProperties("tap: mapobj in mapobj list", place->location(), &properties);
  }
}
