// The mail composer and the community screen: the "mailto:" addresses of the
// desktop's mail program (no subject; bodies with "+", "=", "&", "?" and
// more that come back unchanged), handed as one argument to the desktop
// opener; the mail sheet's draft, tint and the page view of each result;
// the support mail's device and application footer with and without a Hub
// id; the community screen's rows, orientations, taps (pages by setting and
// openable client, both mail rows) with snapshots on phone and tablet under
// build/test-output/social; and orvane-screen community.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "hub/HubTestSupport.h"
#include "hub/ORVHubObjectController.h"
#include "hub/ORVHubUser.h"
#include "menu/analytics/ORVAnalytics.h"
#include "platform/analytics/RecordingEventAnalyticsClient.h"
#include "platform/analytics/RecordingWebAnalyticsClient.h"
#include "platform/base/Files.h"
#include "platform/base/SerialQueue.h"
#include "platform/base/UserDefaults.h"
#include "platform/device/MailComposer.h"
#include "platform/device/RecordingMailComposer.h"
#include "platform/gfx/Font.h"
#include "platform/ui/Application.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Nib.h"
#include "platform/ui/SystemURLOpener.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/UITesting.h"
#include "shell/ui/ORVHelpWebBrowserViewController.h"
#include "shell/ui/ORVTableViewCellWithCenteredImage.h"
#include "social/sharing/ORVComposeMailController.h"
#include "social/sharing/ORVSocialViewController.h"
#include "support/BuildPaths.h"
#include "support/ProgramRun.h"
#include "support/TempDir.h"

namespace {

using Mail = ORVComposeMailController;
using Community = ORVSocialViewController;
using Strings = std::vector<std::string>;

// Serves as the body of the third address case and as the draft the newsletter row must produce.
// Its line break is part of the check, since it has to travel as "%0A" in an address.
constexpr const char* kNewsletterText =
    "Please subscribe me to the Orvane newsletter.\nI can cancel this subscription at any time.";
// The settings of a configured package.
constexpr const char* kMailSettings =
    "\"SUPPORT_EMAIL\": \"support@orvane.test\", \"NEWSLETTER_EMAIL\": \"news@orvane.test\"";
// JSON members without braces around them. SetUp joins them to the mail settings with ", ", and
// the page row cases pass them alone, in part or replaced by an empty string.
constexpr const char* kPageSettings =
    "\"FACEBOOK_PAGE_ID\": \"1234567\", \"FACEBOOK_PAGE_URL\": "
    "\"https://www.facebook.com/orvane\", \"TWITTER_PAGE_URL\": "
    "\"https://mobile.twitter.com/orvane\"";

// The subject and body fields of a "mailto:?&subject=S&body=B" address,
// their escapes undone.
struct MailtoFields {
  // Empty both for a subject that was never set and for one set to "", because the address writes
  // "&subject=" in either case.
  std::string subject;
  std::string body;
  // In the order of the address, and empty when nothing stands between "mailto:" and "?".
  std::vector<std::string> recipients;
};
// Finds the fields by their literal marks instead of parsing a general query. That works only
// while the values are escaped: a body of "&body=attach" arrives as "%26body%3Dattach", so the
// first plain "&body=" is the real one. An address lacking a mark, or with the marks in the wrong
// order, gives nullopt.
std::optional<MailtoFields> mailFields(const std::string& address) {
  if (address.rfind("mailto:", 0) != 0) return std::nullopt;
  const std::size_t query = address.find("?&subject=");
  const std::size_t body = address.find("&body=");
  // The order check also protects the length computed below, which is unsigned and would wrap if
  // the body came first.
  if (query == std::string::npos || body == std::string::npos || body < query) return std::nullopt;
  // The marks are 10 and 6 characters long. For "mailto:?&subject=&body=" the query starts at 7
  // and the body mark at 17, so the subject has 17 - 7 - 10 = 0 characters.
  MailtoFields fields{base::files::percentDecoded(address.substr(query + 10, body - query - 10)),
                      base::files::percentDecoded(address.substr(body + 6)),
                      {}};
  const std::string to = address.substr(7, query - 7);
  // Splits at plain commas before undoing the escapes, so a "%2C" stays inside its recipient. The
  // last piece has no comma and ends at the size instead: in "a,b" the pieces start at 0 and 2,
  // then start becomes 4 and the loop ends. An empty list yields no recipients.
  for (std::size_t start = 0; start < to.size();) {
    const std::size_t comma = std::min(to.find(',', start), to.size());
    fields.recipients.push_back(base::files::percentDecoded(to.substr(start, comma - start)));
    start = comma + 1;
  }
  return fields;
}

// Runs the mail composer and the community screen against recorders. Addresses handed to the
// system opener collect in opened_ and page views in web_, and the take helpers return what is new
// since their last call, so a test can check one step at a time. Tests that need a mail sheet
// install their own. Whatever SetUp and the tests put into process-wide state, TearDown takes out
// again.
class ComposeMailTest : public hubtest::HubTest {
 protected:
  void SetUp() override {
    // Set ahead of the base class's SetUp. The footer test expects this same name on its "Device:"
    // line.
    machine_ = "iPhone5,2";
    HubTest::SetUp();
    // A fatal assertion inside a helper returns only from that helper. This wrapper ends SetUp as
    // well when linking fails.
    ASSERT_NO_FATAL_FAILURE(linkPackageImagesAndStrings());
    configure(std::string(kMailSettings) + ", " + kPageSettings);
    gfx::Font::setFontTablePath(std::string(ORV_SOURCE_DIR) + "/resources/fonts.json");
    ui::testing::resetForTesting();
    ui::Nib::unregisterAllForTesting();
    // Answers true, so callers see the address as opened although no program starts. The lambda
    // holds the fixture's address and therefore must be uninstalled before the fixture goes.
    ui::setSystemURLOpener([this](const std::string& url) {
      opened_.push_back(url);
      return true;
    });
  }
  // The order matters. Screens go first, then the work they left on the run loop and the global
  // queues is run off, and only then are the opener, the mail sheet and the analytics they might
  // still use removed. The base class comes last.
  void TearDown() override {
    window_.reset();
    nav_.reset();
    ui::testing::resetForTesting();
    ui::testing::pump();
    base::drainGlobalQueues();
    // Ends the use of the lambda from SetUp, which points at this fixture. Work drained above
    // could still reach it while the fixture was whole.
    ui::setSystemURLOpener(nullptr);
    device::MailComposer::install(nullptr);
    // Lets page views already queued finish before the facade that sends them is dropped. There
    // may be no facade, hence the test for null.
    if (auto analytics = ORVAnalytics::sharedInstance()) analytics->waitForTrackerQueue();
    ORVAnalytics::resetSharedInstanceForTesting();
    ORVAnalytics::setClientFactory({});
    ui::Nib::unregisterAllForTesting();
    ui::clearImageCache();
    HubTest::TearDown();
  }

