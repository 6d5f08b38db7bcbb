// The notification settings screen driven as a user does: its sections,
// headers and rows with the switches' images read from the shared record,
// presses that toggle one bit, store it at once and show it, the newsletter
// row's single switch, one forced push 5 s after the last press; snapshots
// under build/test-output/social; and orvane-screen notification-settings.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>

#include "hub/HubTestSupport.h"
#include "hub/ORVHubNotificationSetting.h"
#include "hub/ORVHubPersistController.h"
#include "hub/ORVHubSyncPolicyController.h"
#include "hub/ORVHubSyncThread.h"
#include "platform/base/Clock.h"
#include "platform/base/Database.h"
#include "platform/gfx/Font.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Nib.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/UITesting.h"
#include "shell/ui/ORVTableViewCellWithTwoRightSidedButtons.h"
#include "social/notifications/ORVNotificationSettingsTableViewController.h"
#include "support/BuildPaths.h"
#include "support/ProgramRun.h"
#include "support/TempDir.h"

namespace {

using Screen = ORVNotificationSettingsTableViewController;
using Cell = ORVTableViewCellWithTwoRightSidedButtons;

// Counts the forced pushes asked for.
class SettingsScreenPushCounter : public ORVHubSyncThread {
 public:
  std::int32_t syncInterval() override { return 18000; }
  void manualAsyncWithHub() override {}
  void forcedAsyncPushToHub() override { ++forcedPushes; }
  // Atomic, so that a push counted on one thread can be read by the test on another.
  std::atomic<int> forcedPushes = 0;
};

// Runs the real screen, record and database on a virtual clock: the waits before a push pass
// through advance(), and the push ends in the counter.
class NotificationSettingsScreenTest : public hubtest::HubTest {
 protected:
  void SetUp() override {
    // The clock first: everything the shell sets up reads it.
    clockOverride_ = std::make_unique<base::ScopedClockOverride>(clock_);
    // From here on the base fixture and everything it creates read clock_, so times taken during
    // set-up and times after advance() belong to one timeline.
    HubTest::SetUp();
    // The package's images and English texts, as the build and the source
    // tree have them.
    ASSERT_NO_FATAL_FAILURE(linkPackageImagesAndStrings());
    writeInfo("com.orvane.citymaps", "");
    gfx::Font::setFontTablePath(std::string(ORV_SOURCE_DIR) + "/resources/fonts.json");
    ui::testing::resetForTesting();
    ui::Nib::unregisterAllForTesting();
    thread_ = std::make_shared<SettingsScreenPushCounter>();
    // Installed before any test calls show(), so that a push caused by a press finds the counter
    // in place.
    ORVHubSyncPolicyController::setSyncThread(thread_);
  }
  void TearDown() override {
    // The window goes before the navigation stack it shows, and the pump below lets queued
    // interface work finish while the counter, the images and the database still exist.
    window_.reset();
    nav_.reset();
    ui::testing::resetForTesting();
    ui::testing::pump();
    ORVHubSyncPolicyController::setSyncThread(nullptr);
    ui::Nib::unregisterAllForTesting();
    ui::clearImageCache();
    HubTest::TearDown();
    // Released last, because the base fixture's teardown must still run on the virtual clock.
    clockOverride_.reset();
  }

