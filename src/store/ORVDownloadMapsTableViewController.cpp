/*
 * Shows one level of the map catalogue as a sectioned list: countries, states, map types or maps,
 * depending on which of country(), state() and maptype() are set. Each reload puts a dictionary of
 * sections and its ordered keys into the map manager, and the headers and the letter index are
 * worked out from these. A tablet's search borrows the same dictionary: the list is saved when the
 * search begins, the search's answers replace it, and it is put back at the end. Pop-ups go
 * through the main queue, with one flag keeping a second from opening over the first.
 */
#include "store/ORVDownloadMapsTableViewController.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <utility>

#include "booking/ORVThirdPartyPromoManager.h"
#include "catalogue/controller/ORVDownloadController.h"
#include "catalogue/lists/ORVMapCatalogue.h"
#include "catalogue/model/ORVMap.h"
#include "catalogue/model/ORVMapCountry.h"
#include "catalogue/model/ORVMapLoading.h"
#include "catalogue/model/ORVMapState.h"
#include "catalogue/model/ORVMapType.h"
#include "mapview/screen/ORVMapViewController.h"
#include "menu/navigation/ORVDrawerNavigationItem.h"
#include "places/ORVExtendedSearchThread.h"
#include "places/ORVHubMapSearchService.h"
#include "places/ui/ORVSearchBar.h"
#include "platform/base/Log.h"
#include "platform/base/RunLoop.h"
#include "platform/base/UserDefaults.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Nib.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextUtf16.h"
#include "shell/ORVDeviceInformationSingleton.h"
#include "shell/ORVLocalization.h"
#include "shell/ORVPartialLocalizationController.h"
#include "shell/ui/ORVUserInterfaceUtil.h"
#include "store/ORVMapListRows.h"
#include "store/ORVSectionIndexView.h"
#include "store/ORVStoreLayouts.h"
#include "store/ORVStoreServices.h"
#include "store/ORVStoreText.h"

namespace {

using DmCatalogue = ORVDownloadMapsTableViewController;

std::string dmTr(const std::string& key) {
  return ORVLocalization::localizedString(key);
}

// A key without a partial localization is shown as it stands.
std::string dmPartial(const std::string& key) {
  return ORVPartialLocalizationController::localizedStringForKey(key).value_or(key);
}

// The process-wide lists of every catalogue screen (built on the first load).
struct DmConstantLists {
  // A flag of its own is needed because searchKeys stays empty on a phone even after the lists are
  // built.
  bool built = false;
  std::vector<std::string> indexTitles;
  std::vector<std::string> searchKeys;
};

DmConstantLists& dmConstantLists() {
  static DmConstantLists lists;
  return lists;
}

std::shared_ptr<ORVCatalogueSearch>& dmCatalogueSearch() {
  // Null until setCatalogueSearch() installs one; catalogueSearch() then falls back to the running
  // search thread.
  static std::shared_ptr<ORVCatalogueSearch> search;
  return search;
}

// The layout: the store's list with a search bar as the table's header.
void dmRegisterLayoutOnce() {
  ORVStoreLayouts::registerSearchListLayoutOnce(
      DmCatalogue::kNibName, [](ui::Object* owner, std::shared_ptr<ui::TableView> table,
                                std::shared_ptr<ORVSearchBar> bar) {
        // The callback gets its owner as a plain object; an owner of another class is left
        // untouched.
        if (auto* screen = dynamic_cast<ORVDownloadMapsTableViewController*>(owner)) {
          screen->setTableView(std::move(table));
          screen->setTableSearchBar(std::move(bar));
          // The table lies in a plain root view, which does not move its
          // content out from under the bars: the root view stays below them.
          screen->setEdgesForExtendedLayout(ui::kRectEdgeNone);
        }
      });
}

// Groups of catalogue records as rows of the list model.
template <typename T>
ORVMapListDictionary dmRows(const ORVSectionedList<T>& sections) {
  ORVMapListDictionary rows;
  for (const auto& [key, records] : sections) {
    // The key is made even when the group has no records, so a section can be present and empty.
    auto& list = rows[key];
    for (const auto& record : records) list.push_back(ORVMapListRows::entry(record));
  }
  return rows;
}

// Sorts by byte value and not by language, so capitals come before small letters and accented
// letters after both.
std::vector<std::string> dmSortedKeys(const ORVMapListDictionary& dict) {
  std::vector<std::string> keys;
  keys.reserve(dict.size());
  for (const auto& entry : dict) keys.push_back(entry.first);
  std::sort(keys.begin(), keys.end());
  return keys;
}

std::string dmTrimmed(const std::string& text) {
  const char* blanks = " \t\n\r\f\v";
  const auto first = text.find_first_not_of(blanks);
  // A text of blanks only ends here; past this point a last non-blank character is certain to
  // exist.
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(blanks);
  return text.substr(first, last - first + 1);
}

// The Hub map search's adapter over the shared extended search thread.
class DmThreadSearch final : public ORVCatalogueSearch {
 public:
  // Shares ownership of the thread, so the thread object lives at least as long as this adapter.
  explicit DmThreadSearch(std::shared_ptr<ORVExtendedSearchThread> thread)
      : thread_(std::move(thread)) {}
  void setDelegate(std::weak_ptr<ORVSearchThreadDelegate> delegate) override {
    thread_->setDelegate(std::move(delegate));
  }
  void setCountry(std::optional<std::string> country) override {
    thread_->setCountry(std::move(country));
  }
  void performSearchMap(std::string text) override { thread_->performSearchMap(std::move(text)); }
  void performSearchPlaceInMap(std::string text) override {
    thread_->performSearchPlaceInMap(std::move(text));
  }

