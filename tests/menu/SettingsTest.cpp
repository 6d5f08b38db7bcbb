// The settings overview and the help and legal screens behind it: the web
// help address with its escapes, the help page's title taken from the page,
// the legal row's height by the view's width, the overview's rows with the
// Hub on and off and the reload when coming back, each row's action, the
// Done button only at the root of a tablet's stack, the support sheet, the
// upload to support against a stand-in store, and snapshots under
// build/test-output/menu.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "hub/HubTestSupport.h"
#include "hub/ORVHubObjectController.h"
#include "hub/ORVHubPersistController.h"
#include "hub/ORVHubSyncPolicyController.h"
#include "hub/ORVHubUser.h"
#include "hub/ORVS3Upload.h"
#include "menu/analytics/ORVAnalytics.h"
#include "menu/settings/ORVChangeSettingsViewController.h"
#include "menu/settings/ORVHelpViewController.h"
#include "menu/settings/ORVLegalViewController.h"
#include "menu/settings/ORVSettingsScreenFactory.h"
#include "menu/settings/ORVSettingsViewController.h"
#include "menu/settings/ORVWebHelpUtil.h"
#include "platform/analytics/RecordingEventAnalyticsClient.h"
#include "platform/analytics/RecordingWebAnalyticsClient.h"
#include "platform/base/Files.h"
#include "platform/base/RunLoop.h"
#include "platform/base/SerialQueue.h"
#include "platform/base/UserDefaults.h"
#include "platform/crypto/SecretStore.h"
#include "platform/gfx/Font.h"
#include "platform/net/HttpClient.h"
#include "platform/net/support/S3StandInStore.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Nib.h"
#include "platform/ui/SystemURLOpener.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/WebView.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/UITesting.h"
#include "shell/ORVDeviceInformationSingleton.h"
#include "shell/ORVGuideConfigurationFactory.h"
#include "shell/ui/ORVHelpWebBrowserViewController.h"
#include "shell/ui/ORVTableViewCellWithCenteredImage.h"
#include "shell/ui/ORVWebBrowserLayouts.h"
#include "social/sharing/ORVSocialViewController.h"
#include "support/BuildPaths.h"
#include "support/MapScreenFake.h"
#include "support/ProgramRun.h"
#include "support/ScreenTexts.h"

namespace {

// OpenSSL frees the per-thread state of the global queue's threads (which
// sign and send the upload) when they exit, unless its own clean-up at exit
// ran first. Setting it up (through the HTTP client) before those threads
// start makes their join come first.
class SettingsOpenSslFirst : public ::testing::Environment {
 public:
  void SetUp() override { net::sharedHttpClient(); }
};
// The pointer exists so that the registration runs as an initialiser at namespace scope, before
// the tests start; an environment added after that would not be set up. GoogleTest owns the object
// and deletes it, so nothing here may.
[[maybe_unused]] const auto* const kSettingsOpenSslFirst =
    ::testing::AddGlobalTestEnvironment(new SettingsOpenSslFirst);

using Settings = ORVSettingsViewController;
using Strings = std::vector<std::string>;
using ::testing::Contains;
using ::testing::IsSupersetOf;

const net::AwsCredentials kSettingsStoreKeys{"ORVTESTKEYID00000001",
                                             "test/secret/of/the/stand-in/store/00000"};

// The package's settings: the help host, the support address and the hotel
// partner.
constexpr const char* kSettingsInfo =
    "\"HELP_URL\": \"http://help.orvane.test/\", \"SUPPORT_EMAIL\": \"support@orvane.test\", "
    "\"BOOKING_PARTNER_DESKTOP_URL\": \"http://www.booking.example/\", "
    "\"BOOKING_PARTNER_MOBILE_URL\": \"http://m.booking.example\", "
    "\"BOOKING_PARTNER_AFFILIATE_ID\": \"304142\", \"BOOKING_PARTNER_NAME\": \"Booking Example\"";

// A map screen that shows the settings as a tablet's map screen does: it
// presents them in their own navigation controller, closes them when asked
// and presents full-screen screens itself.
class SettingsMapScreen : public ui::ViewController, public orvtest::MapScreenFake {
 public:
  // Both ways of closing end in the same dismissal of what this screen presents. They differ in
  // the counter they raise, and that is how a test tells which way a row or button took: Help
  // comes through here, Done through dismissActivePopover.
  void dismissViewControllerUsingCurrentPresentationContextWithAnimation(ui::ViewController&,
                                                                         bool animated) override {
    ++closed;
    dismissViewControllerAnimatedCompletion(animated, nullptr);
  }
  // This call brings no animation flag, so the dismissal is animated; a test has to pump the run
  // loop before it looks at presentedViewController again.
  void dismissActivePopover() override {
    ++popoversClosed;
    dismissViewControllerAnimatedCompletion(true, nullptr);
  }
  int closed = 0;
  int popoversClosed = 0;
};

// A test sets its state first (settings, Hub, idiom), then builds the screen with showOverview,
// presentOverviewOverMap or pushOverview. These fill nav_, window_ and, for the map, map_, which
// top, popBack and snapshot then work on. Building another screen replaces nav_ and window_, so a
// test may show several in turn.
class SettingsTest : public hubtest::HubTest {
 protected:
  void SetUp() override {
    machine_ = "iPhone5,2";
    HubTest::SetUp();
    // A fatal failure inside a helper ends just that helper. The macro carries it up, so that
    // SetUp stops too and does not go on without images and strings.
    ASSERT_NO_FATAL_FAILURE(linkPackageImagesAndStrings());
    configure(kSettingsInfo);
    gfx::Font::setFontTablePath(std::string(ORV_SOURCE_DIR) + "/resources/fonts.json");
    ui::testing::resetForTesting();
    ui::Nib::unregisterAllForTesting();
    ORVWebBrowserLayouts::registerLayouts();
    // The addresses are recorded and nothing leaves the test; true tells the caller that the page
    // was opened. The lambda holds this fixture's pointer, so TearDown has to take it out again
    // before the fixture is gone.
    ui::setSystemURLOpener([this](const std::string& url) {
      opened_.push_back(url);
      return true;
    });
    // Help looks at the network state when its row is tapped. Starting each test from Wi-Fi keeps
    // a state set by an earlier test from turning the browser into an alert.
    ORVHubSyncPolicyController::sharedInstance()->setNetStatus(
        ORVHubSyncPolicyController::kNetWifi);
  }
  // The order matters. The screens go first, then the run loop and the global queues are emptied
  // while the recording opener is still in place, so late work does not meet a half-dismantled
  // fixture. The shared objects are reset after that, and the base class cleans up last.
  void TearDown() override {
    window_.reset();
    nav_.reset();
    map_.reset();
    ui::testing::resetForTesting();
    ui::testing::pump();
    base::drainGlobalQueues();
    ui::setSystemURLOpener(nullptr);
    // The application object is shared by the tests of the process, and the tablet's help browser
    // leaves the status bar hidden; it is shown again for the next test.
    ui::Application::sharedApplication().setStatusBarHidden(false);
    // The tracker's queue has to run dry before the shared instance is dropped and the factory
    // emptied.
    if (auto analytics = ORVAnalytics::sharedInstance()) analytics->waitForTrackerQueue();
    ORVAnalytics::resetSharedInstanceForTesting();
    ORVAnalytics::setClientFactory({});
    ui::Nib::unregisterAllForTesting();
    ui::clearImageCache();
    ORVDeviceInformationSingleton::resetForTesting();
    HubTest::TearDown();
  }

