/*
 * Shows the user's lists in one of two modes: an overview that opens the contents of a list, the
 * saved places or the notes, and a chooser that puts one place into lists or takes it out. Loading
 * fixes the sections for the mode, reads the lists and writes a count into each; afterwards taps
 * change memberships and notifications ask for a refresh. Such requests are merged into one
 * deferred reload, done at once in view and otherwise on the next appearance. The mode has to be
 * set before the view loads.
 */
#include "userdata/screens/ORVManageListTableViewController.h"

#include <cstdint>
#include <string>

#include "catalogue/lists/ORVMapDatabasePool.h"
#include "catalogue/model/ORVMap.h"
#include "guide/ORVGuideServices.h"
#include "guide/ORVGuideStructureBookmarked.h"
#include "guide/ORVGuideStructureNotes.h"
#include "guide/ORVGuideStructurePinned.h"
#include "menu/navigation/ORVDrawerNavigationItem.h"
#include "places/ORVMapObject.h"
#include "places/ORVMapObjectFactoryReturnObject.h"
#include "places/ORVMapObjectSearchInterface.h"
#include "platform/base/RunLoop.h"
#include "platform/base/UserDefaults.h"
#include "platform/ui/Action.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Nib.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableView.h"
#include "shell/ORVAppType.h"
#include "shell/ORVLocalization.h"
#include "shell/ui/ORVMapScreen.h"
#include "shell/ui/ORVMapViewPresentationDelegate.h"
#include "shell/ui/ORVPlatformExtensions.h"
#include "shell/ui/ORVTableViewCellWithLeftButtonAndDetailText.h"
#include "userdata/ORVHubList.h"
#include "userdata/ORVHubListService.h"
#include "userdata/ORVHubSmartList.h"
#include "userdata/ORVListMapObjectSingelton.h"
#include "userdata/screens/ORVCreateListTableViewController.h"
#include "userdata/screens/ORVEditListTableViewController.h"
#include "userdata/screens/ORVFavoritesViewController.h"
#include "userdata/screens/ORVNotesListTableViewController.h"

namespace {

// The rows of the section that only the overview has. The row count of 2 in
// tableViewNumberOfRowsInSection has to match them.
constexpr int kSavedPlacesRow = 0;
constexpr int kNotesRow = 1;

using Cell = ORVTableViewCellWithLeftButtonAndDetailText;

// A missing result counts as no places, so callers can pass on a query's answer without checking
// it.
std::int64_t placeCount(const std::shared_ptr<ORVMapObjectFactoryReturnObject>& result) {
  return result ? static_cast<std::int64_t>(result->mapObjects().size()) : 0;
}

bool isMapScreen(const std::shared_ptr<ORVMapViewPresentationDelegate>& delegate) {
  return std::dynamic_pointer_cast<ORVMapScreen>(delegate) != nullptr;
}

}  // namespace

ORVManageListTableViewController::ORVManageListTableViewController()
    : ORVUITableViewController(ui::TableViewStyle::Grouped) {}

ORVManageListTableViewController::~ORVManageListTableViewController() {
  // Withdraws a refresh that is still waiting. The key must be spelled exactly as in
  // refreshLists(), and it contains this object's address, so only this screen's own request is
  // cancelled.
  base::RunLoop::main().cancelPerforms("ORVManageListTableViewController.refreshLists." +
                                       std::to_string(reinterpret_cast<std::uintptr_t>(this)));
}

std::optional<std::string> ORVManageListTableViewController::orv_nameForScreenTracking() const {
  return openedFromMapView_ ? "List Overview" : "Add To List";
}

bool ORVManageListTableViewController::shouldAutorotateToInterfaceOrientation(
    ui::InterfaceOrientation orientation) const {
  return orientation == ui::InterfaceOrientation::Portrait;
}

void ORVManageListTableViewController::setFilterToMap(std::shared_ptr<ORVMap> map) {
  if (map == filterToMap_) return;
  filterToMap_ = std::move(map);
  // Before loading, the map is only stored, because viewDidLoad does the first count with it.
  if (isViewLoaded()) configureListItemCounts();
}

