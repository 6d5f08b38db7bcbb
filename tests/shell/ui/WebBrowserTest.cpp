#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ShellUiTestSupport.h"
#include "platform/base/Files.h"
#include "platform/base/SerialQueue.h"
#include "platform/net/support/TestHttpServer.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Toolbar.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/UITesting.h"
#include "shell/ORVApplicationBundle.h"
#include "shell/ui/ORVHelpWebBrowserViewController.h"
#include "shell/ui/ORVNavigationControllerWithSpecialToolbar.h"
#include "shell/ui/ORVWebBrowserViewController.h"

namespace {

using orvtest::TestHttpServer;
using shelluitest::ShellUiTest;

// Events and page views go into separate lists in the order they arrive. Tests compare whole
// lists, so an unexpected extra event fails them too.
class RecordingAnalytics : public ORVWebBrowserAnalytics {
 public:
  void trackEvent(const std::string& name) override { events.push_back(name); }
  void trackPageView(const std::string& page) override { pages.push_back(page); }
  std::vector<std::string> events;
  std::vector<std::string> pages;
};

class CountingHubSync : public ORVWebBrowserHubSync {
 public:
  void manualAsyncWithHubImmediate() override { ++syncs; }
  int syncs = 0;
};

// The log lives in the fixture and the fakes write to it by reference, so a test can still read it
// when the composer itself is gone.
struct ComposerLog {
  int made = 0;
  int shown = 0;
  std::vector<std::string> recipients;
  std::string message;
  // Starts as true so that a false afterwards proves that the browser asked for plain text; a
  // default of false would prove nothing.
  bool html = true;
  bool presenterSet = false;
};

class FakeComposer : public ORVSupportMailComposer {
 public:
  explicit FakeComposer(ComposerLog& log) : log_(log) {}
  // Notes only whether the controller was alive at the time of the call. The pointer is not kept,
  // so the fake does not affect the controller's lifetime.
  void setCurrentController(std::weak_ptr<ui::ViewController> c) override {
    log_.presenterSet = !c.expired();
  }
  void setToRecipients(std::vector<std::string> r) override { log_.recipients = std::move(r); }
  // The subject is dropped, so no test here can say anything about it.
  void setSubject(std::string) override {}
  void setMessage(std::string m) override { log_.message = std::move(m); }
  void setMessageIsHTML(bool html) override { log_.html = html; }
  void showComposeSupportEmail() override { ++log_.shown; }

 private:
  ComposerLog& log_;
};

// All composers made here share one log: the counters add up, while recipients and message show
// the latest composer only. Counting both made and shown reveals a composer that was created but
// never presented.
class FakeComposers : public ORVSupportMailComposers {
 public:
  explicit FakeComposers(ComposerLog& log) : log_(log) {}
  std::shared_ptr<ORVSupportMailComposer> makeComposer() override {
    ++log_.made;
    return std::make_shared<FakeComposer>(log_);
  }
  std::string deviceAndAppInfoBody() override { return "\n\n\n\nApp Name: Orvane"; }

 private:
  ComposerLog& log_;
};

// Tests find the links by their visible text, so each text must stay unique. "Next page" is
// relative and resolves against the test server. The support link is written with capitals while
// the configured address is in lower case, so recognising it must not depend on case.
const char* const kStart = R"HTML(<html><head><title>Start</title></head><body>
<h1>Porto</h1><p><a href="next.html">Next page</a></p>
<p><a href="http://127.0.0.1:1/dead.html">Dead link</a></p>
<p><a href="arvento://push_notification_question">Keep me posted</a></p>
<p><a href="mailto:Support@Orvane.example?subject=Help">Write to us</a></p>
<p><a href="mailto:someone@example.org">Write to someone</a></p>
</body></html>)HTML";