  // The package with these settings (JSON members), and a fresh facade whose
  // page views are recorded, with consent.
  void configure(const std::string& settings) {
    writeInfo("com.orvane.citymaps", settings);
    // Each call makes a new recorder, so views recorded under earlier settings are forgotten. That
    // is why seenViews_ goes back to 0 at the end: an old count would hide the first views of the
    // new recorder.
    web_ = std::make_shared<analytics::RecordingWebAnalyticsClient>();
    // The lambda keeps its own share of the recorder, so the facade writes into the very object
    // that takePageViews reads. The factory is set before the shared instance is reset, so that
    // the next instance is made with it.
    ORVAnalytics::setClientFactory([web = web_](const std::string& token) {
      return ORVAnalytics::Clients{
          std::make_shared<analytics::RecordingEventAnalyticsClient>(token), web};
    });
    ORVAnalytics::resetSharedInstanceForTesting();
    base::UserDefaults::standard().setBool(ORVAnalytics::kUsageTrackingKey, true);
    seenViews_ = 0;
  }
  // The page views sent since the last call.
  Strings takePageViews() {
    // Views are sent on the tracker's own queue. Without this wait a view just caused by a tap
    // could be missing here and turn up in the next call's result.
    ORVAnalytics::sharedInstance()->waitForTrackerQueue();
    Strings views;
    for (const auto& call : web_->calls()) {
      // The prefix "screenView " is 11 characters long, so "screenView /settings" is kept as
      // "/settings", with its slash. Other recorded calls are passed over.
      if (call.rfind("screenView /", 0) == 0) views.push_back(call.substr(11));
    }
    // The recorder keeps its whole history, so the new views are those past the count seen last
    // time: with 3 seen and 5 recorded, the last 2 are returned. The min keeps the start from
    // passing the end of the list.
    Strings fresh(views.begin() + static_cast<std::ptrdiff_t>(std::min(seenViews_, views.size())),
                  views.end());
    seenViews_ = views.size();
    return fresh;
  }
  Strings takeOpened() {
    // A vector that was moved from is valid but its content is unspecified; clear makes it empty
    // for certain, so the next call returns just the addresses opened after this one.
    Strings taken = std::move(opened_);
    opened_.clear();
    return taken;
  }
  static void setIdiom(ui::UserInterfaceIdiom idiom) {
    ui::Application::sharedApplication().setUserInterfaceIdiom(idiom);
  }
  static void setHub(bool enabled) {
    // This changes the stored setting alone. A table already on screen keeps its rows until it
    // reloads, so tests call it before building the overview, or leave the overview and come back.
    base::UserDefaults::standard().setBool("hubSyncEnabled", enabled);
  }
  // A help page of the package.
  void writeHelpPage(const std::string& name, const std::string& html) {
    // The assertion ends this helper but not the test that called it; the test is still marked as
    // failed.
    ASSERT_TRUE(
        base::files::writeFileAtomically(resourcesDirectory() + "/" + name + ".html", html));
  }

  // The overview as the root of its own navigation controller, the window's
  // root (a phone's drawer centre, a tablet's sheet).
  std::shared_ptr<Settings> showOverview(ui::UserInterfaceIdiom idiom) {
    setIdiom(idiom);
    // The empty pointer means that no map screen stands behind the settings. The idiom is set
    // before this line because the overview is built for the device it finds.
    auto settings = std::dynamic_pointer_cast<Settings>(
        ORVSettingsScreenFactory::settingsOverview(std::weak_ptr<SettingsMapScreen>()));
    nav_ = std::make_shared<ui::NavigationController>(settings);
    window_ = ui::testing::showInWindow(nav_);
    ui::testing::pump();
    return settings;
  }
  // The overview in a navigation controller presented by a tablet's map
  // screen, which is its delegate.
  std::shared_ptr<Settings> presentOverviewOverMap() {
    setIdiom(ui::UserInterfaceIdiom::Pad);
    // The map screen has to be in a window before it can present anything, and map_ keeps it alive
    // while the overview refers to it as its delegate.
    map_ = std::make_shared<SettingsMapScreen>();
    window_ = ui::testing::showInWindow(map_);
    auto settings =
        std::dynamic_pointer_cast<Settings>(ORVSettingsScreenFactory::settingsOverview(map_));
    nav_ = std::make_shared<ui::NavigationController>(settings);
    map_->presentViewControllerAnimatedCompletion(nav_, false, nullptr);
    ui::testing::pump();
    return settings;
  }
  // The overview pushed above a profile screen.
  std::shared_ptr<Settings> pushOverview(ui::UserInterfaceIdiom idiom) {
    setIdiom(idiom);
    // With the profile at the root the overview is second in the stack. That is the position in
    // which a tablet's overview shows no Done button.
    auto profile = std::make_shared<ui::ViewController>();
    profile->setTitle("My Profile");
    nav_ = std::make_shared<ui::NavigationController>(profile);
    window_ = ui::testing::showInWindow(nav_);
    auto settings =
        std::dynamic_pointer_cast<Settings>(ORVSettingsScreenFactory::settingsOverview({}));
    nav_->pushViewControllerAnimated(settings, false);
    ui::testing::pump();
    return settings;
  }
  // The selection goes through the table as a tap does, and the pump lets the push, sheet or alert
  // it starts take place before the test looks. A failed selection ends this helper, not the
  // calling test.
  void tapRow(Settings& screen, int section, int row = 0) {
    ASSERT_TRUE(ui::testing::selectRow(*screen.myTableView(), {section, row}))
        << section << "." << row;
    ui::testing::pump();
  }
  // The pointer is borrowed from the navigation controller. It must not be used after popBack,
  // which can destroy the screen; tests fetch it anew after each tap.
  ui::ViewController* top() const { return nav_ ? nav_->topViewController().get() : nullptr; }
  void popBack() {
    ASSERT_TRUE(ui::testing::tapBackButton(*nav_));
    ui::testing::pump();
  }
  // The table may have no cell at hand for a row that is scrolled out of view. The screen is then
  // asked to make one, so the text of rows far down can be checked without scrolling.
  static std::string rowText(Settings& screen, int section, int row) {
    auto cell = screen.myTableView()->cellForRowAtIndexPath({section, row});
    if (!cell) cell = screen.tableViewCellForRowAtIndexPath(*screen.myTableView(), {section, row});
    return cell->textLabel()->text();
  }
  // The pump comes first so that pending layout and transitions are in the picture. A missing
  // window counts as a failure, and is not dereferenced.
  void snapshot(const std::string& name) {
    ui::testing::pump();
    const std::string path = orvtest::outputDirectory("menu") + "/" + name;
    ASSERT_TRUE(window_ && window_->writeSnapshot(path)) << path;
  }

