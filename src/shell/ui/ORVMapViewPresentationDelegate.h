#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/device/Location.h"
#include "platform/ui/Types.h"

class ORVGenericMapObject;
namespace ui {
class ViewController;
}

// How a screen shown over the map hands control back: it dismisses itself in
// the way it was shown (popover, modal or pushed). Main thread.
class ORVPresentationContextDelegate {
 public:
  virtual ~ORVPresentationContextDelegate() = default;
  virtual void dismissViewControllerUsingCurrentPresentationContextWithAnimation(
      ui::ViewController& controller, bool animated) = 0;
};

// How list, place, article and map-list screens use the map screen: they ask
// for the map to become visible, then show, centre or fit places on it or
// redraw its tiles. Main thread.
class ORVMapViewPresentationDelegate : public ORVPresentationContextDelegate {
 public:
  // Rectangles in degrees: x longitude, y latitude (the south-west corner),
  // width and height the spans.
  //
  // Makes the map visible (the requester's popover or modal stack goes) and
  // then calls `completion` when one is given.
  virtual void viewControllerRequestPresentationOfMapViewAnimatedAndCompletion(
      ui::ViewController& requester, bool animated, std::function<void()> completion) = 0;
  virtual void showMapObjectWithLabel(const std::shared_ptr<ORVGenericMapObject>& place,
                                      bool label) = 0;
  // The rectangle enclosing the places (x longitude, y latitude, width and
  // height in degrees), or nothing when none was shown.
  virtual std::optional<ui::Rect> showMapObjects(
      const std::vector<std::shared_ptr<ORVGenericMapObject>>& places) = 0;
  virtual void setMarkerViewingMode() = 0;
  virtual void setCenterCoordinateAnimated(const device::Coordinate& coordinate, bool animated) = 0;
  virtual void setMapRectangleAnimated(const ui::Rect& rectangle, bool animated) = 0;
  virtual void resetMapTileCache() = 0;
  // Tablet: closes the map screen's current popover (animated), so that a
  // screen in it can hand over to one the map screen presents itself.
  virtual void dismissActivePopover() {}
  // Tablet: shows the user-profile popover again at the toolbar's user
  // button.
  virtual void reOpenUserProfilePopover() {}
  // Tablet: shows the Top Places popover again at the toolbar's browse
  // button (after the discovery mode it presented was closed).
  virtual void reOpenTopPlacesPopover() {}
};
