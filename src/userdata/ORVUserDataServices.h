#pragma once

#include <cstdint>
#include <memory>
#include <optional>

class ORVHubList;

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

  // Installs the saved-places records as the place model's
  // ORVUserContentRecords (ORVPlaceServices). Main thread, at start-up.
  static void install();
  // Removes every installed service.
  static void resetForTesting();
};
