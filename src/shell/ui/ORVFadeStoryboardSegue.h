#pragma once

#include <memory>
#include <string>

#include "platform/ui/StoryboardSegue.h"

// A storyboard segue that cross-fades to its destination: a fade transition
// of 0.3 s on the layer of the source's navigation controller's view (under
// the key "transition"), then a push without the push animation, so that the
// fade is the only transition seen. Without a navigation controller nothing
// happens (logged). Main thread only.
class ORVFadeStoryboardSegue : public ui::StoryboardSegue {
 public:
  static constexpr double kFadeDuration = 0.3;
  static constexpr const char* kTransitionKey = "transition";

  ORVFadeStoryboardSegue(std::string identifier, std::shared_ptr<ui::ViewController> source,
                         std::shared_ptr<ui::ViewController> destination);
  ~ORVFadeStoryboardSegue() override;

  void perform() override;
};