  // Shared with the factory set in configure, which may outlast a single facade.
  std::shared_ptr<analytics::RecordingWebAnalyticsClient> web_;
  // Counts page views, not all recorded calls; it is an index into the filtered list built in
  // takePageViews.
  std::size_t seenViews_ = 0;
  Strings opened_;
  std::shared_ptr<SettingsMapScreen> map_;
  std::shared_ptr<ui::NavigationController> nav_;
  std::shared_ptr<ui::Window> window_;
};

// --- The web help address ---------------------------------------------------------------------

TEST_F(SettingsTest, TheHelpAddressEscapesNameVersionAndLanguage) {
  // The folder "en" in the path is the same for en, de and pt-BR; the language shows in the lang
  // parameter alone. The cases without a name or version member show what is used then: Orvane and
  // 1.0.
  struct Case {
    const char* info;  // JSON members of the package
    const char* language;
    // Empty when the package gives no web help, whether HELP_URL is an empty text or is not there
    // at all.
    std::optional<std::string> address;
  };
  const Case cases[] = {
      {"\"HELP_URL\": \"http://help.orvane.test\"", "en",
       "http://help.orvane.test/ios/wdra/6.5/en/index.html?appName=Orvane&appVersion=1.0&lang=en"},
      // A trailing "/" is not doubled; a blank and an accent in the name are
      // escaped as UTF-8; so are a version and a language that would break
      // the query.
      {"\"HELP_URL\": \"http://help.orvane.test/\", \"CFBundleDisplayName\": \"Orvane Café\", "
       "\"CFBundleShortVersionString\": \"2.0 beta&x=1#\"",
       "de",
       "http://help.orvane.test/ios/wdra/6.5/en/index.html?appName=Orvane%20Caf%C3%A9&appVersion=2."
       "0%20beta%26x%3D1%23&lang=de"},
      {"\"HELP_URL\": \"http://help.orvane.test\"", "pt-BR",
       "http://help.orvane.test/ios/wdra/6.5/en/index.html?appName=Orvane&appVersion=1.0&lang=pt-"
       "BR"},
      // No help host: no web help.
      {"\"HELP_URL\": \"\"", "en", std::nullopt},
      {"\"CFBundleDisplayName\": \"Orvane\"", "en", std::nullopt},
  };
  // The package file and the language are both changed for each case. The device information is
  // reset after the language is set, so that a value kept from the case before is not used again.
  for (const auto& c : cases) {
    writeInfo("com.orvane.citymaps", c.info);
    base::UserDefaults::standard().setObject("AppleLanguages", nlohmann::json::array({c.language}));
    ORVDeviceInformationSingleton::resetForTesting();
    EXPECT_EQ(ORVWebHelpUtil::webBasedHelpURL(), c.address) << c.info << " " << c.language;
  }
}

// A help host without a scheme is a folder of the package, opened as file: pages.
TEST_F(SettingsTest, AHelpFolderOfThePackageGivesItsFilePage) {
  base::UserDefaults::standard().setObject("AppleLanguages", nlohmann::json::array({"en"}));
  ORVDeviceInformationSingleton::resetForTesting();
  // Three spellings of one folder. The trailing slash and the surrounding blanks must not reach
  // the address, so each gives the same path with a single "/" after help.
  for (const char* folder : {"help", "help/", " help "}) {
    writeInfo("com.orvane.citymaps", std::string("\"HELP_URL\": \"") + folder + "\"");
    EXPECT_EQ(ORVWebHelpUtil::webBasedHelpURL(),
              "file://" + resourcesDirectory() +
                  "/help/ios/wdra/6.5/en/index.html?appName=Orvane&appVersion=1.0&lang=en")
        << folder;
  }
  // A file: address stays as it is.
  writeInfo("com.orvane.citymaps", "\"HELP_URL\": \"file:///srv/help\"");
  // The path is /srv/help as given, not a folder below the package's resources, yet the version
  // folders and the query are added as for a web host.
  EXPECT_EQ(ORVWebHelpUtil::webBasedHelpURL(),
            "file:///srv/help/ios/wdra/6.5/en/index.html?appName=Orvane&appVersion=1.0&lang=en");
}

// The information file this build packages: Help opens the packaged help
// page, and each row of Orvane Community either opens something or is not
// there. make run's configuration adds only the servers' addresses to it.
TEST_F(SettingsTest, WithThePackagedConfigurationHelpAndCommunityRowsEachOpenSomething) {
  const auto packaged = base::files::readFile(std::string(ORV_SOURCE_DIR) + "/resources/Info.json");
  ASSERT_TRUE(packaged);
  // configure takes the members of a JSON object without the braces around them. dump writes the
  // object compactly, with the braces as first and last character, so cutting one character at
  // each end is enough: {"A":1} becomes "A":1.
  const std::string members = nlohmann::json::parse(*packaged).dump();
  configure(members.substr(1, members.size() - 2));
  std::error_code error;
  // The help folder goes below the test's resources directory because a help host without a scheme
  // is looked for there.
  std::filesystem::copy(std::string(ORV_SOURCE_DIR) + "/resources/help",
                        resourcesDirectory() + "/help", std::filesystem::copy_options::recursive,
                        error);
  ASSERT_FALSE(error) << error.message();
  // The community rows tapped further down open mail addresses, so mailto has to be among the
  // schemes the application can open.
  ui::Application::sharedApplication().setOpenableURLSchemes({"http", "https", "mailto"});
  ORVHubSyncPolicyController::sharedInstance()->setNetStatus(ORVHubSyncPolicyController::kNetWifi);
  auto settings = showOverview(ui::UserInterfaceIdiom::Phone);

  tapRow(*settings, Settings::kHelpSection);
  auto* browser = dynamic_cast<ORVHelpWebBrowserViewController*>(top());
  ASSERT_TRUE(browser) << "Help opened no browser";
  ASSERT_TRUE(browser->webView());
  ASSERT_TRUE(ui::testing::waitForPage(*browser->webView())) << browser->webpageURL();
  EXPECT_NE(browser->webView()->pageText().find("Orvane Help"), std::string::npos);
  EXPECT_NE(browser->webView()->pageText().find("Saving places"), std::string::npos);
  popBack();
  // The packaged page needs no network.
  ORVHubSyncPolicyController::sharedInstance()->setNetStatus(
      ORVHubSyncPolicyController::kNetNotReachable);
  tapRow(*settings, Settings::kHelpSection);
  // GoogleTest evaluates the streamed text just when the expectation fails, that is, when there is
  // an alert; so the title is not read through a null pointer on success.
  EXPECT_FALSE(ui::testing::topAlert()) << ui::testing::topAlert()->title();
  // The earlier browser was popped, so its pointer may dangle; the variable is filled again from
  // the new top screen before it is used.
  browser = dynamic_cast<ORVHelpWebBrowserViewController*>(top());
  ASSERT_TRUE(browser) << "Help offline opened no browser";
  ASSERT_TRUE(browser->webView());
  ASSERT_TRUE(ui::testing::waitForPage(*browser->webView())) << browser->webpageURL();
  EXPECT_NE(browser->webView()->pageText().find("Orvane Help"), std::string::npos);
  popBack();
  // The network comes back before the community rows are tried, so that what they do is not
  // decided by the offline step above.
  ORVHubSyncPolicyController::sharedInstance()->setNetStatus(ORVHubSyncPolicyController::kNetWifi);

  tapRow(*settings, Settings::kCommunitySection);
  auto* community = dynamic_cast<ORVSocialViewController*>(top());
  ASSERT_TRUE(community);
  ui::testing::pump();
  auto table = community->tableView();
  ASSERT_TRUE(table);
  // No Facebook or Twitter page is packaged: those rows are not there.
  EXPECT_EQ(table->numberOfSections(), 2);
  // Each section of this screen is tapped at its first row. The addresses are emptied before each
  // tap, so the one address expected afterwards must come from this row.
  for (int section = 0; section < table->numberOfSections(); ++section) {
    takeOpened();
    ASSERT_TRUE(ui::testing::selectRow(*table, {section, 0})) << section;
    ui::testing::pump();
    const Strings opened = takeOpened();
    ASSERT_EQ(opened.size(), 1u) << "row " << section << " opened nothing";
    // Each mail is addressed.
    EXPECT_THAT(opened[0], testing::MatchesRegex("mailto:[a-z-]+@[a-z.]+\\?.*")) << section;
  }
}

// --- The help screen ---------------------------------------------------------------------------

TEST_F(SettingsTest, TheHelpPagesTitleReplacesTheCallersOnceLoaded) {
  writeHelpPage(
      "TermsAndConditions",
      "<html><head><title>Terms of Use</title></head><body><p>Be kind.</p></body></html>");
  setIdiom(ui::UserInterfaceIdiom::Phone);
  auto help = std::make_shared<ORVHelpViewController>();
  help->setHelpHTMLFile("TermsAndConditions");
  help->setTitle("Terms and Conditions");
  nav_ = std::make_shared<ui::NavigationController>(help);
  window_ = ui::testing::showInWindow(nav_);
  ASSERT_TRUE(help->webView());
  // Loading finishes while the run loop runs, and it has not been pumped since the window was
  // shown. This is thus the state a user sees for a moment; after waitForPage the page's own title
  // has taken over.
  EXPECT_EQ(help->title(), "Terms and Conditions") << "the caller's title until the page is there";
  ASSERT_TRUE(ui::testing::waitForPage(*help->webView()));
  EXPECT_EQ(help->title(), "Terms of Use");
  EXPECT_NE(help->webView()->pageText().find("Be kind."), std::string::npos);
  EXPECT_EQ(help->orv_nameForScreenTracking(), "Help Browser");
  EXPECT_FALSE(
      help->shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation::LandscapeLeft));
  // The same screen object answers differently once the idiom changes: rotation is decided at each
  // call, not when the screen is made.
  setIdiom(ui::UserInterfaceIdiom::Pad);
  EXPECT_TRUE(
      help->shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation::LandscapeLeft));
}

