#pragma once

#include <memory>

class ORVHubUser;
class ORVMapViewPresentationDelegate;

namespace ui {
class ViewController;
}

// Makes the screen of a user's rated places, grouped, that the ratings
// button of the profile screens opens. The ratings feature installs the real
// one; without it the button logs a line and opens nothing. Main thread.
class ORVRatedPlacesScreenFactory {
 public:
  virtual ~ORVRatedPlacesScreenFactory() = default;

  // The installed factory, or null.
  static std::shared_ptr<ORVRatedPlacesScreenFactory> shared();
  static void install(std::shared_ptr<ORVRatedPlacesScreenFactory> factory);

  // The grouped rated places of `user` without a guide structure or map,
  // titled "Places", its refresh header on, handing on `delegate`; null when
  // it cannot be made.
  virtual std::shared_ptr<ui::ViewController> ratedPlacesScreen(
      const std::shared_ptr<ORVHubUser>& user,
      std::weak_ptr<ORVMapViewPresentationDelegate> delegate) = 0;
};
