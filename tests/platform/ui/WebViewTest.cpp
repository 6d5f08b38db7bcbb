/*
 * Drives ui::WebView against an HTTP server on the loopback and against files in a temporary
 * directory, and checks what it tells its delegate, keeps as history and draws. The fixture
 * registers the pages first and then makes the view. Tests start a load, pump until the page has
 * settled and take the delegate's events, which empties the record for the next step. A separate
 * test at the end hands URLs to a small shell script in place of the desktop's opener and reads
 * back the arguments it was given.
 */
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "WebViewTestSetUp.h"
#include "platform/base/Files.h"
#include "platform/base/Paths.h"
#include "platform/base/SerialQueue.h"
#include "platform/gfx/BitmapContext.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/ImageIO.h"
#include "platform/net/ReachabilityMonitor.h"
#include "platform/net/support/TestHttpServer.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/SystemURLOpener.h"
#include "platform/ui/WebView.h"
#include "platform/ui/testing/UITesting.h"
#include "support/TempDir.h"

namespace {

using orvtest::TestHttpServer;

// Writes down what the web view asks and tells, in order.
class RecordingDelegate : public ui::WebViewDelegate {
 public:
  // The number after the URL is the navigation type: the tests below expect 0 for a followed link,
  // 2 for a step back and 5 for a load the program asks for. The event is recorded before the
  // answer is given, so a refused request still leaves one entry.
  bool webViewShouldStartLoadWithRequestNavigationType(ui::WebView&, const ui::URLRequest& request,
                                                       ui::WebViewNavigationType type) override {
    events.push_back("should " + request.url + " " + std::to_string(static_cast<int>(type)));
    // The empty check must stay: find() of an empty string matches at position 0, so without it
    // the default value would refuse every request.
    return refuse.empty() || request.url.find(refuse) == std::string::npos;
  }
  void webViewDidStartLoad(ui::WebView&) override { events.push_back("start"); }
  void webViewDidFinishLoad(ui::WebView&) override { events.push_back("finish"); }
  void webViewDidFailLoadWithError(ui::WebView&, const ui::WebViewError& error) override {
    events.push_back("fail " + std::to_string(error.code) + " " + error.failingURL);
  }
  // Leaves the list empty, so the next take() holds only what happened after this one. Some tests
  // call it just to discard the events of a load.
  std::vector<std::string> take() { return std::exchange(events, {}); }

  std::vector<std::string> events;
  // A piece of a URL; requests containing it are refused, and an empty string refuses none.
  std::string refuse;
};

const char* const kPageOne = R"HTML(<html><head><title>Page one</title></head>
<body style="font-size: 14px">
<h1>Ribeira</h1>
<p>See <a href="page2.html">the second page</a>, <a href="/gone.html">a page that is gone</a>
and <a href="#later">the end</a>.</p>
<p><img src="pic.png" alt="picture"> <img src="huge.png" alt="too large"></p>
<div style="height: 1500px"></div>
<p id="later">The end of the page.</p>
</body></html>)HTML";

const char* const kPageTwo = R"HTML(<html><head><title>Page two</title>
<link rel="stylesheet" href="style.css"></head>
<body><p class="note">The second page.</p><a href="page1.html">back to one</a></body></html>)HTML";

// The picture is 40 × 20 at scale 1, the size on which the drawing test bases its count of red
// pixels.
std::string redPicture() {
  return *gfx::encodePng(ui::imageWithColor(gfx::Color::rgb(1, 0, 0), {40, 20}, 1));
}

class WebViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(webviewtest::setUpWebViewTest(temp_));
    // The test server is on the loopback: pictures are fetched whatever the
    // machine's own network.
    net::ReachabilityMonitor::setFixedStatus(net::NetworkStatus::ReachableViaWiFi);
    // A fatal failure in SetUp skips the test body but still runs TearDown, which therefore has to
    // cope with a view that was not made yet.
    ASSERT_TRUE(server_.isRunning());
    server_.handle("GET", "/page1.html", [](const TestHttpServer::Request&) {
      TestHttpServer::Response r;
      r.body = kPageOne;
      r.contentType = "text/html";
      return r;
    });
    server_.handle("GET", "/page2.html", [](const TestHttpServer::Request&) {
      TestHttpServer::Response r;
      r.body = kPageTwo;
      r.contentType = "text/html; charset=utf-8";
      return r;
    });
    server_.handle("GET", "/style.css", [](const TestHttpServer::Request&) {
      TestHttpServer::Response r;
      r.body = ".note { color: #00ff00; font-size: 30px; }";
      r.contentType = "text/css";
      return r;
    });
    server_.serveFile("/pic.png", TestHttpServer::File(redPicture()));
    // The answer to this path hangs until releaseStalls(), which gives the tests a load that is
    // still running: one to time out and one to be replaced.
    server_.serveFile("/slow.html", TestHttpServer::File("<p>slow</p>").stallingAt(2));
    webView_ = std::make_shared<ui::WebView>(ui::Rect(0, 0, 320, 480));
    webView_->setDelegate(delegate_);
  }
  // The order matters: stalled answers are let go so that background work can end, the queues are
  // drained, and the pump then delivers what they left for the main loop while the view still
  // exists. The view goes before the kit is reset, and the fixed network status is lifted so that
  // it does not reach other tests of the process.
  void TearDown() override {
    server_.releaseStalls();
    base::drainGlobalQueues();
    ui::testing::pump();
    webView_.reset();
    ui::testing::resetForTesting();
    net::ReachabilityMonitor::setFixedStatus(std::nullopt);
  }

  // Returns when the page has settled, whether the load finished, failed or was refused, so
  // callers must check the events for the outcome. A failed assertion here ends only this helper,
  // not the calling test.
  void loadAndWait(const std::string& url, double timeout = 60) {
    ui::URLRequest request = ui::URLRequest::withURL(url);
    request.timeoutInterval = timeout;
    webView_->loadRequest(request);
    ASSERT_TRUE(ui::testing::waitForPage(*webView_));
  }

  // The bitmap has the size of the view's frame. It shows the page at its current scroll offset,
  // so parts scrolled out of sight do not count.
  gfx::Image snapshot() {
    auto context = gfx::BitmapContext::create(320, 480, gfx::BitmapFormat::RGBX);
    webView_->drawHierarchy(*context);
    return context->makeImage();
  }

  // Members are destroyed in reverse order, so the temporary directory outlives the server and the
  // view.
  orvtest::TempDir temp_;
  TestHttpServer server_;
  std::shared_ptr<RecordingDelegate> delegate_ = std::make_shared<RecordingDelegate>();
  std::shared_ptr<ui::WebView> webView_;
};

TEST_F(WebViewTest, LoadsFollowsLinksAndKeepsTheHistory) {
  const std::string one = server_.url("/page1.html"), two = server_.url("/page2.html");
  EXPECT_FALSE(webView_->canGoBack());
  loadAndWait(one);
  EXPECT_EQ(delegate_->take(),
            (std::vector<std::string>{"should " + one + " 5", "start", "finish"}));
  EXPECT_EQ(webView_->pageTitle(), "Page one");
  EXPECT_EQ(webView_->currentStatus(), 200);
  EXPECT_FALSE(webView_->canGoBack());
  EXPECT_FALSE(webView_->canGoForward());
  const auto links = webView_->links();
  ASSERT_EQ(links.size(), 3u);
  EXPECT_EQ(links[0].text, "the second page");
  EXPECT_EQ(links[0].url, two) << "resolved against the page";

  ASSERT_TRUE(ui::testing::followLink(*webView_, "the second page"));
  ASSERT_TRUE(ui::testing::waitForPage(*webView_));
  EXPECT_EQ(delegate_->take(),
            (std::vector<std::string>{"should " + two + " 0", "start", "finish"}));
  EXPECT_EQ(webView_->pageTitle(), "Page two");
  EXPECT_TRUE(webView_->canGoBack());
  EXPECT_FALSE(webView_->canGoForward());

  // Going back loads the page again, so the delegate sees a full round of events. Only the index
  // moves, from 1 to 0; the entry for page two stays, which is why going forward is possible
  // afterwards.
  webView_->goBack();
  ASSERT_TRUE(ui::testing::waitForPage(*webView_));
  EXPECT_EQ(delegate_->take(),
            (std::vector<std::string>{"should " + one + " 2", "start", "finish"}));
  EXPECT_EQ(webView_->currentURL(), one);
  EXPECT_FALSE(webView_->canGoBack());
  EXPECT_TRUE(webView_->canGoForward());

  webView_->goForward();
  ASSERT_TRUE(ui::testing::waitForPage(*webView_));
  EXPECT_EQ(webView_->currentURL(), two);
  EXPECT_EQ(webView_->historyURLs(), (std::vector<std::string>{one, two}));

  // A new page after going back drops the entries ahead.
  webView_->goBack();
  ASSERT_TRUE(ui::testing::waitForPage(*webView_));
  // The history is {one, two} at index 0 here. The new request cuts off the second entry and
  // appends its own, so there are again two entries and the index is 1.
  ui::testing::pageRequestsURL(*webView_, "page2.html?again");
  ASSERT_TRUE(ui::testing::waitForPage(*webView_));
  EXPECT_EQ(webView_->historyURLs(), (std::vector<std::string>{one, two + "?again"}));
  EXPECT_EQ(webView_->historyIndex(), 1);
}

