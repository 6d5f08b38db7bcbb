#pragma once

#include "mapview/screen/ORVMapScreenScreens.h"

// The toolbar's screens as the program has them: the nearby list is the
// guide list screen over a nearby node, the saved places and one list are
// the saved-places screen over a pinned or a list's node, the lists are the
// lists overview; kept lists of places are guide list screens, and the
// active user's sign-in comes from the Hub's data facade. The screens of
// modules not built yet (top places, ratings, profile, notifications,
// settings, the map list) are answered as missing, which the map screen
// logs. Making one registers the list screens' layouts. Main thread.
class ORVToolbarScreens : public ORVMapScreenScreens {
 public:
  ORVToolbarScreens();
  // Makes these the map screens' screens when none are installed: a map
  // screen made without the program's start-up, which installs its own.
  static void installWhereNone();

  Kind kindOf(const ui::ViewController& screen) override;
  std::shared_ptr<ui::ViewController> myMapsScreen(
      std::weak_ptr<ORVMapViewPresentationDelegate> delegate) override;
  std::shared_ptr<ui::ViewController> savedPlacesScreen(
      const std::string& name, const std::shared_ptr<ORVMap>& map, bool filterToMap,
      std::weak_ptr<ORVMapViewPresentationDelegate> delegate) override;
  std::shared_ptr<ui::ViewController> manageListsScreen(
      const device::Coordinate& centre, const std::shared_ptr<ORVMap>& filterToMap,
      std::weak_ptr<ORVMapViewPresentationDelegate> delegate) override;
  std::shared_ptr<ui::ViewController> listScreen(
      const std::shared_ptr<ORVHubList>& list, const std::string& name,
      const std::shared_ptr<ORVMap>& map, bool filterToMap,
      std::weak_ptr<ORVMapViewPresentationDelegate> delegate) override;
  std::shared_ptr<ORVMap> placeListFilterToMap(ui::ViewController& placeList) override;
  void setPlaceListMap(ui::ViewController& placeList, const std::shared_ptr<ORVMap>& map) override;
  void setManageListsFilterToMap(ui::ViewController& manageLists,
                                 const std::shared_ptr<ORVMap>& map) override;
  void setManageListsCenter(ui::ViewController& manageLists,
                            const device::Coordinate& centre) override;
  void discoveryRecordForMap(
      const std::shared_ptr<ORVMap>& map,
      std::function<void(std::optional<ORVDiscoveryRecord> record)> done) override;
  std::shared_ptr<ui::ViewController> topPlacesStack(const ORVTopPlacesSettings& settings) override;
  std::shared_ptr<ui::ViewController> nearbyScreen(const ORVNearbySettings& settings) override;
  void refreshNearbyScreen(ui::ViewController& nearby, const ORVNearbySettings& settings) override;
  std::shared_ptr<ui::ViewController> ratingsScreen(
      const std::string& name, const std::shared_ptr<ORVMap>& map,
      std::weak_ptr<ORVMapViewPresentationDelegate> delegate) override;
  void activateRefreshHeader(ui::ViewController& placeList) override;
  std::shared_ptr<ui::ViewController> ownProfileScreen(
      std::weak_ptr<ORVMapViewPresentationDelegate> delegate) override;
  std::shared_ptr<ui::ViewController> notificationStack(
      std::weak_ptr<ORVMapViewPresentationDelegate> delegate, bool showActivityIndicator) override;
  void storeNotificationTrayOpenStep() override;
  std::shared_ptr<ui::ViewController> settingsScreen(
      std::weak_ptr<ORVMapViewPresentationDelegate> delegate) override;
  bool activeUserAuthenticated() override;
};
