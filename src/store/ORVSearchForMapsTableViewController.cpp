/*
 * Turns each change of the search text into up to two catalogue searches whose answers fill one
 * list model, mapManager()'s mapsDict and mapsKeys. searchBarTextDidChange() starts the search by
 * name; its answer builds the name section and, when few maps were found, starts the place search,
 * whose answer replaces the "{PLACE}" section. Both answers check currentSearchTextLength_ before
 * they touch the model, since the text may have been shortened while they were under way. The
 * search display's table and the screen's own table read this same model, so a change to it must
 * be followed by reloadList() or by a reload at the next appearance.
 */
#include "store/ORVSearchForMapsTableViewController.h"

#include <algorithm>
#include <utility>

#include "catalogue/controller/ORVDownloadController.h"
#include "catalogue/model/ORVMap.h"
#include "catalogue/model/ORVMapCountry.h"
#include "catalogue/model/ORVMapLoading.h"
#include "hub/ORVHubSyncPolicyController.h"
#include "menu/navigation/ORVDrawerNavigationItem.h"
#include "places/ORVHubMapSearchService.h"
#include "places/ui/ORVSearchBar.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/Application.h"
#include "platform/ui/Nib.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/TextUtf16.h"
#include "shell/ORVLocalization.h"
#include "shell/ui/ORVMapViewPresentationDelegate.h"
#include "store/ORVDownloadMapsTableViewController.h"
#include "store/ORVMapListRows.h"
#include "store/ORVMapListSideMenu.h"
#include "store/ORVStoreLayouts.h"
#include "store/ORVStoreServices.h"
#include "store/ORVStoreText.h"

namespace {

using SfmScreen = ORVSearchForMapsTableViewController;

// Event action shared by both outcomes of the place hit's question; the label, "Download" or
// "Cancel", tells them apart.
constexpr const char* kSfmDownloadAction = "/maplist/download/search/download_mapwithplace_action/";

std::string sfmTr(const std::string& key) {
  return ORVLocalization::localizedString(key);
}

void sfmWebEvent(const std::string& action, const std::string& label) {
  // The hook is copied and tested first: with no tracker installed the event is dropped and the
  // caller goes on.
  if (const auto track = ORVStoreServices::current().trackWebEvent) {
    track("mapdownload", action, label, -1);
  }
}

// Cuts ASCII blanks from both ends and keeps inner ones. For two spaces, "Rome" and a space, first
// is 2 and last is 5, so substr(2, 4) gives "Rome". Text of blanks alone gives an empty string.
// The blanks are single-byte characters, so a cut cannot split a UTF-8 sequence.
std::string sfmTrimmed(const std::string& text) {
  const char* blanks = " \t\n\r\f\v";
  const auto first = text.find_first_not_of(blanks);
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(blanks);
  return text.substr(first, last - first + 1);
}

// The layout: the store's list with a search bar as the table's header.
void sfmRegisterLayoutOnce() {
  ORVStoreLayouts::registerSearchListLayoutOnce(
      SfmScreen::kNibName, [](ui::Object* owner, std::shared_ptr<ui::TableView> table,
                              std::shared_ptr<ORVSearchBar> bar) {
        // An owner of another class fails the cast and is left without a table and search bar from
        // here.
        if (auto* screen = dynamic_cast<SfmScreen*>(owner)) {
          screen->setTableView(std::move(table));
          screen->setTableSearchBar(std::move(bar));
          // The root view stays below the bars: a plain view does not move
          // the table's content out from under them.
          screen->setEdgesForExtendedLayout(ui::kRectEdgeNone);
        }
      });
}

// Sections are addressed by number, so the keys need a fixed order. "{NAME}" sorts before
// "{PLACE}" because N comes before P, which puts the maps found by name in section 0.
std::vector<std::string> sfmSortedKeys(const ORVMapListDictionary& dict) {
  std::vector<std::string> keys;
  keys.reserve(dict.size());
  for (const auto& entry : dict) keys.push_back(entry.first);
  std::sort(keys.begin(), keys.end());
  return keys;
}

}  // namespace

ORVSearchForMapsTableViewController::ORVSearchForMapsTableViewController(std::string nibName)
    : ORVRootMapsTableViewController(std::move(nibName)) {
  // Done on construction, so the layout is registered under kNibName before the view is loaded.
  sfmRegisterLayoutOnce();
}

ORVSearchForMapsTableViewController::~ORVSearchForMapsTableViewController() = default;