// There is no page to wait for, so the test pumps once and checks that the view is not left
// loading. With no page title to take over, the caller's title stays.
TEST_F(SettingsTest, AMissingHelpPageShowsAnEmptyViewUnderTheCallersTitle) {
  setIdiom(ui::UserInterfaceIdiom::Phone);
  auto help = std::make_shared<ORVHelpViewController>();
  help->setHelpHTMLFile("NoSuchPage");
  help->setTitle("Privacy Policy");
  nav_ = std::make_shared<ui::NavigationController>(help);
  window_ = ui::testing::showInWindow(nav_);
  ui::testing::pump();
  ASSERT_TRUE(help->webView());
  EXPECT_FALSE(help->webView()->isLoading());
  EXPECT_EQ(help->webView()->pageText(), "");
  EXPECT_EQ(help->title(), "Privacy Policy");
}

// The pages the package ships load and name themselves.
TEST_F(SettingsTest, ThePackagesTermsAndPrivacyPagesLoad) {
  // The pages are copied from the source tree, so the test reads what is shipped and not a page
  // written for it. overwrite_existing lets the copy succeed if the name is already taken in the
  // resources directory.
  for (const char* name : {"TermsAndConditions", "PrivacyPolicy"}) {
    std::error_code error;
    std::filesystem::copy_file(std::string(ORV_SOURCE_DIR) + "/resources/" + name + ".html",
                               resourcesDirectory() + "/" + name + ".html",
                               std::filesystem::copy_options::overwrite_existing, error);
    ASSERT_FALSE(error) << error.message();
  }
  auto settings = showOverview(ui::UserInterfaceIdiom::Phone);
  const struct {
    int row;
    const char* title;
    const char* picture;
  } pages[] = {{0, "Terms and Conditions", "help_terms_phone.png"},
               {1, "Privacy Policy", "help_privacy_phone.png"}};
  for (const auto& page : pages) {
    // Both documents share a section, so the row picks the page. Waiting for the page before the
    // snapshot matters, since the picture would otherwise show an empty view.
    tapRow(*settings, Settings::kTermsSection, page.row);
    auto help = dynamic_cast<ORVHelpViewController*>(top());
    ASSERT_TRUE(help) << page.title;
    ASSERT_TRUE(ui::testing::waitForPage(*help->webView()));
    EXPECT_EQ(help->title(), page.title);
    snapshot(page.picture);
    popBack();
  }
}

// --- The legal screen --------------------------------------------------------------------------

TEST_F(SettingsTest, TheLegalRowGrowsInANarrowerView) {
  setIdiom(ui::UserInterfaceIdiom::Phone);
  auto legal = std::make_shared<ORVLegalViewController>();
  // A new screen starts with the built-in text; setCopyrightText further down replaces it for this
  // one screen.
  EXPECT_EQ(legal->copyrightText(), ORVLegalViewController::builtInCopyrightText());
  nav_ = std::make_shared<ui::NavigationController>(legal);
  window_ = ui::testing::showInWindow(nav_);
  ui::testing::pump();
  EXPECT_EQ(legal->title(), "Copyright");
  auto table = legal->tableView();
  ASSERT_EQ(table->numberOfSections(), 1);
  ASSERT_EQ(table->numberOfRowsInSection(0), 1);
  auto cell = legal->tableViewCellForRowAtIndexPath(*table, {0, 0});
  EXPECT_EQ(cell->reuseIdentifier(), "c1");
  EXPECT_EQ(cell->selectionStyle(), ui::TableViewCellSelectionStyle::None);
  EXPECT_EQ(cell->textLabel()->numberOfLines(), 0);
  EXPECT_EQ(cell->textLabel()->font(), ui::Font::system(12));

  // The widths go down, so the heights have to go up strictly. A height that is not given counts
  // as 0, and three of those would fail the comparisons because 0 is not less than 0.
  std::vector<double> heights;
  for (const double width : {768.0, 320.0, 200.0}) {
    // Changing the frame is enough: the height is worked out from the view's width at the call,
    // without a reload of the table.
    legal->view()->setFrame({0, 0, width, 480});
    heights.push_back(legal->tableViewHeightForRowAtIndexPath(*table, {0, 0}).value_or(0));
  }
  EXPECT_LT(heights[0], heights[1]);
  EXPECT_LT(heights[1], heights[2]);
  // A short text set by the caller needs one line.
  legal->setCopyrightText("Short.");
  // The view is still 200 wide from the last turn of the loop. "Short." fits there on one line of
  // the 12 point font, hence a height between 10 and 20, without an added minimum such as a usual
  // row height.
  const double oneLine = legal->tableViewHeightForRowAtIndexPath(*table, {0, 0}).value_or(0);
  EXPECT_GT(oneLine, 10);
  EXPECT_LT(oneLine, 20);
}

TEST_F(SettingsTest, TheLegalTextNamesTheMapDataLicenceAndTheLibraries) {
  const std::string text = ORVLegalViewController::builtInCopyrightText();
  for (const char* part : {"All rights reserved", "WITHOUT WARRANTY", "OpenStreetMap contributors",
                           "Open Database License", "GNU Free Documentation License",
                           "Wikimedia Foundation", "PROJ", "libcurl", "litehtml"}) {
    EXPECT_NE(text.find(part), std::string::npos) << part;
  }
  // The text has to be free of this licence's name altogether, so even a mention in passing would
  // fail.
  EXPECT_EQ(text.find("CC-BY-SA"), std::string::npos) << "the packages' map data is ODbL data";
}

// --- The overview's rows ---------------------------------------------------------------------

