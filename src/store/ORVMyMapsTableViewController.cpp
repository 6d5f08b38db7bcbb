/*
 * Builds the list of installed maps and carries a tapped, updated or deleted map through to the
 * map screen. A reload goes from the stored maps to the shared map manager, then to the outdated
 * list and the toolbar; the table is refreshed separately by the caller. A tap either launches the
 * map or parks it in waitingMap_ behind a question, and the alert's tag and button decide later
 * what becomes of it. Launching makes the map active in the database pool before a map screen is
 * configured for it. Two process-wide flags keep the start-up steps from running again when
 * another list is created.
 */
#include "store/ORVMyMapsTableViewController.h"

#include <algorithm>
#include <utility>

#include "booking/ORVHotelBookingSearchManager.h"
#include "catalogue/controller/ORVDownloadController.h"
#include "catalogue/lists/ORVMapCatalogue.h"
#include "catalogue/lists/ORVMapDatabasePool.h"
#include "catalogue/lists/ORVMapsList.h"
#include "catalogue/model/ORVMap.h"
#include "catalogue/model/ORVTileCacheCleaner.h"
#include "mapview/screen/ORVMapViewController.h"
#include "mapview/view/ORVMapTiledScrollView.h"
#include "menu/analytics/ORVAnalytics.h"
#include "platform/base/Log.h"
#include "platform/base/RunLoop.h"
#include "platform/base/ServiceSlot.h"
#include "platform/base/UserDefaults.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Nib.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "shell/ORVAppType.h"
#include "shell/ORVLocalization.h"
#include "shell/ui/ORVMapViewPresentationDelegate.h"
#include "shell/ui/ORVUINavigationController.h"
#include "store/ORVMapListRows.h"
#include "store/ORVStoreServices.h"
#include "store/ORVStoreText.h"

