#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class ORVHubList;
class QXIndexable;

// The data facade's lookup that the saved-places records make; the facade
// implements it. Any thread but the Hub database queue's.
class ORVHubPlaceIdLookup {
 public:
  virtual ~ORVHubPlaceIdLookup() = default;
  // The local id of the cached place with that Hub id; nothing when there is
  // none.
  virtual std::optional<std::int64_t> getLocalMapIdFromHubID(std::int64_t hubId) = 0;
};

// The list service's cache, as a membership asks it; the list service
// implements it. Any thread but the Hub database queue's.
class ORVHubListCache {
 public:
  virtual ~ORVHubListCache() = default;
  // The cached list equal to `list` (ORVHubList::isEqual), or null.
  virtual std::shared_ptr<ORVHubList> listForList(const ORVHubList& list) = 0;
};

// The rating cache of the ratings module, as the caches' start sequence asks
// it. Any thread but the Hub database queue's.
class ORVRatingCacheLoading {
 public:
  virtual ~ORVRatingCacheLoading() = default;
  // Reloads every visible rating from the Hub database; with `cascade` the
  // place cache then reloads too.
  virtual void reloadRecommendationListCascadingReloadToMapObjectSingleton(bool cascade) = 0;
  // The "hub.idx" entry of every cached rating, each with whether its rating
  // is deleted locally, for a rebuild of the index; none by default.
  virtual std::vector<std::pair<std::shared_ptr<QXIndexable>, bool>> ratingIndexEntries() {
    return {};
  }
};

// Where the saved-places records find the services of the data facade and of
// the list service, which are installed from above at start-up. Until one is
// installed a stand-in answers nothing (no local id, no list) and logs once.
// Install on the main thread at start-up; any thread may read.
class ORVUserDataServices {
 public:
  ORVUserDataServices() = delete;

  static std::shared_ptr<ORVHubPlaceIdLookup> placeIdLookup();
  static void setPlaceIdLookup(std::shared_ptr<ORVHubPlaceIdLookup> service);
  static std::shared_ptr<ORVHubListCache> listCache();
  static void setListCache(std::shared_ptr<ORVHubListCache> service);
  static std::shared_ptr<ORVRatingCacheLoading> ratingCache();
  static void setRatingCache(std::shared_ptr<ORVRatingCacheLoading> service);

  // Installs the saved-places records as the place model's
  // ORVUserContentRecords, the caches of user content as its
  // ORVUserPlaceCaches and the list service as its ORVPersonalListService
  // (ORVPlaceServices) and as the list cache above, and the data facade's
  // lookup of cached places by Hub id. The lists of
  // a place are answered by ORVHubListPlaceFacade, a layer of the place
  // model's data facade that start-up makes with the others. Main thread, at
  // start-up.
  static void install();
  // Removes every installed service.
  static void resetForTesting();
};