TEST_F(WebViewTest, ThePageIsDrawnWithItsPicturesAndStyles) {
  loadAndWait(server_.url("/page1.html"));
  // The end of the page load does not cover its pictures; without this wait the red pixels could
  // be counted before the picture is there.
  ASSERT_TRUE(ui::testing::waitForPictures(*webView_));
  const gfx::Image shot = snapshot();
  int red = 0, dark = 0;
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x) {
      const gfx::Rgba8 p = shot.pixel(x, y);
      if (p.r > 200 && p.g < 50 && p.b < 50) ++red;
      if (p.r < 80 && p.g < 80 && p.b < 80) ++dark;
    }
  // 40 × 20 × 9 / 10 is 720 of the picture's 800 pixels, which leaves a margin for blended edges.
  EXPECT_GE(red, 40 * 20 * 9 / 10) << "the picture of the page";
  EXPECT_GT(dark, 200) << "the text";
  EXPECT_TRUE(gfx::writePngFile(shot, orvtest::outputDirectory("ui") + "/webview_page.png"));
  EXPECT_EQ(server_.requestsFor("/huge.png").size(), 1u) << "a missing picture is asked for once";

  loadAndWait(server_.url("/page2.html"));
  const gfx::Image styled = snapshot();
  int green = 0;
  for (int y = 0; y < styled.height(); ++y)
    for (int x = 0; x < styled.width(); ++x) {
      const gfx::Rgba8 p = styled.pixel(x, y);
      // Page two sets no colour of its own, so green pixels can come only from style.css, whose
      // relative address must have been resolved against the page.
      if (p.g > 200 && p.r < 80 && p.b < 80) ++green;
    }
  EXPECT_GT(green, 100) << "the stylesheet's colour";
}

TEST_F(WebViewTest, AFragmentOfThePageScrollsWithoutLoading) {
  const std::string one = server_.url("/page1.html");
  loadAndWait(one);
  delegate_->take();
  ASSERT_TRUE(ui::testing::followLink(*webView_, "the end"));
  // There is no wait before this check: the jump is complete when followLink returns.
  EXPECT_FALSE(webView_->isLoading());
  EXPECT_EQ(delegate_->take(), (std::vector<std::string>{"should " + one + "#later 0"}));
  // The box above the target is 1500 high and the view 480, so the page can scroll by at least
  // 1500 - 480 = 1020.
  EXPECT_GT(webView_->contentOffset().y, 1000);
  EXPECT_TRUE(webView_->canGoBack());
  EXPECT_EQ(webView_->currentURL(), one + "#later");
}

TEST_F(WebViewTest, AnHttpErrorIsAPageAndOtherFailuresFailTheLoad) {
  server_.serveStatus("/notfound.html", 404, "<h1>Not found</h1>");
  loadAndWait(server_.url("/notfound.html"));
  EXPECT_EQ(delegate_->take().back(), "finish");
  EXPECT_EQ(webView_->currentStatus(), 404);

  // Each case pairs a URL with the error code it must give: a loopback port expected to refuse the
  // connection, an answer that stalls, two schemes the view does not load, and a file outside the
  // readable directories. Only the stalled one gets a timeout of 1, so that it ends by itself
  // without the stall being released.
  struct Case {
    std::string url;
    int code;
    double timeout;
  } const cases[] = {
      {"http://127.0.0.1:1/page.html", -1004, 60}, {server_.url("/slow.html"), -1001, 1},
      {"ftp://127.0.0.1/file", -1002, 60},         {"mailto:someone@example.org", -1002, 60},
      {"file:///etc/passwd", -1102, 60},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    loadAndWait(c.url, c.timeout);
    const auto events = delegate_->take();
    // Even a URL that is never sent to a server gives the same three steps: the question, the
    // start and the failure.
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[1], "start");
    EXPECT_EQ(events[2], "fail " + std::to_string(c.code) + " " + c.url);
    // The 404 belongs to the page loaded before the loop. No case may replace it, so the check
    // holds through all rounds.
    EXPECT_EQ(webView_->currentStatus(), 404) << "the page shown stays";
  }
}

