#include "ratings/discovery/ORVGetYourGuideUtil.h"

#include <utility>

#include "platform/base/Mutex.h"

namespace {

base::Mutex& utilMutex() {
  static base::Mutex mutex;
  return mutex;
}
std::shared_ptr<ORVGetYourGuideUtil>& installedUtil() {
  static std::shared_ptr<ORVGetYourGuideUtil> util;
  return util;
}

}  // namespace

std::optional<std::string> ORVGetYourGuideUtil::gygURLForMapWithReferringViewIdent(
    const ORVMap&, const std::string&) {
  return std::nullopt;
}

std::shared_ptr<ORVGetYourGuideUtil> ORVGetYourGuideUtil::current() {
  base::MutexLock lock(utilMutex());
  if (!installedUtil()) installedUtil() = std::make_shared<ORVGetYourGuideUtil>();
  return installedUtil();
}

void ORVGetYourGuideUtil::install(std::shared_ptr<ORVGetYourGuideUtil> util) {
  base::MutexLock lock(utilMutex());
  installedUtil() = std::move(util);
}
