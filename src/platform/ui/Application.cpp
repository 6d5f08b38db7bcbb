/*
 * Runs the single shared application object: lifecycle, URL opening, notifications, background
 * work, the status bar and rotation. Most operations update the object's fields and then call the
 * delegate, and lifecycle changes also post a notification. The field updates are placed around
 * those calls so that callbacks read a consistent state. Windows are held as raw pointers in one
 * list that memory warnings, layout and rotation walk, so a window must be unregistered before it
 * is destroyed.
 */
#include "platform/ui/Application.h"

#include <algorithm>
#include <cctype>

#include <nlohmann/json.hpp>

#include "platform/base/Clock.h"
#include "platform/base/Log.h"
#include "platform/base/Memory.h"
#include "platform/base/NotificationCenter.h"
#include "platform/device/PushService.h"
#include "platform/gfx/GraphicsContext.h"
#include "platform/gfx/PixelMemory.h"
#include "platform/ui/ApplicationDelegate.h"
#include "platform/ui/Device.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Screen.h"
#include "platform/ui/SystemURLOpener.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace ui {

namespace {

constexpr double kStatusBarHeight = 20;

std::string schemeOf(const std::string& url) {
  const auto colon = url.find(':');
  if (colon == std::string::npos || colon == 0) return {};
  std::string scheme = url.substr(0, colon);
  for (char c : scheme) {
    // The cast matters because isalnum is undefined for negative values, which a plain char can
    // hold for non-ASCII bytes.
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return {};
  }
  std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return scheme;
}

// Every controller on screen below `vc`: its appearance children and what
// it presents.
void forEachControllerOnScreen(ViewController& vc, const std::function<void(ViewController&)>& fn) {
  // Parents come before their children, and a presented controller comes after both.
  fn(vc);
  for (auto& child : vc.childViewControllersForAppearance()) forEachControllerOnScreen(*child, fn);
  if (auto presented = vc.presentedViewController()) forEachControllerOnScreen(*presented, fn);
}

// Every controller reachable from `vc`: all children and presentations.
void forEachController(ViewController& vc, const std::function<void(ViewController&)>& fn) {
  fn(vc);
  // Loops over a copy of the child list, so a callback that adds or removes children cannot
  // invalidate the loop, and each child stays alive until its turn is over.
  for (auto& child : std::vector<std::shared_ptr<ViewController>>(vc.childViewControllers())) {
    forEachController(*child, fn);
  }
  if (auto presented = vc.presentedViewController()) forEachController(*presented, fn);
}

}  // namespace

Application::Application() : openableSchemes_{"http", "https", "mailto", "tel", "sms"} {}

Application& Application::sharedApplication() {
  static Application app;
  return app;
}

UserInterfaceIdiom Application::userInterfaceIdiom() const {
  return Screen::mainScreen().idiom();
}

void Application::setUserInterfaceIdiom(UserInterfaceIdiom idiom) {
  Screen::mainScreen().setIdiom(idiom);
}

double Application::screenScale() const {
  return Screen::mainScreen().scale();
}

void Application::setScreenScale(double scale) {
  Screen::mainScreen().setScale(scale);
}

void Application::post(const char* name) {
  base::NotificationCenter::defaultCenter().post(name, this);
}

// Lifecycle ------------------------------------------------------------------

bool Application::launchWithOptions(const nlohmann::json& options) {
  // Leaving Active first makes sure the becomeActive call below is not skipped by its own guard.
  state_ = ApplicationState::Inactive;
  bool result = true;
  // The local shared pointer keeps the delegate alive through both calls, even if a callback
  // replaces it. With no delegate the launch still proceeds and the result is true.
  if (auto d = delegate_) {
    d->applicationWillFinishLaunchingWithOptions(*this, options);
    result = d->applicationDidFinishLaunchingWithOptions(*this, options);
  }
  post(kDidFinishLaunchingNotification);
  becomeActive();
  return result;
}

