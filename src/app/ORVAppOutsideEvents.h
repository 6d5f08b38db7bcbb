#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/device/Location.h"
#include "platform/ui/LocalNotification.h"
#include "platform/ui/Types.h"

class ORVOutsideEventHandlers;
namespace base {
class SerialQueue;
}
namespace ui {
class Application;
class NavigationController;
class Window;
}  // namespace ui

// What the outside events ask of the Hub, the location service, the alerts
// and the device token's store. ORVProgramOutsideEventServices is the
// program's; tests put fakes in its place.
class ORVAppOutsideEventServices {
 public:
  virtual ~ORVAppOutsideEventServices() = default;
  // Adds the mailed rating that `query` names to the user's ratings; true
  // when the Hub took it. Blocks on the Hub; worker threads only.
  virtual bool emailRecommendation(const std::string& query) = 0;
  // Asks for a manual Hub sync. Main thread.
  virtual void manualAsyncWithHub() = 0;
  // Fetches the Hub notifications; true when the fetch succeeded. Blocks;
  // worker threads only.
  virtual bool syncNotification() = 0;
  // The push-only background sync; true when it succeeded. Blocks; worker
  // threads only.
  virtual bool pushToIOSBackgroundSync() = 0;
  // Imposes a position on the location service. Main thread.
  virtual void setFixedLocation(const device::Coordinate& coordinate) = 0;
  // Shows an alert (no title or message when empty); `clicked` receives the
  // index of the button tapped: the cancel button 0, the others from 1 in
  // their order. Main thread.
  virtual void showAlert(const std::string& title, const std::string& message,
                         const std::string& cancelButtonTitle,
                         const std::vector<std::string>& otherButtonTitles,
                         std::function<void(int buttonIndex)> clicked) = 0;
  // The device token the Hub last accepted, and storing a new one. Any thread.
  virtual std::optional<std::string> storedDeviceToken() = 0;
  virtual void storeDeviceToken(const std::string& token) = 0;
  // The interface language sent with the device token. Any thread.
  virtual std::string currentUserLanguageString() = 0;
};

// The start-up controller's answers to the platform's outside events: URLs
// opened in the program, the device token and a failed push registration,
// remote and local notifications, and background fetch. ORVCommonAppDelegate
// holds one and passes these events on unchanged.
//
// Threads: every operation is called on the main thread. The login reply runs
// on a global queue, a mailed rating's request on a worker (its alert and
// sync come back to the main queue), the token's upload on a serial queue of
// this object (the destructor waits for it), the notification fetch of a
// running program on a global queue, the background fetch on the
// high-priority global queue (its completion is called on the main queue).
// The work handed to other threads keeps the handlers and the services, not
// this object.
class ORVAppOutsideEvents {
 public:
  // Notifications posted (no sender) when a push registration succeeds or fails.
  static constexpr const char* kDidActivatePushNotifications = "DidActivatePushNotifications";
  static constexpr const char* kFailedToActivatePushNotifications =
      "FailedToActivatePushNotifications";
  // URL hosts and the query parameter of a position.
  static constexpr const char* kMailedRatingHost = "hubrec";
  static constexpr const char* kInviteFriendsHost = "tellafriend";
  static constexpr const char* kLocationParameter = "location";
  // A local notification's task key, and the task of the unsynced-changes reminder.
  static constexpr const char* kLocalNotificationTaskKey = "task";
  static constexpr const char* kSyncTask = "sync";
  static constexpr const char* kMailedRatingAddedText =
      "The direct recommendation you just opened was added to your list of ratings.";
  static constexpr const char* kUnsyncedChangesText =
      "There are unsynced changes in your profile! Sync them now?";

  // With the program's services (ORVProgramOutsideEventServices).
  explicit ORVAppOutsideEvents(std::shared_ptr<ORVOutsideEventHandlers> handlers);
  ORVAppOutsideEvents(std::shared_ptr<ORVOutsideEventHandlers> handlers,
                      std::shared_ptr<ORVAppOutsideEventServices> services);
  ~ORVAppOutsideEvents();
  ORVAppOutsideEvents(const ORVAppOutsideEvents&) = delete;
  ORVAppOutsideEvents& operator=(const ORVAppOutsideEvents&) = delete;

  // False for an empty URL, true for every other. A login reply sets
  // facebookLogin and goes to the login on a global queue; "hubrec" adds the
  // mailed rating of the query; "tellafriend" opens the invitation over the
  // window's root controller (queued to the main queue); every URL but a
  // login reply and "hubrec" then imposes the position of its first
  // "location" parameter. A position that is not two finite decimals in
  // range (latitude, longitude) is ignored with a logged line.
  bool applicationOpenURL(ui::Application& app, const std::string& url,
                          const std::string& sourceApplication, const nlohmann::json& annotation,
                          const std::shared_ptr<ui::Window>& window,
                          const std::shared_ptr<ui::NavigationController>& rootNavController);
  // Hands a login reply to the social-network login; blocks until it is done.
  void handleFaceBookLogin(const std::string& url);
  // A remote notification among the launch options is handled as one received.
  void checkLaunchOptionForRemoteNotification(ui::Application& app,
                                              const nlohmann::json& launchOptions);
  // `deviceToken` is the platform's raw bytes. Posts
  // kDidActivatePushNotifications; the token (lower-case hexadecimal) goes
  // to the Hub unless it is the stored one, and is stored once the Hub took
  // it. The token is never logged.
  void didRegisterForRemoteNotificationsWithDeviceToken(ui::Application& app,
                                                        const std::string& deviceToken);
  // Posts kFailedToActivatePushNotifications.
  void didFailToRegisterForRemoteNotificationsWithError(ui::Application& app,
                                                        const std::string& error);
  // Sets the icon badge from "aps"/"badge" (0 without one). An inactive
  // program (opened through the notification) shows message "i" of type "t"
  // when "i" is a positive whole number and "t" a whole number (a JSON
  // integer, an integral number or a decimal text); any other push is
  // ignored with a logged line. Otherwise the Hub notifications are fetched
  // on a global queue.
  void didReceiveRemoteNotification(ui::Application& app, const nlohmann::json& userInfo);
  // Only while inactive, and only the "sync" task: asks whether to sync now.
  void didReceiveLocalNotification(ui::Application& app, const ui::LocalNotification& notification);
  // The push-only background sync; `done` gets NewData or Failed.
  void performFetchWithCompletionHandler(ui::Application& app,
                                         std::function<void(ui::BackgroundFetchResult)> done);

  // True from a social-network login reply until the program next becomes
  // active.
  bool facebookLogin() const { return facebookLogin_.load(); }
  void setFacebookLogin(bool value) { facebookLogin_.store(value); }

 private:
  void imposeLocationOfQuery(const std::string& query);

  std::shared_ptr<ORVOutsideEventHandlers> handlers_;
  std::shared_ptr<ORVAppOutsideEventServices> services_;
  std::atomic<bool> facebookLogin_{false};
  // Token uploads one after the other, so that the same token arriving twice
  // is compared with the stored one after the first upload ended.
  std::unique_ptr<base::SerialQueue> tokenQueue_;
};
