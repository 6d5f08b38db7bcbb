// The invitation dialog and both promotion windows: one window rule for the
// free-app and the partner promotion (editions, the installation bounds,
// strict edges, dates beyond 2038), a Hub reply without a window closing it
// at once, the record first reached inside the Hub queue; the partner
// promotion's texts by language and kind; the dialog's channels, its page
// views, the row it deselects, the offline sheet and the texts and links of
// each channel inside and outside the promotion window.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "booking/ORVThirdPartyPromoManager.h"
#include "hub/HubFacadeFakes.h"
#include "hub/ORVHubObjectController.h"
#include "hub/ORVHubPersistController.h"
#include "hub/ORVHubPromoWindow.h"
#include "hub/ORVHubSyncPolicyController.h"
#include "menu/analytics/ORVAnalytics.h"
#include "platform/base/Clock.h"
#include "platform/base/Dates.h"
#include "platform/base/Files.h"
#include "platform/base/Log.h"
#include "platform/base/Mutex.h"
#include "platform/base/UserDefaults.h"
#include "platform/device/ComposeSheets.h"
#include "platform/device/DeviceFacts.h"
#include "platform/device/RecordingComposeSheets.h"
#include "platform/gfx/Font.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TableViewController.h"
#include "platform/ui/Toolbar.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/UITesting.h"
#include "social/sharing/ORVComposeMailController.h"
#include "social/sharing/ORVInviteFriendsController.h"
#include "social/sharing/ORVKitFacebookManager.h"
#include "support/BuildPaths.h"
#include "support/PackageResources.h"

namespace {

using Strings = std::vector<std::string>;
using Invite = ORVInviteFriendsController;
using Partner = ORVThirdPartyPromoManager;

// Seconds in a day, as a double so that cases can use fractions of a day.
constexpr double kInviteDay = 86400;
// The edition in which promotions may open; other identifiers keep them closed even with a valid
// window.
constexpr const char* kInviteMultiCity = "com.orvane.citymaps";
constexpr const char* kInviteHost = "res.orvane.test";
constexpr const char* kInviteLink = "https://orvane.test/get";

// The settings the dialog's links come from.
std::string inviteSettings() {
  // These are JSON members without the enclosing braces, the form in which writeInfo receives them
  // throughout these tests.
  return std::string("\"RESOURCE_SERVER_HOST\": \"") + kInviteHost + "\", \"INVITATION_LINK\": \"" +
         kInviteLink +
         "\", \"PROMOTED_APP_SCHEME\": \"partnerapp\", \"PROMOTED_APP_DOWNLOAD_LINK\": "
         "\"https://partner.test/get\"";
}

// A window of days (seconds from `base`), with installation bounds when given.
ORVThirdPartyPromo windowOfDays(double base, double start, double end,
                                std::optional<double> installStart = std::nullopt,
                                std::optional<double> installEnd = std::nullopt,
                                std::int32_t type = 1) {
  // Day 10 from base 1700000000 becomes 1700864000. The result is 64 bits wide, so the base beyond
  // 2038 fits too; fractions of a second are cut off.
  const auto at = [base](double day) { return static_cast<std::int64_t>(base + day * kInviteDay); };
  ORVThirdPartyPromo window;
  window.startTime = at(start);
  window.endTime = at(end);
  // A bound that isn't given stays unset rather than zero, because the promotion rule treats a
  // missing bound differently from a present one.
  if (installStart) window.startTimeInstallationDate = at(*installStart);
  if (installEnd) window.endTimeInstallationDate = at(*installEnd);
  window.promotype = type;
  return window;
}

// Collects the log lines written while it lives. Any thread.
class InviteLogLines {
 public:
  bool contains(const std::string& part) const {
    base::LockGuard lock(mutex_);
    for (const auto& line : lines_) {
      if (line.find(part) != std::string::npos) return true;
    }
    return false;
  }
  Strings lines() const {
    // The lines are copied under the lock, since a reference would let the caller read them while
    // another thread appends.
    base::LockGuard lock(mutex_);
    return lines_;
  }

 private:
  // The capture is declared last on purpose: its callback uses the mutex and the lines, so they
  // must be built before it starts and destroyed after it has stopped. The mutex is mutable so
  // that the const readers can lock it.
  mutable base::Mutex mutex_;
  Strings lines_ ORV_GUARDED_BY(mutex_);
  base::LogCapture capture_{[this](base::LogLevel, const std::string&, const std::string& line) {
    base::LockGuard lock(mutex_);
    lines_.push_back(line);
  }};
};

// The screen the dialog is opened from: a table of one row.
class InviteRowScreen final : public ui::TableViewController {
 public:
  // One row is enough: the cancel test selects index path 0,0 and checks that the dialog clears
  // the selection.
  int tableViewNumberOfRowsInSection(ui::TableView&, int) override { return 1; }
  std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(ui::TableView&,
                                                                    const ui::IndexPath&) override {
    auto cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default, "row");
    cell->textLabel()->setText("Invite friends");
    return cell;
  }
};

