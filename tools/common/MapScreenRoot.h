#pragma once

#include <memory>

#include "platform/base/Status.h"

class ORVMap;
class ORVMapViewController;
class ORVSearchThread;
namespace ui {
class Window;
}

namespace orvtools {

// The program's first screen as a traveller sees it after start.
struct MapScreenRoot {
  std::shared_ptr<ui::Window> window;
  std::shared_ptr<ORVMapViewController> screen;
  std::shared_ptr<ORVMap> activeMap;
};

// The program's look of its bars: red with white items.
void applyAppearance();

// Makes the stored active map of the installed maps active (the pool tells
// its search thread) and shows the map screen over it in a new visible key
// window of the screen's size: on a phone at the root of its navigation
// stack, on a tablet with the map chooser as the window's root, with the
// program's red bars. The kit takes the idiom and scale of the device facts.
// The maps must be open (openInstalledMaps). Fails when no active map is
// installed. Main thread.
base::Result<MapScreenRoot> showMapScreen(const std::shared_ptr<ORVSearchThread>& searchThread);

}  // namespace orvtools
