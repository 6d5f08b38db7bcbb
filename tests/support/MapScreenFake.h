#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/device/Location.h"
#include "platform/ui/Types.h"
#include "shell/ui/ORVMapViewPresentationDelegate.h"

namespace orvtest {

// A map screen as a screen shown over the map uses it, doing nothing: it
// neither presents the map nor runs completions, and shows no places. Tests
// override what they record or answer.
class MapScreenFake : public ORVMapViewPresentationDelegate {
 public:
  void dismissViewControllerUsingCurrentPresentationContextWithAnimation(ui::ViewController&,
                                                                         bool) override {}
  void viewControllerRequestPresentationOfMapViewAnimatedAndCompletion(
      ui::ViewController&, bool, std::function<void()>) override {}
  void showMapObjectWithLabel(const std::shared_ptr<ORVGenericMapObject>&, bool) override {}
  std::optional<ui::Rect> showMapObjects(
      const std::vector<std::shared_ptr<ORVGenericMapObject>>&) override {
    return std::nullopt;
  }
  void setMarkerViewingMode() override {}
  void setCenterCoordinateAnimated(const device::Coordinate&, bool) override {}
  void setMapRectangleAnimated(const ui::Rect&, bool) override {}
  void resetMapTileCache() override {}
};

}  // namespace orvtest