class WebBrowserTest : public ShellUiTest {
 protected:
  void SetUp() override {
    ShellUiTest::SetUp();
    // The size matters: the notice's image view is expected to measure 60 by 60, like this
    // picture.
    writeImage("smiley_bad.png", {60, 60}, ui::Color::rgb(0.9, 0.6, 0.1));
    writeImage("ToolBarLeftArrowIconBrown.png", {20, 20}, ui::Color::rgb(0.5, 0.3, 0.1));
    writeImage("ToolBarRightArrowIconBrown.png", {20, 20}, ui::Color::rgb(0.5, 0.3, 0.1));
    // The existing settings are read and extended by one key, so everything else in them stays.
    // This relies on Info.json being there once the base SetUp has run.
    nlohmann::json info =
        nlohmann::json::parse(*base::files::readFile(resourcesDir() + "/Info.json"));
    info["SUPPORT_EMAIL"] = "support@orvane.example";
    ASSERT_TRUE(base::files::writeFileAtomically(resourcesDir() + "/Info.json", info.dump()));
    // The bundle is loaded again after the file has changed, so that it knows the new support
    // address.
    ORVApplicationBundle::loadMainBundle(resourcesDir(), std::nullopt);
    ORVWebBrowserViewController::setAnalytics(analytics_);
    ORVWebBrowserViewController::setHubSync(hubSync_);
    ORVHelpWebBrowserViewController::setMailComposers(std::make_shared<FakeComposers>(composers_));
    ASSERT_TRUE(server_.isRunning());
    // Builds a handler that answers with a fixed body. The inner lambda copies the text because
    // the server calls it long after the outer call, and its parameter, are gone.
    const auto page = [](std::string body) {
      return [body](const TestHttpServer::Request&) {
        TestHttpServer::Response r;
        r.body = body;
        r.contentType = "text/html";
        return r;
      };
    };
    server_.handle("GET", "/start.html", page(kStart));
    server_.handle(
        "GET", "/next.html",
        page("<title>Next</title><p>The next page.</p><a href=\"start.html\">Start</a>"));
    start_ = server_.url("/start.html");
  }
  // The order matters: stalled replies are released first, then the background queues run dry, and
  // only then are the recorders removed, so late work still finds them. The mail fake refers to
  // the fixture's log and must not stay installed once the fixture is destroyed.
  void TearDown() override {
    server_.releaseStalls();
    base::drainGlobalQueues();
    ORVWebBrowserViewController::setAnalytics(nullptr);
    ORVWebBrowserViewController::setHubSync(nullptr);
    ORVHelpWebBrowserViewController::setMailComposers(nullptr);
    ShellUiTest::TearDown();
  }

  // A browser presented in a navigation controller of its own over a root
  // screen, its first page loaded (or failed).
  template <class T = ORVWebBrowserViewController>
  std::shared_ptr<T> presentBrowser(const std::string& url, bool sync = false) {
    // Root, window and navigation controller are kept in members so that they outlive this
    // function. A second call in the same test replaces all three.
    root_ = std::make_shared<ORVUIViewController>();
    window_ = showInWindow(root_);
    auto browser = ORVWebBrowserViewController::webBrowserForURITitleSyncAfterClose<T>(
        url, "Porto guide", sync);
    nav_ = std::make_shared<ui::NavigationController>(browser);
    root_->presentViewControllerAnimatedCompletion(nav_, false, nullptr);
    ui::testing::pump();
    // The wait also ends when the load fails, so a true result does not mean that the page
    // arrived. Tests have to look at the title, the notice or the events for that.
    EXPECT_TRUE(ui::testing::waitForPage(*browser->webView()));
    return browser;
  }

  // Returns null when no item has the tag, which tests also use to show that an item is gone. Tags
  // 1 and 2 are back and forward on the phone; 3 is the tablet's loading item.
  static std::shared_ptr<ui::BarButtonItem> itemTagged(
      const std::vector<std::shared_ptr<ui::BarButtonItem>>& items, int tag) {
    for (const auto& item : items) {
      if (item->tag() == tag) return item;
    }
    return nullptr;
  }

  TestHttpServer server_;
  std::string start_;
  std::shared_ptr<RecordingAnalytics> analytics_ = std::make_shared<RecordingAnalytics>();
  std::shared_ptr<CountingHubSync> hubSync_ = std::make_shared<CountingHubSync>();
  ComposerLog composers_;
  std::shared_ptr<ORVUIViewController> root_;
  std::shared_ptr<ui::Window> window_;
  std::shared_ptr<ui::NavigationController> nav_;
};

