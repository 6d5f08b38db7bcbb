/*
 * Shows one guide node as a list: its places when it has any, otherwise its child categories. The
 * constructor settles the node, viewDidLoad() chooses the sort order before it loads the rows, and
 * further pages are loaded as cells near the end come on screen. Rows are replaced through
 * setOrvTableDataSet(), which also rebuilds the toolbar to match them. Sort order is shared with
 * other lists through two flags in the user defaults, while the loaded places are cached in the
 * node and released with the screen. Taps lead to a deeper list, a place, an article or the map,
 * the last of these through the presentation delegate.
 */
#include "guide/screens/ORVMapsPOITableViewController.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <unordered_set>
#include <vector>

#include <nlohmann/json.hpp>

#include "catalogue/lists/ORVMapDatabasePool.h"
#include "catalogue/model/ORVMap.h"
#include "guide/ORVFilterBarUtil.h"
#include "guide/ORVGuideServices.h"
#include "guide/ORVGuideStructure.h"
#include "guide/ORVGuideStructureBookmarked.h"
#include "guide/ORVGuideStructureGenerator.h"
#include "guide/ORVGuideStructureNearby.h"
#include "guide/ORVGuideStructureNotes.h"
#include "guide/ORVGuideStructurePinned.h"
#include "guide/ORVGuideStructureRecommended.h"
#include "guide/ORVGuideStructureTopPlaceForScores.h"
#include "guide/ORVGuideStructureTopPlaces.h"
#include "guide/ORVGuideStructureUserRatings.h"
#include "guide/ORVGuideStructureWikiPlus.h"
#include "guide/screens/ORVGuideScreenFactory.h"
#include "menu/usage/ORVDataCollectionMapObject.h"
#include "placedetail/ORVMapEntryViewController.h"
#include "placedetail/ORVPopoverAndWikiViewDelegate.h"
#include "placedetail/ORVWikiViewController.h"
#include "places/ORVMapObject.h"
#include "places/ORVMapObjectFactoryReturnObject.h"
#include "places/ORVWikiArticle.h"
#include "platform/base/Files.h"
#include "platform/base/Log.h"
#include "platform/base/RunLoop.h"
#include "platform/base/UserDefaults.h"
#include "platform/device/DeviceFacts.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Screen.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/TableView.h"
#include "shell/ORVAppType.h"
#include "shell/ORVCLLocation.h"
#include "shell/ORVLocalization.h"
#include "shell/ui/ORVMapScreen.h"
#include "shell/ui/ORVMapViewPresentationDelegate.h"
#include "shell/ui/ORVUserInterfaceUtil.h"

namespace {

constexpr const char* kGuideListLog = "guide";
// A further page loads while one of this many last loaded places shows.
constexpr std::int64_t kPagingMargin = 25;

bool isHotelCategory(std::int64_t id) {
  // A list with one of these ids offers the hotel booking button wherever it stands in the
  // navigation; the shared "other" and "all" ids need the parent check in
  // setToolbarItemsShowOnMap().
  static const std::unordered_set<std::int64_t> kHotelCategories = {
      14, 1484, 1485, 1487, 2284, 2309, 2500, 2887, 11143, 31956, 38431};
  return kHotelCategories.count(id) > 0;
}

template <class T>
bool is(const std::shared_ptr<ORVGuideStructure>& node) {
  // Also true for classes derived from T, and false for a null node, so callers need no null check
  // of their own.
  return dynamic_cast<T*>(node.get()) != nullptr;
}

bool isArticleList(const std::shared_ptr<ORVGuideStructure>& node) {
  return is<ORVGuideStructureWikiPlus>(node) || is<ORVGuideStructureTopPlaces>(node);
}

bool searchOrderByNameOrRelevance() {
  // False when neither flag is set, which the list takes as distance order.
  auto& defaults = base::UserDefaults::standard();
  return defaults.boolForKey(ORVFilterBarUtil::kSearchOrderKey) ||
         defaults.boolForKey(ORVFilterBarUtil::kSearchOrderRelevanceKey);
}

bool activeMapSupportsQuarrix() {
  const auto map = ORVMapDatabasePool::sharedInstance()->activeMap();
  return map && map->supportsQuarrix();
}

// Whether the system version is below `other`, comparing the dotted numbers
// one by one ("7.0" < "7.0.3" < "7.1").
bool systemVersionBelow(const std::string& other) {
  const auto numbers = [](const std::string& version) {
    std::vector<long> parts;
    std::size_t start = 0;
    // The bound lets a trailing dot give one more, empty part: "7." is read as 7 and 0. A part
    // without digits counts as 0.
    while (start <= version.size()) {
      const auto dot = version.find('.', start);
      const std::string part =
          version.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
      parts.push_back(std::strtol(part.c_str(), nullptr, 10));
      if (dot == std::string::npos) break;
      start = dot + 1;
    }
    return parts;
  };
  auto mine = numbers(device::facts().systemVersion);
  auto theirs = numbers(other);
  const std::size_t length = std::max(mine.size(), theirs.size());
  // Both lists are filled with zeros to one length, since a shorter vector would otherwise compare
  // as lower: "7.0" would be below "7.0.0". Against "7.0.3", "7.0" becomes {7, 0, 0} and is lower.
  // Parts compare as numbers, so 7.10 is above 7.9.
  mine.resize(length, 0);
  theirs.resize(length, 0);
  return mine < theirs;
}

void logMissing(const char* what) {
  base::logInfo(kGuideListLog) << what << " is not available in this build: nothing opens";
}

// A partner button that cannot open its page says why rather than do nothing.
void showPartnerMissing(const char* what, const char* title, const char* message) {
  logMissing(what);
  // The alert has no delegate and one button, so nothing runs when it is closed.
  ORVUserInterfaceUtil::showAlertViewWithTitleMessageDelegateTagCancelButtonTitleOtherButtonTitles(
      ORVLocalization::localizedString(title), ORVLocalization::localizedString(message), {}, 0,
      ORVLocalization::localizedString("Ok"), {});
}

}  // namespace

