/*
 * Turns the platform's calls about opened URLs, push registration, notifications and background
 * fetch into work for two collaborators, the handlers and the services. The calls arrive on the
 * main thread; whatever blocks on the Hub is queued elsewhere, and follow-ups that touch alerts or
 * the application object are posted back to the main run loop. Queued work captures shared
 * pointers and copies of its arguments, so it can outlive this object. The state kept here is
 * small: a login flag that the start-up controller reads and clears on activation, and a serial
 * queue that puts token uploads in order.
 */
#include "app/ORVAppOutsideEvents.h"

#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "app/ORVOutsideEventHandlers.h"
#include "app/ORVOutsideEventParsing.h"
#include "app/ORVProgramOutsideEventServices.h"
#include "platform/base/Log.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "platform/base/SerialQueue.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"
#include "shell/ORVLocalization.h"

namespace {

constexpr const char* kOutsideEventsLog = "app";

// The platform's raw token bytes as lower-case hexadecimal, as the Hub knows
// device tokens.
std::string hexOf(const std::string& bytes) {
  // The loop variable must stay unsigned: with a signed char, a byte from 0x80 up would shift to a
  // negative index. The byte 0xAF gives index 10, then 15, so "af"; an empty input gives an empty
  // text.
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(bytes.size() * 2);
  for (const unsigned char byte : bytes) {
    text.push_back(kDigits[byte >> 4]);
    text.push_back(kDigits[byte & 0x0f]);
  }
  return text;
}

}  // namespace

ORVAppOutsideEvents::ORVAppOutsideEvents(std::shared_ptr<ORVOutsideEventHandlers> handlers)
    : ORVAppOutsideEvents(std::move(handlers), std::make_shared<ORVProgramOutsideEventServices>()) {
}

// The token queue is the last member declared, so it is destroyed first, while the handlers and
// the services are still there.
ORVAppOutsideEvents::ORVAppOutsideEvents(std::shared_ptr<ORVOutsideEventHandlers> handlers,
                                         std::shared_ptr<ORVAppOutsideEventServices> services)
    : handlers_(std::move(handlers)),
      services_(std::move(services)),
      tokenQueue_(std::make_unique<base::SerialQueue>("orvane device token")) {}

// Defined here and not in the header, because destroying the unique_ptr needs the complete
// base::SerialQueue, which the header only forward-declares.
ORVAppOutsideEvents::~ORVAppOutsideEvents() = default;

// --- URLs ----------------------------------------------------------------------------------

bool ORVAppOutsideEvents::applicationOpenURL(ui::Application&, const std::string& url,
                                             const std::string&, const nlohmann::json&,
                                             const std::shared_ptr<ui::Window>& window,
                                             const std::shared_ptr<ui::NavigationController>&) {
  if (url.empty()) return false;

  // The login reply is tested before the URL is split, so a "location" parameter in such a reply
  // never moves the position.
  if (handlers_->isFacebookLoginReply(url)) {
    // Set before the work is queued: an activation that follows must already see the flag, or the
    // controller would start a Hub sync and hide the progress bar in the middle of the login.
    facebookLogin_.store(true);
    base::dispatchGlobal(base::QueuePriority::Default,
                         [handlers = handlers_, url] { handlers->handleFaceBookLogin(url); });
    return true;
  }

  const ORVOutsideEventParsing::UrlParts parts = ORVOutsideEventParsing::splitUrl(url);
  if (parts.host == kMailedRatingHost) {
    // The Hub checks that the query is a rating id before it asks anything.
    base::dispatchGlobal(base::QueuePriority::Default, [services = services_, query = parts.query] {
      // When the Hub refuses the rating the job ends silently: no alert and no sync. The caller
      // was already told true, since the URL was accepted before the request ran.
      if (!services->emailRecommendation(query)) return;
      base::RunLoop::main().post([services] {
        services->showAlert(ORVLocalization::localizedString(kMailedRatingAddedText), "",
                            ORVLocalization::localizedString("Ok"), {}, nullptr);
        services->manualAsyncWithHub();
      });
    });
    return true;
  }

  // There is no return in this branch, so an invitation link that also carries a location goes on
  // to impose it. The lambda keeps the window alive, and its root controller is read when the
  // dialog opens, not when the URL arrives.
  if (parts.host == kInviteFriendsHost) {
    base::RunLoop::main().post([handlers = handlers_, window] {
      handlers->startInviteFriendsDialog(window ? window->rootViewController() : nullptr);
    });
  }
  imposeLocationOfQuery(parts.query);
  return true;
}

void ORVAppOutsideEvents::imposeLocationOfQuery(const std::string& query) {
  // Just the first "location" parameter counts. A URL without one leaves the position as it is,
  // and nothing is logged.
  const auto value = ORVOutsideEventParsing::firstParameter(query, kLocationParameter);
  if (!value) return;
  // A link may carry anything: only a latitude and a longitude in range move
  // the position. The value is not logged (it may be a position).
  const auto coordinate = device::parseCoordinate(*value);
  if (!coordinate) {
    base::logWarning(kOutsideEventsLog)
        << "the location of an opened URL is not a latitude and a longitude "
           "in range; it is ignored";
    return;
  }
  services_->setFixedLocation(*coordinate);
}

