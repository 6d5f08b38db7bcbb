/*
 * Leads an opened push, and a promotion that a sync hands over, to the screen. A push first goes
 * through syncNotificationWithHub on a background queue, which reads the store and asks the Hub
 * only when needed; a sync comes in through showPromoNotification. Promotions from both meet in
 * showPromotion. A mutex-guarded count per Hub id, raised before the background work and lowered
 * on the main queue, keeps the same promotion from being shown by both. The time of the last shown
 * message is kept in the user defaults and holds back promotions that were not opened from the
 * message centre.
 */
#include "social/notifications/ORVHubNotificationPushController.h"

#include <atomic>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "hub/ORVHubNotification.h"
#include "hub/ORVHubObjectController.h"
#include "hub/ORVHubPersistController.h"
#include "hub/sync/ORVHubController.h"
#include "platform/base/Dates.h"
#include "platform/base/InstalledService.h"
#include "platform/base/Log.h"
#include "platform/base/Mutex.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "platform/base/SerialQueue.h"
#include "platform/base/UserDefaults.h"
#include "platform/ui/Screen.h"
#include "social/notifications/ORVNotificationAlertView.h"
#include "social/notifications/ORVNotificationAnalytics.h"
#include "social/notifications/ORVNotificationScreens.h"

namespace {

constexpr const char* kPushLog = "social.notifications";

// --- The analytics hook ----------------------------------------------------------------

base::InstalledService<ORVNotificationAnalytics>& analyticsSlot() {
  // Built on the first call, so the slot exists even when another file installs the hook during
  // static initialisation.
  static base::InstalledService<ORVNotificationAnalytics> analytics;
  return analytics;
}

// --- The notifications a push is fetching -------------------------------------------------

base::Mutex& fetchingMutex() {
  static base::Mutex mutex;
  return mutex;
}

// Counts instead of a plain set, because one id can be fetched by two pushes at once. Hold
// fetchingMutex() for every access.
std::map<std::int64_t, int>& fetchingSlot() {
  static std::map<std::int64_t, int> fetching;
  return fetching;
}

void beginPushFetch(std::int64_t hubId) {
  base::LockGuard lock(fetchingMutex());
  ++fetchingSlot()[hubId];
}

void endPushFetch(std::int64_t hubId) {
  base::LockGuard lock(fetchingMutex());
  auto& fetching = fetchingSlot();
  const auto at = fetching.find(hubId);
  // Two begins give 2; the first end leaves 1 and the id still counts as being fetched, the second
  // reaches 0 and removes it. The entry must go, since isPushFetching looks only for the key: one
  // left at 0 would keep that promotion from the alert. An end without a begin finds no entry and
  // changes nothing.
  if (at != fetching.end() && --at->second <= 0) fetching.erase(at);
}

bool isPushFetching(std::optional<std::int64_t> hubId) {
  // Without a Hub id there is nothing to match with a push, so the notification counts as not
  // being fetched.
  if (!hubId) return false;
  base::LockGuard lock(fetchingMutex());
  return fetchingSlot().count(*hubId) != 0;
}

// --- Helpers -----------------------------------------------------------------------------

// The badge and "notifChange", on the main queue.
void postNotificationChange() {
  // Queued because syncNotificationWithHub calls this from a background thread. The reset comes
  // first, so listeners to "notifChange" run after it.
  base::RunLoop::main().post([] {
    ORVHubObjectController::sharedInstance()->resetHasNewNotification();
    base::NotificationCenter::defaultCenter().post("notifChange");
  });
}

// The screens of the notification list module, or null with one logged line
// per process.
std::shared_ptr<ORVNotificationScreens> notificationScreens() {
  auto screens = ORVNotificationScreens::installed();
  if (!screens) {
    static std::atomic<bool> logged{false};
    // exchange returns the old value, so just one caller sees false and logs, even when several
    // threads arrive together.
    if (!logged.exchange(true)) {
      base::logWarning(kPushLog)
          << "the notification list and the opt-in page are not part of this program";
    }
  }
  return screens;
}

// A record that a fetch could not fill lacks its message and cannot be
// stored (the column is NOT NULL); anything else is written now.
void store(ORVHubNotification& notification) {
  // Both conditions are needed to skip: a record with a local id is written even when its message
  // is empty, and so is a new record that has a message.
  if (notification.message().empty() && !notification.id()) {
    base::logInfo(kPushLog) << "notification " << notification.hubID().value_or(0)
                            << " was not fetched; nothing stored";
    return;
  }
  ORVHubPersistController::sharedInstance()->persist(notification);
}

bool hasText(const std::optional<std::string>& text) {
  return text && !text->empty();
}

}  // namespace