void ORVManageListTableViewController::trackPageView(const std::string& page) const {
  // The tracker is an optional callback; without one, page views are dropped.
  if (const auto track = ORVGuideServices::current().trackPageView) track(page);
}

// --- Loading ---------------------------------------------------------------------------------

void ORVManageListTableViewController::viewDidLoad() {
  ORVUITableViewController::viewDidLoad();
  const auto delegate = mapViewPresentationDelegate();
  auto* navigation = navigationController();
  // True only for the root of the navigation stack. A phone screen that was pushed onto another
  // one fails this test and takes the branch with the "Add to List" or "Lists" title instead.
  const bool firstOfStack = navigation && !navigation->viewControllers().empty() &&
                            navigation->viewControllers().front().get() == this;
  if (!ui::isPad() && !isMapScreen(delegate) && firstOfStack) {
    // Opened by the side menu on a phone: its menu button, no Done.
    auto tokens = ORVDrawerNavigationItem::configureMenuNavigationItem(self<ui::ViewController>());
    // The menu's tokens join the screen's own observers, so they are held as long as the screen
    // is.
    for (auto& token : tokens) observers_.push_back(std::move(token));
    navigationItem()->setRightBarButtonItem(nullptr);
    setTitle(ORVLocalization::localizedString("Lists"));
  } else {
    setTitle(ORVLocalization::localizedString(openedFromMapView_ ? "Lists" : "Add to List"));
    // The overview gets Done on every device, the screen opened from the article viewer only on a
    // tablet.
    if (openedFromMapView_ || (openedFromWikiView_ && ui::isPad())) {
      auto done = ui::BarButtonItem::withSystemItem(
          ui::BarButtonSystemItem::Done,
          ui::makeAction(self<ORVManageListTableViewController>(),
                         &ORVManageListTableViewController::closeListManagement,
                         "closeListManagement"));
      done->setStyle(ui::BarButtonItemStyle::Done);
      done->setAccessibilityIdentifier("lists.done");
      navigationItem()->setRightBarButtonItem(done);
    }
  }

  // The lists must be read before the counting, which writes its results into the objects held in
  // lists_.
  lists_ = ORVHubListService::sharedInstance()->allLists();
  setupSections();
  configureListItemCounts();

  std::weak_ptr<ORVManageListTableViewController> weak =
      weakSelf<ORVManageListTableViewController>();
  auto& center = base::NotificationCenter::defaultCenter();
  // This notification takes the way through mapObjectDidChangeNotification(), which checks for a
  // running toggle; the three names below ask for a refresh directly.
  observers_.push_back(center.addObserver("listMapObjChange", nullptr, [weak](const auto&) {
    if (auto screen = weak.lock()) screen->mapObjectDidChangeNotification();
  }));
  for (const char* name : {"listChange", "mapObjAttrChange", "pinnedChange"}) {
    observers_.push_back(center.addObserver(name, nullptr, [weak](const auto&) {
      if (auto screen = weak.lock()) screen->refreshLists();
    }));
  }
  trackPageView("/mapobject/addtolist");
}

void ORVManageListTableViewController::setupSections() {
  // Fixed by the mode the screen loads in.
  if (sectionsSet_) return;
  // The flag keeps the section numbers as they are should the view load a second time after an
  // unload.
  sectionsSet_ = true;
  smartListSection_ = 0;
  // In the chooser both section numbers are 0, though only the lists are shown. That is why the
  // table methods test isListsSection() first and treat just the remainder as the section of saved
  // places and notes.
  listsSection_ = openedFromMapView_ ? 1 : 0;
  numberOfSections_ = openedFromMapView_ ? 2 : 1;
}

std::shared_ptr<ORVMap> ORVManageListTableViewController::mapAtCenter() const {
  auto pool = ORVMapDatabasePool::sharedInstance();
  // A map that covers the centre coordinate wins; the active map is used only when there is none.
  if (auto map = pool->mapForCoordinate(centerCoordinate_)) return map;
  return pool->activeMap();
}