// Runs on the caller's thread, unlike the login reply in applicationOpenURL, which is queued.
void ORVAppOutsideEvents::handleFaceBookLogin(const std::string& url) {
  handlers_->handleFaceBookLogin(url);
}

// --- Push registration --------------------------------------------------------------------

void ORVAppOutsideEvents::didRegisterForRemoteNotificationsWithDeviceToken(
    ui::Application&, const std::string& deviceToken) {
  // Posted before the token is looked at, so observers hear of the successful registration even
  // when the token is empty or was uploaded before.
  base::NotificationCenter::defaultCenter().post(kDidActivatePushNotifications);
  // The token addresses pushes to this device: a secret, so never in a log line.
  base::logInfo(kOutsideEventsLog)
      << "push notifications registered (the device token is not logged)";
  const std::string token = hexOf(deviceToken);
  if (token.empty()) return;
  // The language is read now, on the calling thread, and travels with the token; a language change
  // while the job waits is not picked up.
  tokenQueue_->async([handlers = handlers_, services = services_, token,
                      language = services_->currentUserLanguageString()] {
    // The comparison belongs inside the queued job. If the same token arrives twice, the second
    // job runs after the first has stored it and so sends nothing.
    if (services->storedDeviceToken() == token) return;
    if (!handlers->uploadDevice(token, language)) {
      base::logWarning(kOutsideEventsLog)
          << "the Hub did not take the device token; it is sent again at the "
             "next registration";
      return;
    }
    // Stored after the upload succeeded, never before: a failed upload leaves the old value in
    // place, so the next registration sees a difference and tries again.
    services->storeDeviceToken(token);
  });
}

void ORVAppOutsideEvents::didFailToRegisterForRemoteNotificationsWithError(ui::Application&,
                                                                           const std::string&) {
  base::NotificationCenter::defaultCenter().post(kFailedToActivatePushNotifications);
}

// --- Notifications ------------------------------------------------------------------------

void ORVAppOutsideEvents::checkLaunchOptionForRemoteNotification(
    ui::Application& app, const nlohmann::json& launchOptions) {
  // A launch without options may pass a JSON null; it ends here.
  if (!launchOptions.is_object()) return;
  const auto notification =
      launchOptions.find(ui::Application::kLaunchOptionsRemoteNotificationKey);
  if (notification == launchOptions.end() || notification->is_null()) return;
  didReceiveRemoteNotification(app, *notification);
}

void ORVAppOutsideEvents::didReceiveRemoteNotification(ui::Application& app,
                                                       const nlohmann::json& userInfo) {
  // The badge follows every push received, whatever the program's state and even if the message
  // itself is refused below.
  app.setApplicationIconBadgeNumber(ORVOutsideEventParsing::badgeOf(userInfo));

  // Both an active and a background program take this branch. The fetch's result is dropped, so a
  // failure has no effect here.
  if (app.applicationState() != ui::ApplicationState::Inactive) {
    base::dispatchGlobal(base::QueuePriority::Default,
                         [services = services_] { services->syncNotification(); });
    return;
  }
  // The user opened the program through the notification: show its message.
  const ORVOutsideEventParsing::PushMessageReading reading =
      ORVOutsideEventParsing::pushMessageOf(userInfo);
  if (!reading.message) {
    base::logWarning(kOutsideEventsLog)
        << "an opened push notification is ignored: " << reading.refusal;
    return;
  }
  handlers_->handleNotification(reading.message->type, reading.message->id);
}

void ORVAppOutsideEvents::didReceiveLocalNotification(ui::Application& app,
                                                      const ui::LocalNotification& notification) {
  // A reminder that fires while the program is in use is ignored; so is one whose user info lacks
  // the expected task.
  if (app.applicationState() != ui::ApplicationState::Inactive) return;
  const nlohmann::json& info = notification.userInfo;
  if (!info.is_object()) return;
  const auto task = info.find(kLocalNotificationTaskKey);
  if (task == info.end() || !task->is_string() || *task != kSyncTask) return;
  services_->showAlert("", ORVLocalization::localizedString(kUnsyncedChangesText),
                       ORVLocalization::localizedString("Later"),
                       {ORVLocalization::localizedString("Yes")},
                       [services = services_](int buttonIndex) {
                         // "Later" is the cancel button with index 0 and "Yes" the first other
                         // button with index 1, so adding a button ahead of "Yes" would shift this
                         // number.
                         if (buttonIndex == 1) services->manualAsyncWithHub();
                       });
}

// --- Background fetch ---------------------------------------------------------------------

void ORVAppOutsideEvents::performFetchWithCompletionHandler(
    ui::Application&, std::function<void(ui::BackgroundFetchResult)> done) {
  // The lambda is mutable so that the completion can be moved on to the main queue; in a const
  // lambda the move would quietly become a copy.
  base::dispatchGlobal(
      base::QueuePriority::High, [services = services_, done = std::move(done)]() mutable {
        const bool synced = services->pushToIOSBackgroundSync();
        // The application object belongs to the main thread.
        base::RunLoop::main().post([synced, done = std::move(done)] {
          // Calling an empty std::function throws, hence the test. NoData is never reported: a
          // sync that succeeds with nothing to send also counts as NewData.
          if (done) {
            done(synced ? ui::BackgroundFetchResult::NewData : ui::BackgroundFetchResult::Failed);
          }
        });
      });
}
