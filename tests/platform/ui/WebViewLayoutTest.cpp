#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "WebViewTestSetUp.h"
#include "platform/base/Files.h"
#include "platform/base/Paths.h"
#include "platform/base/SerialQueue.h"
#include "platform/gfx/BitmapContext.h"
#include "platform/gfx/Font.h"
#include "platform/ui/WebPage.h"
#include "platform/ui/WebView.h"
#include "platform/ui/testing/UITesting.h"
#include "support/TempDir.h"

// How the web view parses and lays out its pages: away from the main thread,
// once per page, again only when the view changes size.
namespace {

class FinishCounter : public ui::WebViewDelegate {
 public:
  void webViewDidStartLoad(ui::WebView&) override { events.push_back("start"); }
  void webViewDidFinishLoad(ui::WebView& webView) override {
    events.push_back("finish " + webView.pageTitle());
  }
  std::vector<std::string> take() { return std::exchange(events, {}); }
  std::vector<std::string> events;
};

// A page of some length, so that its parse takes a moment.
std::string longPage(const std::string& title, int paragraphs) {
  std::string html = "<html><head><title>" + title + "</title></head><body><h1>" + title + "</h1>";
  for (int i = 0; i < paragraphs; ++i) {
    html += "<p id=\"p" + std::to_string(i) + "\">Paragraph " + std::to_string(i) +
            " of the page, with <a href=\"#p0\">a link</a> and <img srcset=\"pic-2x.png 2x\" "
            "alt=\"\"> a picture set.</p>";
  }
  return html + "</body></html>";
}

std::string renamed(std::string text, const std::string& from, const std::string& to) {
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

class WebViewLayoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(webviewtest::setUpWebViewTest(temp_));
    webView_ = std::make_shared<ui::WebView>(ui::Rect(0, 0, 320, 480));
    webView_->setDelegate(delegate_);
  }
  void TearDown() override {
    if (webView_) {
      ASSERT_TRUE(ui::testing::waitForPage(*webView_));
    }
    base::drainGlobalQueues();
    ui::testing::pump();
    webView_.reset();
    base::drainGlobalQueues();
    ui::testing::resetForTesting();
  }

  // A page written into the resources directory; its file: URL.
  std::string page(const std::string& name, const std::string& html) {
    const std::string path = base::paths().resources + "/" + name;
    EXPECT_TRUE(base::files::writeFileAtomically(path, html));
    return "file://" + path;
  }
  void open(const std::string& url) {
    webView_->loadRequest(ui::URLRequest::withURL(url));
    ASSERT_TRUE(ui::testing::waitForPage(*webView_));
  }

  orvtest::TempDir temp_;
  std::shared_ptr<FinishCounter> delegate_ = std::make_shared<FinishCounter>();
  std::shared_ptr<ui::WebView> webView_;
};

TEST_F(WebViewLayoutTest, ParseAndLayoutRunOffTheMainThreadOncePerPage) {
  const std::string url = page("A.html", longPage("Alpha", 50));
  const auto before = ui::testing::webPageCounts();
  open(url);
  const auto after = ui::testing::webPageCounts();
  EXPECT_EQ(after.parses - before.parses, 1);
  EXPECT_EQ(after.layouts - before.layouts, 1);
  EXPECT_EQ(after.onMainThread, before.onMainThread);
  EXPECT_EQ(webView_->pageTitle(), "Alpha");
  EXPECT_EQ(webView_->links().size(), 50u);
  EXPECT_EQ(webView_->contentSize().width, 320) << "laid out at the view's width";

  // Scrolling only moves the page.
  ASSERT_TRUE(webView_->scrollByWheel({0, 300}));
  webView_->setContentOffset({0, 900});
  ASSERT_TRUE(ui::testing::waitForPage(*webView_));
  EXPECT_EQ(ui::testing::webPageCounts().layouts, after.layouts);
  EXPECT_EQ(webView_->contentOffset().y, 900);
}

// Each view has a worker of its own: their pages are parsed at the same
// time, sharing the default style sheet and the text measurement.
TEST_F(WebViewLayoutTest, TwoViewsParseTheirPagesAtOnce) {
  auto other = std::make_shared<ui::WebView>(ui::Rect(0, 0, 768, 1024));
  const std::string a = page("A.html", longPage("Alpha", 200));
  const std::string b = page("B.html", longPage("Beta", 200));
  webView_->loadRequest(ui::URLRequest::withURL(a));
  other->loadRequest(ui::URLRequest::withURL(b));
  ASSERT_TRUE(ui::testing::waitForPage(*webView_));
  ASSERT_TRUE(ui::testing::waitForPage(*other));
  EXPECT_EQ(webView_->pageTitle(), "Alpha");
  EXPECT_EQ(other->pageTitle(), "Beta");
  EXPECT_EQ(other->links().size(), 200u);
  EXPECT_EQ(other->contentSize().width, 768);
}