TEST_F(SettingsTest, TheRowsFollowTheHubState) {
  auto user = ORVHubObjectController::sharedInstance()->activeUser();
  ASSERT_TRUE(user);
  // 3000000000 is above 2147483647, the largest signed 32-bit value. Cut to 32 bits it would read
  // as -1294967296, so the row's text below shows whether the id stays 64 bits wide all the way.
  user->setHubID(std::int64_t{3000000000});
  struct Case {
    bool hub;
    int informationRows;
  };
  // The Hub setting is stored before each overview is built, because the rows are counted when the
  // table loads. The number of information rows is the version line plus one for the Hub user.
  for (const Case c : {Case{true, 2}, Case{false, 1}}) {
    setHub(c.hub);
    auto settings = showOverview(ui::UserInterfaceIdiom::Phone);
    auto& table = *settings->myTableView();
    ASSERT_EQ(table.numberOfSections(), 9);
    const Strings expected = {
        "Orvane Community", "Rate this App",       "Help", "Settings", "", "Support Us!",
        "Copyright",        "Terms and Conditions"};
    // Section 8 is left out because its row count depends on the Hub, and it is checked by itself
    // below. Section 4 is counted but its text is skipped: it holds the banner picture, and its
    // entry in the list is just a placeholder that keeps the indices right.
    for (int section = 0; section < 8; ++section) {
      EXPECT_EQ(table.numberOfRowsInSection(section), section == 7 ? 2 : 1) << section;
      if (section == 4) continue;
      EXPECT_EQ(rowText(*settings, section, 0), expected[static_cast<std::size_t>(section)]);
    }
    EXPECT_EQ(rowText(*settings, 7, 1), "Privacy Policy");
    EXPECT_EQ(table.numberOfRowsInSection(8), c.informationRows) << c.hub;
    EXPECT_EQ(rowText(*settings, 8, 0), "Orvane  Version: 1.0");
    if (c.hub) {
      EXPECT_EQ(rowText(*settings, 8, 1), "Hub User: 3000000000") << "64-bit";
    }

    // The cells: identifiers, images, accessories.
    const auto cellAt = [&](int section, int row) {
      // This asks the screen for the cell, not the table, so rows below the visible part can be
      // examined as well.
      return settings->tableViewCellForRowAtIndexPath(table, {section, row});
    };
    EXPECT_EQ(cellAt(0, 0)->reuseIdentifier(), "c10");
    EXPECT_TRUE(std::dynamic_pointer_cast<ORVTableViewCellWithCenteredImage>(cellAt(0, 0)));
    EXPECT_EQ(cellAt(2, 0)->reuseIdentifier(), "c12");
    EXPECT_EQ(cellAt(4, 0)->reuseIdentifier(), "c11");
    EXPECT_EQ(cellAt(8, 0)->reuseIdentifier(), "c13");
    EXPECT_EQ(cellAt(3, 0)->accessoryType(), ui::TableViewCellAccessoryType::DisclosureIndicator);
    EXPECT_EQ(cellAt(8, 0)->accessoryType(), ui::TableViewCellAccessoryType::None);
    EXPECT_EQ(cellAt(8, 0)->selectionStyle(), ui::TableViewCellSelectionStyle::None);
    // The pixels are compared, so it does not matter whether the cell and this call hold the same
    // image object.
    EXPECT_TRUE(cellAt(1, 0)->imageView()->image().samePixels(ui::imageNamed("HelpRatingsIcon")));
    EXPECT_TRUE(cellAt(7, 0)->imageView()->image().isNull());
    // The banner has a height of its own; the row after it falls back to the table's general row
    // height.
    EXPECT_EQ(settings->tableViewHeightForRowAtIndexPath(table, {4, 0}), 125);
    EXPECT_EQ(settings->tableViewHeightForRowAtIndexPath(table, {5, 0}), table.rowHeight());
    EXPECT_EQ(settings->tableViewHeightForHeaderInSection(table, 3), 15);
    snapshot(c.hub ? "settings_phone_hub_on.png" : "settings_phone_hub_off.png");
    // The list is taller than the phone's screen, so a second picture is taken from the end. The
    // last row is 1 with the Hub on and 0 with it off.
    table.scrollToRowAtIndexPathAtScrollPositionAnimated(
        {8, c.informationRows - 1}, ui::TableViewScrollPosition::Bottom, false);
    snapshot(c.hub ? "settings_phone_hub_on_end.png" : "settings_phone_hub_off_end.png");
  }
}

TEST_F(SettingsTest, ComingBackReloadsTheHubRows) {
  setHub(false);
  auto settings = showOverview(ui::UserInterfaceIdiom::Phone);
  EXPECT_FALSE(settings->firstLaunch()) << "cleared on the first appearance";
  // The table belongs to the overview, which settings keeps alive while the detail screen is on
  // top; the reference therefore stays good over the push and the pop.
  auto& table = *settings->myTableView();
  ASSERT_EQ(table.numberOfRowsInSection(8), 1);
  tapRow(*settings, Settings::kSettingsSection);
  ASSERT_TRUE(dynamic_cast<ORVChangeSettingsViewController*>(top()));
  // Switched on in the detail (its switch's stored setting).
  setHub(true);
  // The new setting is stored, but the table still answers with the rows of its last load. The
  // reload belongs to the overview's next appearance, so it is popBack that brings the second row.
  EXPECT_EQ(table.numberOfRowsInSection(8), 1) << "not reloaded while away";
  popBack();
  EXPECT_EQ(table.numberOfRowsInSection(8), 2);
  // No Hub id was given to the user in this test, and the line then shows 0.
  EXPECT_EQ(rowText(*settings, 8, 1), "Hub User: 0");
  EXPECT_FALSE(table.indexPathForSelectedRow()) << "the row tapped is deselected";
}

// --- The rows' actions ------------------------------------------------------------------------

TEST_F(SettingsTest, EachRowOpensItsScreenOrPage) {
  writeHelpPage("TermsAndConditions", "<html><head><title>T</title></head><body></body></html>");
  writeHelpPage("PrivacyPolicy", "<html><head><title>P</title></head><body></body></html>");
  auto settings = showOverview(ui::UserInterfaceIdiom::Phone);
  // The overview's own page view is taken out here, so that the lists compared in the loop hold
  // just what each tapped row sends.
  EXPECT_EQ(takePageViews(), Strings{"/settings"});

  // Pushed screens: which, whether they hide the bottom bar, the page view.
  struct Pushed {
    int section;
    int row;
    // The predicates receive the top screen and tell it by its class. The terms and privacy rows
    // open the same class, so those two also compare the HTML file's name.
    std::function<bool(ui::ViewController&)> is;
    bool hidesBottomBar;
    Strings pageViews;
  };
  const Pushed pushed[] = {
      {0,
       0,
       [](ui::ViewController& s) { return dynamic_cast<ORVSocialViewController*>(&s); },
       true,
       {"/settings/social"}},
      {6,
       0,
       [](ui::ViewController& s) { return dynamic_cast<ORVLegalViewController*>(&s); },
       true,
       {"/settings/copyright", "/settings/copyright"}},
      {7,
       0,
       [](ui::ViewController& s) {
         auto* help = dynamic_cast<ORVHelpViewController*>(&s);
         return help && help->helpHTMLFile() == "TermsAndConditions";
       },
       false,
       {"/settings/terms"}},
      {7,
       1,
       [](ui::ViewController& s) {
         auto* help = dynamic_cast<ORVHelpViewController*>(&s);
         return help && help->helpHTMLFile() == "PrivacyPolicy";
       },
       false,
       {"/settings/privacy"}},
      // The web help, with a network: the help browser on the help address.
      {2,
       0,
       [](ui::ViewController& s) {
         // Just the beginning of the address is compared, up to the "?"; how the query is built is
         // the matter of the address tests above.
         auto* browser = dynamic_cast<ORVHelpWebBrowserViewController*>(&s);
         return browser && browser->title() == "Help" &&
                browser->webpageURL().rfind("http://help.orvane.test/ios/wdra/6.5/en/index.html?",
                                            0) == 0;
       },
       false,
       {}},
  };
  for (const auto& p : pushed) {
    tapRow(*settings, p.section, p.row);
    ASSERT_TRUE(top() && p.is(*top())) << p.section << "." << p.row;
    EXPECT_EQ(top()->hidesBottomBarWhenPushed(), p.hidesBottomBar) << p.section;
    EXPECT_EQ(takePageViews(), p.pageViews) << p.section << "." << p.row;
    popBack();
    // The next row can be tapped only from the overview, so a failed return ends the test here and
    // does not make each later row fail as well.
    ASSERT_EQ(top(), settings.get());
    // Coming back can send the overview's view again. It is thrown away so that it is not counted
    // for the next row.
    takePageViews();
  }
  EXPECT_TRUE(takeOpened().empty());

  // Pages opened outside: the store's rating page and the maker's guides.
  tapRow(*settings, Settings::kRatingSection);
  // The rating address carries the name of the place it was opened from. The row leaves the
  // application for the store, and so the overview stays on top.
  EXPECT_EQ(takeOpened(), Strings{ORVGuideConfigurationFactory::ratingURI("Rate-settings")});
  tapRow(*settings, Settings::kGuidesBannerSection);
  EXPECT_EQ(takeOpened(), Strings{"https://apps.apple.com/developer/orvane"});
  EXPECT_EQ(takePageViews(), Strings{"/settings/orvaneguides_ad"});
  EXPECT_EQ(top(), settings.get());

  // The version line does nothing; the Hub user line asks before sending.
  tapRow(*settings, Settings::kInformationSection, 0);
  EXPECT_FALSE(ui::testing::topActionSheet());
  EXPECT_EQ(top(), settings.get());
  // The Hub user is the second information row and is there while the Hub is on. The sheet stands
  // between the tap and the upload: nothing is sent until its destructive button is pressed.
  tapRow(*settings, Settings::kInformationSection, 1);
  auto sheet = ui::testing::topActionSheet();
  ASSERT_TRUE(sheet);
  EXPECT_EQ(sheet->tag(), Settings::kUploadSheetTag);
  EXPECT_EQ(sheet->title(), "Send data to Orvane support");
  EXPECT_EQ(sheet->buttonTitleAtIndex(sheet->destructiveButtonIndex()), "Send");
  ASSERT_TRUE(ui::testing::pressActionSheetButton(*sheet, "Cancel"));
  ui::testing::pump();
  // An upload reports its end with an alert, success or not, so no alert after Cancel is the sign
  // that none was started.
  EXPECT_FALSE(ui::testing::topAlert()) << "cancel sends nothing";
  EXPECT_FALSE(settings->myTableView()->indexPathForSelectedRow());
  EXPECT_TRUE(takeOpened().empty());
}