ORVMapsPOITableViewController::ORVMapsPOITableViewController(
    std::shared_ptr<ORVGuideStructure> node, std::shared_ptr<ORVMap> map)
    : guideStructureMap_(std::move(map)) {
  // -1 stands for "no relevance position known"; rememberedSortSegment() sets the real one when
  // the view loads with a filter bar.
  setRelevanceSortOptionIndex(-1);
  // Taken from the node as passed in, so a list that falls back to the root below is not treated
  // as nearby.
  isGuideStructureNearby_ = is<ORVGuideStructureNearby>(node);
  if (node) {
    setTitle(node->name());
  } else {
    // No node means the top of the guide: the root is made here for this list's map.
    node = ORVGuideStructureGenerator().getRootGuideStructureForMapForPOISearch(guideStructureMap_,
                                                                                false);
    // Not yet in a navigation stack: a guide edition calls its root "Guide".
    setTitle(ORVAppType::isGuideApp() ? ORVLocalization::localizedString("Guide") : node->name());
  }
  setGuideStructure(node);
  // The booking manager gets its map when a hotels list is built, before a booking button can be
  // tapped.
  if (node && node->database_id() == kHotelsId) {
    ORVGuideScreenFactory::current()->setHotelBookingMap(guideStructureMap_);
  }
}

ORVMapsPOITableViewController::~ORVMapsPOITableViewController() {
  // The node can outlive this screen, because a parent list may hold it as a row; its loaded
  // places should not.
  if (const auto& node = guideStructure()) node->releaseCaches();
}

std::shared_ptr<ui::NavigationController>
ORVMapsPOITableViewController::navigationControllerShared() const {
  // Null while the screen is on no navigation stack, which callers must expect: the view can load
  // before the push.
  auto* navigation = navigationController();
  return navigation ? navigation->self<ui::NavigationController>() : nullptr;
}

// --- Lifecycle -------------------------------------------------------------------------------

void ORVMapsPOITableViewController::viewDidLoad() {
  ORVRootTableViewController::viewDidLoad();
  // Made before the rows are loaded, because setting rows rebuilds the toolbar and adds this item
  // only if it exists. After an unload it is made again here.
  if (!showOnMapItem_) showOnMapItem_ = createShowOnMapBarButtonItem();
  // The sort choice comes before the load, which sorts the places as the bar is set.
  setDefaultFilterBarSortSelection();
  reloadDataFromDB();
  const auto& node = guideStructure();
  // Without a places result the list shows the child categories. On a map with a place index this
  // holds only for category type 0; other types keep the rows they have.
  if (node && !node->mapObjectFactoryObj() &&
      (!(guideStructureMap_ && guideStructureMap_->supportsQuarrix()) ||
       node->categoryType() == 0)) {
    std::vector<ORVTableRow> rows;
    for (const auto& child : node->childGuideStructures()) rows.emplace_back(child);
    setOrvTableDataSet(std::move(rows));
    reloadTable();
  }
  if (ORVAppType::isGuideApp() && isGuideStartScreen() && !isGuideStructureNearby_) {
    const auto navigation = navigationControllerShared();
    // Only the bottom screen of the stack gets the city header: the stack then holds one
    // controller.
    if (navigation && navigation->viewControllers().size() == 1) buildCityHeader();
  }
  navigationItem()->setRightBarButtonItem(ui::BarButtonItem::withSystemItem(
      ui::BarButtonSystemItem::Done,
      ui::makeAction(self<ORVMapsPOITableViewController>(),
                     &ORVMapsPOITableViewController::dismissMapsPOITableViewController,
                     "dismissMapsPOITableViewController:")));
  navigationItem()->rightBarButtonItem()->setStyle(ui::BarButtonItemStyle::Done);
  navigationItem()->rightBarButtonItem()->setAccessibilityIdentifier("places.done");
  // The selection waits for a later turn of the run loop, and the weak pointer lets the screen be
  // freed before then.
  std::weak_ptr<ORVMapsPOITableViewController> weak = self<ORVMapsPOITableViewController>();
  base::RunLoop::main().performAfter(performKey("setDefaultSectionSelection"), 0, [weak] {
    if (auto screen = weak.lock(); screen && screen->scrollAndFilterBar()) {
      screen->scrollAndFilterBar()->setDefaultSectionSelection();
    }
  });
}

void ORVMapsPOITableViewController::viewWillAppear(bool animated) {
  ORVRootTableViewController::viewWillAppear(animated);
  if (auto navigation = navigationControllerShared()) {
    navigation->setNavigationBarHiddenAnimated(false, animated);
  }
  // A nearby list that follows the user is forced to distance order at each appearance. Clearing
  // both flags changes the remembered order for other lists too, since they read the same
  // defaults.
  if (isGuideStructureNearby_ && followLocation_) {
    auto& defaults = base::UserDefaults::standard();
    defaults.setBool(ORVFilterBarUtil::kSearchOrderKey, false);
    defaults.setBool(ORVFilterBarUtil::kSearchOrderRelevanceKey, false);
    if (scrollAndFilterBar()) {
      scrollAndFilterBar()->setSelectedSegmentedControlState(
          ORVFilterBarUtilFactory::getFilterBarUtil()->indexOfDistanceSortOption());
    }
    // The rows already loaded are sorted again; no new query is started here.
    setOrvTableDataSet(sortedArrayAsSetInSortbar(orvTableDataSet(), false));
  }
  if (isArticleList(guideStructure()) && guideStructureMap_) {
    // The event describes the node's own map, which may be null even when the screen has one; the
    // id is then 0 and the download flag false.
    const auto map = guideStructure()->guideStructureMap();
    nlohmann::json properties = {
        {"Orvane mapID", map ? map->mapId() : 0},
        {"Orvane wiki article downloaded", map && map->isWikipediaDownloaded()},
        {"Orvane has wiki article", true},
        {"Orvane link type", "map object cell"}};
    trackAtMapCentre("on_screen: tapable wikipedia article link", properties);
  }
  // The toolbar belongs to the navigation controller and the previous screen may have left it in
  // another state, so it is set at each appearance.
  showOrHideToolBarIfNeeded();
}

