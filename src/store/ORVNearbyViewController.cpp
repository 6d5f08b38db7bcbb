/*
 * Lists the maps around the device's position and covers the screen while they are being searched
 * for. Loading the view subscribes to location news and then starts the first search; each new
 * location starts another until a position is known. The answer comes back through the search
 * delegate call and either fills the shared map manager, from which the table is reloaded, or
 * leads to a notice that covers the table. A location error ends in the same kind of notice.
 */
#include "store/ORVNearbyViewController.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "catalogue/model/ORVMap.h"
#include "menu/navigation/ORVDrawerNavigationItem.h"
#include "places/ORVHubMapSearchService.h"
#include "platform/base/Log.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "shell/ORVCLLocation.h"
#include "shell/ORVLocalization.h"
#include "shell/ui/ORVLockedView.h"
#include "shell/ui/ORVUIActivityIndicatorView.h"
#include "store/ORVMapListRows.h"
#include "store/ORVStoreServices.h"

namespace {

std::string nearbyLocalized(const std::string& key) {
  return ORVLocalization::localizedString(key);
}

}  // namespace

ORVNearbyViewController::ORVNearbyViewController(std::string nibName)
    : ORVRootMapsTableViewController(std::move(nibName)) {}

ORVNearbyViewController::~ORVNearbyViewController() {
  // An overlay left up would keep every window from taking touches.
  if (activityIndicatorView_) activityIndicatorView_->enableUserInteraction();
}

std::optional<std::string> ORVNearbyViewController::orv_nameForScreenTracking() const {
  return "Nearby Maps";
}

void ORVNearbyViewController::viewDidLoad() {
  ORVRootMapsTableViewController::viewDidLoad();
  viewDidLoadInit();
}

void ORVNearbyViewController::viewDidLoadInit() {
  ORVStoreServices::current().trackPageView("/maplist/download/nearby");
  setTitle(nearbyLocalized("nearby_guide"));
  // The observers hold the screen weakly, so that the notification centre does not keep it alive
  // after it is closed.
  std::weak_ptr<ORVNearbyViewController> weak = self<ORVNearbyViewController>();
  auto& center = base::NotificationCenter::defaultCenter();
  locationObservers_.push_back(
      center.addObserver("newLocation", nullptr, [weak](const base::Notification&) {
        if (auto screen = weak.lock()) screen->locationDidUpdate();
      }));
  locationObservers_.push_back(
      center.addObserver("locationError", nullptr, [weak](const base::Notification& notification) {
        if (auto screen = weak.lock()) screen->locationErrorOccurred(notification);
      }));
  // Comes after both observers are in place: it may start the location service, and a position or
  // an error reported at once would otherwise be missed.
  nearbyMaps();
  if (const auto& table = tableView()) table->setAlwaysBounceVertical(true);
  menuObservers_ = ORVDrawerNavigationItem::configureMenuNavigationItem(self<ui::ViewController>());
}

void ORVNearbyViewController::nearbyMaps() {
  const ORVStoreServices services = ORVStoreServices::current();
  // Read once, before the location service is started, so that the overlay's text describes the
  // state in which this search began.
  const bool hasPosition = services.currentLocation().has_value();
  if (!hasPosition) services.startUpdatingLocation();
  // Created by the first search and kept; later searches change just its text, for example from
  // "Determining\nLocation..." to "Searching...".
  if (!activityIndicatorView_) {
    // Over the navigation controller's view, so that the bars are covered too.
    ui::View* host = view().get();
    if (auto* navigation = navigationController()) host = navigation->view().get();
    activityIndicatorView_ =
        ORVUIActivityIndicatorView::initActivityIndicatorWithFrameAddToViewUserInteraction(
            ui::Rect(), *host, false);
  }
  if (const auto& label = activityIndicatorView_->progressText()) {
    label->setText(hasPosition ? nearbyLocalized("Searching...")
                               : nearbyLocalized("Determining\nLocation..."));
  }
  // Asked for even without a position. When one arrives, locationDidUpdate runs the whole method
  // again.
  services.findNearbyMaps(self<ORVSearchThreadDelegate>());
}

void ORVNearbyViewController::removeOverlay() {
  // The member stays set after this, so the next search finds the same view and does not add a
  // second one.
  if (activityIndicatorView_) activityIndicatorView_->enableUserInteraction();
}

