#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "shell/ui/ORVMapViewPresentationDelegate.h"
#include "store/ORVMapListSideMenu.h"

class ORVMapViewController;
class ORVSearchThread;
namespace ui {
class ViewController;
}

// The phone's least side menu until the real one is built: what the map
// store's screens ask of it. It makes the drawer's centre screens (the
// catalogue in its navigation controller, the map screen of a map in its
// navigation stack) and is the presentation delegate of the catalogue it
// makes. Launching a map makes it the active map and its map screen the
// drawer's centre; after a deletion the first installed map by name is
// launched, or the catalogue shown when none is left. The presentation
// operations go to the map screen it launched last (none before). Main
// thread.
class ORVProgramSideMenu final : public ORVMapViewPresentationDelegate,
                                 public ORVMapListSideMenu,
                                 public std::enable_shared_from_this<ORVProgramSideMenu> {
 public:
  explicit ORVProgramSideMenu(std::shared_ptr<ORVSearchThread> searchThread);

  // The catalogue's top level as the root of a navigation controller, this
  // menu its presentation delegate.
  std::shared_ptr<ui::ViewController> catalogueCenter();
  // The map screen launchMapAnimated made last (null before).
  std::shared_ptr<ORVMapViewController> activeMapViewController() const {
    return activeMapViewController_.lock();
  }

  void launchMapAnimated(const std::shared_ptr<ORVMap>& map, bool animated) override;
  // The least menu has no list of installed maps to reload.
  void markTableViewForReloadOnNextAppearance() override {}
  void launchOtherMapAfterMapDeletion() override;

  void viewControllerRequestPresentationOfMapViewAnimatedAndCompletion(
      ui::ViewController& requester, bool animated, std::function<void()> completion) override;
  void showMapObjectWithLabel(const std::shared_ptr<ORVGenericMapObject>& place,
                              bool label) override;
  std::optional<ui::Rect> showMapObjects(
      const std::vector<std::shared_ptr<ORVGenericMapObject>>& places) override;
  void setMarkerViewingMode() override;
  void setCenterCoordinateAnimated(const device::Coordinate& coordinate, bool animated) override;
  void setMapRectangleAnimated(const ui::Rect& rectangle, bool animated) override;
  void resetMapTileCache() override;
  // The screens it shows are centre screens: nothing to dismiss.
  void dismissViewControllerUsingCurrentPresentationContextWithAnimation(ui::ViewController&,
                                                                         bool) override {}

 private:
  std::shared_ptr<ui::ViewController> makeCatalogue();
  // Makes `centre` the drawer's centre screen (when the current centre lies
  // in a drawer) and remembers it.
  void showCenter(const std::shared_ptr<ui::ViewController>& centre);

  std::shared_ptr<ORVSearchThread> searchThread_;
  std::weak_ptr<ui::ViewController> centre_;
  std::weak_ptr<ORVMapViewController> activeMapViewController_;
};