void Application::resignActive() {
  if (state_ != ApplicationState::Active) return;
  if (auto d = delegate_) d->applicationWillResignActive(*this);
  post(kWillResignActiveNotification);
  // Changes only after the delegate and observers have run, so they still read Active during the
  // "will resign" step.
  state_ = ApplicationState::Inactive;
}

void Application::becomeActive() {
  if (state_ == ApplicationState::Active) return;
  // Set before the callbacks, so they already read Active; a nested becomeActive call then returns
  // at the guard.
  state_ = ApplicationState::Active;
  if (auto d = delegate_) d->applicationDidBecomeActive(*this);
  post(kDidBecomeActiveNotification);
}

void Application::enterBackground() {
  if (state_ == ApplicationState::Background) return;
  // Does nothing when already inactive, so entering the background from there sends no resign
  // callback.
  resignActive();
  state_ = ApplicationState::Background;
  if (auto d = delegate_) d->applicationDidEnterBackground(*this);
  post(kDidEnterBackgroundNotification);
}

void Application::enterForeground() {
  if (state_ != ApplicationState::Background) return;
  // The callbacks below read Inactive, and becomeActive then makes the final step to Active.
  state_ = ApplicationState::Inactive;
  if (auto d = delegate_) d->applicationWillEnterForeground(*this);
  post(kWillEnterForegroundNotification);
  becomeActive();
}

void Application::terminate() {
  if (auto d = delegate_) d->applicationWillTerminate(*this);
  post(kWillTerminateNotification);
  // Set last, so the termination callbacks read whatever state the application was in before.
  state_ = ApplicationState::Background;
}

void Application::receiveMemoryWarning() {
  if (auto d = delegate_) d->applicationDidReceiveMemoryWarning(*this);
  post(kDidReceiveMemoryWarningNotification);
  // Controllers are gathered first and notified afterwards, so a handler that dismisses or
  // releases screens neither disturbs the walk nor destroys a controller still waiting. The walk
  // takes in all child controllers, not just the appearance children.
  std::vector<std::shared_ptr<ViewController>> controllers;
  for (Window* w : windows_) {
    if (auto root = w->rootViewController()) {
      forEachController(*root, [&](ViewController& vc) {
        if (auto s = vc.self<ViewController>()) controllers.push_back(s);
      });
    }
  }
  for (auto& vc : controllers) vc->didReceiveMemoryWarning();
  // The pixels and the heap the screens just let go of give their pages
  // back too.
  gfx::trimPixelMemory();
  base::returnFreeHeap();
}

// URLs -----------------------------------------------------------------------

bool Application::canOpenURL(const std::string& url) const {
  const std::string scheme = schemeOf(url);
  if (scheme.empty()) return false;
  // The comparison is exact and the scheme is already lower case, so entries in the list must be
  // lower case to match.
  return std::find(openableSchemes_.begin(), openableSchemes_.end(), scheme) !=
         openableSchemes_.end();
}

bool Application::openURL(const std::string& url) {
  if (!canOpenURL(url)) {
    base::logInfo("ui") << "no program opens the URL scheme of " << schemeOf(url);
    return false;
  }
  // Recorded before the opener is asked, so a URL the opener refuses is still in the list.
  openedURLs_.push_back(url);
  // Without an installed opener, the URL counts as opened.
  if (const auto opener = systemURLOpener()) return opener(url);
  return true;
}

bool Application::handleOpenURL(const std::string& url, const std::string& sourceApplication,
                                const nlohmann::json& annotation) {
  if (!delegate_) return false;
  return delegate_->applicationOpenURLSourceApplicationAnnotation(*this, url, sourceApplication,
                                                                  annotation);
}

// Remote notifications -------------------------------------------------------

void Application::registerForRemoteNotificationTypes(unsigned types) {
  // Stored before the request, but enabledRemoteNotificationTypes reports them only once a token
  // has been delivered.
  requestedTypes_ = types;
  requestDeviceToken();
}

