#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/device/Location.h"
#include "platform/ui/Types.h"

class ORVGenericMapObject;
class ORVHubList;
class ORVMap;
class ORVMapViewPresentationDelegate;
namespace ui {
class ViewController;
}

// A map's discovery record: the places of the discovery mode with their
// order and the city's picture.
struct ORVDiscoveryRecord {
  struct Place {
    std::shared_ptr<ORVGenericMapObject> place;
    std::int64_t orderIndex = 0;
  };
  std::vector<Place> places;
  std::optional<ui::Image> image;
};

// What the top places screen is given: the discovery places in order (with
// `showDiscoveryMode`), the picture, or the offline mode without photos.
struct ORVTopPlacesSettings {
  std::weak_ptr<ORVMapViewPresentationDelegate> delegate;
  bool showDiscoveryMode = false;
  std::vector<std::shared_ptr<ORVGenericMapObject>> discoveryModeObjects;
  std::optional<ui::Image> topImage;
  bool isOffline = false;
};

// What the nearby list is given: its name, the location it lists around,
// whether it follows the position, and the map.
struct ORVNearbySettings {
  std::string name;
  device::Location location;
  bool followLocation = false;
  std::shared_ptr<ORVMap> map;
  std::weak_ptr<ORVMapViewPresentationDelegate> delegate;
};

// Makes the screens that the map screen opens from its toolbar and answers
// what the map screen asks of those screens when it keeps them between
// openings; the subsystems that own those screens install it. An operation
// that makes a screen answers its first screen (or, where noted, the whole
// navigation stack), or null while that screen is not built, which the map
// screen logs and does not present. Main thread.
class ORVMapScreenScreens {
 public:
  virtual ~ORVMapScreenScreens() = default;

  // The kinds of screens the map screen's cache rules tell apart.
  enum class Kind {
    kOther,
    // A guide place list (ORVMapsPOITableViewController and the saved
    // places and ratings lists derived from it).
    kPlaceList,
    // The lists overview (ORVManageListTableViewController).
    kManageLists,
    // The top places list of the discovery mode.
    kDiscoveryTopPlaces,
    // The container of the offline top places.
    kDiscoveryContainer,
  };
  virtual Kind kindOf(const ui::ViewController& screen) = 0;

  // The list of installed maps ("My Maps"), handing the map back through
  // `delegate`.
  virtual std::shared_ptr<ui::ViewController> myMapsScreen(
      std::weak_ptr<ORVMapViewPresentationDelegate> delegate) = 0;

  // --- Lists ------------------------------------------------------------------
  // A new user's saved places of `map` named `name`, filtered to the map
  // when `filterToMap`, with the refresh header, without accessory
  // disclosure buttons and with the right-sided button.
  virtual std::shared_ptr<ui::ViewController> savedPlacesScreen(
      const std::string& name, const std::shared_ptr<ORVMap>& map, bool filterToMap,
      std::weak_ptr<ORVMapViewPresentationDelegate> delegate) = 0;
  // The lists overview opened from the map at `centre`, filtered to
  // `filterToMap` when one is given.
  virtual std::shared_ptr<ui::ViewController> manageListsScreen(
      const device::Coordinate& centre, const std::shared_ptr<ORVMap>& filterToMap,
      std::weak_ptr<ORVMapViewPresentationDelegate> delegate) = 0;
  // One of the user's lists, named `name`, over `map` (filtered to it when
  // `filterToMap`).
  virtual std::shared_ptr<ui::ViewController> listScreen(
      const std::shared_ptr<ORVHubList>& list, const std::string& name,
      const std::shared_ptr<ORVMap>& map, bool filterToMap,
      std::weak_ptr<ORVMapViewPresentationDelegate> delegate) = 0;
  // A place list's guide structure: the map it is filtered to, and a new map
  // for it.
  virtual std::shared_ptr<ORVMap> placeListFilterToMap(ui::ViewController& placeList) = 0;
  virtual void setPlaceListMap(ui::ViewController& placeList,
                               const std::shared_ptr<ORVMap>& map) = 0;
  // The lists overview's map filter and centre.
  virtual void setManageListsFilterToMap(ui::ViewController& manageLists,
                                         const std::shared_ptr<ORVMap>& map) = 0;
  virtual void setManageListsCenter(ui::ViewController& manageLists,
                                    const device::Coordinate& centre) = 0;

  // --- Top places -------------------------------------------------------------
  // Asks the Hub for the map's discovery record; `done` gets it (or nothing)
  // on any thread.
  virtual void discoveryRecordForMap(
      const std::shared_ptr<ORVMap>& map,
      std::function<void(std::optional<ORVDiscoveryRecord> record)> done) = 0;
  // The top places: the whole navigation stack (the discovery mode's own
  // for the device), its first screen given `settings`.
  virtual std::shared_ptr<ui::ViewController> topPlacesStack(
      const ORVTopPlacesSettings& settings) = 0;

  // --- Nearby -----------------------------------------------------------------
  virtual std::shared_ptr<ui::ViewController> nearbyScreen(const ORVNearbySettings& settings) = 0;
  // A kept nearby list moved to `settings`: sort put back to its default,
  // type filter cleared, rows read again, the filter bar as it was.
  virtual void refreshNearbyScreen(ui::ViewController& nearby,
                                   const ORVNearbySettings& settings) = 0;

  // --- Ratings ----------------------------------------------------------------
  // The ratings list named `name` over `map`, filtered to it, with the
  // refresh header.
  virtual std::shared_ptr<ui::ViewController> ratingsScreen(
      const std::string& name, const std::shared_ptr<ORVMap>& map,
      std::weak_ptr<ORVMapViewPresentationDelegate> delegate) = 0;
  // A kept ratings list's refresh header switched on.
  virtual void activateRefreshHeader(ui::ViewController& placeList) = 0;

  // --- Profile, notifications, settings ---------------------------------------
  // The active user's own profile, opened modally, with the refresh header.
  virtual std::shared_ptr<ui::ViewController> ownProfileScreen(
      std::weak_ptr<ORVMapViewPresentationDelegate> delegate) = 0;
  // The notifications: the whole navigation stack.
  virtual std::shared_ptr<ui::ViewController> notificationStack(
      std::weak_ptr<ORVMapViewPresentationDelegate> delegate, bool showActivityIndicator) = 0;
  // Stores the funnel step "notification tray opened".
  virtual void storeNotificationTrayOpenStep() = 0;
  // The settings overview; `delegate` (the map screen) closes the popover
  // or sheet that holds it and presents its full-screen pages on a tablet.
  virtual std::shared_ptr<ui::ViewController> settingsScreen(
      std::weak_ptr<ORVMapViewPresentationDelegate> delegate) = 0;

  // --- The active user ---------------------------------------------------------
  // Signed in (the Hub user's `authenticated` is 1).
  virtual bool activeUserAuthenticated() = 0;
};