// Fixture for the dialog and promotion tests. It runs on a virtual clock and starts in the
// multi-city edition. The promotion records, the UI, the device facts and the compose sheets are
// shared by the whole process, so TearDown puts each of them back before the base class cleans up.
class InvitationTest : public hubtest::FacadeTest {
 protected:
  void SetUp() override {
    FacadeTest::SetUp();
    orvtest::linkPackageStrings(resourcesDirectory());
    gfx::Font::setFontTablePath(std::string(ORV_SOURCE_DIR) + "/resources/fonts.json");
    edition(kInviteMultiCity);
  }
  void TearDown() override {
    // The fixture's window goes before the UI state it belongs to is reset.
    window_.reset();
    ui::testing::resetForTesting();
    // The records keep their values in memory; a surviving instance would carry one test's window
    // into the next.
    ORVHubFreeAppADay::resetSharedInstanceForTesting();
    ORVHubThirdPartyPromo::resetSharedInstanceForTesting();
    device::setFacts(device::DeviceFacts{});
    // Removes a recorder that a test left installed, for example when a failed ASSERT returned
    // before the test's own cleanup.
    device::ComposeSheets::install(nullptr);
    ORVKitFacebookManager::resetSharedKitInstanceForTesting();
    ORVAnalytics::resetSharedInstanceForTesting();
    FacadeTest::TearDown();
  }

  // The edition with the dialog's settings; online, on a phone, with an
  // empty screen that presents the dialog.
  void edition(const std::string& bundleIdentifier) {
    // The settings are written before the records are dropped, so the next access builds them
    // under the new edition. Any window set earlier is lost here, so tests call bothWindows after
    // edition.
    writeInfo(bundleIdentifier, inviteSettings());
    ORVHubFreeAppADay::resetSharedInstanceForTesting();
    ORVHubThirdPartyPromo::resetSharedInstanceForTesting();
    // SetUp has already shown a window when a test calls edition again; the reset clears the UI
    // before the new screen goes up.
    ui::testing::resetForTesting();
    auto& app = ui::Application::sharedApplication();
    app.setUserInterfaceIdiom(ui::UserInterfaceIdiom::Phone);
    // Neither "fb" nor "partnerapp" is listed, so by default the Facebook application and the
    // partner's application count as not installed. Tests that need them replace the list.
    app.setOpenableURLSchemes({"http", "https", "mailto"});
    // Without a network state that counts as online, startInviteFriendsDialog would show the
    // offline sheet instead of the choice of channels.
    ORVHubSyncPolicyController::sharedInstance()->setNetStatus(
        ORVHubSyncPolicyController::kNetWifi);
    screen_ = std::make_shared<InviteRowScreen>();
    window_ = ui::testing::showInWindow(screen_);
  }

  // Installed `installedDay` days and now `nowDay` days after `base`.
  void installedAndNow(double base, double installedDay, double nowDay) {
    base::UserDefaults::standard().setDate(ORVHubPromoWindow::kInstallDateKey,
                                           base + installedDay * kInviteDay);
    // This moves the shared clock, so a later clock_.now() gives the new time. A call with
    // clock_.now() as base and day 0 leaves it where it was.
    clock_.setNow(base + nowDay * kInviteDay);
  }

  // Both promotions with one window.
  static void bothWindows(const ORVThirdPartyPromo& window) {
    // Sets the values in memory directly, without a Hub reply; the row counts are checked in the
    // test that does go through the peer.
    ORVHubFreeAppADay::sharedInstance()->setValues(window);
    ORVHubThirdPartyPromo::sharedInstance()->setValues(window);
  }

  // A dialog over the screen, its page views recorded.
  std::shared_ptr<Invite> dialog() {
    auto made = std::make_shared<Invite>();
    // The presenting screen serves twice: "Cancel" deselects the row of its table, and the mail
    // controller reports it as its current controller.
    made->setViewControllerDelegate(screen_);
    made->setActionSheetShowFromElement(screen_->view());
    // pages_ belongs to the fixture, so the page views of several dialogs add up until a test
    // clears it.
    made->setPageViewTracker([this](const std::string& page) { pages_.push_back(page); });
    return made;
  }

  // The titles of the alert's buttons, cancel first.
  static Strings buttons(const ui::AlertView& alert) {
    Strings titles;
    for (int i = 0; i < alert.numberOfButtons(); ++i) titles.push_back(alert.buttonTitleAtIndex(i));
    return titles;
  }