void ORVNearbyViewController::getNearbyMapSearchResultsFromThread(
    const std::optional<ORVNearbyMapResults>& results) {
  // Tells three answers apart. No results object at all gives false and leads to an empty list
  // without a notice. Results whose lists are all empty give true and show the offline notice. One
  // filled list, as in A with none and B with two maps, makes it false and shows the rows.
  bool empty = results.has_value();
  if (results) {
    for (const auto& [key, list] : *results) empty = empty && list.empty();
  }
  if (empty) {
    removeOverlay();
    showLockedScreen(nearbyLocalized(
        "You are currently offline (no connection to the internet). You need to go online to "
        "download maps."));
    return;
  }
  ORVMapListDictionary dict;
  std::vector<std::string> keys;
  if (results) {
    for (const auto& [key, list] : *results) {
      auto& rows = dict[key];
      for (const auto& result : list) rows.push_back(ORVMapListRows::entry(result));
      keys.push_back(key);
    }
  }
  // The sections appear in the order of this vector, so it is sorted here.
  std::sort(keys.begin(), keys.end());
  mapManager()->setMapsDict(std::move(dict));
  // Has to follow setMapsDict, so that the comparison with the installed maps sees the new rows
  // and not those of the previous search. The table is reloaded after the keys are set too, when
  // both belong together.
  mapManager()->compareWithLocalMaps();
  mapManager()->setMapsKeys(std::move(keys));
  removeOverlay();
  if (const auto& table = tableView()) table->reloadData();
}

void ORVNearbyViewController::locationDidUpdate() {
  nearbyMaps();
  // Once a position is known, the tokens of both observers are released, so the list no longer
  // changes as the device moves. Without one they are kept and the screen goes on waiting.
  if (ORVStoreServices::current().currentLocation()) locationObservers_.clear();
}

void ORVNearbyViewController::locationErrorOccurred(const base::Notification& notification) {
  removeOverlay();
  // A notification without a message gives an empty text, which is still reported and shown.
  const std::string text = ORVCLLocation::errorMessageFromNotification(notification).value_or("");
  ORVStoreServices::current().trackWebEvent(kAnalyticsCategory, kNearbyEventAction, text, -1);
  showLockedScreen(text);
}

void ORVNearbyViewController::showLockedScreen(const std::string& text) {
  const auto& table = tableView();
  if (!table) return;
  // Cuts the text at each full stop; the remainder is added too, so there is at least one part.
  // "A.B." gives "A", "B" and an empty part, shown as "A." and "B."; "A" alone fills the first
  // label and leaves the second empty. Parts after the second are not shown.
  std::vector<std::string> parts;
  std::size_t from = 0;
  while (true) {
    const auto stop = text.find('.', from);
    parts.push_back(text.substr(from, stop == std::string::npos ? std::string::npos : stop - from));
    if (stop == std::string::npos) break;
    from = stop + 1;
  }
  const ui::Rect frame = table->frame();
  // The notice becomes a subview of the table, so it starts at 0, 0 and not at the table's own
  // origin.
  auto notice = ORVLockedView::initViewWithFrame({0, 0, frame.width, frame.height});
  if (!notice) {
    base::logError("store") << "the notice of the nearby maps cannot be built";
    return;
  }
  // A sentence ends at its last letter: the line break the location
  // service puts after its message would leave the full stop on a line of
  // its own.
  for (auto& part : parts) {
    while (!part.empty() && std::isspace(static_cast<unsigned char>(part.back()))) part.pop_back();
  }
  if (!parts.empty() && notice->primaryLabel()) notice->primaryLabel()->setText(parts[0] + ".");
  if (notice->secondaryLabel()) {
    notice->secondaryLabel()->setText(parts.size() >= 2 ? parts[1] + "." : std::string());
  }
  table->addSubview(notice);
  // The notice would move along with the table's content, so scrolling is switched off while it
  // covers the list.
  table->setScrollEnabled(false);
  lockedView_ = notice;
}

void ORVNearbyViewController::tableViewDidSelectRowAtIndexPath(ui::TableView& tableView,
                                                               const ui::IndexPath& indexPath) {
  const auto object = objectAtIndexPath(indexPath);
  if (!object) return;
  const ORVStoreServices services = ORVStoreServices::current();
  ORVMapListEntry selected = *object;
  if (const auto result = ORVMapListRows::nearbyResult(*object)) {
    // The event's value is 0 for a map marked youAreHere and 1 for the others.
    services.trackWebEvent(kAnalyticsCategory, kNearbyEventAction, "select a map",
                           result->youAreHere ? 0 : 1);
    // A search result is unwrapped to its map before the selection is handled, so handleSelection
    // gets a plain map entry. An entry of another kind, or a result without a map, is passed on as
    // it is.
    if (result->map) selected = ORVMapListRows::entry(result->map);
  }
  handleSelection(selected);
  services.trackPageView("/maplist/download/mapinfo");
  tableView.deselectRowAtIndexPathAnimated(indexPath, false);
}