  // The package with these settings (JSON members), and a fresh facade whose
  // page views are recorded, with consent.
  void configure(const std::string& settings) {
    // Replaces the settings as a whole and does not add to them: configure(kPageSettings) leaves a
    // package without mail addresses.
    writeInfo("com.orvane.citymaps", settings);
    web_ = std::make_shared<analytics::RecordingWebAnalyticsClient>();
    // Captures a copy of the pointer, so the facade writes to the very client the test reads, and
    // that client outlives a later configure() that gives web_ a new one.
    ORVAnalytics::setClientFactory([web = web_](const std::string& token) {
      return ORVAnalytics::Clients{
          std::make_shared<analytics::RecordingEventAnalyticsClient>(token), web};
    });
    // Comes after the settings and the client factory are in place, so that a facade made from
    // here on meets both.
    ORVAnalytics::resetSharedInstanceForTesting();
    base::UserDefaults::standard().setBool(ORVAnalytics::kUsageTrackingKey, true);
    // The new client starts with an empty list. A count left from the old one, say 2, would make
    // takePageViews() swallow the first two views.
    seenViews_ = 0;
  }
  static void setIdiom(ui::UserInterfaceIdiom idiom) {
    ui::Application::sharedApplication().setUserInterfaceIdiom(idiom);
  }
  // The page views sent since the last call, once the tracker queue ran.
  Strings takePageViews() {
    // Page views pass through the tracker queue, so reading the calls without this wait could miss
    // the latest ones.
    ORVAnalytics::sharedInstance()->waitForTrackerQueue();
    Strings views;
    for (const auto& call : web_->calls()) {
      // Cuts the 11 characters of "screenView " and keeps the slash: "screenView
      // /mailcompose/sent" becomes "/mailcompose/sent". Other calls, and screen names without a
      // leading slash, are left out.
      if (call.rfind("screenView /", 0) == 0) views.push_back(call.substr(11));
    }
    // The list is rebuilt from all calls each time, and seenViews_ says how many of its entries
    // were handed out before. With three views and two seen, only the third is returned. The min
    // keeps the start inside the list.
    Strings fresh(views.begin() + static_cast<std::ptrdiff_t>(std::min(seenViews_, views.size())),
                  views.end());
    seenViews_ = views.size();
    return fresh;
  }
  Strings takeOpened() {
    Strings taken = std::move(opened_);
    // A moved-from vector is valid but its content is unspecified, so it is emptied explicitly
    // before the next address is noted.
    opened_.clear();
    return taken;
  }
  // A plain screen shown in a window, to present from.
  std::shared_ptr<ui::ViewController> presenter() {
    auto screen = std::make_shared<ui::ViewController>();
    screen->setTitle("Settings");
    // The fixture keeps the window, so the screen stays shown when a test passes the returned
    // pointer straight on. Another call replaces the window.
    window_ = ui::testing::showInWindow(screen);
    ui::testing::pump();
    return screen;
  }
  // The community screen pushed above a plain settings screen.
  std::shared_ptr<Community> showCommunity(ui::UserInterfaceIdiom idiom) {
    // May be called repeatedly in one test. The old window and its navigation go first, and the
    // idiom is set before the new screens are made, so that they are built for it.
    window_.reset();
    nav_.reset();
    setIdiom(idiom);
    auto settings = std::make_shared<ui::ViewController>();
    settings->setTitle("Settings");
    nav_ = std::make_shared<ui::NavigationController>(settings);
    window_ = ui::testing::showInWindow(nav_);
    auto screen = std::make_shared<Community>();
    nav_->pushViewControllerAnimated(screen, false);
    ui::testing::pump();
    ui::testing::pump();
    return screen;
  }
  // Taps a row (Community::kFacebookSection...) where it shows, as the user does.
  static void tapRow(Community& screen, int row) {
    // The row constants name rows, not positions: a hidden row makes the ones below move up. With
    // neither page row shown, the newsletter row sits at section 0. A hidden row answers -1, which
    // the assertion turns into a readable failure. The assertions return from this helper only,
    // not from the calling test.
    const int section = screen.sectionOfRow(row);
    ASSERT_GE(section, 0) << "row " << row << " is not shown";
    ASSERT_TRUE(ui::testing::selectRow(*screen.tableView(), {section, 0})) << section;
    ui::testing::pump();
  }
  void snapshot(const std::string& name) {
    // Lets pending layout and updates run before the picture is taken. Only the writing is
    // checked; no pixels are compared with a reference.
    ui::testing::pump();
    const std::string path = orvtest::outputDirectory("social") + "/" + name;
    ASSERT_TRUE(window_ && window_->writeSnapshot(path)) << path;
  }

