#pragma once

#include "platform/ui/Types.h"

namespace ui {

// How the device is held, which is more than the interface's orientation:
// it may also lie face up or down, or be unknown.
enum class DeviceOrientation {
  Unknown = 0,
  Portrait = 1,
  PortraitUpsideDown = 2,
  LandscapeLeft = 3,
  LandscapeRight = 4,
  FaceUp = 5,
  FaceDown = 6,
};

// The device as a whole: its physical orientation and the notification of
// its changes, posted on the default centre only between a begin and an
// end of generating them (calls nest). The application sets the orientation
// when it turns the interface (Application::rotateToInterfaceOrientation);
// tests may set any value. Main thread.
class Device {
 public:
  static constexpr const char* kOrientationDidChangeNotification =
      "UIDeviceOrientationDidChangeNotification";

  static Device& currentDevice();

  DeviceOrientation orientation() const { return orientation_; }
  // Posts the notification (sender: this device) when the value changes and
  // notifications are being generated.
  void setOrientation(DeviceOrientation orientation);
  void beginGeneratingDeviceOrientationNotifications() { ++generating_; }
  void endGeneratingDeviceOrientationNotifications() {
    if (generating_ > 0) --generating_;
  }
  bool isGeneratingDeviceOrientationNotifications() const { return generating_ > 0; }

  // Portrait, not generating.
  void resetForTesting();

 private:
  DeviceOrientation orientation_ = DeviceOrientation::Portrait;
  int generating_ = 0;
};

// The device orientation that turns the interface to `orientation` (the
// interface's landscape left is the device's landscape right).
DeviceOrientation deviceOrientationForInterface(InterfaceOrientation orientation);

}  // namespace ui