TEST_F(WebViewLayoutTest, APageOpenedAgainReusesItsLayout) {
  const std::string a = page("A.html", longPage("Alpha", 20));
  const std::string b = page("B.html", longPage("Beta", 20));
  open(a);
  open(b);
  delegate_->take();
  const auto before = ui::testing::webPageCounts();

  webView_->goBack();
  ASSERT_TRUE(ui::testing::waitForPage(*webView_));
  EXPECT_EQ(delegate_->take(), (std::vector<std::string>{"start", "finish Alpha"}));
  EXPECT_EQ(webView_->currentURL(), a);
  EXPECT_TRUE(webView_->canGoForward());

  // The same page loaded anew, with a fragment: no parse either, and the
  // fragment is found in the kept layout.
  open(a + "#p19");
  EXPECT_GT(webView_->contentOffset().y, 100);
  EXPECT_EQ(webView_->historyURLs(), (std::vector<std::string>{a, a + "#p19"}));

  const auto after = ui::testing::webPageCounts();
  EXPECT_EQ(after.parses, before.parses);
  EXPECT_EQ(after.layouts, before.layouts);

  // A reload parses the page anew.
  webView_->reload();
  ASSERT_TRUE(ui::testing::waitForPage(*webView_));
  EXPECT_EQ(ui::testing::webPageCounts().parses, after.parses + 1);
  EXPECT_EQ(webView_->historyURLs(), (std::vector<std::string>{a, a + "#p19"}));

  // A page changed on disk is new text: parsed again.
  page("A.html", longPage("Alpha changed", 20));
  open(a);
  EXPECT_EQ(ui::testing::webPageCounts().parses, after.parses + 2);
  EXPECT_EQ(webView_->pageTitle(), "Alpha changed");
}

TEST_F(WebViewLayoutTest, TheStringCopyOfThePageShownIsNotParsedAgain) {
  const std::string text = longPage("Alpha", 30);
  const std::string url = page("A.html", text);
  open(url);
  delegate_->take();
  const auto before = ui::testing::webPageCounts();

  // As the article viewer does: the page's text with "srcset" renamed.
  webView_->loadHTMLStringBaseURL(renamed(text, "srcset", "sauceset"), url);
  ASSERT_TRUE(ui::testing::waitForPage(*webView_));
  EXPECT_EQ(delegate_->take().size(), 2u) << "a start and a finish all the same";
  EXPECT_EQ(webView_->historyURLs(), (std::vector<std::string>{url})) << "in place of the file";
  const auto after = ui::testing::webPageCounts();
  EXPECT_EQ(after.parses, before.parses);
  EXPECT_EQ(after.layouts, before.layouts);
  EXPECT_EQ(webView_->links().size(), 30u);

  // The word in the text itself is part of the page: that copy is new.
  const std::string mentions = "<p>An attribute named srcset.</p>";
  const std::string other = page("B.html", mentions);
  open(other);
  webView_->loadHTMLStringBaseURL(renamed(mentions, "srcset", "sauceset"), other);
  ASSERT_TRUE(ui::testing::waitForPage(*webView_));
  EXPECT_EQ(webView_->pageText(), "An attribute named sauceset.");
  EXPECT_EQ(ui::testing::webPageCounts().parses, after.parses + 2);
}

TEST(WebPageFingerprintTest, OnlyThePictureSetAttributesAreLeftOut) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  };
  const Case cases[] = {
      {R"(<img srcset="a.png 2x" src="p.png">)", R"(<img sauceset="a.png 2x" src="p.png">)", true},
      {R"(<img SRCSET='a.png 2x'>)", R"(<img>)", true},
      {R"(<img srcset="a>b.png 2x" src=p.png>)", R"(<img src=p.png>)", true},
      {R"(<img srcset = x.png src="p.png">)", R"(<img  src="p.png">)", true},
      {R"(<img src="a.png">)", R"(<img src="b.png">)", false},
      {R"(<a href="x" title="t">)", R"(<a href="x">)", false},
      {R"(<p>srcset</p>)", R"(<p>sauceset</p>)", false},
      {R"(<style>img[srcset] { width: 1px }</style>)",
       R"(<style>img[sauceset] { width: 1px }</style>)", false},
      {R"(<title><img srcset=x></title>)", R"(<title><img sauceset=x></title>)", false},
      {R"(<script>if (a<b srcset=1) {}</script>)", R"(<script>if (a<b sauceset=1) {}</script>)",
       false},
      {R"(<p>one</p>)", R"(<p>one</p> )", false},
      {"", "", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ui::pageFingerprint(c.a) == ui::pageFingerprint(c.b), c.same) << c.a << " / " << c.b;
  }
}

