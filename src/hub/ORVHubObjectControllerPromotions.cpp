// The data facade's promotion windows, refreshed by the sync.
#include <optional>
#include <type_traits>

#include "hub/ORVHubObjectController.h"
#include "hub/ORVHubPersistController.h"
#include "hub/ORVHubPromoWindow.h"
#include "hub/ORVHubRecommendationController.h"
#include "platform/base/Log.h"

namespace {

constexpr const char* kPromotionsLog = "hub.promotions";

// Replaces the stored window of `record` by the reply's.
template <class Window>
void storeWindow(ORVHubPromoWindow& record, const ORVHubResponse& response,
                 const std::optional<Window>& window) {
  if (!response.success()) {
    base::logInfo(kPromotionsLog) << "promotion window not fetched: " << response.description();
    return;
  }
  record.removeEntries();
  if (!window) return;
  ORVThirdPartyPromo values;
  static_cast<ORVFreeAppADay&>(values) = *window;
  if constexpr (std::is_same_v<Window, ORVThirdPartyPromo>) values.promotype = window->promotype;
  record.setValues(values);
  ORVHubPersistController::sharedInstance()->persist(record);
}

}  // namespace

void ORVHubObjectController::getFreeAppADay() {
  std::optional<ORVFreeAppADay> window;
  const auto response = ORVHubRecommendationController::getFreeAppADay(window);
  storeWindow(*ORVHubFreeAppADay::sharedInstance(), response, window);
}

void ORVHubObjectController::getThirdPartyPromo() {
  std::optional<ORVThirdPartyPromo> window;
  const auto response = ORVHubRecommendationController::getThirdPartyPromo(window);
  storeWindow(*ORVHubThirdPartyPromo::sharedInstance(), response, window);
}