 private:
  std::shared_ptr<ORVExtendedSearchThread> thread_;
};

void dmWebEvent(const std::string& action, const std::string& label) {
  // The service is fetched at each call and may not be set, in which case the event is dropped.
  if (const auto track = ORVStoreServices::current().trackWebEvent) {
    track("mapdownload", action, label, -1);
  }
}

void dmPageView(const std::string& page) {
  if (const auto track = ORVStoreServices::current().trackPageView) track(page);
}

}  // namespace

std::shared_ptr<ORVCatalogueSearch> ORVCatalogueSearch::forThread(
    std::shared_ptr<ORVExtendedSearchThread> thread) {
  // No thread gives no search, and not an adapter around null; callers have to check the result.
  if (!thread) return nullptr;
  return std::make_shared<DmThreadSearch>(std::move(thread));
}

ORVDownloadMapsTableViewController::ORVDownloadMapsTableViewController(std::string nibName)
    : ORVRootMapsTableViewController(std::move(nibName)) {
  // The layout has to be known before a view is loaded under kNibName, so the constructor
  // registers it.
  dmRegisterLayoutOnce();
}

ORVDownloadMapsTableViewController::~ORVDownloadMapsTableViewController() = default;

void ORVDownloadMapsTableViewController::setCatalogueSearch(
    std::shared_ptr<ORVCatalogueSearch> search) {
  dmCatalogueSearch() = std::move(search);
}

std::shared_ptr<ORVCatalogueSearch> ORVDownloadMapsTableViewController::catalogueSearch() {
  // An installed search goes before the shared thread.
  if (const auto& installed = dmCatalogueSearch()) return installed;
  // The program's catalogue search thread is the search thread started last.
  return ORVCatalogueSearch::forThread(
      std::dynamic_pointer_cast<ORVExtendedSearchThread>(ORVSearchThread::sharedInstance()));
}

void ORVDownloadMapsTableViewController::resetConstantListsForTesting() {
  // Clearing the built flag as well makes the next viewDidLoadInit() fill the lists again, for the
  // device type of that moment.
  dmConstantLists() = DmConstantLists{};
}

bool ORVDownloadMapsTableViewController::isTablet() const {
  return ui::Application::sharedApplication().userInterfaceIdiom() == ui::UserInterfaceIdiom::Pad;
}

bool ORVDownloadMapsTableViewController::hubEnabled() const {
  const auto enabled = ORVStoreServices::current().hubEnabled;
  // A missing service counts as the Hub being off.
  return enabled && enabled();
}

std::optional<std::string> ORVDownloadMapsTableViewController::orv_nameForScreenTracking() const {
  return std::string(kScreenName);
}

// --- Set-up ---------------------------------------------------------------------------

void ORVDownloadMapsTableViewController::viewDidLoad() {
  ORVRootMapsTableViewController::viewDidLoad();
  // Has to come before the index view is set up: it builds the index letters and loads the rows
  // from which the titles are chosen below.
  viewDidLoadInit();
  // A finished sync may change both the banner and the promotions, so the index is laid out and
  // the pop-up asked for again.
  observe("syncFinished", [](ORVRootMapsTableViewController& screen, const base::Notification&) {
    auto& catalogue = static_cast<ORVDownloadMapsTableViewController&>(screen);
    catalogue.layoutSectionIndexAfterBanner();
    catalogue.showPromoPopupIfNeeded();
  });
  promoPopUpActive_ = false;
  if (isTablet()) setEdgesForExtendedLayout(ui::kRectEdgeNone);
  sectionIndexView_ = std::make_shared<ORVSectionIndexView>();
  // The screen owns the index view and the view owns its handler; a strong reference in the
  // handler would keep all of them alive.
  std::weak_ptr<ORVDownloadMapsTableViewController> weak =
      weakSelf<ORVDownloadMapsTableViewController>();
  sectionIndexView_->setHandler([weak](const std::string& title, int index) {
    if (auto screen = weak.lock()) screen->sectionIndexTouched(title, index);
  });
  view()->addSubview(sectionIndexView_);
  if (tableView()) {
    // A list that takes no index gives no titles, which becomes an empty index.
    sectionIndexView_->setTitles(
        sectionIndexTitlesForTableView(*tableView()).value_or(std::vector<std::string>{}));
  }
  // Layout passes before this point had no index view to place, so the frame is set now.
  viewDidLayoutSubviews();
}

