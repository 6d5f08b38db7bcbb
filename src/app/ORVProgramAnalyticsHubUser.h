#pragma once

#include <string>

#include "menu/analytics/ORVAnalyticsHubUser.h"

// The Hub's active user as the analytics facade asks it: whether there is
// one and it holds the feature (the Hub assigns the event-analytics one to
// the users whose events may leave). No active user: false. Any thread; it
// enters the Hub database queue when the features are not loaded.
class ORVProgramAnalyticsHubUser final : public ORVAnalyticsHubUser {
 public:
  bool activeUserHasUserStringFeature(const std::string& feature) override;
};