void Application::registerUserNotificationSettings(const UserNotificationSettings& settings) {
  settings_ = settings;
  if (delegate_) delegate_->applicationDidRegisterUserNotificationSettings(*this, settings);
}

void Application::registerForRemoteNotifications() {
  // Types from registered settings take precedence; without settings, those of an earlier
  // registration by types are kept.
  requestedTypes_ = settings_ ? settings_->types : requestedTypes_;
  requestDeviceToken();
}

void Application::requestDeviceToken() {
  // Marked pending before the service is involved, because an answer given within this call clears
  // the flag. Setting it afterwards would leave an answered registration pending.
  registrationPending_ = true;
  ++registrationRequests_;
  const auto service = device::PushService::installed();
  if (!service->available()) {
    base::logWarning("ui") << "push notifications are not available on this system: the "
                              "registration fails";
    failRemoteNotificationRegistration(kPushServiceUnavailableError);
    return;
  }
  service->registerDevice(*this);
}

void Application::unregisterForRemoteNotifications() {
  // The requested types are kept, but enabledRemoteNotificationTypes reports none while this is
  // false.
  registered_ = false;
  registrationPending_ = false;
}

unsigned Application::enabledRemoteNotificationTypes() const {
  return registered_ ? requestedTypes_ : kRemoteNotificationTypeNone;
}

void Application::deliverDeviceToken(const std::string& token) {
  // Both flags are settled before the delegate is told, so its callback can already query the
  // registration.
  registrationPending_ = false;
  registered_ = true;
  if (delegate_)
    delegate_->applicationDidRegisterForRemoteNotificationsWithDeviceToken(*this, token);
}

void Application::failRemoteNotificationRegistration(const std::string& error) {
  registrationPending_ = false;
  registered_ = false;
  if (delegate_)
    delegate_->applicationDidFailToRegisterForRemoteNotificationsWithError(*this, error);
}

void Application::deliverRemoteNotification(const nlohmann::json& userInfo,
                                            std::function<void(BackgroundFetchResult)> completion) {
  if (!delegate_) {
    // With nobody to ask, the caller still gets an answer instead of waiting for one.
    if (completion) completion(BackgroundFetchResult::NoData);
    return;
  }
  // The delegate must answer once; a missing or second answer is logged.
  auto answered = std::make_shared<bool>(false);
  // The flag is shared because the handler may be copied and called after this function returns;
  // every copy must see the same answer. It is set before the completion runs, so an answer made
  // from inside the completion is also caught as a second one.
  delegate_->applicationDidReceiveRemoteNotificationFetchCompletionHandler(
      *this, userInfo, [answered, completion](BackgroundFetchResult r) {
        if (*answered) {
          base::logWarning("ui") << "remote notification completion called twice";
          return;
        }
        *answered = true;
        if (completion) completion(r);
      });
}

// Local notifications --------------------------------------------------------

void Application::scheduleLocalNotification(const LocalNotification& notification) {
  // A notification with no fire date, or one not later than now, is presented at once and never
  // enters the scheduled list. A date exactly equal to now counts as due.
  if (!notification.fireDate || *notification.fireDate <= base::clock().now()) {
    presentLocalNotificationNow(notification);
    return;
  }
  scheduledNotifications_.push_back(notification);
}

void Application::presentLocalNotificationNow(const LocalNotification& notification) {
  presentedNotifications_.push_back(notification);
  // A notification that carries no number leaves the badge as it was.
  if (notification.applicationIconBadgeNumber) {
    badgeNumber_ = *notification.applicationIconBadgeNumber;
  }
  // The platform hands a notification to a running, active program at once.
  if (state_ == ApplicationState::Active && delegate_) {
    delegate_->applicationDidReceiveLocalNotification(*this, notification);
  }
}

void Application::deliverLocalNotification(const LocalNotification& notification) {
  if (delegate_) delegate_->applicationDidReceiveLocalNotification(*this, notification);
}

// Background -----------------------------------------------------------------

