// The opt-in programme: which source opens the page for which features of
// the active user (start popups counted in starts, the side menu's language,
// a tablet never), the completed page address as text, the rule that keeps
// the Hub token to the Hub's and the listed hosts, the browser that the page
// closes (starting a sync) and the programme's notification row; snapshots
// under build/test-output/social.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "catalogue/lists/ORVMapDatabasePool.h"
#include "catalogue/lists/ORVMapsList.h"
#include "catalogue/model/ORVMap.h"
#include "hub/HubFacadeFakes.h"
#include "hub/ORVHubNotification.h"
#include "hub/ORVHubObjectController.h"
#include "hub/ORVHubPersistController.h"
#include "hub/ORVHubSyncPolicyController.h"
#include "hub/ORVHubUser.h"
#include "hub/OrvHubCommunicationModel.h"
#include "platform/base/Database.h"
#include "platform/base/Files.h"
#include "platform/base/Log.h"
#include "platform/base/SerialQueue.h"
#include "platform/base/UserDefaults.h"
#include "platform/gfx/Font.h"
#include "platform/net/support/TestHttpServer.h"
#include "platform/ui/Application.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Nib.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/WebView.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/UITesting.h"
#include "shell/ORVDocumentStorage.h"
#include "shell/ui/ORVShellLayouts.h"
#include "shell/ui/ORVUINavigationController.h"
#include "social/notifications/ORVArventoNotificationTableViewCell.h"
#include "social/notifications/ORVArventoUtil.h"
#include "social/notifications/ORVArventoWebBrowserViewController.h"
#include "support/BuildPaths.h"
#include "support/PackageResources.h"
#include "support/TempDir.h"

namespace {

using orvtest::TestHttpServer;
using Util = ORVArventoUtil;

// The case tables hold the idiom as a plain number; setIdiom turns kTablet into the Pad idiom and
// any other value into Phone.
constexpr int kPhone = 0;
constexpr int kTablet = 1;

// Records the browser's events. Main thread.
class OptInAnalytics final : public ORVWebBrowserAnalytics {
 public:
  void trackEvent(const std::string& name) override { events.push_back(name); }
  void trackPageView(const std::string& page) override { pages.push_back(page); }
  // Events stay in the order of arrival: the start test reads the first one as the opening event,
  // and the form sheet test compares the whole list.
  std::vector<std::string> events;
  std::vector<std::string> pages;
};

// Counts the syncs asked for when a browser closes. Main thread.
class OptInSyncCounter final : public ORVWebBrowserHubSync {
 public:
  // No sync runs here, just the count, so a test can require exactly one sync for one closed
  // browser.
  void manualAsyncWithHubImmediate() override { ++syncs; }
  int syncs = 0;
};

// One flag of the active user: key, number, text.
struct Flag {
  std::string key;
  // An absent number or text is stored as an empty column by setFlags, so a flag can exist without
  // a value. That differs from a flag with no row at all.
  std::optional<std::int64_t> number;
  std::optional<std::string> text;
};

// Both arguments go into the page unescaped: links must be ready markup, and title is the text
// that the web view later reports as the page title.
std::string optInPage(const std::string& title, const std::string& links) {
  return "<html><head><title>" + title +
         "</title></head><body style=\"font-family: sans-serif; margin: 16px\">"
         "<h2>Join the Orvane travellers' panel</h2>"
         "<p>Tell us where you go and get the new city guides first.</p>" +
         links + "</body></html>";
}

// The inputs of ORVArventoUtil are set where it reads them: flags in the Feature table, starts and
// languages in the user defaults, the network in the sync policy controller, the idiom in the
// application. A page that opens is loaded from the local test server and presented over root_,
// where browser() finds it. The hooks, the idiom and the map list outlive a test, so TearDown puts
// them back.
class OptInTest : public hubtest::FacadeTest {
 protected:
  // The name has a blank and a comma on purpose, so the device parameter has to be escaped: "Desk
  // Top,1" becomes Desk%20Top%2C1 in completed().
  OptInTest() { machine_ = "Desk Top,1"; }