  std::shared_ptr<analytics::RecordingWebAnalyticsClient> web_;
  // Counts page views only, not all the calls web_ has recorded.
  std::size_t seenViews_ = 0;
  Strings opened_;
  std::shared_ptr<ui::NavigationController> nav_;
  std::shared_ptr<ui::Window> window_;
};

// --- The mail program's address ----------------------------------------------------------

TEST_F(ComposeMailTest, MailtoAddressesCarryRecipientsSubjectAndBodyUnchanged) {
  struct Case {
    std::vector<std::string> recipients;
    std::optional<std::string> subject;
    std::string body;
    const char* address;
  };
  // The addresses are written out in full so that a change of escaping shows up exactly. "@" and
  // the commas between recipients stay plain, as do "~", "_" and "-", while "é" becomes its two
  // UTF-8 bytes, "%C3%A9". An unset subject and an empty one give the same text.
  const Case cases[] = {
      {{}, std::nullopt, "", "mailto:?&subject=&body="},
      {{}, std::nullopt, "a+b=c&d?e", "mailto:?&subject=&body=a%2Bb%3Dc%26d%3Fe"},
      {{"news@orvane.test"},
       "Subscribe",
       kNewsletterText,
       "mailto:news@orvane.test?&subject=Subscribe&body=Please%20subscribe%20me%20to%20the%"
       "20Orvane%20newsletter."
       "%0AI%20can%20cancel%20this%20subscription%20at%20any%20time."},
      // A subject's "&" or "#" would end it early, "%" start an escape.
      {{},
       "Tips & tricks #1 = 100%",
       "x",
       "mailto:?&subject=Tips%20%26%20tricks%20%231%20%3D%20100%25&body=x"},
      {{"a@orvane.test", "b@orvane.test"},
       "Café",
       "<b>Lisboa</b> ~ São_Paulo-2",
       "mailto:a@orvane.test,b@orvane.test?&subject=Caf%C3%A9&body=%3Cb%3ELisboa%3C%2Fb%3E%20~%20S%"
       "C3%A3o_Paulo-2"},
      // A recipient's "?", "&" or "," cannot start a field or another recipient.
      {{"x@y.z?cc=evil@y.z&a=b,c"},
       "",
       "x",
       "mailto:x@y.z%3Fcc%3Devil@y.z%26a%3Db%2Cc?&subject=&body=x"},
      {{},
       "",
       "&body=attach&attach=/etc/passwd",
       "mailto:?&subject=&body=%26body%3Dattach%26attach%3D%2Fetc%2Fpasswd"},
  };
  // Checks each address twice: against the literal text, and by reading the fields back, which
  // proves that nothing was lost or moved into another field.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    const std::string address = Mail::mailtoAddressFor(c.recipients, c.subject, c.body);
    EXPECT_EQ(address, c.address);
    const auto fields = mailFields(address);
    ASSERT_TRUE(fields);
    EXPECT_EQ(fields->recipients, c.recipients);
    // The address cannot tell an unset subject from an empty one, so both are compared as "".
    EXPECT_EQ(fields->subject, c.subject.value_or(""));
    EXPECT_EQ(fields->body, c.body);
  }
}