void ORVDownloadMapsTableViewController::viewDidLoadInit() {
  auto& lists = dmConstantLists();
  // Built once per process: the device type at the first load decides about the search title and
  // the search keys for every later screen.
  if (!lists.built) {
    lists.built = true;
    // The search title takes position 0, so "A" is at 1 on a tablet and at 0 on a phone; the
    // position goes into the section lookup.
    if (isTablet()) lists.indexTitles.push_back(kSearchIndexTitle);
    for (char letter = 'A'; letter <= 'Z'; ++letter) lists.indexTitles.emplace_back(1, letter);
    if (isTablet()) lists.searchKeys = {kNameResultsKey, kPlaceResultsKey};
  }

  reloadDataFromDB();

  auto item = navigationItem();
  if (country()) {
    const std::string countryName = country()->name_localized().value_or("");
    if (tableSearchBar_) {
      tableSearchBar_->setPlaceholder(ORVStoreText::format(dmTr("Search %@"), {countryName}));
    }
    // A wildcard state names no place of its own, so the country's name is used. With a chosen
    // type the title is "City - Italy", with a wildcard type or none just "Italy".
    const bool namedState = state() && !state()->isWildcard();
    const std::string placeName = namedState ? state()->name_localized().value_or("") : countryName;
    if (maptype() && !maptype()->isWildcard()) {
      setTitle(
          ORVStoreText::format("%@ - %@", {maptype()->name_localized().value_or(""), placeName}));
    } else {
      setTitle(placeName);
    }
  } else {
    if (isTablet() && tableSearchBar_) {
      tableSearchBar_->setPlaceholder(dmTr("Search city or place"));
    }
    setTitle(dmTr("browse_guide"));
    auto refresh = ui::BarButtonItem::withSystemItem(
        ui::BarButtonSystemItem::Refresh,
        ui::makeAction(self<ORVDownloadMapsTableViewController>(),
                       &ORVDownloadMapsTableViewController::refreshFromButton,
                       "refreshDownloadListWithActionSheet"));
    refresh->setAccessibilityIdentifier("store.refresh");
    // On a tablet the right side is taken by the Done button set further down.
    if (isTablet()) {
      item->setLeftBarButtonItem(refresh);
    } else {
      item->setRightBarButtonItem(refresh);
    }
  }

  if (tableView()) tableView()->setAlwaysBounceVertical(true);

  if (isTablet()) {
    item->setRightBarButtonItem(ui::BarButtonItem::withSystemItem(
        ui::BarButtonSystemItem::Done,
        ui::makeAction(self<ORVDownloadMapsTableViewController>(),
                       &ORVDownloadMapsTableViewController::doneFromButton,
                       "toggleBetweenThisAndMainView")));
    item->rightBarButtonItem()->setAccessibilityIdentifier("store.done");
  } else {
    const auto* navigation = navigationController();
    // Only the first screen of a stack, or one without a stack, gets the menu; a level pushed onto
    // another is left without it.
    if (!navigation || navigation->viewControllers().size() <= 1) {
      menuObservers_ = ORVDrawerNavigationItem::configureMenuNavigationItem(
          self<ORVDownloadMapsTableViewController>());
    }
  }

  if (isTablet()) {
    if (tableSearchBar_) {
      tableSearchBar_->setDelegate(weakSelf<ORVDownloadMapsTableViewController>());
      auto search = std::make_shared<ui::SearchDisplayController>(
          tableSearchBar_, self<ORVDownloadMapsTableViewController>());
      search->attach();
      search->setDelegate(weakSelf<ORVDownloadMapsTableViewController>());
      search->setSearchResultsDataSource(weakSelf<ORVDownloadMapsTableViewController>());
      search->setSearchResultsDelegate(weakSelf<ORVDownloadMapsTableViewController>());
      // Stays null on a phone, so isSearchDisplayActive() is false there and the search branches
      // elsewhere are skipped.
      searchDisplayController_ = std::move(search);
    }
  } else if (tableView()) {
    // A phone's catalogue has no search (phones search on a screen of their own).
    tableView()->setTableHeaderView(nullptr);
    // Dropped together with the header, so that the later checks of tableSearchBar_ find none.
    tableSearchBar_.reset();
  }
}

void ORVDownloadMapsTableViewController::refreshFromButton(ui::Object*) {
  refreshDownloadListWithActionSheet();
}

void ORVDownloadMapsTableViewController::doneFromButton(ui::Object*) {
  toggleBetweenThisAndMainView();
}

void ORVDownloadMapsTableViewController::viewDidLayoutSubviews() {
  ORVRootMapsTableViewController::viewDidLayoutSubviews();
  layoutSectionIndex();
}

void ORVDownloadMapsTableViewController::layoutSectionIndex() {
  // Can be called before the view is set up, through viewDidLayoutSubviews(), and then does
  // nothing.
  if (!sectionIndexView_ || !tableView()) return;
  const ui::Rect table = tableView()->frame();
  sectionIndexView_->setFrame({table.x + table.width - ORVSectionIndexView::kWidth, table.y,
                               ORVSectionIndexView::kWidth, table.height});
  // The free left margin keeps the strip at the right edge when the width changes, and its height
  // follows the table's.
  sectionIndexView_->setAutoresizingMask(ui::kAutoresizingFlexibleLeftMargin |
                                         ui::kAutoresizingFlexibleHeight);
}