  void SetUp() override {
    FacadeTest::SetUp();
    orvtest::linkPackageImages(resourcesDirectory());
    orvtest::linkPackageStrings(resourcesDirectory());
    gfx::Font::setFontTablePath(std::string(ORV_SOURCE_DIR) + "/resources/fonts.json");
    ui::testing::resetForTesting();
    // The layouts are registered into an emptied registry, and TearDown empties it again, so no
    // registration passes from one test to the next.
    ui::Nib::unregisterAllForTesting();
    ORVShellLayouts::registerLayouts();
    ui::Application::sharedApplication().setUserInterfaceIdiom(ui::UserInterfaceIdiom::Phone);

    // A fatal failure here ends SetUp, and the test body is then not run; the Hub address and the
    // page addresses below depend on this server.
    ASSERT_TRUE(server_.isRunning());
    server_.handleAny([](const TestHttpServer::Request& request) {
      TestHttpServer::Response r;
      r.contentType = "text/html";
      // This one path answers with the two links that the browser tests follow by their text. The
      // close link is in capitals and has a query, so following it also checks that the close
      // address is recognised in that form. Other paths answer with a page that shows the path.
      if (request.path == "/optin/closing") {
        r.body =
            optInPage("Panel",
                      "<p><a href=\"ARVENTO://CLOSE_OPT_IN_SCREEN?answer=later\">Not now</a></p>"
                      "<p><a href=\"arvento://push_notification_question\">Keep me "
                      "posted</a></p>");
      } else {
        r.body = optInPage("Panel", "<p>" + request.path + "</p>");
      }
      return r;
    });
    // The test server plays the Hub, which makes its host the Hub's own host. Without this the
    // host rule would decide differently about the pages of the tests.
    OrvHubCommunicationModel::setServerAddress(server_.url("/hub/"));
    setKeys();
    setLanguages({"en"});
    // Tests start with a network; those about a missing one switch it off themselves, since
    // willArventoOptInPopopAppear() answers false without it.
    ORVHubSyncPolicyController::sharedInstance()->setNetStatus(
        ORVHubSyncPolicyController::kNetWifi);

    // An empty list of installed maps.
    const std::string listPath =
        base::files::join(ORVDocumentStorage::storagePath(), ORVMapsList::kFileName);
    // The list and the pool are given the same file. With no map in it the completed address ends
    // its list at once: "mapId=&source=".
    ASSERT_TRUE(ORVMapsList::initDB(listPath));
    ORVMapDatabasePool::sharedInstance()->setMapsFileDBPath(listPath);

    // These hooks are static and keep the recorders of this test, so TearDown has to set them back
    // to null.
    ORVWebBrowserViewController::setAnalytics(analytics_);
    ORVWebBrowserViewController::setHubSync(sync_);
    // A bare controller is enough as the presenter: the browser is shown over it, and root_ stays
    // at hand so that a test can ask what it presents.
    root_ = std::make_shared<ui::ViewController>();
    window_ = ui::testing::showInWindow(root_);
    ui::testing::pump();
  }

  void TearDown() override {
    // The browser is closed first, while the window, the root and the recording hooks still exist,
    // because closing asks the sync hook for a sync.
    closeBrowser();
    window_.reset();
    root_.reset();
    ui::testing::resetForTesting();
    ui::testing::pump();
    server_.releaseStalls();
    // Queued work is finished before the hooks and the map list are taken away, so that nothing
    // left over from this test runs against the cleared state.
    base::drainGlobalQueues();
    ORVWebBrowserViewController::setAnalytics(nullptr);
    ORVWebBrowserViewController::setHubSync(nullptr);
    ORVMapsList::resetForTesting();
    ORVMapDatabasePool::sharedInstance()->resetForTesting();
    ui::Nib::unregisterAllForTesting();
    ui::clearImageCache();
    ui::Application::sharedApplication().setUserInterfaceIdiom(ui::UserInterfaceIdiom::Phone);
    FacadeTest::TearDown();
  }

  // The same two values are written out in completed() and in the expected queries further down; a
  // change here needs the same change there.
  static void setKeys() {
    auto keys = OrvHubCommunicationModel::sharedInstance();
    keys->setAccessToken("TOKEN17");
    keys->setInstallationUUID("abcXYZ1700000000");
  }
  static void setLanguages(const std::vector<std::string>& languages) {
    // The languages are stored as a list in order of preference. The tests below show that the
    // first entry alone decides, as a whole text.
    base::UserDefaults::standard().setObject("AppleLanguages", nlohmann::json(languages));
  }
  // Writes the counter itself, so a case can stand at start 25 without any earlier starts.
  static void setStarts(std::int64_t starts) {
    base::UserDefaults::standard().setInteger(Util::kAppStartsKey, starts);
  }
  static std::optional<std::int64_t> firstAppearance() {
    auto& defaults = base::UserDefaults::standard();
    // The key is looked up first so that "not stored" can be told from a stored number; several
    // cases require that nothing was stored.
    if (!defaults.has(Util::kFirstAppearanceStartKey)) return std::nullopt;
    return defaults.integerForKey(Util::kFirstAppearanceStartKey);
  }
  static void setIdiom(int idiom) {
    ui::Application::sharedApplication().setUserInterfaceIdiom(
        idiom == kTablet ? ui::UserInterfaceIdiom::Pad : ui::UserInterfaceIdiom::Phone);
  }

  // The active user's flags are exactly these (stored as a sync stores them).
  void setFlags(const std::vector<Flag>& flags) {
    auto user = facade()->activeUser();
    ASSERT_TRUE(user);
    // Storing one flag makes the user read them all again at the next use.
    user->addFeatureIntValue("reload", 0);
    // The delete follows the call above so that the "reload" flag goes too. The rows are then
    // written straight into the table, past the user object, which is why it must have been told
    // to read again.
    ASSERT_TRUE(run("delete from Feature"));
    for (const auto& flag : flags) {
      // A value left as constructed is passed on for a missing number or text, so both columns are
      // written for each flag.
      base::SqlValue number;
      if (flag.number) number = base::SqlValue(static_cast<long long>(*flag.number));
      base::SqlValue text;
      if (flag.text) text = base::SqlValue(*flag.text);
      // A failed assertion leaves only this helper; the calling test goes on and then fails at its
      // own checks.
      ASSERT_TRUE(hub_->executeUpdateWithArgs(
          "insert into Feature (key, numberValue, stringValue) values (?,?,?)",
          {base::SqlValue(flag.key), number, text}));
    }
  }