TEST_F(WebBrowserTest, PhoneBrowserLoadsFollowsHistoryAndOpensTheFirstPageOutside) {
  auto browser = presentBrowser(start_);
  EXPECT_EQ(browser->webView()->pageTitle(), "Start");
  EXPECT_EQ(browser->barTitle()->text(), "Porto guide");
  EXPECT_TRUE(browser->navigationItem()->rightBarButtonItem())
      << "the done item of a presented browser";
  EXPECT_FALSE(browser->activityIndicatorView()) << "the indicator goes when the page is there";
  EXPECT_TRUE(browser->noConnectionLabel()->isHidden());
  EXPECT_EQ(analytics_->events, std::vector<std::string>{"on_screen: url finished loading"});
  // The two items are fetched once and read after every navigation, so the browser has to update
  // these same objects. Replacing them with new ones would leave the checks below with stale
  // state.
  auto back = itemTagged(browser->toolbarItems(), 1);
  auto forward = itemTagged(browser->toolbarItems(), 2);
  ASSERT_TRUE(back && forward);
  EXPECT_FALSE(back->isEnabled());
  EXPECT_FALSE(forward->isEnabled());
  EXPECT_TRUE(window_->writeSnapshot(shelluitest::outputFile("browser_phone.png")));
  // The arrows are images: disabled, they are drawn faded.
  const auto arrowAlpha = [&](const ui::BarButtonItem& item) {
    // The layout runs first so that the toolbar has its item views in place before one is looked
    // up.
    window_->layoutIfNeeded();
    auto view = std::dynamic_pointer_cast<ui::Button>(nav_->toolbar()->viewForItem(item));
    return view ? view->imageView()->alpha() : -1.0;
  };
  EXPECT_LT(arrowAlpha(*forward), 0.5) << "the disabled forward arrow looks enabled";

  ASSERT_TRUE(ui::testing::followLink(*browser->webView(), "Next page"));
  // Read before the wait, while the page is still on its way; after the wait the indicator would
  // be gone again.
  EXPECT_TRUE(browser->activityIndicatorView()) << "shown while the page loads";
  ASSERT_TRUE(ui::testing::waitForPage(*browser->webView()));
  EXPECT_TRUE(back->isEnabled());
  EXPECT_FALSE(forward->isEnabled());
  // Going back from the second page to the first swaps the two arrows: nothing is left behind the
  // first page, and the second one now lies ahead.
  ASSERT_TRUE(ui::testing::tapBarItem(*back));
  ASSERT_TRUE(ui::testing::waitForPage(*browser->webView()));
  EXPECT_FALSE(back->isEnabled());
  EXPECT_TRUE(forward->isEnabled());
  EXPECT_EQ(arrowAlpha(*forward), 1.0);
  EXPECT_LT(arrowAlpha(*back), 0.5);
  EXPECT_TRUE(window_->writeSnapshot(shelluitest::outputFile("browser_phone_back_disabled.png")));
  // Moves on to the second page again so that the page on screen differs from the first one.
  // Otherwise the Safari check could not tell which of the two was opened.
  ASSERT_TRUE(ui::testing::followLink(*browser->webView(), "Next page"));
  ASSERT_TRUE(ui::testing::waitForPage(*browser->webView()));

  // "Open in Safari" opens the page the browser was opened with.
  browser->openInSafari();
  auto sheet = ui::testing::topActionSheet();
  ASSERT_TRUE(sheet);
  EXPECT_EQ(sheet->buttonTitleAtIndex(0), "Open in Safari");
  EXPECT_EQ(sheet->cancelButtonIndex(), 1);
  ASSERT_TRUE(ui::testing::pressActionSheetButton(*sheet, 0));
  EXPECT_EQ(ui::Application::sharedApplication().openedURLs(), std::vector<std::string>{start_});

  // Done closes the presented browser, the open sheet first.
  browser->openInSafari();
  ASSERT_TRUE(ui::testing::topActionSheet());
  // The sheet is still open here, and closing the browser has to take it along; it must not stay
  // behind over the root screen.
  browser->doneButtonPressed();
  ui::testing::pump();
  EXPECT_TRUE(ui::testing::visibleActionSheets().empty());
  EXPECT_FALSE(root_->presentedViewController());
  // Still the one address from the earlier press, so a sheet closed by Done does not count as
  // choosing its first button.
  EXPECT_EQ(ui::Application::sharedApplication().openedURLs().size(), 1u);
}