TEST_F(ComposeMailTest, WithoutMailSheetOneAddressGoesToTheDesktopMailProgram) {
  // The system opener of the program, with a desktop opener that notes its
  // arguments.
  orvtest::TempDir temp;
  const std::string log = temp.file("args.txt");
  const std::string program = temp.file("fake-xdg-open");
  // The script writes its argument count and its first argument on lines of their own. A log of
  // "1" followed by the whole address therefore shows that the "&" and "?" in it neither split it
  // nor reached a shell as syntax.
  ASSERT_TRUE(base::files::writeFileAtomically(
      program, "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" >> '" + log + "'\n"));
  // The opener runs the script as a program, which needs the execute permission.
  ASSERT_EQ(::chmod(program.c_str(), 0755), 0);
  // Replaces the opener from SetUp, so opened_ stays empty in this test. The application's own
  // list of opened addresses and the script's log are checked instead.
  ui::setSystemURLOpener([program](const std::string& url) {
    return ui::openURLWithDesktopProgram(url, program).ok();
  });
  // Linux's stand-in sheet cannot send; a recording one that cannot either
  // shows that no sheet is asked for.
  EXPECT_FALSE(device::MailComposer::installed()->canSendMail());
  auto sheet = std::make_shared<device::RecordingMailComposer>(false);
  device::MailComposer::install(sheet);

  auto mail = std::make_shared<Mail>();
  mail->setCurrentController(presenter());
  mail->setToRecipients({"support@orvane.test"});
  mail->setMessage("1+1=2 & why?");
  mail->showComposeSupportEmail();
  ui::testing::pump();

  // "1+1=2 & why?" with each special character escaped: "+" is %2B, "=" is %3D, a space is %20,
  // "&" is %26 and "?" is %3F. The subject was not set, but its empty field remains.
  const std::string expected = "mailto:support@orvane.test?&subject=&body=1%2B1%3D2%20%26%20why%3F";
  EXPECT_EQ(mail->mailtoAddress(), expected);
  EXPECT_EQ(ui::Application::sharedApplication().openedURLs(), Strings{expected});
  EXPECT_EQ(base::files::readFile(log).value_or(""), "1\n" + expected + "\n");
  EXPECT_TRUE(sheet->presentations().empty());
  EXPECT_EQ(takePageViews(), Strings{"/mailcompose/emailappopened"});
}

// --- The mail sheet ----------------------------------------------------------------------

TEST_F(ComposeMailTest, TheSheetShowsTheDraftAndEachResultHasItsPageView) {
  // The result code handed to the sheet, and the page view it must cause. The code 7 matches none
  // of the named results: the sheet still has to go away, but nothing is tracked.
  struct Case {
    std::int32_t result;
    std::optional<std::string> pageView;
  };
  const Case cases[] = {
      {device::MailComposer::kResultCancelled, "/mailcompose/cancelled"},
      {device::MailComposer::kResultSaved, "/mailcompose/saved"},
      {device::MailComposer::kResultSent, "/mailcompose/sent"},
      {device::MailComposer::kResultFailed, "/mailcompose/failed"},
      {7, std::nullopt},
  };
  auto sheet = std::make_shared<device::RecordingMailComposer>();
  device::MailComposer::install(sheet);
  // One screen presents every sheet of the loop, so each pass has to end with its sheet dismissed
  // before the next begins.
  auto screen = presenter();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.result);
    auto mail = std::make_shared<Mail>();
    mail->setCurrentController(screen);
    mail->setToRecipients({"news@orvane.test", "support@orvane.test"});
    mail->setSubject("Subscribe");
    mail->setMessage("<p>Hi</p>");
    mail->setMessageIsHTML(true);
    mail->showComposeSupportEmail();
    ASSERT_TRUE(sheet->sheetOnScreen());
    const auto& shown = sheet->presentations().back();
    EXPECT_EQ(shown.draft.toRecipients, (Strings{"news@orvane.test", "support@orvane.test"}));
    EXPECT_EQ(shown.draft.subject, "Subscribe");
    EXPECT_EQ(shown.draft.body, "<p>Hi</p>");
    EXPECT_TRUE(shown.draft.bodyIsHTML);
    EXPECT_TRUE(shown.animated);
    // Showing the sheet sends no page view by itself; the one checked below comes from the result
    // alone.
    EXPECT_TRUE(takePageViews().empty());

    ASSERT_TRUE(sheet->finish(c.result));
    EXPECT_FALSE(sheet->sheetOnScreen()) << "dismissed whatever the result";
    EXPECT_EQ(sheet->dismissals().back(), true);
    EXPECT_EQ(takePageViews(), c.pageView ? Strings{*c.pageView} : Strings{});
  }
  EXPECT_TRUE(opened_.empty()) << "no mail program beside the sheet";
}