  void installMaps(const std::vector<std::pair<std::int64_t, std::string>>& maps) {
    for (const auto& [id, name] : maps) {
      ORVMap record;
      record.setMapId(id);
      record.setFileName("map" + std::to_string(id) + ".orvdb");
      record.setVersion(44);
      record.setName(name);
      // Both names are the same, so the order of the installed maps comes out alike whichever of
      // the two is used for sorting.
      record.setName_localized(name);
      ASSERT_TRUE(ORVMapsList::saveToLocaleMaps(record)) << name;
    }
  }

  std::string page(const std::string& path) const { return server_.url(path); }

  // The opt-in browser presented from the root, or null.
  std::shared_ptr<ORVArventoWebBrowserViewController> browser() const {
    auto navigation =
        std::dynamic_pointer_cast<ORVUINavigationController>(root_->presentedViewController());
    // The cast gives null when nothing is presented or when it is some other controller, such as
    // the plain screen of the row test. The browser is the first controller of the navigation
    // stack.
    if (!navigation || navigation->viewControllers().empty()) return nullptr;
    return std::dynamic_pointer_cast<ORVArventoWebBrowserViewController>(
        navigation->viewControllers().front());
  }
  // The address of the page opened ("" when none), after its load.
  std::string openedAddress() {
    auto shown = browser();
    if (!shown) return "";
    // A load that does not finish is reported, but the address is still returned, so the caller's
    // comparison shows what was opened.
    EXPECT_TRUE(ui::testing::waitForPage(*shown->webView()));
    return shown->webpageURL();
  }
  void closeBrowser() {
    if (auto shown = browser()) {
      // Goes through the browser's own Done button, so the close path with its sync is used. The
      // tables call this after each case, since a page cannot open while another is presented.
      shown->doneButtonPressed();
      ui::testing::pump();
    }
  }

  // The completed address of `path` on the test server for `source`, as
  // expected with no maps installed.
  std::string completed(const std::string& path, int source, const std::string& language = "en",
                        const std::string& maps = "") const {
    const std::string address = page(path);
    // The separator depends on a query being there: "/optin" continues with "?access_token=...",
    // "/optin?c=7" with "&access_token=...". The commas between map ids stay as they are, while
    // the one in the device name is escaped.
    return address + (address.find('?') == std::string::npos ? "?" : "&") +
           "access_token=TOKEN17&installation_uuid=abcXYZ1700000000&device=Desk%20Top%2C1"
           "&language=" +
           language + "&appName=Orvane&appVersion=1.0&mapId=" + maps +
           "&source=" + std::to_string(source);
  }

