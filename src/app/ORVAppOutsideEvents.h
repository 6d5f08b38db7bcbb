#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "platform/ui/LocalNotification.h"
#include "platform/ui/Types.h"

class ORVOutsideEventHandlers;
namespace ui {
class Application;
class NavigationController;
class Window;
}  // namespace ui

// The start-up controller's answers to the platform's outside events: URLs
// opened in the program, the device token and a failed push registration,
// remote and local notifications, and background fetch. ORVCommonAppDelegate
// holds one and passes these events on unchanged. Main thread.
class ORVAppOutsideEvents {
 public:
  explicit ORVAppOutsideEvents(std::shared_ptr<ORVOutsideEventHandlers> handlers);
  ~ORVAppOutsideEvents();

  // False for an empty URL, true for every other.
  bool applicationOpenURL(ui::Application& app, const std::string& url,
                          const std::string& sourceApplication, const nlohmann::json& annotation,
                          const std::shared_ptr<ui::Window>& window,
                          const std::shared_ptr<ui::NavigationController>& rootNavController);
  void handleFaceBookLogin(const std::string& url);
  void checkLaunchOptionForRemoteNotification(ui::Application& app,
                                              const nlohmann::json& launchOptions);
  void didRegisterForRemoteNotificationsWithDeviceToken(ui::Application& app,
                                                        const std::string& deviceToken);
  void didFailToRegisterForRemoteNotificationsWithError(ui::Application& app,
                                                        const std::string& error);
  void didReceiveRemoteNotification(ui::Application& app, const nlohmann::json& userInfo);
  void didReceiveLocalNotification(ui::Application& app, const ui::LocalNotification& notification);
  void performFetchWithCompletionHandler(ui::Application& app,
                                         std::function<void(ui::BackgroundFetchResult)> done);

  // True from a social-network login reply until the program next becomes
  // active.
  bool facebookLogin() const { return facebookLogin_.load(); }
  void setFacebookLogin(bool value) { facebookLogin_.store(value); }

 private:
  std::shared_ptr<ORVOutsideEventHandlers> handlers_;
  std::atomic<bool> facebookLogin_{false};
};
