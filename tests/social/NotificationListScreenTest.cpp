// The notification list driven as a user does: the rows of each type on a
// phone and a tablet with and without an authenticated sender, the sizing
// of the rows by a fake text measurer, taps that record steps 5 and 7 and
// mark read, the promotion alert's buttons, leaving by a push, a pop, "Done"
// and the menu button, the follow button over every row of its user, the
// spinner of a push until the next "notifChange", the framed promotion
// picture at any scale and the badge view; snapshots under
// build/test-output/social.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "accounts/screens/ORVOtherUserProfileTableViewController.h"
#include "hub/HubFacadeFakes.h"
#include "hub/HubPeer.h"
#include "hub/HubTestSupport.h"
#include "hub/ORVHubNotification.h"
#include "hub/ORVHubNotificationController.h"
#include "hub/ORVHubObjectController.h"
#include "hub/ORVHubPersistController.h"
#include "hub/ORVHubSyncPolicyController.h"
#include "hub/ORVHubSyncThread.h"
#include "hub/ORVHubUser.h"
#include "menu/navigation/ORVNotificationBadgeView.h"
#include "platform/base/Clock.h"
#include "platform/base/Database.h"
#include "platform/base/Files.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "platform/gfx/BitmapContext.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/ImageIO.h"
#include "platform/net/ReachabilityMonitor.h"
#include "platform/net/support/TestHttpServer.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/DrawerController.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Nib.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/UITesting.h"
#include "shell/ui/ORVMapViewPresentationDelegate.h"
#include "shell/ui/ORVUIActivityIndicatorView.h"
#include "social/notifications/ORVArventoNotificationTableViewCell.h"
#include "social/notifications/ORVNotificationAnalytics.h"
#include "social/notifications/ORVNotificationSettingsTableViewController.h"
#include "social/screens/ORVNotificationTableViewCell.h"
#include "social/screens/ORVNotificationTableViewController.h"
#include "social/screens/ORVUIViewControllerFactory.h"
#include "support/BuildPaths.h"
#include "support/HubPeerProgram.h"
#include "support/PackageResources.h"
#include "support/ProgramRun.h"

namespace {

using List = ORVNotificationTableViewController;
using Cell = ORVNotificationTableViewCell;

// Counts the syncs the follows and read marks ask for (instead of syncing).
class ListTestSyncThread final : public ORVHubSyncThread {
 public:
  // A constant, so nothing the test stores about syncing can change the answer.
  std::int32_t syncInterval() override { return 18000; }
  // Nothing is sent from here, so a follow made in the list stays in the store in its waiting
  // state, where a test can still read it.
  void manualAsyncWithHub() override { ++manualSyncs; }
  void forcedAsyncPushToHub() override { ++forcedPushes; }
  // Atomic, so that a call from a thread other than the test's own is counted without a data race.
  std::atomic<int> manualSyncs = 0;
  std::atomic<int> forcedPushes = 0;
};

// Records the web events, "action|label|value". Main thread.
class ListTestAnalytics final : public ORVNotificationAnalytics {
 public:
  // The category is checked here and left out of the record. A missing label is written as "-", so
  // an alert shown for "Porto by night" with value -1 reads "showing_alert|Porto by night|-1".
  void trackWebEventActionLabelValue(const std::string& category, const std::string& action,
                                     const std::optional<std::string>& label,
                                     std::int64_t value) override {
    EXPECT_EQ(category, "notification");
    events.push_back(action + "|" + label.value_or("-") + "|" + std::to_string(value));
  }
  std::vector<std::string> events;
};

// The presenter of the list on a tablet: records the dismissals.
class ListTestPresenter final : public ORVMapViewPresentationDelegate {
 public:
  // Nothing is really dismissed: the list stays in its window after "Done", which is why a test
  // can tap the same button a second time. The raw pointer is kept for comparison and owns
  // nothing.
  void dismissViewControllerUsingCurrentPresentationContextWithAnimation(ui::ViewController& c,
                                                                         bool animated) override {
    dismissed.push_back(&c);
    EXPECT_TRUE(animated);
  }
  // The calls about the map have empty bodies, and showMapObjects() answers that there is no
  // rectangle. They exist because the interface demands them.
  void viewControllerRequestPresentationOfMapViewAnimatedAndCompletion(
      ui::ViewController&, bool, std::function<void()>) override {}
  void showMapObjectWithLabel(const std::shared_ptr<ORVGenericMapObject>&, bool) override {}
  std::optional<ui::Rect> showMapObjects(
      const std::vector<std::shared_ptr<ORVGenericMapObject>>&) override {
    return std::nullopt;
  }
  void setMarkerViewingMode() override {}
  void setCenterCoordinateAnimated(const device::Coordinate&, bool) override {}
  void setMapRectangleAnimated(const ui::Rect&, bool) override {}
  void resetMapTileCache() override {}
  std::vector<ui::ViewController*> dismissed;
};

// Lines of 17.5 points: the text's lines are its "\n"-separated parts; the
// height is limited by the size asked for. Records the widths asked for.
struct ListTestMeasurer {
  // In order of the calls, over the whole life of the fixture; the direct calls a test makes to
  // rowLayoutForMessage() are in it as well as those of the table.
  std::vector<double> widths;
  // The text's width plays no part, since the width asked for is handed back unchanged. Thirty
  // lines give 30 * 17.5 = 525, cut to 360 if that is the height asked for; a height of 0 means no
  // limit. An empty text has no line and height 0, whereas a text without a newline has one.
  ui::Size measure(const std::string& text, const ui::Font& font, const ui::Size& size) {
    EXPECT_EQ(font.size, 14);
    widths.push_back(size.width);
    int lines = text.empty() ? 0 : 1;
    for (const char c : text) lines += c == '\n';
    double height = lines * 17.5;
    if (size.height > 0) height = std::min(height, size.height);
    return {size.width, height};
  }
};

std::string listTestLines(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += (i > 1 ? "\n" : "") + ("line " + std::to_string(i));
  return text;
}

// Puts the real list over a test database and replaces what surrounds it: clock, sync thread,
// analytics, presenter, text measurer and network status. A test stores rows by insert(), opens
// the list by show(), reads rows through cellAt() and compares the database by steps() and
// statuses(). The doubles are installed process-wide, so TearDown has to take out again what SetUp
// put in.
class NotificationListScreenTest : public hubtest::FacadeTest {
 protected:
  // The clock is replaced before the base class sets up, so whatever that reads of the time
  // already comes from the virtual clock. TearDown gives it back last, after the base class is
  // done.
  void SetUp() override {
    clockOverride_ = std::make_unique<base::ScopedClockOverride>(clock_);
    FacadeTest::SetUp();
    orvtest::linkPackageImages(resourcesDirectory());
    orvtest::linkPackageStrings(resourcesDirectory());
    // The shell again, now with the package's images and texts.
    writeInfo("com.orvane.citymaps", "");
    // The tests set the badge number on services_ later, so this very object has to be the
    // installed one before a list asks for it.
    ORVHubAccountServices::install(services_);
    ORVHubAlertPresenter::install(alerts_);
    hub_ = ORVHubPersistController::sharedInstance();
    gfx::Font::setFontTablePath(std::string(ORV_SOURCE_DIR) + "/resources/fonts.json");
    // The application object and the nib registrations are shared by the whole process; what an
    // earlier test left there is cleared before the first list is made.
    ui::testing::resetForTesting();
    ui::Nib::unregisterAllForTesting();
    thread_ = std::make_shared<ListTestSyncThread>();
    // The fixture keeps its own reference, so the counts can be read after the list has asked for
    // its syncs.
    ORVHubSyncPolicyController::setSyncThread(thread_);
    analytics_ = std::make_shared<ListTestAnalytics>();
    ORVNotificationAnalytics::install(analytics_);
    // The measurer holds a plain pointer to this fixture, so it must be unset before the fixture
    // goes away; TearDown does it before it takes the screens down.
    List::setTextMeasurer(
        [this](const std::string& text, const ui::Font& font, const ui::Size& size) {
          return measurer_.measure(text, font, size);
        });
    // Online, whatever the machine's links are.
    net::ReachabilityMonitor::setFixedStatus(net::NetworkStatus::ReachableViaWiFi);
  }
  // The order matters. The window goes before the controllers it shows, and the pump lets work
  // that is still queued run while the analytics and sync doubles are in place. Taking the doubles
  // out first would let such late work meet whatever stands behind them.
  void TearDown() override {
    net::ReachabilityMonitor::setFixedStatus(std::nullopt);
    List::setTextMeasurer(nullptr);
    window_.reset();
    nav_.reset();
    drawer_.reset();
    ui::testing::resetForTesting();
    ui::testing::pump();
    ORVNotificationAnalytics::install(nullptr);
    ORVHubSyncPolicyController::setSyncThread(nullptr);
    ui::Nib::unregisterAllForTesting();
    ui::clearImageCache();
    FacadeTest::TearDown();
    clockOverride_.reset();
  }