void ORVManageListTableViewController::configureListItemCounts() {
  const auto services = ORVGuideServices::current();
  // With a filter map the counts come from that map's engine and cover only its places; without
  // one they come from the smart list and the stored memberships. Both branches write into the
  // list objects themselves, from which the rows later read numberOfItems().
  if (filterToMap_) {
    // With no engine for the map, the notes and every list count as 0, so no count from an earlier
    // filter stays behind.
    const auto engine = services.engineForMap ? services.engineForMap(filterToMap_) : nullptr;
    smartListObjectCount_ =
        engine ? placeCount(engine->notesMapObjectsInMapObjectTypeIDs(filterToMap_, {})) : 0;
    for (const auto& list : lists_) {
      list->setNumberOfItems(engine ? placeCount(engine->bookmarkedMapObjectsInMapListObjectTypeIDs(
                                          filterToMap_, *list, {}))
                                    : 0);
    }
  } else {
    const auto smart = ORVHubListService::sharedInstance()->smartList();
    smartListObjectCount_ = smart ? smart->numberOfItems() : 0;
    const auto memberships = ORVListMapObjectSingelton::sharedInstance();
    for (const auto& list : lists_) {
      const auto members = memberships->getListMapObjectForListId(list->id());
      list->setNumberOfItems(members ? static_cast<std::int64_t>(members->size()) : 0);
    }
  }
  // The saved places are counted by building the same kind of node that a tap on their row opens
  // and asking it for its places. Without a filter the node still gets a map, the active one.
  auto saved = std::make_shared<ORVGuideStructurePinned>(ORVLocalization::localizedString("Saved"));
  saved->setFilterToMap(filterToMap_);
  saved->setGuideStructureMap(filterToMap_ ? filterToMap_
                                           : ORVMapDatabasePool::sharedInstance()->activeMap());
  pinnedObjectCount_ = placeCount(saved->mapObjectFactoryObj());
}

// --- Refreshing ------------------------------------------------------------------------------

void ORVManageListTableViewController::refreshLists() {
  std::weak_ptr<ORVManageListTableViewController> weak =
      weakSelf<ORVManageListTableViewController>();
  // The address in the key keeps two screens of this class apart, so that one does not cancel the
  // other's refresh.
  const std::string key = "ORVManageListTableViewController.refreshLists." +
                          std::to_string(reinterpret_cast<std::uintptr_t>(this));
  auto& loop = base::RunLoop::main();
  // Requests made before the refresh runs (a membership change posts
  // several notifications) are answered by one refresh.
  loop.cancelPerforms(key);
  // The zero delay still defers the work to the run loop. If three notifications arrive in a row,
  // the first two requests are cancelled and only the third reloads.
  loop.performAfter(key, 0, [weak] {
    if (auto screen = weak.lock()) screen->reloadListsNow();
  });
}

void ORVManageListTableViewController::reloadListsNow() {
  auto service = ORVHubListService::sharedInstance();
  // The reset comes before allLists(), so the lists are read after it. It also happens out of
  // view, which lets viewWillAppear read them without a reset of its own.
  service->resetLists();
  // A loaded view without a window is not on screen, for example while a pushed screen covers it;
  // reloading then waits for viewWillAppear.
  if (isViewLoaded() && view()->window()) {
    lists_ = service->allLists();
    configureListItemCounts();
    if (tableView()) tableView()->reloadData();
  } else {
    reloadOnNextViewWillAppear_ = true;
  }
}

void ORVManageListTableViewController::mapObjectDidChangeNotification() {
  std::weak_ptr<ORVManageListTableViewController> weak =
      weakSelf<ORVManageListTableViewController>();
  // Runs after a toggle of this screen has finished.
  base::RunLoop::main().post([weak] {
    auto screen = weak.lock();
    // The flag is read when the block runs, not when the notification arrived. A notification
    // posted in the middle of a toggle therefore still leads to a refresh, once the toggle has
    // cleared the flag.
    if (screen && !screen->cellUpdateInProgress_) screen->refreshLists();
  });
}

// --- Membership ------------------------------------------------------------------------------