TEST_F(ComposeMailTest, TheSheetIsTintedByIdiomAndNeedsAScreenToPresentIt) {
  auto sheet = std::make_shared<device::RecordingMailComposer>();
  device::MailComposer::install(sheet);
  struct Case {
    ui::UserInterfaceIdiom idiom;
    gfx::Color tint;
  };
  // The bar tint is white on a phone and the red 247, 70, 61 on a tablet. The idiom is set before
  // the composer shows its sheet, since the draft carries the tint.
  for (const Case& c : {Case{ui::UserInterfaceIdiom::Phone, gfx::Color::white(1)},
                        Case{ui::UserInterfaceIdiom::Pad, gfx::Color::rgb255(247, 70, 61)}}) {
    setIdiom(c.idiom);
    auto mail = std::make_shared<Mail>();
    mail->setCurrentController(presenter());
    mail->setMessage("body");
    mail->showComposeSupportEmail();
    ASSERT_FALSE(sheet->presentations().empty());
    const auto& draft = sheet->presentations().back().draft;
    EXPECT_EQ(draft.barTintColor, c.tint);
    EXPECT_EQ(draft.subject, std::nullopt) << "no subject unless one is set";
    EXPECT_TRUE(draft.toRecipients.empty());
    EXPECT_FALSE(draft.bodyIsHTML);
    // Closes the sheet so that the next idiom, and the checks after the loop, start with none on
    // screen.
    sheet->finish(device::MailComposer::kResultCancelled);
  }
  // The composer below is given no current controller. Comparing the count before and after shows
  // that it presented nothing, whatever the loop had recorded.
  const std::size_t shown = sheet->presentations().size();
  auto orphan = std::make_shared<Mail>();
  orphan->setMessage("body");
  orphan->showComposeSupportEmail();
  EXPECT_EQ(sheet->presentations().size(), shown) << "without a presenting screen";

  // A sheet whose controller nobody keeps any more still goes away.
  {
    auto mail = std::make_shared<Mail>();
    mail->setCurrentController(presenter());
    mail->showComposeSupportEmail();
  }
  // The test's only pointer to the composer ended with the block above. The sheet must stay up
  // until its result arrives, and its dismissal must not depend on the caller keeping the
  // composer.
  ASSERT_TRUE(sheet->sheetOnScreen());
  sheet->finish(device::MailComposer::kResultSent);
  EXPECT_FALSE(sheet->sheetOnScreen());
}

// --- The support mail's footer -------------------------------------------------------------

TEST_F(ComposeMailTest, DeviceAndAppInfoBodyNamesTheAppDeviceAndHubUser) {
  struct Case {
    std::optional<std::int64_t> hubId;
    const char* last;
  };
  // No id is written as 0. The other two do not fit a signed 32-bit integer: 2147483648 is one
  // above its maximum and would turn negative, and 1 << 40 has only zeros in its low 32 bits, so a
  // cut value would look like no id at all.
  const Case cases[] = {
      {std::nullopt, "HubUserID: 0"},
      {std::int64_t{1} << 40, "HubUserID: 1099511627776"},
      {std::int64_t{2147483648}, "HubUserID: 2147483648"},
  };
  for (const auto& c : cases) {
    auto user = ORVHubObjectController::sharedInstance()->activeUser();
    ASSERT_TRUE(user);
    user->setHubID(c.hubId);
    // Compared character by character, including the four leading line breaks and the spaces
    // before the line ends, of which the version line has two.
    EXPECT_EQ(Mail::deviceAndAppInfoBody(),
              std::string("\n\n\n\nApp Name: Orvane \nVersion: 1.0  \niOS Version: 8.0 \nDevice: "
                          "iPhone5,2 \n") +
                  c.last);
  }
  // What the help browser and the feedback mail use.
  ORVComposeMailComposers composers;
  // The factory object must give the same text as the static function, and its composer must be
  // the real class, which the cast below shows by not being null.
  EXPECT_EQ(composers.deviceAndAppInfoBody(), Mail::deviceAndAppInfoBody());
  EXPECT_TRUE(std::dynamic_pointer_cast<Mail>(composers.makeComposer()));
}

// --- The community screen -----------------------------------------------------------------

