// What the map screen adds to the in-map search of its base: the map under
// the centre is searched, category suggestions while the text is empty, one
// or all results on the map, and the marker viewing mode in which the map
// shows found places instead of the user's pins.
#include <algorithm>

#include <nlohmann/json.hpp>

#include "catalogue/lists/ORVMapDatabasePool.h"
#include "catalogue/model/ORVMap.h"
#include "guide/ORVGuideStructure.h"
#include "guide/ORVGuideStructureGenerator.h"
#include "mapview/screen/ORVMapViewController.h"
#include "mapview/view/ORVMapTiledScrollView.h"
#include "menu/analytics/ORVAnalytics.h"
#include "places/ORVGenericMapObject.h"
#include "places/ORVSearchThread.h"
#include "platform/base/Mutex.h"
#include "platform/base/RunLoop.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PopoverController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "shell/ORVAppType.h"
#include "shell/ORVDeviceInformationSingleton.h"
#include "shell/ORVLocalization.h"
#include "shell/ui/ORVBarColors.h"
#include "shell/ui/ORVNavigationControllerWithSpecialToolbar.h"

namespace {

// The web-analytics category of the in-map search; its hyphen is U+2010.
constexpr const char* kInMapSearch = "in\u2010map_search";

// Built on first use, so a tree can be installed while other static objects are still being set
// up.
base::Mutex& treeMutex() {
  static base::Mutex m;
  return m;
}
// Guarded by treeMutex().
ORVMapViewController::POICategoryTree& installedTree() {
  static ORVMapViewController::POICategoryTree tree;
  return tree;
}

// Code points of a UTF-8 text.
std::size_t characterCount(const std::string& text) {
  // Counts the bytes that do not continue a character, which in UTF-8 are those not of the form
  // 10xxxxxx. An e with an acute accent is the bytes C3 A9: only C3 is counted, giving 1.
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

}  // namespace

// The setting is shared by all map screens. Passing an empty function removes the tree and brings
// back the generator's structure.
void ORVMapViewController::setPOICategoryTree(POICategoryTree tree) {
  base::LockGuard lock(treeMutex());
  installedTree() = std::move(tree);
}

std::shared_ptr<ORVGuideStructure> ORVMapViewController::rootGuideStructureForPOISearch(
    const std::shared_ptr<ORVMap>& map) {
  POICategoryTree tree;
  {
    // The function is copied under the lock and called after it is released. A slow tree then does
    // not hold up setPOICategoryTree, and one that calls back into it does not deadlock.
    base::LockGuard lock(treeMutex());
    tree = installedTree();
  }
  if (tree) {
    // A tree that returns null for a map falls through to the generator, just as when no tree is
    // installed.
    if (auto root = tree(map)) return root;
  }
  return ORVGuideStructureGenerator().getRootGuideStructureForMapForPOISearch(map, true);
}

// --- The search display -------------------------------------------------------

bool ORVMapViewController::searchBarShouldBeginEditing(ui::SearchBar& bar) {
  if (!ui::isPad()) {
    leaveLockedDirectionModeIfNeededWithAnimation(false);
  } else if (ORVDeviceInformationSingleton::isIOS8Version() && presentedScreen()) {
    // Editing is refused while a screen is presented. Once that is dismissed the bar is made first
    // responder, which brings the question here again, and this time nothing is presented, so the
    // base class decides.
    std::weak_ptr<ui::SearchBar> weakBar = bar.self<ui::SearchBar>();
    dismissViewControllerAnimatedCompletion(false, [weakBar] {
      if (auto b = weakBar.lock()) b->becomeFirstResponder();
    });
    return false;
  }
  return ORVViewControllerWithSearchBar::searchBarShouldBeginEditing(bar);
}

void ORVMapViewController::searchDisplayControllerWillBeginSearch(ui::SearchDisplayController& c) {
  auto bar = c.searchBar();
  bar->setBarTintColor(searchBarColor());
  // The cancel button's text in the dark ink that reads on the red bar. The
  // kit's buttons take a tint when they are made: the button is told it
  // itself.
  bar->setTintColor(ORVBarColors::inkOnRedBar());
  if (auto cancel = bar->cancelButton()) {
    cancel->setTitleColorForState(ORVBarColors::inkOnRedBar(), ui::kControlStateNormal);
  }
  ORVViewControllerWithSearchBar::searchDisplayControllerWillBeginSearch(c);

  // With no installed map under the centre the active map is searched.
  auto map = mapUnderCentre();
  if (auto a = analytics()) {
    a->trackPageView("/search");
    nlohmann::json properties = nlohmann::json::object();
    if (map) properties["Orvane mapID"] = map->mapId();
    a->trackEventAtLocationProperties(
        "tap: open search", map ? std::optional(map->centerLocation()) : std::nullopt, &properties);
  }
  // The active map is changed on the search thread's own loop, in turn with its other work.
  // Without a map there nothing is posted and the thread keeps the one it has.
  if (auto thread = searchThread(); thread && map) {
    thread->loop().post([thread, map] { thread->setActiveMap(map); });
  }

  // The toolbar stays empty during the search; searchDisplayControllerWillEndSearch puts the
  // standard items back.
  setToolbarItemsAnimated({}, false);
  if (auto popover = popoverController(); popover && popover->isPopoverVisible()) {
    popover->dismissPopoverAnimated(true);
  } else if (ui::isPad() && presentedScreen()) {
    dismissViewControllerAnimatedCompletion(true, nullptr);
  }
  dismissMarkerSetViewingMode();
  if (!ui::isPad()) {
    if (auto* nav =
            dynamic_cast<ORVNavigationControllerWithSpecialToolbar*>(navigationController())) {
      nav->hideToolbarOverlay(true);
      nav->showToolbarLocationBlueOverlay(false);
    }
  }
  // Suggestions are filled in only when the table has no rows, so results from an earlier search
  // are still there when it is opened again.
  if (searchTableController() && searchTableController()->orvTableDataSet().empty()) {
    addPOICategoriesAsSearchResult();
  }
}

// Empty text brings back the category suggestions, and other text starts a search sorted by the
// selected segment. Without a filter bar the criterion is 1.
void ORVMapViewController::searchBarTextDidChange(ui::SearchBar&, const std::string& text) {
  auto table = mySearchController() ? mySearchController()->searchResultsTableView() : nullptr;
  if (text.empty()) {
    addPOICategoriesAsSearchResult();
    if (table) table->setTableHeaderView(nullptr);
    setToolbarItemsAnimated({}, false);
    return;
  }
  // The footer is the guide edition's banner, which belongs to the suggestions and must not stay
  // below search results.
  if (table) table->setTableFooterView(nullptr);
  const std::int64_t criterion =
      scrollAndFilterBar() ? scrollAndFilterBar()->selectedSegmentedControlState() : 1;
  startSearchWithTextSortCriteria(text, criterion);
}

// Turns the child structures of the active map's root into table rows. Both the structure and the
// rows are handed to the controller before the table reloads, so that the table does not draw the
// old data.
void ORVMapViewController::addPOICategoriesAsSearchResult() {
  auto controller = searchTableController();
  if (!controller || !mySearchController()) return;
  auto root = rootGuideStructureForPOISearch(ORVMapDatabasePool::sharedInstance()->activeMap());
  std::vector<ORVTableRow> rows;
  for (const auto& child : root->childGuideStructures()) rows.emplace_back(child);
  controller->setGuideStructure(root);
  controller->setOrvTableDataSet(std::move(rows));
  auto table = mySearchController()->searchResultsTableView();
  const bool hadHeader = table->tableHeaderView() != nullptr;
  if (controller->isViewLoaded()) {
    if (auto own = std::dynamic_pointer_cast<ui::TableView>(controller->view())) {
      own->setTableHeaderView(nullptr);
    }
  }
  table->setTableHeaderView(nullptr);

  if (ORVAppType::isGuideApp()) {
    // The guide edition's banner offers the other guides below the suggestions.
    const double width = table->bounds().width;
    auto banner = std::make_shared<ui::View>(ui::Rect(0, 0, width, 120));
    auto background = std::make_shared<ui::ImageView>(ui::imageNamed("GuideBanner"));
    background->setFrame(banner->bounds());
    banner->addSubview(background);
    auto label = std::make_shared<ui::Label>(ui::Rect(35, 30, 190, 30));
    label->setText(ORVLocalization::localizedString("More Guides \u25b8"));
    label->setTextColor(ui::Color{0, 122.0 / 255, 1, 1});
    label->setFont(gfx::UIFont::boldSystem(20));
    label->setBackgroundColor(ui::Color::clear());
    label->setTextAlignment(ui::TextAlignment::Center);
    // Long translations shrink to fit the 190 wide label, down to half the size: from 20 points to
    // 10 at the least.
    label->setAdjustsFontSizeToFitWidth(true);
    label->setMinimumScaleFactor(0.5);
    banner->addSubview(label);
    // The table keeps the banner, its recogniser and this action. A strong reference to the map
    // screen, which holds the table through its search controller, would close a cycle and keep
    // them all alive.
    std::weak_ptr<ORVMapViewController> weak = self<ORVMapViewController>();
    auto tap = std::make_shared<ui::TapGestureRecognizer>(
        ui::makeAction("moreGuidesBannerTapped", [weak](ui::Object*) {
          if (auto s = weak.lock()) s->moreGuidesBannerTapped();
        }));
    banner->addGestureRecognizer(tap);
    table->setTableFooterView(banner);
  }

  table->reloadData();
  if (ui::isPad() && ORVDeviceInformationSingleton::isIOS8Version()) {
    if (hadHeader && table->tableHeaderView()) {
      table->setContentInset({44, 0, 0, 0});
      table->setContentOffset({0, -44});
    }
    return;
  }
  table->setContentOffset({0, 0});
}

void ORVMapViewController::moreGuidesBannerTapped() {
  if (ui::isPad()) return;
  if (mySearchController()) mySearchController()->setActive(false);
  removeSearchResultsTableViewFromSuperView();
}

// The reload is posted to the main loop, so the search controller is tested when the work runs,
// not when it is requested; it may have gone in between.
void ORVMapViewController::reloadSearchTableView() {
  std::weak_ptr<ORVMapViewController> weak = self<ORVMapViewController>();
  base::RunLoop::main().post([weak] {
    auto s = weak.lock();
    if (s && s->mySearchController())
      s->mySearchController()->searchResultsTableView()->reloadData();
  });
}

bool ORVMapViewController::searchResultsAreBeingShown() const {
  return mySearchController() && mySearchController()->searchResultsTableView()->superview();
}

void ORVMapViewController::dismissPOISearchKeyboardOnIPad() {
  if (!ui::isPad() || !ORVDeviceInformationSingleton::isIOS8Version()) return;
  if (mySearchController() && mySearchController()->isActive()) {
    mySearchController()->setActiveAnimated(false, true);
  }
}

void ORVMapViewController::searchDisplayControllerWillEndSearch(ui::SearchDisplayController& c) {
  ORVViewControllerWithSearchBar::searchDisplayControllerWillEndSearch(c);
  // With fewer than two characters the found places are taken off the map, while longer text
  // leaves them there. Characters are counted, not bytes, so a single accented letter still counts
  // as one.
  if (characterCount(c.searchBar()->text()) < 2) removeAnnotationsFromMap();
  setStandardToolbarItems();
  if (!ui::isPad()) {
    if (auto* nav =
            dynamic_cast<ORVNavigationControllerWithSpecialToolbar*>(navigationController())) {
      nav->hideToolbarOverlay(false);
    }
  }
}

void ORVMapViewController::searchBarCancelButtonClicked(ui::SearchBar& bar) {
  if (auto a = analytics()) {
    // The query and row count are read before the base class handles the cancel, which could
    // change both.
    nlohmann::json properties = {
        {"Orvane search query", bar.text()},
        {"Orvane number results in mapobj list",
         searchTableController() ? searchTableController()->orvTableDataSet().size() : 0}};
    if (auto map = mapUnderCentre()) properties["Orvane mapID"] = map->mapId();
    a->trackEventAtLocationProperties("tap: cancel search", std::nullopt, &properties);
  }
  ORVViewControllerWithSearchBar::searchBarCancelButtonClicked(bar);
  removeAnnotationsFromMap();
}

// --- Results on the map -------------------------------------------------------

void ORVMapViewController::didSelectObject(const std::shared_ptr<ORVGenericMapObject>& place) {
  // Marker viewing mode is switched on before the base class handles the place, so the next
  // dismissMarkerSetViewingMode takes its marker off again.
  removeSearchResultsTableViewFromSuperView();
  setMarkerViewingMode();
  ORVViewControllerWithSearchBar::didSelectObject(place);
}

void ORVMapViewController::showMapObjectOnMap(const std::shared_ptr<ORVGenericMapObject>& place) {
  if (!place) return;
  // Only a tablet animates the move; a phone jumps to the place. The place is added to the markers
  // already on the map, with its label shown.
  setCenterCoordinateAnimated(place->coordinate(), ui::isPad());
  addAnnotationShowLabel(place, true);
  if (ui::isPad()) {
    if (auto popover = popoverController()) popover->dismissPopoverAnimated(true);
  }
}

void ORVMapViewController::tappedMapButtonInSearch(ui::Object*) {
  std::vector<std::shared_ptr<ORVGenericMapObject>> places;
  if (auto controller = searchTableController()) {
    for (const auto& row : controller->orvTableDataSet()) {
      // Rows can hold things other than places, such as the category suggestions. Those and null
      // places get no marker.
      if (const auto* place = std::get_if<std::shared_ptr<ORVGenericMapObject>>(&row)) {
        if (*place) places.push_back(*place);
      }
    }
  }
  // This counts all rows, not just the places: 12 rows with 10 places give 10 markers and a
  // reported value of 12.
  const auto n = static_cast<std::int64_t>(
      searchTableController() ? searchTableController()->orvTableDataSet().size() : 0);
  if (auto a = analytics()) {
    a->trackWebEventActionLabelValue("poi", "show_all_pois_on_map", std::string("Search"), n);
    a->trackWebEventActionLabelValue(kInMapSearch, "/search/", std::string("show_all_on_map"), -1);
    a->trackWebEventActionLabelValue(
        kInMapSearch, "/mapview/search\\results_changesortto",
        navigationBarSearchBar() ? navigationBarSearchBar()->text() : std::string(), n);
  }
  const auto rectangle = addAnnotations(places);
  setMarkerViewingMode();
  // Moving the map comes after marker mode has ended any fixed location mode. There is no
  // rectangle without a map view, and the map then stays where it is.
  if (rectangle) setMapRectangleAnimated(*rectangle, true);
  removeSearchResultsTableViewFromSuperView();
  if (mySearchController()) mySearchController()->setActiveAnimated(false, true);
}

void ORVMapViewController::setMarkerViewingMode() {
  markerSetViewingMode_ = true;
  // A location mode that is off stays off. Any other becomes not fixed, so the map can stay on the
  // found places and no longer keeps to the user's position.
  if (locationMode() != kLocationModeNone) {
    setLocationMode(kLocationModeNotFixed);
    if (mapView_) mapView_->setShowsFixedUserLocationAndMapHeadingAnimated(false, false, false);
  }
  updateLocationButtonAppeareanceAnimated(false);
}

void ORVMapViewController::dismissMarkerSetViewingMode() {
  // Every successful way of opening a screen calls this, so it must cost nothing outside the mode.
  // Without the early return each opening would rebuild the annotations.
  if (!markerSetViewingMode_) return;
  markerSetViewingMode_ = false;
  removeAnnotationsFromMap();
}

// The map view clears everything, the user's pins included, so the pinned places are added again
// straight away. What remains is the map's normal state.
void ORVMapViewController::removeAnnotationsFromMap() {
  if (!mapView_) return;
  mapView_->removeAllAnnotations();
  addAnnotations(pinnedPlaces());
}

void ORVMapViewController::addAnnotationShowLabel(const std::shared_ptr<ORVGenericMapObject>& place,
                                                  bool label) {
  if (mapView_ && place) mapView_->addMarkerWithAnnotationShowLabel(place, label);
}

// Adds to whatever the map already shows; a caller wanting only these places must clear the map
// first. The rectangle comes from the map view, and without one the result is empty.
std::optional<ui::Rect> ORVMapViewController::addAnnotations(
    const std::vector<std::shared_ptr<ORVGenericMapObject>>& places) {
  if (!mapView_) return std::nullopt;
  // A vector of place pointers does not convert to a vector of annotation pointers, so it is
  // copied element by element. The objects themselves are shared, not copied.
  std::vector<std::shared_ptr<ORVAnnotation>> annotations(places.begin(), places.end());
  const auto rectangle = mapView_->addAnnotations(annotations);
  // The displayed set is reset and a layout requested after the annotations are added, so that the
  // next layout works from the full set.
  mapView_->resetDisplayedAnnotations();
  mapView_->setNeedsLayout();
  return rectangle;
}