namespace {

using MyMaps = ORVMyMapsTableViewController;

// The log category of this screen's error messages.
constexpr const char* kMyMapsLog = "my maps";
constexpr double kMmHintHeight = 64;
constexpr double kMmHintArrowSize = 40;

std::string mmTr(const std::string& key) {
  return ORVLocalization::localizedString(key);
}

// The process-wide flags.
struct MmProcessFlags {
  // Set by the first viewDidLoad on a phone, whether or not there was an active map to open. A
  // tablet returns before that line, so there it stays false.
  bool started = false;
  // Set at the end of viewWillAppear and read earlier in the same method, so the first pass still
  // sees false.
  bool appearedOnce = false;
};

MmProcessFlags& mmFlags() {
  static MmProcessFlags flags;
  return flags;
}

// Holds the services exactly as installed, empty members included. The defaults are filled in on
// reading, in current(), and are not written back here.
base::ServiceSlot<ORVMyMapsServices>& mmInstalledServices() {
  static base::ServiceSlot<ORVMyMapsServices> services;
  return services;
}

// The layout: a plain root view holding the table, whose header is the hint
// (a text and an arrow towards the add button).
std::vector<std::shared_ptr<ui::Object>> mmLayout(ui::Object* owner) {
  const ui::Rect bounds = ui::Screen::mainScreen().bounds();
  auto root = std::make_shared<ui::View>(bounds);
  root->setAutoresizingMask(ui::kAutoresizingFlexibleWidth | ui::kAutoresizingFlexibleHeight);
  auto table = std::make_shared<ui::TableView>(ui::Rect{0, 0, bounds.width, bounds.height},
                                               ui::TableViewStyle::Plain);
  table->setAutoresizingMask(ui::kAutoresizingFlexibleWidth | ui::kAutoresizingFlexibleHeight);
  root->addSubview(table);

  auto hint = std::make_shared<ui::View>(ui::Rect{0, 0, bounds.width, kMmHintHeight});
  hint->setAutoresizingMask(ui::kAutoresizingFlexibleWidth);
  hint->setBackgroundColor(ui::Color::white(0.94));
  auto arrow = std::make_shared<ui::ImageView>(ui::imageNamed(MyMaps::kHintArrowImage));
  // At a width of 320 the arrow starts at 320 - 40 - 12 = 268 and keeps its 12 points to the right
  // edge when the view widens, because its left margin is the flexible one. The text runs from 12
  // to 12 + (320 - 40 - 36) = 256, which leaves a gap of 12 before the arrow; a change of the
  // arrow size moves both.
  arrow->setFrame({bounds.width - kMmHintArrowSize - 12, 4, kMmHintArrowSize, kMmHintArrowSize});
  arrow->setAutoresizingMask(ui::kAutoresizingFlexibleLeftMargin);
  arrow->setContentMode(ui::ContentMode::ScaleAspectFit);
  hint->addSubview(arrow);
  auto text = std::make_shared<ui::Label>();
  text->setFrame({12, 6, bounds.width - kMmHintArrowSize - 36, kMmHintHeight - 12});
  text->setAutoresizingMask(ui::kAutoresizingFlexibleWidth);
  text->setNumberOfLines(2);
  text->setFont(ui::Font::system(14));
  text->setTextColor(ui::Color::white(0.3));
  text->setBackgroundColor(ui::Color::clear());
  text->setText(mmTr("Tap + to add guides from the catalogue."));
  hint->addSubview(text);
  table->setTableHeaderView(hint);

  // The outlets are set just for an owner of this class. With another owner the views are still
  // built and returned, but nobody is handed the table or the hint.
  if (auto* screen = dynamic_cast<MyMaps*>(owner)) {
    screen->setTableView(table);
    screen->setHintView(hint);
    screen->setHintArrowView(arrow);
    screen->setEdgesForExtendedLayout(ui::kRectEdgeNone);
  }
  return {root, table, hint, arrow, text};
}

// Each constructor calls this, so the check makes every call after the first do nothing. It also
// leaves alone a layout that was registered earlier under the same name.
void mmRegisterLayoutOnce() {
  if (!ui::Nib::exists(MyMaps::kNibName)) ui::Nib::registerNib(MyMaps::kNibName, &mmLayout);
}

// Works on its own copy and fills just the empty members, so a caller may install one function and
// keep the default of the other. The default functions look up their shared instance when they are
// called, not when they are made.
ORVMyMapsServices mmWithDefaults(ORVMyMapsServices services) {
  if (!services.trackMapOpened) {
    services.trackMapOpened = [](std::int64_t mapId,
                                 const std::optional<device::Location>& location) {
      // The double braces matter: a list of pairs that start with a string becomes a JSON object,
      // here {"Orvane mapID": 42} for map 42.
      nlohmann::json properties = {{"Orvane mapID", mapId}};
      ORVAnalytics::sharedInstance()->trackEventAtLocationPropertiesTrackOnHub(
          "open: map", location, &properties, true);
    };
  }
  if (!services.resetHotelSearch) {
    services.resetHotelSearch = [] {
      ORVHotelBookingSearchManager::sharedInstance()->resetSearchParameters();
    };
  }
  return services;
}

}  // namespace

// After this both members are callable, which is why launchMapAnimated calls them without a check.
// Each call builds a fresh set, so a later install() does not reach a copy already taken.
ORVMyMapsServices ORVMyMapsServices::current() {
  return mmWithDefaults(mmInstalledServices().get());
}

void ORVMyMapsServices::install(ORVMyMapsServices services) {
  mmInstalledServices().install(std::move(services));
}

void ORVMyMapsServices::reset() {
  mmInstalledServices().reset();
}

ORVMyMapsTableViewController::ORVMyMapsTableViewController(std::string nibName)
    : ORVRootMapsTableViewController(std::move(nibName)) {
  // The layout has to be registered before the view is first loaded; the constructor is early
  // enough because the base class is given just the name.
  mmRegisterLayoutOnce();
}

ORVMyMapsTableViewController::~ORVMyMapsTableViewController() = default;

// Puts both flags back to false, so that the next list behaves like the first of a process again.
void ORVMyMapsTableViewController::resetProcessFlagsForTesting() {
  mmFlags() = MmProcessFlags{};
}

