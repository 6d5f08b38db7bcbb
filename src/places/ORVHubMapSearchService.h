#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/device/Location.h"

class ORVMap;

// One map the Hub found for a place name: its id, display name, state and
// country text and rank; `map` is the catalogue record the caller links.
class ORVHubMapSearchResult {
 public:
  std::optional<std::string> displayName;
  std::optional<std::string> stateCountry;
  std::int64_t mapId = 0;
  double order = 0;
  std::shared_ptr<ORVMap> map;

  // Orders by rank, ascending.
  static bool compare(const ORVHubMapSearchResult& a, const ORVHubMapSearchResult& b) {
    return a.order < b.order;
  }
};

// One map near the user as the Hub found it: its id, the distance and
// whether the user is inside it; `map` is linked by the caller.
class ORVHubNearByMapSearchResult {
 public:
  std::int64_t mapId = 0;
  double distance = 0;
  bool youAreHere = false;
  std::shared_ptr<ORVMap> map;

  // Orders by distance, nearest first.
  static bool compare(const ORVHubNearByMapSearchResult& a, const ORVHubNearByMapSearchResult& b) {
    return a.distance < b.distance;
  }
};

// The answer of a Hub map search: whether the request succeeded and, keyed
// by map id, the maps found by name (userSearch) or near a position
// (currentLocationResult); a dictionary is nothing when the search found no
// maps or failed.
struct ORVHubMapsResult {
  bool success = false;
  std::optional<std::map<std::int64_t, std::shared_ptr<ORVHubMapSearchResult>>> userSearch;
  std::optional<std::map<std::int64_t, std::shared_ptr<ORVHubNearByMapSearchResult>>>
      currentLocationResult;
};

// The map searches of the Hub server that the catalogue search thread asks:
// maps holding a named place ("findMap") and maps near a position
// ("findNearestMap"). The Hub implements it; map ids of a reply that are no
// integers are dropped there. Both block the calling thread (a search
// thread) until the answer or a transport failure (no success).
class ORVHubMapSearchService {
 public:
  virtual ~ORVHubMapSearchService() = default;
  // `countryCode` nothing: every country.
  virtual ORVHubMapsResult findMapsCountryCode(const std::string& text,
                                               const std::optional<std::string>& countryCode) = 0;
  // Without a location nothing is sent and the answer has no success.
  virtual ORVHubMapsResult findNearestMaps(const std::optional<device::Location>& location) = 0;
};