  // Rui (501) is authenticated, Eva (502) is not; the active user is Ana.
  void seedUsers() {
    // Rui and Eva get the store ids 2 and 3, which insert() takes as its user, while the list's
    // user objects answer the Hub ids 501 and 502. A failed ASSERT in a helper like this one
    // leaves the helper only, and the test goes on.
    syncedActiveUser(1700000000);
    ASSERT_TRUE(
        run("insert into User (user_id, user_hub_id, name, u_name, authenticated, self, "
            "temporary, lastUpdated) values (2, 501, 'Rui', 'Rui', 1, 0, 0, 1), "
            "(3, 502, 'Eva', 'Eva', 0, 0, 0, 1)"));
  }
  // A stored notification; `user` 2 (Rui), 3 (Eva) or 0 (none).
  void insert(std::int64_t hubId, int type, int status, const std::string& message,
              std::int64_t created, int user, const std::string& cancel = "NULL",
              const std::string& ok = "NULL", const std::string& url = "NULL") {
    // The message is put between quotes here and must not contain an apostrophe. The two button
    // texts and the address are SQL expressions instead: they bring their own quotes, as in
    // "'Later'", or are the word NULL. A user of 0 is stored as NULL. The creation time decides
    // the row, newest first.
    ASSERT_TRUE(run(
        "insert into Notification (notif_hub_id, notif_type, notif_status, notif_message, "
        "notif_created, notif_userId, notif_Btn1Text, notif_Btn2Text, notif_Btn2URL, "
        "notif_persistState) values (" +
        std::to_string(hubId) + ", " + std::to_string(type) + ", " + std::to_string(status) +
        ", '" + message + "', " + std::to_string(created) + ", " +
        (user ? std::to_string(user) : "NULL") + ", " + cancel + ", " + ok + ", " + url + ", 0)"))
        << hubId;
  }

  // The list as the factory makes it, in a window of the idiom.
  std::shared_ptr<List> show(ui::UserInterfaceIdiom idiom = ui::UserInterfaceIdiom::Phone,
                             bool spinner = false) {
    // A test may call this several times, so the former window and its controllers go first. A
    // list pointer from an earlier call no longer belongs to what is on screen, and the caller has
    // to take the new one.
    window_.reset();
    nav_.reset();
    drawer_.reset();
    ui::testing::resetForTesting();
    // Set after the reset and before the factory runs, so the list is built for this idiom from
    // the start; bars and rows both differ between phone and tablet.
    ui::Application::sharedApplication().setUserInterfaceIdiom(idiom);
    auto wrapped = ORVUIViewControllerFactory::notifcationNavControllerShowActivityIndicatorView(
        presenter_, spinner);
    // The factory answers a general view controller, but the tests need the stack itself for its
    // bars and its top controller. The check is an EXPECT because a fatal ASSERT can't be used in
    // a function that returns a value.
    nav_ = std::dynamic_pointer_cast<ui::NavigationController>(wrapped);
    EXPECT_TRUE(nav_);
    if (idiom == ui::UserInterfaceIdiom::Phone) {
      // On a phone the list sits in the drawer's centre.
      drawer_ =
          std::make_shared<ui::DrawerController>(nav_, std::make_shared<ui::ViewController>());
      window_ = ui::testing::showInWindow(drawer_);
    } else {
      window_ = ui::testing::showInWindow(nav_);
    }
    // The second pump runs what the first one has queued.
    ui::testing::pump();
    ui::testing::pump();
    // The list is the root of its stack here, so it has no back button and can't be popped; the
    // test about popping builds a stack of its own.
    return std::dynamic_pointer_cast<List>(nav_->viewControllers().front());
  }
  // The row's cell, scrolled into view.
  static std::shared_ptr<ui::TableViewCell> cellAt(List& list, int row) {
    // The scroll isn't animated, so after one pump the row has its place and its cell can be asked
    // for. The general cell class is returned because the opt-in rows have a class of their own;
    // callers cast it and check for null.
    auto table = list.tableView();
    table->scrollToRowAtIndexPathAtScrollPositionAnimated({0, row},
                                                          ui::TableViewScrollPosition::None, false);
    ui::testing::pump();
    return table->cellForRowAtIndexPath({0, row});
  }
  // Compares pixels, not image objects, so a second load of the same picture still matches. A
  // missing button counts as not showing the image.
  static bool shows(const std::shared_ptr<ui::Button>& button, const char* image) {
    return button &&
           button->imageForState(ui::kControlStateNormal).samePixels(ui::imageNamed(image));
  }
  // The steps recorded for a notification, "5,7" ("" for none).
  std::string steps(std::int64_t hubId) {
    // The inner select puts the steps in the order they were stored, so "5,7,8" also says that 8
    // came last. Repeated steps aren't merged. The steps are found by the notification's Hub id,
    // not by its store id.
    return text(
        "select group_concat(notifstep_step_id, ',') from (select notifstep_step_id from "
        "Notification_step where notifstep_id=" +
        std::to_string(hubId) + " order by rowid)");
  }
  // "hub id:status" of every row, by Hub id.
  std::string statuses() {
    // One string for the whole table, such as "21:0 22:1 23:0", so a comparison also fails if some
    // other row was changed, added or lost.
    return text(
        "select group_concat(notif_hub_id || ':' || notif_status, ' ') from (select * from "
        "Notification order by notif_hub_id)");
  }
  // No real waiting: the virtual clock jumps, and the tests pump afterwards before they look at
  // the rows again.
  void advance(double seconds) { HubTest::advance(clock_, seconds); }
  // Pumps first, so the picture contains the latest changes.
  void snapshot(const std::string& name) {
    ui::testing::pump();
    const std::string path = orvtest::outputDirectory("social") + "/" + name;
    ASSERT_TRUE(window_ && window_->writeSnapshot(path)) << path;
  }