std::optional<std::string> ORVMyMapsTableViewController::orv_nameForScreenTracking() const {
  return std::string(kScreenName);
}

// --- Lifecycle ----------------------------------------------------------------------------------

void ORVMyMapsTableViewController::viewDidUnload() {
  // Both outlets can be null from here until the layout is loaded again, so the methods that use
  // them test them first.
  hintView_.reset();
  hintArrowView_.reset();
  ORVRootMapsTableViewController::viewDidUnload();
}

void ORVMyMapsTableViewController::viewDidLoad() {
  ORVRootMapsTableViewController::viewDidLoad();
  setTitle(mmTr("Guides"));
  navigationItem()->setRightBarButtonItem(ui::BarButtonItem::withSystemItem(
      ui::BarButtonSystemItem::Add,
      ui::makeAction(self<MyMaps>(), &MyMaps::tappedAddButton, "tappedAddButton")));
  navigationItem()->rightBarButtonItem()->setAccessibilityIdentifier("myMaps.add");
  // A tablet and every later list of a phone leave here, with the same inset setting as the full
  // path below. Anything added for all lists belongs above this test or in both paths.
  if (ui::isPad() || mmFlags().started) {
    setAutomaticallyAdjustsScrollViewInsets(false);
    return;
  }
  // A phone's first list opens the map the user left.
  const auto active = ORVAppType::isGuideApp() ? ORVMapDatabasePool::sharedInstance()->activeMap()
                                               : ORVMapsList::getActiveMap();
  // Launched without animation while the list is still loading. The phone branch of
  // launchMapAnimated pushes onto the list's navigation controller, so this list must already be
  // in one for the map to show.
  if (active) launchMapAnimated(active, false);
  mmFlags().started = true;
  setAutomaticallyAdjustsScrollViewInsets(false);
}

void ORVMyMapsTableViewController::viewWillAppear(bool animated) {
  ORVRootMapsTableViewController::viewWillAppear(animated);
  if (auto* navigation = navigationController()) {
    navigation->setToolbarHidden(true);
    if (const auto bar = navigation->navigationBar()) bar->setTranslucent(false);
  }
  // Comes before everything below, since the inventory, the edit button and the insets all read
  // the manager's section keys.
  reloadDataFromDB();

  auto& defaults = base::UserDefaults::standard();
  // The flag is stored just when tracking is on, so a user who turns tracking on later still gets
  // the inventory sent at the next appearance. The loop looks up each key with at(), which throws
  // for an absent key: the manager's keys must all have an entry in its dictionary.
  if (defaults.boolForKey(kUsageTrackingKey) && !defaults.boolForKey(kInventoryReportedKey)) {
    const auto track = ORVStoreServices::current().trackWebEvent;
    for (const auto& key : mapManager()->mapsKeys()) {
      for (const auto& entry : mapManager()->mapsDict().at(key)) {
        if (const auto map = ORVMapListRows::map(entry)) {
          track("map_files", "map_in_inventory", map->logDescription(), -1);
        }
      }
    }
    defaults.setBool(kInventoryReportedKey, true);
  }

  if (!mapManager()->mapsKeys().empty()) {
    navigationItem()->setLeftBarButtonItem(editButtonItem());
    editButtonItem()->setAccessibilityIdentifier("myMaps.edit");
    updateTableViewContentInset();
    if (hintArrowView_) hintArrowView_->setImage(ui::imageNamed(kHintArrowsImage));
    if (tableView()) tableView()->setTableHeaderView(hintView_);
  } else {
    // On a phone this usually runs before the list is in a window, the case for which
    // tappedAddButton defers its presentation. The flag stops the catalogue from coming up again
    // each time the user returns to a list that is still empty.
    if (!mmFlags().appearedOnce) tappedAddButton();
    updateTableViewContentInset();
    if (hintArrowView_) hintArrowView_->setImage(ui::imageNamed(kHintArrowImage));
  }
  // The table is refreshed here because reloadDataFromDB changes the manager and the toolbar but
  // leaves the table alone.
  if (tableView()) tableView()->reloadData();
  mmFlags().appearedOnce = true;
}