std::shared_ptr<ORVSearchForMapsTableViewController> ORVSearchForMapsTableViewController::create(
    std::weak_ptr<ORVMapViewPresentationDelegate> mapViewPresentationDelegate) {
  auto screen = std::make_shared<ORVSearchForMapsTableViewController>(kNibName);
  screen->setMapViewPresentationDelegate(std::move(mapViewPresentationDelegate));
  return screen;
}

bool ORVSearchForMapsTableViewController::isTablet() const {
  return ui::Application::sharedApplication().userInterfaceIdiom() == ui::UserInterfaceIdiom::Pad;
}

std::optional<std::string> ORVSearchForMapsTableViewController::orv_nameForScreenTracking() const {
  return std::string(kScreenName);
}

// --- Set-up ---------------------------------------------------------------------------

void ORVSearchForMapsTableViewController::viewDidLoad() {
  ORVRootMapsTableViewController::viewDidLoad();
  setTitle(sfmTr("search_guide"));
  if (isTablet()) setEdgesForExtendedLayout(ui::kRectEdgeNone);
  // Start from an empty model, so that no rows show before the first search answers.
  auto& manager = *mapManager();
  manager.setMapsDict({});
  manager.setMapsKeys({});
  // Without a bar from the layout there is no search display either; the other methods test both
  // pointers before using them.
  if (tableSearchBar_) {
    tableSearchBar_->setPlaceholder(sfmTr("Search city or place"));
    tableSearchBar_->setAccessibilityIdentifier("maps.search");
    tableSearchBar_->setDelegate(weakSelf<SfmScreen>());
    // The screen is delegate, data source and row delegate of the results table too, so the row
    // methods below serve both tables and must use the table passed in rather than assume
    // tableView().
    auto search = std::make_shared<ui::SearchDisplayController>(tableSearchBar_, self<SfmScreen>());
    search->attach();
    search->setDelegate(weakSelf<SfmScreen>());
    search->setSearchResultsDataSource(weakSelf<SfmScreen>());
    search->setSearchResultsDelegate(weakSelf<SfmScreen>());
    searchDisplayController_ = std::move(search);
  }
  // The menu and tap closures capture this weak pointer, so they do not keep the screen alive, and
  // they do nothing once it is gone.
  std::weak_ptr<SfmScreen> weak = weakSelf<SfmScreen>();
  menuObservers_ = ORVDrawerNavigationItem::configureMenuNavigationItem(
      self<SfmScreen>(), [weak](ui::ViewController&) {
        if (auto screen = weak.lock()) screen->menuButtonPressed();
      });
  if (const auto& table = tableView()) {
    // A tap on the list hides the keyboard; the rows still get their taps.
    auto tap = std::make_shared<ui::TapGestureRecognizer>(
        ui::makeAction("hideKeyboard", [weak](ui::Object*) {
          if (auto screen = weak.lock()) screen->hideKeyboard();
        }));
    tap->setCancelsTouchesInView(false);
    table->addGestureRecognizer(tap);
  }
}

void ORVSearchForMapsTableViewController::viewDidUnload() {
  // Both objects belong to the view being dropped; viewDidLoad() builds a new search display from
  // the bar the layout hands over.
  tableSearchBar_.reset();
  searchDisplayController_.reset();
  ORVRootMapsTableViewController::viewDidUnload();
}

void ORVSearchForMapsTableViewController::viewWillAppear(bool animated) {
  ORVRootMapsTableViewController::viewWillAppear(animated);
  // Place results that came while the view was out of a window changed the model without a reload;
  // the tables catch up here, and the flag is cleared so that it happens once.
  if (reloadOnNextViewWillAppear_) {
    reloadList();
    reloadOnNextViewWillAppear_ = false;
  }
}

// --- Keyboard -------------------------------------------------------------------------

void ORVSearchForMapsTableViewController::hideKeyboard() {
  if (tableSearchBar_) tableSearchBar_->resignFirstResponder();
}

void ORVSearchForMapsTableViewController::searchBarSearchButtonClicked(ui::SearchBar&) {
  hideKeyboard();
}

void ORVSearchForMapsTableViewController::scrollViewDidScroll(ui::ScrollView&) {
  hideKeyboard();
}

void ORVSearchForMapsTableViewController::setFocusToSearchBar() {
  if (tableSearchBar_) tableSearchBar_->becomeFirstResponder();
}

void ORVSearchForMapsTableViewController::menuButtonPressed() {
  hideKeyboard();
  ORVDrawerNavigationItem::toggleDrawer(*this);
}

// --- The list -------------------------------------------------------------------------

bool ORVSearchForMapsTableViewController::isSearchDisplayActive() const {
  return searchDisplayController_ && searchDisplayController_->isActive();
}