void ORVMapsPOITableViewController::viewDidUnload() {
  ORVRootTableViewController::viewDidUnload();
  // Rows, cached places and the map item all go; viewDidLoad() builds them again.
  setOrvTableDataSet({});
  if (const auto& node = guideStructure()) node->releaseCaches();
  showOnMapItem_.reset();
}

// --- Loading --------------------------------------------------------------------------------

std::shared_ptr<ORVMapObjectFactoryReturnObject>
ORVMapsPOITableViewController::mapObjectFactoryObj() {
  const auto& node = guideStructure();
  return node ? node->mapObjectFactoryObj() : nullptr;
}

void ORVMapsPOITableViewController::reloadDataFromDB() {
  const auto& node = guideStructure();
  if (!node) return;
  // The cache is dropped before the read below, so that mapObjectFactoryObj() does not answer with
  // the old places. The type restriction is lifted for the same read.
  node->releaseCaches();
  node->setMapObjectObjTypeIDs(std::nullopt);
  mapObjectFactoryObj_.reset();
  const auto result = node->mapObjectFactoryObj();
  // Without a result the rows stay as they are and the base reload is skipped; viewDidLoad() then
  // puts in the child categories where they apply.
  if (!result) return;
  setOrvTableDataSet(sortedArrayAsSetInSortbar(rowsOf(result->mapObjects()), false));
  ORVRootTableViewController::reloadDataFromDB();
}

void ORVMapsPOITableViewController::reloadDueToLocationUpdate() {
  // Only nearby lists react to a new position. One that does not follow the user keeps its place
  // but is still asked whether it needs a reload.
  if (auto nearby = std::dynamic_pointer_cast<ORVGuideStructureNearby>(guideStructure())) {
    if (followLocation_) nearby->setLocation(ORVCLLocation::sharedInstance()->currentLocation());
    if (nearby->needsReload()) {
      reloadDataFromDB();
      // The reload replaced the rows without the filter, so the remembered filter is chosen again
      // afterwards.
      resetFilterBarToPrevious();
    }
  }
  ORVRootTableViewController::reloadDueToLocationUpdate();
}

std::int64_t ORVMapsPOITableViewController::rememberedSortSegment(bool byNameOrRelevance) {
  // Positions are taken in the fields this list offers, asked of the same
  // utility: on maps with a place index a name list leads with "Name", where
  // the fixed positions name another order than the one remembered (the list
  // reopened on "Name" for a remembered distance order, and its opening sort
  // then remembered that instead). The relevance position is kept for the
  // opening sort, which runs before the bar asks for its fields.
  auto util = ORVFilterBarUtilFactory::getFilterBarUtil();
  const auto fields = util->availableSortBarFieldWithGuideStructure(guideStructure());
  // Stored before the first return, so the position is up to date for a distance order as well.
  setRelevanceSortOptionIndex(util->relevanceSortOptionIndex());
  if (!byNameOrRelevance) return util->indexOfDistanceSortOption();
  // Both flags are set only by the first-use defaults; after a choice one of
  // them is, and a remembered relevance order opens on "Relevance".
  auto& defaults = base::UserDefaults::standard();
  // Relevance needs its own flag set and the name flag clear. If the bar offers, say, Name,
  // Distance and Relevance, the result is 2; a list that does not offer it falls through to the
  // utility's position.
  if (fields && defaults.boolForKey(ORVFilterBarUtil::kSearchOrderRelevanceKey) &&
      !defaults.boolForKey(ORVFilterBarUtil::kSearchOrderKey)) {
    const auto relevance =
        std::find(fields->begin(), fields->end(), ORVLocalization::localizedString("Relevance"));
    if (relevance != fields->end()) return relevance - fields->begin();
  }
  return util->indexOfNameOrRelevanceSortOption();
}

void ORVMapsPOITableViewController::setDefaultFilterBarSortSelection() {
  // A nearby list that follows the user opens by distance whatever the flags say.
  const bool byNameOrRelevance =
      searchOrderByNameOrRelevance() && !(isGuideStructureNearby_ && followLocation_);
  if (!scrollAndFilterBar()) return;
  scrollAndFilterBar()->setSelectedSegmentedControlState(rememberedSortSegment(byNameOrRelevance));
  const auto& node = guideStructure();
  // Article lists and top places by score override the remembered order and open on relevance. The
  // fields are asked for first and their result is dropped; the relevance position is read after
  // that call.
  if (isArticleList(node) || is<ORVGuideStructureTopPlaceForScores>(node)) {
    horizontalScrollBarGetSortBarFields();
    scrollAndFilterBar()->setSelectedSegmentedControlState(relevanceSortOptionIndex());
  }
}

bool ORVMapsPOITableViewController::shouldDisplaySortAndFilterBar() {
  if (isGuideStructureNearby_) return true;
  // The base only states a wish; the filter utility has the last word for this node. Nearby lists
  // have returned before that.
  const bool wanted = ORVRootTableViewController::shouldDisplaySortAndFilterBar();
  return ORVFilterBarUtilFactory::getFilterBarUtil()
      ->shouldShowFilterBarSortSectionWithGuideStructure(wanted, guideStructure());
}

bool ORVMapsPOITableViewController::showsElementsDisplayableOnMap() {
  // One real place is enough. Category rows and null places do not count, so a list of categories
  // gets no map button.
  return std::any_of(orvTableDataSet().begin(), orvTableDataSet().end(), [](const auto& row) {
    const auto* place = std::get_if<std::shared_ptr<ORVGenericMapObject>>(&row);
    return place && *place;
  });
}

void ORVMapsPOITableViewController::setOrvTableDataSet(std::vector<ORVTableRow> rows) {
  ORVRootTableViewController::setOrvTableDataSet(std::move(rows));
  // Runs on each replacement of the rows, which keeps the map button in step with them after
  // loading, sorting, paging and unloading.
  setToolbarItemsShowOnMap(!orvTableDataSet().empty() && showsElementsDisplayableOnMap(), false);
}

// --- Paging -----------------------------------------------------------------------------------