void ORVMyMapsTableViewController::updateTableViewContentInset() {
  const auto table = tableView();
  if (!table) return;
  if (!mapManager()->mapsKeys().empty() && hintView_) {
    // With the hint 64 high, top is -64: the negative inset takes the header out of the resting
    // area. An offset of 0 is then moved to 64, the first position below the hint, while a list
    // already scrolled to 200 stays where it is.
    const double top = -hintView_->frame().height;
    table->setContentInset({top, 0, 0, 0});
    // The list rests with the hint above its top (pulled down it shows).
    if (table->contentOffset().y < -top) table->setContentOffset({table->contentOffset().x, -top});
  } else {
    // Without maps the hint is the content the user needs to see, so inset and offset both return
    // to 0 and the header shows in full.
    table->setContentInset({0, 0, 0, 0});
    table->setContentOffset({table->contentOffset().x, 0});
  }
}

// --- List ---------------------------------------------------------------------------------------

void ORVMyMapsTableViewController::reloadDataFromDB() {
  // The order is fixed: the manager rereads the stored maps, the outdated list is taken from that
  // result, and setUpToolbar chooses its first item by that list. Swapping the last two would show
  // the toolbar of the previous reload.
  auto& manager = *mapManager();
  manager.reloadDLMapsDataFromDB();
  outdatedMaps_ = manager.outdatedMaps();
  setUpToolbar();
}

// The common ending of a finished, cancelled or failed download. The data comes first, so that the
// table asks for rows the manager already has.
void ORVMyMapsTableViewController::reloadAll() {
  reloadDataFromDB();
  if (tableView()) tableView()->reloadData();
}

std::shared_ptr<ui::TableViewCell> ORVMyMapsTableViewController::tableViewCellForRowAtIndexPath(
    ui::TableView& tableView, const ui::IndexPath& indexPath) {
  // The base class builds the cell; this adds the detail button to rows that carry an image. A row
  // without one keeps the accessory the base class gave it.
  auto cell = ORVRootMapsTableViewController::tableViewCellForRowAtIndexPath(tableView, indexPath);
  if (cell && cell->imageView() && cell->imageView()->image()) {
    cell->setAccessoryType(ui::TableViewCellAccessoryType::DetailDisclosureButton);
  }
  return cell;
}

std::optional<double> ORVMyMapsTableViewController::tableViewHeightForHeaderInSection(
    ui::TableView&, int) {
  // The sections remain, and index paths still count them; just their headers take up no height.
  return 0.0;
}

void ORVMyMapsTableViewController::setUpToolbar() {
  // The items are built anew on each reload, so the update button gives way to the logo as soon as
  // a reload finds no outdated map.
  std::vector<std::shared_ptr<ui::BarButtonItem>> items;
  if (!outdatedMaps_.empty()) {
    auto update = ui::BarButtonItem::withTitle(
        mmTr("Update all outdated Guides"), ui::BarButtonItemStyle::Bordered,
        ui::makeAction(self<MyMaps>(), &MyMaps::updateAllMapsTapped, "updateAllMapsTapped:"));
    update->setTintColor(outdatedColor());
    update->setAccessibilityIdentifier("myMaps.updateAll");
    items.push_back(std::move(update));
  } else {
    items.push_back(ui::BarButtonItem::withCustomView(
        std::make_shared<ui::ImageView>(ui::imageNamed("orvane_logo.png"))));
  }
  items.push_back(ui::BarButtonItem::flexibleSpace());
  if (!ui::isPad()) {
    auto settings = ui::BarButtonItem::withImage(
        ui::imageNamed("ToolBarSettings"), ui::BarButtonItemStyle::Plain,
        ui::makeAction(self<ORVRootMapsTableViewController>(),
                       &ORVRootMapsTableViewController::toggleBetweenMainAndConfigView,
                       "toggleBetweenMainAndConfigView"));
    settings->setAccessibilityIdentifier("myMaps.settings");
    items.push_back(std::move(settings));
  }
  setToolbarItems(std::move(items));
}