void ORVDownloadMapsTableViewController::layoutSectionIndexAfterBanner() {
  // The bottom banner is set on the main queue and shortens the table; the
  // index follows it there.
  std::weak_ptr<ORVDownloadMapsTableViewController> weak =
      weakSelf<ORVDownloadMapsTableViewController>();
  base::RunLoop::main().post([weak] {
    if (auto screen = weak.lock()) screen->layoutSectionIndex();
  });
}

void ORVDownloadMapsTableViewController::viewWillAppear(bool animated) {
  ORVRootMapsTableViewController::viewWillAppear(animated);
  layoutSectionIndexAfterBanner();
  // Set when place results came in while the screen could not show them; the table now in use
  // catches up here.
  if (reloadOnNextViewWillAppear_) {
    const auto results = searchResultsTable();
    if (isSearchDisplayActive() && results) {
      results->reloadData();
    } else if (tableView()) {
      tableView()->reloadData();
    }
    reloadOnNextViewWillAppear_ = false;
  }
}

void ORVDownloadMapsTableViewController::viewDidAppear(bool animated) {
  ORVRootMapsTableViewController::viewDidAppear(animated);
  showPromoPopupIfNeeded();
}

// --- The levels ----------------------------------------------------------------------

void ORVDownloadMapsTableViewController::reloadDataFromDB() {
  // The deepest choice decides, so the checks run from map type up to country. A level with
  // nothing to choose from is skipped: a country without states goes on to its map types, and
  // without those to its maps.
  if (maptype()) {
    reloadDownloadMapsFromDB();
    return;
  }
  if (country() && state()) {
    reloadDownloadMapTypesFromDB();
    return;
  }
  auto& manager = *mapManager();
  if (country()) {
    const auto states = ORVMapCatalogue::getStatesForCountryDictionary(*country());
    if (!states || states->empty()) {
      reloadDownloadMapTypesFromDB();
      return;
    }
    // This row stands for all states together. The wildcard mark, not the name, is what the title
    // code checks.
    auto wildcard = std::make_shared<ORVMapState>(std::string("all"), std::string("All Maps"),
                                                  dmTr("All Maps"));
    wildcard->setIsWildcard(true);
    auto dict = dmRows(*states);
    std::vector<std::string> keys = dmSortedKeys(dict);
    // Put in front after sorting, so that the row for all maps comes first whatever the other keys
    // are.
    keys.insert(keys.begin(), kAllMapsKey);
    dict[kAllMapsKey] = {ORVMapListRows::entry(wildcard)};
    manager.setMapsDict(std::move(dict));
    manager.setMapsKeys(std::move(keys));
    return;
  }
  const auto countries = ORVMapCatalogue::getCountriesDictionary();
  if (!countries) {
    // No catalogue: no sections (and so no nearby row either).
    manager.setMapsDict({});
    manager.setMapsKeys({});
    return;
  }
  auto dict = dmRows(*countries);
  // Added before the keys are taken, so the nearby section is sorted with the letters and its
  // place follows from its key's text.
  if (hubEnabled() && isTablet()) dict[kNearbyKey] = {ORVMapListRows::nearest()};
  auto keys = dmSortedKeys(dict);
  manager.setMapsDict(std::move(dict));
  manager.setMapsKeys(std::move(keys));
}

void ORVDownloadMapsTableViewController::reloadDownloadMapTypesFromDB() {
  // A level that has not been chosen is passed as null.
  const auto types =
      ORVMapCatalogue::getMapsTypesDictionaryForCountryAndState(country().get(), state().get());
  if (!types || types->empty()) {
    reloadDownloadMapsFromDB();
    return;
  }
  auto wildcard = std::make_shared<ORVMapType>();
  wildcard->setName(std::string("All Maps"));
  wildcard->setName_localized(dmTr("All Maps"));
  wildcard->setIsWildcard(true);
  auto dict = dmRows(*types);
  dict[kAllMapsKey] = {ORVMapListRows::entry(wildcard)};
  auto& manager = *mapManager();
  manager.setMapsDict(std::move(dict));
  // The order is set by hand, not sorted: the row for all maps stands above the types.
  manager.setMapsKeys({kAllMapsKey, kMapTypesKey});
}

void ORVDownloadMapsTableViewController::reloadDownloadMapsFromDB() {
  const auto maps = ORVMapCatalogue::getDownloadMapsDictionaryForCountryStateMapType(
      country().get(), state().get(), maptype().get());
  auto& manager = *mapManager();
  manager.setMapsDict(maps ? dmRows(*maps) : ORVMapListDictionary{});
  // Works on the dictionary just set. The keys are taken afterwards from the manager, so they
  // match what the comparison left there.
  manager.compareWithLocalMaps();
  manager.setMapsKeys(dmSortedKeys(manager.mapsDict()));
}