TEST_F(WebBrowserTest, APushedBrowserHasNoDoneItemAndSetsTheToolbarAsAsked) {
  auto map = std::make_shared<ORVUIViewController>();
  auto nav = std::make_shared<ORVNavigationControllerWithSpecialToolbar>(map);
  auto window = showInWindow(nav);
  auto browser =
      ORVWebBrowserViewController::webBrowserForURITitleSyncAfterClose(start_, "Partner", true);
  // Both settings are made before the push. The first shows the toolbar while the browser is on
  // top, the second keeps it hidden once the browser has left.
  browser->setIsToolBarHidden(false);
  browser->setShowToolBarAfterExit(false);
  nav->pushViewControllerAnimated(browser, false);
  ui::testing::pump();
  ASSERT_TRUE(ui::testing::waitForPage(*browser->webView()));
  // A pushed browser is left by the back button, so it gets no done item, unlike a presented one.
  EXPECT_FALSE(browser->navigationItem()->rightBarButtonItem());
  EXPECT_FALSE(nav->isToolbarHidden());

  // Every disappearance asks for a sync: behind a presented screen too.
  browser->presentViewControllerAnimatedCompletion(std::make_shared<ORVUIViewController>(), false,
                                                   nullptr);
  ui::testing::pump();
  // Being covered counts as one disappearance. Returning from the presented screen adds nothing,
  // and the back button brings the count to 2, so a sync does not mean that the browser was
  // closed.
  EXPECT_EQ(hubSync_->syncs, 1);
  browser->dismissViewControllerAnimatedCompletion(false, nullptr);
  ui::testing::pump();
  ASSERT_TRUE(ui::testing::tapBackButton(*nav));
  ui::testing::pump();
  EXPECT_EQ(hubSync_->syncs, 2);
  EXPECT_TRUE(nav->isToolbarHidden()) << "not shown after the browser left";
}

TEST_F(WebBrowserTest, NoticeWhenTheFirstPageFailsOnly) {
  // With the toolbar shown (phone), the notice sits higher by its height.
  auto browser = presentBrowser("http://127.0.0.1:1/start.html");
  const ui::Rect bounds = browser->view()->bounds();
  EXPECT_FALSE(browser->noConnectionLabel()->isHidden());
  EXPECT_FALSE(browser->noConnectionImageView()->isHidden());
  EXPECT_EQ(browser->noConnectionLabel()->text(), "No Internet Connection");
  // The empty web view takes no touches while the notice is shown.
  EXPECT_FALSE(browser->webView()->isUserInteractionEnabled());
  EXPECT_EQ(analytics_->events, std::vector<std::string>{"on_screen: url failed to load"});
  EXPECT_TRUE(window_->writeSnapshot(shelluitest::outputFile("browser_no_connection.png")));
  EXPECT_EQ(browser->noConnectionImageView()->frame().size(), ui::Size(60, 60));
  (void)bounds;

  // A link failing after the first page loaded leaves that page.
  analytics_->events.clear();
  // This browser gets a window of its own, and the events were cleared before it, so the list
  // below holds its loads alone.
  auto working = presentBrowser(start_);
  ASSERT_TRUE(ui::testing::followLink(*working->webView(), "Dead link"));
  ASSERT_TRUE(ui::testing::waitForPage(*working->webView()));
  // The failed link is reported to analytics, but the notice stays hidden because there is already
  // a page to show. That page also stays usable.
  EXPECT_TRUE(working->noConnectionLabel()->isHidden());
  EXPECT_TRUE(working->webView()->isUserInteractionEnabled());
  EXPECT_EQ(working->webView()->pageTitle(), "Start");
  EXPECT_EQ(analytics_->events, (std::vector<std::string>{"on_screen: url finished loading",
                                                          "on_screen: url failed to load"}));
}

