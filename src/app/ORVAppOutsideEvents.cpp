#include "app/ORVAppOutsideEvents.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "app/ORVOutsideEventHandlers.h"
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

// The host and the query text of a URL ("scheme://host/path?query#fragment");
// both empty when the URL has none.
struct UrlParts {
  std::string host;
  std::string query;
};

UrlParts splitUrl(std::string_view url) {
  UrlParts parts;
  if (const auto hash = url.find('#'); hash != std::string_view::npos) url = url.substr(0, hash);
  if (const auto mark = url.find('?'); mark != std::string_view::npos) {
    parts.query = std::string(url.substr(mark + 1));
    url = url.substr(0, mark);
  }
  const auto colon = url.find(':');
  if (colon == std::string_view::npos || colon == 0) return parts;
  for (const char c : url.substr(0, colon)) {
    const bool schemeChar = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                            (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
    if (!schemeChar) return parts;
  }
  std::string_view rest = url.substr(colon + 1);
  if (!rest.starts_with("//")) return parts;
  std::string_view authority = rest.substr(2, rest.find('/', 2) - 2);
  if (const auto at = authority.rfind('@'); at != std::string_view::npos) {
    authority = authority.substr(at + 1);
  }
  if (!authority.starts_with('[')) {
    if (const auto port = authority.rfind(':'); port != std::string_view::npos) {
      authority = authority.substr(0, port);
    }
  }
  parts.host = std::string(authority);
  return parts;
}

// The value of the first parameter named `name` of a query ("a=1&b=2"), or
// nothing.
std::optional<std::string> firstParameter(std::string_view query, std::string_view name) {
  while (true) {
    const auto amp = query.find('&');
    const std::string_view parameter = query.substr(0, amp);
    const auto equals = parameter.find('=');
    if (parameter.substr(0, equals) == name) {
      return equals == std::string_view::npos ? std::string()
                                              : std::string(parameter.substr(equals + 1));
    }
    if (amp == std::string_view::npos) return std::nullopt;
    query = query.substr(amp + 1);
  }
}

// The platform's raw token bytes as lower-case hexadecimal, as the Hub knows
// device tokens.
std::string hexOf(const std::string& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(bytes.size() * 2);
  for (const unsigned char byte : bytes) {
    text.push_back(kDigits[byte >> 4]);
    text.push_back(kDigits[byte & 0x0f]);
  }
  return text;
}

// A whole number of a push payload: a JSON integer, an integral JSON number
// or a decimal text; nothing for anything else.
std::optional<std::int64_t> integerOf(const nlohmann::json& value) {
  if (value.is_number_integer() && !value.is_number_unsigned()) return value.get<std::int64_t>();
  if (value.is_number_unsigned()) {
    const auto n = value.get<std::uint64_t>();
    if (n > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      return std::nullopt;
    }
    return static_cast<std::int64_t>(n);
  }
  if (value.is_number_float()) {
    const double d = value.get<double>();
    // 2^63 itself does not fit; every double below it that is integral does.
    if (!std::isfinite(d) || d != std::trunc(d) || d < -9.2233720368547758e18 ||
        d >= 9.2233720368547758e18) {
      return std::nullopt;
    }
    return static_cast<std::int64_t>(d);
  }
  if (value.is_string()) {
    const std::string& text = value.get_ref<const std::string&>();
    std::int64_t n = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
      return std::nullopt;
    }
    return n;
  }
  return std::nullopt;
}

// The payload's "aps"/"badge"; 0 when it is missing, null or not a number.
std::int64_t badgeOf(const nlohmann::json& userInfo) {
  if (!userInfo.is_object()) return 0;
  const auto aps = userInfo.find("aps");
  if (aps == userInfo.end() || !aps->is_object()) return 0;
  const auto badge = aps->find("badge");
  if (badge == aps->end() || !badge->is_number()) return 0;
  return integerOf(*badge).value_or(0);
}

}  // namespace

ORVAppOutsideEvents::ORVAppOutsideEvents(std::shared_ptr<ORVOutsideEventHandlers> handlers)
    : ORVAppOutsideEvents(std::move(handlers), std::make_shared<ORVProgramOutsideEventServices>()) {
}

ORVAppOutsideEvents::ORVAppOutsideEvents(std::shared_ptr<ORVOutsideEventHandlers> handlers,
                                         std::shared_ptr<ORVAppOutsideEventServices> services)
    : handlers_(std::move(handlers)),
      services_(std::move(services)),
      tokenQueue_(std::make_unique<base::SerialQueue>("orvane device token")) {}

ORVAppOutsideEvents::~ORVAppOutsideEvents() = default;

// --- URLs ----------------------------------------------------------------------------------

