#include "accounts/ORVFacebookManager.h"

#include "platform/base/Log.h"
#include "platform/base/Mutex.h"
#include "platform/base/RunLoop.h"

namespace {

base::Mutex managerMutex;
std::shared_ptr<ORVFacebookManager> installedManager ORV_GUARDED_BY(managerMutex);

}  // namespace

std::shared_ptr<ORVFacebookManager> ORVFacebookManager::sharedInstance() {
  base::LockGuard lock(managerMutex);
  if (!installedManager) installedManager = std::make_shared<ORVUnavailableFacebookManager>();
  return installedManager;
}

void ORVFacebookManager::install(std::shared_ptr<ORVFacebookManager> manager) {
  base::LockGuard lock(managerMutex);
  installedManager = std::move(manager);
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
    base::LockGuard lock(mutex_);
    listener = listener_;
  }
  base::RunLoop::main().post([listener] {
    if (const auto held = listener.lock()) held->fbDidNotLogin(false);
  });
}
