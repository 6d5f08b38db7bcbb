#pragma once

#include <memory>

namespace ui {
class ViewController;
}

// How the place screen in the map screen's popover closes that popover and
// shows an article over the map. Main thread.
class ORVPopoverAndWikiViewDelegate {
 public:
  virtual ~ORVPopoverAndWikiViewDelegate() = default;
  virtual void dismissActivePopover() = 0;
  virtual void pushWikiViewController(const std::shared_ptr<ui::ViewController>& article) = 0;
};
