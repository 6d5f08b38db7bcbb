#pragma once

#include <memory>

#include "guide/screens/ORVGuideScreenFactory.h"

// The guide list's screens in the program: article downloads, usage records,
// the login overview, the Ratings overview, the settings overview, the hotel
// search (its map is the shared hotel booking manager's) and the hotel and
// tours partners' pages in the outside browser.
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
  bool hasHotelPartner() override;
  bool hasToursPartner() override;
  void setHotelBookingMap(const std::shared_ptr<ORVMap>& map) override;
};
