/*
 * Holds the process's one push service behind a mutex and swaps it on request; a do-nothing
 * service fills the slot at first use and after a null install, so callers get a non-null pointer.
 */
#include "platform/device/PushService.h"

#include <mutex>
#include <utility>

namespace device {

namespace {

class NoPushService final : public PushService {
 public:
  bool available() const override { return false; }
  void registerDevice(ui::Application&) override {}
};

std::mutex serviceMutex;
// Call with serviceMutex held: the reference is to the shared slot itself.
std::shared_ptr<PushService>& service() {
  static std::shared_ptr<PushService> installed = std::make_shared<NoPushService>();
  return installed;
}

}  // namespace

std::shared_ptr<PushService> PushService::installed() {
  std::lock_guard lock(serviceMutex);
  return service();
}

void PushService::install(std::shared_ptr<PushService> replacement) {
  std::lock_guard lock(serviceMutex);
  service() = replacement ? std::move(replacement) : std::make_shared<NoPushService>();
}

}  // namespace device