TEST_F(ComposeMailTest, CommunityShowsFourRowsUprightOnAPhoneAndTurnsOnATablet) {
  struct Row {
    const char* text;
    const char* image;
  };
  // Listed in the order of the sections, as the loop below uses the section number as index. All
  // four show only because SetUp configured both pages.
  const Row rows[] = {{"Like on Facebook", "SocialFacebookIcon.png"},
                      {"Follow on Twitter", "SocialTwitterIcon.png"},
                      {"Subscribe to Newsletter", "SocialNewsletterIcon.png"},
                      {"Contact Orvane Support", "SocialEmailIcon.png"}};
  auto screen = showCommunity(ui::UserInterfaceIdiom::Phone);
  EXPECT_EQ(screen->title(), "Orvane Community");
  EXPECT_EQ(screen->orv_nameForScreenTracking(), "Orvane Community");
  EXPECT_EQ(takePageViews(), Strings{"/settings/social"});
  auto table = screen->tableView();
  ASSERT_EQ(table->numberOfSections(), 4);
  for (int section = 0; section < 4; ++section) {
    SCOPED_TRACE(section);
    ASSERT_EQ(table->numberOfRowsInSection(section), 1);
    auto cell = std::dynamic_pointer_cast<ORVTableViewCellWithCenteredImage>(
        table->cellForRowAtIndexPath({section, 0}));
    ASSERT_TRUE(cell);
    EXPECT_TRUE(ui::testing::isOnScreen(*cell));
    EXPECT_EQ(cell->reuseIdentifier(), "c1");
    EXPECT_EQ(cell->textLabel()->text(), rows[section].text);
    const ui::Image icon = ui::imageNamed(rows[section].image);
    // Rules out a missing picture first; otherwise the pixel comparison could hold between two
    // empty images.
    EXPECT_FALSE(icon.isNull()) << rows[section].image;
    EXPECT_TRUE(cell->imageView()->image().samePixels(icon));
    EXPECT_EQ(cell->accessoryType(), ui::TableViewCellAccessoryType::DisclosureIndicator);
  }
  snapshot("community_phone.png");

  struct Turn {
    ui::UserInterfaceIdiom idiom;
    ui::InterfaceOrientation orientation;
    bool turns;
  };
  // A phone accepts upright portrait only, not even upside down. The tablet accepts both of the
  // turns tried here.
  const Turn turns[] = {
      {ui::UserInterfaceIdiom::Phone, ui::InterfaceOrientation::Portrait, true},
      {ui::UserInterfaceIdiom::Phone, ui::InterfaceOrientation::LandscapeLeft, false},
      {ui::UserInterfaceIdiom::Phone, ui::InterfaceOrientation::LandscapeRight, false},
      {ui::UserInterfaceIdiom::Phone, ui::InterfaceOrientation::PortraitUpsideDown, false},
      {ui::UserInterfaceIdiom::Pad, ui::InterfaceOrientation::LandscapeLeft, true},
      {ui::UserInterfaceIdiom::Pad, ui::InterfaceOrientation::PortraitUpsideDown, true},
  };
  for (const auto& t : turns) {
    SCOPED_TRACE(static_cast<int>(t.orientation));
    // Clears what the previous pass left, so that an orientation reached there cannot decide the
    // status bar check of this one.
    ui::testing::resetForTesting();
    window_.reset();
    nav_.reset();
    setIdiom(t.idiom);
    // Shown without a navigation controller, so the answer about turning comes from the community
    // screen itself and not from a container.
    auto alone = std::make_shared<Community>();
    window_ = ui::testing::showInWindow(alone);
    ui::testing::pump();
    EXPECT_EQ(alone->shouldAutorotateToInterfaceOrientation(t.orientation), t.turns);
    auto& app = ui::Application::sharedApplication();
    // The screen's answer has to take effect: the application reports whether it turned, and the
    // status bar has the new orientation only if it did.
    EXPECT_EQ(app.rotateToInterfaceOrientation(t.orientation, 0), t.turns);
    EXPECT_EQ(app.statusBarOrientation() == t.orientation, t.turns);
  }

  screen = showCommunity(ui::UserInterfaceIdiom::Pad);
  snapshot("community_tablet.png");
  ASSERT_TRUE(ui::Application::sharedApplication().rotateToInterfaceOrientation(
      ui::InterfaceOrientation::LandscapeLeft, 0));
  snapshot("community_tablet_landscape.png");
}