  // The screen on a navigation stack in a window of the idiom.
  std::shared_ptr<Screen> show(ui::UserInterfaceIdiom idiom = ui::UserInterfaceIdiom::Phone) {
    // Drops what an earlier call put up, so a test can call this twice, as the phone and tablet
    // pictures do. Afterwards window_ and snapshot() refer to the newest screen, while a screen
    // returned earlier lives on only through the caller's pointer.
    window_.reset();
    nav_.reset();
    ui::testing::resetForTesting();
    ui::Application::sharedApplication().setUserInterfaceIdiom(idiom);
    auto screen = Screen::create();
    nav_ = std::make_shared<ui::NavigationController>(screen);
    window_ = ui::testing::showInWindow(nav_);
    ui::testing::pump();
    ui::testing::pump();
    return screen;
  }
  // The row's cell, scrolled into view.
  static std::shared_ptr<Cell> cellAt(Screen& screen, ui::IndexPath path) {
    auto table = screen.tableView();
    table->scrollToRowAtIndexPathAtScrollPositionAnimated(path, ui::TableViewScrollPosition::None,
                                                          false);
    ui::testing::pump();
    // Null when the table gives no cell for the row or the cell is of another class, which is why
    // callers assert the result first.
    return std::dynamic_pointer_cast<Cell>(table->cellForRowAtIndexPath(path));
  }
  // Taps the row's phone (inner) or e-mail (outer) switch as the user does.
  static void press(Screen& screen, ui::IndexPath path, bool phone) {
    // Goes through a tap on a button that is really on screen, so hit testing and the button's
    // wiring are tested along with the handler. A failed assertion leaves only this helper; the
    // calling test carries on to its own expectations.
    auto cell = cellAt(screen, path);
    ASSERT_TRUE(cell) << path.section << "/" << path.row;
    const auto& button = phone ? cell->innerRightSidedButton() : cell->outerRightSidedButton();
    ASSERT_TRUE(button && ui::testing::isOnScreen(*button));
    ASSERT_TRUE(ui::testing::tap(*button));
    ui::testing::pump();
  }
  // Compares pixels in both the normal and the highlighted state: a button that changed only its
  // normal image would show the old switch while held down, and fails here.
  static bool shows(const std::shared_ptr<ui::Button>& button, const char* image) {
    return button &&
           button->imageForState(ui::kControlStateNormal).samePixels(ui::imageNamed(image)) &&
           button->imageForState(ui::kControlStateHighlighted).samePixels(ui::imageNamed(image));
  }
  // "newFollower ratingAgree fbJoined twJoined newsLetter newsPromotion
  // likePhoto /persistState" of row 1 as stored.
  std::string storedRow() {
    // Read by SQL rather than through the setting object, so the result proves what reached the
    // database, not what is held in memory. Stays empty, giving "none", when there is no row 1.
    // Adding 0 in the query turns each column into a number before it is joined to the text.
    std::optional<std::string> row;
    ORVHubPersistController::sharedInstance()->inDatabase([&](base::Database& db) {
      row = db.queryText(
          "select (newFollower+0) || ' ' || (ratingAgree+0) || ' ' || (fbJoined+0) || ' ' || "
          "(twJoined+0) || ' ' || (newsLetter+0) || ' ' || (newsPromotion+0) || ' ' || "
          "(likePhoto+0) || ' /' || persistState from Notification_Setting where notif_set_id=1");
    });
    return row.value_or("none");
  }
  void advance(double seconds) { HubTest::advance(clock_, seconds); }
  void snapshot(const std::string& name) {
    ui::testing::pump();
    const std::string path = orvtest::outputDirectory("social") + "/" + name;
    ASSERT_TRUE(window_ && window_->writeSnapshot(path)) << path;
  }

  // Declared before clockOverride_, which refers to it: members are destroyed in reverse order, so
  // the override is gone before the clock.
  base::VirtualClock clock_;
  std::unique_ptr<base::ScopedClockOverride> clockOverride_;
  std::shared_ptr<SettingsScreenPushCounter> thread_;
  std::shared_ptr<ui::NavigationController> nav_;
  std::shared_ptr<ui::Window> window_;
};

TEST_F(NotificationSettingsScreenTest, ShowsFourSectionsOfRowsWithTheRecordsSwitches) {
  auto screen = show();
  EXPECT_EQ(screen->title(), "Notification Settings");
  EXPECT_EQ(screen->orv_nameForScreenTracking(), "Notification Settings");
  EXPECT_EQ(screen->supportedInterfaceOrientations(), ui::kInterfaceOrientationMaskPortrait);
  EXPECT_FALSE(
      screen->shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation::LandscapeLeft));
  snapshot("notification_settings_phone.png");
  auto table = screen->tableView();
  ASSERT_EQ(table->numberOfSections(), 4);

  const char* headers[] = {"FRIEND ACTIVITY", "RATINGS", "PHOTOS", "ORVANE"};
  for (int section = 0; section < 4; ++section) {
    // Asked of the screen directly, so a header further down needs no scrolling. The label starts
    // 10 down and is 30 high, which together fill the header height of 40 checked below.
    auto header = screen->tableViewViewForHeaderInSection(*table, section);
    ASSERT_TRUE(header) << section;
    auto label = ui::testing::findView<ui::Label>(*header);
    ASSERT_TRUE(label) << section;
    EXPECT_EQ(label->text(), headers[section]);
    EXPECT_EQ(label->frame(), ui::Rect(10, 10, 288, 30));
    EXPECT_EQ(label->font().size, 14);
    EXPECT_EQ(table->rectForHeaderInSection(section).height, 40) << section;
  }

