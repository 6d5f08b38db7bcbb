#pragma once

#include <memory>
#include <string>

class ORVGuideStructure;
class ORVMap;
class ORVMapViewPresentationDelegate;
class ORVPlaceRatingViews;
class ORVRatedPlacesScreenFactory;
class ORVWikiViewScreens;
namespace ui {
class ViewController;
}

// The rating screens in the program: the place screen's rating rows and
// screens, the article viewer's rate screen (beside its list screen), the
// rated places that the profile screens open, and the Ratings overview as
// the map screen and the guide list open it. Main thread.
class ORVProgramRatingScreens {
 public:
  ORVProgramRatingScreens() = delete;

  // The place screen's rating views.
  static std::shared_ptr<ORVPlaceRatingViews> placeRatingViews();
  // The rated places the profile screens open: the user's cities.
  static std::shared_ptr<ORVRatedPlacesScreenFactory> ratedPlacesScreens();
  // The article viewer's screens: "Add to List" as the list screens make
  // it, the rate screen of the ratings module.
  static std::shared_ptr<ORVWikiViewScreens> articleViewerScreens();

  // The Ratings overview named `name` over `map`, filtered to it, with the
  // refresh header, presented by `delegate`.
  static std::shared_ptr<ui::ViewController> ratingsScreen(
      const std::string& name, const std::shared_ptr<ORVMap>& map,
      std::weak_ptr<ORVMapViewPresentationDelegate> delegate);
  // The Ratings overview of the guide list's recommended node, with the
  // refresh header.
  static std::shared_ptr<ui::ViewController> ratingsListScreen(
      const std::shared_ptr<ORVGuideStructure>& node, const std::shared_ptr<ORVMap>& map);
};