  // Declared before the override, so the clock exists when the override takes it and is still
  // there when the override ends. As members, both cover SetUp and TearDown as well.
  base::VirtualClock clock_{1'700'000'000.0};
  base::ScopedClockOverride clockOverride_{clock_};
  std::shared_ptr<InviteRowScreen> screen_;
  std::shared_ptr<ui::Window> window_;
  Strings pages_;
};

// --- The promotion windows ----------------------------------------------------------------

TEST_F(InvitationTest, OneRuleOpensBothPromotionWindows) {
  // One row of the rule's table. The window is stored in absolute seconds already; installed and
  // now are days, which installedAndNow converts with the same base.
  struct Case {
    std::string name;
    ORVThirdPartyPromo window;  // days from the base
    double installed;
    double now;
    bool open;
  };
  // Before 2038 and after it (32-bit seconds would wrap there).
  for (const double base : {1'700'000'000.0, 4'200'000'000.0}) {
    // The rule these rows pin down: now must lie strictly inside the window. With both
    // installation bounds, they must lie strictly inside it too, and the installation day no
    // longer counts: bounds 11-19 in 10-20 are open for day 5, bounds 9-19 are closed. With one
    // bound or none, the installation day itself must lie strictly inside: day 12 is open, day 10
    // is closed.
    const std::vector<Case> cases = {
        {"installed day 12, now day 15", windowOfDays(base, 10, 20), 12, 15, true},
        {"installed day 5, before the start", windowOfDays(base, 10, 20), 5, 15, false},
        {"installed day 25, after the end", windowOfDays(base, 10, 20), 25, 15, false},
        {"installed exactly at the start", windowOfDays(base, 10, 20), 10, 15, false},
        {"bounds 11-19, installed day 5", windowOfDays(base, 10, 20, 11, 19), 5, 15, true},
        {"bounds 11-19, installed day 30", windowOfDays(base, 10, 20, 11, 19), 30, 15, true},
        {"bounds 9-19", windowOfDays(base, 10, 20, 9, 19), 12, 15, false},
        {"bounds 11-21", windowOfDays(base, 10, 20, 11, 21), 12, 15, false},
        {"only a lower bound 11, installed day 12", windowOfDays(base, 10, 20, 11), 12, 15, true},
        {"only a lower bound 11, installed day 25", windowOfDays(base, 10, 20, 11), 25, 15, false},
        {"now exactly at the start", windowOfDays(base, 10, 20, 11, 19), 12, 10, false},
        {"now exactly at the end", windowOfDays(base, 10, 20, 11, 19), 12, 20, false},
        {"now before the start", windowOfDays(base, 10, 20, 11, 19), 12, 9, false},
        {"now a second before the end", windowOfDays(base, 10, 20, 11, 19), 12, 20 - 1 / kInviteDay,
         true},
        {"no window", ORVThirdPartyPromo{}, 12, 15, false},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name + (base > 4e9 ? " (after 2038)" : ""));
      // Each case overwrites the window, the installation date and the clock, so the order of the
      // cases doesn't matter.
      bothWindows(c.window);
      installedAndNow(base, c.installed, c.now);
      // Both promotions are held to the same expectation; a change to the rule for one of them
      // alone fails here.
      EXPECT_EQ(Invite::checkIfPromoTime(), c.open);
      EXPECT_EQ(Partner::checkIfPromoTime(), c.open);
    }
  }
}

TEST_F(InvitationTest, OnlyTheMultiCityEditionPromotes) {
  for (const char* other : {"com.orvane.citymapslite", "com.orvane.viennamap"}) {
    SCOPED_TRACE(other);
    edition(other);
    // The window has to be set after edition, which drops both records. Start -10, installation
    // -5, now 0 and end 10 would be open in the multi-city edition.
    bothWindows(windowOfDays(clock_.now(), -10, 10));
    installedAndNow(clock_.now(), -5, 0);
    EXPECT_FALSE(Invite::checkIfPromoTime());
    EXPECT_FALSE(Partner::checkIfPromoTime());
  }
  // The same window under the right edition is the counter-check: it shows that the closed results
  // above came from the edition and not from the numbers.
  edition(kInviteMultiCity);
  bothWindows(windowOfDays(clock_.now(), -10, 10));
  installedAndNow(clock_.now(), -5, 0);
  EXPECT_TRUE(Invite::checkIfPromoTime());
  EXPECT_TRUE(Partner::checkIfPromoTime());
}

