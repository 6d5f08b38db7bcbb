#include "app/ORVAppOutsideEvents.h"

#include <utility>

#include "app/ORVOutsideEventHandlers.h"

// Placeholder answers until the outside events are handled: URLs are taken,
// everything else does nothing.
ORVAppOutsideEvents::ORVAppOutsideEvents(std::shared_ptr<ORVOutsideEventHandlers> handlers)
    : handlers_(std::move(handlers)) {}
ORVAppOutsideEvents::~ORVAppOutsideEvents() = default;

bool ORVAppOutsideEvents::applicationOpenURL(ui::Application&, const std::string& url,
                                             const std::string&, const nlohmann::json&,
                                             const std::shared_ptr<ui::Window>&,
                                             const std::shared_ptr<ui::NavigationController>&) {
  return !url.empty();
}
void ORVAppOutsideEvents::handleFaceBookLogin(const std::string&) {}
void ORVAppOutsideEvents::checkLaunchOptionForRemoteNotification(ui::Application&,
                                                                 const nlohmann::json&) {}
void ORVAppOutsideEvents::didRegisterForRemoteNotificationsWithDeviceToken(ui::Application&,
                                                                           const std::string&) {}
void ORVAppOutsideEvents::didFailToRegisterForRemoteNotificationsWithError(ui::Application&,
                                                                           const std::string&) {}
void ORVAppOutsideEvents::didReceiveRemoteNotification(ui::Application&, const nlohmann::json&) {}
void ORVAppOutsideEvents::didReceiveLocalNotification(ui::Application&,
                                                      const ui::LocalNotification&) {}
void ORVAppOutsideEvents::performFetchWithCompletionHandler(
    ui::Application&, std::function<void(ui::BackgroundFetchResult)> done) {
  if (done) done(ui::BackgroundFetchResult::Failed);
}