TEST_F(SettingsTest, HelpWithoutNetworkOrHelpHostSaysWhyItOpensNothing) {
  auto settings = showOverview(ui::UserInterfaceIdiom::Phone);
  // The state changes after the overview is on screen, which shows that it is looked up at the tap
  // and not kept from when the screen was built.
  ORVHubSyncPolicyController::sharedInstance()->setNetStatus(
      ORVHubSyncPolicyController::kNetNotReachable);
  tapRow(*settings, Settings::kHelpSection);
  auto alert = ui::testing::topAlert();
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->title(), Settings::kNoNetworkHelpTitle);
  EXPECT_EQ(alert->message(), "");
  ASSERT_EQ(alert->numberOfButtons(), 1);
  EXPECT_EQ(alert->buttonTitleAtIndex(0), "Ok");
  ASSERT_TRUE(ui::testing::pressAlertButton(*alert, "Ok"));
  EXPECT_EQ(top(), settings.get());

  // With a network but no help host: nothing opens, and an alert says why.
  writeInfo("com.orvane.citymaps", "\"HELP_URL\": \"\"");
  // A cellular connection counts as a network, so the tap gets past the first check and reaches
  // the one for the help host. Left unreachable, the first alert would come again and hide the
  // second.
  ORVHubSyncPolicyController::sharedInstance()->setNetStatus(
      ORVHubSyncPolicyController::kNetCellular);
  tapRow(*settings, Settings::kHelpSection);
  EXPECT_EQ(top(), settings.get());
  alert = ui::testing::topAlert();
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->title(), Settings::kNoHelpSiteTitle);
  EXPECT_EQ(alert->message(), Settings::kNoHelpSiteMessage);
  ASSERT_TRUE(ui::testing::pressAlertButton(*alert, "Ok"));
  EXPECT_EQ(top(), settings.get());
  EXPECT_TRUE(takeOpened().empty());
  EXPECT_FALSE(settings->myTableView()->indexPathForSelectedRow());
}

TEST_F(SettingsTest, OnATabletHelpClosesTheSettingsAndTheMapPresentsTheBrowser) {
  auto settings = presentOverviewOverMap();
  EXPECT_EQ(settings->title(), "Settings");
  tapRow(*settings, Settings::kHelpSection);
  // The browser can come up only after the settings have been closed, which takes several turns of
  // the run loop; a single pump might look too early. The cast also passes over the settings' own
  // navigation controller while that is still presented.
  ASSERT_TRUE(ui::testing::pumpUntil([&] {
    return std::dynamic_pointer_cast<ORVHelpWebBrowserViewController>(
               map_->presentedViewController()) != nullptr;
  }));
  EXPECT_EQ(map_->closed, 1);
  EXPECT_EQ(map_->presentedViewController()->modalPresentationStyle(),
            ui::ModalPresentationStyle::FullScreen);
  EXPECT_TRUE(ui::Application::sharedApplication().isStatusBarHidden());
}

TEST_F(SettingsTest, DoneOnlyAtTheRootOfATabletsStackAndItClosesThePopover) {
  struct Case {
    const char* name;
    // The screen is built by a function and not stored ready-made, because each build sets the
    // idiom and replaces the window. Built in advance, the three would all be left in the last
    // one's state.
    std::function<std::shared_ptr<Settings>()> show;
    bool done;
  };
  const Case cases[] = {
      {"tablet, presented by the map", [&] { return presentOverviewOverMap(); }, true},
      {"tablet, pushed from the profile", [&] { return pushOverview(ui::UserInterfaceIdiom::Pad); },
       false},
      {"phone, root", [&] { return showOverview(ui::UserInterfaceIdiom::Phone); }, false},
  };
  for (const auto& c : cases) {
    auto settings = c.show();
    auto done = settings->navigationItem()->rightBarButtonItem();
    // One comparison covers both directions: the button must be there for the root of a tablet's
    // stack and absent in the two other cases. Being a tablet is not enough, nor is being at the
    // root.
    EXPECT_EQ(done != nullptr, c.done) << c.name;
    if (!done) continue;
    EXPECT_EQ(done->systemItem(), ui::BarButtonSystemItem::Done);
    ASSERT_TRUE(ui::testing::tapBarItem(*done));
    ui::testing::pump();
    // Just the case with the Done button gets this far, and it is the one that made map_. The
    // count shows that the button asks the map screen to close the popover and does so once.
    EXPECT_EQ(map_->popoversClosed, 1) << c.name;
    EXPECT_FALSE(map_->presentedViewController());
  }
}

TEST_F(SettingsTest, OnAPhoneTheBarShowsTheLogoAndTheTitleIsTheBackButtons) {
  auto settings = showOverview(ui::UserInterfaceIdiom::Phone);
  // The title is not seen on this screen, since the logo takes its place in the bar; it serves as
  // the label of the back button on screens pushed above.
  EXPECT_EQ(settings->title(), "Back");
  auto logo = std::dynamic_pointer_cast<ui::ImageView>(settings->navigationItem()->titleView());
  ASSERT_TRUE(logo);
  EXPECT_TRUE(logo->image().samePixels(ui::imageNamed("orvane_logo_white")));
  EXPECT_EQ(settings->orv_nameForScreenTracking(), "Settings Overview");
}

TEST_F(SettingsTest, TheSupportSheetsCancelOpensNothingAndBrowseOpensThePartner) {
  auto settings = showOverview(ui::UserInterfaceIdiom::Phone);
  struct Case {
    const char* button;
    bool opens;
  };
  // Both buttons are tried on one overview. The second round works only if the first left the row
  // deselected and the sheet gone, which the end of each round checks in part.
  for (const Case c : {Case{"Maybe later", false}, Case{"Browse hotels", true}}) {
    tapRow(*settings, Settings::kSupportSection);
    auto sheet = ui::testing::topActionSheet();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->tag(), Settings::kSupportSheetTag);
    EXPECT_EQ(sheet->title().rfind("Book your hotel through Orvane", 0), 0u) << sheet->title();
    ASSERT_TRUE(ui::testing::pressActionSheetButton(*sheet, c.button));
    ui::testing::pump();
    const Strings opened = takeOpened();
    if (c.opens) {
      ASSERT_EQ(opened.size(), 1u);
      // The settings name two partner addresses, and a phone takes the mobile one. The label
      // support_us has to be somewhere in the address, so that the partner can tell where the
      // visit came from.
      EXPECT_EQ(opened[0].rfind("http://m.booking.example", 0), 0u) << opened[0];
      EXPECT_NE(opened[0].find("support_us"), std::string::npos) << opened[0];
    } else {
      EXPECT_TRUE(opened.empty()) << c.button;
    }
    EXPECT_FALSE(settings->myTableView()->indexPathForSelectedRow()) << c.button;
  }
}