void ORVSearchForMapsTableViewController::reloadList() {
  // The results table is asked for just while it shows; the screen's own table is reloaded in
  // either case, because its row counts come from the same model.
  if (searchDisplayController_ && searchDisplayController_->isShowingResults()) {
    searchDisplayController_->searchResultsTableView()->reloadData();
  }
  if (tableView()) tableView()->reloadData();
}

// A disconnected table has no data source to ask for rows. On a tablet the screen's own table is
// disconnected when results by name arrive and connected again when the text is emptied.
void ORVSearchForMapsTableViewController::connectMainTable(bool connected) {
  auto table = tableView();
  if (!table) return;
  if (connected) {
    table->setDataSource(weakSelf<SfmScreen>());
    table->setDelegate(weakSelf<SfmScreen>());
  } else {
    table->setDataSource({});
    table->setDelegate({});
  }
}

void ORVSearchForMapsTableViewController::compareWithLocalMapsAndRefresh() {
  mapManager()->compareWithLocalMaps();
  reloadList();
}

std::optional<std::string> ORVSearchForMapsTableViewController::tableViewTitleForHeaderInSection(
    ui::TableView&, int section) {
  const auto& manager = *mapManager();
  const auto place = manager.mapsDict().find(kPlaceResultsKey);
  // Titles serve to tell the two sections apart, so a list without place rows has none. The
  // loading row counts as a place row, so titles appear while the place search is still running.
  if (place == manager.mapsDict().end() || place->second.empty()) return std::nullopt;
  // With both keys present, section 0 holds the names and section 1 the places. With the place key
  // alone, section 0 is the place section and falls through to the title below.
  if (section == 0 && manager.mapsKeys().size() >= 2) return sfmTr("By Guide name");
  return sfmTr("Place in map");
}

std::optional<double> ORVSearchForMapsTableViewController::tableViewHeightForRowAtIndexPath(
    ui::TableView& tableView, const ui::IndexPath& indexPath) {
  // Section 0 takes the table's own row height without looking up the object; from section 1 on, a
  // place hit gets the taller row, while the loading row keeps the table's height.
  if (indexPath.section != 0 && !mapManager()->mapsDict().empty()) {
    const auto object = objectAtIndexPath(indexPath);
    if (object && ORVMapListRows::kindOf(*object) == ORVMapListRows::Kind::kPlaceHit) {
      return kPlaceHitRowHeight;
    }
  }
  return tableView.rowHeight();
}

bool ORVSearchForMapsTableViewController::tableViewCanEditRowAtIndexPath(ui::TableView&,
                                                                         const ui::IndexPath&) {
  return false;
}

void ORVSearchForMapsTableViewController::tableViewDidSelectRowAtIndexPath(
    ui::TableView& tableView, const ui::IndexPath& indexPath) {
  const auto object = objectAtIndexPath(indexPath);
  if (!object) return;
  // Place hits are handled here and return before handleSelection(), so the question carries this
  // screen's tag, 16, and not the base's 15.
  if (ORVMapListRows::kindOf(*object) == ORVMapListRows::Kind::kPlaceHit) {
    sfmWebEvent("/search/", "select a place");
    const auto hit = ORVMapListRows::placeHit(*object);
    tableView.deselectRowAtIndexPathAnimated(indexPath, false);
    // A hit without its catalogue map has nothing to download.
    if (!hit->map) return;
    // Kept in a member because the answer arrives later, in actionSheetClickedButtonAtIndex(),
    // which receives just the sheet and a button index.
    map_ = hit->map;
    // With the English texts, a map "Paris" and a place "Louvre" give: The "Paris" map contains
    // the found place "Louvre". The second line then reads: Download?
    const std::string title = ORVStoreText::format(
        "%@ \n%@?",
        {ORVStoreText::format(sfmTr("The \"%@\" map contains the found place \"%@\"."),
                              {map_->name_localized().value_or(""), hit->displayName.value_or("")}),
         sfmTr("Download")});
    // This exact string is both the button's title and what the answer is compared with, so it
    // must be set before the sheet is made. A size text of 25 gives "Download (25 MB)".
    mapDownloadTitle_ = ORVStoreText::format(
        "%@ (%@ %@)", {sfmTr("Download"), ORVStoreText::downloadSize(map_->size()), sfmTr("MB")});
    auto sheet = std::make_shared<ui::ActionSheet>(title, self<ui::ActionSheetDelegate>(),
                                                   sfmTr("Cancel"), std::nullopt,
                                                   std::vector<std::string>{mapDownloadTitle_});
    sheet->setTag(kPlaceMapSheetTag);
    sheet->showInView(*view());
    return;
  }
  // Just map rows are tracked; objects of the other kinds still go on to handleSelection().
  if (ORVMapListRows::kindOf(*object) == ORVMapListRows::Kind::kMap) {
    sfmWebEvent("/search/", "select a map");
  }
  handleSelection(*object);
  tableView.deselectRowAtIndexPathAnimated(indexPath, false);
}

