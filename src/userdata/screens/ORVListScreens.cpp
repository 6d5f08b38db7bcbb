/*
 * Makes the add-to-list screen for two callers through one shared helper, which hands over the
 * place and the presentation delegate. The article viewer's path also marks the screen as opened
 * from there, while the place screen's path, reached through placeListScreens(), returns it as the
 * helper made it.
 */
#include "userdata/screens/ORVListScreens.h"

#include "placedetail/ORVWikiViewController.h"
#include "userdata/screens/ORVListScreenLayouts.h"
#include "userdata/screens/ORVManageListTableViewController.h"

namespace {

std::shared_ptr<ORVManageListTableViewController> addToListScreen(
    const std::shared_ptr<ORVMapObject>& place,
    const std::weak_ptr<ORVMapViewPresentationDelegate>& presentation) {
  auto screen = std::make_shared<ORVManageListTableViewController>();
  screen->setCurrentMapObject(place);
  screen->setMapViewPresentationDelegate(presentation);
  return screen;
}

}  // namespace

class ORVListScreens::FromPlaceScreen final : public ORVPlaceListScreens {
 public:
  std::shared_ptr<ui::ViewController> manageListScreen(
      const std::shared_ptr<ORVMapObject>& place,
      const std::weak_ptr<ORVMapViewPresentationDelegate>& presentation) override {
    return addToListScreen(place, presentation);
  }
};

std::shared_ptr<ui::ViewController> ORVListScreens::manageListScreen(
    const std::shared_ptr<ORVMapObject>& place,
    const std::weak_ptr<ORVMapViewPresentationDelegate>& presentation) {
  auto screen = addToListScreen(place, presentation);
  // The flag has to be set before the view loads, because viewDidLoad reads it when it decides
  // whether a tablet gets a Done button.
  screen->setOpenedFromWikiView(true);
  return screen;
}

std::shared_ptr<ui::ViewController> ORVListScreens::writeRecommendationScreen(
    const std::shared_ptr<ORVGenericMapObject>&,
    const std::weak_ptr<ORVWriteRecommendationFromWikiDelegate>&) {
  return nullptr;
}

std::shared_ptr<ORVPlaceListScreens> ORVListScreens::placeListScreens() {
  return std::make_shared<FromPlaceScreen>();
}