bool ORVAppOutsideEvents::applicationOpenURL(ui::Application&, const std::string& url,
                                             const std::string&, const nlohmann::json&,
                                             const std::shared_ptr<ui::Window>& window,
                                             const std::shared_ptr<ui::NavigationController>&) {
  if (url.empty()) return false;

  if (handlers_->isFacebookLoginReply(url)) {
    facebookLogin_.store(true);
    base::dispatchGlobal(base::QueuePriority::Default,
                         [handlers = handlers_, url] { handlers->handleFaceBookLogin(url); });
    return true;
  }

  const UrlParts parts = splitUrl(url);
  if (parts.host == kMailedRatingHost) {
    // The Hub checks that the query is a rating id before it asks anything.
    base::dispatchGlobal(base::QueuePriority::Default, [services = services_, query = parts.query] {
      if (!services->emailRecommendation(query)) return;
      base::RunLoop::main().post([services] {
        services->showAlert(ORVLocalization::localizedString(kMailedRatingAddedText), "",
                            ORVLocalization::localizedString("Ok"), {}, nullptr);
        services->manualAsyncWithHub();
      });
    });
    return true;
  }

  if (parts.host == kInviteFriendsHost) {
    base::RunLoop::main().post([handlers = handlers_, window] {
      handlers->startInviteFriendsDialog(window ? window->rootViewController() : nullptr);
    });
  }
  imposeLocationOfQuery(parts.query);
  return true;
}

void ORVAppOutsideEvents::imposeLocationOfQuery(const std::string& query) {
  const auto value = firstParameter(query, kLocationParameter);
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

void ORVAppOutsideEvents::handleFaceBookLogin(const std::string& url) {
  handlers_->handleFaceBookLogin(url);
}

// --- Push registration --------------------------------------------------------------------

void ORVAppOutsideEvents::didRegisterForRemoteNotificationsWithDeviceToken(
    ui::Application&, const std::string& deviceToken) {
  base::NotificationCenter::defaultCenter().post(kDidActivatePushNotifications);
  // The token addresses pushes to this device: a secret, so never in a log line.
  base::logInfo(kOutsideEventsLog)
      << "push notifications registered (the device token is not logged)";
  const std::string token = hexOf(deviceToken);
  if (token.empty()) return;
  tokenQueue_->async([handlers = handlers_, services = services_, token,
                      language = services_->currentUserLanguageString()] {
    if (services->storedDeviceToken() == token) return;
    if (!handlers->uploadDevice(token, language)) {
      base::logWarning(kOutsideEventsLog)
          << "the Hub did not take the device token; it is sent again at the "
             "next registration";
      return;
    }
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
  if (!launchOptions.is_object()) return;
  const auto notification =
      launchOptions.find(ui::Application::kLaunchOptionsRemoteNotificationKey);
  if (notification == launchOptions.end() || notification->is_null()) return;
  didReceiveRemoteNotification(app, *notification);
}

void ORVAppOutsideEvents::didReceiveRemoteNotification(ui::Application& app,
                                                       const nlohmann::json& userInfo) {
  app.setApplicationIconBadgeNumber(badgeOf(userInfo));

  if (app.applicationState() != ui::ApplicationState::Inactive) {
    base::dispatchGlobal(base::QueuePriority::Default,
                         [services = services_] { services->syncNotification(); });
    return;
  }
  // The user opened the program through the notification: show its message.
  // The payload comes from outside and the id goes into a request path, so
  // only a positive whole id and a whole type pass.
  const auto field = [&userInfo](const char* key) -> const nlohmann::json* {
    if (!userInfo.is_object()) return nullptr;
    const auto found = userInfo.find(key);
    return found == userInfo.end() ? nullptr : &*found;
  };
  const nlohmann::json* id = field("i");
  const auto messageId = id ? integerOf(*id) : std::nullopt;
  if (!messageId || *messageId <= 0) {
    base::logWarning(kOutsideEventsLog)
        << "an opened push notification whose message id is not a positive whole number is "
           "ignored";
    return;
  }
  const nlohmann::json* type = field("t");
  const auto messageType = type ? integerOf(*type) : std::nullopt;
  if (!messageType) {
    base::logWarning(kOutsideEventsLog)
        << "an opened push notification whose type is missing or not a whole number is ignored";
    return;
  }
  handlers_->handleNotification(*messageType, *messageId);
}

void ORVAppOutsideEvents::didReceiveLocalNotification(ui::Application& app,
                                                      const ui::LocalNotification& notification) {
  if (app.applicationState() != ui::ApplicationState::Inactive) return;
  const nlohmann::json& info = notification.userInfo;
  if (!info.is_object()) return;
  const auto task = info.find(kLocalNotificationTaskKey);
  if (task == info.end() || !task->is_string() || *task != kSyncTask) return;
  services_->showAlert("", ORVLocalization::localizedString(kUnsyncedChangesText),
                       ORVLocalization::localizedString("Later"),
                       {ORVLocalization::localizedString("Yes")},
                       [services = services_](int buttonIndex) {
                         if (buttonIndex == 1) services->manualAsyncWithHub();
                       });
}

// --- Background fetch ---------------------------------------------------------------------

void ORVAppOutsideEvents::performFetchWithCompletionHandler(
    ui::Application&, std::function<void(ui::BackgroundFetchResult)> done) {
  base::dispatchGlobal(
      base::QueuePriority::High, [services = services_, done = std::move(done)]() mutable {
        const bool synced = services->pushToIOSBackgroundSync();
        // The application object belongs to the main thread.
        base::RunLoop::main().post([synced, done = std::move(done)] {
          if (done) {
            done(synced ? ui::BackgroundFetchResult::NewData : ui::BackgroundFetchResult::Failed);
          }
        });
      });
}