void ORVMyMapsTableViewController::updateAllMapsTapped() {
  // The delegate is set before the update starts, so that its end is reported to this screen and
  // reloads the list. The maps passed are those of the last reload.
  dlController()->setDelegate(self<ORVDownloadControllerDelegate>());
  dlController()->updateMaps(outdatedMaps_);
}

void ORVMyMapsTableViewController::setEditingAnimated(bool editing, bool animated) {
  ORVRootMapsTableViewController::setEditingAnimated(editing, animated);
  // The table is a subview of a plain root view, so the editing state is passed on to it
  // explicitly.
  if (tableView()) tableView()->setEditingAnimated(editing, animated);
}

// --- Adding maps --------------------------------------------------------------------------------

void ORVMyMapsTableViewController::tappedAddButton() {
  // The factory may be empty or return nothing; both cases end in the log entry, and the list
  // stays as it is.
  const auto make = ORVStoreServices::current().downloadMapsScreen;
  const auto catalogue = make ? make() : nullptr;
  if (!catalogue) {
    base::logError(kMyMapsLog) << "no catalogue screen is built";
    return;
  }
  catalogue->setMapViewPresentationDelegate(mapViewPresentationDelegate());
  catalogue->setHidesBottomBarWhenPushed(true);
  // The tablet pushes the bare catalogue onto the existing stack. A phone presents it modally and
  // so wraps it in a navigation controller of its own.
  if (ui::isPad()) {
    pushScreen(catalogue);
    return;
  }
  auto navigation = std::make_shared<ORVUINavigationController>(catalogue);
  if (isViewLoaded() && view()->window()) {
    presentViewControllerAnimatedCompletion(navigation, true);
    return;
  }
  // The first appearance asks before the list is in its window: the
  // catalogue is presented once it is.
  std::weak_ptr<MyMaps> weak = weakSelf<MyMaps>();
  // The task holds the list weakly and the catalogue strongly: if the list is gone when the task
  // runs, nothing is presented and the catalogue is released with the task.
  base::RunLoop::main().post([weak, navigation] {
    if (const auto screen = weak.lock()) {
      screen->presentViewControllerAnimatedCompletion(navigation, true);
    }
  });
}

// --- Opening maps -------------------------------------------------------------------------------

void ORVMyMapsTableViewController::tableViewDidSelectRowAtIndexPath(
    ui::TableView& tableView, const ui::IndexPath& indexPath) {
  const auto object = objectAtIndexPath(indexPath);
  const auto map = object ? ORVMapListRows::map(*object) : nullptr;
  if (map) {
    // The forced case is tested first, because a map can be both too old and outdated. Version 29
    // gets the forced question even if outdated() is true; version 30 passes this test unless it
    // supports Quarrix and its style sheet is not on the device, and then the next test decides.
    if (map->version() < kMinimumOpenVersion ||
        (map->supportsQuarrix() && !map->existStyleSheetLocally())) {
      createMapUpdateForceAlertWithMap(map);
    } else if (map->outdated()) {
      createUpdatedMapAlertWithMap(map);
    } else {
      launchMapAnimated(map, true);
    }
  }
  // A tablet keeps the row selected beside the open map. On a phone the selection is removed
  // without animation, also when a question is shown instead of a map.
  if (!ui::isPad()) tableView.deselectRowAtIndexPathAnimated(indexPath, false);
}