  // Declared before the override that refers to it: members are destroyed in reverse order, so the
  // clock outlives the override even if TearDown didn't get to its end.
  base::VirtualClock clock_;
  std::unique_ptr<base::ScopedClockOverride> clockOverride_;
  std::shared_ptr<ListTestSyncThread> thread_;
  std::shared_ptr<ListTestAnalytics> analytics_;
  // One presenter for the whole test, so dismissals add up over several calls of show().
  std::shared_ptr<ListTestPresenter> presenter_ = std::make_shared<ListTestPresenter>();
  ListTestMeasurer measurer_;
  std::shared_ptr<ui::NavigationController> nav_;
  // Null after show() for a tablet, where the stack sits in the window directly.
  std::shared_ptr<ui::DrawerController> drawer_;
  std::shared_ptr<ui::Window> window_;
};

TEST_F(NotificationListScreenTest, RowsFollowTypeIdiomAndSender) {
  seedUsers();
  // Each type once about Rui (authenticated) and once about Eva (not),
  // newest first: Rui's type t at 2000 + t, Eva's at 1000 + t.
  for (int type = 1; type <= 11; ++type) {
    // Rui's odd types are stored as read (1 % 2 = 1) and his even ones as unread; Eva's are all
    // unread. Only the promotion, type 7, about Rui gets button texts.
    insert(100 + type, type, type % 2, "About Rui, type " + std::to_string(type), 2000 + type, 2,
           type == 7 ? "'Later'" : "NULL", type == 7 ? "'Show me'" : "NULL");
    insert(200 + type, type, 0, "About Eva, type " + std::to_string(type), 1000 + type, 3);
  }
  // What a row has to show. A row with a follow button has a text of 205 points instead of 261, so
  // 56 points are given up for the button; a promotion has 231.
  struct Expected {
    int type;
    bool rui;
    bool phoneOnly;
    double width;  // 0: the opt-in row
    ui::TableViewCellAccessoryType accessory;
    bool followButton;
  };
  using A = ui::TableViewCellAccessoryType;
  // Built in the order of the screen: Rui's times (2001 to 2011) are all later than Eva's (1001 to
  // 1011), and within a person the higher type is newer.
  std::vector<Expected> rows;
  for (const bool rui : {true, false}) {
    for (int type = 11; type >= 1; --type) {
      // Type 8 is in the store but gets no row, so the row count below also proves that the list
      // leaves it out. That makes 10 types for each of the two people, 20 rows on a phone.
      if (type == 8) continue;
      Expected e{type, rui, type >= 10, 0, A::DisclosureIndicator, false};
      if (type == 7) {
        e.width = 231;
      } else if (type < 10) {
        // The button depends on the sender being authenticated, not on the type: the same type has
        // it about Rui and lacks it about Eva. Promotions and opt-in rows are decided before this
        // and have none even about Rui.
        e.width = rui ? 205 : 261;
        e.accessory = A::None;
        e.followButton = rui;
      }
      rows.push_back(e);
    }
  }

  for (const auto idiom : {ui::UserInterfaceIdiom::Phone, ui::UserInterfaceIdiom::Pad}) {
    const bool phone = idiom == ui::UserInterfaceIdiom::Phone;
    SCOPED_TRACE(phone ? "phone" : "tablet");
    auto list = show(idiom);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->title(), "Notifications");
    EXPECT_EQ(list->orv_nameForScreenTracking(), "Notifications");
    EXPECT_EQ(list->supportedInterfaceOrientations(), ui::kInterfaceOrientationMaskPortrait);
    EXPECT_TRUE(nav_->isToolbarHidden());
    snapshot(phone ? "notification_list_phone.png" : "notification_list_tablet.png");

    auto table = list->tableView();
    std::size_t expectedCount = 0;
    // Adds 0 or 1 for each expected row: 20 on the phone, and on the tablet 16, since types 10 and
    // 11 are dropped there for both people.
    for (const auto& e : rows) expectedCount += phone || !e.phoneOnly;
    ASSERT_EQ(table->numberOfRowsInSection(0), static_cast<int>(expectedCount));
    int row = 0;
    for (const auto& e : rows) {
      if (!phone && e.phoneOnly) continue;
      SCOPED_TRACE("type " + std::to_string(e.type) + (e.rui ? " about Rui" : " about Eva"));
      // The notifications have the same index as their rows, without the types left out. The row
      // number must therefore advance only for expected rows that aren't skipped, at the end of
      // the loop.
      const auto& n = list->notifications()[static_cast<std::size_t>(row)];
      EXPECT_EQ(n->type(), e.type);
      EXPECT_EQ(n->message(), std::string(e.rui ? "About Rui" : "About Eva") + ", type " +
                                  std::to_string(e.type));
      auto cell = cellAt(*list, row);
      ASSERT_TRUE(cell);
      EXPECT_EQ(cell->accessoryType(), e.accessory);
      // Opt-in rows have a fixed height and a cell class of their own, so none of the checks on
      // label widths, date and button apply to them.
      if (e.width == 0) {
        EXPECT_EQ(table->rectForRowAtIndexPath({0, row}).height, 105);
        auto optIn = std::dynamic_pointer_cast<ORVArventoNotificationTableViewCell>(cell);
        ASSERT_TRUE(optIn) << "the opt-in programme's row";
        EXPECT_EQ(optIn->titleLabel()->text(), n->message());
      } else {
        auto own = std::dynamic_pointer_cast<Cell>(cell);
        ASSERT_TRUE(own);
        EXPECT_EQ(own->notificationLabel()->frame().width, e.width);
        EXPECT_EQ(own->notificationLabel()->frame().x, 58);
        EXPECT_EQ(own->notificationLabel()->text(), n->message());
        EXPECT_FALSE(own->notificationDateLabel()->text().empty());
        const auto& button = own->notificationRightSidedButton();
        if (e.followButton) {
          EXPECT_TRUE(shows(button, "add_blue"));
          EXPECT_TRUE(button->isUserInteractionEnabled());
          EXPECT_TRUE(button->isEnabled());
        } else {
          // A cell without a follow still has the button view; it has no image and takes no
          // touches.
          EXPECT_TRUE(button->imageForState(ui::kControlStateNormal).isNull());
          EXPECT_FALSE(button->isUserInteractionEnabled());
        }
        EXPECT_FALSE(own->notificationImageView()->image().isNull());
        // Rui's odd types are read: white; the others tinted.
        const bool read = e.rui && e.type % 2 == 1;
        EXPECT_EQ(own->contentView()->backgroundColor(),
                  read ? ui::Color::white(1) : ui::Color::rgb255(235, 239, 244));
      }
      ++row;
    }

    // Bars: phone menu button left, settings right; tablet settings left,
    // "Done" right.
    auto item = list->navigationItem();
    if (phone) {
      ASSERT_FALSE(item->leftBarButtonItems().empty());
      EXPECT_TRUE(
          std::dynamic_pointer_cast<ui::Button>(item->leftBarButtonItems()[0]->customView()));
      ASSERT_TRUE(item->rightBarButtonItem());
      EXPECT_EQ(item->rightBarButtonItem()->actionSelector(), "settingsButtonPressed:");
      EXPECT_EQ(item->rightBarButtonItem()->style(), ui::BarButtonItemStyle::Bordered);
    } else {
      ASSERT_EQ(item->leftBarButtonItems().size(), 1u);
      EXPECT_EQ(item->leftBarButtonItems()[0]->actionSelector(), "settingsButtonPressed:");
      ASSERT_TRUE(item->rightBarButtonItem());
      EXPECT_EQ(item->rightBarButtonItem()->systemItem(), ui::BarButtonSystemItem::Done);
      EXPECT_EQ(item->rightBarButtonItem()->style(), ui::BarButtonItemStyle::Done);
      EXPECT_EQ(table->backgroundColor(), ui::Color::white(1));
    }
  }
}