// A reply without a window empties the table and closes the window at once,
// for both kinds; a failed request keeps it.
TEST_F(InvitationTest, AReplyWithoutAWindowClosesItAtOnce) {
  const double now = clock_.now();
  // The installation bounds, 900 and 800 seconds ago, lie inside the window from -1000 to +1000,
  // so the installation date plays no part. The closing brace is left off on purpose, so that the
  // partner reply can append its "type" member.
  const std::string window = "{\"startTime\": " + std::to_string(std::int64_t(now) - 1000) +
                             ", \"endTime\": " + std::to_string(std::int64_t(now) + 1000) +
                             ", \"startTimeInstDate\": " + std::to_string(std::int64_t(now) - 900) +
                             ", \"endTimeInstDate\": " + std::to_string(std::int64_t(now) - 800);
  // Three pairs of replies, one pair for each round below: a window, a server error, and a success
  // without a window. The last comes in two forms, null for the free app and an empty object for
  // the partner.
  startPeer(R"([
    {"call": "GET app/promoFreeAppADay", "envelope": {"success": true, "return": )" +
            window +
            R"(}}},
    {"call": "GET app/promoThirdParty", "envelope": {"success": true, "return": )" +
            window +
            R"(, "type": 1}}},
    {"call": "GET app/promoFreeAppADay", "status": 500, "body": "<html>"},
    {"call": "GET app/promoThirdParty", "status": 500, "body": "<html>"},
    {"call": "GET app/promoFreeAppADay", "envelope": {"success": true, "return": null}},
    {"call": "GET app/promoThirdParty", "envelope": {"success": true, "return": {}}}
  ])");
  installedAndNow(now, 0, 0);
  Strings states;
  for (int round = 0; round < 3; ++round) {
    // The two requests go out in the order in which the peer's script lists them.
    ORVHubObjectController::getFreeAppADay();
    ORVHubObjectController::getThirdPartyPromo();
    // Window states and row counts go into one string per round, so a failure prints the whole
    // course of the three rounds at once.
    states.push_back(std::string(Invite::checkIfPromoTime() ? "open" : "closed") + "/" +
                     (Partner::checkIfPromoTime() ? "open" : "closed") + " rows " +
                     std::to_string(count("select count(*) from freeAppADay")) + "/" +
                     std::to_string(count("select count(*) from thirdPartyPromo")));
  }
  // The second round is the failed one and keeps both rows and both windows; the third empties
  // them without a restart or a new record.
  EXPECT_EQ(states,
            (Strings{"open/open rows 1/1", "open/open rows 1/1", "closed/closed rows 0/0"}));
  // The values in memory must be cleared as well as the table: no start time, and kind 0 for the
  // partner.
  EXPECT_FALSE(ORVHubFreeAppADay::sharedInstance()->values().startTime);
  EXPECT_EQ(ORVHubThirdPartyPromo::sharedInstance()->values().promotype, 0);
  // The message after << is evaluated just when the check fails, so front() is not called on an
  // empty list.
  EXPECT_TRUE(peer_->failures().empty()) << peer_->failures().front();
}

// The Hub queue runs a nested task inline: a record first reached inside it
// reads its row there without waiting for itself.
TEST_F(InvitationTest, ARecordFirstReachedInsideTheHubQueueReadsItsRow) {
  // The end time 4200000000 doesn't fit a signed 32-bit integer, so this also checks that the
  // column is read with its full width.
  ASSERT_TRUE(run("insert into freeAppADay (startTime, endTime) values (70, 4200000000)"));
  ASSERT_TRUE(
      run("insert into thirdPartyPromo (promostartTime, promoendTime, promotype) values (71, 81, "
          "2)"));
  // The instances are dropped after the rows are in place, so the first access happens inside the
  // block below and has to read the table from there.
  ORVHubFreeAppADay::resetSharedInstanceForTesting();
  ORVHubThirdPartyPromo::resetSharedInstanceForTesting();
  std::optional<std::int64_t> end;
  std::int32_t type = 0;
  // sharedInstance() needs the database while this block already occupies the Hub queue. If the
  // read waited for its turn on the queue, the test would hang here instead of failing.
  hub_->inDatabase([&](base::Database&) {
    end = ORVHubFreeAppADay::sharedInstance()->values().endTime;
    type = ORVHubThirdPartyPromo::sharedInstance()->values().promotype;
  });
  EXPECT_EQ(end, 4'200'000'000);
  EXPECT_EQ(type, 2);
}

// --- The partner promotion's content ----------------------------------------------------------

TEST_F(InvitationTest, ThePartnerPromotionsContentFollowsItsKindAndTheLanguage) {
  // The language codes are matched whole: "pt" and "pt-PT" have a text, while "pt-BR", "pt_PT"
  // with an underscore, "de-AT" and the empty code fall back to English.
  const struct {
    std::string language;
    std::string cancel;
  } languages[] = {
      {"de", "Nein danke"},   {"fr", "Non merci"},      {"it", "No, grazie"},
      {"es", "No, gracias"},  {"pt", "Não, obrigado."}, {"pt-PT", "Não, obrigado."},
      {"pt-BR", "No thanks"}, {"pt_PT", "No thanks"},   {"ja", "いらない"},
      {"en", "No thanks"},    {"de-AT", "No thanks"},   {"", "No thanks"},
  };
  auto& app = ui::Application::sharedApplication();
  // The partner's scheme can be opened for both kinds, so a negative result for kind 2 below comes
  // from the kind and not from a missing application.
  app.setOpenableURLSchemes({"http", "https", "partnerapp"});
  for (const std::int32_t type : {1, 2}) {
    SCOPED_TRACE("type " + std::to_string(type));
    // Bounds at -9 and -8 lie inside -10 to 10, so the window is open although this test sets no
    // installation date.
    bothWindows(windowOfDays(clock_.now(), -10, 10, -9, -8, type));
    EXPECT_TRUE(Partner::checkIfPromoTime()) << "any kind has a window";
    for (const auto& l : languages) {
      SCOPED_TRACE(l.language);
      // The cancel text depends on the language alone; the banner, the message and the action text
      // depend on the kind.
      EXPECT_EQ(Partner::cancelButtonTextForLanguage(l.language), l.cancel);
      EXPECT_FALSE(Partner::titleTextForLanguage(l.language));
      if (type == 1) {
        EXPECT_EQ(Partner::bannerImageNameForLanguage(l.language), "appfire_banner");
        EXPECT_EQ(Partner::messageTextForLanguage(l.language),
                  "Want great paid apps for Free? Download Appsfire now!");
        EXPECT_EQ(Partner::actionButtonTextForLanguage(l.language), "Download");
      } else {
        EXPECT_FALSE(Partner::bannerImageNameForLanguage(l.language));
        EXPECT_FALSE(Partner::messageTextForLanguage(l.language));
        EXPECT_FALSE(Partner::actionButtonTextForLanguage(l.language));
      }
    }
    EXPECT_TRUE(Partner::thirdPartyAppIcon().isNull());
    // The list of opened addresses grows over the whole test, so the checks compare with its size
    // just before the call.
    const auto opened = app.openedURLs().size();
    Partner::openDownloadLink();
    EXPECT_EQ(Partner::checkIfAppIsInstalled(), type == 1);
    if (type == 1) {
      ASSERT_EQ(app.openedURLs().size(), opened + 1);
      EXPECT_EQ(app.openedURLs().back(), "https://partner.test/get");
    } else {
      EXPECT_EQ(app.openedURLs().size(), opened) << "a kind without content opens nothing";
    }
  }
  // Without the partner's settings nothing is opened or found, with a line.
  writeInfo(kInviteMultiCity, "");
  // The window is set to kind 1 again, the one with content, so that the missing settings are the
  // sole reason why nothing opens.
  bothWindows(windowOfDays(clock_.now(), -10, 10, -9, -8, 1));
  // Collecting starts here, so lines logged during the loops above can't satisfy the checks below.
  InviteLogLines logged;
  const auto opened = app.openedURLs().size();
  Partner::openDownloadLink();
  EXPECT_FALSE(Partner::checkIfAppIsInstalled());
  EXPECT_EQ(app.openedURLs().size(), opened);
  EXPECT_TRUE(logged.contains("PROMOTED_APP_DOWNLOAD_LINK"))
      << testing::PrintToString(logged.lines());
  EXPECT_TRUE(logged.contains("PROMOTED_APP_SCHEME")) << testing::PrintToString(logged.lines());
}

// --- The dialog ---------------------------------------------------------------------------

// "Cancel" sends its page view and deselects the presenting table's row.
TEST_F(InvitationTest, CancelIsTrackedAndDeselectsThePresentingRow) {
  ASSERT_TRUE(screen_->tableView());
  auto invite = dialog();
  invite->startInviteFriendsDialog();
  const auto alert = ui::testing::topAlert();
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->tag(), Invite::kChoiceAlertTag);
  EXPECT_EQ(alert->title(), "Choose your preferred invite method.");
  EXPECT_EQ(buttons(*alert), (Strings{"Cancel", "Email"})) << "Linux offers mail only";
  // The row is selected by hand after the alert is up, as if the user had tapped it to get here.
  screen_->tableView()->selectRowAtIndexPathAnimatedScrollPosition(
      ui::IndexPath{0, 0}, false, ui::TableViewScrollPosition::None);
  // Confirms the starting state; without a selection the final check would pass even if "Cancel"
  // did nothing.
  ASSERT_TRUE(screen_->tableView()->indexPathForSelectedRow());
  ASSERT_TRUE(ui::testing::pressAlertButton(*alert, "Cancel"));
  // The sheet's own page view comes first, the one for the chosen button second.
  EXPECT_EQ(pages_, (Strings{"/invitefriendssheet", "/invitefriendssheet/cancel"}));
  EXPECT_FALSE(screen_->tableView()->indexPathForSelectedRow());
  EXPECT_TRUE(ui::testing::visibleAlerts().empty());
}

// Offline: the sheet says so from its anchor, a view or a toolbar; without
// an anchor nothing shows. "Go online", like "Cancel", only closes it.
TEST_F(InvitationTest, OfflineTheSheetShowsFromItsAnchor) {
  // Manual syncs only: screens may not go online.
  ORVHubSyncPolicyController::sharedInstance()->setSyncMethod(
      ORVHubSyncPolicyController::kSyncMethodManualOnly);
  auto anchorless = dialog();
  // Takes away the anchor that dialog() has set.
  anchorless->setActionSheetShowFromElement(nullptr);
  anchorless->startInviteFriendsDialog();
  EXPECT_TRUE(ui::testing::visibleActionSheets().empty());
  // There is no fallback to an alert either: without an anchor the call ends silently, apart from
  // its page view.
  EXPECT_TRUE(ui::testing::visibleAlerts().empty());

  auto invite = dialog();
  invite->startInviteFriendsDialog();
  const auto sheet = ui::testing::topActionSheet();
  ASSERT_TRUE(sheet);
  EXPECT_EQ(sheet->tag(), Invite::kOfflineSheetTag);
  EXPECT_EQ(sheet->title(), "This feature needs Internet access.");
  EXPECT_EQ(sheet->actionSheetStyle(), ui::ActionSheetStyle::BlackOpaque);
  EXPECT_EQ(sheet->buttonTitleAtIndex(sheet->destructiveButtonIndex()), "Go online");
  EXPECT_EQ(sheet->buttonTitleAtIndex(sheet->cancelButtonIndex()), "Cancel");
  ASSERT_TRUE(ui::testing::pressActionSheetButton(*sheet, "Go online"));
  // "Go online" doesn't lead on to the choice of channels; the user has to open the dialog again.
  EXPECT_TRUE(ui::testing::visibleAlerts().empty());
  EXPECT_TRUE(ui::testing::visibleActionSheets().empty());

  // From a toolbar at the bottom of the screen.
  auto toolbar = std::make_shared<ui::Toolbar>(ui::Rect{0, 380, 320, 44});
  // The toolbar joins the view that is on screen, so the sheet is shown from an element inside the
  // window.
  screen_->view()->addSubview(toolbar);
  auto fromToolbar = dialog();
  fromToolbar->setActionSheetShowFromElement(toolbar);
  fromToolbar->startInviteFriendsDialog();
  const auto toolbarSheet = ui::testing::topActionSheet();
  ASSERT_TRUE(toolbarSheet);
  EXPECT_EQ(toolbarSheet->tag(), Invite::kOfflineSheetTag);
  ASSERT_TRUE(ui::testing::pressActionSheetButton(*toolbarSheet, "Cancel"));
  // One page view for each of the three starts, the one without an anchor included; the sheet's
  // buttons add none.
  EXPECT_EQ(pages_, (Strings{"/invitefriendssheet", "/invitefriendssheet", "/invitefriendssheet"}));
}

// The mail: no recipient, HTML, the standard text with the invitation link
// outside the window and the promotion's with the forwarding page twice
// inside; without the link's setting no mail and a line.
TEST_F(InvitationTest, TheMailCarriesTheTextsOfTheWindow) {
  const std::string forward = std::string("http://") + kInviteHost + "/wendoraforward.html";
  struct Case {
    std::string name;
    bool inWindow;
    std::string subject;
    std::vector<std::string> inBody;
  };
  const std::vector<Case> cases = {
      {"outside the window",
       false,
       "Try Orvane, offline city maps and travel guides",
       {std::string("Get it here: ") + kInviteLink}},
      {"inside the window",
       true,
       "Orvane is free for a short time",
       {"Get it here: " + forward + "\n", "copy " + forward + " into",
        "free for a short time only"}},
  };
  auto& app = ui::Application::sharedApplication();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A default window has no start time and is closed. The open one needs no installation date,
    // because both bounds are given and lie inside it.
    bothWindows(c.inWindow ? windowOfDays(clock_.now(), -10, 10, -9, -8) : ORVThirdPartyPromo{});
    // Both cases share the recorded pages; without this the second would also see the first one's
    // entries.
    pages_.clear();
    auto invite = dialog();
    invite->startInviteFriendsDialog();
    const auto alert = ui::testing::topAlert();
    ASSERT_TRUE(alert);
    const auto opened = app.openedURLs().size();
    ASSERT_TRUE(ui::testing::pressAlertButton(*alert, "Email"));
    EXPECT_EQ(pages_, (Strings{"/invitefriendssheet", "/invitefriendssheet/email"}));
    // The dialog keeps the mail controller after the alert has closed, so the test can look at the
    // mail's parts here instead of decoding the mailto address.
    const auto mail = invite->mailController();
    ASSERT_TRUE(mail);
    EXPECT_EQ(mail->currentController(), screen_);
    // Accepts a missing list as well as an empty one.
    EXPECT_FALSE(mail->toRecipients() && !mail->toRecipients()->empty());
    EXPECT_EQ(mail->subject(), c.subject);
    EXPECT_TRUE(mail->messageIsHTML());
    for (const auto& part : c.inBody) {
      EXPECT_NE(mail->message().find(part), std::string::npos) << part << "\n" << mail->message();
    }
    // This system cannot send mail: the mail program gets one address.
    ASSERT_EQ(app.openedURLs().size(), opened + 1);
    // rfind with position 0 looks at the start alone, which makes it a prefix test.
    EXPECT_EQ(app.openedURLs().back().rfind("mailto:", 0), 0u) << app.openedURLs().back();
  }

  writeInfo(kInviteMultiCity, "");
  bothWindows(ORVThirdPartyPromo{});
  InviteLogLines logged;
  auto invite = dialog();
  // Called directly, past the alert, because the missing setting matters at the moment the mail is
  // built.
  invite->showEmailInvite();
  EXPECT_FALSE(invite->mailController());
  EXPECT_TRUE(logged.contains("INVITATION_LINK")) << testing::PrintToString(logged.lines());
}

