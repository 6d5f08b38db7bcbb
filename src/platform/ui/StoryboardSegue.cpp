/*
 * Carries out a push or a modal presentation between two controllers, holding the source weakly
 * and the destination strongly, so the destination lives until it is shown.
 */
#include "platform/ui/StoryboardSegue.h"

#include "platform/base/Log.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewController.h"

namespace ui {

StoryboardSegue::StoryboardSegue(std::string identifier, std::shared_ptr<ViewController> source,
                                 std::shared_ptr<ViewController> destination, Kind kind)
    : identifier_(std::move(identifier)),
      source_(source),
      destination_(std::move(destination)),
      kind_(kind) {}

StoryboardSegue::~StoryboardSegue() = default;

void StoryboardSegue::perform() {
  auto source = source_.lock();
  // The source may have been destroyed since the segue was made; then nothing happens.
  if (!source || !destination_) return;
  if (kind_ == Kind::Modal) {
    source->presentViewControllerAnimatedCompletion(destination_, true);
    return;
  }
  // Custom reaches neither branch, so the base class does nothing for it.
  if (kind_ == Kind::Push) {
    if (auto* nav = source->navigationController()) {
      nav->pushViewControllerAnimated(destination_, true);
    } else {
      base::logError("ui") << "push segue " << identifier_ << " without a navigation controller";
    }
  }
}

}  // namespace ui