  // Declared first and so destroyed last, after the window and the root that may still hold a page
  // from it.
  TestHttpServer server_;
  std::shared_ptr<OptInAnalytics> analytics_ = std::make_shared<OptInAnalytics>();
  std::shared_ptr<OptInSyncCounter> sync_ = std::make_shared<OptInSyncCounter>();
  std::shared_ptr<ui::ViewController> root_;
  std::shared_ptr<ui::Window> window_;
};

// --- Who is offered the page ------------------------------------------------------------------

TEST_F(OptInTest, StartPopupsFollowTheFlagsTheStartsAndTheIdiom) {
  // The flags hold just the path; the loop below puts the server's address in front, which is
  // known only when the test runs.
  const Flag first{Util::kFeatureShowOptIn, std::nullopt, "/optin/first"};
  const Flag firstWithoutPage{Util::kFeatureShowOptIn, std::nullopt, std::nullopt};
  // The number is how many starts after the first popup the second is due. With the first at start
  // 20 that is 20 + 5 = 25: start 24 opens nothing, 25 does, and 31 still does because a later
  // start counts as well.
  const Flag second{Util::kFeatureShowSecondOptIn, 5, "/optin/second"};
  // One popup shown leads on to the second popup; two shown end the start popups, even at start
  // 40.
  const Flag shownOnce{Util::kFeatureOptInShown, 1, std::nullopt};
  const Flag shownTwice{Util::kFeatureOptInShown, 2, std::nullopt};
  const Flag joined{Util::kFeatureArvento, 1, std::nullopt};
  struct Case {
    const char* label;
    std::vector<Flag> flags;
    std::int64_t starts;
    std::optional<std::int64_t> firstAt;  // stored before
    int idiom;
    // Being due and opening are separate results: a first flag without a page is due, yet nothing
    // opens.
    bool due;                                  // a popup will appear (with a network)
    const char* opens;                         // the page's path, or null
    // The first popup stores its start, also when it has no page to open. The second popup leaves
    // the stored 20 alone, and a user who has joined, is not offered the page or is on a tablet
    // gets nothing stored.
    std::optional<std::int64_t> firstAtAfter;  // stored after
  } cases[] = {
      {"first popup due", {first, second}, 20, std::nullopt, kPhone, true, "/optin/first", 20},
      {"first popup due, no page", {firstWithoutPage}, 20, std::nullopt, kPhone, true, nullptr, 20},
      {"second popup at start 24", {first, second, shownOnce}, 24, 20, kPhone, false, nullptr, 20},
      {"second popup at start 25",
       {first, second, shownOnce},
       25,
       20,
       kPhone,
       true,
       "/optin/second",
       20},
      {"second popup at start 31",
       {first, second, shownOnce},
       31,
       20,
       kPhone,
       true,
       "/optin/second",
       20},
      {"shown once, no second popup", {first, shownOnce}, 40, 20, kPhone, false, nullptr, 20},
      {"shown twice", {first, second, shownTwice}, 40, 20, kPhone, false, nullptr, 20},
      {"joined already",
       {first, second, joined},
       20,
       std::nullopt,
       kPhone,
       false,
       nullptr,
       std::nullopt},
      {"not offered", {second}, 20, std::nullopt, kPhone, false, nullptr, std::nullopt},
      {"tablet", {first, second}, 20, std::nullopt, kTablet, false, nullptr, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    std::vector<Flag> flags = c.flags;
    for (auto& flag : flags) {
      // Needs a text that is not empty, as front() has no meaning on an empty one; the flags of
      // this table either have a path or no text.
      if (flag.text && flag.text->front() == '/') flag.text = page(*flag.text);
    }
    setFlags(flags);
    setStarts(c.starts);
    // Removed before the case's own value is set, or the start stored by the case before would
    // count as this one's first appearance.
    base::UserDefaults::standard().removeObjectForKey(Util::kFirstAppearanceStartKey);
    if (c.firstAt)
      base::UserDefaults::standard().setInteger(Util::kFirstAppearanceStartKey, *c.firstAt);
    setIdiom(c.idiom);
    ORVHubSyncPolicyController::sharedInstance()->setNetStatus(
        ORVHubSyncPolicyController::kNetNotReachable);
    // Asked for each case, so a missing network must give false for the popups that are otherwise
    // due as well.
    EXPECT_FALSE(Util::willArventoOptInPopopAppear()) << "no network";
    ORVHubSyncPolicyController::sharedInstance()->setNetStatus(
        ORVHubSyncPolicyController::kNetCellular);
    // Mobile data counts as a network, so the answer now rests on the flags, the starts and the
    // idiom.
    EXPECT_EQ(Util::willArventoOptInPopopAppear(), c.due);
    // Closing the page of the case before may have left events; emptied, the first event is the
    // one of this opening.
    analytics_->events.clear();

    // The address argument is not used at start.
    const bool opened = Util::showOptInScreenIfRequiredFromSourceWithCustomURLString(
        Util::kSourceAppStart, page("/optin/custom"));
    EXPECT_EQ(opened, c.opens != nullptr);
    // The last argument is the source as it appears in the address: a page opened at start ends in
    // "source=1".
    EXPECT_EQ(openedAddress(), c.opens ? completed(c.opens, 1) : "");
    EXPECT_EQ(analytics_->events.empty() ? "" : analytics_->events.front(),
              c.opens ? Util::kOptInScreenEvent : "");
    EXPECT_EQ(firstAppearance(), c.firstAtAfter);
    closeBrowser();
  }
}

// The network is part of the forecast only. Opening does not ask for it, so the same flags give
// false from willArventoOptInPopopAppear() and true from the opening call. Start 3 also shows that
// the first popup needs no large number of starts.
TEST_F(OptInTest, WithoutNetworkTheDuePopupStillOpens) {
  setFlags({{Util::kFeatureShowOptIn, std::nullopt, page("/optin/first")}});
  setStarts(3);
  ORVHubSyncPolicyController::sharedInstance()->setNetStatus(
      ORVHubSyncPolicyController::kNetNotReachable);
  EXPECT_FALSE(Util::willArventoOptInPopopAppear());
  EXPECT_TRUE(Util::showOptInScreenIfRequiredFromSourceWithCustomURLString(Util::kSourceAppStart,
                                                                           std::nullopt));
  EXPECT_EQ(openedAddress(), completed("/optin/first", 1));
}

TEST_F(OptInTest, NotificationsListAndSideMenuOpenTheirPagesOnAPhoneOnly) {
  const Flag drawer{Util::kFeatureShowOptInDrawer, std::nullopt, "/optin/drawer"};
  // This flag has neither number nor text, so its mere presence counts as joined. It closes the
  // side menu entry but does not stop a push from opening its page.
  const Flag joined{Util::kFeatureArvento, std::nullopt, std::nullopt};
  const Flag popups{Util::kFeatureShowOptIn, std::nullopt, "/optin/first"};
  struct Case {
    const char* label;
    int source;
    // Used by sources 2 and 3. The side menu takes the page from its own flag, which is why
    // "/optin/ignored" must not turn up, and an unknown source opens nothing even with an address
    // and flags at hand.
    std::optional<std::string> address;
    std::vector<Flag> flags;
    std::string language;
    int idiom;
    const char* opens;
  } cases[] = {
      {"push", 2, "/optin/push", {joined}, "fr", kPhone, "/optin/push"},
      {"push without address", 2, std::nullopt, {}, "en", kPhone, nullptr},
      {"push with empty address", 2, "", {}, "en", kPhone, nullptr},
      {"list row", 3, "/optin/row?campaign=7", {}, "en", kPhone, "/optin/row?campaign=7"},
      {"list row on a tablet", 3, "/optin/row", {}, "en", kTablet, nullptr},
      {"push on a tablet", 2, "/optin/push", {}, "en", kTablet, nullptr},
      {"side menu", 4, "/optin/ignored", {drawer}, "en", kPhone, "/optin/drawer"},
      {"side menu in German", 4, std::nullopt, {drawer}, "de", kPhone, "/optin/drawer"},
      {"side menu in Austrian German", 4, std::nullopt, {drawer}, "de-AT", kPhone, nullptr},
      {"side menu, joined already", 4, std::nullopt, {drawer, joined}, "en", kPhone, nullptr},
      {"side menu, not offered", 4, std::nullopt, {popups}, "en", kPhone, nullptr},
      {"side menu on a tablet", 4, std::nullopt, {drawer}, "en", kTablet, nullptr},
      {"start on a tablet", 1, std::nullopt, {popups}, "en", kTablet, nullptr},
      {"unknown source 5", 5, "/optin/push", {drawer, popups}, "en", kPhone, nullptr},
      {"unknown source 0", 0, "/optin/push", {drawer, popups}, "en", kPhone, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    std::vector<Flag> flags = c.flags;
    for (auto& flag : flags) {
      if (flag.text) flag.text = page(*flag.text);
    }
    setFlags(flags);
    // English comes second in each case, so the side menu case in Austrian German shows that a
    // supported second language does not help.
    setLanguages({c.language, "en"});
    setIdiom(c.idiom);
    std::optional<std::string> address = c.address;
    // An empty address stays empty here. With the server put in front it would become a real
    // address and the case would test something else.
    if (address && !address->empty()) address = page(*address);
    EXPECT_EQ(Util::showOptInScreenIfRequiredFromSourceWithCustomURLString(c.source, address),
              c.opens != nullptr);
    // The language goes into the address as set, so a push opens in French although French has no
    // side menu entry.
    EXPECT_EQ(openedAddress(), c.opens ? completed(c.opens, c.source, c.language) : "");
    closeBrowser();
  }
}

// The comparison is exact, letter case and region included: "de" is supported, "DE" and "de-AT"
// are not, and "en" behind "fr" changes nothing. The drawer flag is set and the user has not
// joined, so the qualification follows the language alone.
TEST_F(OptInTest, TheWholeFirstPreferredLanguageDecidesTheSideMenuEntry) {
  setFlags({{Util::kFeatureShowOptInDrawer, std::nullopt, page("/optin/drawer")}});
  const struct {
    std::vector<std::string> languages;
    bool supported;
  } cases[] = {{{"en"}, true},     {{"de", "fr"}, true},  {{"de-AT", "de"}, false},
               {{"en-GB"}, false}, {{"fr", "en"}, false}, {{"DE"}, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.languages.front());
    setLanguages(c.languages);
    EXPECT_EQ(Util::currentDeviceLanguage(), c.languages.front());
    EXPECT_EQ(Util::isCurrentDeviceLanguageSupported(), c.supported);
    EXPECT_EQ(Util::isUserQualifiedForDrawerOptIn(), c.supported);
  }
}

// --- The page's address ---------------------------------------------------------------------

TEST_F(OptInTest, CompletedAddressesCarryTokenLanguageApplicationMapsAndSource) {
  EXPECT_EQ(Util::buildOptInURLWithParametersWithURLStringWithTrigger(page("/optin"), 3),
            completed("/optin", 3))
      << "no query yet: \"?\"; no maps installed: an empty list";
  EXPECT_EQ(Util::buildOptInURLWithParametersWithURLStringWithTrigger(page("/optin?c=7"), 2),
            completed("/optin?c=7", 2))
      << "a query already: \"&\"";

  // The ids are out of step with the names, and "berlin" is in lower case on purpose. Sorted
  // without regard to case the names run berlin, Graz, Porto, Wien, which gives 12,3,9001,1;
  // sorted by bytes, berlin would come last.
  installMaps({{1, "Wien"}, {12, "berlin"}, {3, "Graz"}, {9001, "Porto"}});
  setLanguages({"de-AT"});
  EXPECT_EQ(Util::buildOptInURLWithParametersWithURLStringWithTrigger(page("/optin"), 4),
            completed("/optin", 4, "de-AT", "12,3,9001,1"))
      << "map ids in the order of the installed maps' names";
}

TEST_F(OptInTest, TheCompletedTextIsEscapedAsOneURLText) {
  const std::string base = page("");
  const std::string tail =
      "access_token=TOKEN17&installation_uuid=abcXYZ1700000000&device=Desk%20Top%2C1"
      "&language=en&appName=Orvane&appVersion=1.0&mapId=&source=1";
  // The text is escaped as a whole, not part by part, so "?", "&" and "=" keep their meaning.
  // "a%2Fb" stays because two hex digits follow its percent sign, while in "50%&" none follow and
  // the sign becomes %25.
  EXPECT_EQ(Util::buildOptInURLWithParametersWithURLStringWithTrigger(
                base + "opt in/Grüße?who=a b&ref=a%2Fb&pct=50%&tag=<x>", 1),
            base + "opt%20in/Gr%C3%BC%C3%9Fe?who=a%20b&ref=a%2Fb&pct=50%25&tag=%3Cx%3E&" + tail)
      << "blanks, UTF-8 and brackets escaped; an escape already there stays one";

  // In "%41%4g%" the first escape is complete and stays; "g" is no hex digit and the last sign has
  // nothing behind it, so these two become %25. Characters with a role in an address, brackets
  // included, are left as they are.
  const struct {
    const char* text;
    const char* escaped;
  } cases[] = {
      {"https://h.example:8443/a/b;c?x=1&y=(2)*3,4+5#frag",
       "https://h.example:8443/a/b;c?x=1&y=(2)*3,4+5#frag"},
      {"a b\t\"c\"", "a%20b%09%22c%22"},
      {"{|}\\^`", "%7B%7C%7D%5C%5E%60"},
      {"%41%4g%", "%41%254g%25"},
      {"~-._!$'@[]", "~-._!$'@[]"},
      {"é", "%C3%A9"},
  };
  for (const auto& c : cases) EXPECT_EQ(Util::percentEscapedURLText(c.text), c.escaped) << c.text;
}

// --- The host rule -------------------------------------------------------------------------------

TEST_F(OptInTest, TheTokenGoesOnlyToTheHubsHostAndTheListedHosts) {
  // The list may be divided by commas or blanks, and the host written in capitals has to match an
  // address in lower case.
  writeInfo("com.orvane.citymaps",
            "\"OPT_IN_HOSTS\": \"optin.orvane.example, Partner.Example 127.0.0.1\"");
  OrvHubCommunicationModel::setServerAddress("https://hub.orvane.example/hub/");
  setKeys();
  // Only the host counts: its letter case and the port do not matter, what stands before "@" is
  // not the host, and a host that merely begins with the Hub's name is another one. Plain http
  // passes for a loopback host that is listed or the Hub's, not for a listed name elsewhere.
  const struct {
    const char* address;
    bool allowed;
  } cases[] = {
      {"https://hub.orvane.example/optin", true},
      {"https://HUB.Orvane.example:8443/optin?c=1", true},
      {"https://optin.orvane.example/p", true},
      {"https://partner.example/p", true},
      {"http://127.0.0.1:8080/optin", true},  // loopback http, listed
      {"http://[::1]:8080/optin", false},     // loopback http, not listed
      {"https://evil.example/p", false},
      {"http://hub.orvane.example/optin", false},
      {"http://optin.orvane.example/p", false},
      {"https://hub.orvane.example@evil.example/p", false},
      // The HTTP client reads a backslash as part of the user info: the
      // host is evil.example.
      {"https://hub.orvane.example\\@evil.example/p", false},
      {"https://evil.example/?https://hub.orvane.example/", false},
      {"https://hub.orvane.example.evil.example/", false},
      {"ftp://hub.orvane.example/p", false},
      {"arvento://close_opt_in_screen", false},
      {"hub.orvane.example/optin", false},
      {"https:///optin", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    EXPECT_EQ(Util::isAllowedOptInAddress(c.address), c.allowed);
    base::LogCapture quiet([](base::LogLevel, const std::string&, const std::string&) {});
    // The builder applies the same rule and gives no address at all for a refused one, so no text
    // with the token comes into being. The capture above takes the log lines of these refusals.
    EXPECT_EQ(Util::buildOptInURLWithParametersWithURLStringWithTrigger(c.address, 2).has_value(),
              c.allowed);
  }

  // A Hub at a loopback address: its own host, over http.
  OrvHubCommunicationModel::setServerAddress("http://localhost:8080/hub/");
  EXPECT_TRUE(Util::isAllowedOptInAddress("http://LOCALHOST:9000/optin"));
  // The rule follows the current Hub address: the former host was allowed above and is refused
  // once the Hub has moved, as it is not on the list.
  EXPECT_FALSE(Util::isAllowedOptInAddress("https://hub.orvane.example/optin"));
  // No Hub address at all: only the listed hosts.
  OrvHubCommunicationModel::setServerAddress("");
  EXPECT_TRUE(Util::isAllowedOptInAddress("https://partner.example/p"));
}

TEST_F(OptInTest, ARefusedAddressIsNotOpenedAndLoggedWithoutItsQuery) {
  std::vector<std::string> lines;
  // Starts as true, so the false checked below has to come from the call.
  bool opened = true;
  {
    base::LogCapture capture(
        [&lines](base::LogLevel, const std::string& component, const std::string& line) {
          lines.push_back(component + ": " + line);
        });
    opened = Util::showOptInScreenIfRequiredFromSourceWithCustomURLString(
        Util::kSourceNotification, "https://evil.example/join?secret=42&x=1#frag");
  }
  EXPECT_FALSE(opened);
  EXPECT_FALSE(root_->presentedViewController());
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("social.optin"), std::string::npos) << lines[0];
  // The blank at the end of the searched text matters: it shows that the logged address stops
  // after "/join", with neither the question mark nor anything behind it.
  EXPECT_NE(lines[0].find("https://evil.example/join "), std::string::npos) << lines[0];
  EXPECT_EQ(lines[0].find("secret"), std::string::npos) << lines[0];
  EXPECT_EQ(lines[0].find("frag"), std::string::npos) << lines[0];
  EXPECT_EQ(lines[0].find("TOKEN17"), std::string::npos) << lines[0];
  EXPECT_TRUE(analytics_->events.empty());
}

// --- The browser ---------------------------------------------------------------------------------

TEST_F(OptInTest, ThePageOpensInAFormSheetWithoutToolbarAndItsCloseAddressClosesAndSyncs) {
  ASSERT_TRUE(Util::showOptInScreenIfRequiredFromSourceWithCustomURLString(
      Util::kSourceNotificationList, page("/optin/closing")));
  auto shown = browser();
  ASSERT_TRUE(shown);
  auto navigation =
      std::dynamic_pointer_cast<ORVUINavigationController>(root_->presentedViewController());
  ASSERT_TRUE(navigation);
  ASSERT_TRUE(ui::testing::waitForPage(*shown->webView()));
  ui::testing::pump();
  // The browser's own title stays empty although the page has one, "Panel", which is checked a few
  // lines down.
  EXPECT_EQ(shown->title(), "");
  EXPECT_TRUE(shown->syncAfterClose());
  EXPECT_TRUE(shown->isToolBarHidden());
  EXPECT_TRUE(navigation->isToolbarHidden());
  EXPECT_EQ(shown->modalPresentationStyle(), ui::ModalPresentationStyle::FormSheet);
  EXPECT_EQ(shown->orv_nameForScreenTracking(), "Arvento opt-in screen");
  EXPECT_EQ(shown->webView()->pageTitle(), "Panel");
  EXPECT_EQ(analytics_->events, (std::vector<std::string>{"on_screen: arvento opt in screen",
                                                          "on_screen: url finished loading"}));
  // Looks at what reached the server, not at the text the builder returned, so the query is known
  // to survive the web view unchanged.
  const auto requests = server_.requestsFor("/optin/closing");
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].query,
            "access_token=TOKEN17&installation_uuid=abcXYZ1700000000&device=Desk%20Top%2C1"
            "&language=en&appName=Orvane&appVersion=1.0&mapId=&source=3");
  const std::string snapshot = orvtest::outputDirectory("social") + "/optin_browser_phone.png";
  EXPECT_TRUE(window_->writeSnapshot(snapshot)) << snapshot;

  // A second page cannot open over it.
  {
    base::LogCapture quiet([](base::LogLevel, const std::string&, const std::string&) {});
    EXPECT_FALSE(Util::showOptInScreenIfRequiredFromSourceWithCustomURLString(
        Util::kSourceNotification, page("/optin/other")));
  }
  // The same object as before, so the refused call neither replaced the browser nor opened a new
  // one.
  EXPECT_EQ(browser(), shown);

  // Nothing has been synced while the page is open, so the one sync counted later belongs to the
  // closing.
  EXPECT_EQ(sync_->syncs, 0);
  ASSERT_TRUE(ui::testing::followLink(*shown->webView(), "Not now"));
  ui::testing::pump();
  EXPECT_FALSE(root_->presentedViewController()) << "the capital close address closes too";
  EXPECT_EQ(sync_->syncs, 1) << "closing brings the changed flags with a sync";
  // Counts the requests for all paths, so it covers the refused second page as well as the close
  // address.
  EXPECT_EQ(server_.requests().size(), 1u) << "the close address is not loaded";
}

TEST_F(OptInTest, OnlyAnOptInHostsPageMayAskForPushNotifications) {
  auto& app = ui::Application::sharedApplication();
  ASSERT_TRUE(Util::showOptInScreenIfRequiredFromSourceWithCustomURLString(
      Util::kSourceNotification, page("/optin/closing")));
  auto shown = browser();
  ASSERT_TRUE(shown && ui::testing::waitForPage(*shown->webView()));
  // The application object is shared and its counter may not start at zero, so the test compares
  // with the count before.
  const int before = app.remoteNotificationRegistrationRequests();
  ASSERT_TRUE(ui::testing::followLink(*shown->webView(), "Keep me posted"));
  ui::testing::pump();
  EXPECT_EQ(app.remoteNotificationRegistrationRequests(), before + 1) << "the programme's page";

  // The same server under a name that is neither the Hub's nor listed.
  const std::string foreign =
      "http://localhost:" + std::to_string(server_.port()) + "/optin/closing?from=link";
  // Loaded straight into the web view, past the opt-in builder, as if a link had led there. The
  // query is there to show later that the log leaves it out.
  shown->webView()->loadRequest(ui::URLRequest::withURL(foreign));
  ASSERT_TRUE(ui::testing::waitForPage(*shown->webView()));
  // Makes sure that the foreign page is the current one before its link is followed; otherwise the
  // refusal below would say nothing about the page's host.
  ASSERT_EQ(shown->webView()->currentURL(), foreign);
  std::vector<std::string> lines;
  {
    base::LogCapture capture([&lines](base::LogLevel, const std::string&, const std::string& line) {
      lines.push_back(line);
    });
    ASSERT_TRUE(ui::testing::followLink(*shown->webView(), "Keep me posted"));
    ui::testing::pump();
  }
  EXPECT_EQ(app.remoteNotificationRegistrationRequests(), before + 1) << "refused";
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("localhost"), std::string::npos) << lines[0];
  EXPECT_EQ(lines[0].find("from=link"), std::string::npos) << lines[0];
  EXPECT_EQ(shown->webView()->currentURL(), foreign) << "stays on the page";

