#pragma once

namespace device {

// The orientation of the interface (the status bar), numbered as the platform
// numbers it.
enum class InterfaceOrientation {
  Portrait = 1,
  PortraitUpsideDown = 2,
  LandscapeRight = 3,
  LandscapeLeft = 4,
};

}  // namespace device