void ORVNotificationAnalytics::install(std::shared_ptr<ORVNotificationAnalytics> analytics) {
  analyticsSlot().install(std::move(analytics));
}

std::shared_ptr<ORVNotificationAnalytics> ORVNotificationAnalytics::installed() {
  return analyticsSlot().get();
}

void ORVHubNotificationPushController::install() {
  // The instance adds no state of its own; it is there to give the fetch a virtual
  // showPromoNotification to call.
  ORVHubNotificationController::setPromotionAlert(
      std::make_shared<ORVHubNotificationPushController>());
}

void ORVHubNotificationPushController::handleNotification(std::int64_t type, std::int64_t messageId,
                                                          bool openedFromMessageCenter,
                                                          std::function<void()> completion) {
  if (type == ORVHubNotification::kPromotion || type == ORVHubNotification::kOptInPage) {
    // Must come before the block is queued: the fetch inside it may hand this very promotion to
    // showPromoNotification, which has to find the id marked by then. The matching endPushFetch is
    // in the main-queue block below.
    beginPushFetch(messageId);
    base::dispatchGlobal(base::QueuePriority::Default, [type, messageId, openedFromMessageCenter,
                                                        completion = std::move(completion)] {
      auto notification = syncNotificationWithHub(messageId, static_cast<std::int32_t>(type));
      base::RunLoop::main().post([type, messageId, openedFromMessageCenter, completion,
                                  notification = std::move(notification)] {
        endPushFetch(messageId);
        // The opening is logged before the show call logs the showing, so the steps keep their
        // order.
        if (openedFromMessageCenter) notification->logOpenBySwipeInMessageCenter();
        // The branch goes by the push's type; showPromotion and showArventoNotification test the
        // record's own type again and return when it differs.
        if (type == ORVHubNotification::kPromotion) {
          showPromotion(notification, openedFromMessageCenter);
        } else {
          showArventoNotification(notification, openedFromMessageCenter);
        }
        if (completion) completion();
      });
    });
    return;
  }
  // Posted before the fetch is queued, so that a "notifChange" from syncNotificationWithHub lines
  // up behind it on the main queue and finds the list already open.
  base::RunLoop::main().post([] {
    if (const auto screens = notificationScreens()) {
      screens->showNotificationListWithActivityIndicator(true);
    }
  });
  base::dispatchGlobal(base::QueuePriority::Default,
                       [type, messageId, completion = std::move(completion)] {
                         syncNotificationWithHub(messageId, static_cast<std::int32_t>(type));
                         // Calling an empty std::function throws, so an empty completion is not
                         // posted at all.
                         if (completion) base::RunLoop::main().post(completion);
                       });
}

std::shared_ptr<ORVHubNotification> ORVHubNotificationPushController::syncNotificationWithHub(
    std::int64_t hubId, std::int32_t type) {
  auto notification = ORVHubNotification::init();
  notification->setPersisted(true);
  notification->setHubID(hubId);
  notification->setType(type);
  notification->setPersisted(false);
  const auto hub = ORVHubPersistController::sharedInstance();
  hub->refresh(*notification);
  // A local id after the refresh is the sign that the store had a row for this Hub id.
  if (notification->id()) {
    // Stored already: no request for it, only the counts and the list.
    ORVHubObjectController::sharedInstance()->updateFollowStat();
    postNotificationChange();
    return notification;
  }
  const auto controller = ORVHubController::sharedInstance();
  // A missing controller counts as a failed fetch; the && keeps it from being dereferenced.
  const bool fetched = controller && controller->syncSingleNotification(hubId);
  if (!fetched) {
    base::logInfo(kPushLog) << "notification " << hubId << " could not be fetched";
    // The list's activity indicator ends with "notifChange".
    postNotificationChange();
  }
  // The fetch returns only success or failure, so the contents reach this object through a second
  // read of the store.
  hub->refresh(*notification);
  return notification;
}

