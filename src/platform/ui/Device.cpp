/*
 * Holds the device's orientation for the whole process and tells observers when it changes, and
 * turns an interface orientation into the matching device one.
 */
#include "platform/ui/Device.h"

#include "platform/base/NotificationCenter.h"

namespace ui {

Device& Device::currentDevice() {
  static Device device;
  return device;
}

void Device::setOrientation(DeviceOrientation orientation) {
  if (orientation == orientation_) return;
  orientation_ = orientation;
  // The value is stored whether or not anyone is listening, so a change made while the count is
  // zero is kept and not announced when generating begins later.
  if (generating_ > 0) {
    base::NotificationCenter::defaultCenter().post(kOrientationDidChangeNotification, this);
  }
}

void Device::resetForTesting() {
  orientation_ = DeviceOrientation::Portrait;
  generating_ = 0;
}

DeviceOrientation deviceOrientationForInterface(InterfaceOrientation orientation) {
  switch (orientation) {
    case InterfaceOrientation::Portrait:
      return DeviceOrientation::Portrait;
    case InterfaceOrientation::PortraitUpsideDown:
      return DeviceOrientation::PortraitUpsideDown;
    case InterfaceOrientation::LandscapeLeft:
      return DeviceOrientation::LandscapeRight;
    case InterfaceOrientation::LandscapeRight:
      return DeviceOrientation::LandscapeLeft;
  }
  return DeviceOrientation::Unknown;
}

}  // namespace ui
