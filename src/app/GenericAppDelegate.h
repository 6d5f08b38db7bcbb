#pragma once

#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "platform/ui/ApplicationDelegate.h"

class ORVCommonAppDelegate;
namespace ui {
class NavigationController;
class Window;
}  // namespace ui

// The application delegate both device families share. It keeps no start-up
// or lifecycle logic of its own: the launch runs the start-up controller's
// sequence with the local maps list, the edition's catalogue, the window and
// the root navigation controller, then starts one more search thread on the
// catalogue; every other callback goes to the controller unchanged.
// Termination and memory warnings change nothing. Main thread.
class GenericAppDelegate : public ui::ApplicationDelegate {
 public:
  // `controller` nothing: the shared controller.
  explicit GenericAppDelegate(std::shared_ptr<ORVCommonAppDelegate> controller = nullptr);
  ~GenericAppDelegate() override;

  // The main window and the root navigation controller (set by the entry
  // point; the root navigation controller may stay empty).
  std::shared_ptr<ui::Window> window() const { return window_; }
  void setWindow(std::shared_ptr<ui::Window> window) { window_ = std::move(window); }
  std::shared_ptr<ui::NavigationController> navController() const { return navController_; }
  void setNavController(std::shared_ptr<ui::NavigationController> navController) {
    navController_ = std::move(navController);
  }
  const std::shared_ptr<ORVCommonAppDelegate>& controller() const { return controller_; }

  bool applicationDidFinishLaunchingWithOptions(ui::Application& app,
                                                const nlohmann::json& options) override;
  void applicationDidBecomeActive(ui::Application& app) override;
  void applicationWillResignActive(ui::Application& app) override;
  void applicationDidEnterBackground(ui::Application& app) override;
  void applicationWillEnterForeground(ui::Application& app) override;
  bool applicationOpenURLSourceApplicationAnnotation(ui::Application& app, const std::string& url,
                                                     const std::string& sourceApplication,
                                                     const nlohmann::json& annotation) override;
  void applicationDidRegisterForRemoteNotificationsWithDeviceToken(
      ui::Application& app, const std::string& deviceToken) override;
  void applicationDidFailToRegisterForRemoteNotificationsWithError(
      ui::Application& app, const std::string& error) override;
  void applicationDidReceiveRemoteNotification(ui::Application& app,
                                               const nlohmann::json& userInfo) override;
  void applicationDidReceiveLocalNotification(ui::Application& app,
                                              const ui::LocalNotification& notification) override;
  void applicationPerformFetchWithCompletionHandler(
      ui::Application& app, std::function<void(ui::BackgroundFetchResult)> completion) override;
  // Called by the device delegates once the root interface stands.
  void checkLaunchOptionForRemoteNotification(ui::Application& app,
                                              const nlohmann::json& launchOptions);

 protected:
  std::shared_ptr<ORVCommonAppDelegate> controller_;
  std::shared_ptr<ui::Window> window_;
  std::shared_ptr<ui::NavigationController> navController_;
};