TEST_F(WebViewLayoutTest, ALoadReplacedWhileItsPageIsParsedIsNeverShown) {
  const auto before = ui::testing::webPageCounts();
  webView_->loadHTMLStringBaseURL(longPage("Alpha", 400), "file:///a.html");
  // Its parse starts on the worker once the main loop has the page's links
  // (read off it); from then on the main loop does not run, so whatever the
  // parse hands back arrives after the next load began.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (ui::testing::webPageCounts().parses == before.parses &&
         std::chrono::steady_clock::now() < deadline) {
    ui::testing::pump();
    std::this_thread::yield();
  }
  ASSERT_GT(ui::testing::webPageCounts().parses, before.parses);
  webView_->loadHTMLStringBaseURL("<title>Beta</title><p>Beta</p>", "file:///b.html");
  ASSERT_TRUE(ui::testing::waitForPage(*webView_));
  ASSERT_TRUE(ui::testing::pumpUntil(
      [&] { return ui::testing::webPageCounts().parses == before.parses + 2; }));
  ui::testing::pump();
  EXPECT_EQ(delegate_->take(), (std::vector<std::string>{"start", "start", "finish Beta"}));
  EXPECT_EQ(webView_->pageTitle(), "Beta");
  EXPECT_EQ(webView_->historyURLs(), (std::vector<std::string>{"file:///b.html"}));

  // A view let go while its page is parsed goes quietly.
  webView_->loadHTMLStringBaseURL(longPage("Gamma", 400), "file:///c.html");
  ui::testing::pump();
  webView_.reset();
  base::drainGlobalQueues();
  ui::testing::pump();
  EXPECT_EQ(delegate_->take(), (std::vector<std::string>{"start"}));
}

TEST_F(WebViewLayoutTest, ResizesLayThePageOutAgainOnce) {
  open(page("A.html", longPage("Alpha", 40)));
  const auto before = ui::testing::webPageCounts();
  // Several sizes in one pass of the main loop: one layout, at the last.
  webView_->setFrame({0, 0, 700, 480});
  webView_->setFrame({0, 0, 500, 480});
  webView_->setFrame({0, 0, 768, 1024});
  EXPECT_TRUE(webView_->isLayingOut());
  // Drawn meanwhile, it shows the page: laid out again already, or as it
  // was before the resize.
  ui::testing::pump();
  const auto darkPixels = [&] {
    auto context = gfx::BitmapContext::create(768, 1024, gfx::BitmapFormat::RGBX);
    webView_->drawHierarchy(*context);
    const gfx::Image shot = context->makeImage();
    int dark = 0;
    for (int y = 0; y < shot.height(); y += 2)
      for (int x = 0; x < shot.width(); x += 2) dark += shot.pixel(x, y).r < 100 ? 1 : 0;
    return dark;
  };
  EXPECT_GT(darkPixels(), 200);
  ASSERT_TRUE(ui::testing::waitForPage(*webView_));
  EXPECT_GT(darkPixels(), 200);
  const auto after = ui::testing::webPageCounts();
  EXPECT_EQ(after.layouts - before.layouts, 1);
  EXPECT_EQ(after.onMainThread, before.onMainThread);
  EXPECT_EQ(webView_->contentSize().width, 768);
  for (const auto& link : webView_->links()) EXPECT_LE(link.frame.maxX(), 768);

  // A move that keeps the size lays out nothing.
  webView_->setFrame({10, 10, 768, 1024});
  ASSERT_TRUE(ui::testing::waitForPage(*webView_));
  EXPECT_EQ(ui::testing::webPageCounts().layouts, after.layouts);

  // Back to the first size: laid out again, never parsed.
  webView_->setFrame({0, 0, 320, 480});
  ASSERT_TRUE(ui::testing::waitForPage(*webView_));
  EXPECT_EQ(webView_->contentSize().width, 320);
  EXPECT_EQ(ui::testing::webPageCounts().parses, before.parses);

  // A kept page shown again at another width is laid out for it first.
  open(page("B.html", longPage("Beta", 10)));
  webView_->setFrame({0, 0, 600, 480});
  ASSERT_TRUE(ui::testing::waitForPage(*webView_));
  const auto wide = ui::testing::webPageCounts();
  webView_->goBack();
  ASSERT_TRUE(ui::testing::waitForPage(*webView_));
  EXPECT_EQ(webView_->pageTitle(), "Alpha");
  EXPECT_EQ(webView_->contentSize().width, 600);
  EXPECT_EQ(ui::testing::webPageCounts().parses, wide.parses);
  EXPECT_EQ(ui::testing::webPageCounts().layouts, wide.layouts + 1);
}

