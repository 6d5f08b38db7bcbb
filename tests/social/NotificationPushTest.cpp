// Opened pushes and fetched promotions: the 12-hour gate between promotions
// a sync brought (on the virtual clock), the promotion alert's buttons, the
// opt-in page on a phone and nothing on a tablet, pushes of stored or other
// notifications, a fetch that fails, and the download of a promotion's
// picture for its row.
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "hub/HubFacadeFakes.h"
#include "hub/ORVHubNotification.h"
#include "hub/ORVHubNotificationController.h"
#include "hub/ORVHubPersistController.h"
#include "hub/ORVHubSyncPolicyController.h"
#include "hub/ORVHubSyncThread.h"
#include "hub/sync/ORVHubChangeSetRecords.h"
#include "hub/sync/ORVHubController.h"
#include "hub/sync/ORVHubFacadeNeighbours.h"
#include "platform/base/Clock.h"
#include "platform/base/Dates.h"
#include "platform/base/Log.h"
#include "platform/base/Mutex.h"
#include "platform/base/RunLoop.h"
#include "platform/base/SerialQueue.h"
#include "platform/base/UserDefaults.h"
#include "platform/gfx/BitmapContext.h"
#include "platform/gfx/ImageIO.h"
#include "platform/net/support/TestHttpServer.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/UITesting.h"
#include "social/notifications/ORVHubNotificationImageDownload.h"
#include "social/notifications/ORVHubNotificationPushController.h"
#include "social/notifications/ORVNotificationAlertView.h"
#include "social/notifications/ORVNotificationAnalytics.h"
#include "social/notifications/ORVNotificationScreens.h"
#include "support/TempDir.h"

