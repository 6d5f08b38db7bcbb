#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/device/Location.h"

class ORVMap;
class ORVMapViewPresentationDelegate;
class ORVSearchThreadDelegate;
class ORVRootMapsTableViewController;
namespace ui {
class ViewController;
}

// What a map list opens the map detail screen with.
struct ORVMapDetailRequest {
  // The list that opened it, refreshed when the detail closes.
  std::weak_ptr<ORVRootMapsTableViewController> delegate;
  std::weak_ptr<ORVMapViewPresentationDelegate> mapViewPresentationDelegate;
  // The catalogue record, and the installed record when the map is installed.
  std::shared_ptr<ORVMap> onServerMap;
  std::shared_ptr<ORVMap> downloadedMap;
};

// What the map store screens use of the modules around them and of each
// other: the analytics hooks, the Hub's sync policy, the settings screen and
// the store's own screens, which a list makes by kind. install() replaces
// the services; a member left empty keeps its default: the analytics facade,
// the Hub's sync policy and promotion windows, the location service and the
// catalogue search thread, the store's screens (ORVStoreServices.cpp), no
// settings screen (the list logs a line and shows nothing). Main thread.
struct ORVStoreServices {
  // A web event (category, action, label, value; -1 for none) and a page view.
  std::function<void(const std::string&, const std::string&, const std::optional<std::string>&,
                     std::int64_t)>
      trackWebEvent;
  std::function<void(const std::string&)> trackPageView;
  // The Hub is enabled.
  std::function<bool()> hubEnabled;
  // The promotion windows are open: the free app of the day (the invitation
  // banner and pop-up) and the partner promotion.
  std::function<bool()> freeAppPromoTime;
  std::function<bool()> thirdPartyPromoTime;
  // The device's position (the location service's current one), the start
  // of its location updates, and the nearby-maps search, which answers the
  // delegate on the main thread (the catalogue search thread's).
  std::function<std::optional<device::Location>()> currentLocation;
  std::function<void()> startUpdatingLocation;
  std::function<void(std::weak_ptr<ORVSearchThreadDelegate>)> findNearbyMaps;
  // The settings overview as the root of a new navigation controller is
  // presented by the list, which hands it its own presentation delegate (the
  // map screen on a tablet); null: none is built.
  std::function<std::shared_ptr<ui::ViewController>(std::weak_ptr<ORVMapViewPresentationDelegate>)>
      settingsScreen;
  // The store's screens: the map detail, a catalogue level (its filter is set
  // by the caller) and the nearby maps; null when the screen is not built.
  std::function<std::shared_ptr<ui::ViewController>(const ORVMapDetailRequest&)> mapDetailScreen;
  std::function<std::shared_ptr<ORVRootMapsTableViewController>()> downloadMapsScreen;
  std::function<std::shared_ptr<ORVRootMapsTableViewController>()> nearbyScreen;

  // The services in force (a copy).
  static ORVStoreServices current();
  static void install(ORVStoreServices services);
  // Back to the defaults.
  static void reset();
};
