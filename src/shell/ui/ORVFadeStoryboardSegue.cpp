/*
 * Replaces the usual push animation with a layer transition. The transition goes on the view of
 * the whole navigation controller, so its bar fades along with the content.
 */
#include "shell/ui/ORVFadeStoryboardSegue.h"

#include "platform/base/Log.h"
#include "platform/ui/Layer.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/View.h"

ORVFadeStoryboardSegue::ORVFadeStoryboardSegue(std::string identifier,
                                               std::shared_ptr<ui::ViewController> source,
                                               std::shared_ptr<ui::ViewController> destination)
    : ui::StoryboardSegue(std::move(identifier), std::move(source), std::move(destination),
                          Kind::Custom) {}

ORVFadeStoryboardSegue::~ORVFadeStoryboardSegue() = default;

void ORVFadeStoryboardSegue::perform() {
  const auto source = sourceViewController();
  // A missing source also gives null here, so the one check below covers both cases.
  ui::NavigationController* navigation = source ? source->navigationController() : nullptr;
  if (!navigation) {
    base::logError("ui") << "fade segue " << identifier() << " has no navigation controller";
    return;
  }
  ui::LayerAnimation fade;
  fade.kind = ui::LayerAnimation::Kind::Transition;
  fade.transitionType = "fade";
  fade.duration = kFadeDuration;
  // Added before the push, so that the change of screen happens with the transition already in
  // place.
  navigation->view()->layer().addAnimation(fade, kTransitionKey);
  navigation->pushViewControllerAnimated(destinationViewController(), false);
}
