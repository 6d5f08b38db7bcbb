/*
 * Looks the active user up anew on each call, so no user is remembered between calls.
 */
#include "app/ORVProgramAnalyticsHubUser.h"

#include "hub/ORVHubObjectController.h"
#include "hub/ORVHubUser.h"

bool ORVProgramAnalyticsHubUser::activeUserHasUserStringFeature(const std::string& feature) {
  const auto user = ORVHubObjectController::sharedInstance()->activeUser();
  return user && user->hasUserStringFeature(feature);
}