void ORVManageListTableViewController::setLeftSidedButtonImage(ui::Button& button, bool checkmark,
                                                               bool) {
  button.setImageForState(ui::imageNamed(checkmark ? "check_green" : "add_blue"),
                          ui::kControlStateNormal);
}

void ORVManageListTableViewController::updateMapObjectForListAndRefresh(
    ORVMapObject& place, const std::shared_ptr<ORVHubList>& list, ui::Button* button) {
  if (!list) return;
  // The flag covers the whole change, because adding or removing the place can post notifications
  // before the call returns.
  cellUpdateInProgress_ = true;
  // The present membership decides the direction, so the same call serves both ways: a first tap
  // adds the place and a second one takes it out again.
  if (place.isInList(*list)) {
    if (button) setLeftSidedButtonImage(*button, false, false);
    place.removeFromList(*list);
  } else {
    if (button) setLeftSidedButtonImage(*button, true, false);
    // The first list added to is kept: adding to A and then to B reports A both times.
    // viewWillDisappear replaces it when the place ends up in exactly one list.
    if (!lastSelectedList_) lastSelectedList_ = list;
    ORVHubListService::sharedInstance()->updateLastList(lastSelectedList_);
    place.addToList(*list);
  }
  cellUpdateInProgress_ = false;
}

void ORVManageListTableViewController::leftSidedButtonPressed(ui::Button& button) {
  const auto& table = tableView();
  if (!table || !currentMapObject_) return;
  // The row is looked up from the button's cell at the time of the tap and not stored with the
  // button, since a reused cell can stand for another row by then.
  const auto indexPath = ORVPlatformExtensions::indexPathForCellWithSubview(*table, button);
  if (!indexPath || !isListsSection(indexPath->section)) return;
  const auto list = listAt(indexPath->row);
  if (!list) return;
  updateMapObjectForListAndRefresh(*currentMapObject_, list, &button);
  // The cell is asked for again after the change and may be missing if its row is no longer
  // visible; the membership has changed all the same.
  if (auto cell = table->cellForRowAtIndexPath(*indexPath)) {
    cell->detailTextLabel()->setText(itemsText(list->numberOfItems()));
  }
}

// --- Closing and leaving ---------------------------------------------------------------------

void ORVManageListTableViewController::closeListManagement() {
  // Closing is left to the delegate that presented the screen; without a delegate the button does
  // nothing.
  if (const auto delegate = mapViewPresentationDelegate()) {
    delegate->dismissViewControllerUsingCurrentPresentationContextWithAnimation(*this, true);
  }
}

bool ORVManageListTableViewController::shouldFilterPresentedViewsToCurrentMap() const {
  // On a tablet the kind of app alone decides; on a phone it is whether the map screen presented
  // this one.
  if (ui::isPad()) return ORVAppType::isGuideApp();
  return isMapScreen(mapViewPresentationDelegate());
}

void ORVManageListTableViewController::viewWillAppear(bool animated) {
  ORVUITableViewController::viewWillAppear(animated);
  // Set by reloadListsNow() while the screen was out of view. The service was already reset there,
  // so reading and counting are all that remains.
  if (reloadOnNextViewWillAppear_) {
    lists_ = ORVHubListService::sharedInstance()->allLists();
    configureListItemCounts();
    if (tableView()) tableView()->reloadData();
    reloadOnNextViewWillAppear_ = false;
  }
}

void ORVManageListTableViewController::viewDidAppear(bool animated) {
  ORVUITableViewController::viewDidAppear(animated);
  if (auto* navigation = navigationController()) navigation->setToolbarHiddenAnimated(true, true);
}

