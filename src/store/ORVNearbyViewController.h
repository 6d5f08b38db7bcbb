#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "places/ORVSearchThreadDelegate.h"
#include "platform/base/NotificationCenter.h"
#include "store/ORVRootMapsTableViewController.h"

class ORVLockedView;
class ORVUIActivityIndicatorView;

// The downloadable maps near the device's position, nearest first, each with
// its distance or "you are on this map!"; a tapped map opens its detail.
// The list comes from the Hub's nearest-maps search (ORVStoreServices::
// findNearbyMaps) at the position of the location service. While the first
// search runs an overlay blocks every touch; a location error or an empty
// answer leaves a notice over the list for the life of the screen.
//
// After the first position the screen no longer follows positions or
// location errors; the base's banner refresh on "syncFinished" stays.
// Main thread.
class ORVNearbyViewController : public ORVRootMapsTableViewController,
                                public ORVSearchThreadDelegate {
 public:
  static constexpr const char* kNibName = "ORVNearbyViewController";
  static constexpr const char* kAnalyticsCategory = "mapdownload";
  // The action of the error and selection events (one backslash).
  static constexpr const char* kNearbyEventAction = "/maplist/download/nearby\\errors";

  explicit ORVNearbyViewController(std::string nibName = kNibName);
  ~ORVNearbyViewController() override;

  std::optional<std::string> orv_nameForScreenTracking() const override;
  void viewDidLoad() override;
  // Page view, title, position observers, the first search, the menu button.
  void viewDidLoadInit();
  // Starts a search: location updates when there is no position yet, the
  // overlay ("Searching..." or "Determining\nLocation..."), then the search.
  void nearbyMaps();

  // ORVSearchThreadDelegate
  void getNearbyMapSearchResultsFromThread(
      const std::optional<ORVNearbyMapResults>& results) override;
  void getSearchResultsFromThread(const ORVSearchResults& results) override { (void)results; }
  void getMapSearchResultsFromThread(const ORVSectionedList<ORVMap>& sections) override {
    (void)sections;
  }

  void tableViewDidSelectRowAtIndexPath(ui::TableView& tableView,
                                        const ui::IndexPath& indexPath) override;
  // "newLocation": searches again; with a position the screen stops
  // following positions.
  void locationDidUpdate();
  // "locationError": the error text as a notice, and an error event.
  void locationErrorOccurred(const base::Notification& notification) override;
  // A notice over the list: the text's first sentence, and its second.
  void showLockedScreen(const std::string& text);

  // The overlay (made on the first search) and the notice, or null.
  const std::shared_ptr<ORVUIActivityIndicatorView>& activityIndicatorView() const {
    return activityIndicatorView_;
  }
  const std::shared_ptr<ORVLockedView>& lockedView() const { return lockedView_; }

 private:
  void removeOverlay();

  std::shared_ptr<ORVUIActivityIndicatorView> activityIndicatorView_;
  std::shared_ptr<ORVLockedView> lockedView_;
  std::vector<base::ObserverToken> locationObservers_;
  std::vector<base::ObserverToken> menuObservers_;
};