TEST_F(NotificationListScreenTest, RowsAreSizedByTheMeasuredMessage) {
  seedUsers();
  // newest first: 1 line about Rui (205), 2 lines about Eva (261), a
  // promotion of 30 lines (231), an empty message about nobody (261).
  insert(1, 1, 0, listTestLines(1), 400, 2);
  insert(2, 2, 0, listTestLines(2), 300, 3);
  insert(3, 7, 0, listTestLines(30), 200, 0, "'Later'", "'Show me'");
  insert(4, 9, 0, "", 100, 0);
  // The expected layout for the text widths in row order. Exactly one line takes the wide gap of
  // 18; two lines, many lines and no line at all take 10.
  struct Expected {
    double width;
    double height;  // of the text
    int shownLines;
    double gap;
  };
  const Expected expected[] = {
      {205, 17.5, 1, 18},
      {261, 35, 2, 10},
      {231, 360, 20, 10},  // 525 measured, at most 360; 25 lines, 20 shown
      {261, 0, 0, 10},
  };
  auto list = show();
  auto table = list->tableView();
  ASSERT_EQ(table->numberOfRowsInSection(0), 4);
  for (int row = 0; row < 4; ++row) {
    const auto& e = expected[row];
    SCOPED_TRACE("row " + std::to_string(row));
    // The layout is asked for directly, with the width the row should have, and then compared with
    // the table's own row and cell. Both go through the fake measurer, so they must agree to the
    // half point.
    const auto layout = List::rowLayoutForMessage(
        list->notifications()[static_cast<std::size_t>(row)]->message(), e.width);
    EXPECT_EQ(layout.textHeight, e.height);
    EXPECT_EQ(layout.shownLines, e.shownLines);
    EXPECT_EQ(layout.gap, e.gap);
    // Text, date line of 14, 4 points and the gap. Row 0 is 17.5 + 14 + 4 + 18 = 53.5 high; the
    // promotion is 360 + 14 + 4 + 10 = 388.
    EXPECT_EQ(table->rectForRowAtIndexPath({0, row}).height, e.height + 14 + 4 + e.gap);
    auto cell = std::dynamic_pointer_cast<Cell>(cellAt(*list, row));
    ASSERT_TRUE(cell);
    // Half the gap lies above the text, less one point. In row 0 the text runs from 8 to 25.5 and
    // the date from 30.5 to 44.5, which leaves 9 points, half the gap, below it.
    EXPECT_EQ(cell->notificationLabel()->frame(), ui::Rect(58, e.gap / 2 - 1, e.width, e.height));
    EXPECT_EQ(cell->notificationLabel()->numberOfLines(), e.shownLines);
    EXPECT_EQ(cell->notificationDateLabel()->frame(),
              ui::Rect(58, e.height + 4 + e.gap / 2, 205, 14));
  }
  // Only the three widths were ever measured in.
  for (const double width : measurer_.widths) {
    EXPECT_TRUE(width == 205 || width == 231 || width == 261) << width;
  }
  // The full line count stays at 25 where the shown lines stop at 20; the label is given the shown
  // ones, so the two must not be exchanged.
  EXPECT_EQ(List::rowLayoutForMessage(listTestLines(30), 231).lines, 25);
  snapshot("notification_list_sizes_phone.png");
}

TEST_F(NotificationListScreenTest, EveryTapRecordsSteps5And7AndMarksTheRowRead) {
  seedUsers();
  // Falling creation times put the Hub ids 11 to 14 in rows 0 to 3. The last one is stored as
  // read, so its tap shows that the steps don't depend on the row being unread.
  insert(11, 1, 0, "Rui follows you", 400, 2);
  insert(12, 7, 0, "Porto by night", 300, 0, "'Later'", "'Show me'", "'https://example.org/offer'");
  insert(13, 10, 0, "Join the programme", 200, 0, "NULL", "NULL", "'https://example.org/optin'");
  insert(14, 2, 1, "Eva agrees", 100, 3);
  auto list = show();
  auto table = list->tableView();

  // A profile: pushed with this list's presenter and Rui, statistics to
  // load again.
  ASSERT_TRUE(ui::testing::selectRow(*table, {0, 0}));
  ui::testing::pump();
  auto profile =
      std::dynamic_pointer_cast<ORVOtherUserProfileTableViewController>(nav_->topViewController());
  ASSERT_TRUE(profile);
  ASSERT_TRUE(profile->hubUser());
  EXPECT_EQ(profile->hubUser()->hubID(), 501);
  EXPECT_EQ(profile->mapViewPresentationDelegate(), presenter_);
  EXPECT_EQ(steps(11), "5,7");
  ui::testing::tapBackButton(*nav_);
  ui::testing::pump();
  ui::testing::pump();

  // A promotion: its alert.
  ASSERT_TRUE(ui::testing::selectRow(*table, {0, 1}));
  ui::testing::pump();
  auto alert = ui::testing::topAlert();
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->title(), "Porto by night");
  // The notification's text stands in the alert's title; its message stays empty.
  EXPECT_EQ(alert->message(), "");
  EXPECT_EQ(alert->tag(), 1);
  EXPECT_EQ(alert->numberOfButtons(), 2);
  EXPECT_EQ(alert->buttonTitleAtIndex(0), "Later");
  EXPECT_EQ(alert->buttonTitleAtIndex(1), "Show me");
  // The list keeps the tapped notification, and the next test reads it from here to know what the
  // pressed button was about.
  EXPECT_EQ(list->notification()->hubID(), 12);
  EXPECT_EQ(analytics_->events, std::vector<std::string>{"showing_alert|Porto by night|-1"});
  EXPECT_EQ(steps(12), "5,7");
  // Closing the alert by its cancel button adds step 8 to the two steps of the tap.
  ASSERT_TRUE(ui::testing::pressAlertButton(*alert, "Later"));
  ui::testing::pump();
  EXPECT_EQ(steps(12), "5,7,8");

  // An opt-in row, and a row already read: steps 5 and 7 again.
  ASSERT_TRUE(ui::testing::selectRow(*table, {0, 2}));
  ui::testing::pump();
  EXPECT_EQ(steps(13), "5,7");
  ASSERT_TRUE(ui::testing::selectRow(*table, {0, 3}));
  ui::testing::pump();
  EXPECT_EQ(steps(14), "5,7");
  ui::testing::tapBackButton(*nav_);
  ui::testing::pump();

  // The steps are compared right after a pump, but the read marks are waited for: their writing
  // need not be finished when the pump returns. The fourth row was read from the start and has to
  // stay so.
  ASSERT_TRUE(runMainUntil([&] { return statuses() == "11:1 12:1 13:1 14:1"; })) << statuses();
  // (The opt-in row shows its read state by its own badge.)
  for (const int row : {0, 1, 3}) {
    auto cell = cellAt(*list, row);
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->contentView()->backgroundColor(), ui::Color::white(1)) << row;
  }
}

