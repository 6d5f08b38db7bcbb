#include "userdata/ORVUserDataServices.h"

#include <atomic>

#include "hub/ORVHubObjectController.h"
#include "places/ORVPlaceServices.h"
#include "platform/base/InstalledService.h"
#include "platform/base/Log.h"
#include "userdata/ORVHubListService.h"
#include "userdata/ORVSavedPlaceRecords.h"
#include "userdata/ORVUserContentCaches.h"

namespace {

constexpr const char* kUserDataServicesLog = "userdata";

void logMissing(std::atomic<bool>& logged, const char* what) {
  // exchange returns the earlier value in one atomic step, so when two threads arrive together
  // just one of them sees false and logs.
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

struct InstalledUserDataServices {
  base::InstalledService<ORVHubPlaceIdLookup> placeIds;
  base::InstalledService<ORVHubListCache> lists;
  base::InstalledService<ORVRatingCacheLoading> ratings;
};

InstalledUserDataServices& installed() {
  // Made on first use, so the slots exist however early a setter is called; if several threads
  // come first, the language lets one make it while the others wait.
  static InstalledUserDataServices value;
  return value;
}

// The installed service, or `missing` (which logs its first use) when none is.
template <class T, class Missing>
std::shared_ptr<T> installedOrMissing(const base::InstalledService<T>& slot) {
  static const auto missing = std::make_shared<Missing>();
  if (auto service = slot.get()) return service;
  return missing;
}

}  // namespace

std::shared_ptr<ORVHubPlaceIdLookup> ORVUserDataServices::placeIdLookup() {
  return installedOrMissing<ORVHubPlaceIdLookup, MissingPlaceIdLookup>(installed().placeIds);
}

void ORVUserDataServices::setPlaceIdLookup(std::shared_ptr<ORVHubPlaceIdLookup> service) {
  installed().placeIds.install(std::move(service));
}

std::shared_ptr<ORVHubListCache> ORVUserDataServices::listCache() {
  return installedOrMissing<ORVHubListCache, MissingListCache>(installed().lists);
}

void ORVUserDataServices::setListCache(std::shared_ptr<ORVHubListCache> service) {
  installed().lists.install(std::move(service));
}

std::shared_ptr<ORVRatingCacheLoading> ORVUserDataServices::ratingCache() {
  return installedOrMissing<ORVRatingCacheLoading, MissingRatingCache>(installed().ratings);
}

void ORVUserDataServices::setRatingCache(std::shared_ptr<ORVRatingCacheLoading> service) {
  installed().ratings.install(std::move(service));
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
  setPlaceIdLookup(std::make_shared<FacadePlaceIdLookup>());
  ORVPlaceServices::setUserContentRecords(std::make_shared<ORVSavedPlaceRecords>());
  ORVPlaceServices::setUserPlaceCaches(std::make_shared<ORVUserContentCaches>());
  // One list service goes into both places, so the place model and the list memberships work on
  // the same cached lists.
  const auto lists = ORVHubListService::sharedInstance();
  ORVPlaceServices::setListService(lists);
  setListCache(lists);
}

void ORVUserDataServices::resetForTesting() {
  ORVUserContentCaches::resetForTesting();
  installed().placeIds.reset();
  installed().lists.reset();
  installed().ratings.reset();
}