namespace {

using hubtest::NotificationCounter;

// The sync's neighbours with the single notification fetched, as in the
// program.
class PushTestNeighbours final : public ORVHubFacadeNeighbours {
 public:
  // Passes the fetch on to the real notification controller, so the request reaches the scripted
  // peer and the reply takes the production path into the database. The caller learns only whether
  // it succeeded.
  bool getSingleNotification(std::int64_t notificationId) override {
    return ORVHubNotificationController::getSingleNotification(notificationId).success();
  }
};

// Counts the forced pushes the read marks ask for (instead of syncing).
class PushTestSyncThread final : public ORVHubSyncThread {
 public:
  std::int32_t syncInterval() override { return 18000; }
  // Left empty so that a sync asked for here sends no request of its own, which would use up or
  // miss the rows scripted for the peer.
  void manualAsyncWithHub() override {}
  void forcedAsyncPushToHub() override { ++forcedPushes; }
  // Atomic because the count can be raised on another thread while the test reads it. It is not
  // reset between the pushes of one test, so compare it with a value taken beforehand.
  std::atomic<int> forcedPushes = 0;
};

// Records the web events, "category|action|label|value". Main thread.
class RecordingNotificationAnalytics final : public ORVNotificationAnalytics {
 public:
  void trackWebEventActionLabelValue(const std::string& category, const std::string& action,
                                     const std::optional<std::string>& label,
                                     std::int64_t value) override {
    // A missing label is written as "-", which keeps it apart from an empty one. An alert shown
    // for the row with local id 5 gives "notification|showing_alert|5|-1".
    events.push_back(category + "|" + action + "|" + label.value_or("-") + "|" +
                     std::to_string(value));
  }
  std::vector<std::string> events;
};

// Records the screens opened. Main thread.
class RecordingNotificationScreens final : public ORVNotificationScreens {
 public:
  void showNotificationListWithActivityIndicator(bool showActivityIndicator) override {
    calls.push_back(std::string("list") + (showActivityIndicator ? " with indicator" : ""));
  }
  void showOptInScreenIfRequiredFromSource(int source, const std::string& customURL) override {
    calls.push_back("opt-in " + std::to_string(source) + " " + customURL);
  }
  std::vector<std::string> calls;
};

// A reply element of a notification (JSON text).
std::string pushElement(std::int64_t id, int type, const std::string& message,
                        const std::string& extra = "") {
  // The message is pasted in without escaping, so it must not contain quotes or backslashes.
  // `extra` must be one or more complete JSON members without a leading comma, since the comma is
  // added here. The tests use type 7 for promotions and type 10 for opt-in pushes.
  return "{\"id\": " + std::to_string(id) + ", \"message\": \"" + message +
         "\", \"mapobjId\": 0, \"createdOn\": 1700000000, \"status\": 0, \"userIdAbout\": null, "
         "\"textId\": 1, \"type\": " +
         std::to_string(type) +
         ", \"picUrl\": null, \"btn1Text\": \"Later\", \"btn2Text\": \"Show me\", "
         "\"btn2Url\": \"https://example.org/offer\", \"expiresOn\": null" +
         (extra.empty() ? "" : ", " + extra) + "}";
}

// A reply table row: `call` answered with those notifications and no users.
std::string pushRow(const std::string& call, const std::vector<std::string>& elements) {
  std::string list;
  // The separator is written only once the list has content, so one element gets no comma and an
  // empty vector gives a valid empty array.
  for (const auto& element : elements) list += (list.empty() ? "" : ", ") + element;
  return "{\"call\": \"" + call +
         "\", \"envelope\": {\"success\": true, \"return\": {\"notifications\": [" + list +
         "], \"users\": []}}}";
}

// Runs the real push and notification controllers against a test database and a scripted peer,
// with recorders in place of analytics, screens and the sync thread. A test that fetches calls
// startSync() and then startPeer() before its first push. Tests that build an alert from stored()
// need neither.
class NotificationPushTest : public hubtest::FacadeTest {
 protected:
  void SetUp() override {
    FacadeTest::SetUp();
    ui::testing::resetForTesting();
    // The controllers and recorders installed from here on are process-wide, so each test puts in
    // its own and TearDown() takes the recorders out again. The fixture keeps its own pointers to
    // them to read what was recorded.
    ORVHubNotificationPushController::install();
    analytics_ = std::make_shared<RecordingNotificationAnalytics>();
    ORVNotificationAnalytics::install(analytics_);
    screens_ = std::make_shared<RecordingNotificationScreens>();
    ORVNotificationScreens::install(screens_);
  }
  void TearDown() override {
    // Work still queued may use the controller, the recorders and the database, so it has to
    // finish before these are removed. The queues come first and the main loop second, because
    // background work can hand its result to the main loop.
    base::drainGlobalQueues();
    base::RunLoop::main().pump();
    // Null in the tests that did not call startSync(). Where it is set, it is stopped before the
    // shared instance is cleared.
    if (controller_) {
      controller_->stop();
      ORVHubController::setSharedInstance(nullptr);
    }
    ORVHubSyncPolicyController::setSyncThread(nullptr);
    ORVHubNotificationController::setPromotionAlert(nullptr);
    ORVNotificationAnalytics::install(nullptr);
    ORVNotificationScreens::install(nullptr);
    ui::testing::resetForTesting();
    // Last, in the reverse order of SetUp(), because the parts removed above were built on what
    // the base fixture provides.
    FacadeTest::TearDown();
  }

  // A sync controller that fetches single notifications; the read marks'
  // forced pushes are only counted.
  void startSync() {
    controller_ = std::make_shared<ORVHubController>(std::make_shared<ORVHubChangeSetRecords>(),
                                                     std::make_shared<PushTestNeighbours>());
    ORVHubController::setSharedInstance(controller_);
    // The policy controller is a shared instance, so it is given this test's counting thread and a
    // fixed network state. The outcome then does not depend on an earlier test or on the machine's
    // connection.
    ORVHubSyncPolicyController::setSyncThread(syncThread_);
    ORVHubSyncPolicyController::sharedInstance()->setNetStatus(
        ORVHubSyncPolicyController::kNetWifi);
  }

