#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/ui/LocalNotification.h"
#include "platform/ui/Responder.h"
#include "platform/ui/Types.h"

namespace gfx {
class GraphicsContext;
}

namespace ui {

class ApplicationDelegate;
class Window;

// The running application: its delegate and lifecycle state, its windows,
// the device idiom and screen scale (values the program sets at start-up
// from its settings), URL opening, the icon badge, notification
// registration, background fetch and tasks, the status bar and the
// network-activity and idle-timer flags.
//
// The system side is a stand-in: lifecycle transitions, incoming URLs, push
// registration results, pushes and fetches are driven by the program's
// entry point or by tests through the operations marked "as the system".
// Lifecycle transitions post the platform's notifications
// ("UIApplicationDidBecomeActiveNotification", ...) on the default centre
// after the delegate's callback. Main thread only.
class Application : public Responder {
 public:
  static constexpr const char* kDidFinishLaunchingNotification =
      "UIApplicationDidFinishLaunchingNotification";
  static constexpr const char* kDidBecomeActiveNotification =
      "UIApplicationDidBecomeActiveNotification";
  static constexpr const char* kWillResignActiveNotification =
      "UIApplicationWillResignActiveNotification";
  static constexpr const char* kDidEnterBackgroundNotification =
      "UIApplicationDidEnterBackgroundNotification";
  static constexpr const char* kWillEnterForegroundNotification =
      "UIApplicationWillEnterForegroundNotification";
  static constexpr const char* kWillTerminateNotification =
      "UIApplicationWillTerminateNotification";
  static constexpr const char* kDidReceiveMemoryWarningNotification =
      "UIApplicationDidReceiveMemoryWarningNotification";
  static constexpr const char* kLaunchOptionsURLKey = "UIApplicationLaunchOptionsURLKey";
  static constexpr const char* kLaunchOptionsSourceApplicationKey =
      "UIApplicationLaunchOptionsSourceApplicationKey";
  static constexpr const char* kLaunchOptionsRemoteNotificationKey =
      "UIApplicationLaunchOptionsRemoteNotificationKey";
  static constexpr const char* kLaunchOptionsLocalNotificationKey =
      "UIApplicationLaunchOptionsLocalNotificationKey";

  static Application& sharedApplication();

  std::shared_ptr<ApplicationDelegate> delegate() const { return delegate_; }
  void setDelegate(std::shared_ptr<ApplicationDelegate> delegate) {
    delegate_ = std::move(delegate);
  }

  // Device facts, set once at start-up (the screen takes them over).
  UserInterfaceIdiom userInterfaceIdiom() const;
  void setUserInterfaceIdiom(UserInterfaceIdiom idiom);
  double screenScale() const;
  void setScreenScale(double scale);

  // Lifecycle, as the system drives it.
  ApplicationState applicationState() const { return state_; }
  // Will-finish and did-finish launching, then active. Returns what the
  // delegate's did-finish answered.
  bool launchWithOptions(const nlohmann::json& options);
  void resignActive();
  void becomeActive();
  // From active (resigning first) or inactive to the background.
  void enterBackground();
  // From the background to active.
  void enterForeground();
  void terminate();
  // Tells the delegate and every controller on screen.
  void receiveMemoryWarning();

  // URLs. openURL hands a URL to the system: it is recorded and passed to
  // the opener the program installed (ui::setSystemURLOpener; tests install
  // none, so nothing is started); false when no program would open it or the
  // opener refuses it.
  bool openURL(const std::string& url);
  bool canOpenURL(const std::string& url) const;
  const std::vector<std::string>& openedURLs() const { return openedURLs_; }
  // Schemes the system can open; by default http, https, mailto, tel, sms.
  void setOpenableURLSchemes(std::vector<std::string> schemes) {
    openableSchemes_ = std::move(schemes);
  }
  // As the system: another program opens a URL in this one.
  bool handleOpenURL(const std::string& url, const std::string& sourceApplication,
                     const nlohmann::json& annotation);

  std::int64_t applicationIconBadgeNumber() const { return badgeNumber_; }
  void setApplicationIconBadgeNumber(std::int64_t number) { badgeNumber_ = number; }

  // Remote notifications: the older registration by types and the newer one
  // by settings. The installed device::PushService answers: one that is not
  // available (Linux) fails the registration at once through the delegate,
  // with kPushServiceUnavailableError and one logged line; otherwise the
  // result arrives through the operations below.
  static constexpr const char* kPushServiceUnavailableError =
      "Push notifications are not available on this system.";
  void registerForRemoteNotificationTypes(unsigned types);
  void registerUserNotificationSettings(const UserNotificationSettings& settings);
  void registerForRemoteNotifications();
  void unregisterForRemoteNotifications();
  bool isRegisteredForRemoteNotifications() const { return registered_; }
  unsigned enabledRemoteNotificationTypes() const;
  std::optional<UserNotificationSettings> currentUserNotificationSettings() const {
    return settings_;
  }
  // A registration asked for and not yet answered.
  bool isRemoteNotificationRegistrationPending() const { return registrationPending_; }
  int remoteNotificationRegistrationRequests() const { return registrationRequests_; }
  // As the system: the answer to a pending registration.
  void deliverDeviceToken(const std::string& token);
  void failRemoteNotificationRegistration(const std::string& error);
  // As the system: a push arrives (the completion receives the delegate's answer).
  void deliverRemoteNotification(const nlohmann::json& userInfo,
                                 std::function<void(BackgroundFetchResult)> completion = nullptr);

