#pragma once

#include <memory>

class ORVDiscoveryModeCell;
class ORVDiscoveryModeContainerViewController;
namespace ui {
class View;
}

// The code layouts of the discovery pager, phone and tablet, portrait: the
// page cell (the photo filling the page) and the container's view (the
// pager's place, the overlay with the current place's texts in white over a
// dark shade at the bottom, the pin button and its caption, the corner
// buttons at the top and the page buttons at the sides). Each connects its
// owner's outlets and actions. Main thread.
class ORVDiscoveryModeLayouts {
 public:
  ORVDiscoveryModeLayouts() = delete;

  // A page cell with its outlets connected. Its texts stay hidden: the
  // container's overlay shows the current page's texts over the photos.
  static std::shared_ptr<ORVDiscoveryModeCell> pageCell();
  // The container's view, sized to the screen; sets the container's outlets.
  static std::shared_ptr<ui::View> containerView(ORVDiscoveryModeContainerViewController& owner);
};