void Application::performBackgroundFetch(std::function<void(BackgroundFetchResult)> done) {
  if (!delegate_) {
    if (done) done(BackgroundFetchResult::NoData);
    return;
  }
  // Guards against a second answer in the same way as deliverRemoteNotification.
  auto answered = std::make_shared<bool>(false);
  delegate_->applicationPerformFetchWithCompletionHandler(
      *this, [answered, done](BackgroundFetchResult r) {
        if (*answered) {
          base::logWarning("ui") << "background fetch completion called twice";
          return;
        }
        *answered = true;
        if (done) done(r);
      });
}

Application::BackgroundTaskIdentifier Application::beginBackgroundTaskWithExpirationHandler(
    std::function<void()> handler) {
  // Identifiers count up from 1, so 0 stays free for kInvalidBackgroundTask. The counter is not
  // set back by resetForTesting, so an identifier from before a reset cannot end a later task.
  const auto id = nextTask_++;
  backgroundTasks_[id] = std::move(handler);
  return id;
}

void Application::endBackgroundTask(BackgroundTaskIdentifier task) {
  // An unknown or already ended identifier erases nothing.
  backgroundTasks_.erase(task);
}

void Application::expireBackgroundTasks() {
  // The map is moved out before any handler runs, so a handler may end its own task or begin
  // another without invalidating the loop. A task begun by a handler goes into the member map and
  // is not expired in this round.
  auto tasks = std::move(backgroundTasks_);
  // A moved-from map has unspecified contents; clearing it gives a known empty state.
  backgroundTasks_.clear();
  for (auto& [id, handler] : tasks) {
    if (handler) handler();
  }
}

// Status bar and rotation ----------------------------------------------------

void Application::setStatusBarStyleAnimated(StatusBarStyle style, bool animated) {
  (void)animated;
  statusBarStyle_ = style;
}

void Application::setStatusBarHiddenWithAnimation(bool hidden, bool animated) {
  (void)animated;
  // Setting the same value again must not trigger a layout of every window.
  if (statusBarHidden_ == hidden) return;
  statusBarHidden_ = hidden;
  for (Window* w : windows_) w->setNeedsLayout();
}

Rect Application::statusBarFrame() const {
  if (statusBarHidden_) return {};
  const Rect screen = Screen::mainScreen().bounds();
  // The screen bounds are taken as the portrait size, so landscape uses the height as the width: a
  // 320 by 480 screen gives a bar 480 wide.
  const double width = isLandscape(orientation_) ? screen.height : screen.width;
  return {0, 0, width, kStatusBarHeight};
}

void Application::drawStatusBar(gfx::GraphicsContext& ctx, const Rect& windowBounds) const {
  if (statusBarHidden_) return;
  const Color ink =
      statusBarStyle_ == StatusBarStyle::LightContent ? Color::white(1) : Color::black();
  gfx::TextStyle style;
  style.font = Font::boldSystem(12);
  style.alignment = TextAlignment::Center;
  style.maxLines = 1;
  // Saving and restoring keeps the ink colour and line width from leaking into what the caller
  // draws next.
  ctx.saveGState();
  ctx.setFillColor(ink);
  ctx.drawText("9:41", Rect(0, 3, windowBounds.width, 15), style);
  // Signal and battery marks, so that the bar reads as one.
  for (int i = 0; i < 5; ++i) ctx.fillEllipseInRect(Rect(6 + i * 7, 7, 5.5, 5.5));
  ctx.setStrokeColor(ink);
  ctx.setLineWidth(1);
  // Placed from the right edge: in a window 320 wide the outline spans x 290 to 312 and the filled
  // part 292 to 307.
  ctx.strokeRect(Rect(windowBounds.width - 30, 6, 22, 9));
  ctx.fillRect(Rect(windowBounds.width - 28, 8, 15, 5));
  ctx.restoreGState();
}