// A link without a scheme is a page of the package; the packaged
// configuration links its invitation page, which is there.
TEST_F(InvitationTest, APackagePageLinkIsItsFileAddress) {
  bothWindows(ORVThirdPartyPromo{});
  const std::string page = resourcesDirectory() + "/invite/index.html";
  // The second value has spaces around it and must give the same address, so the setting is
  // trimmed before it is joined to the resources directory.
  for (const char* value : {"invite/index.html", " invite/index.html "}) {
    writeInfo(kInviteMultiCity, std::string("\"INVITATION_LINK\": \"") + value + "\"");
    EXPECT_EQ(Invite::standardInvitationLink(), "file://" + page) << value;
  }
  // An address that has a scheme is passed through as written, including its trailing slash.
  writeInfo(kInviteMultiCity, "\"INVITATION_LINK\": \"https://orvane.test/get/\"");
  EXPECT_EQ(Invite::standardInvitationLink(), "https://orvane.test/get/");

  const auto packaged = base::files::readFile(std::string(ORV_SOURCE_DIR) + "/resources/Info.json");
  ASSERT_TRUE(packaged);
  // Parsing and dumping gives the object as "{...}"; the next line cuts off the first and last
  // character, because writeInfo expects the members without braces.
  const std::string members = nlohmann::json::parse(*packaged).dump();
  writeInfo(kInviteMultiCity, members.substr(1, members.size() - 2));
  const auto link = Invite::standardInvitationLink();
  ASSERT_TRUE(link) << "the packaged configuration has no invitation link";
  // The link must point into the resources directory; the prefix checked here is also what the
  // substr below relies on.
  ASSERT_EQ(link->rfind("file://" + resourcesDirectory() + "/", 0), 0u) << *link;
  const std::string inSource =
      std::string(ORV_SOURCE_DIR) + "/resources/" +
      link->substr(std::string("file://" + resourcesDirectory() + "/").size());
  const auto text = base::files::readFile(inSource);
  ASSERT_TRUE(text) << inSource << " is not packaged";
  EXPECT_NE(text->find("Orvane"), std::string::npos);

  // The mail invitation carries it.
  auto invite = dialog();
  // The settings written from the packaged configuration are still in force, so the mail must
  // contain the very link found above.
  invite->showEmailInvite();
  ASSERT_TRUE(invite->mailController());
  EXPECT_NE(invite->mailController()->message().find(*link), std::string::npos)
      << invite->mailController()->message();
}