void ORVMapsPOITableViewController::tableViewWillDisplayCellForRowAtIndexPath(
    ui::TableView& tableView, ui::TableViewCell& cell, const ui::IndexPath& indexPath) {
  cell.setAccessibilityIdentifier("places.row." + std::to_string(indexPath.section) + "." +
                                  std::to_string(indexPath.row));
  // Section 0 pages through the list's own node, and any other section through the second list.
  const bool main = indexPath.section == 0;
  const auto node = main ? guideStructure() : guideStructureTopPlaces();
  // The flag stops a second load from starting while the one below is still running.
  if (loadingInProgress_ || !node) return;
  const auto result = node->mapObjectFactoryObj();
  if (!result) return;
  // With 50 places loaded, rows up to 25 return below and row 26 starts the next load. With 10
  // loaded the limit is -15, so row 0 already does. The count is saved as a number because the
  // node may extend the same result object.
  const auto loaded = static_cast<std::int64_t>(result->mapObjects().size());
  // A signed difference: a list of fewer than 25 places with more pages
  // loads the next one too.
  if (indexPath.row <= loaded - kPagingMargin) return;
  if (result->lastPage() >= result->nbTotalPages()) return;
  loadingInProgress_ = true;
  // The last page's number also serves as the index of the next one: with 1 of 3 pages loaded,
  // page 1 is asked for. The check above stops this once the number reaches the total.
  node->loadMapObjectsAtPage(result->lastPage());
  const auto now = node->mapObjectFactoryObj();
  // Only the main list's rows are extended here. For the second list the node holds the new
  // places, and the start screen copies them itself.
  if (main && now && static_cast<std::int64_t>(now->mapObjects().size()) > loaded) {
    // The new places join the rows, through the friend filter; a list in
    // name order is sorted again in memory (on index maps the sort utility
    // would query the index anew, which would start the paging over).
    std::vector<std::shared_ptr<ORVMapObject>> added(now->mapObjects().begin() + loaded,
                                                     now->mapObjects().end());
    std::vector<ORVTableRow> more = rowsOf(added);
    // A remembered single friend limits the new rows to that friend; a remembered text stands for
    // all friends.
    if (const auto* user = std::get_if<std::shared_ptr<ORVGuideUser>>(&lastFilteredObject())) {
      more = filterMapObjectsForFriends(more, *user);
    } else if (std::holds_alternative<std::string>(lastFilteredObject())) {
      more = filterMapObjectsForAllFriends(more);
    }
    std::vector<ORVTableRow> rows = orvTableDataSet();
    rows.insert(rows.end(), more.begin(), more.end());
    const std::int64_t selected =
        scrollAndFilterBar() ? scrollAndFilterBar()->selectedSegmentedControlState() : -1;
    // The name flag alone is not enough: while relevance is selected in the bar, the places keep
    // the order in which they were loaded.
    const bool byName =
        base::UserDefaults::standard().boolForKey(ORVFilterBarUtil::kSearchOrderKey) &&
        selected != relevanceSortOptionIndex();
    // The whole list is sorted, not just the addition, so a new place can land among the rows
    // already shown.
    if (byName) {
      auto places = placesOf(rows);
      ORVSortByDescriptors(places, {ORVSortKeyName::NameOrder1, ORVSortKeyName::NameOrder2});
      rows = rowsOf(places);
    }
    setOrvTableDataSet(std::move(rows));
  }
  // The table is in the middle of showing a cell, so its reload is posted for later instead of
  // being called here. The weak pointer covers a table that is gone by then.
  std::weak_ptr<ui::TableView> table = tableView.self<ui::TableView>();
  base::RunLoop::main().post([table] {
    if (auto t = table.lock()) t->reloadData();
  });
  // Cleared before the posted reload runs, so the cells shown by that reload can start the next
  // page.
  loadingInProgress_ = false;
}

// --- Toolbar ----------------------------------------------------------------------------------

bool ORVMapsPOITableViewController::shouldDisplayBottomToolbar() {
  // On a phone the toolbar stays hidden, even when items have been set.
  return ui::isPad();
}

std::shared_ptr<ui::BarButtonItem> ORVMapsPOITableViewController::createShowOnMapBarButtonItem() {
  auto item = ui::BarButtonItem::withImage(
      ui::imageNamed("showonmap.png"), ui::BarButtonItemStyle::Bordered,
      ui::makeAction(self<ORVMapsPOITableViewController>(),
                     &ORVMapsPOITableViewController::tappedMapButton, "tappedMapButton:"));
  // No negative left inset: it offset the platform's own item padding, which
  // this kit does not add, and here moved the image onto the item before it.
  if (ORVAppType::isGuideApp() && !ui::isPad()) item->setTintColor(ui::Color::rgb255(235, 72, 61));
  item->setWidth(34);
  item->setAccessibilityIdentifier("places.showOnMap");
  return item;
}