  // Local notifications.
  void scheduleLocalNotification(const LocalNotification& notification);
  void presentLocalNotificationNow(const LocalNotification& notification);
  void cancelAllLocalNotifications() { scheduledNotifications_.clear(); }
  const std::vector<LocalNotification>& scheduledLocalNotifications() const {
    return scheduledNotifications_;
  }
  const std::vector<LocalNotification>& presentedLocalNotifications() const {
    return presentedNotifications_;
  }
  // As the system: the user opens a local notification.
  void deliverLocalNotification(const LocalNotification& notification);

  // Background fetch and tasks.
  double minimumBackgroundFetchInterval() const { return fetchInterval_; }
  void setMinimumBackgroundFetchInterval(double seconds) { fetchInterval_ = seconds; }
  // As the system: a background fetch; `done` receives the delegate's result.
  void performBackgroundFetch(std::function<void(BackgroundFetchResult)> done = nullptr);
  using BackgroundTaskIdentifier = std::uint64_t;
  static constexpr BackgroundTaskIdentifier kInvalidBackgroundTask = 0;
  BackgroundTaskIdentifier beginBackgroundTaskWithExpirationHandler(std::function<void()> handler);
  void endBackgroundTask(BackgroundTaskIdentifier task);
  std::size_t activeBackgroundTaskCount() const { return backgroundTasks_.size(); }
  // As the system: background time runs out; the handlers run.
  void expireBackgroundTasks();

  bool isNetworkActivityIndicatorVisible() const { return networkActivityIndicatorVisible_; }
  void setNetworkActivityIndicatorVisible(bool visible) {
    networkActivityIndicatorVisible_ = visible;
  }
  bool isIdleTimerDisabled() const { return idleTimerDisabled_; }
  void setIdleTimerDisabled(bool disabled) { idleTimerDisabled_ = disabled; }

  // Status bar.
  StatusBarStyle statusBarStyle() const { return statusBarStyle_; }
  void setStatusBarStyle(StatusBarStyle style) { setStatusBarStyleAnimated(style, false); }
  void setStatusBarStyleAnimated(StatusBarStyle style, bool animated);
  bool isStatusBarHidden() const { return statusBarHidden_; }
  void setStatusBarHidden(bool hidden) { setStatusBarHiddenWithAnimation(hidden, false); }
  void setStatusBarHiddenWithAnimation(bool hidden, bool animated);
  InterfaceOrientation statusBarOrientation() const { return orientation_; }
  void setStatusBarOrientation(InterfaceOrientation orientation) { orientation_ = orientation; }
  // The bar's frame in screen coordinates; empty while hidden.
  Rect statusBarFrame() const;
  void drawStatusBar(gfx::GraphicsContext& context, const Rect& windowBounds) const;

  // As the device: turns to an orientation. The controller that fills the
  // key window decides (shouldAutorotate, supportedInterfaceOrientations);
  // when it agrees, the controllers on screen get the rotation callbacks and
  // the windows take the new size. Returns whether the interface turned.
  bool rotateToInterfaceOrientation(InterfaceOrientation orientation, double duration = 0.4);

  // Windows (registered by their constructors), most recent last.
  std::vector<Window*> windows() const { return windows_; }
  Window* keyWindow() const { return keyWindow_; }
  void setKeyWindow(Window* window) { keyWindow_ = window; }
  void registerWindow(Window* window);
  void unregisterWindow(Window* window);

  bool isIgnoringInteractionEvents() const { return ignoreDepth_ > 0; }
  void beginIgnoringInteractionEvents() { ++ignoreDepth_; }
  void endIgnoringInteractionEvents() {
    if (ignoreDepth_ > 0) --ignoreDepth_;
  }

  // Back to a freshly started application (tests): no delegate, inactive,
  // no records, phone idiom at scale 2, status bar shown, portrait.
  void resetForTesting();

 private:
  Application();
  void post(const char* name);
  // Marks a registration pending and hands it to the push service.
  void requestDeviceToken();

  std::shared_ptr<ApplicationDelegate> delegate_;
  ApplicationState state_ = ApplicationState::Inactive;
  std::vector<std::string> openedURLs_;
  std::vector<std::string> openableSchemes_;
  std::int64_t badgeNumber_ = 0;
  bool registered_ = false;
  bool registrationPending_ = false;
  int registrationRequests_ = 0;
  unsigned requestedTypes_ = 0;
  std::optional<UserNotificationSettings> settings_;
  std::vector<LocalNotification> scheduledNotifications_;
  std::vector<LocalNotification> presentedNotifications_;
  double fetchInterval_ = kApplicationBackgroundFetchIntervalNever;
  BackgroundTaskIdentifier nextTask_ = 1;
  std::map<BackgroundTaskIdentifier, std::function<void()>> backgroundTasks_;
  bool networkActivityIndicatorVisible_ = false;
  bool idleTimerDisabled_ = false;
  StatusBarStyle statusBarStyle_ = StatusBarStyle::Default;
  bool statusBarHidden_ = false;
  InterfaceOrientation orientation_ = InterfaceOrientation::Portrait;
  std::vector<Window*> windows_;
  Window* keyWindow_ = nullptr;
  int ignoreDepth_ = 0;
};

}  // namespace ui