TEST_F(WebViewTest, FilesOfTheResourcesDirectoryAreRead) {
  const std::string resources = base::paths().resources;
  // With an empty path the files below would be written under the root directory.
  ASSERT_FALSE(resources.empty());
  ASSERT_TRUE(base::files::createDirectories(resources + "/help"));
  ASSERT_TRUE(base::files::writeFileAtomically(resources + "/help/index.html",
                                               "<title>Help</title><p>Offline help</p>"));
  loadAndWait("file://" + resources + "/help/index.html");
  EXPECT_EQ(delegate_->take().back(), "finish");
  EXPECT_EQ(webView_->pageTitle(), "Help");
  // The two ".." lead out of the resources directory, although the text of the URL begins with its
  // path. The check must therefore work on the resolved path.
  loadAndWait("file://" + resources + "/help/../../outside.html");
  // rfind(prefix, 0) can match only at position 0, so a result of 0 means "starts with".
  EXPECT_EQ(delegate_->take().back().rfind("fail -1102 ", 0), 0u);
  loadAndWait("file://" + resources + "/help/missing.html");
  EXPECT_EQ(delegate_->take().back().rfind("fail -1100 ", 0), 0u);
}

// Article pages: files of another readable directory with their own
// stylesheet, the page shown again from text, jumps to a fragment.
TEST_F(WebViewTest, ArticlePagesOfAReadableDirectory) {
  const std::string articles = base::paths().documents;
  // The set-up makes only the resources directory, so this call also creates the documents
  // directory above "set".
  ASSERT_TRUE(base::files::createDirectories(articles + "/set"));
  ASSERT_TRUE(base::files::writeFileAtomically(articles + "/style.css",
                                               ".note { color: #00ff00; font-size: 30px; }"));
  const std::string page =
      "<html><head><title>Article</title><link rel=\"stylesheet\" href=\"../style.css\"/></head>"
      "<body><p class=\"note\">Green</p><div style=\"height: 1500px\"></div>"
      "<h2 id=\"Later\">Later</h2></body></html>";
  ASSERT_TRUE(base::files::writeFileAtomically(articles + "/set/A.html", page));
  const std::string url = "file://" + articles + "/set/A.html";

  loadAndWait(url);
  EXPECT_EQ(delegate_->take().back().rfind("fail -1102 ", 0), 0u) << "not readable yet";
  // The parent of "set" is added, since the page's stylesheet lies one level above the page.
  webView_->addReadableDirectory(articles);
  loadAndWait(url);
  EXPECT_EQ(delegate_->take().back(), "finish");
  // Takes a new snapshot on each call, so the count follows the scroll position.
  const auto greenPixels = [&] {
    const gfx::Image shot = snapshot();
    int green = 0;
    for (int y = 0; y < shot.height(); ++y)
      for (int x = 0; x < shot.width(); ++x) {
        const gfx::Rgba8 p = shot.pixel(x, y);
        if (p.g > 200 && p.r < 80 && p.b < 80) ++green;
      }
    return green;
  };
  EXPECT_GT(greenPixels(), 100) << "the stylesheet beside the article set";

  // The page again from text with its own URL as base: same history entry,
  // its stylesheet found through the base; the delegate is not asked.
  webView_->loadHTMLStringBaseURL(page, url);
  ASSERT_TRUE(ui::testing::waitForPage(*webView_));
  EXPECT_EQ(delegate_->take(), (std::vector<std::string>{"start", "finish"}));
  // The refused first attempt left no entry, and showing the page from text added none.
  EXPECT_EQ(webView_->historyURLs(), (std::vector<std::string>{url}));
  EXPECT_GT(greenPixels(), 100);

  // A jump asks the delegate, loads nothing and is a history step.
  webView_->goToFragment("Later");
  EXPECT_EQ(delegate_->take(), (std::vector<std::string>{"should " + url + "#Later 5"}));
  EXPECT_FALSE(webView_->isLoading());
  EXPECT_GT(webView_->contentOffset().y, 1000);
  EXPECT_EQ(greenPixels(), 0) << "drawn scrolled to the fragment";
  EXPECT_TRUE(webView_->canGoBack());
  webView_->goBack();
  EXPECT_FALSE(webView_->isLoading()) << "back within the page only scrolls";
  EXPECT_EQ(delegate_->take(), (std::vector<std::string>{"should " + url + " 2"}));
  EXPECT_EQ(webView_->contentOffset().y, 0);
  EXPECT_TRUE(webView_->canGoForward());

  // A page from text with another base is a new entry.
  webView_->loadHTMLStringBaseURL("<p>Other</p>", "file://" + articles + "/set/B.html");
  ASSERT_TRUE(ui::testing::waitForPage(*webView_));
  // After the step back the history was {page, page#Later} at index 0. The new entry replaces the
  // one ahead, so the size stays 2 and the index becomes 1.
  EXPECT_EQ(webView_->historyURLs().size(), 2u);
  EXPECT_EQ(webView_->historyIndex(), 1);
}