void ORVMapsPOITableViewController::setToolbarItemsShowOnMap(bool show, bool animated) {
  std::vector<std::shared_ptr<ui::BarButtonItem>> items;
  const auto& node = guideStructure();
  if (node) {
    const std::int64_t id = node->database_id();
    bool hotel = isHotelCategory(id);
    if (!hotel && (id == ORVGuideStructure::kOtherId || id == ORVGuideStructure::kAllId)) {
      // "Other" and "all" lists exist under many categories, so they count as hotel lists only
      // directly under the hotels node and at least third in the stack: start screen 0, hotels 1,
      // this list 2. Outside a stack the position stays -1 and the button is left out.
      const auto parent = node->parentGuideStructure();
      std::int64_t position = -1;
      if (auto navigation = navigationControllerShared()) {
        const auto stack = navigation->viewControllers();
        for (std::size_t i = 0; i < stack.size(); ++i) {
          if (stack[i].get() == this) position = static_cast<std::int64_t>(i);
        }
      }
      hotel = parent && parent->database_id() == kHotelsId && position >= 2;
    }
    auto me = self<ORVMapsPOITableViewController>();
    // A partner's button shows only when the partner is configured.
    if (hotel && ORVGuideScreenFactory::current()->hasHotelPartner()) {
      auto item = ui::BarButtonItem::withTitle(
          ORVLocalization::localizedString("Book Hotels"), ui::BarButtonItemStyle::Bordered,
          ui::makeAction(me, &ORVMapsPOITableViewController::tappedBookingButton,
                         "tappedBookingButton:"));
      item->setTintColor(ui::Color::rgb255(170, 64, 114));
      item->setAccessibilityIdentifier("places.bookHotels");
      items.push_back(item);
    } else if (id == kToursId && ORVGuideScreenFactory::current()->hasToursPartner()) {
      // Sent when the toolbar is built with this button, so a change of rows, such as a new page,
      // reports it again.
      if (const auto web = ORVGuideServices::current().trackWebEvent) {
        web("mapobject", "show_getyourguide_bookbutton", "POI_category_Entertainment", -1);
      }
      auto item = ui::BarButtonItem::withTitle(
          ORVLocalization::localizedString("Book Tours & Activities"),
          ui::BarButtonItemStyle::Bordered,
          ui::makeAction(me, &ORVMapsPOITableViewController::tappedGygButton, "tappedGygButton:"));
      item->setTintColor(ui::Color::rgb255(234, 91, 47));
      item->setAccessibilityIdentifier("places.bookTours");
      items.push_back(item);
    }
  }
  if (show && showOnMapItem_) items.push_back(showOnMapItem_);
  // The type checks are false for a null node, so the node can be used freely inside this block.
  if (ui::isPad() &&
      (is<ORVGuideStructureRecommended>(node) || is<ORVGuideStructureBookmarked>(node) ||
       is<ORVGuideStructureNotes>(node) || is<ORVGuideStructurePinned>(node))) {
    items.push_back(ui::BarButtonItem::flexibleSpace());
    auto control = std::make_shared<ui::SegmentedControl>(
        std::vector<std::string>{ORVLocalization::localizedString("Current Map"),
                                 ORVLocalization::localizedString("Worldwide")});
    control->setMomentary(false);
    // A node limited to a map starts on "Current Map"; one without a limit starts on "Worldwide".
    control->setSelectedSegmentIndex(node->filterToMap() ? 0 : 1);
    // System version 7.0 gives 130 points for each segment; 7.0.3 and 7.1 give 125.
    const double segmentWidth = systemVersionBelow("7.0.3") ? 130 : 125;
    for (int i = 0; i < 2; ++i) control->setWidthForSegmentAtIndex(segmentWidth, i);
    // The screen holds the toolbar items and they hold this control, so a strong pointer in its
    // action would keep the screen alive for good.
    std::weak_ptr<ORVMapsPOITableViewController> weak = self<ORVMapsPOITableViewController>();
    control->addTargetActionForControlEvents(
        ui::makeAction("filterSegmentedControlChanged:",
                       [weak](ui::Object* sender) {
                         auto screen = weak.lock();
                         auto* segmented = dynamic_cast<ui::SegmentedControl*>(sender);
                         if (screen && segmented) screen->filterSegmentedControlChanged(*segmented);
                       }),
        ui::kControlEventValueChanged);
    control->sizeToFit();
    items.push_back(ui::BarButtonItem::withCustomView(control));
  }
  // New items appear without animation; the animated argument counts only when the toolbar is
  // emptied.
  if (!items.empty()) {
    setToolbarItemsAnimated(std::move(items), false);
  } else {
    setToolbarItemsAnimated({}, animated);
  }
  // Comes last, since visibility depends on the items just set.
  showOrHideToolBarIfNeeded();
}

void ORVMapsPOITableViewController::showOrHideToolBarIfNeeded() {
  auto navigation = navigationControllerShared();
  // The toolbar is shared by the whole stack. A list covered by another screen may still change
  // its rows, and must not show or hide the bar of the screen on top.
  if (!navigation || navigation->topViewController().get() != this) return;
  // Shown only with at least one item and where shouldDisplayBottomToolbar() allows it; hidden in
  // all other cases.
  navigation->setToolbarHiddenAnimated(!(!toolbarItems().empty() && shouldDisplayBottomToolbar()),
                                       false);
}

// --- Opening ----------------------------------------------------------------------------------

void ORVMapsPOITableViewController::didSelectORVGuideStructure(
    const std::shared_ptr<ORVGuideStructure>& node) {
  // The ratings node is handled first, as it opens a screen of its own instead of a list of child
  // nodes.
  if (is<ORVGuideStructureUserRatings>(node)) {
    showRecommended();
    return;
  }
  auto navigation = navigationControllerShared();
  if (!navigation) return;
  std::shared_ptr<ui::ViewController> next;
  if (node->database_id() == kHotelsId) {
    // The hotel search comes from the factory; without one the tap is logged and nothing is
    // pushed.
    next = ORVGuideScreenFactory::current()->hotelSearchScreen(node, guideStructureMap_);
    if (!next) {
      logMissing("the hotel search");
      return;
    }
  } else {
    auto list = std::make_shared<ORVMapsPOITableViewController>(node, guideStructureMap_);
    // The delegate is handed down at each level, as a deeper list needs it to reach the map or to
    // close.
    list->setMapViewPresentationDelegate(mapViewPresentationDelegate());
    next = list;
  }
  navigation->pushViewControllerAnimated(next, true);
}

void ORVMapsPOITableViewController::showRecommended() {
  const auto active = ORVMapDatabasePool::sharedInstance()->activeMap();
  auto node =
      std::make_shared<ORVGuideStructureRecommended>(ORVLocalization::localizedString("Ratings"));
  // A new node replaces the tapped one. It takes the active map, not this list's map, both as its
  // map and as its filter, so the ratings open limited to that map.
  node->setGuideStructureMap(active);
  node->setFilterToMap(active);
  auto screen = ORVGuideScreenFactory::current()->ratingsListScreen(node, active);
  auto navigation = navigationControllerShared();
  // A missing navigation stack ends here too and is logged with the same words.
  if (!screen || !navigation) {
    logMissing("the ratings list");
    return;
  }
  navigation->pushViewControllerAnimated(screen, true);
}