// While the worker lays the page out again, the view draws the page as it
// was wherever it is scrolled to, not only the part that was in view.
TEST_F(WebViewLayoutTest, APageBeingLaidOutAgainIsDrawnWhereverItIsScrolled) {
  open(page("A.html", longPage("Alpha", 80)));
  ASSERT_GT(webView_->contentSize().height, 3000);
  const auto darkPixels = [&] {
    auto context = gfx::BitmapContext::create(320, 480, gfx::BitmapFormat::RGBX);
    webView_->drawHierarchy(*context);
    int dark = 0;
    for (int y = 0; y < 480; y += 2)
      for (int x = 0; x < 320; x += 2) dark += context->pixel(x, y).r < 100 ? 1 : 0;
    return dark;
  };
  // The worker is held in the parse of the next page, so that the layout of
  // the page shown waits behind it.
  const std::string next = longPage("Beta", 3);
  struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    bool held = false;
    bool released = false;
    bool isHeld() {
      std::lock_guard lock(mutex);
      return held;
    }
    void release() {
      std::lock_guard lock(mutex);
      released = true;
      changed.notify_all();
    }
    ~Gate() {
      release();
      ui::setWebPageParseHookForTesting({});
    }
  } gate;
  ui::setWebPageParseHookForTesting([&gate, length = next.size()](std::size_t parsed) {
    if (parsed != length) return;
    std::unique_lock lock(gate.mutex);
    gate.held = true;
    gate.changed.wait(lock, [&] { return gate.released; });
  });
  webView_->loadHTMLStringBaseURL(next, "file:///b.html");
  ASSERT_TRUE(ui::testing::pumpUntil([&] { return gate.isHeld(); }));
  webView_->setFrame({0, 0, 320, 480 + 20});
  ui::testing::pump();
  EXPECT_TRUE(webView_->isLayingOut());
  webView_->setContentOffset({0, 2000});
  EXPECT_GT(darkPixels(), 200);
  gate.release();
  ASSERT_TRUE(ui::testing::waitForPage(*webView_));
  EXPECT_EQ(webView_->pageTitle(), "Beta");
}

// A view closed while its worker parses a page: finishAllWork returns only
// once that work has ended, so the program can end without a worker reading
// what its end frees. The parse is held until the main thread is about to
// wait.
TEST_F(WebViewLayoutTest, FinishingAllWorkWaitsForTheParseOfAViewAlreadyGone) {
  const long long aliveBefore = ui::testing::webPageCounts().alive;
  const std::string html = longPage("Gamma", 200);
  std::mutex mutex;
  std::condition_variable changed;
  bool held = false;
  bool finishing = false;
  bool parseGoesOn = false;
  ui::setWebPageParseHookForTesting([&, length = html.size()](std::size_t parsed) {
    if (parsed != length) return;
    std::unique_lock lock(mutex);
    held = true;
    changed.wait(lock, [&] { return finishing; });
    parseGoesOn = true;
  });
  webView_->loadHTMLStringBaseURL(html, "file:///gamma.html");
  ASSERT_TRUE(ui::testing::pumpUntil([&] {
    std::lock_guard lock(mutex);
    return held;
  }));
  webView_.reset();
  {
    std::lock_guard lock(mutex);
    finishing = true;
    changed.notify_all();
  }
  ui::WebView::finishAllWork();
  {
    std::lock_guard lock(mutex);
    EXPECT_TRUE(parseGoesOn);
  }
  ui::setWebPageParseHookForTesting({});
  base::drainGlobalQueues();
  ui::testing::pump();
  EXPECT_EQ(ui::testing::webPageCounts().alive, aliveBefore);
}

}  // namespace
