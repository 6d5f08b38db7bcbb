#pragma once

#include <memory>

class ORVMap;

// What the map store screens ask of the phone's side menu when it is their
// presentation delegate (the side menu implements it beside
// ORVMapViewPresentationDelegate; a screen finds it by a cast of that
// delegate). Main thread.
class ORVMapListSideMenu {
 public:
  virtual ~ORVMapListSideMenu() = default;
  // Shows `map` on the map screen as the drawer's centre screen.
  virtual void launchMapAnimated(const std::shared_ptr<ORVMap>& map, bool animated) = 0;
  // The side menu's list of installed maps reloads when it next appears.
  virtual void markTableViewForReloadOnNextAppearance() = 0;
  // The map shown was deleted: the side menu shows another installed map,
  // or the catalogue when none is left.
  virtual void launchOtherMapAfterMapDeletion() = 0;
};