void ORVMyMapsTableViewController::launchMapAnimated(const std::shared_ptr<ORVMap>& map,
                                                     bool animated) {
  if (!map) return;
  const auto pool = ORVMapDatabasePool::sharedInstance();
  pool->maps();
  // The pool sleeps while the active map is exchanged, and each branch below wakes it again. An
  // early return added in between would leave it sleeping.
  pool->setSleeping(true);
  pool->setActiveMap(map);

  const ORVMapsList::OpeningView view = ORVMapsList::loadOpeningView(*map);
  const device::Coordinate position = view.position;
  const double zoom = view.zoom;

  const ORVMyMapsServices services = ORVMyMapsServices::current();
  // Every opening is reported here, including the automatic one at a phone's start and the one
  // after a deletion on a tablet, because they all come through this method.
  services.trackMapOpened(map->mapId(), map->centerLocation());

  if (ui::isPad()) {
    pool->setSleeping(false);
    // The tablet reuses the screen that is already there. Its state is saved before it is
    // configured for the new map, while it still shows the previous one; zoom and centre follow
    // the configuration, which they would otherwise be set ahead of. If the delegate is no map
    // screen, the map becomes active and nothing is moved.
    if (auto mapScreen =
            std::dynamic_pointer_cast<ORVMapViewController>(mapViewPresentationDelegate())) {
      mapScreen->saveState();
      mapScreen->configureViewForActiveMap(map);
      mapScreen->setResolution(zoom);
      mapScreen->setCenterCoordinateAnimated(position, false);
      if (auto view = mapScreen->mapView()) view->settleOntoMap();
      mapScreen->resetMapSearch();
    }
  } else {
    // The phone gets a new screen for each opening, so there is no earlier state to save. It is
    // pushed first, then the pool wakes, and then zoom and centre are applied.
    auto mapScreen = ORVMapViewController::create();
    if (auto* navigation = navigationController()) {
      navigation->pushViewControllerAnimated(mapScreen, animated);
    } else {
      base::logError(kMyMapsLog) << "the list is outside a navigation stack; the map is not shown";
    }
    pool->setSleeping(false);
    mapScreen->setResolution(zoom);
    mapScreen->setCenterCoordinateAnimated(position, false);
    if (auto view = mapScreen->mapView()) view->settleOntoMap();
    mapScreen->resetMapSearch();
  }

  if (base::UserDefaults::standard().boolForKey(kSearchLocationAtStartKey)) {
    // This function comes from the store's services, which are not completed by mmWithDefaults,
    // hence the test for an empty one.
    if (const auto start = ORVStoreServices::current().startUpdatingLocation) start();
  }
  services.resetHotelSearch();
}

// --- Update questions ---------------------------------------------------------------------------

void ORVMyMapsTableViewController::showUpdateQuestion(const std::shared_ptr<ORVMap>& map, int tag) {
  // An alert reports just its tag and button, so the map is kept here until the answer arrives; a
  // new question replaces the map of the one before. The alert knows this screen weakly, so
  // showing it does not keep the list alive.
  waitingMap_ = map;
  auto alert = std::make_shared<ui::AlertView>(
      ORVStoreText::format(
          mmTr("There is an updated version of the %@ map available. Do you want to download it "
               "now?"),
          {map->name_localized().value_or("")}),
      "", weakSelf<ui::AlertViewDelegate>(), mmTr("Later"), std::vector<std::string>{mmTr("Yes")});
  alert->setTag(tag);
  alert->show();
}

void ORVMyMapsTableViewController::createUpdatedMapAlertWithMap(
    const std::shared_ptr<ORVMap>& map) {
  showUpdateQuestion(map, kUpdateQuestionTag);
}

void ORVMyMapsTableViewController::createMapUpdateForceAlertWithMap(
    const std::shared_ptr<ORVMap>& map) {
  // The text is the same as that of the ordinary question. The tag alone tells the answer handler
  // not to launch the map on "Later".
  showUpdateQuestion(map, kForcedUpdateQuestionTag);
}

