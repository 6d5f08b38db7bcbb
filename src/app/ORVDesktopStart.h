#pragma once

#include <memory>

#include "platform/base/Status.h"

class ORVSearchThread;

namespace orvapp {

// The program on the desktop: the map screen over the active installed map
// in a window titled with the edition's display name, `windowScale` desktop
// pixels a point (0: the screen's scale). Runs the main run loop until the
// window is closed; then the screen goes and the tile cache writes the tiles
// it still holds. Fails when no display or no active map is there. Main thread.
base::Status runInDesktopWindow(const std::shared_ptr<ORVSearchThread>& searchThread,
                                double windowScale);

}  // namespace orvapp
