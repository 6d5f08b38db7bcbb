// The Hub's id converter and place scores, asked by the one-time import of
// older saved places. Replies become checked number pairs that the importer
// binds into prepared statements; nothing of a reply is ever turned into SQL
// text.
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "hub/ORVHubObjectController.h"
#include "hub/ORVHubRecommendationController.h"
#include "hub/ORVHubScoreController.h"
#include "hub/OrvHubCommunicationModel.h"
#include "platform/base/Log.h"

namespace {

constexpr const char* kIdConversionsLog = "hub.conversions";

std::string joinedIds(const std::vector<std::int64_t>& ids) {
  std::string text;
  for (const auto id : ids) text += (text.empty() ? "" : ",") + std::to_string(id);
  return text;
}

// A POST of {key: the ids joined by ","} with the request's default time-out.
ORVHubResponse postIds(const std::string& path, const char* key,
                       const std::vector<std::int64_t>& ids) {
  net::HttpRequest request = ORVHubObjectController::createPostRequest(
      OrvHubCommunicationModel::sharedInstance()->urlForPath(path));
  request.body = nlohmann::json{{key, joinedIds(ids)}}.dump();
  return ORVHubObjectController::sendRequest(request);
}

// A whole number that a signed 64-bit column holds unchanged: unsigned JSON
// integers up to 2^63 - 1 (a negative, fractional or larger number, or a
// text, is not an id).
std::optional<std::int64_t> storableId(const nlohmann::json& value) {
  if (!value.is_number_unsigned()) return std::nullopt;
  const auto id = value.get<std::uint64_t>();
  if (id > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
    return std::nullopt;
  }
  return static_cast<std::int64_t>(id);
}

std::optional<double> finiteScore(const nlohmann::json& value) {
  if (!value.is_number()) return std::nullopt;
  const double score = value.get<double>();
  if (!std::isfinite(score)) return std::nullopt;
  return score;
}

// The two members of a pair, or nothing for an entry that is not an array of
// two values.
const nlohmann::json* pairMembers(const nlohmann::json& entry) {
  if (!entry.is_array() || entry.size() != 2) return nullptr;
  return &entry;
}

}  // namespace

ORVHubUniqueIdsResponse ORVHubRecommendationController::getUniqueIDForHubID(
    const std::vector<std::int64_t>& hubIds) {
  ORVHubUniqueIdsResponse result;
  result.response = postIds("converter/hubIdToUid", "hubId", hubIds);
  if (!result.response.success()) return result;
  const nlohmann::json& payload = result.response.hubResponseObject();
  const nlohmann::json* pairs = nullptr;
  if (payload.is_object()) {
    const auto found = payload.find("uids");
    if (found != payload.end() && found->is_array()) pairs = &*found;
  }
  result.batches.emplace_back();
  std::size_t refused = 0;
  if (pairs) {
    for (const auto& entry : *pairs) {
      const auto* members = pairMembers(entry);
      const auto hubId = members ? storableId((*members)[0]) : std::nullopt;
      const auto uniqueId = members ? storableId((*members)[1]) : std::nullopt;
      if (!hubId || !uniqueId) {
        ++refused;
        continue;
      }
      result.batches.back().push_back({*hubId, *uniqueId});
      if (result.batches.back().size() == ORVHubUniqueIdsResponse::kUniqueIdBatchSize) {
        result.batches.emplace_back();
      }
    }
  }
  if (refused > 0) {
    base::logWarning(kIdConversionsLog)
        << refused << " unique-id pairs of the Hub are not two ids; they are left out";
  }
  // The payload was read into the pairs.
  result.response.setHubResponseObject(nullptr);
  return result;
}

ORVHubScoresResponse ORVHubScoreController::getScoreForMapObjectHubIds(
    const std::vector<std::int64_t>& hubIds) {
  ORVHubScoresResponse result;
  result.response = postIds("score/mapobj", "hubid", hubIds);
  if (!result.response.success()) return result;
  const nlohmann::json& payload = result.response.hubResponseObject();
  std::size_t refused = 0;
  if (payload.is_array()) {
    for (const auto& entry : payload) {
      const auto* members = pairMembers(entry);
      const auto hubId = members ? storableId((*members)[0]) : std::nullopt;
      const auto score = members ? finiteScore((*members)[1]) : std::nullopt;
      if (!hubId || !score) {
        ++refused;
        continue;
      }
      result.scores.push_back({*hubId, *score});
    }
  }
  if (refused > 0) {
    base::logWarning(kIdConversionsLog)
        << refused << " score pairs of the Hub are not an id and a number; they are left out";
  }
  result.response.setHubResponseObject(nullptr);
  return result;
}