  // Handles an opened push and runs the main loop until it was handled.
  bool push(std::int64_t type, std::int64_t id, bool openedFromMessageCenter = true) {
    // Set by the completion callback, which has to run after a failed fetch too: the test with the
    // 500 answer also expects true from here. False means the callback did not come while
    // runMainUntil() was waiting.
    bool handled = false;
    ORVHubNotificationPushController::handleNotification(type, id, openedFromMessageCenter,
                                                         [&handled] { handled = true; });
    const bool done = runMainUntil([&handled] { return handled; });
    // One more turn of the main loop, for alerts and notifications that were posted around the
    // time of the callback.
    base::RunLoop::main().pump();
    return done;
  }

  // The steps recorded for a notification, "3,4,7" ("" for none).
  std::string steps(std::int64_t hubId) {
    // The inner select puts the steps in the order they were inserted, so the text shows the
    // sequence as well as the set. Without any step group_concat gives NULL, which text() turns
    // into "".
    return text(
        "select group_concat(notifstep_step_id, ',') from (select notifstep_step_id from "
        "Notification_step where notifstep_id=" +
        std::to_string(hubId) + " order by rowid)");
  }
  // "status/state" of the stored row ("" when not stored).
  std::string row(std::int64_t hubId) {
    // Status 1 with persist state 3 reads "1/3". In the expectations below the status turns to 1
    // once read, and state 3 means that the read mark still has to go to the Hub. In SQL a NULL in
    // either column makes the whole result NULL, which reads like a row that is not stored.
    return text(
        "select notif_status || '/' || notif_persistState from Notification where "
        "notif_hub_id=" +
        std::to_string(hubId));
  }
  // A stored notification, read back as the facade would.
  std::shared_ptr<ORVHubNotification> stored(std::int64_t hubId, int type,
                                             const std::optional<std::string>& cancelText,
                                             const std::optional<std::string>& okText,
                                             const std::optional<std::string>& url) {
    auto notification = ORVHubNotification::init();
    // Keep this order: the setters run with the persisted flag on, and the flag is cleared before
    // persist() writes the row. The picture test brackets its setters in the same way but does not
    // store the object.
    notification->setPersisted(true);
    notification->setHubID(hubId);
    notification->setType(type);
    notification->setMessage("Offer " + std::to_string(hubId));
    notification->setBtnCancelText(cancelText);
    notification->setBtnOKText(okText);
    notification->setBtnOKURL(url);
    notification->setCurrentState(0);
    notification->setPersisted(false);
    hub_->persist(*notification);
    return notification;
  }
  static std::vector<std::string> alertMessages() {
    std::vector<std::string> messages;
    for (const auto& alert : ui::testing::visibleAlerts()) messages.push_back(alert->message());
    return messages;
  }
  // Needed between the phases of a test, since an alert left open would turn up again in the next
  // alertMessages(). It closes the alert directly and does not go through pressAlertButton() as
  // the button tests do.
  static void dismissAlerts() {
    for (const auto& alert : ui::testing::visibleAlerts()) {
      alert->dismissWithClickedButtonIndexAnimated(alert->cancelButtonIndex(), false);
    }
  }