void ORVDownloadMapsTableViewController::compareWithLocalMapsAndRefresh() {
  mapManager()->compareWithLocalMaps();
  if (tableView()) tableView()->reloadData();
  // During a search both tables are alive, and the map states just compared can show in either.
  if (const auto results = searchResultsTable(); results && isSearchDisplayActive()) {
    results->reloadData();
  }
}

void ORVDownloadMapsTableViewController::closeAndRefreshDelegate() {
  // Leaves this screen for the one below it; without a navigation controller nothing happens.
  if (auto* navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

void ORVDownloadMapsTableViewController::refreshDownloadListWithActionSheet() {
  dlController()->startMapsListDownloadDialogueWithActionSheet();
}

void ORVDownloadMapsTableViewController::toggleBetweenThisAndMainView() {
  if (auto* navigation = navigationController()) navigation->popToRootViewControllerAnimated(true);
}

// --- Index and headers ---------------------------------------------------------------

std::optional<std::vector<std::string>>
ORVDownloadMapsTableViewController::sectionIndexTitlesForTableView(ui::TableView&) {
  // The search results have sections of their own, which the letters do not fit.
  if (isSearchDisplayActive() || !listTakesIndex()) return std::nullopt;
  return dmConstantLists().indexTitles;
}

bool ORVDownloadMapsTableViewController::listTakesIndex() {
  int sections = 0;
  for (const auto& [key, rows] : mapManager()->mapsDict()) {
    // Empty sections do not count, because dmRows() keeps the key of a group without records.
    if (!rows.empty()) ++sections;
    // The map-type level is told by its rows.
    for (const auto& row : rows) {
      if (ORVMapListRows::kindOf(row) == ORVMapListRows::Kind::kMapType) return false;
    }
  }
  // The letters help only where the list is grouped under them: a list too
  // short for its section headers has no index either.
  return sections >= static_cast<int>(kMinSectionsForHeaders);
}

// Turns a touched index title into a section, falling back to earlier letters when the touched one
// has none. On a phone with sections A, B, D and F, a touch on "E" has index 4: "E" is looked for
// from section 3 down and not found, then "D" from section 3 down, which gives section 2. If
// nothing matches, the first section is taken.
int ORVDownloadMapsTableViewController::tableViewSectionForSectionIndexTitleAtIndex(
    ui::TableView&, const std::string& title, int index) {
  if (title == kSearchIndexTitle) {
    std::weak_ptr<ORVDownloadMapsTableViewController> weak =
        weakSelf<ORVDownloadMapsTableViewController>();
    // The address makes the key this screen's own, so that several open levels do not share one
    // delayed call.
    const std::string key = "ORVDownloadMaps.scrollAndShowSearchView." +
                            std::to_string(reinterpret_cast<std::uintptr_t>(this));
    base::RunLoop::main().performAfter(key, kShowSearchViewDelay, [weak] {
      if (auto screen = weak.lock()) screen->scrollAndShowSearchView();
    });
    return 0;
  }
  if (title.empty()) return 0;
  const auto& titles = dmConstantLists().indexTitles;
  const auto& keys = mapManager()->mapsKeys();
  // Without this the last section would be -1.
  if (keys.empty()) return 0;
  const int lastSection = static_cast<int>(keys.size()) - 1;
  // The letter at each position from the touched one upwards is looked for
  // from the section of the same position downwards, so that the index
  // jumps by position and not to a letter anywhere in the list.
  for (int q = std::min(index, static_cast<int>(titles.size()) - 1); q >= 0; --q) {
    const std::string& wanted = titles[static_cast<std::size_t>(q)];
    for (int section = std::min(q, lastSection); section >= 0; --section) {
      if (keys[static_cast<std::size_t>(section)] == wanted) return section;
    }
  }
  return 0;
}

void ORVDownloadMapsTableViewController::sectionIndexTouched(const std::string& title, int index) {
  auto table = tableView();
  if (!table) return;
  const int section = tableViewSectionForSectionIndexTitleAtIndex(*table, title, index);
  // The lookup answers 0 even for an empty list, so the section is checked against what the table
  // really has.
  if (section < 0 || section >= table->numberOfSections()) return;
  const ui::Rect target = table->rectForSection(section);
  // The offset stops at the last full screen: with 2000 of content in a table 600 high, a section
  // at 1700 scrolls to 1400. Content shorter than the table would give a negative offset, which
  // becomes 0.
  table->setContentOffset(
      {table->contentOffset().x,
       std::max(0.0, std::min(target.y, table->contentSize().height - table->bounds().height))});
}

void ORVDownloadMapsTableViewController::scrollAndShowSearchView() {
  // The search bar is the table's header, so showing the top corner brings it into view.
  if (tableView()) tableView()->scrollRectToVisibleAnimated({0, 0, 1, 1}, false);
}

std::optional<std::string> ORVDownloadMapsTableViewController::tableViewTitleForHeaderInSection(
    ui::TableView&, int section) {
  const auto& manager = *mapManager();
  const auto& keys = manager.mapsKeys();
  if (section < 0 || section >= static_cast<int>(keys.size())) return std::nullopt;
  if (isSearchDisplayActive()) {
    // Headers are needed only to tell guides from places; without place rows the guides stand
    // alone and get none.
    const auto place = manager.mapsDict().find(kPlaceResultsKey);
    if (place == manager.mapsDict().end() || place->second.empty()) return std::nullopt;
    // With two sections the first holds the guides. When the place section is the only one, it is
    // section 0 and takes the other title.
    if (section == 0 && keys.size() >= 2) return dmTr("By Guide name");
    return dmTr("Place in map");
  }
  if (keys.size() < kMinSectionsForHeaders) return std::nullopt;
  const std::string& key = keys[static_cast<std::size_t>(section)];
  // The row for all maps belongs to no letter, and its key is not meant for display.
  if (key == kAllMapsKey) return std::nullopt;
  return key;
}

bool ORVDownloadMapsTableViewController::tableViewCanEditRowAtIndexPath(ui::TableView&,
                                                                        const ui::IndexPath&) {
  return false;
}

void ORVDownloadMapsTableViewController::tableViewDidSelectRowAtIndexPath(
    ui::TableView& tableView, const ui::IndexPath& indexPath) {
  const auto object = objectAtIndexPath(indexPath);
  if (!object) return;
  if (ORVMapListRows::kindOf(*object) == ORVMapListRows::Kind::kMap) {
    dmWebEvent("/search/", "select a map");
  }
  handleSelection(*object);
  // The table passed in is used, not tableView(), because the search results' table also reports
  // its selections here.
  tableView.deselectRowAtIndexPathAnimated(indexPath, false);
}

// --- Search --------------------------------------------------------------------------

bool ORVDownloadMapsTableViewController::isSearchDisplayActive() const {
  return searchDisplayController_ && searchDisplayController_->isActive();
}

std::shared_ptr<ui::TableView> ORVDownloadMapsTableViewController::searchResultsTable() const {
  return searchDisplayController_ ? searchDisplayController_->searchResultsTableView() : nullptr;
}

// While results are shown, the manager's dictionary no longer describes the main table. Cutting
// the table off keeps it from asking for rows and sections that are not its own.
void ORVDownloadMapsTableViewController::connectMainTable(bool connected) {
  auto table = tableView();
  if (!table) return;
  if (connected) {
    table->setDataSource(weakSelf<ORVDownloadMapsTableViewController>());
    table->setDelegate(weakSelf<ORVDownloadMapsTableViewController>());
  } else {
    table->setDataSource({});
    table->setDelegate({});
  }
}

// Puts back the copies taken when the search began. It reloads no table; the callers do that once
// their tables are connected.
void ORVDownloadMapsTableViewController::restoreSavedList() {
  auto& manager = *mapManager();
  manager.setMapsDict(searchSavedMapsDict_);
  manager.setMapsKeys(searchSavedMapsKeys_);
}

void ORVDownloadMapsTableViewController::searchDisplayControllerWillBeginSearch(
    ui::SearchDisplayController& c) {
  if (isTablet()) {
    connectMainTable(true);
    // The end of the previous search took both away, so each search connects them again.
    c.setSearchResultsDataSource(weakSelf<ORVDownloadMapsTableViewController>());
    c.setSearchResultsDelegate(weakSelf<ORVDownloadMapsTableViewController>());
  }
  const auto& manager = *mapManager();
  // Saved before any typing, because the first character already replaces the manager's list.
  searchSavedMapsDict_ = manager.mapsDict();
  searchSavedMapsKeys_ = manager.mapsKeys();
  // The letters are hidden during the search and come back when it ends.
  if (sectionIndexView_) sectionIndexView_->setTitles({});
  dmPageView("/maplist/download/search");
}

void ORVDownloadMapsTableViewController::searchDisplayControllerDidLoadSearchResultsTableView(
    ui::SearchDisplayController&, ui::TableView& table) {
  if (isTablet()) table.setBackgroundColor(ui::Color::white(1));
}

void ORVDownloadMapsTableViewController::searchBarTextDidChange(ui::SearchBar&,
                                                                const std::string& text) {
  // Counts the text before trimming, in UTF-16 units: "a " has length 2 and starts a search for
  // "a".
  currentSearchTextLength_ = static_cast<std::size_t>(ui::utf16Length(text));
  if (currentSearchTextLength_ == 0) dmWebEvent("/search/", "x");
  searchText_ = dmTrimmed(text);
  const auto search = catalogueSearch();
  if (search) {
    // Set at each change, since cancelling takes the delegate away and the search is shared. The
    // country is set each time too, even to none, so that no other level's country stays in force.
    search->setDelegate(weakSelf<ORVDownloadMapsTableViewController>());
    // The catalogue's maps name their country by its id, which the search
    // compares with; the English name would match no map.
    search->setCountry(country() ? country()->countryID() : std::nullopt);
  }
  const auto results = searchResultsTable();
  // No text shows the saved list again, one character shows nothing, and from two on the search is
  // started. Its answer comes later through getMapSearchResultsFromThread(), and until then the
  // old rows stay.
  switch (currentSearchTextLength_) {
    case 0:
      restoreSavedList();
      if (isTablet()) connectMainTable(true);
      if (results) results->reloadData();
      break;
    case 1:
      mapManager()->setMapsDict({});
      mapManager()->setMapsKeys({});
      if (results) results->reloadData();
      break;
    default:
      if (tableSearchBar_) tableSearchBar_->setActivityIndicatorVisible(true);
      if (search) search->performSearchMap(searchText_);
      break;
  }
}

// General search results are not used here; only the map and place answers fill the list.
void ORVDownloadMapsTableViewController::getSearchResultsFromThread(const ORVSearchResults&) {}

void ORVDownloadMapsTableViewController::getMapSearchResultsFromThread(
    const ORVSectionedList<ORVMap>& sections) {
  if (tableSearchBar_) tableSearchBar_->setActivityIndicatorVisible(false);
  // An answer can arrive after the text was shortened. Below two characters the list has already
  // been set by the text change and must not be overwritten.
  if (currentSearchTextLength_ >= 2) {
    // Done before the dictionary changes, so that the main table does not read search results as
    // its own rows.
    if (isTablet()) connectMainTable(false);
    std::vector<ORVMapListEntry> found;
    for (const auto& [key, maps] : sections) {
      for (const auto& map : maps) found.push_back(ORVMapListRows::entry(map));
    }
    ORVMapListDictionary dict;
    // Decided before the move below, which leaves the list of found maps without a dependable
    // size.
    const bool lookForPlaces = found.size() <= kMaxMapsForPlaceSearch && hubEnabled();
    dict[kNameResultsKey] = std::move(found);
    if (lookForPlaces) {
      // A loading row holds the place section until the place answer replaces it.
      dict[kPlaceResultsKey] = {ORVMapListRows::entry(std::make_shared<ORVMapLoading>())};
    }
    auto& manager = *mapManager();
    manager.setMapsDict(std::move(dict));
    manager.compareWithLocalMaps();
    manager.setMapsKeys(dmSortedKeys(manager.mapsDict()));
    // Asked for only when the dictionary and the keys are in place, because the place answer is
    // merged into them.
    if (lookForPlaces) placeInMaps();
  }
  if (const auto results = searchResultsTable()) results->reloadData();
}

void ORVDownloadMapsTableViewController::placeInMaps() {
  const auto search = catalogueSearch();
  if (!search) return;
  search->setDelegate(weakSelf<ORVDownloadMapsTableViewController>());
  // Uses the trimmed text of the latest change, which may be newer than the one the maps were
  // found for.
  search->performSearchPlaceInMap(searchText_);
}

void ORVDownloadMapsTableViewController::getPlaceInMapSearchResultsFromThread(
    const std::vector<std::shared_ptr<ORVHubMapSearchResult>>& results) {
  auto hits = results;
  // Nulls have to go before the sort, whose comparison dereferences both sides.
  hits.erase(std::remove(hits.begin(), hits.end(), nullptr), hits.end());
  // A stable sort keeps hits that compare equal in the order in which the search gave them.
  std::stable_sort(hits.begin(), hits.end(), [](const auto& a, const auto& b) {
    return ORVHubMapSearchResult::compare(*a, *b);
  });
  auto& manager = *mapManager();
  auto dict = manager.mapsDict();
  // Tells whether guide results are on show. If the keys were empty, the places become the only
  // section, and the header lookup relies on that count.
  const bool hadSections = !manager.mapsKeys().empty();
  auto& place = dict[kPlaceResultsKey];
  // Removes the loading row, or the hits of an earlier answer; the guide section in the copied
  // dictionary stays as it is.
  place.clear();
  for (const auto& hit : hits) place.push_back(ORVMapListRows::entry(hit));
  manager.setMapsDict(std::move(dict));
  if (hadSections) {
    // Lists built on a phone hold no search keys, so the same two are then written out here.
    manager.setMapsKeys(dmConstantLists().searchKeys.empty()
                            ? std::vector<std::string>{kNameResultsKey, kPlaceResultsKey}
                            : dmConstantLists().searchKeys);
  } else {
    manager.setMapsKeys({kPlaceResultsKey});
  }
  manager.compareWithLocalMaps();
  const auto table = searchResultsTable();
  // Results can come in while another screen is in front; the reload is then left to
  // viewWillAppear().
  if (isViewLoaded() && view()->window() && isSearchDisplayActive() && table) {
    table->reloadData();
  } else {
    reloadOnNextViewWillAppear_ = true;
  }
}

void ORVDownloadMapsTableViewController::searchBarCancelButtonClicked(ui::SearchBar&) {
  dmWebEvent("/search/", "cancel");
  // Answers still on their way then no longer reach this screen; the next text change sets the
  // delegate again.
  if (const auto search = catalogueSearch()) search->setDelegate({});
}

void ORVDownloadMapsTableViewController::searchDisplayControllerWillEndSearch(
    ui::SearchDisplayController& c) {
  if (tableSearchBar_) tableSearchBar_->setActivityIndicatorVisible(false);
  if (isTablet()) {
    // Disconnected before the saved list returns, so that the results table does not take it for
    // results.
    c.setSearchResultsDataSource({});
    c.setSearchResultsDelegate({});
  }
  // The list has to be back before the main table is connected and reloaded, or the table would
  // draw the last search results.
  restoreSavedList();
  if (isTablet()) connectMainTable(true);
  if (tableView()) tableView()->reloadData();
  if (sectionIndexView_ && tableView()) {
    // The search display is still active while it ends.
    sectionIndexView_->setTitles(listTakesIndex() ? dmConstantLists().indexTitles
                                                  : std::vector<std::string>{});
  }
}

// --- Download controller ------------------------------------------------------------

void ORVDownloadMapsTableViewController::finishedMapsDownloadDialogue() {
  const auto presenter = mapViewPresentationDelegate();
  // The delegate may be null or another kind of screen; only a map screen has a tile cache to
  // reset before this screen closes.
  if (auto* mapScreen = dynamic_cast<ORVMapViewController*>(presenter.get())) {
    mapScreen->resetTileLayerCache();
  }
  closeAndRefreshDelegate();
}

void ORVDownloadMapsTableViewController::downloadFailed() {
  closeAndRefreshDelegate();
}

// --- Pop-ups ------------------------------------------------------------------------

void ORVDownloadMapsTableViewController::showPromoPopupIfNeeded() {
  // An early way out only. The flag is raised when a pop-up really opens, so presentPromoPopup()
  // checks it again on the main queue.
  if (promoPopUpActive_) return;
  std::weak_ptr<ORVDownloadMapsTableViewController> weak =
      weakSelf<ORVDownloadMapsTableViewController>();
  base::RunLoop::main().post([weak] {
    if (auto screen = weak.lock()) screen->presentPromoPopup();
  });
}

void ORVDownloadMapsTableViewController::presentPromoPopup() {
  // A second request queued before the first pop-up showed asks nothing.
  if (promoPopUpActive_ || !hubEnabled()) return;
  auto& defaults = base::UserDefaults::standard();
  const auto delegate = weakSelf<ORVDownloadMapsTableViewController>();
  const auto services = ORVStoreServices::current();
  // The partner's promotion comes first. While its time lasts the invitation is not offered, even
  // when the partner's pop-up has been shown before.
  if (services.thirdPartyPromoTime && services.thirdPartyPromoTime()) {
    if (defaults.boolForKey(kPartnerPopupShownKey)) return;
    // Stored before the pop-up opens, so it is not offered again even if the program ends while it
    // is on screen.
    defaults.setBool(kPartnerPopupShownKey, true);
    const std::string language = ORVDeviceInformationSingleton::currentUserLanguageString();
    // The promotion has no title; its message text is what the pop-up says.
    std::vector<std::string> others;
    if (const auto action = ORVThirdPartyPromoManager::actionButtonTextForLanguage(language)) {
      // Without an action text for the language, the pop-up is shown with no further button.
      others.push_back(*action);
    }
    ORVUserInterfaceUtil::
        showAlertViewWithTitleMessageDelegateTagCancelButtonTitleOtherButtonTitles(
            ORVThirdPartyPromoManager::titleTextForLanguage(language).value_or(""),
            ORVThirdPartyPromoManager::messageTextForLanguage(language).value_or(""), delegate,
            kPartnerPopupTag, ORVThirdPartyPromoManager::cancelButtonTextForLanguage(language),
            others);
    promoPopUpActive_ = true;
    return;
  }
  if (!defaults.boolForKey(kInvitePopupShownKey) && services.freeAppPromoTime &&
      services.freeAppPromoTime()) {
    // Remembered separately from the partner's pop-up, so having seen one does not use up the
    // other.
    defaults.setBool(kInvitePopupShownKey, true);
    ORVUserInterfaceUtil::
        showAlertViewWithTitleMessageDelegateTagCancelButtonTitleOtherButtonTitles(
            dmPartial("locstr_invite_marketing_alertFreeAppADay"), "", delegate, kInvitePopupTag,
            dmPartial("No thanks"), {dmPartial("Invite")});
    promoPopUpActive_ = true;
  }
}

void ORVDownloadMapsTableViewController::alertViewDidDismissWithButtonIndex(ui::AlertView& alert,
                                                                            int buttonIndex) {
  if (alert.tag() == kInvitePopupTag) {
    // Index 1 is the first button after the cancel button; every other index is counted as a
    // refusal.
    if (buttonIndex == 1) {
      // The base's invitation controller, shown from this screen's view (the
      // catalogue shows no toolbar).
      inviteFriendsDialogue();
      dmPageView("/maplist/download/inviteuseralert/ok");
    } else {
      dmPageView("/maplist/download/inviteuseralert/cancel");
    }
  } else if (alert.tag() == kPartnerPopupTag && buttonIndex == 1) {
    ORVThirdPartyPromoManager::openDownloadLink();
  }
  // Lowered whichever button was used, so that a later appearance or sync may ask again; the
  // stored settings keep the same pop-up from returning.
  promoPopUpActive_ = false;
}