// --- The channels ---------------------------------------------------------------------------

// Facebook below system version 6 only with its application, from 6 on also
// through the system's compose sheet; Twitter with a tweet account; "Email"
// always.
TEST_F(InvitationTest, TheChoiceOffersTheChannelsThisDeviceCanUse) {
  struct Case {
    std::string version;
    bool facebookApp;
    bool composeSheet;
    bool tweetAccount;
    Strings buttons;
  };
  // The rows are chosen in contrast: with 5.1 an available compose sheet alone doesn't bring up
  // "Facebook", with 6.0 it does; with 8.0 and no means at all, "Email" remains. The order of the
  // buttons is part of the expectation.
  const std::vector<Case> cases = {
      {"5.1", false, true, false, {"Cancel", "Email"}},
      {"5.1", true, false, true, {"Cancel", "Facebook", "Twitter", "Email"}},
      {"6.0", false, true, false, {"Cancel", "Facebook", "Email"}},
      {"6.0", true, false, false, {"Cancel", "Facebook", "Email"}},
      {"6.0", false, false, true, {"Cancel", "Twitter", "Email"}},
      {"8.0", false, false, false, {"Cancel", "Email"}},
  };
  auto sheets = std::make_shared<device::RecordingComposeSheets>();
  // Installed once: the recorder is shared with the dialog, so the setters in the loop take effect
  // for the next case.
  device::ComposeSheets::install(sheets);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version + (c.facebookApp ? " app" : "") + (c.composeSheet ? " sheet" : "") +
                 (c.tweetAccount ? " tweet" : ""));
    // Starts from default facts in each case, so nothing but the version differs.
    device::DeviceFacts facts;
    facts.systemVersion = c.version;
    device::setFacts(facts);
    // The "fb" scheme is how the application's presence is simulated.
    ui::Application::sharedApplication().setOpenableURLSchemes(
        c.facebookApp ? Strings{"http", "https", "mailto", "fb"}
                      : Strings{"http", "https", "mailto"});
    sheets->setFacebookSheetAvailable(c.composeSheet);
    sheets->setCanSendTweet(c.tweetAccount);
    auto invite = dialog();
    invite->startInviteFriendsDialog();
    const auto alert = ui::testing::topAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(buttons(*alert), c.buttons);
    // Closes the alert, so that topAlert in the next case finds the new one.
    ASSERT_TRUE(ui::testing::pressAlertButton(*alert, "Cancel"));
  }
  device::ComposeSheets::install(nullptr);
}