TEST_F(NotificationListScreenTest, ThePromotionAlertsButtonsFollowTheCancelText) {
  // One press of one button. The analytics name the buttons by meaning, not by place: "button_1"
  // is the opening one even where it stands at index 1 behind "Later". A press is always reported,
  // but step 9 is recorded only if the address was opened; a press on the opening button that
  // opens nothing leaves no further step.
  struct Case {
    const char* cancel;  // SQL text or NULL
    const char* url;
    bool pressOpen;
    const char* action;
    bool opened;
    const char* step;
  };
  const Case cases[] = {
      {"'Later'", "'https://example.org/a'", true, "button_1_tapped_open", true, "9"},
      {"'Later'", "'https://example.org/a'", false, "button_2_tapped_cancel", false, "8"},
      {"NULL", "'https://example.org/a'", true, "button_1_tapped_open", true, "9"},
      {"'Later'", "'javascript:alert(1)'", true, "button_1_tapped_open", false, ""},
      {"'Later'", "'file:///etc/passwd'", true, "button_1_tapped_open", false, ""},
      {"NULL", "NULL", true, "button_1_tapped_open", false, ""},
      {"'Later'", "NULL", false, "button_2_tapped_cancel", false, "8"},
  };
  std::int64_t hubId = 300;
  for (const auto& c : cases) {
    // A new Hub id for each case, 301 to 307. The loop empties the Notification table but not the
    // recorded steps, so a reused id would bring along those of an earlier case.
    ++hubId;
    SCOPED_TRACE(std::string(c.cancel) + " " + c.url + (c.pressOpen ? " open" : " cancel"));
    ASSERT_TRUE(run("delete from Notification"));
    insert(hubId, 7, 0, "Offer", 100, 0, c.cancel, "'Show me'", c.url);
    auto list = show();
    // Cleared between opening the list and the tap, so that the first event is the alert's
    // appearance and the second the pressed button.
    analytics_->events.clear();
    ui::Application::sharedApplication().resetForTesting();
    ASSERT_TRUE(ui::testing::selectRow(*list->tableView(), {0, 0}));
    ui::testing::pump();
    auto alert = ui::testing::topAlert();
    ASSERT_TRUE(alert);
    const bool hasCancel = std::string(c.cancel) != "NULL";
    // Without a cancel text the opening button moves up to index 0. The cases that press cancel
    // all have such a text, so index 0 is then surely the cancel button.
    const int openIndex = hasCancel ? 1 : 0;
    EXPECT_EQ(alert->buttonTitleAtIndex(openIndex), "Show me");
    const int pressed = c.pressOpen ? openIndex : 0;
    ASSERT_TRUE(ui::testing::pressAlertButton(*alert, pressed));
    ui::testing::pump();
    // The button events carry the notification's store id as label, unlike the alert's appearance,
    // which carries its text.
    const std::string label =
        list->notification()->id() ? std::to_string(*list->notification()->id()) : "-";
    ASSERT_EQ(analytics_->events.size(), 2u);
    EXPECT_EQ(analytics_->events[1], std::string(c.action) + "|" + label + "|-1");
    const auto& opened = ui::Application::sharedApplication().openedURLs();
    EXPECT_EQ(opened.size(), c.opened ? 1u : 0u);
    // An empty step, recognised by its first character being the terminator, expects the tap's two
    // steps and nothing more.
    EXPECT_EQ(steps(hubId), std::string("5,7") + (*c.step ? std::string(",") + c.step : ""));
    EXPECT_FALSE(list->tableView()->indexPathForSelectedRow()) << "deselected";
  }
}

TEST_F(NotificationListScreenTest, PushingKeepsRowsUnreadPoppingMarksAll) {
  seedUsers();
  insert(21, 1, 0, "Rui follows you", 300, 2);
  insert(22, 2, 0, "Eva agrees", 200, 3);
  insert(23, 3, 0, "Rui joined", 100, 2);
  ui::Application::sharedApplication().setUserInterfaceIdiom(ui::UserInterfaceIdiom::Phone);
  // Built by hand instead of by show(): the list has to lie above another controller, or it
  // couldn't be popped. The idiom is set before the list is made.
  auto root = std::make_shared<ui::ViewController>();
  root->setTitle("Menu");
  nav_ = std::make_shared<ui::NavigationController>(root);
  window_ = ui::testing::showInWindow(nav_);
  auto list = std::make_shared<List>();
  nav_->pushViewControllerAnimated(list, false);
  ui::testing::pump();

  // The settings.
  auto settings = list->navigationItem()->rightBarButtonItem();
  ASSERT_TRUE(settings && ui::testing::tapBarItem(*settings));
  ui::testing::pump();
  EXPECT_TRUE(std::dynamic_pointer_cast<ORVNotificationSettingsTableViewController>(
      nav_->topViewController()));
  ui::testing::tapBackButton(*nav_);
  ui::testing::pump();
  // The list went off screen for the settings and came back, yet nothing is read: being covered by
  // a push isn't the same as being left.
  EXPECT_EQ(statuses(), "21:0 22:0 23:0");

  // A profile: only its row is read.
  ASSERT_TRUE(ui::testing::selectRow(*list->tableView(), {0, 1}));
  ui::testing::pump();
  EXPECT_TRUE(
      std::dynamic_pointer_cast<ORVOtherUserProfileTableViewController>(nav_->topViewController()));
  ui::testing::tapBackButton(*nav_);
  ui::testing::pump();
  ASSERT_TRUE(runMainUntil([&] { return statuses() == "21:0 22:1 23:0"; })) << statuses();

  // Popped (the phone's list shows the menu button in place of a back
  // button): all read.
  nav_->popViewControllerAnimated(false);
  ui::testing::pump();
  EXPECT_EQ(nav_->topViewController(), root);
  EXPECT_EQ(statuses(), "21:1 22:1 23:1");
}

TEST_F(NotificationListScreenTest, DoneAndTheMenuButtonMarkAllOnlyWhileTheBadgeIsUp) {
  seedUsers();
  insert(31, 1, 0, "Rui follows you", 300, 2);
  insert(32, 2, 0, "Eva agrees", 200, 3);

  // Tablet, badge 0: nothing marked, the presenter closes the list.
  auto list = show(ui::UserInterfaceIdiom::Pad);
  // Set after the list is on screen, so the tap below has to go by the badge number of that
  // moment.
  services_->setBadgeNumber(0);
  auto done = list->navigationItem()->rightBarButtonItem();
  ASSERT_TRUE(done && ui::testing::tapBarItem(*done));
  ui::testing::pump();
  EXPECT_EQ(statuses(), "31:0 32:0");
  ASSERT_EQ(presenter_->dismissed.size(), 1u);
  // The presenter is handed the whole stack, not the list inside it, since the stack is what was
  // presented.
  EXPECT_EQ(presenter_->dismissed[0], nav_.get());

  // Badge 2: all read first.
  services_->setBadgeNumber(2);
  ASSERT_TRUE(ui::testing::tapBarItem(*done));
  ui::testing::pump();
  EXPECT_EQ(statuses(), "31:1 32:1");
  EXPECT_EQ(presenter_->dismissed.size(), 2u);

  // Phone: the menu button toggles the drawer; with the badge up it marks
  // all read first.
  ASSERT_TRUE(run("update Notification set notif_status=0"));
  list = show(ui::UserInterfaceIdiom::Phone);
  // There are two badge numbers here. The application's, 2, is the count drawn on the menu button;
  // the one on services_ decides whether the tap marks anything. The notification makes the list
  // take up the new count.
  ui::Application::sharedApplication().setApplicationIconBadgeNumber(2);
  base::NotificationCenter::defaultCenter().post("notifChange");
  ui::testing::pump();
  // Zero has to come first: it must leave both rows unread, and after the pass with 2 there would
  // be no unread row left to show that. The drawn count is "2" in both passes, even where the
  // other number is 0.
  for (const std::int64_t badge : {0, 2}) {
    SCOPED_TRACE(badge);
    services_->setBadgeNumber(badge);
    const auto left = list->navigationItem()->leftBarButtonItems();
    ASSERT_FALSE(left.empty());
    auto menu = std::dynamic_pointer_cast<ui::Button>(left[0]->customView());
    ASSERT_TRUE(menu);
    EXPECT_TRUE(ui::testing::findViewWithText(*menu, "2")) << "the badge with the count";
    const bool wasOpen = drawer_->openSide() == ui::DrawerSide::Left;
    ASSERT_TRUE(ui::testing::tap(*menu));
    ui::testing::pump();
    EXPECT_EQ(statuses(), badge ? "31:1 32:1" : "31:0 32:0");
    EXPECT_NE(drawer_->openSide() == ui::DrawerSide::Left, wasOpen) << "toggled";
    // Closed again without animation, so the second pass starts from the same closed drawer as the
    // first.
    if (drawer_->openSide() == ui::DrawerSide::Left) {
      drawer_->toggleDrawerSideAnimatedCompletion(ui::DrawerSide::Left, false);
      ui::testing::pump();
    }
  }
}

