#include "hub/ORVHubNotificationController.h"

#include <string>

#include <nlohmann/json.hpp>

#include "hub/ORVHubRecommendationController.h"

ORVHubResponse ORVHubNotificationController::markNotificationAsRed(
    const std::vector<std::int64_t>& hubIds) {
  std::string ids;
  for (const auto id : hubIds) {
    if (!ids.empty()) ids += ',';
    ids += std::to_string(id);
  }
  return ORVHubRecommendationController::postJson("user/notification/red", {{"notifIds", ids}});
}