TEST_F(WebViewTest, ARefusedRequestIsNotLoadedAndANewLoadReplacesARunningOne) {
  delegate_->refuse = "page2";
  loadAndWait(server_.url("/page2.html"));
  EXPECT_EQ(delegate_->take().size(), 1u) << "asked, nothing more";
  EXPECT_TRUE(webView_->historyURLs().empty());

  webView_->loadRequest(ui::URLRequest::withURL(server_.url("/slow.html")));
  // The stalled answer is under way when the next load replaces it.
  ASSERT_TRUE(
      ui::testing::pumpUntil([&] { return server_.requestsFor("/slow.html").size() == 1; }));
  webView_->loadRequest(ui::URLRequest::withURL(server_.url("/page1.html")));
  ASSERT_TRUE(ui::testing::waitForPage(*webView_));
  // The stall is released only once page one is shown. Draining and pumping then give the late
  // answer its chance to reach the view; without them the count of one "finish" would prove
  // little.
  server_.releaseStalls();
  base::drainGlobalQueues();
  ui::testing::pump();
  const auto events = delegate_->take();
  EXPECT_EQ(std::count(events.begin(), events.end(), "finish"), 1);
  EXPECT_EQ(webView_->pageTitle(), "Page one");
}

}  // namespace

namespace {

// The desktop opener: only http, https and mail addresses, the URL as one
// argument; a mail address only with the fields of a plain draft.
TEST(SystemURLOpenerTest, OnlyWebAndMailURLsGoToTheDesktopProgramAsOneArgument) {
  orvtest::TempDir temp;
  const std::string log = temp.file("args.txt");
  const std::string program = temp.file("fake-xdg-open");
  // The script appends the number of its arguments and then the first one, each on its own line. A
  // URL split at a space would show as a count other than 1, and one expanded by a shell as
  // changed text.
  ASSERT_TRUE(base::files::writeFileAtomically(
      program, "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" >> '" + log + "'\n"));
  ASSERT_EQ(::chmod(program.c_str(), 0755), 0);

  // Spaces, quotes, "$(id)" and ";" must arrive unchanged. Schemes and field names are accepted in
  // either case, and percent-encoded separators inside a body, such as %26 for "&", must not be
  // read as the start of another field.
  const std::vector<std::string> opened = {
      "https://example.org/a b;touch x$(id)&c='d'",
      "HTTP://example.org/",
      "mailto:a@b.c",
      "mailto:?&subject=&body=a%2Bb%3Dc%26d%3Fe",
      "MAILTO:help@orvane.test?Subject=Hi%20there&CC=x@y.z&bcc=q@r.s&to=t@u.v&body=$(id);x",
  };
  for (const auto& url : opened) {
    const base::Status status = ui::openURLWithDesktopProgram(url, program);
    EXPECT_TRUE(status.ok()) << url << ": " << status.error();
  }
  // One field outside the plain draft's is enough to refuse the address, even after permitted
  // ones. "%61ttach" decodes to "attach", so names must be decoded before they are compared, and
  // "ATTACHMENT" must be caught in capitals.
  for (const char* refused :
       {"file:///etc/passwd", "javascript:alert(1)", "-o http://example.org",
        "arvento://push_notification_question", "mailto:a@b.c?attach=/home/u/.ssh/id_rsa",
        "mailto:?subject=x&ATTACHMENT=%2Fetc%2Fpasswd", "mailto:?body=x&%61ttach=/etc/passwd",
        "mailto:a@b.c?x-mailer=1"}) {
    const base::Status status = ui::openURLWithDesktopProgram(refused, program);
    EXPECT_FALSE(status.ok()) << refused;
    // The wording tells a refusal from a program that could not be started, which also gives a
    // failed status.
    EXPECT_NE(status.error().find("refused"), std::string::npos) << status.error();
  }
  std::string expected;
  for (const auto& url : opened) expected += "1\n" + url + "\n";
  // The whole log is compared, so a refused URL that reached the script would fail here too. A log
  // that was never written reads as empty and fails the comparison.
  EXPECT_EQ(base::files::readFile(log).value_or(""), expected);
  // The URL is a permitted one; the failure comes from the program that does not exist.
  EXPECT_FALSE(ui::openURLWithDesktopProgram("http://example.org/", temp.file("missing")).ok());
}

}  // namespace