// A follow as the Hub posts it (its user in the reply's "users"), stored
// by the fetch: the row's button follows the user back. The next sync
// fetches the notifications again before it pushes: the Hub's copy of the
// user (not followed yet) does not undo the follow still to be sent.
TEST_F(NotificationListScreenTest, AFollowBackSurvivesTheNextFetchUntilItIsSent) {
  syncedActiveUser(1700000000);
  // The doubled braces make an array holding one object. The notification names its user by the
  // Hub id 1003, which is also the id in "users", and the user is reported as not followed yet.
  const nlohmann::json reply = {
      {"users",
       {{{"id", 1003}, {"authenticated", 1}, {"isFollowed", false}, {"name", "Ana Ribeiro"}}}},
      {"notifications",
       {{{"id", 7},
         {"type", 1},
         {"message", "Ana Ribeiro follows you now."},
         {"userIdAbout", 1003},
         {"createdOn", 1700000000},
         {"status", 0}}}}};
  // The reply goes straight to the storing half of a fetch, so no server is needed.
  ORVHubNotificationController::storeNotificationsReply(reply);
  ui::testing::pump();
  auto list = show();
  auto cell = std::dynamic_pointer_cast<Cell>(cellAt(*list, 0));
  ASSERT_TRUE(cell);
  ASSERT_TRUE(shows(cell->notificationRightSidedButton(), "add_blue"));
  ASSERT_TRUE(ui::testing::tap(*cell->notificationRightSidedButton()));
  ASSERT_TRUE(list->currentUser());
  EXPECT_EQ(list->currentUser()->hubID(), 1003);
  EXPECT_TRUE(list->currentUser()->following());
  // An empty result means that there is no row for this user at all, which is different from a row
  // whose state is 0. The user is looked up by Hub id.
  const auto followState = [] {
    std::optional<std::int64_t> state;
    ORVHubPersistController::sharedInstance()->inDatabase([&](base::Database& db) {
      auto rows = db.query("select persistState from FollowingUser where followedUserID=1003");
      if (rows.next()) state = rows.int64Value("persistState");
    });
    return state;
  };
  EXPECT_EQ(followState(), std::optional<std::int64_t>(1)) << "a follow to send";

  // The very same reply again, still saying "isFollowed": false. Storing it must leave the waiting
  // follow alone, or the follow would be lost before it was sent.
  ORVHubNotificationController::storeNotificationsReply(reply);
  ui::testing::pump();
  EXPECT_EQ(followState(), std::optional<std::int64_t>(1)) << "the Hub's copy undid the follow";
  advance(1.1);
  ui::testing::pump();
  // The cell is asked for again, since the table may have put another one in the row when it was
  // refreshed.
  cell = std::dynamic_pointer_cast<Cell>(cellAt(*list, 0));
  ASSERT_TRUE(cell);
  EXPECT_TRUE(shows(cell->notificationRightSidedButton(), "check_green"));
}

TEST_F(NotificationListScreenTest, AFollowFlipsEveryVisibleRowOfThatUser) {
  seedUsers();
  insert(41, 1, 0, "Rui follows you", 500, 2);
  insert(42, 2, 0, "Eva agrees", 400, 3);
  insert(43, 3, 0, "Rui joined", 300, 2);
  insert(44, 9, 0, "Rui liked your photo", 200, 2);
  auto list = show();
  // Scrolls to the row at each call and answers null if the row has no cell of the expected class,
  // so button(i) always speaks of the cell now in place.
  const auto button = [&](int row) {
    auto cell = std::dynamic_pointer_cast<Cell>(cellAt(*list, row));
    return cell ? cell->notificationRightSidedButton() : nullptr;
  };
  for (const int row : {0, 2, 3}) EXPECT_TRUE(shows(button(row), "add_blue")) << row;
  EXPECT_TRUE(button(1)->imageForState(ui::kControlStateNormal).isNull()) << "Eva: no button";

  // Tapped in the middle row of three about Rui, so the rows above and below can only change by
  // following the user, not the tap.
  ASSERT_TRUE(ui::testing::tap(*button(2)));
  ASSERT_TRUE(list->currentUser());
  EXPECT_EQ(list->currentUser()->hubID(), 501);
  EXPECT_TRUE(list->currentUser()->following());
  advance(1.1);
  ui::testing::pump();
  for (const int row : {0, 2, 3}) EXPECT_TRUE(shows(button(row), "check_green")) << row;
  EXPECT_TRUE(button(1)->imageForState(ui::kControlStateNormal).isNull());
  snapshot("notification_list_followed_phone.png");

  // The second tap, in another of Rui's rows, takes the follow back for all three.
  ASSERT_TRUE(ui::testing::tap(*button(0)));
  advance(1.1);
  ui::testing::pump();
  for (const int row : {0, 2, 3}) EXPECT_TRUE(shows(button(row), "add_blue")) << row;
  // At least one sync for the follow and one for taking it back; further ones do no harm, so the
  // number isn't fixed.
  EXPECT_GE(thread_->manualSyncs, 2);
  // The follow button does not light up with its row.
  auto cell = std::dynamic_pointer_cast<Cell>(cellAt(*list, 0));
  // Set on the cell directly, as a touch on the row would do, and the button must not take over
  // either state.
  cell->setHighlighted(true);
  cell->setSelected(true);
  EXPECT_FALSE(cell->notificationRightSidedButton()->isHighlighted());
  EXPECT_FALSE(cell->notificationRightSidedButton()->isSelected());
}

TEST_F(NotificationListScreenTest, ThePushSpinnerEndsAtTheNextNotifChange) {
  seedUsers();
  insert(51, 1, 0, "Rui follows you", 300, 2);
  auto list = show(ui::UserInterfaceIdiom::Phone, true);
  auto overlay = list->activityIndicatorView();
  ASSERT_TRUE(overlay);
  ASSERT_TRUE(overlay->isViewLoaded());
  EXPECT_TRUE(overlay->view()->superview()) << "on screen";
  EXPECT_EQ(overlay->progressText()->text(), "");
  EXPECT_FALSE(list->view()->isUserInteractionEnabled()) << "the stack is locked";
  EXPECT_TRUE(nav_->navigationBar()->isUserInteractionEnabled()) << "but its back button";

  // Something else changes: nothing ends.
  base::NotificationCenter::defaultCenter().post("usersChange");
  ui::testing::pump();
  EXPECT_TRUE(overlay->view()->superview());

  // The pushed notification arrives.
  insert(52, 2, 0, "Eva agrees", 400, 3);
  // insert() writes to the database and announces nothing, so the change has to be posted by hand.
  base::NotificationCenter::defaultCenter().post("notifChange");
  ui::testing::pump();
  EXPECT_FALSE(overlay->view()->superview());
  EXPECT_TRUE(list->view()->isUserInteractionEnabled());
  ASSERT_EQ(list->tableView()->numberOfRowsInSection(0), 2) << "reloaded at once";
  EXPECT_EQ(list->notifications()[0]->hubID(), 52);

  // Changes while the list is not on screen wait for its next appearance.
  ui::testing::tapBarItem(*list->navigationItem()->rightBarButtonItem());
  ui::testing::pump();
  insert(53, 3, 0, "Rui joined", 500, 2);
  base::NotificationCenter::defaultCenter().post("notifChange");
  ui::testing::pump();
  // Off screen the list keeps its two old rows and merely notes that it has to reload; the third
  // row appears after the way back.
  EXPECT_EQ(list->notifications().size(), 2u);
  EXPECT_TRUE(list->reloadOnNextAppearance());
  ui::testing::tapBackButton(*nav_);
  ui::testing::pump();
  EXPECT_EQ(list->tableView()->numberOfRowsInSection(0), 3);
}

