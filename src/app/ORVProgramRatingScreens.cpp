/*
 * Joins the ratings module's screens to the interfaces through which other modules ask for them.
 * Two private adapters forward their calls to a list-screen object or to static makers of the
 * ratings module, and the static methods here hand the adapters out as newly made shared objects,
 * so nothing is kept between calls. The two Ratings overview makers build the same screen class,
 * one from a node made on the spot, the other from the node its caller already has.
 */
#include "app/ORVProgramRatingScreens.h"

#include <utility>

#include "accounts/screens/ORVRatedPlacesScreenFactory.h"
#include "guide/ORVGuideStructureRecommended.h"
#include "placedetail/ORVMapEntryServices.h"
#include "placedetail/ORVWikiViewController.h"
#include "placedetail/ORVWikiViewScreens.h"
#include "ratings/recommendations/ORVGroupRatingsTableViewController.h"
#include "ratings/recommendations/ORVPlaceRatingScreens.h"
#include "ratings/recommendations/ORVRecommendedTableViewController.h"
#include "userdata/screens/ORVListScreens.h"

namespace {

// The article viewer's screens: "Add to List" as the list screens make it,
// the rate screen from the ratings module.
class ProgramWikiViewScreens final : public ORVWikiViewScreens {
 public:
  std::shared_ptr<ui::ViewController> manageListScreen(
      const std::shared_ptr<ORVMapObject>& place,
      const std::weak_ptr<ORVMapViewPresentationDelegate>& presentation) override {
    return lists_.manageListScreen(place, presentation);
  }
  std::shared_ptr<ui::ViewController> writeRecommendationScreen(
      const std::shared_ptr<ORVGenericMapObject>& place,
      const std::weak_ptr<ORVWriteRecommendationFromWikiDelegate>& fromWiki) override {
    return ORVPlaceRatingScreens::writeRecommendationFromWiki(place, fromWiki);
  }

 private:
  ORVListScreens lists_;
};

// The profile screens' rated places: the user's cities.
class ProgramRatedPlaces final : public ORVRatedPlacesScreenFactory {
 public:
  std::shared_ptr<ui::ViewController> ratedPlacesScreen(
      const std::shared_ptr<ORVHubUser>& user,
      std::weak_ptr<ORVMapViewPresentationDelegate> delegate) override {
    return ORVGroupRatingsTableViewController::ratedPlacesOfUser(user, std::move(delegate));
  }
};

}  // namespace

std::shared_ptr<ORVPlaceRatingViews> ORVProgramRatingScreens::placeRatingViews() {
  return std::make_shared<ORVPlaceRatingScreens>();
}

std::shared_ptr<ORVRatedPlacesScreenFactory> ORVProgramRatingScreens::ratedPlacesScreens() {
  return std::make_shared<ProgramRatedPlaces>();
}

std::shared_ptr<ORVWikiViewScreens> ORVProgramRatingScreens::articleViewerScreens() {
  return std::make_shared<ProgramWikiViewScreens>();
}

std::shared_ptr<ui::ViewController> ORVProgramRatingScreens::ratingsScreen(
    const std::string& name, const std::shared_ptr<ORVMap>& map,
    std::weak_ptr<ORVMapViewPresentationDelegate> delegate) {
  // A new node for each call, so setting its map and filter changes no node that the guide list
  // holds.
  auto node = std::make_shared<ORVGuideStructureRecommended>(name);
  node->setGuideStructureMap(map);
  node->setFilterToMap(map);
  // The node is moved into the screen and is null here afterwards, so further setup of it belongs
  // above this line.
  auto screen = std::make_shared<ORVRecommendedTableViewController>(std::move(node), map);
  screen->setMapViewPresentationDelegate(std::move(delegate));
  screen->setRefreshHeaderActivated(true);
  return screen;
}

std::shared_ptr<ui::ViewController> ORVProgramRatingScreens::ratingsListScreen(
    const std::shared_ptr<ORVGuideStructure>& node, const std::shared_ptr<ORVMap>& map) {
  // The caller's node goes in as it is: its map and filter are not touched, and no presentation
  // delegate is set here, unlike in ratingsScreen.
  auto screen = std::make_shared<ORVRecommendedTableViewController>(node, map);
  screen->setRefreshHeaderActivated(true);
  return screen;
}