  // The fresh record: 3 3 3 3, newsletter 0, promotions 2 (phone only), 3.
  struct Row {
    // One expected row: where it is, its text and the image name of each switch. In the record the
    // phone switch is worth 2 and the e-mail switch 1, so 3 is both on and 2 is phone on, e-mail
    // off.
    ui::IndexPath path;
    const char* text;
    const char* phone;  // nullptr: hidden
    const char* email;
  };
  const Row rows[] = {
      {{0, 0}, "A user followed you", "mobile_on", "email_on"},
      {{0, 1}, "One of your Facebook friends joined", "mobile_on", "email_on"},
      {{0, 2}, "One of your Twitter friends joined", "mobile_on", "email_on"},
      {{1, 0}, "A user agreed to one of your ratings", "mobile_on", "email_on"},
      {{2, 0}, "A user liked one of your photos", "mobile_on", "email_on"},
      {{3, 0}, "Orvane Newsletter", nullptr, "email_off"},
      {{3, 1}, "News about promotions", "mobile_on", "email_off"},
  };
  // Adds up to the seven entries of rows, so a row added to the screen needs a change in both
  // tables.
  const int counts[] = {3, 1, 1, 2};
  for (int section = 0; section < 4; ++section) {
    EXPECT_EQ(table->numberOfRowsInSection(section), counts[section]);
  }
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    auto cell = cellAt(*screen, row.path);
    ASSERT_TRUE(cell);
    EXPECT_EQ(table->rectForRowAtIndexPath(row.path).height, 52);
    EXPECT_EQ(cell->notificationSettingDescriptionLabel()->text(), row.text);
    EXPECT_EQ(cell->notificationSettingDescriptionLabel()->font().size, 15);
    EXPECT_EQ(cell->selectionStyle(), ui::TableViewCellSelectionStyle::None);
    const auto& phone = cell->innerRightSidedButton();
    const auto& email = cell->outerRightSidedButton();
    if (row.phone) {
      EXPECT_FALSE(phone->isHidden());
      EXPECT_TRUE(shows(phone, row.phone));
      // The tag holds the row within its section only: {0, 0}, {1, 0} and {3, 0} all carry 0, so a
      // tag alone does not identify a setting.
      EXPECT_EQ(phone->tag(), row.path.row);
    } else {
      EXPECT_TRUE(phone->isHidden()) << "the newsletter comes by e-mail only";
    }
    EXPECT_TRUE(shows(email, row.email));
    EXPECT_EQ(email->tag(), row.path.row);
    // An empty answer refuses the selection, leaving the switches as the only things in a row that
    // react.
    EXPECT_FALSE(screen->tableViewWillSelectRowAtIndexPath(*table, row.path));
  }

  show(ui::UserInterfaceIdiom::Pad);
  snapshot("notification_settings_tablet.png");
}

TEST_F(NotificationSettingsScreenTest, APressTogglesItsBitStoresItAndPushesOnce) {
  auto screen = show();
  const auto setting = ORVHubNotificationSetting::sharedInstance();
  // A fresh record is stored with state 1, as the last test of this fixture shows. Starting from 0
  // makes the move to 3 visible as the work of the press.
  setting->setCurrentState(0);
  ASSERT_EQ(storedRow(), "3 3 3 3 0 2 3 /0");

  press(*screen, {0, 0}, true);  // 3 -> 1
  EXPECT_TRUE(shows(cellAt(*screen, {0, 0})->innerRightSidedButton(), "mobile_off"));
  EXPECT_EQ(storedRow(), "1 3 3 3 0 2 3 /3") << "stored at once";
  advance(2);
  press(*screen, {0, 0}, false);  // 1 -> 0
  EXPECT_TRUE(shows(cellAt(*screen, {0, 0})->outerRightSidedButton(), "email_off"));
  advance(2);
  press(*screen, {3, 0}, false);  // the newsletter: 0 -> 1
  press(*screen, {3, 1}, true);   // promotions: 2 -> 0
  // Takes away the e-mail part, 3 - 1 = 2, and leaves the phone switch on.
  press(*screen, {2, 0}, false);  // photo likes: 3 -> 2
  EXPECT_EQ(storedRow(), "0 3 3 3 1 0 2 /3");
  EXPECT_EQ(setting->newsLetter(), 1);

  // The last presses came at 4 s, so the push is due at 9 s. This step ends at 8.9 s, well past
  // the 5 s at which a push timed from the first press would have fired; the next one ends at 9.1
  // s.
  advance(4.9);
  EXPECT_EQ(thread_->forcedPushes, 0) << "each press moves the push";
  advance(0.2);
  EXPECT_EQ(thread_->forcedPushes, 1);
  // Twice the delay again without a press: the push happens once and does not repeat.
  advance(10);
  EXPECT_EQ(thread_->forcedPushes, 1);

  // The rows are built from the record again.
  screen->tableView()->reloadData();
  ui::testing::pump();
  auto follower = cellAt(*screen, {0, 0});
  EXPECT_TRUE(shows(follower->innerRightSidedButton(), "mobile_off"));
  EXPECT_TRUE(shows(follower->outerRightSidedButton(), "email_off"));
  EXPECT_TRUE(shows(cellAt(*screen, {3, 0})->outerRightSidedButton(), "email_on"));
  auto promotions = cellAt(*screen, {3, 1});
  EXPECT_TRUE(shows(promotions->innerRightSidedButton(), "mobile_off"));
  EXPECT_TRUE(shows(promotions->outerRightSidedButton(), "email_off"));
  // The lower rows, where most presses were.
  snapshot("notification_settings_changed_phone.png");
}