void ORVSearchForMapsTableViewController::actionSheetClickedButtonAtIndex(ui::ActionSheet& sheet,
                                                                          int buttonIndex) {
  // Sheets opened by the base class answer through this same method and are told apart by their
  // tag.
  if (sheet.tag() != kPlaceMapSheetTag) {
    ORVRootMapsTableViewController::actionSheetClickedButtonAtIndex(sheet, buttonIndex);
    return;
  }
  // Taking the title out of the member also clears it, so an answer uses it up.
  const std::string downloadTitle = std::exchange(mapDownloadTitle_, {});
  // The button is recognised by its title, not its position, so the check does not depend on how
  // the sheet numbers its buttons. Any other title counts as Cancel.
  if (map_ && sheet.buttonTitleAtIndex(buttonIndex) == downloadTitle) {
    ORVHubSyncPolicyController::manualAsyncWithHub();
    sfmWebEvent(kSfmDownloadAction, "Download");
    dlController()->startMapsDownloadDialogueWithUserAlerts(map_, true);
  } else {
    sfmWebEvent(kSfmDownloadAction, "Cancel");
  }
}

// --- Search ---------------------------------------------------------------------------

void ORVSearchForMapsTableViewController::searchDisplayControllerDidLoadSearchResultsTableView(
    ui::SearchDisplayController&, ui::TableView& table) {
  table.setBackgroundColor(ui::Color::white(1));
}

void ORVSearchForMapsTableViewController::searchBarTextDidChange(ui::SearchBar& bar,
                                                                 const std::string& text) {
  // Counted in UTF-16 units on the untrimmed text, not in bytes: a precomposed "é" takes two UTF-8
  // bytes but counts as 1. An "a" followed by a space counts as 2 and therefore starts a search,
  // for the trimmed "a".
  currentSearchTextLength_ = static_cast<std::size_t>(ui::utf16Length(text));
  if (currentSearchTextLength_ == 0) sfmWebEvent("/search/", "x");
  searchText_ = sfmTrimmed(text);
  const auto search = ORVDownloadMapsTableViewController::catalogueSearch();
  if (search) {
    // Set again on each change, because cancelSearchRequest() detaches the screen when the text is
    // emptied. Without a country the filter is passed as nullopt.
    search->setDelegate(weakSelf<SfmScreen>());
    search->setCountry(country() ? country()->countryID() : std::nullopt);
  }
  auto& manager = *mapManager();
  switch (currentSearchTextLength_) {
    case 0:
      // Undoes the attachment made just above, so answers to earlier searches no longer reach the
      // screen, and stops the spinner they would have stopped.
      cancelSearchRequest();
      // Nothing is saved to return to: the list empties.
      manager.setMapsDict({});
      manager.setMapsKeys({});
      if (isTablet()) connectMainTable(true);
      reloadList();
      break;
    case 1:
      // The screen stays attached here: an answer still under way stops the spinner, but the
      // length check keeps its rows out of the model.
      manager.setMapsDict({});
      manager.setMapsKeys({});
      reloadList();
      break;
    default:
      if (auto* spinnerBar = dynamic_cast<ORVSearchBar*>(&bar)) {
        spinnerBar->setActivityIndicatorVisible(true);
      }
      // The old rows stay in the model until the answer replaces them, so the list does not empty
      // between keystrokes.
      if (search) search->performSearchMap(searchText_);
      break;
  }
}