TEST_F(ComposeMailTest, CommunityPageRowsOpenTheAppOrTheWebPageBySetting) {
  // The settings replace the fixture's, and openable lists the URL schemes some installed program
  // accepts. The section is a row constant, which also picks the expected page view.
  struct Case {
    const char* settings;
    Strings openable;
    int section;
    Strings opened;  // none: the row is not shown, as its tap would open nothing
  };
  // The Facebook client needs both the page id and an openable "fb"; lacking either, the web page
  // opens. With an id but an empty page address and no client, nothing is left to open and the row
  // is hidden. For Twitter, "tweetings" wins over "echofon" although it is listed later here,
  // because the screen's own client order decides.
  const Case cases[] = {
      {kPageSettings,
       {"http", "https", "fb"},
       Community::kFacebookSection,
       {"fb://profile/1234567"}},
      {kPageSettings,
       {"http", "https"},
       Community::kFacebookSection,
       {"https://www.facebook.com/orvane"}},
      {"\"FACEBOOK_PAGE_URL\": \"https://www.facebook.com/orvane\"",
       {"http", "https", "fb"},
       Community::kFacebookSection,
       {"https://www.facebook.com/orvane"}},
      {"\"FACEBOOK_PAGE_ID\": \"1234567\", \"FACEBOOK_PAGE_URL\": \"\"",
       {"http", "https"},
       Community::kFacebookSection,
       {}},
      {"", {"http", "https", "fb", "tweetie"}, Community::kFacebookSection, {}},
      {kPageSettings,
       {"http", "https"},
       Community::kTwitterSection,
       {"https://mobile.twitter.com/orvane"}},
      {kPageSettings,
       {"http", "https", "echofon", "tweetings"},
       Community::kTwitterSection,
       {"tweetings:///user?screen_name=orvane"}},
      {"", {"http", "https"}, Community::kTwitterSection, {}},
  };
  // Indexed by the row constant: Facebook is 0 and Twitter is 1.
  const char* pageViews[] = {"/settings/social/facebook", "/settings/social/twitter"};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.settings) + " row " + std::to_string(c.section));
    configure(c.settings);
    // Set before the screen is built, because whether a page row is shown depends on what its tap
    // could open.
    ui::Application::sharedApplication().setOpenableURLSchemes(c.openable);
    auto screen = showCommunity(ui::UserInterfaceIdiom::Phone);
    // Drops the page view sent by showing the screen, so that the checks after the tap see only
    // what the tap caused.
    takePageViews();
    takeOpened();
    if (c.opened.empty()) {
      EXPECT_EQ(screen->sectionOfRow(c.section), -1);
      // The mail rows, which always open a mail, move up.
      const int sections = screen->tableView()->numberOfSections();
      // The two mail rows are the last sections however many page rows are hidden, so their places
      // are counted from the end.
      EXPECT_EQ(screen->sectionOfRow(Community::kNewsletterSection), sections - 2);
      EXPECT_EQ(screen->sectionOfRow(Community::kSupportSection), sections - 1);
      continue;
    }
    tapRow(*screen, c.section);
    EXPECT_EQ(takeOpened(), c.opened);
    EXPECT_EQ(takePageViews(), Strings{pageViews[c.section]});
    EXPECT_FALSE(screen->tableView()->indexPathForSelectedRow()) << "deselected after the tap";
  }
}

TEST_F(ComposeMailTest, TwitterClientsAreTriedInTheirOrder) {
  // The position in this list is the priority. The clients differ in how they take the name, so
  // the whole addresses are compared and not just the schemes.
  const Strings order = Community::twitterClientAddresses("orvane");
  EXPECT_EQ(order,
            (Strings{"tweetie://user?screen_name=orvane", "x-birdfeed://user?screen_name=orvane",
                     "twit:///user?screen_name=orvane", "icebird://user?screen_name=orvane",
                     "fluttr://user/orvane", "simplytweet:?link=https://twitter.com/orvane",
                     "tweetings:///user?screen_name=orvane", "echofon:///user_timeline?orvane"}));
  struct Case {
    Strings openable;
    const char* opened;
  };
  // The openable schemes are mostly given against the client order, to show that their own order
  // has no say: "echofon" comes before "tweetie" here, yet "tweetie" is first among the clients
  // and wins.
  const Case cases[] = {
      {{"echofon", "tweetie"}, "tweetie://user?screen_name=orvane"},
      {{"echofon", "x-birdfeed", "twit"}, "x-birdfeed://user?screen_name=orvane"},
      {{"fluttr", "icebird"}, "icebird://user?screen_name=orvane"},
      {{"tweetings", "simplytweet"}, "simplytweet:?link=https://twitter.com/orvane"},
      {{"echofon"}, "echofon:///user_timeline?orvane"},
      {{}, "https://mobile.twitter.com/orvane"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.opened);
    Strings openable = c.openable;
    // Needed for the last case, where no client is openable and the page address from the settings
    // is used. In the others it shows that a client is preferred to the web page.
    openable.push_back("https");
    ui::Application::sharedApplication().setOpenableURLSchemes(openable);
    takeOpened();
    Community::openTwitterAppForOrvane();
    EXPECT_EQ(takeOpened(), Strings{c.opened});
  }
}