  std::shared_ptr<RecordingNotificationAnalytics> analytics_;
  std::shared_ptr<RecordingNotificationScreens> screens_;
  std::shared_ptr<PushTestSyncThread> syncThread_ = std::make_shared<PushTestSyncThread>();
  std::shared_ptr<ORVHubController> controller_;
};

TEST_F(NotificationPushTest, PromotionsOfSyncsShowOneAlertIn12HoursThoseOfPushesAlways) {
  // The clock is declared before the override that refers to it, so it is destroyed after it. Both
  // are gone when the test body ends, so TearDown() runs on the real clock.
  base::VirtualClock clock(1'750'000'000.0);
  base::ScopedClockOverride useClock(clock);
  startSync();
  // The three list answers share one call name and are told apart by their order alone: 801 and
  // 802 for the first sync, 803 for the second, 804 for the third. The last row answers the single
  // fetch of 805.
  startPeer("[" +
            pushRow("POST user/notification/get",
                    {pushElement(801, 7, "First offer"), pushElement(802, 7, "Second offer")}) +
            ", " + pushRow("POST user/notification/get", {pushElement(803, 7, "Third offer")}) +
            ", " + pushRow("POST user/notification/get", {pushElement(804, 7, "Fourth offer")}) +
            ", " + pushRow("POST user/notification/805/get", {pushElement(805, 7, "Fifth offer")}) +
            "]");

  // The fetch stores the notifications, and the alert appears when the main loop runs, hence the
  // pump before looking. Showing 801 closes the gate at once: for 802, from the same answer, 0
  // seconds have passed.
  ASSERT_TRUE(ORVHubNotificationController::getNotification(0).success());
  ui::testing::pump();
  EXPECT_EQ(alertMessages(), std::vector<std::string>{"First offer"});
  EXPECT_EQ(row(801), "1/0") << "shown, so read";
  EXPECT_EQ(steps(801), "10,7");
  EXPECT_EQ(row(802), "0/0") << "within 12 hours: neither shown nor read";
  EXPECT_EQ(steps(802), "");
  // The gate's memory is a user default, not a field of an alert or controller. It is kept in
  // reference-date seconds, so the virtual time has to be converted before comparing.
  EXPECT_DOUBLE_EQ(base::UserDefaults::standard().doubleForKey(
                       ORVHubNotificationPushController::kLastMessageShownKey),
                   base::dates::toReferenceDate(clock.now()));
  ASSERT_EQ(analytics_->events.size(), 1u);
  // The label is the local row id, not the Hub id 801, so it has to be looked up in the database.
  EXPECT_EQ(analytics_->events[0], "notification|showing_alert|" +
                                       text("select notif_id from Notification where "
                                            "notif_hub_id=801") +
                                       "|-1");
  dismissAlerts();

  // One second short of 12 hours: still nothing; at 12 hours the next one.
  clock.advance(ORVHubNotificationPushController::kPromotionInterval - 1);
  ASSERT_TRUE(ORVHubNotificationController::getNotification(0).success());
  ui::testing::pump();
  EXPECT_TRUE(alertMessages().empty());
  EXPECT_EQ(row(803), "0/0");
  // The gate counts from the last promotion shown, not the last one received: 803 arrived 43199
  // seconds after 801 without moving the stored time, so one more second reaches 43200. The alert
  // is then for 804, as 803 is not taken up again later.
  clock.advance(1);
  ASSERT_TRUE(ORVHubNotificationController::getNotification(0).success());
  ui::testing::pump();
  EXPECT_EQ(alertMessages(), std::vector<std::string>{"Fourth offer"});
  EXPECT_EQ(steps(804), "10,7");
  dismissAlerts();

  // Opened from the notification centre right after: shown all the same,
  // fetched once and shown once.
  clock.advance(60);
  ASSERT_TRUE(push(7, 805));
  EXPECT_EQ(alertMessages(), std::vector<std::string>{"Fifth offer"});
  // The steps tell the two ways in apart: 10,7 for a promotion a sync brought, 3,4,7 for an opened
  // push. The single 7 also shows that fetching 805 did not raise a second alert through the
  // sync's path.
  EXPECT_EQ(steps(805), "3,4,7");
  EXPECT_EQ(row(805), "1/0");
  EXPECT_EQ(row(802), "0/0") << "the gated promotion stays unread";
  // The text after << is evaluated only when the check fails, so front() is not called on an empty
  // list. With no failures and no rows left, the four scripted answers were each used once.
  EXPECT_TRUE(peer_->failures().empty()) << peer_->failures().front();
  EXPECT_EQ(peer_->rowsLeft(), 0u);
}

TEST_F(NotificationPushTest, TheOpenButtonFollowsTheCancelButtonAndOpensOnlyWebAddresses) {
  struct Case {
    const char* name;
    std::optional<std::string> cancelText;
    std::optional<std::string> okText;
    std::string url;
    // Index of the button to press. With a cancel text the cancel button is 0 and the open button
    // 1. Without one the open button moves to 0, so code that assumes index 1 would miss it.
    int press;
    bool opens;
    // Step 9 stands for an address that was really opened and step 8 for cancel. A refused address
    // leaves no step, although the analytics event still reports the open action, because the
    // event follows the button and not its effect.
    const char* step;
    const char* action;
  };
  const Case cases[] = {
      {"open of two", "Later", "Show me", "https://example.org/offer", 1, true, "9",
       ORVNotificationAlertView::kOpenAction},
      {"cancel of two", "Later", "Show me", "https://example.org/offer", 0, false, "8",
       ORVNotificationAlertView::kCancelAction},
      {"only the open button", std::nullopt, "Show me", "http://example.org/offer", 0, true, "9",
       ORVNotificationAlertView::kOpenAction},
      {"not an address", std::nullopt, "Show me", "not an address", 0, false, "",
       ORVNotificationAlertView::kOpenAction},
      {"a file", "Later", "Show me", "file:///etc/passwd", 1, false, "",
       ORVNotificationAlertView::kOpenAction},
      {"a mail address", "Later", "Show me", "mailto:ana@example.org", 1, false, "",
       ORVNotificationAlertView::kOpenAction},
      {"no host", "Later", "Show me", "https:///offer", 1, false, "",
       ORVNotificationAlertView::kOpenAction},
  };
  std::int64_t hubId = 600;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new Hub id for each case, from 601 on, so the steps and the row read below belong to this
    // case alone.
    ++hubId;
    const auto notification = stored(hubId, 7, c.cancelText, c.okText, c.url);
    const auto alert = ORVNotificationAlertView::alertForNotification(notification);
    alert->show();
    ASSERT_EQ(alert->numberOfButtons(), c.cancelText ? 2 : 1);
    EXPECT_EQ(alert->buttonTitleAtIndex(alert->openButtonIndex()), "Show me");
    EXPECT_EQ(alert->title(), "");
    EXPECT_EQ(alert->message(), "Offer " + std::to_string(hubId));
    // The list of opened addresses grows over the cases, so the check is against its size before
    // the press. The events are cleared instead, which leaves just those of this press.
    const auto opened = ui::Application::sharedApplication().openedURLs().size();
    analytics_->events.clear();

    ASSERT_TRUE(ui::testing::pressAlertButton(*alert, c.press));
    // The press leaves work on the background queues, so they are drained before the steps and the
    // row are read. The pump then runs what was handed to the main loop.
    base::drainGlobalQueues();
    ui::testing::pump();
    EXPECT_FALSE(alert->isVisible());
    const auto& urls = ui::Application::sharedApplication().openedURLs();
    if (c.opens) {
      ASSERT_EQ(urls.size(), opened + 1);
      EXPECT_EQ(urls.back(), c.url);
    } else {
      EXPECT_EQ(urls.size(), opened);
    }
    EXPECT_EQ(steps(hubId), c.step);
    EXPECT_EQ(row(hubId), "1/3") << "read, and the mark waits for the next sync";
    EXPECT_EQ(analytics_->events,
              std::vector<std::string>{std::string("notification|") + c.action + "|" +
                                       std::to_string(notification->id().value_or(-1)) + "|-1"});
  }
}

TEST_F(NotificationPushTest, ThePromotionAlertShowsTheMessageOverItsTwoButtons) {
  const auto screen = std::make_shared<ui::ViewController>();
  screen->view()->setBackgroundColor(ui::Color::white(1));
  const auto window = ui::testing::showInWindow(screen);
  auto notification = stored(650, 7, "Later", "Show me", "https://example.org/cruise");
  // The alert must show this longer text and not the "Offer 650" that stored() set.
  notification->setMessage(
      "Porto by night: 20 % off the river cruise along the Douro, with a glass of port at "
      "the Ribeira quay. Only this week!");
  ORVHubNotificationPushController::showPromotion(notification, true);
  ui::testing::pump();
  const auto alert = ui::testing::topAlert();
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->message(), notification->message());
  EXPECT_EQ(alert->buttonTitleAtIndex(alert->cancelButtonIndex()), "Later");
  EXPECT_EQ(alert->buttonTitleAtIndex(1), "Show me");
  const std::string path = orvtest::outputDirectory("social") + "/promotion_alert.png";
  // The picture is written for people to look at. The test checks that it could be written, not
  // what it contains.
  ASSERT_TRUE(window->writeSnapshot(path)) << path;
  // No step 3 here, unlike the 3,4,7 of a full push: it belongs to handleNotification(), which
  // this test bypasses by calling showPromotion() directly.
  EXPECT_EQ(steps(650), "4,7");
  EXPECT_EQ(row(650), "1/0") << "shown: read; the Hub hears of it with a button";
}