void ORVManageListTableViewController::viewWillDisappear(bool animated) {
  ORVUITableViewController::viewWillDisappear(animated);
  // Only a place in exactly one list makes that list the last one; with none or with two there is
  // no single answer and the earlier choice stays. The check also guarantees that begin() below
  // points at an entry.
  if (!currentMapObject_ || currentMapObject_->isInLists() != 1) return;
  const auto& [id, only] = *currentMapObject_->inLists().begin();
  auto list = std::dynamic_pointer_cast<ORVHubList>(only);
  // The entry may hold something other than an ORVHubList. Its id is then matched against the
  // loaded lists, and if none has it, nothing is remembered or posted.
  if (!list) {
    for (const auto& candidate : lists_) {
      if (candidate->id() == id) list = candidate;
    }
  }
  if (!list) return;
  lastSelectedList_ = list;
  ORVHubListService::sharedInstance()->updateLastList(list);
  // This screen observes the same name, so the post also schedules a refresh of its own, which
  // waits for the next appearance if the view has left its window by then.
  base::NotificationCenter::defaultCenter().post("listMapObjChange");
}

void ORVManageListTableViewController::viewDidUnload() {
  // Forgetting the list lets the first addition after a new load set it again.
  lastSelectedList_.reset();
  ORVUITableViewController::viewDidUnload();
}

// --- Rows ------------------------------------------------------------------------------------

std::shared_ptr<ORVHubList> ORVManageListTableViewController::listAt(int row) const {
  // Nothing is returned for a row outside the lists, and the callers use that to recognise the
  // create row: with three lists, rows 0 to 2 give a list and row 3 gives none.
  if (row < 0 || static_cast<std::size_t>(row) >= lists_.size()) return nullptr;
  return lists_[static_cast<std::size_t>(row)];
}

std::string ORVManageListTableViewController::itemsText(std::int64_t count) const {
  // One place is "1 item": the singular key for a count of one, as the
  // ratings' counts do.
  return std::to_string(count) + " " +
         ORVLocalization::localizedString(count == 1 ? "item" : "items");
}

int ORVManageListTableViewController::numberOfSectionsInTableView(ui::TableView&) {
  return numberOfSections_;
}

int ORVManageListTableViewController::tableViewNumberOfRowsInSection(ui::TableView&, int section) {
  // The extra row is "Create a List" at the end, so even a user without lists has one row here.
  if (isListsSection(section)) return static_cast<int>(lists_.size()) + 1;
  return 2;
}

bool ORVManageListTableViewController::tableViewCanEditRowAtIndexPath(ui::TableView&,
                                                                      const ui::IndexPath&) {
  return false;
}

