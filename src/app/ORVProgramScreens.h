#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "mapview/screen/ORVToolbarScreens.h"

struct ORVHubDiscoveryMap;
namespace ui {
class Storyboard;
}

// The map screen's toolbar screens in the program: the nearby list, saved
// places, lists, the Ratings overview, the discovery record of a map (its
// tour as the data facade answers it: held, else fetched from the Hub;
// `done` on any thread), the top places as the discovery storyboard of the
// device's idiom makes them, the own profile of the active user, the
// notification list with the funnel step of its opening, the settings
// overview, and for "My Maps" the list of installed maps over the map
// screen. Main thread.
class ORVProgramScreens : public ORVToolbarScreens {
 public:
  // The Top Places screen and the discovery container are told apart from
  // the guide's screens.
  Kind kindOf(const ui::ViewController& screen) override;
  // The map screen's record of a stored tour: the places a store knows, in
  // table order, with their order index, and the large copy of the map's
  // top photo when there is one. Reads place stores and files: not on the
  // main thread in the program.
  static ORVDiscoveryRecord discoveryRecordOf(const ORVHubDiscoveryMap& tour);
  std::shared_ptr<ui::ViewController> myMapsScreen(
      std::weak_ptr<ORVMapViewPresentationDelegate> delegate) override;
  void discoveryRecordForMap(
      const std::shared_ptr<ORVMap>& map,
      std::function<void(std::optional<ORVDiscoveryRecord> record)> done) override;
  std::shared_ptr<ui::ViewController> topPlacesStack(const ORVTopPlacesSettings& settings) override;
  std::shared_ptr<ui::ViewController> ratingsScreen(
      const std::string& name, const std::shared_ptr<ORVMap>& map,
      std::weak_ptr<ORVMapViewPresentationDelegate> delegate) override;
  std::shared_ptr<ui::ViewController> ownProfileScreen(
      std::weak_ptr<ORVMapViewPresentationDelegate> delegate) override;
  std::shared_ptr<ui::ViewController> notificationStack(
      std::weak_ptr<ORVMapViewPresentationDelegate> delegate, bool showActivityIndicator) override;
  void storeNotificationTrayOpenStep() override;
  std::shared_ptr<ui::ViewController> settingsScreen(
      std::weak_ptr<ORVMapViewPresentationDelegate> delegate) override;

 private:
  // The discovery storyboards the stacks came from, by name: their screens
  // hold them only weakly, and their segues make the later screens.
  std::map<std::string, std::shared_ptr<ui::Storyboard>> discoveryStoryboards_;
};