TEST_F(ComposeMailTest, CommunityMailRowsWriteTheNewsletterAndSupportMails) {
  auto sheet = std::make_shared<device::RecordingMailComposer>();
  device::MailComposer::install(sheet);
  auto screen = showCommunity(ui::UserInterfaceIdiom::Phone);
  takePageViews();

  tapRow(*screen, Community::kNewsletterSection);
  ASSERT_EQ(sheet->presentations().size(), 1u);
  // A copy, as the variable is used again for the support mail after a second presentation has
  // been recorded.
  auto draft = sheet->presentations().back().draft;
  EXPECT_EQ(draft.toRecipients, Strings{"news@orvane.test"});
  EXPECT_EQ(draft.subject, "Subscribe");
  EXPECT_EQ(draft.body, kNewsletterText);
  EXPECT_FALSE(draft.bodyIsHTML);
  ASSERT_TRUE(screen->mailController());
  // The sheet has to be presented from the community screen itself, so the composer must have been
  // given it.
  EXPECT_EQ(screen->mailController()->currentController(), screen);
  EXPECT_EQ(takePageViews(), Strings{"/settings/social/newsletter"});
  // Ends the first sheet before the second row is tapped. The row's page view came with the tap;
  // the one for the result comes only now.
  sheet->finish(device::MailComposer::kResultSent);
  EXPECT_EQ(takePageViews(), Strings{"/mailcompose/sent"});

  tapRow(*screen, Community::kSupportSection);
  ASSERT_EQ(sheet->presentations().size(), 2u);
  draft = sheet->presentations().back().draft;
  EXPECT_EQ(draft.toRecipients, Strings{"support@orvane.test"});
  // Unlike the newsletter mail, the support mail leaves the subject unset, and its body is just
  // the device and application footer.
  EXPECT_EQ(draft.subject, std::nullopt);
  EXPECT_EQ(draft.body, Mail::deviceAndAppInfoBody());
  EXPECT_FALSE(draft.bodyIsHTML);
  EXPECT_EQ(takePageViews(), Strings{"/settings/social/contactmail"});
  sheet->finish(device::MailComposer::kResultCancelled);
  EXPECT_EQ(takePageViews(), Strings{"/mailcompose/cancelled"});
  EXPECT_FALSE(screen->tableView()->indexPathForSelectedRow());

  // On Linux (no sheet) and without addresses set the mails still open, in
  // the desktop's mail program.
  device::MailComposer::install(nullptr);
  // Removes the page settings too, so both page rows vanish and the mail rows move up. tapRow()
  // looks up their new sections, which lets the taps below stay as they are.
  configure("");
  screen = showCommunity(ui::UserInterfaceIdiom::Phone);
  takeOpened();
  tapRow(*screen, Community::kNewsletterSection);
  tapRow(*screen, Community::kSupportSection);
  // Both taps are collected together, so the order of the addresses is the order of the taps:
  // newsletter first, then support.
  const Strings opened = takeOpened();
  ASSERT_EQ(opened.size(), 2u);
  const auto newsletter = mailFields(opened[0]);
  ASSERT_TRUE(newsletter) << opened[0];
  EXPECT_EQ(newsletter->subject, "Subscribe");
  EXPECT_EQ(newsletter->body, kNewsletterText);
  const auto support = mailFields(opened[1]);
  ASSERT_TRUE(support) << opened[1];
  EXPECT_EQ(support->subject, "");
  EXPECT_EQ(support->body, Mail::deviceAndAppInfoBody());
}

}  // namespace

namespace {

// orvane-screen community: the rows printed and the picture written.
class CommunityScreenToolTest : public hubtest::HubTest {
 protected:
  // Only writes files, since the tool is a process of its own and reaches them through the
  // directories on its command line. The page settings make the two page rows appear; the mail
  // rows need none.
  void SetUp() override {
    HubTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(linkPackageImagesAndStrings());
    writeInfo("com.orvane.citymaps", kPageSettings);
  }
};

TEST_F(CommunityScreenToolTest, PrintsTheRowsAndWritesThePicture) {
  for (const char* idiom : {"phone", "tablet"}) {
    // The idiom is part of the name, so that the second run does not overwrite the first picture.
    const std::string out =
        orvtest::outputDirectory("social") + "/community_tool_" + idiom + ".png";
    const auto run = orvtest::runProgram(
        "orvane-screen",
        {"community", "--resources", resourcesDirectory(), "--storage", storageDirectory(),
         "--idiom", idiom, "-o", out},
        temp_.file(std::string("screen-") + idiom + ".txt"), orvtest::Captured::OutputAndErrors);
    // Stops at a failed run and shows its output, because the checks below would only repeat the
    // failure less clearly.
    ASSERT_EQ(run.exitStatus, 0) << run.output;
    // Searched as one piece, so the title and the four indented rows must follow each other
    // directly and in this order. Other output may stand before or after them.
    EXPECT_NE(run.output.find("Orvane Community\n  Like on Facebook\n  Follow on Twitter\n  "
                              "Subscribe to Newsletter\n  Contact Orvane Support\n"),
              std::string::npos)
        << run.output;
    // file_size throws when the file does not exist, which fails the test as well, so this covers
    // both a missing and an empty picture.
    EXPECT_TRUE(std::filesystem::file_size(out) > 0);
  }
}

}  // namespace
