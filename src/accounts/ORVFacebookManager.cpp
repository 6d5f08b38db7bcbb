#include "accounts/ORVFacebookManager.h"

#include <memory>
#include <utility>

#include "platform/base/InstalledService.h"
#include "platform/base/Log.h"
#include "platform/base/Mutex.h"
#include "platform/base/RunLoop.h"

namespace {

base::InstalledService<ORVFacebookManager>& managerSlot() {
  static base::InstalledService<ORVFacebookManager> manager;
  return manager;
}

}  // namespace

std::shared_ptr<ORVFacebookManager> ORVFacebookManager::sharedInstance() {
  return managerSlot().getOrInstall(
      [] { return std::make_shared<ORVUnavailableFacebookManager>(); });
}

void ORVFacebookManager::install(std::shared_ptr<ORVFacebookManager> manager) {
  managerSlot().install(std::move(manager));
}

void ORVUnavailableFacebookManager::setSessionListener(
    const std::shared_ptr<ORVFacebookSessionListener>& listener) {
  base::LockGuard lock(mutex_);
  listener_ = listener;
}

void ORVUnavailableFacebookManager::login() {
  base::logWarning("accounts") << "the social-network login is " << kNotAvailableText;
  std::weak_ptr<ORVFacebookSessionListener> listener;
  {
    // The lock covers just the copy, so the listener is called without it and may set another one.
    // The weak pointer skips a listener that is gone when the main loop gets there.
    base::LockGuard lock(mutex_);
    listener = listener_;
  }
  base::RunLoop::main().post([listener] {
    if (const auto held = listener.lock()) held->fbDidNotLogin(false);
  });
}
