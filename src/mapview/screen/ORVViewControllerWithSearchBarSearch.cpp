// The in-map search of the map screen's base: requests to the search thread,
// the phone's and the tablet's search states, the results as they come back
// and the choice of a result.
#include <algorithm>
#include <cctype>

#include <nlohmann/json.hpp>

#include "catalogue/lists/ORVMapDatabasePool.h"
#include "catalogue/model/ORVMap.h"
#include "guide/ORVFilterBarUtil.h"
#include "guide/ORVGuideStructure.h"
#include "hub/ORVHubPersistController.h"
#include "mapview/screen/ORVViewControllerWithSearchBar.h"
#include "menu/analytics/ORVAnalytics.h"
#include "menu/usage/ORVDataCollectionMapObject.h"
#include "places/ORVGenericMapObject.h"
#include "places/ORVMapObjectType.h"
#include "places/ORVMapObjectTypeFactory.h"
#include "places/ORVSearchThread.h"
#include "platform/base/RunLoop.h"
#include "platform/base/UserDefaults.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PopoverController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "shell/ORVAppType.h"
#include "shell/ORVCLLocation.h"
#include "shell/ORVDeviceInformationSingleton.h"

namespace {

// The web-analytics category of the in-map search ("‐" is U+2010).
constexpr const char* kWebCategory = "in\u2010map_search";

std::string trim(const std::string& text) {
  // The parameter is an unsigned char because std::isspace is undefined for negative values, which
  // the bytes of a UTF-8 text can be where char is signed.
  const auto isBlank = [](unsigned char c) { return std::isspace(c) != 0; };
  auto begin = std::find_if_not(text.begin(), text.end(), isBlank);
  // The backward search stops at begin, so a text of blanks alone gives an empty string instead of
  // running past the front. "  ab " gives "ab"; blanks between words stay.
  auto end = std::find_if_not(text.rbegin(), std::string::const_reverse_iterator(begin), isBlank);
  return std::string(begin, end.base());
}

// Characters of a UTF-8 text (what the platform's length counts for the
// texts of a search bar, short of surrogate pairs).
std::size_t characterCount(const std::string& text) {
  // Continuation bytes have the form 10xxxxxx, so counting the others counts each character once:
  // "é" is the two bytes C3 A9 and counts as 1. The two-character minimum of a search therefore
  // holds for accented letters too.
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

// The spinner of the screen's search bars (all of them are ORVSearchBars).
void setActivityIndicatorVisible(ui::SearchBar& bar, bool visible) {
  // A bar of another class fails the cast and is left as it is.
  if (auto* search = dynamic_cast<ORVSearchBar*>(&bar))
    search->setActivityIndicatorVisible(visible);
}

// False as well when no map is active. The answer decides who sorts: with an index the order of
// the search thread's answer is kept and a new sort means a new search; without one the rows are
// sorted on this screen.
bool activeMapHasIndex() {
  auto map = ORVMapDatabasePool::sharedInstance()->activeMap();
  return map && map->supportsQuarrix();
}

}  // namespace

// A thread set on this screen wins over the shared one. The callers check the result for null
// before using it.
std::shared_ptr<ORVSearchThread> ORVViewControllerWithSearchBar::searchThread() const {
  return searchThread_ ? searchThread_ : ORVSearchThread::sharedInstance();
}

std::shared_ptr<ORVAnalytics> ORVViewControllerWithSearchBar::analytics() const {
  return analytics_ ? analytics_ : ORVAnalytics::sharedInstance();
}

void ORVViewControllerWithSearchBar::trackWebEvent(const std::string& action,
                                                   const std::string& label, std::int64_t value) {
  // With no analytics object the event is dropped without a word, so callers need no check of
  // their own.
  if (auto a = analytics()) a->trackWebEventActionLabelValue(kWebCategory, action, label, value);
}

// --- Requests ---------------------------------------------------------------

void ORVViewControllerWithSearchBar::startSearchWithTextSortCriteria(const std::string& text,
                                                                     std::int64_t sortCriteria) {
  if (popoverController_) popoverController_->dismissPopoverAnimated(false);
  // The trimmed term and its length outlive this call.
  // horizontalScrollBarSortOrderSegmentedControllChanged repeats the search with currentText_,
  // didSelectObject reports it on the tablet, and getSearchResultsFromThread uses the length to
  // judge a late answer.
  const std::string term = trim(text);
  currentTextLength_ = characterCount(term);
  currentText_ = term;
  auto thread = searchThread();
  // The delegate is set again for each request because searchDisplayControllerWillEndSearch takes
  // it away. Without this the answers of the next search would not reach this screen.
  if (thread) thread->setDelegate(self<ORVViewControllerWithSearchBar>());
  if (thread && searchTableController_) searchTableController_->setSearchThread(thread);
  auto table = mySearchController_ ? mySearchController_->searchResultsTableView() : nullptr;
  // Short terms empty the table here and never reach the thread. " a " is trimmed to "a", has
  // length 1 and ends at this check; "ab" goes on.
  if (currentTextLength_ < 2) {
    if (searchTableController_) searchTableController_->setOrvTableDataSet({});
    if (table) {
      table->setTableHeaderView(nullptr);
      table->reloadData();
    }
    return;
  }
  ORVSearchParameter parameter;
  parameter.searchTerm = term;
  parameter.sortCriteria = static_cast<std::int32_t>(sortCriteria);
  // The spinner starts before the request is handed over, so that it cannot be switched on after
  // its own answer. getSearchResultsFromThread and searchDisplayControllerWillEndSearch stop it.
  if (displaySearchBar_) displaySearchBar_->setActivityIndicatorVisible(true);
  if (thread) thread->performSearchText(std::move(parameter));
}

void ORVViewControllerWithSearchBar::searchBarTextDidChange(ui::SearchBar&,
                                                            const std::string& text) {
  // Each edit is a full new request in the sort chosen at that moment, or in sort 0 while there is
  // no sort bar.
  startSearchWithTextSortCriteria(text, selectedSortState());
}

bool ORVViewControllerWithSearchBar::searchBarShouldChangeTextInRangeReplacementText(
    ui::SearchBar&, const ui::Range&, const std::string&) {
  // Typing leaves a chosen category.
  if (searchTableController_) searchTableController_->setGuideStructure(nullptr);
  return true;
}

// Returns the screen to the state before any search. On the tablet
// searchDisplayControllerDidEndSearch calls it unless the term is to be kept.
void ORVViewControllerWithSearchBar::resetMapSearch() {
  mapGuideStructure_.reset();
  lastFilteredObject_.reset();
  if (searchTableController_) {
    searchTableController_->setOrvTableDataSet({});
    searchTableController_->setGuideStructure(nullptr);
  }
  if (navigationBarSearchBar_) navigationBarSearchBar_->setText("");
  if (displaySearchBar_) displaySearchBar_->setText("");
  if (ui::isPad()) {
    // This kept text must go too, or searchDisplayControllerDidBeginSearch would put the old term
    // back into the bar at the next search.
    navigationBarSearchBarTextiPad_.clear();
    if (mySearchController_) {
      mySearchController_->searchBar()->setText("");
      mySearchController_->searchBar()->setShowsSearchResultsButton(false);
    }
    // Dropping the bar also drops its chosen sort and type; insertFilterBarToTableHeader builds a
    // new one when it is next needed.
    scrollAndFilterBar_.reset();
  }
}

void ORVViewControllerWithSearchBar::hideSearchBarKeyboard() {
  if (ui::isPad() || !mySearchController_) return;
  mySearchController_->searchBar()->resignFirstResponder();
}

// --- The phone's result table -----------------------------------------------

void ORVViewControllerWithSearchBar::addSearchResultTableViewAsSubview() {
  // Phone only: callers shared by both devices rely on this check and call without testing the
  // device themselves.
  if (ui::isPad() || !mySearchController_) return;
  if (auto* nav = navigationController()) nav->setToolbarHidden(false);
  auto table = mySearchController_->searchResultsTableView();
  const ui::Rect b = view()->bounds();
  // The flag has to be cleared because removeSearchResultsTableViewFromSuperView hides the table
  // as well as detaching it.
  table->setHidden(false);
  // The table starts 64 points down and loses the same 20 + 44 points in height, so its lower edge
  // meets that of the view. A view 568 points high gives a table of 504.
  table->setFrame(ui::Rect(0, 64, b.width, b.height - 20 - 44));
  view()->addSubview(table);
}

// The counterpart of addSearchResultTableViewAsSubview: the toolbar and the table go together.
// Like it, this does nothing on the tablet or without a search display.
void ORVViewControllerWithSearchBar::removeSearchResultsTableViewFromSuperView() {
  if (ui::isPad() || !mySearchController_) return;
  if (auto* nav = navigationController()) nav->setToolbarHidden(true);
  auto table = mySearchController_->searchResultsTableView();
  table->setHidden(true);
  table->removeFromSuperview();
}

void ORVViewControllerWithSearchBar::makeShowOnMapItemIfNeeded() {
  // The item is built once and reused, so later answers can put the same one into the toolbar.
  if (showOnMapItem_) return;
  showOnMapItem_ = ui::BarButtonItem::withImage(
      ui::imageNamed("showonmap.png"), ui::BarButtonItemStyle::Bordered,
      screenAction(&ORVViewControllerWithSearchBar::tappedMapButtonInSearch,
                   "tappedMapButtonInSearch:"));
  showOnMapItem_->setWidth(34);
  showOnMapItem_->setAccessibilityIdentifier("search.showOnMap");
}

// --- Search bar and search display ------------------------------------------

ui::BarPosition ORVViewControllerWithSearchBar::positionForBar(ui::View&) {
  return ui::BarPosition::TopAttached;
}

bool ORVViewControllerWithSearchBar::searchBarShouldBeginEditing(ui::SearchBar& bar) {
  if (ui::isPad()) {
    // On the tablet an open note may still hold edits when the search takes the keyboard, so they
    // are saved first.
    saveMapEntryNoteChangesIfNeeded();
    return true;
  }
  // Every other bar may edit. displaySearchBar_ has to pass here, since the code below gives it
  // the keyboard and a refusal would leave the phone with no bar to type in.
  if (&bar != navigationBarSearchBar_.get()) return true;
  // The navigation bar's search bar never takes the keyboard: the search
  // display's bar comes in under the status bar instead.
  if (auto* nav = navigationController()) nav->setNavigationBarHidden(true);
  // The steps from hiding the navigation bar to activating the display are undone by
  // searchDisplayControllerWillEndSearch; a step added here needs its reverse there.
  view()->addSubview(displaySearchBar_);
  displaySearchBar_->becomeFirstResponder();
  mySearchController_->setActiveAnimated(true, true);
  return false;
}

void ORVViewControllerWithSearchBar::searchBarTextDidBeginEditing(ui::SearchBar&) {
  // A kept term needs no such nudge, because searchDisplayControllerDidBeginSearch puts it into
  // the bar and so fills the text itself.
  if (!ui::isPad() || !navigationBarSearchBarTextiPad_.empty() || !mySearchController_) return;
  // A space and back makes the display show its (empty) results at once.
  // Only the space is taken back: what the user typed meanwhile stays.
  auto bar = mySearchController_->searchBar();
  bar->setText(" ");
  // The delayed task holds the bar weakly, so it neither keeps the bar alive nor touches one that
  // has gone by the time it runs.
  std::weak_ptr<ui::SearchBar> weak = bar;
  base::RunLoop::main().performAfter("ORVViewControllerWithSearchBar.space", 0, [weak] {
    auto b = weak.lock();
    // Only one leading space is cut: if "a" was typed after it, " a" becomes "a". A text that
    // starts with anything else is left alone.
    if (b && !b->text().empty() && b->text().front() == ' ') b->setText(b->text().substr(1));
  });
}

void ORVViewControllerWithSearchBar::searchBarCancelButtonClicked(ui::SearchBar& bar) {
  setToolbarItems({});
  removeSearchResultsTableViewFromSuperView();
  if (searchTableController_) searchTableController_->setOrvTableDataSet({});
  // When this is the phone's display bar, the emptied text also reaches the navigation bar's
  // search bar, as searchDisplayControllerWillEndSearch copies it there.
  bar.setText("");
  trackWebEvent("/mapview/search\\results_changesortto",
                navigationBarSearchBar_ ? navigationBarSearchBar_->text() : "",
                static_cast<std::int64_t>(
                    searchTableController_ ? searchTableController_->orvTableDataSet().size() : 0));
}

void ORVViewControllerWithSearchBar::searchDisplayControllerWillBeginSearch(
    ui::SearchDisplayController&) {
  // The thread may be the shared one, so it is given this screen's map whenever a search begins.
  if (auto thread = searchThread()) thread->setSearchMap(searchMap_);
  // The two phone bars stand in for each other, so the term is carried over here and back again in
  // searchDisplayControllerWillEndSearch.
  if (!ui::isPad() && navigationBarSearchBar_) {
    displaySearchBar_->setText(navigationBarSearchBar_->text());
  }
  const bool positionKnown = ORVCLLocation::sharedInstance()->currentLocation().has_value();
  // The header comes back only for a resumed search: at least two rows, a known position, a text
  // in the bar and a kept term, which the tablet branch of searchDisplayControllerWillEndSearch
  // stores. If one of these fails, the old header is removed.
  if (searchTableController_ && searchTableController_->orvTableDataSet().size() > 1 &&
      positionKnown && !mySearchController_->searchBar()->text().empty() &&
      !navigationBarSearchBarTextiPad_.empty()) {
    if (shouldDisplaySortAndFilterBar()) insertFilterBarToTableHeader();
    return;
  }
  mySearchController_->searchResultsTableView()->setTableHeaderView(nullptr);
}

void ORVViewControllerWithSearchBar::searchDisplayControllerDidBeginSearch(
    ui::SearchDisplayController&) {
  if (!ui::isPad()) {
    if (navigationBarSearchBar_) displaySearchBar_->setText(navigationBarSearchBar_->text());
    auto table = mySearchController_->searchResultsTableView();
    // Rows left from an earlier search bring the map button back at once, without waiting for a
    // new answer.
    if (searchTableController_ && searchTableController_->orvTableDataSet().size() > 0 &&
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
  // This comes last, and for both devices; the method itself leaves the tablet alone.
  addSearchResultTableViewAsSubview();
}

void ORVViewControllerWithSearchBar::searchDisplayControllerWillEndSearch(
    ui::SearchDisplayController&) {
  // Stays true until searchDisplayControllerDidEndSearch. In between,
  // searchDisplayControllerDidHideSearchResultsTableView reads it so as not to put the table back
  // over the map.
  endingSearch_ = true;
  if (auto thread = searchThread()) {
    // The delegate is cleared only while it is still this screen. Another user of a shared thread
    // may have registered since, and clearing blindly would cut off its answers.
    if (thread->delegate().get() == static_cast<ORVSearchThreadDelegate*>(this)) {
      thread->setDelegate({});
    }
  }
  setActivityIndicatorVisible(*mySearchController_->searchBar(), false);
  if (ui::isPad()) {
    // The term is stored before the search has ended. It lasts only if
    // searchDisplayControllerDidEndSearch finds the keep flag set; otherwise resetMapSearch clears
    // it there.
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
  // The flag serves one ending only. didSelectObject sets it so that the term and results survive
  // the choice of a place; any other ending on the tablet resets the search.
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
    // getSearchResultsFromThread leaves insets that suit one particular answer; they are cleared
    // before the table is shown again.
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

std::int64_t ORVViewControllerWithSearchBar::selectedSortState() const {
  // No bar means state 0, which getSearchResultsFromThread reports as "name". A bar made by
  // insertFilterBarToTableHeader starts at 1, reported as "distance".
  return scrollAndFilterBar_ ? scrollAndFilterBar_->selectedSegmentedControlState() : 0;
}

// Rows that are not places move to the front in their old order and the sorted places follow. With
// a row H that is no place, [P2, H, P1] becomes [H, P1, P2] if P1 sorts before P2. Null places are
// dropped, so the result can be shorter than the input.
std::vector<ORVTableRow> ORVViewControllerWithSearchBar::sortedArrayAsSetInSortbar(
    const std::vector<ORVTableRow>& rows) {
  std::vector<ORVTableRow> sorted;
  ORVSearchResults places;
  for (const auto& row : rows) {
    if (const auto* place = std::get_if<std::shared_ptr<ORVGenericMapObject>>(&row)) {
      if (*place) places.push_back(*place);
    } else {
      sorted.push_back(row);
    }
  }
  using K = ORVSortKeyName;
  // relevanceSortOptionIndex_ is refreshed by horizontalScrollBarGetSortBarFields, so the
  // comparison relies on the fields having been asked for before the sort.
  if (selectedSortState() == relevanceSortOptionIndex_) {
    const ORVSortDescriptors then = {K::DistanceFromCurrentLocation, K::NameOrder1, K::NameOrder2};
    std::stable_sort(places.begin(), places.end(), [&](const auto& a, const auto& b) {
      // Higher scores come first, and only equal scores go on to distance and names: of scores 3,
      // 5 and 5, the two fives lead and the nearer of them is first.
      if (a->sortScore() != b->sortScore()) return a->sortScore() > b->sortScore();
      return ORVSortsBefore(*a, *b, then);
    });
    auto& defaults = base::UserDefaults::standard();
    defaults.setBool(ORVFilterBarUtil::kSearchOrderKey, false);
    defaults.setBool(ORVFilterBarUtil::kSearchOrderRelevanceKey, true);
  } else if (const auto descriptors =
                 ORVFilterBarUtilFactory::getFilterBarUtil()->sortDiscriptorForSortBarIndex(
                     selectedSortState())) {
    // Where the utility has no descriptors for the chosen state this branch is skipped, and the
    // places keep the order in which they came.
    std::stable_sort(places.begin(), places.end(), [&](const auto& a, const auto& b) {
      return ORVSortsBefore(*a, *b, *descriptors);
    });
  }
  for (auto& place : places) sorted.emplace_back(std::move(place));
  return sorted;
}

void ORVViewControllerWithSearchBar::sortOrderSegmentedControllChanged(
    ui::SegmentedControl* control) {
  using K = ORVSortKeyName;
  // A missing control gives -1, which matches neither segment: nothing is sorted or stored and the
  // table is only reloaded.
  const int segment = control ? control->selectedSegmentIndex() : -1;
  if ((segment == 0 || segment == 1) && searchTableController_) {
    const ORVSortDescriptors descriptors =
        segment == 1
            ? ORVSortDescriptors{K::DistanceFromCurrentLocation, K::NameOrder1, K::NameOrder2}
            : ORVSortDescriptors{K::SortOrder, K::NameOrder1, K::NameOrder2};
    // The same split as in sortedArrayAsSetInSortbar: other rows first, places after them, null
    // places left out.
    std::vector<ORVTableRow> rows;
    ORVSearchResults places;
    for (const auto& row : searchTableController_->orvTableDataSet()) {
      if (const auto* place = std::get_if<std::shared_ptr<ORVGenericMapObject>>(&row)) {
        if (*place) places.push_back(*place);
      } else {
        rows.push_back(row);
      }
    }
    std::stable_sort(places.begin(), places.end(), [&](const auto& a, const auto& b) {
      return ORVSortsBefore(*a, *b, descriptors);
    });
    for (auto& place : places) rows.emplace_back(std::move(place));
    searchTableController_->setOrvTableDataSet(std::move(rows));
    // The stored value is true for segment 0, the preset sort order, and false for segment 1,
    // distance.
    base::UserDefaults::standard().setBool(ORVFilterBarUtil::kSearchOrderKey, segment == 0);
  }
  if (mySearchController_) mySearchController_->searchResultsTableView()->reloadData();
}

void ORVViewControllerWithSearchBar::didSelectPOICategory(
    const std::shared_ptr<ORVGuideStructure>& category) {
  if (!category || !mySearchController_ || !searchTableController_) return;
  hideSearchBarKeyboard();
  // Keeps the bar in step with the search below, which is started with sort 1 whatever was chosen
  // before.
  if (scrollAndFilterBar_) scrollAndFilterBar_->setSelectedSegmentedControlState(1);
  auto table = mySearchController_->searchResultsTableView();
  table->setTableFooterView(nullptr);
  const std::string name = category->name();
  mySearchController_->searchBar()->setText(name);
  // The node in use is saved before it is replaced; the other way round mapGuideStructure_ would
  // hold the new category.
  mapGuideStructure_ = searchTableController_->guideStructure();
  // The new category has to be in place before the types are asked for below, because
  // horizontalScrollBarGetTypes builds its list from this node.
  searchTableController_->setGuideStructure(category);
  nlohmann::json properties = {{"Orvane search query", name}};
  if (auto a = analytics()) {
    a->trackEventAtLocationProperties("tap: suggested search", std::nullopt, &properties);
  }
  // The type chosen last stays marked if the new category offers it as well. Its place in the list
  // is the index: the third type gives 2. If it is not offered, the bar's selection is not
  // touched.
  if (lastFilteredObject_ && scrollAndFilterBar_) {
    const auto types = horizontalScrollBarGetTypes();
    if (types) {
      const auto found = std::find(types->begin(), types->end(), lastFilteredObject_);
      if (found != types->end()) {
        scrollAndFilterBar_->setSelectedType(static_cast<std::int64_t>(found - types->begin()));
      }
    }
  }
  if (scrollAndFilterBar_) scrollAndFilterBar_->reloadData();
  // A category is searched for by its name, like typed text, and so passes the same trimming and
  // length check.
  startSearchWithTextSortCriteria(name, 1);
}

// --- The sort and filter bar ------------------------------------------------

void ORVViewControllerWithSearchBar::insertFilterBarToTableHeader() {
  // The bar is kept between answers, so the chosen sort and type survive each new result; only a
  // new bar is set to segment 1.
  if (!scrollAndFilterBar_) {
    scrollAndFilterBar_ = std::make_shared<ORVHorizontalScrollBarViewController>();
    scrollAndFilterBar_->setScreenWidth(view()->bounds().width);
    scrollAndFilterBar_->setDelegate(self<ORVViewControllerWithSearchBar>());
    scrollAndFilterBar_->setSelectedSegmentedControlState(1);
  }
  mySearchController_->searchResultsTableView()->setTableHeaderView(scrollAndFilterBar_->view());
}

// The bar is worth its space only if it offers a choice: two sort fields or two types. The call
// also refreshes relevanceSortOptionIndex_, and mapObjectTypes_ too when the fields alone do not
// settle it.
bool ORVViewControllerWithSearchBar::shouldDisplaySortAndFilterBar() {
  const auto fields = horizontalScrollBarGetSortBarFields();
  if (fields && fields->size() >= 2) return true;
  const auto types = horizontalScrollBarGetTypes();
  return types && types->size() >= 2;
}

std::optional<std::vector<std::string>>
ORVViewControllerWithSearchBar::horizontalScrollBarGetSortBarFields() {
  auto util = ORVFilterBarUtilFactory::getFilterBarUtil();
  auto fields = util->availableSortBarFieldWithGuideStructure(nullptr);
  // Read together with the fields, so that the index and the fields shown come from the same
  // utility at the same time.
  relevanceSortOptionIndex_ = util->relevanceSortOptionIndex();
  return fields;
}

// Gathers the types below the chosen category, sorts them by count and keeps at most ten. With no
// category chosen there is nothing to gather and the result is nullopt, never an empty list.
std::optional<std::vector<std::shared_ptr<ORVMapObjectType>>>
ORVViewControllerWithSearchBar::horizontalScrollBarGetTypes() {
  std::vector<std::shared_ptr<ORVMapObjectType>> offered;
  const auto node = searchTableController_ ? searchTableController_->guideStructure() : nullptr;
  auto factory = ORVMapObjectTypeFactory::sharedInstance();
  const auto skipped = [](std::int64_t id) {
    return id == ORVGuideStructure::kOtherId || id == ORVGuideStructure::kAllId;
  };
  if (node && factory) {
    for (const auto& child : node->childGuideStructures()) {
      if (!child || child->database_id() == ORVGuideStructure::kOtherId) continue;
      // The counts of the category tree sit two levels up; an absent one is 0.
      const auto parent = child->parentGuideStructure();
      const auto grandparent = parent ? parent->parentGuideStructure() : nullptr;
      const auto countOf = [&](std::int64_t id) -> std::int64_t {
        if (!grandparent) return 0;
        const auto& counts = grandparent->allCategoriesCount();
        const auto it = counts.find(id);
        return it == counts.end() ? 0 : it->second;
      };
      const auto offer = [&](std::int64_t id) {
        // An id the factory does not know is passed over. The count is written to the type itself
        // because the final sort reads it from there.
        if (auto type = factory->categoryByCategoryId(id)) {
          type->setObjectCount(countOf(id));
          offered.push_back(type);
        }
      };
      // A child with its own id list is used directly and its children are not looked at, even if
      // the list is empty. The lower bound of 14 applies to this branch only.
      if (const auto& ids = child->mapObjectObjTypeIDs()) {
        for (const std::int64_t id : *ids) {
          if (!skipped(id) && id >= 14) offer(id);
        }
        continue;
      }
      // This is a copy, so sorting it leaves the order of the category tree as it was.
      auto grandchildren = child->childGuideStructures();
      std::stable_sort(
          grandchildren.begin(), grandchildren.end(),
          [](const auto& a, const auto& b) { return a->subObjectCounts() > b->subObjectCounts(); });
      for (const auto& grandchild : grandchildren) {
        // A grandchild with fewer than two objects offers no type.
        if (skipped(grandchild->database_id()) || grandchild->subObjectCounts() < 2) continue;
        for (const std::int64_t id :
             grandchild->mapObjectObjTypeIDs().value_or(std::vector<std::int64_t>{})) {
          offer(id);
        }
      }
    }
  }
  // The stable sort leaves types with equal counts in the order they were gathered. It must come
  // before the cut to ten, so that the types with the fewest objects are the ones to go.
  std::stable_sort(offered.begin(), offered.end(), [](const auto& a, const auto& b) {
    return a->objectCount() > b->objectCount();
  });
  if (offered.size() > 10) offered.resize(10);
  mapObjectTypes_ = offered.empty() ? std::nullopt : std::optional(offered);
  return mapObjectTypes_;
}

void ORVViewControllerWithSearchBar::horizontalScrollBarSortOrderSegmentedControllChanged(
    ui::SegmentedControl& control) {
  hideSearchBarKeyboard();
  // With an index the thread has to search again for a new order; without one the rows already
  // held are sorted in place further down.
  if (activeMapHasIndex()) {
    if (control.selectedSegmentIndex() == 0) {
      auto map = ORVMapDatabasePool::sharedInstance()->activeMap();
      const auto& here = ORVCLLocation::sharedInstance()->currentLocation();
      std::optional<device::Location> from;
      // For segment 0 distances start from the user's position if it lies on the map, otherwise
      // from the map's centre. Someone in another city thus still gets an order that makes sense
      // on this map. With the other segments the thread's location is not touched.
      if (here && map && map->coordinateInMap(here->coordinate)) {
        from = here;
      } else if (map) {
        from = map->centerLocation();
      }
      if (auto thread = searchThread()) thread->setLocation(from);
    }
    // The same text again with the new sort.
    startSearchWithTextSortCriteria(currentText_, selectedSortState());
    return;
  }
  if (searchTableController_) {
    searchTableController_->setOrvTableDataSet(
        sortedArrayAsSetInSortbar(searchTableController_->orvTableDataSet()));
  }
  // While the display is closed the sorted rows simply wait in the table controller.
  if (mySearchController_ && mySearchController_->isActive()) {
    mySearchController_->searchResultsTableView()->reloadData();
  }
}

void ORVViewControllerWithSearchBar::horizontalScrollBarTypeTappedSelected(std::int64_t index,
                                                                           bool selected) {
  hideSearchBarKeyboard();
  if (selected) {
    // The list is built anew from the current category, so this has to happen before the category
    // is cleared at the end of the method. The index is checked against it because the list may
    // have changed since the bar was drawn.
    const auto types = horizontalScrollBarGetTypes();
    if (types && index >= 0 && index < static_cast<std::int64_t>(types->size())) {
      const auto type = (*types)[static_cast<std::size_t>(index)];
      // didSelectPOICategory looks for this type later, to mark it again in the bar of another
      // category.
      lastFilteredObject_ = type;
      if (shouldDisplaySortAndFilterBar()) {
        insertFilterBarToTableHeader();
      } else {
        mySearchController_->searchResultsTableView()->setTableHeaderView(nullptr);
      }
      nlohmann::json properties = {{"Orvane search query", type->nameLocalized()}};
      if (auto a = analytics()) {
        a->trackEventAtLocationProperties("tap: suggested search", std::nullopt, &properties);
      }
      auto bar = mySearchController_->searchBar();
      bar->setText(type->nameLocalized());
      // The type's name is searched for as if it had been typed, in the sort chosen now.
      searchBarTextDidChange(*bar, type->nameLocalized());
    }
  }
  // Cleared last, and on deselection too: the type list and the decision on the header above both
  // still read the category.
  if (searchTableController_) searchTableController_->setGuideStructure(nullptr);
}

void ORVViewControllerWithSearchBar::getSearchResultsFromThread(const ORVSearchResults& results) {
  if (!mySearchController_ || !searchTableController_) return;
  auto bar = mySearchController_->searchBar();
  setActivityIndicatorVisible(*bar, false);
  const bool hasIndex = activeMapHasIndex();
  std::size_t n = results.size();
  // A late answer to a text since shortened to one character.
  if (currentTextLength_ <= 1 && !hasIndex) n = 0;
  // An answer that arrives after the bar was emptied changes no rows; only the spinner has been
  // stopped by then.
  if (bar->text().empty()) return;

  auto table = mySearchController_->searchResultsTableView();
  const bool padIOS8 = ui::isPad() && ORVDeviceInformationSingleton::isIOS8Version();
  // A single row or none leaves nothing to sort or filter, so the header and the toolbar both go.
  if (n < 2) {
    table->setTableHeaderView(nullptr);
    setToolbarItems({});
    if (padIOS8) {
      // The offset of -44 matches the top inset of 44, so the list rests with its first row just
      // below the inset.
      table->setContentInset({44, 0, 0, 0});
      table->setContentOffset({0, -44});
    } else {
      table->setContentOffset({0, 0});
    }
  } else {
    if (shouldDisplaySortAndFilterBar()) {
      insertFilterBarToTableHeader();
      // The bar surely exists here, as insertFilterBarToTableHeader has just made or reused it.
      // The reload lets it show the types of this answer.
      scrollAndFilterBar_->reloadData();
    } else {
      table->setTableHeaderView(nullptr);
    }
    // Up to four rows get a bottom inset that makes up for the missing rows, so a short list can
    // still scroll. With a view of 480, a header of 44 and three rows of 44, it is 480 + 44 - 132
    // = 392.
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
    searchTableController_->setOrvTableDataSet({});
  } else {
    std::vector<ORVTableRow> rows(results.begin(), results.end());
    // Rows from an index keep the order of the answer; the others are sorted here by the state of
    // the bar, which the branch above has already brought up to date.
    searchTableController_->setOrvTableDataSet(hasIndex ? std::move(rows)
                                                        : sortedArrayAsSetInSortbar(rows));
  }
  // The count is taken from the table controller and not from n, because sorting leaves out null
  // places.
  trackWebEvent("/mapview/search\\results_sortedby", selectedSortState() != 0 ? "distance" : "name",
                static_cast<std::int64_t>(searchTableController_->orvTableDataSet().size()));
  table->reloadData();
  // Set again after the reload so that new results start at their top. On the iOS 8 tablet this is
  // needed only with a header, since the short answers were placed above.
  if (padIOS8) {
    if (table->tableHeaderView()) {
      table->setContentInset({44, 0, 0, 0});
      table->setContentOffset({0, -44});
    }
  } else {
    table->setContentOffset({0, 0});
  }
}

// This screen lists places, so an answer made of maps is taken and ignored.
void ORVViewControllerWithSearchBar::getMapSearchResultsFromThread(
    const ORVSectionedList<ORVMap>&) {}

void ORVViewControllerWithSearchBar::storeUsageRecord(
    const std::shared_ptr<ORVDataCollectionMapObject>& record) {
  // A sink set on the screen replaces the store entirely. With neither a sink nor a store the
  // record is dropped.
  if (usageRecordSink_) {
    usageRecordSink_(record);
  } else if (auto store = ORVHubPersistController::sharedInstance()) {
    store->persistAsync(record);
  }
}

void ORVViewControllerWithSearchBar::didSelectObject(
    const std::shared_ptr<ORVGenericMapObject>& place) {
  // Must be set before the display is closed below, because searchDisplayControllerDidEndSearch
  // reads it to decide whether to reset the search.
  if (ui::isPad()) keepSearchTermAfterSearchDidFinish_ = true;
  // A copy, taken before the display closes: ending the search can empty the controller's rows,
  // and the count and position below would be lost.
  const std::vector<ORVTableRow> rows = searchTableController_
                                            ? searchTableController_->orvTableDataSet()
                                            : std::vector<ORVTableRow>{};
  // On the phone this also brings the typed term into the navigation bar's search bar, through
  // searchDisplayControllerWillEndSearch, so the term is read only afterwards.
  if (mySearchController_) mySearchController_->setActiveAnimated(false, true);
  // The tablet has no navigation-bar search bar: its term is the text searched.
  const std::string q =
      ui::isPad() ? currentText_ : (navigationBarSearchBar_ ? navigationBarSearchBar_->text() : "");
  const auto n = static_cast<std::int64_t>(rows.size());
  const auto found = std::find_if(rows.begin(), rows.end(), [&](const ORVTableRow& row) {
    const auto* p = std::get_if<std::shared_ptr<ORVGenericMapObject>>(&row);
    return p && *p == place;
  });
  // Positions count from 0 and include rows that are not places. A place that is not in the list
  // gives the number of rows: 3 for a list of three.
  const auto i = static_cast<std::int64_t>(found - rows.begin());
  trackWebEvent("/mapview/search\\results_selectitem", q, n);
  trackWebEvent("/mapview/search\\results_positionselected", std::to_string(i), n);
  // Without a place only the two events above are sent; everything from here on reads it.
  if (!place) return;

  showMapObjectOnMap(place);
  const double d = place->distanceFromCurrentLocation();
  // The limit belongs to the near group: 2000 reports 1, 2000.5 reports 2.
  trackWebEvent("/search/", "select_an_item", d <= 2000 ? 1 : 2);
  // The cast cuts off the fraction, so 149.9 is reported as 149.
  trackWebEvent("/mapview/search\\results_selecteddistance", "distance",
                static_cast<std::int64_t>(d));
  trackWebEvent("/mapview/search\\results_selectedtype",
                std::to_string(place->mapObjectRootTypeId()), -1);

  // The usage record of the choice (kind 4, a search result).
  auto record = ORVDataCollectionMapObject::initWithMapObject(*place);
  if (!q.empty()) record->setSearchTerm(q);
  record->setListPosition(static_cast<std::int32_t>(i));
  record->setType(ORVDataCollectionMapObject::kSearchResult);
  storeUsageRecord(record);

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
  // The map is found from the place's own coordinate and not taken from the active map, so the
  // event names the map the place lies on. If none covers it, the pair is left out.
  if (auto map = ORVMapDatabasePool::sharedInstance()->mapForCoordinate(place->coordinate())) {
    properties["Orvane mapID"] = map->mapId();
  }
  if (auto a = analytics()) {
    a->trackEventAtLocationProperties("tap: mapobj in mapobj list", place->location(), &properties);
  }
}
