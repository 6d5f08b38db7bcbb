/*
 * Counts registration requests and leaves the application passed in untouched.
 */
#include "platform/device/TestPushService.h"

namespace device {

void TestPushService::registerDevice(ui::Application&) {
  ++registrations_;
}

}  // namespace device