  // Any page may close the browser.
  ASSERT_TRUE(ui::testing::followLink(*shown->webView(), "Not now"));
  ui::testing::pump();
  EXPECT_FALSE(root_->presentedViewController());
}

// --- The notification row ------------------------------------------------------------------------

TEST_F(OptInTest, TheProgrammesRowShowsTheMessageAndTheUnreadBadgeOverItsBackground) {
  // A layout name that is not registered gives null, which a caller can test for.
  EXPECT_FALSE(ORVArventoNotificationTableViewCell::cellFromNibNamed("NoSuchLayout"));
  // Two cells are needed because the snapshot shows an unread and a read row together.
  auto unread = ORVArventoNotificationTableViewCell::cellFromNibNamed(
      ORVArventoNotificationTableViewCell::kNibName);
  auto read = ORVArventoNotificationTableViewCell::cellFromNibNamed(
      ORVArventoNotificationTableViewCell::kNibName);
  ASSERT_TRUE(unread && read);
  EXPECT_EQ(unread->reuseIdentifier(), "ORVArventoNotificationTableViewCell");
  const ui::Image background = ui::imageNamed("arvento_notification_cell_background");
  ASSERT_FALSE(background.isNull());
  for (const auto& view : {unread->backgroundView(), unread->selectedBackgroundView()}) {
    auto image = std::dynamic_pointer_cast<ui::ImageView>(view);
    ASSERT_TRUE(image);
    EXPECT_TRUE(image->image().samePixels(background));
  }
  // The picture is the same but the views are two; one view used for both would pass the pixel
  // comparison above.
  EXPECT_NE(unread->backgroundView(), unread->selectedBackgroundView());

  auto notification = ORVHubNotification::init();
  notification->setType(ORVHubNotification::kOptInPage);
  notification->setMessage(
      "Join the Orvane travellers' panel and get the new city guides before anyone else.");
  // Status 0 shows the unread badge, status 1 hides it. The same notification is changed and bound
  // to the second cell, after the first cell's text has been checked.
  notification->setStatus(0);
  unread->bind(*notification);
  EXPECT_EQ(unread->titleLabel()->text(), notification->message());
  EXPECT_FALSE(unread->unreadBadgeImageView()->isHidden());
  notification->setStatus(1);
  notification->setMessage("Thank you for joining the panel.");
  read->bind(*notification);
  EXPECT_TRUE(read->unreadBadgeImageView()->isHidden());

  // Two rows as the list shows them, for a look.
  auto screen = std::make_shared<ui::ViewController>();
  // This plain screen is not the opt-in browser, so closeBrowser() in TearDown would pass it over;
  // the test dismisses it itself at the end.
  root_->presentViewControllerAnimatedCompletion(screen, false, nullptr);
  ui::testing::pump();
  // The rows are 105 high, so the second starts at 20 + 105 = 125, directly below the first.
  for (const auto& [cell, y] : {std::pair{unread, 20.0}, std::pair{read, 125.0}}) {
    cell->setFrame({0, y, screen->view()->bounds().width, 105});
    cell->setAccessoryType(ui::TableViewCellAccessoryType::DisclosureIndicator);
    screen->view()->addSubview(cell);
  }
  screen->view()->setBackgroundColor(ui::Color::white(1));
  ui::testing::pump();
  const std::string snapshot = orvtest::outputDirectory("social") + "/optin_rows.png";
  EXPECT_TRUE(window_->writeSnapshot(snapshot)) << snapshot;

  // Done after the snapshot, as it empties the row. A reused cell must not show the text or the
  // badge of the notification it held before.
  unread->prepareForReuse();
  EXPECT_EQ(unread->titleLabel()->text(), "");
  EXPECT_TRUE(unread->unreadBadgeImageView()->isHidden());
  screen->dismissViewControllerAnimatedCompletion(false, nullptr);
  ui::testing::pump();
}

}  // namespace