void ORVMyMapsTableViewController::alertViewClickedButtonAtIndex(ui::AlertView& alert,
                                                                 int buttonIndex) {
  const int tag = alert.tag();
  // Answers to alerts with other tags are ignored, and so is an answer when no map is waiting.
  if (tag != kUpdateQuestionTag && tag != kForcedUpdateQuestionTag) return;
  if (!waitingMap_) return;
  // Button 0 is "Later" and button 1 is "Yes". "Yes" is handled alike for both tags: the delegate
  // is set first, then the download dialogue starts with the waiting map, which stays in the
  // member.
  if (buttonIndex == 1) {
    const auto& controller = dlController();
    controller->setDelegate(self<ORVDownloadControllerDelegate>());
    controller->setAbortBeforeContinueMapDownloadDialog(true);
    controller->startMapsDownloadDialogueWithUserAlerts(waitingMap_, false);
    return;
  }
  if (tag == kUpdateQuestionTag) {
    setLastMapUpdateAlertToNow();
    // The member is emptied before the launch, and the local pointer keeps the map alive while
    // launchMapAnimated uses its reference to it.
    const auto map = std::exchange(waitingMap_, nullptr);
    launchMapAnimated(map, true);
  }
}

// --- Download controller ------------------------------------------------------------------------

void ORVMyMapsTableViewController::finishedMapsDownloadDialogue() {
  // The tiles on the map screen may stem from the replaced map file, so a finished download also
  // resets their cache. The cancelled and failed endings below reload the list alone.
  if (auto mapScreen =
          std::dynamic_pointer_cast<ORVMapViewController>(mapViewPresentationDelegate())) {
    mapScreen->resetTileLayerCache();
  }
  reloadAll();
}

void ORVMyMapsTableViewController::canceledDownload() {
  reloadAll();
}

void ORVMyMapsTableViewController::downloadFailed() {
  reloadAll();
}

// --- Detail -------------------------------------------------------------------------------------

void ORVMyMapsTableViewController::tableViewAccessoryButtonTappedForRowWithIndexPath(
    ui::TableView&, const ui::IndexPath& indexPath) {
  const auto object = objectAtIndexPath(indexPath);
  // Entries that hold no map give null, and the tap then does nothing.
  const auto map = object ? ORVMapListRows::map(*object) : nullptr;
  if (!map) return;
  ORVMapDetailRequest request;
  request.delegate = self<ORVRootMapsTableViewController>();
  request.mapViewPresentationDelegate = mapViewPresentationDelegate();
  request.onServerMap = ORVMapCatalogue::getDownloadMapWithMapID(map->mapId());
  // A map the catalogue no longer offers shows its installed record.
  if (!request.onServerMap) request.onServerMap = map;
  // For a map missing from the catalogue both fields now hold the same object, so onServerMap is
  // set in either case.
  request.downloadedMap = map;
  const auto make = ORVStoreServices::current().mapDetailScreen;
  const auto detail = make ? make(request) : nullptr;
  if (!detail) {
    base::logError(kMyMapsLog) << "no map detail screen is built";
    return;
  }
  detail->setHidesBottomBarWhenPushed(true);
  pushScreen(detail);
}

// --- Deleting maps ------------------------------------------------------------------------------

std::optional<ui::IndexPath> ORVMyMapsTableViewController::tableViewPreviousRow(
    ui::TableView& tableView, const ui::IndexPath& indexPath) {
  // Row 3 of section 2 gives row 2 of section 2. Row 0 of section 2 gives row 3 of section 1 if
  // that holds four maps. The very first row has nothing before it: with two or more maps in its
  // section the answer is {0, 0} itself, where the following map moves up once the row is deleted.
  const int s = indexPath.section;
  const int r = indexPath.row;
  if (s < 0 || r < 0) return std::nullopt;
  if (r >= 1) return ui::IndexPath{s, r - 1};
  if (s >= 1) return ui::IndexPath{s - 1, tableViewNumberOfRowsInSection(tableView, s - 1) - 1};
  if (tableViewNumberOfRowsInSection(tableView, 0) < 2) return ui::IndexPath{1, 0};
  return ui::IndexPath{0, 0};
}

