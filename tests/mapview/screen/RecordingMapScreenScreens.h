/*
 * Stands in for the factory through which the map screen gets its secondary screens, so a test can
 * see what was asked for and with which arguments. Requests for a screen go through one recording
 * step, which notes the name and whether the delegate was alive and may refuse. A granted request
 * makes a fake that holds its arguments and is kept as the last screen. The map screen later hands
 * these fakes back to be told apart, read or updated.
 */
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/model/ORVMap.h"
#include "mapview/screen/ORVMapScreenScreens.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewController.h"
#include "userdata/ORVHubList.h"

namespace mapscreentest {

// First screens of the kinds the map screen tells apart, holding what they
// were given.
struct FakePlaceList : ui::ViewController {
  // The map the list was opened for. It is kept apart from the filter below, which stays null when
  // the list is not limited to that map.
  std::shared_ptr<ORVMap> map;
  std::shared_ptr<ORVMap> filterToMap;
  std::shared_ptr<ORVHubList> list;
  bool refreshHeader = false;
  int refreshes = 0;
  // Set for a nearby list only, which is how a test tells it from a saved, rated or hub list of
  // the same type.
  std::optional<ORVNearbySettings> nearby;
};
struct FakeManageLists : ui::ViewController {
  std::shared_ptr<ORVMap> filterToMap;
  device::Coordinate centre{0, 0};
};
struct FakeTopPlaces : ui::ViewController {
  ORVTopPlacesSettings settings;
};
// The same content as the struct above, but a type of its own, because the kind of a screen is
// read from its type.
struct FakeTopPlacesContainer : ui::ViewController {
  ORVTopPlacesSettings settings;
};

// Records every screen the map screen asks for (its name in `asked`) and
// answers the fakes above; a name in `missing` answers null (a screen not
// built yet).
class RecordingMapScreenScreens : public ORVMapScreenScreens {
 public:
  // The fakes derive directly from the view controller and not from each other, so the order of
  // the checks does not matter. Plain screens, such as the settings, and navigation stacks come
  // out as the other kind.
  Kind kindOf(const ui::ViewController& screen) override {
    if (dynamic_cast<const FakePlaceList*>(&screen)) return Kind::kPlaceList;
    if (dynamic_cast<const FakeManageLists*>(&screen)) return Kind::kManageLists;
    if (dynamic_cast<const FakeTopPlaces*>(&screen)) return Kind::kDiscoveryTopPlaces;
    if (dynamic_cast<const FakeTopPlacesContainer*>(&screen)) return Kind::kDiscoveryContainer;
    return Kind::kOther;
  }
  std::shared_ptr<ui::ViewController> myMapsScreen(
      std::weak_ptr<ORVMapViewPresentationDelegate> delegate) override {
    // Recording comes first, so a refused request still shows in the list of names while the last
    // screen stays as it was.
    if (!record("myMaps", delegate)) return nullptr;
    return last = std::make_shared<ui::ViewController>();
  }
  std::shared_ptr<ui::ViewController> savedPlacesScreen(
      const std::string& name, const std::shared_ptr<ORVMap>& map, bool filterToMap,
      std::weak_ptr<ORVMapViewPresentationDelegate> delegate) override {
    if (!record("savedPlaces", delegate)) return nullptr;
    names.push_back(name);
    auto screen = std::make_shared<FakePlaceList>();
    screen->map = map;
    // The flag itself is not stored; a test reads it from whether the filter is set.
    if (filterToMap) screen->filterToMap = map;
    return last = screen;
  }
  std::shared_ptr<ui::ViewController> manageListsScreen(
      const device::Coordinate& centre, const std::shared_ptr<ORVMap>& filterToMap,
      std::weak_ptr<ORVMapViewPresentationDelegate> delegate) override {
    if (!record("manageLists", delegate)) return nullptr;
    auto screen = std::make_shared<FakeManageLists>();
    screen->centre = centre;
    screen->filterToMap = filterToMap;
    return last = screen;
  }
  std::shared_ptr<ui::ViewController> listScreen(
      const std::shared_ptr<ORVHubList>& list, const std::string& name,
      const std::shared_ptr<ORVMap>& map, bool filterToMap,
      std::weak_ptr<ORVMapViewPresentationDelegate> delegate) override {
    if (!record("list", delegate)) return nullptr;
    names.push_back(name);
    auto screen = std::make_shared<FakePlaceList>();
    screen->list = list;
    screen->map = map;
    if (filterToMap) screen->filterToMap = map;
    return last = screen;
  }
  std::shared_ptr<ORVMap> placeListFilterToMap(ui::ViewController& placeList) override {
    // Casting to a reference throws std::bad_cast for a screen of another kind, so a mix-up stops
    // the test and does not pass unnoticed.
    return dynamic_cast<FakePlaceList&>(placeList).filterToMap;
  }
  void setPlaceListMap(ui::ViewController& placeList, const std::shared_ptr<ORVMap>& map) override {
    dynamic_cast<FakePlaceList&>(placeList).map = map;
  }
  void setManageListsFilterToMap(ui::ViewController& manageLists,
                                 const std::shared_ptr<ORVMap>& map) override {
    dynamic_cast<FakeManageLists&>(manageLists).filterToMap = map;
  }
  void setManageListsCenter(ui::ViewController& manageLists,
                            const device::Coordinate& centre) override {
    dynamic_cast<FakeManageLists&>(manageLists).centre = centre;
  }
  void discoveryRecordForMap(
      const std::shared_ptr<ORVMap>& map,
      std::function<void(std::optional<ORVDiscoveryRecord> record)> done) override {
    // Noted directly and not through the recording step, so it adds no delegate entry and a name
    // in the missing list does not stop it. Positions in the two lists therefore need not match.
    asked.push_back("discoveryRecord");
    // -1 stands for a request without a map.
    discoveryMaps.push_back(map ? map->mapId() : -1);
    // Answers before the call returns, with whatever the test has set, which may be no record at
    // all.
    done(discovery);
  }
  std::shared_ptr<ui::ViewController> topPlacesStack(
      const ORVTopPlacesSettings& settings) override {
    if (!record("topPlaces", settings.delegate)) return nullptr;
    std::shared_ptr<ui::ViewController> first;
    // Offline settings give the container kind and online ones the plain kind, so a test sees from
    // the type which way was taken.
    if (settings.isOffline) {
      auto container = std::make_shared<FakeTopPlacesContainer>();
      container->settings = settings;
      first = container;
    } else {
      auto top = std::make_shared<FakeTopPlaces>();
      top->settings = settings;
      first = top;
    }
    // The caller gets a navigation stack, while the screen inside it is kept here, so a test
    // reaches the settings without unpacking the stack.
    last = first;
    return std::make_shared<ui::NavigationController>(first);
  }
  std::shared_ptr<ui::ViewController> nearbyScreen(const ORVNearbySettings& settings) override {
    if (!record("nearby", settings.delegate)) return nullptr;
    auto screen = std::make_shared<FakePlaceList>();
    screen->nearby = settings;
    screen->map = settings.map;
    return last = screen;
  }
  void refreshNearbyScreen(ui::ViewController& nearby, const ORVNearbySettings& settings) override {
    asked.push_back("refreshNearby");
    auto& list = dynamic_cast<FakePlaceList&>(nearby);
    // Replaces the settings and the map in the existing screen. No new one is made and the last
    // screen does not change, so the counter is what shows a refresh.
    list.nearby = settings;
    list.map = settings.map;
    ++list.refreshes;
  }
  std::shared_ptr<ui::ViewController> ratingsScreen(
      const std::string& name, const std::shared_ptr<ORVMap>& map,
      std::weak_ptr<ORVMapViewPresentationDelegate> delegate) override {
    if (!record("ratings", delegate)) return nullptr;
    names.push_back(name);
    auto screen = std::make_shared<FakePlaceList>();
    screen->map = map;
    // Ratings are limited to the given map from the start, with no flag to decide it, and the
    // refresh header is on as well.
    screen->filterToMap = map;
    screen->refreshHeader = true;
    return last = screen;
  }
  void activateRefreshHeader(ui::ViewController& placeList) override {
    dynamic_cast<FakePlaceList&>(placeList).refreshHeader = true;
  }
  std::shared_ptr<ui::ViewController> ownProfileScreen(
      std::weak_ptr<ORVMapViewPresentationDelegate> delegate) override {
    if (!record("ownProfile", delegate)) return nullptr;
    return last = std::make_shared<ui::ViewController>();
  }
  std::shared_ptr<ui::ViewController> notificationStack(
      std::weak_ptr<ORVMapViewPresentationDelegate> delegate, bool showActivityIndicator) override {
    if (!record("notifications", delegate)) return nullptr;
    indicatorFlags.push_back(showActivityIndicator);
    last = std::make_shared<ui::ViewController>();
    return std::make_shared<ui::NavigationController>(last);
  }
  // Goes into the same list as the screens, so its order relative to the notifications request can
  // be checked.
  void storeNotificationTrayOpenStep() override { asked.push_back("trayOpenStep"); }
  std::shared_ptr<ui::ViewController> settingsScreen(
      std::weak_ptr<ORVMapViewPresentationDelegate> delegate) override {
    if (!record("settings", delegate)) return nullptr;
    return last = std::make_shared<ui::ViewController>();
  }
  bool activeUserAuthenticated() override { return authenticated; }

  // The names in the order of the calls, refused ones included.
  std::vector<std::string> asked;
  std::vector<std::string> names;
  // One entry for each request that passes the recording step, telling whether its delegate was
  // alive at that moment.
  std::vector<bool> delegates;
  std::vector<std::int64_t> discoveryMaps;
  std::vector<bool> indicatorFlags;
  // Filled by a test before it acts. With "ratings" in it, for example, the ratings request is
  // noted and answered with null.
  std::vector<std::string> missing;
  std::optional<ORVDiscoveryRecord> discovery;
  bool authenticated = false;
  // Holds a strong reference, so a test can still look at a screen after the map screen has
  // dismissed it.
  std::shared_ptr<ui::ViewController> last;

 private:
  bool record(const std::string& name, std::weak_ptr<ORVMapViewPresentationDelegate> delegate) {
    asked.push_back(name);
    // Only the answer is kept and not the pointer, so recording does not prolong the delegate's
    // life.
    delegates.push_back(delegate.lock() != nullptr);
    for (const auto& m : missing) {
      if (m == name) return false;
    }
    return true;
  }
};

}  // namespace mapscreentest