TEST_F(NotificationSettingsScreenTest, AButtonOutsideTheRowsChangesNothingButStillPushes) {
  auto screen = show();
  const auto setting = ORVHubNotificationSetting::sharedInstance();
  // Belongs to no cell, so no row can be found for it. The handlers are called directly because
  // such a button cannot be tapped in the table; the second call passes no button at all.
  auto loose = std::make_shared<ui::Button>(ui::Rect(0, 0, 44, 30));
  screen->phoneButtonPressed(loose.get());
  screen->emailButtonPressed(nullptr);
  // The values and the state are those of a fresh record, whereas a press that took effect would
  // have left state 3.
  EXPECT_EQ(storedRow(), "3 3 3 3 0 2 3 /1");
  advance(5.1);
  EXPECT_EQ(thread_->forcedPushes, 1) << "the fresh defaults are still to be sent";
}

}  // namespace

namespace {

// orvane-screen notification-settings over a storage whose record the test
// changed: it prints the rows' switches and writes the picture.
class NotificationSettingsScreenToolTest : public hubtest::HubTest {
 protected:
  // Needs no virtual clock, push counter or window, since the screen is shown by the program under
  // test and not in this process.
  void SetUp() override {
    HubTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(linkPackageImagesAndStrings());
    writeInfo("com.orvane.citymaps", "");
  }
};

TEST_F(NotificationSettingsScreenToolTest, PrintsTheRowsSwitchesAndWritesThePicture) {
  const auto setting = ORVHubNotificationSetting::sharedInstance();
  // Gives each case a row: 1 leaves Facebook joins with e-mail only, 1 turns the newsletter on, 0
  // turns both photo switches off. Followers and promotions keep their defaults of 3 and 2.
  setting->setFbJoined(1);
  setting->setNewsLetter(1);
  setting->setLikePhoto(0);
  // The program opens the database afresh.
  resetHubSingletons();

  const std::string out = orvtest::outputDirectory("social") + "/notification_settings_tool.png";
  const auto run =
      orvtest::runProgram("orvane-screen",
                          {"notification-settings", "--resources", resourcesDirectory(),
                           "--storage", storageDirectory(), "-o", out},
                          temp_.file("screen.txt"), orvtest::Captured::OutputAndErrors);
  ASSERT_EQ(run.exitStatus, 0) << run.output;
  // The dash stands for the newsletter's hidden phone switch, as opposed to one that is off. The
  // run's whole output follows a missing line in the failure message.
  for (const char* line : {"FRIEND ACTIVITY\n", "  A user followed you: phone on, e-mail on\n",
                           "  One of your Facebook friends joined: phone off, e-mail on\n",
                           "  A user liked one of your photos: phone off, e-mail off\n",
                           "  Orvane Newsletter: phone -, e-mail on\n",
                           "  News about promotions: phone on, e-mail off\n"}) {
    EXPECT_NE(run.output.find(line), std::string::npos) << line << run.output;
  }
  // file_size throws when the file does not exist, so a missing picture fails the test just as an
  // empty one does.
  EXPECT_TRUE(std::filesystem::file_size(out) > 0);
}

}  // namespace