TEST_F(NotificationPushTest, APromotionWithoutButtonTextsStillGetsAButtonThatCloses) {
  const auto notification = stored(640, 7, std::nullopt, std::nullopt, std::nullopt);
  const auto alert = ORVNotificationAlertView::alertForNotification(notification);
  alert->show();
  ASSERT_EQ(alert->numberOfButtons(), 1);
  EXPECT_EQ(alert->buttonTitleAtIndex(0), "OK");
  ASSERT_TRUE(ui::testing::pressAlertButton(*alert, 0));
  base::drainGlobalQueues();
  ui::testing::pump();
  EXPECT_FALSE(alert->isVisible());
  EXPECT_EQ(steps(640), "") << "no address: nothing opened";
  EXPECT_EQ(row(640), "1/3");
}

TEST_F(NotificationPushTest, AnOptInPushShowsThePageOnAPhoneAndNothingOnATabletBothMarkedRead) {
  startSync();
  startPeer("[" + pushRow("POST user/notification/901/get", {pushElement(901, 10, "Join us")}) +
            ", " + pushRow("POST user/notification/902/get", {pushElement(902, 10, "Join us")}) +
            "]");
  struct Case {
    std::int64_t id;
    ui::UserInterfaceIdiom idiom;
    std::vector<std::string> screens;
  };
  const Case cases[] = {
      {901, ui::UserInterfaceIdiom::Phone, {"opt-in 2 https://example.org/offer"}},
      {902, ui::UserInterfaceIdiom::Pad, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    ui::Application::sharedApplication().setUserInterfaceIdiom(c.idiom);
    screens_->calls.clear();
    // The count runs on over both cases, so each one compares with its own start. The check below
    // asks for an increase and not an exact number, as one push may ask for more than one forced
    // sync.
    const int forced = syncThread_->forcedPushes.load();
    ASSERT_TRUE(push(10, c.id));
    EXPECT_EQ(screens_->calls, c.screens);
    EXPECT_TRUE(alertMessages().empty());
    // The same steps on both devices: the tablet skips the page but not the bookkeeping, so the
    // Hub hears that the notification was read in either case.
    EXPECT_EQ(steps(c.id), "3,4,7");
    EXPECT_EQ(row(c.id), "1/3") << "read, and the mark waits for the next sync";
    EXPECT_GT(syncThread_->forcedPushes.load(), forced);
  }
  EXPECT_TRUE(peer_->failures().empty()) << peer_->failures().front();
}

TEST_F(NotificationPushTest, APushOfAStoredNotificationAsksNoServerAndPostsTheChange) {
  startSync();
  // An empty script has no answer for any call. Together with the check on requests() at the end,
  // this shows that both pushes were served from the database.
  startPeer("[]");
  ASSERT_TRUE(
      run("insert into Notification (notif_hub_id, notif_type, notif_status, notif_message, "
          "notif_created, notif_persistState) values (950, 1, 0, 'Rui follows you', 100, 0), "
          "(951, 7, 1, 'Old offer', 100, 0)"));
  // Created before the push so that no post is missed. The count is a running total for the test,
  // which is why 2 is expected after the second push.
  NotificationCounter counter({"notifChange"});
  ASSERT_TRUE(push(1, 950));
  EXPECT_EQ(screens_->calls, std::vector<std::string>{"list with indicator"});
  EXPECT_GE(counter.count("notifChange"), 1);
  EXPECT_EQ(row(950), "0/0") << "the list marks it read, not the push";

  // A stored promotion opened again: its alert, without a request.
  ASSERT_TRUE(push(7, 951));
  EXPECT_EQ(alertMessages(), std::vector<std::string>{"Old offer"});
  EXPECT_GE(counter.count("notifChange"), 2);
  EXPECT_TRUE(peer_->requests().empty()) << peer_->requests().front().path;
}

TEST_F(NotificationPushTest, APushOfAnotherTypeOpensTheListThenFetchesItsNotification) {
  startSync();
  startPeer("[" + pushRow("POST user/notification/960/get", {pushElement(960, 2, "Eva agrees")}) +
            "]");
  NotificationCounter counter({"notifChange"});
  ASSERT_TRUE(push(2, 960));
  EXPECT_EQ(screens_->calls, std::vector<std::string>{"list with indicator"});
  EXPECT_EQ(row(960), "0/0");
  EXPECT_GE(counter.count("notifChange"), 1);
  EXPECT_EQ(steps(960), "") << "only promotions and opt-in pushes record steps";
  EXPECT_TRUE(peer_->failures().empty()) << peer_->failures().front();
}

TEST_F(NotificationPushTest, APromotionThatCannotBeFetchedShowsNothingStoresNothingEndsTheList) {
  startSync();
  // The body is not JSON and the status is an error, so there is nothing to store. The push must
  // still complete and post the change.
  startPeer(R"([{"call": "POST user/notification/970/get", "status": 500, "body": "<html>"}])");
  NotificationCounter counter({"notifChange"});
  ASSERT_TRUE(push(7, 970));
  EXPECT_TRUE(alertMessages().empty());
  EXPECT_EQ(row(970), "");
  EXPECT_EQ(count("select count(*) from Notification"), 0);
  EXPECT_GE(counter.count("notifChange"), 1) << "the list's activity indicator must end";
  EXPECT_TRUE(analytics_->events.empty());
  EXPECT_TRUE(peer_->failures().empty()) << peer_->failures().front();
}

TEST_F(NotificationPushTest, WithoutTheListScreensPushesAreStillFetchedAndMarkedLoggedOnce) {
  ORVNotificationScreens::install(nullptr);
  startSync();
  startPeer("[" + pushRow("POST user/notification/980/get", {pushElement(980, 3, "Eva follows")}) +
            ", " + pushRow("POST user/notification/981/get", {pushElement(981, 10, "Join us")}) +
            "]");
  // The log callback can run on any thread that logs, so the count is guarded. The capture is
  // declared after the mutex and the counter, and so is destroyed before the variables it refers
  // to.
  base::Mutex linesMutex;
  int missing = 0;
  base::LogCapture capture([&](base::LogLevel, const std::string&, const std::string& line) {
    if (line.find("not part of this program") == std::string::npos) return;
    base::MutexLock lock(linesMutex);
    ++missing;
  });
  // The two pushes need different screens, the list for type 3 and the opt-in page for type 10, so
  // both places that look for the missing screens are reached.
  ASSERT_TRUE(push(3, 980));
  ASSERT_TRUE(push(10, 981));
  EXPECT_EQ(row(980), "0/0");
  EXPECT_EQ(row(981), "1/3");
  EXPECT_EQ(steps(981), "3,4,7");
  base::MutexLock lock(linesMutex);
  // At most one and not exactly one: the line is logged once per process, so an earlier test in
  // the same run may already have used it up, leaving 0 here.
  EXPECT_LE(missing, 1) << "the missing screens are logged once per process";
}

// --- The promotion's picture ------------------------------------------------------------

// Records the rows whose pictures arrived. Main thread.
class RecordingPictureDelegate final : public ORVLazyImageDownloadDelegate {
 public:
  void imageDidLoad(const ui::IndexPath& indexPath) override { loaded.push_back(indexPath); }
  std::vector<ui::IndexPath> loaded;
};

// A notification of some other module: no Hub record.
class OtherLazyNotification final : public ORVLazyLoadNotification {
 public:
  // Type and picture address match those of a promotion that would get a download, so the refusal
  // at the end of the picture test can come only from the object not being a Hub notification.
  int type() const override { return 7; }
  std::optional<std::string> pictureURL() const override { return "https://example.org/a.png"; }
  bool hasPicture() const override { return false; }
  ui::Image image() const override { return {}; }
};

// Drawn in memory, so the test needs no picture file. The content does not matter as long as it
// decodes.
std::string pushTestPicture() {
  auto context = gfx::BitmapContext::create(40, 30, gfx::BitmapFormat::PremultipliedRGBA);
  context->setFillColor(gfx::Color::rgb255(230, 60, 40));
  context->fillRect({0, 0, 40, 30});
  return *gfx::encodePng(context->makeImage(1));
}

TEST_F(NotificationPushTest, APictureIsTakenOnlyFromA2xxAnswerThatDecodes) {
  orvtest::TestHttpServer server;
  ASSERT_TRUE(server.isRunning());
  server.serveFile("/cruise.png", orvtest::TestHttpServer::File(pushTestPicture()));
  // Status 200 and a .png path, but HTML inside: this passes a check of the status and fails only
  // when the data is decoded.
  server.serveStatus("/page.png", 200, "<html><body>Moved</body></html>");
  server.serveStatus("/gone.png", 404, "");
  struct Case {
    const char* path;
    bool taken;
  };
  const Case cases[] = {{"/cruise.png", true}, {"/gone.png", false}, {"/page.png", false}};
  int rowIndex = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    auto notification = ORVHubNotification::init();
    notification->setPersisted(true);
    notification->setType(7);
    notification->setPictureURL(server.url(c.path));
    notification->setPersisted(false);
    const auto delegate = std::make_shared<RecordingPictureDelegate>();
    // Each case has its own row, 0 to 2, so the check on the delegate also shows that the download
    // reported the row it was made for.
    const ui::IndexPath indexPath{0, rowIndex++};
    const auto made = ORVHubNotificationImageDownload::makeNotificationImageDownload(
        notification, indexPath, delegate);
    // The factory returns a more general type, and the cast gives access to isLoading().
    const auto download = std::dynamic_pointer_cast<ORVHubNotificationImageDownload>(made);
    ASSERT_TRUE(download);
    download->start();
    // Waits for the end of loading and not for the delegate, because the delegate hears nothing
    // when a download fails and the 404 and HTML cases would wait in vain.
    ASSERT_TRUE(runMainUntil([&] { return !download->isLoading(); }));
    EXPECT_EQ(notification->hasPicture(), c.taken);
    EXPECT_EQ(notification->image().isNull(), !c.taken);
    EXPECT_EQ(delegate->loaded.size(), c.taken ? 1u : 0u);
    if (c.taken) {
      EXPECT_EQ(delegate->loaded.front(), indexPath);
    }
  }
  EXPECT_EQ(count("select count(*) from Notification"), 0) << "the picture is not stored";

  // Only Hub notifications with a picture address get a download.
  const auto delegate = std::make_shared<RecordingPictureDelegate>();
  // No address was set on this one, so the factory returns null. Callers have to check for that
  // before calling start().
  auto withoutAddress = ORVHubNotification::init();
  EXPECT_FALSE(ORVHubNotificationImageDownload::makeNotificationImageDownload(withoutAddress,
                                                                              {0, 0}, delegate));
  EXPECT_FALSE(ORVHubNotificationImageDownload::makeNotificationImageDownload(
      std::make_shared<OtherLazyNotification>(), {0, 0}, delegate));
}

}  // namespace
