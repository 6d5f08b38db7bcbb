/*
 * Turns a screen's appearing and disappearing into Hub-only events named from a prefix and the
 * screen's name: for a name "Map", "open_screen: Map" and "close_screen: Map". Without a name, the
 * default here, nothing is counted or stored.
 */
#include "menu/ORVScreenAppearanceTracking.h"

#include <nlohmann/json.hpp>

#include "menu/ORVAnalytics.h"

ORVScreenAppearanceTracking::~ORVScreenAppearanceTracking() = default;

std::optional<std::string> ORVScreenAppearanceTracking::orv_nameForScreenTracking() const {
  return std::nullopt;
}

void ORVScreenAppearanceTracking::orv_trackViewDidAppearEvent() {
  trackScreenAppearanceEventWithActionPrefix("open_screen");
}

void ORVScreenAppearanceTracking::orv_trackViewDidDisAppearEvent() {
  trackScreenAppearanceEventWithActionPrefix("close_screen");
}

void ORVScreenAppearanceTracking::trackScreenAppearanceEventWithActionPrefix(
    const std::string& prefix) {
  const auto name = orv_nameForScreenTracking();
  if (!name) return;
  // Each prefix and name pair has its own counter, because the whole string is the event name.
  ORVAnalytics::sharedInstance()->trackEventOnlyOnHubAtLocationProperties(prefix + ": " + *name,
                                                                          std::nullopt, nullptr);
}