TEST_F(NotificationListScreenTest, AnEmptyListSaysSoAndOfflineNoSpinnerWaits) {
  seedUsers();
  const auto emptyText = [](List& list) -> std::string {
    const auto label = ui::testing::findView<ui::Label>(*list.view(), [](ui::Label& l) {
      return l.accessibilityIdentifier() == List::kEmptyLabelIdentifier;
    });
    return label && ui::testing::isOnScreen(*label) ? label->text() : "<none>";
  };
  // Online: no rows yet says so, once the spinner has ended.
  auto list = show(ui::UserInterfaceIdiom::Phone, true);
  EXPECT_EQ(emptyText(*list), "<none>") << "the spinner runs";
  base::NotificationCenter::defaultCenter().post("notifChange");
  ui::testing::pump();
  EXPECT_EQ(emptyText(*list), "No notifications yet.");

  // Offline: nothing will come, so no spinner, and the list says why it is empty.
  net::ReachabilityMonitor::setFixedStatus(net::NetworkStatus::NotReachable);
  list = show(ui::UserInterfaceIdiom::Phone, true);
  const auto overlay = list->activityIndicatorView();
  // With no connection the list may have no overlay at all, one without a view, or one that isn't
  // on screen; each of these counts as no spinner.
  EXPECT_FALSE(overlay && overlay->isViewLoaded() && overlay->view()->superview());
  EXPECT_TRUE(list->view()->isUserInteractionEnabled());
  EXPECT_EQ(emptyText(*list), "You are offline. New notifications arrive once you are online.");
  snapshot("notifications-offline-empty.png");

  // Stored notifications still show offline.
  insert(51, 1, 0, "Rui follows you", 300, 2);
  list = show(ui::UserInterfaceIdiom::Pad);
  EXPECT_EQ(list->tableView()->numberOfRowsInSection(0), 1);
  EXPECT_EQ(emptyText(*list), "<none>");
}

TEST_F(NotificationListScreenTest, ThePromotionPictureIsFramedAtAnyScale) {
  // A red picture twice as wide as high.
  auto context = gfx::BitmapContext::create(80, 40, gfx::BitmapFormat::PremultipliedRGBA);
  ASSERT_TRUE(context);
  context->setFillColor(gfx::Color::rgb255(200, 0, 0));
  context->fillRect({0, 0, 80, 40});
  const ui::Image picture = context->makeImage(1);
  // The uneven scale 1.5 is among them: 44 points make 66 pixels there.
  for (const double scale : {1.0, 2.0, 3.0, 1.5}) {
    SCOPED_TRACE(scale);
    ui::Application::sharedApplication().setScreenScale(scale);
    // The cache is emptied after the scale has changed, so that no image loaded for the previous
    // scale is used again.
    ui::clearImageCache();
    const ui::Image framed = List::framedPromotionPicture(picture, scale);
    ASSERT_FALSE(framed.isNull());
    EXPECT_EQ(framed.scale(), scale);
    EXPECT_NEAR(framed.size().width, 44, 0.5);
    EXPECT_NEAR(framed.size().height, 44, 0.5);
    // Fitted into 37 points at (3, 3): 37 wide, 18.5 high.
    const auto at = [&](double x, double y) {
      return framed.pixel(static_cast<int>(x * scale), static_cast<int>(y * scale));
    };
    EXPECT_EQ(at(21, 12).r, 200);
    EXPECT_EQ(at(38, 12).r, 200);
    EXPECT_NE(at(21, 40).r, 200) << "below the fitted picture";
    EXPECT_NE(at(1, 1).r, 200) << "left of the offset";
  }
  // Without a picture, or with a scale of 0, there is nothing to draw into, and the result is a
  // null image.
  EXPECT_TRUE(List::framedPromotionPicture({}, 2).isNull());
  EXPECT_TRUE(List::framedPromotionPicture(picture, 0).isNull());
}

// A download that is only recorded as running.
class ListTestDownload final : public ORVLazyImageDownload {
 public:
  explicit ListTestDownload(ui::IndexPath path) : path_(path) {}
  ui::IndexPath indexPathInTableView() const override { return path_; }
  // Does nothing, so the download never ends by itself; the test plays the arrival by calling the
  // list's imageDidLoad() or userImageDidLoad().
  void start() override {}
  void cancelDownload() override {}

 private:
  ui::IndexPath path_;
};

TEST_F(NotificationListScreenTest, ArrivingPicturesGoIntoTheirRowsOnlyWhileTheirDownloadRuns) {
  seedUsers();
  insert(61, 7, 0, "Porto by night", 300, 0, "'Later'", "'Show me'");
  insert(62, 1, 0, "Rui follows you", 200, 2);
  auto list = show();
  auto service = list->imageDownloadService();
  ASSERT_TRUE(service);
  auto promotion = std::dynamic_pointer_cast<Cell>(cellAt(*list, 0));
  ASSERT_TRUE(promotion);
  EXPECT_TRUE(
      promotion->notificationImageView()->image().samePixels(ui::imageNamed("notification_list")));

  // The promotion's picture arrives while its download runs: framed.
  auto context = gfx::BitmapContext::create(60, 60, gfx::BitmapFormat::PremultipliedRGBA);
  context->setFillColor(gfx::Color::rgb255(20, 160, 60));
  context->fillRect({0, 0, 60, 60});
  // The same object the list holds, so the picture set on it here is the one the list finds when
  // it is told of the arrival.
  const auto notification = list->notifications()[0];
  notification->setPictureURL("https://example.org/night.png");
  notification->setPicture(*gfx::encodePng(context->makeImage(1)));
  list->imageDidLoad({0, 0});
  EXPECT_TRUE(
      promotion->notificationImageView()->image().samePixels(ui::imageNamed("notification_list")))
      << "no download recorded: nothing changes";
  // The list goes by the entry under the row's index path. With the entry in place, the same call
  // that did nothing before puts the picture in and removes the entry.
  service->imageDownloadsInProgress()[{0, 0}] =
      std::make_shared<ListTestDownload>(ui::IndexPath{0, 0});
  list->imageDidLoad({0, 0});
  const auto framed = promotion->notificationImageView()->image();
  EXPECT_TRUE(framed.samePixels(
      List::framedPromotionPicture(notification->image(), ui::Screen::mainScreen().scale())));
  EXPECT_TRUE(service->imageDownloadsInProgress().empty());

  // A user's picture: put in and the download dropped.
  auto follow = std::dynamic_pointer_cast<Cell>(cellAt(*list, 1));
  ASSERT_TRUE(follow);
  // Emptied first, so that an image found afterwards must have been put there by the arrival.
  follow->notificationImageView()->setImage({});
  service->imageDownloadsInProgress()[{0, 1}] =
      std::make_shared<ListTestDownload>(ui::IndexPath{0, 1});
  list->userImageDidLoad({0, 1});
  EXPECT_FALSE(follow->notificationImageView()->image().isNull());
  EXPECT_TRUE(service->imageDownloadsInProgress().empty());
}

