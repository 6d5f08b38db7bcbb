#include "userdata/ORVUserDataServices.h"

#include <atomic>

#include "hub/ORVHubObjectController.h"
#include "places/ORVPlaceServices.h"
#include "platform/base/Log.h"
#include "platform/base/Mutex.h"
#include "userdata/ORVHubListPlaceFacade.h"
#include "userdata/ORVHubListService.h"
#include "userdata/ORVSavedPlaceRecords.h"
#include "userdata/ORVUserContentCaches.h"

namespace {

constexpr const char* kUserDataServicesLog = "userdata";

void logMissing(std::atomic<bool>& logged, const char* what) {
  if (!logged.exchange(true)) {
    base::logInfo(kUserDataServicesLog) << what << " is not installed; it answers nothing";
  }
}

class MissingPlaceIdLookup final : public ORVHubPlaceIdLookup {
 public:
  std::optional<std::int64_t> getLocalMapIdFromHubID(std::int64_t) override {
    logMissing(logged_, "the place lookup by Hub id");
    return std::nullopt;
  }

 private:
  std::atomic<bool> logged_{false};
};

class MissingListCache final : public ORVHubListCache {
 public:
  std::shared_ptr<ORVHubList> listForList(const ORVHubList&) override {
    logMissing(logged_, "the list cache");
    return nullptr;
  }

 private:
  std::atomic<bool> logged_{false};
};

class MissingRatingCache final : public ORVRatingCacheLoading {
 public:
  void reloadRecommendationListCascadingReloadToMapObjectSingleton(bool) override {
    logMissing(logged_, "the rating cache");
  }

 private:
  std::atomic<bool> logged_{false};
};

struct Installed {
  base::Mutex mutex;
  std::shared_ptr<ORVHubPlaceIdLookup> placeIds ORV_GUARDED_BY(mutex);
  std::shared_ptr<ORVHubListCache> lists ORV_GUARDED_BY(mutex);
  std::shared_ptr<ORVRatingCacheLoading> ratings ORV_GUARDED_BY(mutex);
};

Installed& installed() {
  static Installed value;
  return value;
}

}  // namespace

std::shared_ptr<ORVHubPlaceIdLookup> ORVUserDataServices::placeIdLookup() {
  static const auto missing = std::make_shared<MissingPlaceIdLookup>();
  base::LockGuard lock(installed().mutex);
  return installed().placeIds ? installed().placeIds : missing;
}

void ORVUserDataServices::setPlaceIdLookup(std::shared_ptr<ORVHubPlaceIdLookup> service) {
  base::LockGuard lock(installed().mutex);
  installed().placeIds = std::move(service);
}

std::shared_ptr<ORVHubListCache> ORVUserDataServices::listCache() {
  static const auto missing = std::make_shared<MissingListCache>();
  base::LockGuard lock(installed().mutex);
  return installed().lists ? installed().lists : missing;
}

void ORVUserDataServices::setListCache(std::shared_ptr<ORVHubListCache> service) {
  base::LockGuard lock(installed().mutex);
  installed().lists = std::move(service);
}

std::shared_ptr<ORVRatingCacheLoading> ORVUserDataServices::ratingCache() {
  static const auto missing = std::make_shared<MissingRatingCache>();
  base::LockGuard lock(installed().mutex);
  return installed().ratings ? installed().ratings : missing;
}

void ORVUserDataServices::setRatingCache(std::shared_ptr<ORVRatingCacheLoading> service) {
  base::LockGuard lock(installed().mutex);
  installed().ratings = std::move(service);
}

namespace {

// The data facade's lookup of a cached place by its Hub id.
class FacadePlaceIdLookup final : public ORVHubPlaceIdLookup {
 public:
  std::optional<std::int64_t> getLocalMapIdFromHubID(std::int64_t hubId) override {
    return ORVHubObjectController::getLocalMapIdFromHubID(hubId);
  }
};

}  // namespace

void ORVUserDataServices::install() {
  {
    base::LockGuard lock(installed().mutex);
    if (!installed().placeIds) installed().placeIds = std::make_shared<FacadePlaceIdLookup>();
  }
  // Installed once: a second install keeps the facade it made the first time.
  if (const auto facade = ORVPlaceServices::hubFacade();
      !std::dynamic_pointer_cast<ORVHubListPlaceFacade>(facade)) {
    ORVPlaceServices::setHubFacade(std::make_shared<ORVHubListPlaceFacade>(facade));
  }
  ORVPlaceServices::setUserContentRecords(std::make_shared<ORVSavedPlaceRecords>());
  ORVPlaceServices::setUserPlaceCaches(std::make_shared<ORVUserContentCaches>());
  const auto lists = ORVHubListService::sharedInstance();
  ORVPlaceServices::setListService(lists);
  setListCache(lists);
}

void ORVUserDataServices::resetForTesting() {
  ORVUserContentCaches::resetForTesting();
  base::LockGuard lock(installed().mutex);
  installed().placeIds = nullptr;
  installed().lists = nullptr;
  installed().ratings = nullptr;
}