void ORVHubNotificationPushController::showPromotion(
    const std::shared_ptr<ORVHubNotification>& notification, bool openedFromMessageCenter) {
  if (!notification) return;
  // Off the main thread the call queues itself with the same arguments and returns. The lambda's
  // shared pointer keeps the record alive until then.
  if (!base::RunLoop::isMainThread()) {
    base::RunLoop::main().post([notification, openedFromMessageCenter] {
      showPromotion(notification, openedFromMessageCenter);
    });
    return;
  }
  if (notification->type() != ORVHubNotification::kPromotion) return;
  auto& defaults = base::UserDefaults::standard();
  const double now = base::dates::toReferenceDate(base::dates::now());
  if (!openedFromMessageCenter) {
    const double last = defaults.doubleForKey(kLastMessageShownKey);
    // With the last message at 1000 s, a promotion at 44199 s is 43199 s later and is dropped; at
    // 44200 s the difference is 43200, no longer less, and it is shown. A dropped one returns
    // before markAsRed and store.
    if (now - last < kPromotionInterval) {
      base::logInfo(kPushLog) << "promotion " << notification->hubID().value_or(0)
                              << " not shown: a message was shown less than 12 hours ago";
      return;
    }
  }
  // Also set for a promotion opened from the message centre, so that one starts the interval for
  // the next that comes by itself.
  defaults.setDouble(kLastMessageShownKey, now);
  if (!notification->message().empty()) {
    if (const auto analytics = ORVNotificationAnalytics::installed()) {
      // A record that is not stored yet has no local id and is reported without a label.
      const auto localId = notification->id();
      analytics->trackWebEventActionLabelValue(
          "notification", "showing_alert",
          localId ? std::optional<std::string>(std::to_string(*localId)) : std::nullopt, -1);
    }
    if (openedFromMessageCenter) {
      notification->logShownOnDeviceAfterSwipeInMessageCenter();
    } else {
      notification->logShownAfterSync();
    }
    ORVNotificationAlertView::alertForNotification(notification)->show();
  }
  // Marked before it is stored, so that the row is written as read.
  notification->markAsRed();
  store(*notification);
}

// Works like showPromotion, but without the minimum interval and without an analytics event.
void ORVHubNotificationPushController::showArventoNotification(
    const std::shared_ptr<ORVHubNotification>& notification, bool openedFromMessageCenter) {
  if (!notification) return;
  if (!base::RunLoop::isMainThread()) {
    base::RunLoop::main().post([notification, openedFromMessageCenter] {
      showArventoNotification(notification, openedFromMessageCenter);
    });
    return;
  }
  if (notification->type() != ORVHubNotification::kOptInPage) return;
  // Without an address nothing is logged or opened, yet the record is still marked read and stored
  // below.
  if (const auto url = notification->btnOKURL(); hasText(url)) {
    if (openedFromMessageCenter) {
      notification->logShownOnDeviceAfterSwipeInMessageCenter();
    } else {
      notification->logShownAfterSync();
    }
    // A phone, or a device that cannot tell; a tablet shows nothing.
    if (!ui::isPad()) {
      if (const auto screens = notificationScreens()) {
        screens->showOptInScreenIfRequiredFromSource(ORVNotificationScreens::kSourceNotification,
                                                     *url);
      }
    }
  }
  notification->markAsRed();
  store(*notification);
  // The stored row ends read and waiting to be reported to the Hub.
  if (const auto hubId = notification->hubID()) {
    ORVHubObjectController::markSingleNotificationsAsRed(*hubId);
  }
}

void ORVHubNotificationPushController::showPromoNotification(
    const std::shared_ptr<ORVHubNotification>& notification, bool openedFromMessageCenter) {
  // The mark is tested at hand-over, on the caller's thread, which is why the counts need a mutex.
  if (!notification || isPushFetching(notification->hubID())) return;
  base::RunLoop::main().post([notification, openedFromMessageCenter] {
    showPromotion(notification, openedFromMessageCenter);
  });
}