// "Facebook" sends its page view and posts only once the alert has gone.
TEST_F(InvitationTest, FacebookActsOnlyAfterTheAlertClosed) {
  auto sheets = std::make_shared<device::RecordingComposeSheets>();
  sheets->setFacebookSheetAvailable(true);
  device::ComposeSheets::install(sheets);
  auto invite = dialog();
  // Left empty until the Facebook page view arrives, so "never reported" can't be mistaken for "no
  // alert visible", which is 0.
  std::optional<std::size_t> alertsAtPost;
  // This replaces the tracker that dialog() installed, so it has to fill pages_ itself.
  invite->setPageViewTracker([&](const std::string& page) {
    pages_.push_back(page);
    if (page == "/invitefriendssheet/facebook") alertsAtPost = ui::testing::visibleAlerts().size();
  });
  invite->startInviteFriendsDialog();
  const auto alert = ui::testing::topAlert();
  ASSERT_TRUE(alert);
  // The index is looked up by title, since the buttons before it depend on the device; -1 means
  // the button is missing.
  int facebook = -1;
  for (int i = 0; i < alert->numberOfButtons(); ++i) {
    if (alert->buttonTitleAtIndex(i) == "Facebook") facebook = i;
  }
  ASSERT_GE(facebook, 0);
  // Delivers the click alone, with the alert still on screen. The dialog must not act yet: no
  // sheet and no second page view.
  invite->alertViewClickedButtonAtIndex(*alert, facebook);
  EXPECT_TRUE(sheets->presented().empty()) << "nothing while the alert shows";
  EXPECT_EQ(pages_, (Strings{"/invitefriendssheet"}));
  // This time the helper goes through the whole press, including the closing of the alert, and now
  // the post follows.
  ASSERT_TRUE(ui::testing::pressAlertButton(*alert, "Facebook"));
  EXPECT_EQ(pages_, (Strings{"/invitefriendssheet", "/invitefriendssheet/facebook"}));
  // Seen from inside the tracker, the alert had already gone when the channel reported its page
  // view.
  EXPECT_EQ(alertsAtPost, 0u);
  ASSERT_EQ(sheets->presented().size(), 1u);
  EXPECT_EQ(sheets->presented()[0].sheet, "facebook");
  device::ComposeSheets::install(nullptr);
}

