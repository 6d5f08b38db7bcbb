#pragma once

#include <functional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "platform/ui/LocalNotification.h"
#include "platform/ui/Types.h"

namespace ui {

class Application;

// The program's side of the application's life. Every callback runs on the
// main thread; the defaults do nothing (or report "not handled").
class ApplicationDelegate {
 public:
  virtual ~ApplicationDelegate() = default;

  virtual bool applicationWillFinishLaunchingWithOptions(Application& app,
                                                         const nlohmann::json& options) {
    (void)app, (void)options;
    return true;
  }
  // The launch options use the platform's keys
  // ("UIApplicationLaunchOptionsURLKey", "UIApplicationLaunchOptionsRemoteNotificationKey", ...).
  virtual bool applicationDidFinishLaunchingWithOptions(Application& app,
                                                        const nlohmann::json& options) {
    (void)app, (void)options;
    return true;
  }
  virtual void applicationDidBecomeActive(Application& app) { (void)app; }
  virtual void applicationWillResignActive(Application& app) { (void)app; }
  virtual void applicationDidEnterBackground(Application& app) { (void)app; }
  virtual void applicationWillEnterForeground(Application& app) { (void)app; }
  virtual void applicationWillTerminate(Application& app) { (void)app; }
  virtual void applicationDidReceiveMemoryWarning(Application& app) { (void)app; }

  // A URL opened by another program; true when handled.
  virtual bool applicationOpenURLSourceApplicationAnnotation(Application& app,
                                                             const std::string& url,
                                                             const std::string& sourceApplication,
                                                             const nlohmann::json& annotation) {
    (void)app, (void)url, (void)sourceApplication, (void)annotation;
    return false;
  }

  // Remote (push) notifications. The device token is raw bytes.
  virtual void applicationDidRegisterForRemoteNotificationsWithDeviceToken(
      Application& app, const std::string& deviceToken) {
    (void)app, (void)deviceToken;
  }
  virtual void applicationDidFailToRegisterForRemoteNotificationsWithError(
      Application& app, const std::string& error) {
    (void)app, (void)error;
  }
  virtual void applicationDidRegisterUserNotificationSettings(
      Application& app, const UserNotificationSettings& settings) {
    (void)app, (void)settings;
  }
  virtual void applicationDidReceiveRemoteNotification(Application& app,
                                                       const nlohmann::json& userInfo) {
    (void)app, (void)userInfo;
  }
  // The form with a completion that the application uses; the default passes
  // the notification to the form without and reports no data.
  virtual void applicationDidReceiveRemoteNotificationFetchCompletionHandler(
      Application& app, const nlohmann::json& userInfo,
      std::function<void(BackgroundFetchResult)> completion) {
    applicationDidReceiveRemoteNotification(app, userInfo);
    if (completion) completion(BackgroundFetchResult::NoData);
  }
  virtual void applicationDidReceiveLocalNotification(Application& app,
                                                      const LocalNotification& notification) {
    (void)app, (void)notification;
  }

  // Background fetch; the completion must be called once.
  virtual void applicationPerformFetchWithCompletionHandler(
      Application& app, std::function<void(BackgroundFetchResult)> completion) {
    (void)app;
    if (completion) completion(BackgroundFetchResult::NoData);
  }
};

}  // namespace ui