std::shared_ptr<ui::TableViewCell> ORVManageListTableViewController::tableViewCellForRowAtIndexPath(
    ui::TableView& tableView, const ui::IndexPath& indexPath) {
  auto cell = std::dynamic_pointer_cast<Cell>(tableView.dequeueReusableCellWithIdentifier(
      ORVTableViewCellWithLeftButtonAndDetailText::kLayoutName));
  // A cell comes from the reuse queue, else from the layout, else it is built plain, so the code
  // below can count on having one. A plain cell may lack the button, which is why the button is
  // checked before use.
  if (!cell) cell = ui::Nib::loadFirst<Cell>(Cell::kLayoutName, nullptr);
  if (!cell) cell = std::make_shared<Cell>();
  // A reused cell still carries the look of its former row. Whatever one of the branches below
  // changes has to be put back here, or it shows up in rows that do not set it.
  cell->detailTextLabel()->setTextColor(ui::Color::white(0.5));
  cell->textLabel()->setTextColor(ui::Color::black());
  cell->setAccessoryType(ui::TableViewCellAccessoryType::None);
  cell->imageView()->setImage({});
  cell->setIndentationLevel(0);
  // A reused cell does not keep the identifier of the row it showed before.
  cell->setAccessibilityIdentifier("");
  const auto& button = cell->leftSidedButton();
  if (button) {
    button->setImageForState({}, ui::kControlStateNormal);
    // The old action has to go before a new one is added, or a reused cell would run two for one
    // tap, adding the place and removing it again. The name must match the one given to makeAction
    // below.
    button->removeTargetActionForControlEvents("leftSidedButtonPressed:",
                                               ui::kControlEventTouchUpInside);
    button->setHidden(true);
  }

  if (isListsSection(indexPath.section)) {
    const auto list = listAt(indexPath.row);
    if (!list) {
      cell->setAccessibilityIdentifier("lists.create");
      cell->imageView()->setImage(ui::imageNamed("create_list"));
      cell->textLabel()->setText(ORVLocalization::localizedString("Create a List"));
      cell->textLabel()->setTextColor(ui::Color::rgb255(0, 122, 255));
      cell->detailTextLabel()->setText("");
      return cell;
    }
    cell->setAccessibilityIdentifier("lists.list." + std::to_string(indexPath.row));
    cell->textLabel()->setText(ORVLocalization::localizedString(list->name().value_or("")));
    cell->detailTextLabel()->setText(itemsText(list->numberOfItems()));
    cell->setAccessoryType(ui::TableViewCellAccessoryType::DetailDisclosureButton);
    if (openedFromMapView_) {
      cell->imageView()->setImage(ui::imageNamed("list"));
    } else {
      // The indentation moves the text to the right to make room for the check button, which only
      // the chooser shows.
      cell->setIndentationLevel(1);
      cell->setIndentationWidth(kAddToListIndentation);
      if (button) {
        button->setHidden(false);
        // Centred in the row's height.
        const ui::Rect frame = button->frame();
        button->setFrame({frame.x, (kListRowHeight - frame.height) / 2, frame.width, frame.height});
        // Without a current place the button shows the add image, and pressing it has no effect.
        setLeftSidedButtonImage(*button, currentMapObject_ && currentMapObject_->isInList(*list),
                                false);
        // The screen owns the table and so its cells; a strong reference in the button's action
        // would keep the screen alive through its own table.
        std::weak_ptr<ORVManageListTableViewController> weak =
            weakSelf<ORVManageListTableViewController>();
        button->addTargetActionForControlEvents(
            ui::makeAction("leftSidedButtonPressed:",
                           [weak](ui::Object* sender) {
                             auto screen = weak.lock();
                             auto* pressed = dynamic_cast<ui::Button*>(sender);
                             if (screen && pressed) screen->leftSidedButtonPressed(*pressed);
                           }),
            ui::kControlEventTouchUpInside);
      }
    }
    return cell;
  }
  if (indexPath.row == kSavedPlacesRow) {
    cell->setAccessibilityIdentifier("lists.savedPlaces");
    cell->imageView()->setImage(ui::imageNamed("pinned_icon"));
    cell->textLabel()->setText(ORVLocalization::localizedString("Saved Places"));
    cell->detailTextLabel()->setText(itemsText(pinnedObjectCount_));
  } else {
    cell->setAccessibilityIdentifier("lists.notes");
    cell->imageView()->setImage(ui::imageNamed("add_note"));
    cell->textLabel()->setText(ORVLocalization::localizedString("Notes"));
    cell->detailTextLabel()->setText(itemsText(smartListObjectCount_));
  }
  return cell;
}

std::optional<double> ORVManageListTableViewController::tableViewHeightForRowAtIndexPath(
    ui::TableView&, const ui::IndexPath& indexPath) {
  // The create row is recognised by its missing list, as in the cell method, so both agree on
  // which row it is.
  if (isListsSection(indexPath.section) && !listAt(indexPath.row)) return kCreateRowHeight;
  return kListRowHeight;
}

void ORVManageListTableViewController::tableViewWillDisplayCellForRowAtIndexPath(
    ui::TableView&, ui::TableViewCell& cell, const ui::IndexPath&) {
  cell.setBackgroundColor(ui::Color::white(1));
}

// --- Selection -------------------------------------------------------------------------------

void ORVManageListTableViewController::pushScreen(
    const std::shared_ptr<ui::ViewController>& screen) {
  if (auto* navigation = navigationController())
    navigation->pushViewControllerAnimated(screen, true);
}