// The posts and tweets carry the standard texts with the invitation link,
// or inside the window the promotion's with the forwarding page; the
// pictures follow the content language.
TEST_F(InvitationTest, PostsAndTweetsCarryTheTextsOfTheWindow) {
  // The standard post names the person who invites, so a user has to be active.
  syncedActiveUser(1);
  auto sheets = std::make_shared<device::RecordingComposeSheets>();
  sheets->setFacebookSheetAvailable(true);
  sheets->setCanSendTweet(true);
  device::ComposeSheets::install(sheets);
  const std::string forward = std::string("http://") + kInviteHost + "/wendoraforward.html";
  // The same moment as day -10 in windowOfDays below: 1700000000 - 864000 = 1699136000. The clock
  // stands still in this test, so the tweet's start time can be compared as exact text.
  const double start = clock_.now() - 10 * kInviteDay;
  struct Case {
    std::string name;
    bool inWindow;
    std::string link;
    std::string picture;
    std::string post;
    std::string tweet;
  };
  // Link, picture and texts change together: a case that mixed the standard link with the
  // promotion's picture would fail in one of its columns.
  const std::vector<Case> cases = {
      {"outside the window", false, kInviteLink,
       std::string("http://") + kInviteHost + "/promo/f_en.png",
       "Ana invites you to Orvane: city maps and travel guides that work without a connection.",
       "I explore cities with Orvane, offline maps and travel guides. Try it:"},
      {"inside the window", true, forward,
       std::string("http://") + kInviteHost + "/promo/freeappaday_en.png",
       "Offline city maps and travel guides, free for a short time only. Get Orvane now!",
       "Orvane, offline city maps and travel guides, is free since " +
           base::dates::formatUtc(start, "%Y-%m-%d %H:%M:%S +0000") + ". Get it now:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bothWindows(c.inWindow ? windowOfDays(clock_.now(), -10, 10, -9, -8) : ORVThirdPartyPromo{});
    // inviteTexts is checked on its own first, so a wrong text can be told from a channel that
    // passes it on wrongly.
    const auto texts = Invite::inviteTexts();
    EXPECT_EQ(texts.promotion, c.inWindow);
    EXPECT_EQ(texts.link, c.link);
    EXPECT_EQ(texts.imageURL, c.picture);
    // A dialog serves one choice, so each channel gets its own. Facebook goes first, which fixes
    // the order in which the recorder lists the two sheets.
    for (const char* channel : {"Facebook", "Twitter"}) {
      auto invite = dialog();
      invite->startInviteFriendsDialog();
      const auto alert = ui::testing::topAlert();
      ASSERT_TRUE(alert);
      ASSERT_TRUE(ui::testing::pressAlertButton(*alert, channel)) << channel;
    }
    ASSERT_EQ(sheets->presented().size(), 2u);
    EXPECT_EQ(sheets->presented()[0].sheet, "facebook");
    EXPECT_EQ(sheets->presented()[0].content.initialText, c.post);
    EXPECT_EQ(sheets->presented()[0].content.url, c.link);
    EXPECT_EQ(sheets->presented()[1].sheet, "tweet");
    EXPECT_EQ(sheets->presented()[1].content.initialText, c.tweet);
    EXPECT_EQ(sheets->presented()[1].content.url, c.link);
    // A fresh recorder for the next case: the old one already holds two sheets, and the size check
    // above expects exactly two. It starts without abilities, so both have to be switched on again
    // before it is installed.
    sheets = std::make_shared<device::RecordingComposeSheets>();
    sheets->setFacebookSheetAvailable(true);
    sheets->setCanSendTweet(true);
    device::ComposeSheets::install(sheets);
  }
  device::ComposeSheets::install(nullptr);
}

}  // namespace