void ORVMapsPOITableViewController::showMapObjectDetailView(
    const std::shared_ptr<ORVGenericMapObject>& place) {
  // The base's part runs even when the place is null or no stack exists; only the push below needs
  // both.
  ORVRootTableViewController::showMapObjectDetailView(place);
  auto navigation = navigationControllerShared();
  if (!place || !navigation) return;
  auto screen = std::make_shared<ORVMapEntryViewController>(
      ORVMapEntryViewController::kNibName, place, std::weak_ptr<ORVMapTiledScrollView>());
  // Read once, so that the type check and both setters see the same delegate.
  const auto delegate = mapViewPresentationDelegate();
  // The map screen also takes the place screen's popover and article calls.
  if (std::dynamic_pointer_cast<ORVMapScreen>(delegate)) {
    screen->setPopoverAndWikiViewDelegate(
        std::dynamic_pointer_cast<ORVPopoverAndWikiViewDelegate>(delegate));
  }
  screen->setMapViewPresentationDelegate(delegate);
  screen->setHidesBottomBarWhenPushed(true);
  navigation->pushViewControllerAnimated(screen, true);
}

void ORVMapsPOITableViewController::tableViewAccessoryButtonTappedForRowWithIndexPath(
    ui::TableView&, const ui::IndexPath& indexPath) {
  openMapObjectDetailScreen(indexPath);
}

void ORVMapsPOITableViewController::openMapObjectDetailScreen(const ui::IndexPath& indexPath) {
  // Section 0 means the main rows and section 2 the second list; other sections return on the next
  // line without touching the list.
  const auto& list = indexPath.section == 0 ? orvTableDataSet() : topPlacesTableDataSet();
  if (indexPath.section != 0 && indexPath.section != 2) return;
  // The rows may have changed since the table drew this one, so an index outside the present list
  // is ignored.
  if (indexPath.row < 0 || static_cast<std::size_t>(indexPath.row) >= list.size()) return;
  const auto* place = std::get_if<std::shared_ptr<ORVGenericMapObject>>(
      &list[static_cast<std::size_t>(indexPath.row)]);
  if (!place || !*place) return;
  // A copy, not the pointer into the row vector: opening the place may replace the rows, and the
  // place is used again for the record.
  const auto chosen = *place;
  showMapObjectDetailView(chosen);
  storeUsageRecord(chosen, kRecordPlaceScreen, indexPath.row);
}

void ORVMapsPOITableViewController::storeUsageRecord(
    const std::shared_ptr<ORVGenericMapObject>& place, std::int32_t kind, std::int64_t position) {
  // The place must not be null; both callers check it first. If no record can be made from it,
  // nothing is stored.
  auto record = ORVDataCollectionMapObject::initWithMapObject(*place);
  if (!record) return;
  record->setListPosition(position);
  record->setType(kind);
  ORVGuideScreenFactory::current()->persistUsageRecord(record);
}

void ORVMapsPOITableViewController::showMapObjectOnMap(
    const std::shared_ptr<ORVGenericMapObject>& place) {
  ORVRootTableViewController::showMapObjectOnMap(place);
  if (!place) return;
  // Stays -1 when the place is not among the main rows, as with one from the second list.
  std::int32_t position = -1;
  for (std::size_t i = 0; i < orvTableDataSet().size(); ++i) {
    const auto* row = std::get_if<std::shared_ptr<ORVGenericMapObject>>(&orvTableDataSet()[i]);
    // Equality is tested besides identity, because the caller may hold another object for the same
    // place.
    if (row && *row && (*row == place || (*row)->isEqual(*place))) {
      position = static_cast<std::int32_t>(i);
      break;
    }
  }
  const auto& node = guideStructure();
  const auto map = node ? node->guideStructureMap() : nullptr;
  // With its articles downloaded, an article list opens the place's article instead of the map.
  // The article must have a location and its file must exist; otherwise the code goes on to the
  // map.
  if (isArticleList(node) && map && map->isWikipediaDownloaded()) {
    auto* mapObject = dynamic_cast<ORVMapObject*>(place.get());
    const auto article = mapObject ? mapObject->getWikiArticleForMap(map.get()) : nullptr;
    if (article && article->uri() && base::files::exists(*article->uri())) {
      openArticleViewer(map, article, place, true);
      storeUsageRecord(place, kRecordArticle, position);
      return;
    }
  } else {
    storeUsageRecord(place, kRecordOnMap, position);
  }
  const auto delegate = mapViewPresentationDelegate();
  if (!delegate) return;
  // The completion runs after the map is presented, so it holds the delegate weakly. The place is
  // held strongly, as this list may be gone by then.
  std::weak_ptr<ORVMapViewPresentationDelegate> weakDelegate = delegate;
  const auto coordinate = place->coordinate();
  delegate->viewControllerRequestPresentationOfMapViewAnimatedAndCompletion(
      *this, true, [weakDelegate, coordinate, place] {
        auto map = weakDelegate.lock();
        if (!map) return;
        // The map jumps on a tablet and moves with animation on a phone. The marker mode is set
        // before the place is shown with its label.
        map->setCenterCoordinateAnimated(coordinate, !ui::isPad());
        map->setMarkerViewingMode();
        map->showMapObjectWithLabel(place, true);
      });
}

void ORVMapsPOITableViewController::openArticleViewer(
    const std::shared_ptr<ORVMap>& map, const std::shared_ptr<ORVWikiArticle>& article,
    const std::shared_ptr<ORVGenericMapObject>& place, bool openedFromWikiPlusScreen) {
  auto viewer = std::make_shared<ORVWikiViewController>();
  viewer->setMap(map);
  viewer->setMapViewPresentationDelegate(mapViewPresentationDelegate());
  viewer->setCurrentArticle(article);
  viewer->setOpenedFromWikiPlusScreen(openedFromWikiPlusScreen);
  viewer->setHidesBottomBarWhenPushed(true);
  viewer->setCurrentMapEntry(place);
  // The viewer gets its map, article and place above, before it is shown in either of the two ways
  // below.
  wikidetailViewController_ = viewer;
  // A tablet shows the article as a sheet over the list, a phone pushes it. As the list stays in
  // place behind the sheet, its selected row is cleared here.
  if (ui::isPad()) {
    viewer->setModalPresentationStyle(ui::ModalPresentationStyle::PageSheet);
    viewer->setModalTransitionStyle(ui::ModalTransitionStyle::CrossDissolve);
    presentViewControllerAnimatedCompletion(viewer, true);
    if (const auto& table = tableView()) {
      if (const auto selected = table->indexPathForSelectedRow()) {
        table->deselectRowAtIndexPathAnimated(*selected, true);
      }
    }
  } else if (auto navigation = navigationControllerShared()) {
    navigation->pushViewControllerAnimated(viewer, true);
  }
}

