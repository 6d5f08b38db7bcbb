#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "hub/ORVHubResponse.h"

class ORVMap;

// One place of a city map's discovery tour: the place's unique id, its photo,
// its place in the tour and the rating shown with it.
struct ORVHubDiscoveryMapObject {
  std::uint64_t uniqueId = 0;
  std::optional<std::int64_t> imageId;
  std::optional<std::int64_t> orderIndex;
  std::optional<std::int64_t> recommendationId;
  std::optional<std::string> recommendationMessage;
  std::optional<std::string> username;
  std::int64_t mapId = 0;
};

// A city map's discovery tour as the Hub gives it: the city's top photo in
// two sizes and the places of the tour.
struct ORVHubDiscoveryMap {
  std::int64_t mapId = 0;
  std::optional<std::string> urlPreview;
  std::optional<std::string> urlLarge;
  std::vector<ORVHubDiscoveryMapObject> mapObjects;
};

// The Hub's answer to the discovery call, with the tour when it succeeded.
struct ORVHubDiscoveryResponse {
  ORVHubResponse response;
  std::shared_ptr<ORVHubDiscoveryMap> map;
};

// What the data facade asks of the discovery data, which is kept apart from
// the Hub store: the tour stored for a map, and the Hub call that fetches
// (and stores) a map's tour. Until the discovery data installs its own, no
// tour is stored and the call fails without an error code; tests install
// recording fakes. Any thread.
class ORVHubDiscoveryServices {
 public:
  virtual ~ORVHubDiscoveryServices() = default;

  // The installed services, or the least ones. Any thread.
  static std::shared_ptr<ORVHubDiscoveryServices> shared();
  static void install(std::shared_ptr<ORVHubDiscoveryServices> services);

  // The tour held for that map, or null.
  virtual std::shared_ptr<ORVHubDiscoveryMap> getDiscoveryMapObjectForMap(std::int32_t mapId);
  // Asks the Hub for the map's tour in the user's language and stores it;
  // blocks the calling thread until the Hub answered.
  virtual ORVHubDiscoveryResponse getDiscoveryInformation(const ORVMap& map,
                                                          const std::string& userLang);
};