void ORVManageListTableViewController::tableViewDidSelectRowAtIndexPath(
    ui::TableView& tableView, const ui::IndexPath& indexPath) {
  // Cleared at once, so the row is no longer highlighted when the user comes back from a pushed
  // screen.
  tableView.deselectRowAtIndexPathAnimated(indexPath, false);
  const bool filter = shouldFilterPresentedViewsToCurrentMap();
  if (isListsSection(indexPath.section)) {
    const auto list = listAt(indexPath.row);
    if (!list) {
      trackPageView("../create_list");
      auto create = std::make_shared<ORVCreateListTableViewController>();
      create->setDelegate(weakSelf<ORVManageListTableViewController>());
      pushScreen(create);
      return;
    }
    trackPageView("/lists/one_list");
    if (!openedFromMapView_) {
      // In the chooser a tap anywhere on the row acts like its check button. Without a place there
      // is nothing to add, and the tap ends here.
      if (!currentMapObject_) return;
      auto cell = std::dynamic_pointer_cast<Cell>(tableView.cellForRowAtIndexPath(indexPath));
      // The cell may be missing and its button with it; the membership then changes without an
      // image to update.
      updateMapObjectForListAndRefresh(*currentMapObject_, list,
                                       cell ? cell->leftSidedButton().get() : nullptr);
      if (cell) cell->detailTextLabel()->setText(itemsText(list->numberOfItems()));
      return;
    }
    // Only a list that has an id can be remembered as the last one opened.
    if (list->id()) base::UserDefaults::standard().setInteger(kLastListKey, *list->id());
    const auto map = mapAtCenter();
    // The node determines what the pushed screen shows: a bookmarked node with its list gives the
    // places of that list. The map is set in either case, while the filter that limits the places
    // to it is set only when shouldFilterPresentedViewsToCurrentMap() asks for it.
    auto node = std::make_shared<ORVGuideStructureBookmarked>(
        ORVLocalization::localizedString(list->name().value_or("")));
    node->setGuideStructureMap(map);
    if (filter) node->setFilterToMap(map);
    node->setList(list);
    auto screen = std::make_shared<ORVFavoritesViewController>(node, map);
    screen->setMapViewPresentationDelegate(mapViewPresentationDelegate_);
    screen->setRefreshHeaderActivated(true);
    screen->setDoNotShowAccessoryDetailDisclosureButton(true);
    screen->setShowRightSidedButton(true);
    screen->setCurrentList(list);
    pushScreen(screen);
    return;
  }
  const auto map = mapAtCenter();
  if (indexPath.row == kSavedPlacesRow) {
    // The same screen class shows the saved places when it is given a pinned node; here neither
    // the node nor the screen gets a list.
    auto node =
        std::make_shared<ORVGuideStructurePinned>(ORVLocalization::localizedString("Saved Places"));
    node->setGuideStructureMap(map);
    if (filter) node->setFilterToMap(map);
    auto screen = std::make_shared<ORVFavoritesViewController>(node, map);
    screen->setMapViewPresentationDelegate(mapViewPresentationDelegate_);
    screen->setRefreshHeaderActivated(true);
    screen->setDoNotShowAccessoryDetailDisclosureButton(true);
    screen->setShowRightSidedButton(true);
    pushScreen(screen);
  } else if (indexPath.row == kNotesRow) {
    auto node = std::make_shared<ORVGuideStructureNotes>(ORVLocalization::localizedString("Notes"));
    node->setGuideStructureMap(map);
    if (filter) node->setFilterToMap(map);
    // Notes have their own screen class, which is pushed without the refresh header and right-hand
    // button settings of the two cases above.
    auto screen = std::make_shared<ORVNotesListTableViewController>(node, map);
    screen->setMapViewPresentationDelegate(mapViewPresentationDelegate_);
    pushScreen(screen);
  }
}

void ORVManageListTableViewController::tableViewAccessoryButtonTappedForRowWithIndexPath(
    ui::TableView&, const ui::IndexPath& indexPath) {
  // Only rows with a list carry the disclosure button; the two checks leave out the fixed section
  // and the create row, which have no name to edit.
  if (!isListsSection(indexPath.section)) return;
  const auto list = listAt(indexPath.row);
  if (!list) return;
  trackPageView("../edit_listname");
  auto edit = std::make_shared<ORVEditListTableViewController>();
  edit->setCurrentList(list);
  edit->setDelegate(self<ORVManageListTableViewController>());
  pushScreen(edit);
}
