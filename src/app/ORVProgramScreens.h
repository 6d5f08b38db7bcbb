#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/ORVMissingFeatureLog.h"
#include "mapview/screen/ORVToolbarScreens.h"

// The map screen's toolbar screens in the program: those built so far (the
// nearby list, saved places, lists), the discovery record of a map (its tour
// as the data facade answers it: held, else fetched from the Hub; `done` on
// any thread), the device's own user in another user's profile screen (until
// the own profile is built), and for the screens of features still to come
// (notifications, settings, "My Maps", ratings and top places) the least
// answer, logged once each: no screen. Main thread.
class ORVProgramScreens : public ORVToolbarScreens {
 public:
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
  std::shared_ptr<ui::ViewController> settingsScreen() override;

 private:
  ORVMissingFeatureLog missing_{"ORVMapViewController"};
};
