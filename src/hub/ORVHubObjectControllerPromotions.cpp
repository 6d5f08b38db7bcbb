// The data facade's promotion windows, refreshed by the sync.
#include <optional>
#include <type_traits>

#include "hub/ORVHubObjectController.h"
#include "hub/ORVHubPersistController.h"
#include "hub/ORVHubPromoWindow.h"
#include "hub/ORVHubRecommendationController.h"
#include "platform/base/Log.h"

namespace {

// Fetches one of two promotion windows from the Hub and replaces the stored record with the reply.
// Both methods run a request and pass its response and optional window to storeWindow, which
// returns whether the fetch succeeded.
constexpr const char* kPromotionsLog = "hub.promotions";

// Replaces the stored window of `record` by the reply's; false when the
// fetch failed.
template <class Window>
bool storeWindow(ORVHubPromoWindow& record, const ORVHubResponse& response,
                 const std::optional<Window>& window) {
  if (!response.success()) {
    base::logInfo(kPromotionsLog) << "promotion window not fetched: " << response.description();
    return false;
  }
  // Reached only after a successful response, so a failed fetch keeps the stored window. A
  // successful reply without a window still clears the old entries, persists nothing and returns
  // true.
  record.removeEntries();
  if (!window) return true;
  ORVThirdPartyPromo values;
  // Assigns just the base part, which both window types share; promotype is added for the
  // third-party type alone.
  static_cast<ORVFreeAppADay&>(values) = *window;
  if constexpr (std::is_same_v<Window, ORVThirdPartyPromo>) values.promotype = window->promotype;
  record.setValues(values);
  ORVHubPersistController::sharedInstance()->persist(record);
  return true;
}

}  // namespace

bool ORVHubObjectController::getFreeAppADay() {
  std::optional<ORVFreeAppADay> window;
  const auto response = ORVHubRecommendationController::getFreeAppADay(window);
  return storeWindow(*ORVHubFreeAppADay::sharedInstance(), response, window);
}

bool ORVHubObjectController::getThirdPartyPromo() {
  std::optional<ORVThirdPartyPromo> window;
  const auto response = ORVHubRecommendationController::getThirdPartyPromo(window);
  return storeWindow(*ORVHubThirdPartyPromo::sharedInstance(), response, window);
}