void ORVMapsPOITableViewController::tappedMapButton() {
  // The event goes out before the map is asked for, so the tap is counted even when no delegate
  // can show it.
  trackAtMapCentre("tap: show all mapobj on map", listProperties());
  showRowsOnMap();
}

void ORVMapsPOITableViewController::showRowsOnMap() {
  const auto delegate = mapViewPresentationDelegate();
  if (!delegate) return;
  std::vector<std::shared_ptr<ORVGenericMapObject>> places;
  // Only real places go to the map; category rows and null entries are passed over. All loaded
  // rows are taken, but further pages are not fetched for this.
  for (const auto& row : orvTableDataSet()) {
    if (const auto* place = std::get_if<std::shared_ptr<ORVGenericMapObject>>(&row);
        place && *place) {
      places.push_back(*place);
    }
  }
  std::weak_ptr<ORVMapViewPresentationDelegate> weakDelegate = delegate;
  delegate->viewControllerRequestPresentationOfMapViewAnimatedAndCompletion(
      *this, true, [weakDelegate, places] {
        auto map = weakDelegate.lock();
        if (!map) return;
        map->setMarkerViewingMode();
        // The map answers with a rectangle around the places, or with none, in which case it stays
        // where it is.
        if (const auto rectangle = map->showMapObjects(places)) {
          map->setMapRectangleAnimated(*rectangle, !ui::isPad());
        }
      });
}

void ORVMapsPOITableViewController::dismissMapsPOITableViewController() {
  trackAtMapCentre("tap: close mapobj list", listProperties());
  // Closing is left to the delegate, which knows how the list was presented; without one only the
  // event is sent.
  if (const auto delegate = mapViewPresentationDelegate()) {
    delegate->dismissViewControllerUsingCurrentPresentationContextWithAnimation(*this, true);
  }
}

void ORVMapsPOITableViewController::toggleBetweenMainAndConfigView() {
  auto settings = ORVGuideScreenFactory::current()->settingsScreen(mapViewPresentationDelegate());
  if (!settings) {
    logMissing("the settings");
    return;
  }
  settings->setModalTransitionStyle(ui::ModalTransitionStyle::FlipHorizontal);
  settings->setHidesBottomBarWhenPushed(true);
  // The settings get a navigation stack of their own, so what they push stays apart from this
  // list's stack.
  presentViewControllerAnimatedCompletion(std::make_shared<ui::NavigationController>(settings),
                                          true);
}

void ORVMapsPOITableViewController::loginBannerTapped() {
  auto login = ORVGuideScreenFactory::current()->loginScreen();
  auto navigation = navigationControllerShared();
  // The login is pushed, not presented, so it needs both the screen and a stack; either one
  // missing is logged.
  if (!login || !navigation) {
    logMissing("the login");
    return;
  }
  login->setHidesBottomBarWhenPushed(true);
  navigation->pushViewControllerAnimated(login, true);
}

// --- Partner buttons ----------------------------------------------------------------------

void ORVMapsPOITableViewController::showPartnerSheetOrRun(
    int tag, void (ORVMapsPOITableViewController::*action)()) {
  // With network use allowed the action runs at once. Otherwise the sheet asks first, and its tag
  // tells the click handler below which partner was meant.
  if (ORVGuideServices::current().syncAllowed()) {
    (this->*action)();
    return;
  }
  auto sheet =
      std::make_shared<ui::ActionSheet>("This feature needs Internet access.",
                                        self<ui::ActionSheetDelegate>(), "Cancel", "Go online");
  sheet->setTag(tag);
  auto navigation = navigationControllerShared();
  // The sheet comes from the toolbar only while that is visible; otherwise it is shown in the
  // list's view.
  if (navigation && navigation->toolbar() && !navigation->isToolbarHidden()) {
    sheet->showFromToolbar(*navigation->toolbar());
  } else {
    sheet->showInView(*view());
  }
}

void ORVMapsPOITableViewController::tappedBookingButton() {
  showPartnerSheetOrRun(kBookingSheetTag, &ORVMapsPOITableViewController::bookingButtonAction);
}

void ORVMapsPOITableViewController::tappedGygButton() {
  showPartnerSheetOrRun(kToursSheetTag, &ORVMapsPOITableViewController::gygButtonAction);
}

void ORVMapsPOITableViewController::actionSheetClickedButtonAtIndex(ui::ActionSheet& sheet,
                                                                    int buttonIndex) {
  // "Go online" is the sheet's destructive button. Choosing it runs the action directly, without
  // asking syncAllowed() again. Sheets with other tags start nothing here, and each answer still
  // goes to the base.
  if (buttonIndex == sheet.destructiveButtonIndex()) {
    if (sheet.tag() == kToursSheetTag) gygButtonAction();
    if (sheet.tag() == kBookingSheetTag) bookingButtonAction();
  }
  ORVRootTableViewController::actionSheetClickedButtonAtIndex(sheet, buttonIndex);
}

void ORVMapsPOITableViewController::bookingButtonAction() {
  // False means that no page opened, and the user is then told why.
  if (!ORVGuideScreenFactory::current()->launchHotelPartner()) {
    showPartnerMissing("the hotel partner page", kNoHotelPartnerTitle, kNoHotelPartnerMessage);
  }
}

void ORVMapsPOITableViewController::gygButtonAction() {
  // Counted before the page is tried, so a tap that opens nothing is included.
  if (const auto web = ORVGuideServices::current().trackWebEvent) {
    web("mapobject", "tap_getyourguide_bookbutton", "POI_category_Entertainment", -1);
  }
  openToursPartnerOrSayWhy();
}