bool Application::rotateToInterfaceOrientation(InterfaceOrientation orientation, double duration) {
  // The device turns whether or not the interface follows.
  Device::currentDevice().setOrientation(deviceOrientationForInterface(orientation));
  Window* window = keyWindow_;
  if (!window || !window->rootViewController()) return false;
  // The controller that fills the screen decides.
  ViewController* top = window->rootViewController().get();
  // Climbs the chain of presented controllers. Off the pad every presentation counts as filling
  // the screen; on the pad the climb stops at the first one that is not FullScreen, leaving the
  // decision to the controller beneath it.
  while (top->presentedViewController() &&
         (top->presentedViewController()->modalPresentationStyle() ==
              ModalPresentationStyle::FullScreen ||
          !isPad())) {
    top = top->presentedViewController().get();
  }
  if (!top->shouldAutorotate() ||
      !(top->supportedInterfaceOrientations() & orientationMaskBit(orientation))) {
    return false;
  }
  // Checked after the controller has agreed, so turning to the current orientation returns true
  // without callbacks only if that orientation is supported.
  if (orientation == orientation_) return true;
  const InterfaceOrientation from = orientation_;
  // One list of strong references serves all three rounds of callbacks, so the same controllers
  // get each of them, even if one is dismissed during the turn.
  std::vector<std::shared_ptr<ViewController>> onScreen;
  forEachControllerOnScreen(*window->rootViewController(), [&](ViewController& vc) {
    if (auto s = vc.self<ViewController>()) onScreen.push_back(s);
  });
  // Runs while orientation_ and the window frames still hold their old values. The second round
  // follows once the windows have their new size and layout, and the last one receives the old
  // orientation.
  for (auto& vc : onScreen) vc->willRotateToInterfaceOrientationDuration(orientation, duration);
  orientation_ = orientation;
  const Rect screen = Screen::mainScreen().bounds();
  // The bounds are swapped for landscape, so a 320 by 480 screen gives windows of 480 by 320.
  const Rect turned = isLandscape(orientation) ? Rect(0, 0, screen.height, screen.width) : screen;
  for (Window* w : windows_) {
    w->setFrame(turned);
    w->layoutIfNeeded();
  }
  for (auto& vc : onScreen)
    vc->willAnimateRotationToInterfaceOrientationDuration(orientation, duration);
  for (auto& vc : onScreen) vc->didRotateFromInterfaceOrientation(from);
  return true;
}

// Windows ----------------------------------------------------------------

void Application::registerWindow(Window* window) {
  windows_.push_back(window);
}

void Application::unregisterWindow(Window* window) {
  std::erase(windows_, window);
  // Clearing the key window here keeps keyWindow from returning a pointer to a window that is
  // going away.
  if (keyWindow_ == window) keyWindow_ = nullptr;
}

// Registered windows stay in the list, since they are live objects this class does not own; only
// the choice of key window is dropped. The screen, first responder, keyboard and device are reset
// too, because they hold state outside this object.
void Application::resetForTesting() {
  delegate_.reset();
  state_ = ApplicationState::Inactive;
  openedURLs_.clear();
  openableSchemes_ = {"http", "https", "mailto", "tel", "sms"};
  badgeNumber_ = 0;
  registered_ = false;
  registrationPending_ = false;
  registrationRequests_ = 0;
  requestedTypes_ = 0;
  settings_.reset();
  scheduledNotifications_.clear();
  presentedNotifications_.clear();
  fetchInterval_ = kApplicationBackgroundFetchIntervalNever;
  backgroundTasks_.clear();
  networkActivityIndicatorVisible_ = false;
  idleTimerDisabled_ = false;
  statusBarStyle_ = StatusBarStyle::Default;
  statusBarHidden_ = false;
  orientation_ = InterfaceOrientation::Portrait;
  keyWindow_ = nullptr;
  ignoreDepth_ = 0;
  Screen::mainScreen().reset();
  detail::forceResignFirstResponder();
  Keyboard::resetForTesting();
  Device::currentDevice().resetForTesting();
}

}  // namespace ui
