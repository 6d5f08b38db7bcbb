/*
 * Builds the discovery mode's controllers in code and registers them as storyboards, one for the
 * phone and one for the tablet. What gets registered are factories: one makes the Top Places
 * screen in a navigation controller and gives it the discovery segue, and the segue's own factory
 * makes the discovery container when it runs. The tablet flag chosen at registration is carried
 * through both and decides between push and modal presentation.
 */
#include "ratings/discovery/ORVDiscoveryStoryboards.h"

#include <memory>
#include <string>

#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/StoryboardSegue.h"
#include "ratings/discovery/ORVDiscoveryModeContainerViewController.h"
#include "ratings/discovery/ORVDiscoveryModeTopPlacesTableViewController.h"

namespace {

using TopPlacesScreen = ORVDiscoveryModeTopPlacesTableViewController;

std::shared_ptr<ORVDiscoveryModeContainerViewController> discoveryContainer(
    ui::Storyboard& storyboard) {
  auto container = std::make_shared<ORVDiscoveryModeContainerViewController>();
  container->setStoryboard(storyboard.self<ui::Storyboard>());
  return container;
}

std::shared_ptr<ui::NavigationController> discoveryNavigation(ui::Storyboard& storyboard) {
  auto navigation = std::make_shared<ui::NavigationController>(discoveryContainer(storyboard));
  navigation->setStoryboard(storyboard.self<ui::Storyboard>());
  return navigation;
}

// The Top Places screen opens the discovery mode only when its map has a
// tour: without one the segue is refused. On a phone the container is
// pushed; on a tablet its own navigation controller is presented.
// The storyboard is looked up again by name: the screens hold theirs weakly.
void registerDiscoverySegue(TopPlacesScreen& screen, const std::string& name, bool tablet) {
  // The factory is kept with the screen after this call returns, so it owns copies of the name and
  // the flag. It gets the screen as its `source` argument; capturing a shared pointer to it
  // instead would make the screen keep itself alive.
  screen.registerSegue(
      TopPlacesScreen::kDiscoverySegue,
      [name, tablet](ui::ViewController& source) -> std::shared_ptr<ui::StoryboardSegue> {
        auto* topPlaces = dynamic_cast<TopPlacesScreen*>(&source);
        // Read when the segue runs, not when it is registered, so the flag may still be set after
        // the screen has been made.
        if (!topPlaces || !topPlaces->showDiscoveryMode()) return nullptr;
        auto board = ui::Storyboard::storyboardWithName(name);
        if (!board) return nullptr;
        std::shared_ptr<ui::ViewController> destination;
        if (tablet) {
          destination = discoveryNavigation(*board);
        } else {
          destination = discoveryContainer(*board);
        }
        return std::make_shared<ui::StoryboardSegue>(
            TopPlacesScreen::kDiscoverySegue, source.self<ui::ViewController>(), destination,
            tablet ? ui::StoryboardSegue::Kind::Modal : ui::StoryboardSegue::Kind::Push);
      });
}

ui::Storyboard::Factory topPlacesStack(bool tablet) {
  return [tablet](ui::Storyboard& storyboard) -> std::shared_ptr<ui::ViewController> {
    auto screen = std::make_shared<TopPlacesScreen>();
    screen->setStoryboard(storyboard.self<ui::Storyboard>());
    registerDiscoverySegue(*screen, storyboard.name(), tablet);
    return std::make_shared<ui::NavigationController>(screen);
  };
}

}  // namespace

void ORVDiscoveryStoryboards::registerStoryboards() {
  ui::Storyboard::registerStoryboard(kPhoneName, topPlacesStack(false));
  // Only the tablet has this second entry: it makes the same navigation controller as the modal
  // segue, for a caller that presents it without going through the Top Places screen.
  ui::Storyboard::registerStoryboard(
      kTabletName, topPlacesStack(true),
      {{kNavControllerIdentifier,
        [](ui::Storyboard& storyboard) -> std::shared_ptr<ui::ViewController> {
          return discoveryNavigation(storyboard);
        }}});
}

const char* ORVDiscoveryStoryboards::nameForCurrentIdiom() {
  return ui::isPad() ? kTabletName : kPhoneName;
}
