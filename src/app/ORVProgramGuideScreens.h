#pragma once

#include <memory>

#include "app/ORVMissingFeatureLog.h"
#include "guide/screens/ORVGuideScreenFactory.h"

// The guide list's screens in the program: article downloads, usage records,
// the login overview, the Ratings overview and the settings overview as
// built; the hotel search screen, the partner pages and the hotel booking map of features
// still to come give the least answer (no screen, nothing opened), logged
// once each.
// Main thread.
class ORVProgramGuideScreens : public ORVGuideScreenFactory {
 public:
  std::shared_ptr<ui::ViewController> settingsScreen(
      std::weak_ptr<ORVMapViewPresentationDelegate> delegate) override;
  std::shared_ptr<ui::ViewController> loginScreen() override;
  std::shared_ptr<ui::ViewController> ratingsListScreen(
      const std::shared_ptr<ORVGuideStructure>& node, const std::shared_ptr<ORVMap>& map) override;
  std::shared_ptr<ui::ViewController> hotelSearchScreen(
      const std::shared_ptr<ORVGuideStructure>& node, const std::shared_ptr<ORVMap>& map) override;
  bool launchHotelPartner() override;
  bool launchToursPartner() override;
  void setHotelBookingMap(const std::shared_ptr<ORVMap>& map) override;

 private:
  ORVMissingFeatureLog missing_{"guide"};
};