// "Support Us!" only opens the hotel partner's search: it shows when the
// partner's address for the device and its affiliate id are set, and never
// with the packaged settings.
TEST_F(SettingsTest, SupportUsShowsOnlyWithAHotelPartnerForTheDevice) {
  const auto packaged = base::files::readFile(std::string(ORV_SOURCE_DIR) + "/resources/Info.json");
  ASSERT_TRUE(packaged);
  const std::string members = nlohmann::json::parse(*packaged).dump();
  // The outer braces are cut off, as writeInfo takes the members alone and adds them to its own
  // object.
  const std::string packageKeys = members.substr(1, members.size() - 2);
  const std::string desktopOnly =
      "\"BOOKING_PARTNER_DESKTOP_URL\": \"http://www.booking.example/\", "
      "\"BOOKING_PARTNER_AFFILIATE_ID\": \"304142\"";
  const std::string noAffiliate =
      "\"BOOKING_PARTNER_DESKTOP_URL\": \"http://www.booking.example/\", "
      "\"BOOKING_PARTNER_MOBILE_URL\": \"http://m.booking.example\"";
  struct Case {
    const char* name;
    std::string keys;
    ui::UserInterfaceIdiom idiom;
    int rows;
  };
  // The desktop address alone gives no row on a phone and one on a tablet, so each device looks
  // for its own address. With both addresses but no affiliate id the row is gone again: address
  // and id are needed together.
  for (const Case& c : {Case{"packaged", packageKeys, ui::UserInterfaceIdiom::Phone, 0},
                        Case{"packaged", packageKeys, ui::UserInterfaceIdiom::Pad, 0},
                        Case{"partner", kSettingsInfo, ui::UserInterfaceIdiom::Phone, 1},
                        Case{"desktop address only", desktopOnly, ui::UserInterfaceIdiom::Phone, 0},
                        Case{"desktop address only", desktopOnly, ui::UserInterfaceIdiom::Pad, 1},
                        Case{"no affiliate id", noAffiliate, ui::UserInterfaceIdiom::Phone, 0}}) {
    SCOPED_TRACE(c.name);
    writeInfo("com.orvane.citymaps", c.keys);
    auto settings = showOverview(c.idiom);
    EXPECT_EQ(settings->myTableView()->numberOfRowsInSection(Settings::kSupportSection), c.rows);
    if (c.rows == 0) {
      // The screen's visible texts are searched as well, so the row's label cannot turn up in
      // another place while the section counts as empty.
      EXPECT_THAT(ui::testing::textsOnScreen(*settings->view()),
                  ::testing::Not(Contains("Support Us!")));
    }
  }
}

TEST_F(SettingsTest, WithoutAStoreNoRowOffersAStorePage) {
  // The package's own settings (a desktop package: its store address is empty).
  const auto packaged = base::files::readFile(std::string(ORV_SOURCE_DIR) + "/resources/Info.json");
  ASSERT_TRUE(packaged);
  // The members are cut from the file's own text between the first "{" and the last "}", with no
  // JSON parser in between. Both must be found and in this order, or the length close - open - 1
  // would wrap round to a huge number.
  const std::size_t open = packaged->find('{');
  const std::size_t close = packaged->rfind('}');
  ASSERT_TRUE(open != std::string::npos && close != std::string::npos && open < close);
  const std::string packageKeys = packaged->substr(open + 1, close - open - 1);
  for (const auto idiom : {ui::UserInterfaceIdiom::Phone, ui::UserInterfaceIdiom::Pad}) {
    writeInfo("com.orvane.citymaps", packageKeys);
    auto settings = showOverview(idiom);
    auto& table = *settings->myTableView();
    EXPECT_EQ(table.numberOfRowsInSection(Settings::kRatingSection), 0);
    EXPECT_EQ(table.numberOfRowsInSection(Settings::kGuidesBannerSection), 0);
    // An emptied section also gives up the gap above it: its header is less than 1 high, where a
    // filled one such as Settings has 15.
    EXPECT_LT(*settings->tableViewHeightForHeaderInSection(table, Settings::kRatingSection), 1);
    // Empty sections stay in the table with no rows, so the numbers of the sections after them do
    // not move and Help is still found under its own.
    EXPECT_EQ(rowText(*settings, Settings::kHelpSection, 0), "Help");
    snapshot(idiom == ui::UserInterfaceIdiom::Phone ? "settings_phone_no_store.png"
                                                    : "settings_tablet_no_store.png");
  }

  // A store of the installation's own: both rows open its pages.
  writeInfo("com.orvane.citymaps", "\"APP_STORE_URL\": \"https://store.example\"");
  // The new settings replace the packaged ones as a whole, and a new overview is built because the
  // row counts of the one before were taken without a store.
  auto settings = showOverview(ui::UserInterfaceIdiom::Phone);
  ASSERT_EQ(settings->myTableView()->numberOfRowsInSection(Settings::kRatingSection), 1);
  tapRow(*settings, Settings::kRatingSection);
  EXPECT_EQ(takeOpened(), Strings{"https://store.example/app/id918204350?mt=8"});
  tapRow(*settings, Settings::kGuidesBannerSection);
  EXPECT_EQ(takeOpened(), Strings{"https://store.example/developer/orvane"});
}

// --- The upload to support -------------------------------------------------------------------

TEST_F(SettingsTest, TheUploadReportsSuccessOrTheStoresRefusal) {
  // The store has to run before the settings are written, since its endpoint becomes one of them.
  // Its region must agree with SUPPORT_UPLOAD_REGION, because the region is part of what an AWS
  // signature covers.
  orvtest::S3StandInStore store(kSettingsStoreKeys, "eu-central-1");
  ASSERT_TRUE(store.isRunning());
  configure(std::string(kSettingsInfo) +
            ", \"SUPPORT_UPLOAD_REGION\": \"eu-central-1\", \"SUPPORT_UPLOAD_ENDPOINT\": \"" +
            store.endpoint() + "\", \"SUPPORT_UPLOAD_BUCKET\": \"orvanesupport\", " +
            "\"SUPPORT_UPLOAD_ACCESS_KEY_ID\": \"" + kSettingsStoreKeys.accessKeyId + "\"");
  auto user = ORVHubObjectController::sharedInstance()->activeUser();
  ASSERT_TRUE(user);
  // The id comes back at the end as the folder of the uploaded object: with 77 the target begins
  // with /orvanesupport/77/hub-.
  user->setHubID(77);
  auto settings = showOverview(ui::UserInterfaceIdiom::Phone);

  struct Case {
    // Points into kSettingsStoreKeys or to a literal; both live longer than the cases.
    const char* secret;
    std::string message;  // the answer's whole message, or how it begins
    bool whole;
  };
  const Case cases[] = {
      {kSettingsStoreKeys.secretAccessKey.c_str(),
       "Thank you! Your data was sent. Please write to support@orvane.test that you sent it, so "
       "that we can look into your problem.",
       true},
      {"a/wrong/secret/00000000000000000000000", "the store refused the object: ", false},
  };
  for (const auto& c : cases) {
    // The secret is replaced before each upload while all other settings stay. The second request
    // therefore differs by its signature, and that is what the store turns down.
    ASSERT_TRUE(ORVHubPersistController::sharedInstance()->secretStore().setItem(
        ORVS3Upload::kSecretAccessKeyItem, c.secret));
    tapRow(*settings, Settings::kInformationSection, 1);
    auto sheet = ui::testing::topActionSheet();
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(ui::testing::pressActionSheetButton(*sheet, "Send"));
    // The wait is for the answer, known by its message.
    std::shared_ptr<ui::AlertView> alert;
    // The upload runs on other threads and its answer comes back through the run loop. The
    // condition waits for the expected beginning of the message, so another alert on top does not
    // end the wait; alert is declared outside so that a timeout can report what was shown.
    ASSERT_TRUE(ui::testing::pumpUntil(
        [&] {
          alert = ui::testing::topAlert();
          return alert && alert->message().rfind(c.message, 0) == 0;
        },
        30))
        << (alert ? "the alert on top says: " + alert->message() : "no alert");
    EXPECT_EQ(alert->title(), "");
    ASSERT_EQ(alert->numberOfButtons(), 1);
    EXPECT_EQ(alert->buttonTitleAtIndex(0), "Ok");
    if (c.whole) {
      EXPECT_EQ(alert->message(), c.message);
    } else {
      // The fixed beginning alone would not help a user, so more text has to follow it. The secret
      // must not be in that text.
      EXPECT_GT(alert->message().size(), c.message.size()) << "the store's reason is given";
      EXPECT_EQ(alert->message().find(c.secret), std::string::npos) << "no secret shown";
    }
    // The alert is closed before the next round; otherwise it would still be on top when the
    // second answer is looked for.
    ASSERT_TRUE(ui::testing::pressAlertButton(*alert, "Ok"));
    ui::testing::pump();
  }
  // The requests are kept in the order they came in: first the one signed with the right secret,
  // then the wrong one. Exactly two also shows that the refused upload was not tried again.
  const auto requests = store.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].status, 200);
  EXPECT_EQ(requests[0].target.rfind("/orvanesupport/77/hub-", 0), 0u) << requests[0].target;
  EXPECT_NE(requests[1].status, 200);
}