// Keeps the notice's frames as they were placed when the view loaded.
class ProbeBrowser : public ORVWebBrowserViewController {
 public:
  using ORVWebBrowserViewController::ORVWebBrowserViewController;
  // The base class has to run first, since it creates the label and the image view. The frames are
  // copied at once because autoresizing may move both views when the browser's view changes size
  // later.
  void viewDidLoad() override {
    ORVWebBrowserViewController::viewDidLoad();
    viewSize = view()->bounds().size();
    label = noConnectionLabel()->frame();
    image = noConnectionImageView()->frame();
  }
  ui::Size viewSize;
  ui::Rect label;
  ui::Rect image;
};

TEST_F(WebBrowserTest, NoticeFramesWithAndWithoutAToolbar) {
  for (const bool toolbarHidden : {true, false}) {
    SCOPED_TRACE(toolbarHidden ? "toolbar hidden" : "toolbar shown");
    auto screen = std::make_shared<ORVUIViewController>();
    auto nav = std::make_shared<ui::NavigationController>(screen);
    // The navigation controller and the browser are given the same setting before the push,
    // because the frames are worked out while the view loads.
    nav->setToolbarHidden(toolbarHidden);
    auto window = showInWindow(nav);
    auto browser = ORVWebBrowserViewController::webBrowserForURITitle<ProbeBrowser>(
        "http://127.0.0.1:1/x.html", "Offline");
    browser->setIsToolBarHidden(toolbarHidden);
    nav->pushViewControllerAnimated(browser, false);
    ui::testing::pump();
    ASSERT_TRUE(ui::testing::waitForPage(*browser->webView()));
    const double w = browser->viewSize.width, h = browser->viewSize.height;
    const double t = toolbarHidden ? 0 : nav->toolbar()->frame().height;
    // Makes sure that the second round has a real toolbar height; with 0 both rounds would check
    // the same frames.
    if (!toolbarHidden) {
      EXPECT_GT(t, 0);
    }
    // Both views are centred sideways and meet 30 below the middle, the whole notice raised by the
    // toolbar's height. In a view of 320 by 400 with a toolbar of 44, the image starts at 130, 126
    // and ends at 186, just where the label starts, at 10, 186.
    EXPECT_EQ(browser->label, ui::Rect(w / 2 - 150, h / 2 + 30 - t, 300, 20));
    EXPECT_EQ(browser->image, ui::Rect(w / 2 - 30, h / 2 - 30 - t, 60, 60));
    EXPECT_FALSE(browser->noConnectionLabel()->isHidden());
    EXPECT_EQ(browser->noConnectionLabel()->autoresizingMask(), 45u);
  }
}

TEST_F(WebBrowserTest, PushQuestionRegistersOnlyWhilePushIsOff) {
  auto browser = presentBrowser(start_);
  auto& app = ui::Application::sharedApplication();
  // Compared with the count at the start, so requests made earlier do not matter.
  const int before = app.remoteNotificationRegistrationRequests();
  // While push is off, the browser handles this link itself: it asks for registration and cancels
  // the load. There is no page to wait for, so pumping is enough.
  ASSERT_TRUE(ui::testing::followLink(*browser->webView(), "Keep me posted"));
  ui::testing::pump();
  EXPECT_EQ(app.remoteNotificationRegistrationRequests(), before + 1);
  EXPECT_EQ(browser->webView()->pageTitle(), "Start") << "stays on the page";
  EXPECT_FALSE(browser->webView()->isLoading());

  // A delivered device token makes the application count as registered, and that state decides how
  // the same link is treated next.
  app.deliverDeviceToken("abcdef");
  ASSERT_TRUE(app.isRegisteredForRemoteNotifications());
  analytics_->events.clear();
  ASSERT_TRUE(ui::testing::followLink(*browser->webView(), "Keep me posted"));
  ASSERT_TRUE(ui::testing::waitForPage(*browser->webView()));
  EXPECT_EQ(app.remoteNotificationRegistrationRequests(), before + 1);
  EXPECT_EQ(analytics_->events, std::vector<std::string>{"on_screen: url failed to load"})
      << "passed to the web view, which cannot open the scheme";
}