void ORVSearchForMapsTableViewController::getMapSearchResultsFromThread(
    const ORVSectionedList<ORVMap>& sections) {
  if (tableSearchBar_) tableSearchBar_->setActivityIndicatorVisible(false);
  // A result for a text shortened meanwhile is dropped.
  if (currentSearchTextLength_ >= 2) {
    if (isTablet()) connectMainTable(false);
    // The answer's own sections are flattened into one list in their order; their keys are not
    // used.
    std::vector<ORVMapListEntry> found;
    for (const auto& [key, maps] : sections) {
      for (const auto& map : maps) found.push_back(ORVMapListRows::entry(map));
    }
    const auto enabled = ORVStoreServices::current().hubEnabled;
    // Must be worked out before found is moved into the dictionary below. 9 maps still allow the
    // place search, 10 do not; the hook is tested for being set before it is called.
    const bool lookForPlaces = found.size() <= kMaxMapsForPlaceSearch && enabled && enabled();
    ORVMapListDictionary dict;
    dict[kNameResultsKey] = std::move(found);
    if (lookForPlaces) {
      // A single loading row holds the place section until the Hub's answer replaces it.
      dict[kPlaceResultsKey] = {ORVMapListRows::entry(std::make_shared<ORVMapLoading>())};
    }
    auto& manager = *mapManager();
    manager.setMapsDict(std::move(dict));
    if (lookForPlaces) placeInMaps();
    manager.compareWithLocalMaps();
    // Keys are taken from the finished dictionary, so they match its sections: one key without a
    // place search, two with it.
    manager.setMapsKeys(sfmSortedKeys(manager.mapsDict()));
  }
  reloadList();
}

void ORVSearchForMapsTableViewController::placeInMaps() {
  const auto search = ORVDownloadMapsTableViewController::catalogueSearch();
  if (!search) return;
  // Attached again so that the place answer comes to this screen. The trimmed text of the latest
  // change is used, which may be newer than the one that produced the list by name.
  search->setDelegate(weakSelf<SfmScreen>());
  search->performSearchPlaceInMap(searchText_);
}

void ORVSearchForMapsTableViewController::getPlaceInMapSearchResultsFromThread(
    const std::vector<std::shared_ptr<ORVHubMapSearchResult>>& results) {
  if (tableSearchBar_) tableSearchBar_->setActivityIndicatorVisible(false);
  // Places for a text shortened below two characters are dropped, as the
  // maps found by name are.
  if (currentSearchTextLength_ < 2) return;
  auto hits = results;
  // Null hits must go before the sort, because the comparison dereferences both sides. The stable
  // sort keeps hits that compare equal in the order they were received.
  hits.erase(std::remove(hits.begin(), hits.end(), nullptr), hits.end());
  std::stable_sort(hits.begin(), hits.end(), [](const auto& a, const auto& b) {
    return ORVHubMapSearchResult::compare(*a, *b);
  });
  auto& manager = *mapManager();
  auto dict = manager.mapsDict();
  const bool hadSections = !manager.mapsKeys().empty();
  // Creates the place section if it is missing; clearing it then removes the loading row or
  // earlier hits. The name section in the copied dictionary stays as it is.
  auto& place = dict[kPlaceResultsKey];
  place.clear();
  for (const auto& hit : hits) place.push_back(ORVMapListRows::entry(hit));
  manager.setMapsDict(std::move(dict));
  // The order is written out to match sfmSortedKeys(), names first. With no hits the place key
  // stays with an empty section, and the header method then gives no titles.
  manager.setMapsKeys(hadSections ? std::vector<std::string>{kNameResultsKey, kPlaceResultsKey}
                                  : std::vector<std::string>{kPlaceResultsKey});
  manager.compareWithLocalMaps();
  // While another screen covers this one its view may be in no window; the reload then waits for
  // viewWillAppear().
  if (isViewLoaded() && view()->window()) {
    reloadList();
  } else {
    reloadOnNextViewWillAppear_ = true;
  }
}

void ORVSearchForMapsTableViewController::cancelSearchRequest() {
  if (const auto search = ORVDownloadMapsTableViewController::catalogueSearch()) {
    search->setDelegate({});
  }
  if (tableSearchBar_) tableSearchBar_->setActivityIndicatorVisible(false);
}

// --- Downloads ------------------------------------------------------------------------

void ORVSearchForMapsTableViewController::dismissDownloadViewAndShowMap(
    const std::shared_ptr<ORVMap>& map) {
  // Comes before the early return, so the installed list is marked for reload on a tablet, or
  // without a map, as well.
  markMyGuidesListForReload();
  if (isTablet() || !map) return;
  if (auto sideMenu =
          std::dynamic_pointer_cast<ORVMapListSideMenu>(mapViewPresentationDelegate())) {
    sideMenu->launchMapAnimated(map, true);
  }
}

void ORVSearchForMapsTableViewController::markMyGuidesListForReload() {
  // The presentation delegate is held weakly and need not be a side menu; if it is gone or of
  // another class, the cast gives null and nothing is marked.
  if (auto sideMenu =
          std::dynamic_pointer_cast<ORVMapListSideMenu>(mapViewPresentationDelegate())) {
    sideMenu->markTableViewForReloadOnNextAppearance();
  }
}