// --- Snapshots ---------------------------------------------------------------------------------

TEST_F(SettingsTest, SnapshotsOfTheTabletAndTheLegalText) {
  const std::string legalText = ORVLegalViewController::builtInCopyrightText();
  auto settings = presentOverviewOverMap();
  ui::testing::pump();
  EXPECT_THAT(orvtest::textsOnScreen(*window_),
              IsSupersetOf({"Orvane Community", "Rate this App", "Help", "Settings", "Support Us!",
                            "Copyright", "Terms and Conditions", "Privacy Policy"}));
  snapshot("settings_tablet.png");
  tapRow(*settings, Settings::kCopyrightSection);
  ASSERT_TRUE(dynamic_cast<ORVLegalViewController*>(top()));
  ui::testing::pump();
  EXPECT_THAT(orvtest::textsOnScreen(*window_), Contains(legalText));
  snapshot("legal_tablet.png");
  setIdiom(ui::UserInterfaceIdiom::Phone);
  // The tablet's controllers are let go before the phone's overview is built. showOverview
  // replaces nav_ and window_ but does not touch map_, which would otherwise stay alive with what
  // it presents.
  nav_.reset();
  map_.reset();
  settings = showOverview(ui::UserInterfaceIdiom::Phone);
  tapRow(*settings, Settings::kCopyrightSection);
  ASSERT_TRUE(dynamic_cast<ORVLegalViewController*>(top()));
  ui::testing::pump();
  EXPECT_THAT(orvtest::textsOnScreen(*window_), Contains(legalText));
  snapshot("legal_phone.png");
}

}  // namespace

namespace {

// orvane-screen settings, legal and help: the rows printed and the pictures
// written, phone and tablet, Hub on and off.
class SettingsScreenToolTest : public hubtest::HubTest {
 protected:
  // The tool runs as a program of its own and sees nothing of this process's memory, so what it is
  // to show has to lie as files in the resources directory: images, strings, settings and the two
  // pages.
  void SetUp() override {
    HubTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(linkPackageImagesAndStrings());
    // No settings are added, so neither a hotel partner nor a support address is there; the
    // missing section 5 in the expected rows follows from this.
    writeInfo("com.orvane.citymaps", "");
    for (const char* name : {"TermsAndConditions", "PrivacyPolicy"}) {
      std::error_code error;
      std::filesystem::copy_file(std::string(ORV_SOURCE_DIR) + "/resources/" + name + ".html",
                                 resourcesDirectory() + "/" + name + ".html", error);
      ASSERT_FALSE(error) << error.message();
    }
  }
  // The caller's words, the command and its argument, come first and the common options after
  // them. The directories are those of this test, so the tool works on the same package and
  // storage and does not touch a user's.
  orvtest::ToolRun screen(const std::vector<std::string>& words, const std::string& idiom,
                          const std::string& hub, const std::string& out) {
    std::vector<std::string> command = words;
    for (const std::string& word :
         {std::string("--resources"), resourcesDirectory(), std::string("--storage"),
          storageDirectory(), std::string("--idiom"), idiom, std::string("--hub"), hub,
          std::string("-o"), out}) {
      command.push_back(word);
    }
    // The counter gives each run its own capture file (screen-1.txt, screen-2.txt and so on), so a
    // later run does not write over the output of an earlier one. Error output is captured too and
    // shows up in failure messages.
    return orvtest::runProgram("orvane-screen", command,
                               temp_.file("screen-" + std::to_string(++runs_) + ".txt"),
                               orvtest::Captured::OutputAndErrors);
  }
  int runs_ = 0;
};

TEST_F(SettingsScreenToolTest, PrintsTheScreensAndWritesThePictures) {
  for (const std::string idiom : {"phone", "tablet"}) {
    for (const std::string hub : {"on", "off"}) {
      const std::string stem = orvtest::outputDirectory("menu") + "/tool_";
      const std::string suffix = "_" + idiom + "_hub_" + hub + ".png";
      auto run = screen({"settings"}, idiom, hub, stem + "settings" + suffix);
      ASSERT_EQ(run.exitStatus, 0) << run.output;
      // No hotel partner is configured: no "Support Us!" row (section 5).
      EXPECT_NE(run.output.find(std::string(idiom == "tablet" ? "Settings\n" : "(logo)\n") +
                                "  0.0 Orvane Community\n  1.0 Rate this App\n  2.0 Help\n"
                                "  3.0 Settings\n  4.0 (guides banner)\n"
                                "  6.0 Copyright\n  7.0 Terms and Conditions\n"
                                "  7.1 Privacy Policy\n  8.0 Orvane  Version: 1.0\n"),
                std::string::npos)
          << run.output;
      // Two truth values are compared, so the Hub user line has to be there with "on" and must be
      // missing with "off".
      EXPECT_EQ(run.output.find("8.1 Hub User: ") != std::string::npos, hub == "on") << run.output;

      run = screen({"legal"}, idiom, hub, stem + "legal" + suffix);
      ASSERT_EQ(run.exitStatus, 0) << run.output;
      EXPECT_NE(run.output.find("Copyright\n  Orvane City Maps\n"), std::string::npos)
          << run.output;

      run = screen({"help", "PrivacyPolicy"}, idiom, hub, stem + "help" + suffix);
      ASSERT_EQ(run.exitStatus, 0) << run.output;
      // The page's title stands on a line of its own before the line that reports the picture, so
      // the tool waited for the page to load before it wrote.
      EXPECT_NE(run.output.find("\nPrivacy Policy\nwritten "), std::string::npos) << run.output;
      EXPECT_TRUE(std::filesystem::file_size(stem + "help" + suffix) > 0);
    }
  }
  // Help without the name of a page is a wrong call: the tool has to end with status 2 and not
  // with 0.
  const auto run = screen({"help"}, "phone", "on", temp_.file("none.png"));
  EXPECT_EQ(run.exitStatus, 2) << run.output;
}

}  // namespace
