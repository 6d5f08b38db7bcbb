#pragma once

#include <atomic>

#include "platform/device/PushService.h"

namespace device {

// A push service for tests: available, and a registration stays pending
// until the test answers it as the system would
// (ui::Application::deliverDeviceToken or failRemoteNotificationRegistration).
class TestPushService final : public PushService {
 public:
  bool available() const override { return true; }
  void registerDevice(ui::Application& app) override;
  // The registrations asked of this service.
  int registrations() const { return registrations_.load(); }

 private:
  std::atomic<int> registrations_{0};
};

}  // namespace device