void ORVMapsPOITableViewController::openToursPartnerOrSayWhy() {
  // The start screen's tours row calls this as well, after sending its own event; an event sent
  // here would count each tap twice.
  if (!ORVGuideScreenFactory::current()->launchToursPartner()) {
    showPartnerMissing("the tours partner page", kNoToursPartnerTitle, kNoToursPartnerMessage);
  }
}

// --- Current map or worldwide ---------------------------------------------------------------

void ORVMapsPOITableViewController::filterSegmentedControlChanged(ui::SegmentedControl& control) {
  const auto& node = guideStructure();
  if (!node) return;
  // On a map with a place index, the old places and type restriction are dropped before the node's
  // filter changes.
  if (activeMapSupportsQuarrix()) {
    node->releaseCaches();
    node->setMapObjectObjTypeIDs(std::nullopt);
  }
  const bool current = control.selectedSegmentIndex() == 0;
  // Null means worldwide. The limit is this list's own map, which need not be the active one.
  node->setFilterToMap(current ? guideStructureMap_ : nullptr);
  if (const auto web = ORVGuideServices::current().trackWebEvent) {
    web("bottomfilterbar", "filter", current ? "thismap" : "all", -1);
  }
  // Loads with the new filter, so it has to follow the change above.
  reloadDataFromDB();
  if (scrollAndFilterBar()) {
    // The position is worked out again after the reload, as the bar may offer other fields for the
    // new filter.
    scrollAndFilterBar()->setSelectedSegmentedControlState(
        rememberedSortSegment(searchOrderByNameOrRelevance()));
  }
  resetFilterBarToPrevious();
}

void ORVMapsPOITableViewController::resetFilterBarToPrevious() {
  if (scrollAndFilterBar() && shouldDisplaySortAndFilterBar()) {
    const auto& filter = lastFilteredObject();
    const bool all = horizontalScrollBarShouldAddAllFriendsCell();
    // The filter value holds one of several types: a text for all friends, a user, or a place
    // type. Each of these branches returns after setting the bar; when none applies, or no bar is
    // shown, the table is reloaded at the end.
    if (const auto* text = std::get_if<std::string>(&filter); text && *text == kAllFriends) {
      if (all) scrollAndFilterBar()->setSelectedFriend(0);
      return;
    }
    if (const auto* user = std::get_if<std::shared_ptr<ORVGuideUser>>(&filter)) {
      if (const auto friends = horizontalScrollBarGetFriends()) {
        // Found by pointer, so it must be the same user object. A friend who is no longer in the
        // list leaves the bar's selection as it was.
        const auto found = std::find(friends->begin(), friends->end(), *user);
        if (found != friends->end()) {
          const auto index = static_cast<std::int64_t>(found - friends->begin());
          // The "all friends" cell, when shown, takes position 0 and moves the others by one: the
          // friend at index 2 is cell 3.
          scrollAndFilterBar()->setSelectedFriend(all ? index + 1 : index);
        }
      }
      return;
    }
    if (const auto* type = std::get_if<std::shared_ptr<ORVMapObjectType>>(&filter)) {
      if (const auto types = horizontalScrollBarGetTypes()) {
        // Place types have no leading "all" cell here, so the index is used as it is.
        const auto found = std::find(types->begin(), types->end(), *type);
        if (found != types->end()) {
          scrollAndFilterBar()->setSelectedType(static_cast<std::int64_t>(found - types->begin()));
        }
      }
      return;
    }
  }
  reloadTable();
}

void ORVMapsPOITableViewController::viewNeedsReload() {
  // A notes list gets a new node for the map that is active now, since that may have changed while
  // the list was open. A guide edition leaves the map filter unset.
  if (is<ORVGuideStructureNotes>(guideStructure())) {
    const auto active = ORVMapDatabasePool::sharedInstance()->activeMap();
    auto notes =
        std::make_shared<ORVGuideStructureNotes>(ORVLocalization::localizedString("Notes"));
    notes->setGuideStructureMap(active);
    if (!ORVAppType::isGuideApp()) notes->setFilterToMap(active);
    setGuideStructure(notes);
  }
  // After the node is replaced, so that the base reloads from the new one.
  ORVRootTableViewController::viewNeedsReload();
}

// --- Analytics --------------------------------------------------------------------------------

std::string ORVMapsPOITableViewController::guideStructurePath(const ORVGuideStructure* node) {
  if (!node) return {};
  const auto parent = node->parentGuideStructure();
  // The root adds nothing, not even its id. A node 5 under a node 3 under the root gives "/3/5",
  // and the root itself gives an empty path.
  if (!parent) return {};
  return guideStructurePath(parent.get()) + "/" + std::to_string(node->database_id());
}

void ORVMapsPOITableViewController::trackViewLoad() {
  const auto page = ORVGuideServices::current().trackPageView;
  if (!page) return;
  // The choice covers the whole text: a nearby list reports "/nearby" alone, the root "/poi", and
  // a category "/poi" followed by its path.
  page(isGuideStructureNearby_ ? "/nearby" : "/poi" + guideStructurePath(guideStructure().get()));
}

nlohmann::json ORVMapsPOITableViewController::listProperties() const {
  const auto& node = guideStructure();
  // Counts the rows loaded so far, category rows included, so the number grows with paging. A
  // missing node or map is reported as 0.
  return {{"Orvane number results in mapobj list", orvTableDataSet().size()},
          {"Orvane mapobj root category id", node ? node->rootGuideStructureDbId() : 0},
          {"Orvane mapobj category id", node ? node->database_id() : 0},
          {"Orvane screen type", screenDescriptor()},
          {"Orvane mapID", guideStructureMap_ ? guideStructureMap_->mapId() : 0}};
}

void ORVMapsPOITableViewController::trackAtMapCentre(const std::string& event,
                                                     const nlohmann::json& properties) {
  const auto track = ORVGuideServices::current().trackEventAtLocation;
  if (!track) return;
  // Without a map the event is still sent, with an empty location.
  std::optional<device::Location> centre;
  if (guideStructureMap_) centre = guideStructureMap_->centerLocation();
  track(event, centre, properties);
}
