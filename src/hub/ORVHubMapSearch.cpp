/*
 * Turns two Hub searches, by text and by position, into maps keyed by id. Each posts a JSON body,
 * takes one member of the reply through a shared helper and skips entries that are not objects or
 * have no readable id; other missing fields fall back to a default. The dictionary is set only
 * when at least one entry remains, so a successful result can still come without one.
 */
#include "hub/ORVHubMapSearch.h"

#include <nlohmann/json.hpp>

#include "hub/ORVHubObject.h"
#include "hub/ORVHubRecommendationController.h"
#include "hub/ORVHubSyncPolicyController.h"
#include "platform/base/Log.h"
#include "shell/ORVDeviceInformationSingleton.h"

namespace {

constexpr const char* kHubMapSearchLog = "hub";

std::optional<std::int64_t> mapIdOf(const nlohmann::json& entry) {
  const auto found = entry.find("id");
  return found == entry.end() ? std::nullopt : ORVHubObject::cNumber(*found);
}

// A missing or non-numeric value counts as 0, so a 0 in a result can also mean that the reply gave
// no number.
double mapRealOf(const nlohmann::json& entry, const char* key) {
  const auto found = entry.find(key);
  return found != entry.end() && found->is_number() ? found->get<double>() : 0.0;
}

std::optional<std::string> mapTextOf(const nlohmann::json& entry, const char* key) {
  const auto found = entry.find(key);
  return found == entry.end() ? std::nullopt : ORVHubObject::cStr(*found);
}

// Accepts true or a number such as 1; text, even "true", counts as false.
bool mapFlagOf(const nlohmann::json& entry, const char* key) {
  const auto found = entry.find(key);
  if (found == entry.end()) return false;
  if (found->is_boolean()) return found->get<bool>();
  return found->is_number() && found->get<double>() != 0;
}

// "return".`key` of a successful reply, or null.
const nlohmann::json& returned(const ORVHubResponse& response, const char* key) {
  // Static because the function returns a reference: the null must outlive the call. A found
  // member is returned by reference too, so callers keep the reply in a local while they read its
  // entries.
  static const nlohmann::json none;
  const auto& payload = response.hubResponseObject();
  if (!response.success() || !payload.is_object()) return none;
  const auto found = payload.find(key);
  return found == payload.end() ? none : *found;
}

}  // namespace

ORVHubMapsResult ORVHubMapSearch::findMaps(const std::string& text,
                                           const std::optional<std::string>& countryCode,
                                           ORVHubResponse* response) {
  nlohmann::json body = {{"searchTerm", text},
                         {"lang", ORVDeviceInformationSingleton::getSupportedLanguageString()}};
  if (countryCode) body["countryCode"] = *countryCode;
  const ORVHubResponse reply = ORVHubRecommendationController::postJson("findMap", body);
  ORVHubMapsResult result;
  result.success = reply.success();
  const auto& maps = returned(reply, "maps");
  // Iterating a JSON object visits its values, so {"a": {"id": 7}} and [{"id": 7}] both give map
  // 7; the object's own keys are ignored.
  if (maps.is_object() || maps.is_array()) {
    std::map<std::int64_t, std::shared_ptr<ORVHubMapSearchResult>> found;
    for (const auto& entry : maps) {
      if (!entry.is_object()) continue;
      const auto id = mapIdOf(entry);
      if (!id) continue;
      auto map = std::make_shared<ORVHubMapSearchResult>();
      map->mapId = *id;
      map->displayName = mapTextOf(entry, "display_name");
      map->stateCountry = mapTextOf(entry, "state_country");
      map->order = mapRealOf(entry, "order");
      found[*id] = std::move(map);
    }
    if (!found.empty()) result.userSearch = std::move(found);
  }
  if (response) *response = reply;
  return result;
}

ORVHubMapsResult ORVHubMapSearch::findNearest(const std::optional<device::Location>& location,
                                              ORVHubResponse* response) {
  ORVHubMapsResult result;
  if (!location) {
    // Overwritten although nothing is sent, so that a response object used before does not still
    // show its earlier reply.
    if (response) *response = ORVHubResponse();
    return result;
  }
  // Must stay ahead of postJson, whose body carries the coordinates; below it, the position would
  // be handed over with the Hub switched off.
  if (!ORVHubSyncPolicyController::sharedInstance()->hubEnabled()) {
    base::logInfo(kHubMapSearchLog) << "the Hub is switched off: no nearest-map search";
    if (response) {
      *response = ORVHubResponse();
      response->setMsg("the Hub is switched off: the position was not sent");
    }
    return result;
  }
  const ORVHubResponse reply = ORVHubRecommendationController::postJson(
      "findNearestMap", {{"currentLon", location->coordinate.longitude},
                         {"currentLat", location->coordinate.latitude}});
  result.success = reply.success();
  const auto& maps = returned(reply, "currentmaps");
  // Only an array is read here, unlike in the text search: an object leaves the dictionary unset
  // while success still follows the reply.
  if (maps.is_array()) {
    std::map<std::int64_t, std::shared_ptr<ORVHubNearByMapSearchResult>> found;
    for (const auto& entry : maps) {
      if (!entry.is_object()) continue;
      const auto id = mapIdOf(entry);
      if (!id) continue;
      auto map = std::make_shared<ORVHubNearByMapSearchResult>();
      map->mapId = *id;
      map->distance = mapRealOf(entry, "d");
      map->youAreHere = mapFlagOf(entry, "isin");
      found[*id] = std::move(map);
    }
    if (!found.empty()) result.currentLocationResult = std::move(found);
  }
  if (response) *response = reply;
  return result;
}

ORVHubMapsResult ORVHubMapSearch::findMapsCountryCode(
    const std::string& text, const std::optional<std::string>& countryCode) {
  return findMaps(text, countryCode, nullptr);
}

ORVHubMapsResult ORVHubMapSearch::findNearestMaps(const std::optional<device::Location>& location) {
  return findNearest(location, nullptr);
}
