#pragma once

#include <memory>

namespace ui {
class Application;
}

// The system's push service: hands the application a device token after a
// registration. Linux has none; the installed service then refuses every
// registration at once, so the application reports the failure to its
// delegate. Tests install a stand-in that leaves the registration pending
// for ui::Application::deliverDeviceToken.
namespace device {

class PushService {
 public:
  virtual ~PushService() = default;
  // Whether registrations can succeed on this system.
  virtual bool available() const = 0;
  // Starts a registration for `app`; the answer reaches the application's
  // delegate (token or failure).
  virtual void registerDevice(ui::Application& app) = 0;

  // The installed service (by default the system's, unavailable on Linux).
  static std::shared_ptr<PushService> installed();
  static void install(std::shared_ptr<PushService> service);
};

}  // namespace device
