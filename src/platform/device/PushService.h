#pragma once

#include <memory>

namespace ui {
class Application;
}

// The system's push service: hands the application a device token after a
// registration. Linux has none: the installed service is unavailable, and the
// application then fails every registration at once through its delegate.
// Tests install a TestPushService, which leaves a registration pending for
// ui::Application::deliverDeviceToken.
namespace device {

class PushService {
 public:
  virtual ~PushService() = default;
  // Whether registrations can succeed on this system.
  virtual bool available() const = 0;
  // Starts a registration for `app` (only asked of an available service); the
  // answer reaches the application's delegate (token or failure). Main thread.
  virtual void registerDevice(ui::Application& app) = 0;

  // The installed service (by default the system's, unavailable on Linux).
  // Any thread.
  static std::shared_ptr<PushService> installed();
  // Installs `service`; null puts the system's back.
  static void install(std::shared_ptr<PushService> service);
};

}  // namespace device
