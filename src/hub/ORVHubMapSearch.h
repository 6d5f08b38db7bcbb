#pragma once

#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "hub/ORVHubResponse.h"
#include "places/ORVHubMapSearchService.h"

// The Hub's map searches for the catalogue search thread: the maps holding a
// named place (POST "findMap" {"searchTerm", "lang", "countryCode" when
// given}) and the maps around a position (POST "findNearestMap"
// {"currentLon", "currentLat"}). Results are keyed by map id; a later map of
// the same id replaces an earlier one; a reply without maps leaves its
// dictionary empty (nothing). With the Hub switched off the position search
// sends nothing, so that the user's position stays on the device.
//
// Both block the calling thread (a search thread) until the reply or a
// transport failure. Any thread but the main thread's business.
class ORVHubMapSearch final : public ORVHubMapSearchService {
 public:
  ORVHubMapsResult findMapsCountryCode(const std::string& text,
                                       const std::optional<std::string>& countryCode) override;
  ORVHubMapsResult findNearestMaps(const std::optional<device::Location>& location) override;

  // The same with the whole response (tools and tests).
  static ORVHubMapsResult findMaps(const std::string& text,
                                   const std::optional<std::string>& countryCode,
                                   ORVHubResponse* response);
  static ORVHubMapsResult findNearest(const std::optional<device::Location>& location,
                                      ORVHubResponse* response);
};