void ORVMyMapsTableViewController::tableViewCommitEditingStyleForRowAtIndexPath(
    ui::TableView& tableView, ui::TableViewCellEditingStyle, const ui::IndexPath& indexPath) {
  const auto object = objectAtIndexPath(indexPath);
  const auto map = object ? ORVMapListRows::map(*object) : nullptr;
  if (!map) return;
  // Keeps this screen alive until the method ends, whatever the calls below release.
  const auto keep = self<MyMaps>();
  const auto pool = ORVMapDatabasePool::sharedInstance();
  const auto active = pool->activeMap();
  // Determined before the deletion, while the pool still has the old active map. The comparison
  // uses the ids, as the list and the pool may hold different objects for one map.
  const bool deletedActive = active && active->mapId() == map->mapId();
  const auto presenter = mapViewPresentationDelegate();

  std::optional<ui::IndexPath> next;
  if (ui::isPad()) {
    const int sections = numberOfSectionsInTableView(tableView);
    if (sections >= 2 || (sections == 1 && tableViewNumberOfRowsInSection(tableView, 0) >= 2)) {
      // Must be worked out now, because tableViewPreviousRow counts rows that still include the
      // one being deleted.
      next = tableViewPreviousRow(tableView, indexPath);
    } else if (sections == 1 && presenter) {
      presenter->setCenterCoordinateAnimated({0, 0}, false);
    }
    // The active map stays on the map screen when another map goes.
    if (!deletedActive) next.reset();
  }

  // The event is sent while the map is still installed. The local pointer keeps the record valid
  // afterwards, when the tile cleaner needs it.
  ORVStoreServices::current().trackWebEvent("map_files", "delete_map", map->logDescription(), -1);
  ORVMapsList::deleteFromLocalMapsWithMapID(map->mapId());
  if (auto cleaner = ORVMap::tileCacheCleaner()) cleaner->cleanCacheForMap(*map);
  if (auto mapScreen = std::dynamic_pointer_cast<ORVMapViewController>(presenter)) {
    mapScreen->resetTileLayerCache();
  }

  auto& manager = *mapManager();
  // The row is removed from a copy, which is then handed back to the manager. The table must
  // already count one row less when it is told to delete that row. The keys are not touched here,
  // so a section that loses its last map stays, empty, until the reload below.
  auto dict = manager.mapsDict();
  const auto& keys = manager.mapsKeys();
  if (indexPath.section < static_cast<int>(keys.size())) {
    auto& rows = dict[keys[static_cast<std::size_t>(indexPath.section)]];
    if (indexPath.row < static_cast<int>(rows.size())) rows.erase(rows.begin() + indexPath.row);
  }
  manager.setMapsDict(std::move(dict));
  tableView.deleteRowsAtIndexPathsWithRowAnimation({indexPath}, ui::TableViewRowAnimation::Fade);
  tableView.reloadData();
  // Replaces the hand-edited dictionary with what the store holds. Sections can change with it, so
  // the table is reloaded a second time further down.
  reloadDataFromDB();

  const int sectionsLeft = static_cast<int>(manager.mapsKeys().size());
  // Counted after the reload. With no section left the hint returns to view with its single arrow,
  // and the edit button goes.
  if (sectionsLeft == 0) {
    updateTableViewContentInset();
    if (hintArrowView_) hintArrowView_->setImage(ui::imageNamed(kHintArrowImage));
    navigationItem()->setLeftBarButtonItemAnimated(nullptr, true);
  }
  tableView.reloadData();

  // next is still set just when a tablet lost its active map. A section index past the end is
  // pulled back: {1, 0} with one section left becomes {0, 0}. If no map is found there, none
  // opens.
  if (ui::isPad() && next && sectionsLeft > 0) {
    ui::IndexPath chosen = *next;
    chosen.section = std::min(chosen.section, sectionsLeft - 1);
    const auto nextObject = objectAtIndexPath(chosen);
    const auto nextMap = nextObject ? ORVMapListRows::map(*nextObject) : nullptr;
    if (nextMap) {
      tableView.selectRowAtIndexPathAnimatedScrollPosition(chosen, true,
                                                           ui::TableViewScrollPosition::None);
      // Launched directly rather than through the row tap handler, so no update question comes in
      // between.
      launchMapAnimated(nextMap, true);
    }
  }
}