TEST_F(NotificationListScreenTest, TheBadgeShowsTheCountOverItsStretchedPill) {
  // The caps are 10 points at each end, so the width of 20 for one digit is the two caps alone;
  // two digits stretch the middle to 6 points and four digits to 20. The text's colour goes with
  // the background: red on the white pill, white on the red one.
  struct Case {
    std::int64_t count;
    const char* background;
    const char* text;
    double width;
    ui::Color color;
  };
  const Case cases[] = {
      {3, ORVNotificationBadgeView::kWhiteBackground, "3", 20, ui::Color::rgb255(247, 70, 61)},
      {12, ORVNotificationBadgeView::kRedBackground, "12", 26, ui::Color::white(1)},
      {1234, ORVNotificationBadgeView::kRedBackground, "1234", 40, ui::Color::white(1)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto badge = ORVNotificationBadgeView::badgeWithCount(c.count, c.background);
    ASSERT_TRUE(badge);
    EXPECT_FALSE(badge->isUserInteractionEnabled());
    EXPECT_EQ(badge->frame().size(), (ui::Size{c.width, 20}));
    EXPECT_EQ(badge->notificationCountLabel()->text(), c.text);
    EXPECT_EQ(badge->notificationCountLabel()->textColor(), c.color);
    EXPECT_EQ(badge->notificationCountLabel()->frame(), badge->bounds());
    const auto& background = badge->badgeBackgroundImageView();
    EXPECT_TRUE(background->image().samePixels(ui::imageNamed(c.background)));
    EXPECT_EQ(background->imageCapInsets(), (ui::EdgeInsets{0, 10, 0, 10}));
    EXPECT_EQ(background->frame(), badge->bounds());
  }
}

}  // namespace

namespace {

// orvane-screen notifications over a store that orvane-hub filled from the
// scripted Hub: one notification of each type, a 30-line message and a
// promotion whose picture a local server serves; phone and tablet.
class NotificationListToolTest : public hubtest::HubToolRunTest {
 protected:
  void SetUp() override {
    HubToolRunTest::SetUp();
    orvtest::linkPackageImages(resourcesDirectory());
    orvtest::linkPackageStrings(resourcesDirectory());
    writeInfo("com.orvane.citymaps", "");
  }
  // The extra arguments come before the output path. Output and errors are captured together, so a
  // failing run shows its reason in the test's message.
  orvtest::ToolRun screen(const std::vector<std::string>& extra, const std::string& out) {
    std::vector<std::string> arguments = {"notifications", "--resources", resourcesDirectory(),
                                          "--storage", toolStorage()};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    arguments.insert(arguments.end(), {"-o", out});
    return orvtest::runProgram("orvane-screen", arguments, temp_.file("screen.txt"),
                               orvtest::Captured::OutputAndErrors);
  }
};

// A blue picture with a yellow band, 120 by 80 pixels.
std::string notificationListToolPicture() {
  auto context = gfx::BitmapContext::create(120, 80, gfx::BitmapFormat::PremultipliedRGBA);
  context->setFillColor(gfx::Color::rgb255(30, 90, 200));
  context->fillRect({0, 0, 120, 80});
  context->setFillColor(gfx::Color::rgb255(250, 210, 40));
  // The band covers 50 to 62 of the 80 pixels, below the middle, so a picture drawn upside down
  // can be told from the right one.
  context->fillRect({0, 50, 120, 12});
  return *gfx::encodePng(context->makeImage(1));
}

TEST_F(NotificationListToolTest, ListsEachTypeOnPhoneAndTabletWithTheFramedPicture) {
  // Has to run until the end of the test: the screen tool needs the picture after the Hub has been
  // stopped.
  orvtest::TestHttpServer pictures;
  ASSERT_TRUE(pictures.isRunning());
  pictures.serveFile("/cruise.png", orvtest::TestHttpServer::File(notificationListToolPicture()));
  const auto read =
      base::files::readFile(hubtest::hubReplyTablePath("notification-list-tool.json"));
  ASSERT_TRUE(read);
  std::string table = *read;
  // Searched for from the first bracket on, so a mention of the word ahead of the table's entries
  // stays untouched. The 11 below is the length of "PICTURE_URL"; one occurrence is replaced.
  const auto at = table.find("PICTURE_URL", table.find('['));
  ASSERT_NE(at, std::string::npos);
  table.replace(at, 11, pictures.url("/cruise.png"));
  // The server's address is known only at run time, so the filled table goes into the temporary
  // directory and the one in the source tree stays as it is.
  ASSERT_TRUE(base::files::writeFileAtomically(temp_.file("table.json"), table));
  auto peer = orvtest::HubPeerProgram::start(temp_.file("table.json"));
  ASSERT_TRUE(peer) << peer.error();
  const auto fetched = hub({"--hub-url", (*peer)->url(), "notifications", "fetch"});
  ASSERT_EQ(fetched.exitStatus, 0) << fetched.output;
  expectIn(fetched, "fetch since 0: done\n");
  // Stopped before any screen is drawn, so both runs of the screen tool have to get their rows
  // from the storage alone.
  EXPECT_EQ((*peer)->stop(), 0) << (*peer)->output();

  const std::string dir = orvtest::outputDirectory("social");
  const auto phone = screen({}, dir + "/notification_list_tool_phone.png");
  ASSERT_EQ(phone.exitStatus, 0) << phone.output;
  const auto tablet = screen({"--idiom", "tablet"}, dir + "/notification_list_tool_tablet.png");
  ASSERT_EQ(tablet.exitStatus, 0) << tablet.output;

  // The lines that phone and tablet share; their order isn't checked. The follow button appears on
  // Rui's rows and is "-" for Eva's, for the promotion and for the long message.
  const std::string common[] = {
      "  type 7, unread, button -, framed picture: Porto by night: 20 % off the river cruise\n",
      "  type 1, unread, button follow: Rui Costa follows you\n",
      "  type 2, read, button -: Eva agreed to your rating of Livraria Lello\n",
      "  type 3, unread, button follow: Rui Costa joined from Facebook\n",
      "  type 9, unread, button follow: Rui Costa liked your photo of the Ribeira\n",
      "  type 4, unread, button -: Line 1 of a long message from the Hub about Porto's river "
      "festival.\n",
  };
  for (const auto* run : {&phone, &tablet}) {
    for (const auto& line : common) {
      EXPECT_NE(run->output.find(line), std::string::npos) << line << run->output;
    }
    // Type 8 must be missing in both idioms, as in the list driven directly above.
    EXPECT_EQ(run->output.find("type 8"), std::string::npos) << run->output;
  }
  EXPECT_NE(phone.output.find("Notifications: 11 rows\n"), std::string::npos) << phone.output;
  EXPECT_NE(phone.output.find("  type 10, unread, button -: Join the Orvane travel panel\n"),
            std::string::npos)
      << phone.output;
  EXPECT_NE(phone.output.find("  type 11, "), std::string::npos) << phone.output;
  // Two rows fewer than the 11 of the phone: types 10 and 11 aren't listed on a tablet.
  EXPECT_NE(tablet.output.find("Notifications: 9 rows\n"), std::string::npos) << tablet.output;
  EXPECT_EQ(tablet.output.find("type 10"), std::string::npos) << tablet.output;
  EXPECT_EQ(tablet.output.find("type 11"), std::string::npos) << tablet.output;
}

}  // namespace