TEST_F(WebBrowserTest, HelpBrowserTurnsSupportLinksIntoTheMailComposer) {
  auto help = presentBrowser<ORVHelpWebBrowserViewController>(start_);
  EXPECT_EQ(help->orv_nameForScreenTracking(), "Help Browser");
  // The composer is checked straight after the link, without a wait, because the browser creates
  // and shows it while it decides about the link.
  ASSERT_TRUE(ui::testing::followLink(*help->webView(), "Write to us"));
  EXPECT_EQ(composers_.made, 1);
  EXPECT_EQ(composers_.shown, 1);
  // The recipient appears in lower case, as configured, although the link has capitals. The
  // subject at the end of the link does not keep it from being recognised.
  EXPECT_EQ(composers_.recipients, std::vector<std::string>{"support@orvane.example"});
  EXPECT_EQ(composers_.message, "\n\n\n\nApp Name: Orvane");
  EXPECT_FALSE(composers_.html);
  EXPECT_TRUE(composers_.presenterSet);
  EXPECT_TRUE(help->mailController());
  EXPECT_EQ(analytics_->pages, std::vector<std::string>{"/settings/help/contactmail"});
  EXPECT_FALSE(help->webView()->isLoading());

  // Only the configured support address opens the composer. This one is passed on, so there is a
  // load to wait for.
  ASSERT_TRUE(ui::testing::followLink(*help->webView(), "Write to someone"));
  ASSERT_TRUE(ui::testing::waitForPage(*help->webView()));
  EXPECT_EQ(composers_.made, 1) << "another address goes to the web view";

  // The test hides the status bar itself, so finding it visible after Done shows that closing the
  // help browser brings it back.
  ui::Application::sharedApplication().setStatusBarHidden(true);
  help->doneButtonPressed();
  ui::testing::pump();
  EXPECT_FALSE(ui::Application::sharedApplication().isStatusBarHidden());
}

TEST_F(WebBrowserTest, TabletToolbarFollowsTheHistoryAndLosesItsLoadingItem) {
  // Set before the browser is made, so that it is built with the tablet's own toolbar and as a
  // page sheet.
  useTablet();
  auto browser = presentBrowser(start_);
  EXPECT_EQ(browser->modalPresentationStyle(), ui::ModalPresentationStyle::PageSheet);
  ASSERT_TRUE(browser->iPadToolbar());
  EXPECT_FALSE(itemTagged(browser->iPadToolbar()->items(), 3)) << "gone after the first load";
  EXPECT_FALSE(browser->goBackButton()->isEnabled());
  EXPECT_FALSE(browser->goForwardButton()->isEnabled());
  EXPECT_EQ(browser->barTitle()->text(), "Porto guide");
  EXPECT_TRUE(window_->writeSnapshot(shelluitest::outputFile("browser_tablet.png")));

  ASSERT_TRUE(ui::testing::followLink(*browser->webView(), "Next page"));
  ASSERT_TRUE(ui::testing::waitForPage(*browser->webView()));
  EXPECT_TRUE(browser->goBackButton()->isEnabled());
  // Back at the first page the history has nothing behind it and one page ahead, so the two
  // buttons change places just as the phone's arrows do.
  ASSERT_TRUE(ui::testing::tapBarItem(*browser->goBackButton()));
  ASSERT_TRUE(ui::testing::waitForPage(*browser->webView()));
  EXPECT_TRUE(browser->goForwardButton()->isEnabled());
  EXPECT_FALSE(browser->goBackButton()->isEnabled());

  // The tablet reaches the sheet through its toolbar button, where the phone test calls
  // openInSafari directly. Both end with the address the browser was opened with.
  ASSERT_TRUE(ui::testing::tapBarItem(*browser->openInSafariButton()));
  auto sheet = ui::testing::topActionSheet();
  ASSERT_TRUE(sheet);
  ASSERT_TRUE(ui::testing::pressActionSheetButton(*sheet, "Open in Safari"));
  EXPECT_EQ(ui::Application::sharedApplication().openedURLs(), std::vector<std::string>{start_});
}

}  // namespace
